#include "cli/downloadwriter.h"
#include "windowsave.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

struct StreamShape {
    const char* name;
    std::string bytes;
};

std::string manyRows(int count, const std::string& lineEnd)
{
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "11.12.26;14:" + std::to_string(i % 60) + ":05;21.5;-3.25;;;;;;;" + lineEnd;
    return rows;
}

const std::vector<StreamShape>& shapes()
{
    static const std::vector<StreamShape> all = {
        {"nothing", ""},
        {"noLineFeed", "a;b;c"},
        {"oneRowNoClosingLine", "r1;x;\n"},
        {"closingLine", "r1;x;\nr2;y;\n\n"},
        {"crlf", "r1;x;\r\nr2;y;\r\n\r\n"},
        {"emptyLinesInside", "r1;\n\n\nr2;\n\n"},
        {"emptyLineFirst", "\nr1;\n\n"},
        {"cutMidRow", "r1;\nr2;pa"},
        {"discardAndHash", "a+b#c;d\n+\n\n"},
        {"moreCellsThanColumns", "1;2;3;4;5;6;7;8;9;10;11;12;13\n\n"},
        {"separatorsOnly", ";;;;\n"},
        {"bytesAfterClosingLine", "r1;\n\nxyz"},
        {"onlyClosingLine", "\n"},
        {"carriageReturnLines", "\r\r\n\r\n\r"},
        {"carriageReturnInsideCells", "a\rb;\r;c\r\r\n\n"},
        {"configurationReplyFirst", "\xE9" + std::string(16, '\x01') + "r1;x\n\n"},
        {"longCell", std::string(3 << 20, 'x') + ";\nr;\n\n"},
        {"manyRows", manyRows(120'000, "\n") + "\n"},
        {"manyRowsCut", manyRows(70'000, "\r\n") + "11.12.26;14:"},
    };
    return all;
}

// The stream's bytes in read events of the given size (0: one event).
std::vector<std::string_view> eventsOf(const std::string& bytes, std::size_t size)
{
    if (size == 0)
        return {bytes};
    std::vector<std::string_view> events;
    for (std::size_t at = 0; at < bytes.size(); at += size)
        events.push_back(std::string_view(bytes).substr(at, size));
    return events;
}

const std::uint8_t* bytesOf(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

WindowDownload streamed(const std::vector<std::string_view>& events)
{
    WindowDownload out;
    DownloadWriter writer([&out](std::string_view piece) { out.saved.append(piece); });
    for (std::string_view event : events)
        writer.readEvent(bytesOf(event), event.size());
    out.ended = writer.ended();
    out.completeRows = writer.completeRows();
    writer.finish();
    return out;
}

void expectTheWindows(const std::vector<std::string_view>& events, const std::string& what)
{
    const WindowDownload window = windowDownload(events);
    const WindowDownload written = streamed(events);
    EXPECT_TRUE(sameBytes(written.saved, window.saved)) << what;
    EXPECT_EQ(written.ended, window.ended) << what;
    EXPECT_EQ(written.completeRows, window.completeRows) << what;
}

void PrintTo(const StreamShape& shape, std::ostream* os)
{
    *os << shape.name;
}

class DownloadWriterShapes : public testing::TestWithParam<StreamShape>
{
};

TEST_P(DownloadWriterShapes, writesTheWindowsSaveForEveryEventSize)
{
    const StreamShape& shape = GetParam();
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(65535)}) {
        if (size == 1 && shape.bytes.size() > 100'000)
            continue; // a byte per event of megabytes proves nothing new
        expectTheWindows(eventsOf(shape.bytes, size), "events of " + std::to_string(size) + " bytes");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DownloadWriterShapes, testing::ValuesIn(shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadWriter, writesTheWindowsSaveAtEverySplitOfTheShortShapes)
{
    for (const StreamShape& shape : shapes()) {
        const std::string& bytes = shape.bytes;
        if (bytes.size() > 64)
            continue; // the row logic is all in the short shapes
        for (std::size_t split = 0; split <= bytes.size(); ++split)
            expectTheWindows(
                {std::string_view(bytes).substr(0, split), std::string_view(bytes).substr(split)},
                std::string(shape.name) + " split at " + std::to_string(split));
    }
}

// Streams of the bytes that mean something to the reader, cut at random.
TEST(DownloadWriter, writesTheWindowsSaveForRandomStreamsAndCuts)
{
    static constexpr char kAlphabet[] = {';', '#', '+', '\n', '\r', 'a', 'b', '\xE9', '\x01'};
    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 60, '\0');
        for (char& byte : bytes)
            byte = kAlphabet[random() % sizeof kAlphabet];
        std::vector<std::string_view> events;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = 1 + random() % 20;
            events.push_back(std::string_view(bytes).substr(at, size));
            at += size;
        }
        expectTheWindows(events, "round " + std::to_string(round) + ": " + testing::PrintToString(bytes));
        if (HasFailure())
            return;
    }
}

TEST(DownloadWriter, handsLinesOnWhileTheRowsArrive)
{
    const std::string rows = manyRows(200'000, "\n");
    std::size_t written = 0;
    DownloadWriter writer([&written](std::string_view piece) { written += piece.size(); });
    for (std::string_view event : eventsOf(rows, 65535))
        writer.readEvent(bytesOf(event), event.size());
    EXPECT_GT(written, rows.size() - (std::size_t(2) << 20)) << "no more than about a megabyte is held";
}

} // namespace
