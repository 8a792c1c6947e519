#include "data/logtext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

std::u16string copyOf(const LogText& text, std::size_t from, std::size_t to)
{
    std::u16string out(to - from, u'?');
    text.copy(from, to, out.data());
    return out;
}

TEST(LogText, joinsTheLinesWithOneBreakAndMapsEveryOffset)
{
    LogStore store;
    for (std::string_view line : {"P\xF8ipojeno", "", "Socket error: 10061"})
        store.append(line);
    const LogText text(store, 3);
    const std::u16string expected = u"Připojeno\n\nSocket error: 10061";
    ASSERT_EQ(text.length(), expected.size());
    EXPECT_EQ(copyOf(text, 0, text.length()), expected);
    EXPECT_EQ(copyOf(text, 7, 14), expected.substr(7, 7));
    for (std::size_t offset = 0; offset <= expected.size(); ++offset) {
        const LogPosition p = text.positionAt(offset);
        EXPECT_EQ(text.offsetOf(p), offset) << offset;
        EXPECT_LE(p.column, text.lineLength(p.line)) << offset;
    }
    EXPECT_EQ(text.positionAt(9), (LogPosition{0, 9})) << "the break belongs to the end of its line";
    EXPECT_EQ(text.positionAt(10), (LogPosition{1, 0}));
    EXPECT_EQ(text.positionAt(11), (LogPosition{2, 0}));
    EXPECT_EQ(text.end(), (LogPosition{2, 19}));
    EXPECT_EQ(text.clamp({1, 5}), (LogPosition{1, 0}));
    EXPECT_EQ(text.clamp({7, 0}), text.end());
}

TEST(LogText, showsOnlyTheLinesItIsGivenAndNothingOfAnEmptyLog)
{
    LogStore store;
    const LogText empty(store, 0);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.end(), LogPosition{});
    EXPECT_EQ(empty.positionAt(5), LogPosition{});
    EXPECT_EQ(empty.offsetOf({3, 3}), 0u);
    store.append("one");
    store.append("two");
    EXPECT_EQ(LogText(store, 1).length(), 3u);
    EXPECT_EQ(copyOf(LogText(store, 1), 0, 3), u"one");
}

TEST(LogText, offsetsHoldAcrossTheStoresBlocks)
{
    LogStore store;
    std::vector<std::size_t> starts;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < 100'000; ++i) {
        const std::string line(i % 37, char('a' + i % 26));
        starts.push_back(offset);
        offset += line.size() + 1;
        store.append(line);
    }
    const LogText text(store, store.size());
    EXPECT_EQ(text.length(), offset - 1);
    for (std::size_t i = 0; i < starts.size(); i += 997) {
        EXPECT_EQ(text.offsetOf({i, 0}), starts[i]) << i;
        EXPECT_EQ(text.positionAt(starts[i]), (LogPosition{i, 0})) << i;
    }
    EXPECT_EQ(store.bytesBefore(store.size()), store.byteCount());
}

} // namespace
