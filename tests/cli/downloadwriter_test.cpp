#include "cli/downloadwriter.h"
#include "windowsave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct StreamShape {
    const char* name;
    std::string bytes;
    bool ends; // the stream ends with the module's closing empty line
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
        {"nothing", "", false},
        {"noLineFeed", "a;b;c", false},
        {"oneRowNoClosingLine", "r1;x;\n", false},
        {"closingLine", "r1;x;\nr2;y;\n\n", true},
        {"crlf", "r1;x;\r\nr2;y;\r\n\r\n", true},
        {"emptyLineInside", "r1;\n\nr2;\n\n", true},
        {"cutMidRow", "r1;\nr2;pa", false},
        {"discardAndHash", "a+b#c;d\n+\n\n", true},
        {"moreCellsThanColumns", "1;2;3;4;5;6;7;8;9;10;11;12;13\n\n", true},
        {"separatorsOnly", ";;;;\n", false},
        {"bytesAfterClosingLine", "r1;\n\nxyz", false},
        {"onlyClosingLine", "\n", true},
        {"carriageReturnLines", "\r\r\n\r\n", true},
        {"longCell", std::string(3 << 20, 'x') + ";\nr;\n\n", true},
        {"manyRows", manyRows(120'000, "\n") + "\n", true},
        {"manyRowsCut", manyRows(70'000, "\r\n") + "11.12.26;14:", false},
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

struct Written {
    std::string bytes;
    bool ended = false;
};

Written streamed(const std::vector<std::string_view>& events)
{
    Written out;
    DownloadWriter writer([&out](std::string_view piece) { out.bytes.append(piece); });
    for (std::string_view event : events)
        writer.readEvent(bytesOf(event), event.size());
    out.ended = writer.ended();
    writer.finish();
    return out;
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
        const auto events = eventsOf(shape.bytes, size);
        const Written written = streamed(events);
        EXPECT_TRUE(sameBytes(written.bytes, windowSave(events))) << "events of " << size << " bytes";
        EXPECT_EQ(written.ended, shape.ends) << "events of " << size << " bytes";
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
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            const std::vector<std::string_view> events = {std::string_view(bytes).substr(0, split),
                                                          std::string_view(bytes).substr(split)};
            EXPECT_TRUE(sameBytes(streamed(events).bytes, windowSave(events)))
                << shape.name << " split at " << split;
        }
    }
}

TEST(DownloadWriter, memoryStaysFarBelowTheStreamsSize)
{
    const std::string rows = manyRows(500'000, "\n");
    std::size_t written = 0;
    DownloadWriter writer([&written](std::string_view piece) { written += piece.size(); });
    for (std::string_view event : eventsOf(rows, 65535))
        writer.readEvent(bytesOf(event), event.size());
    EXPECT_EQ(writer.completeRows(), 500'000);
    EXPECT_LT(writer.heldBytes(), rows.size() / 4);
    EXPECT_GT(written, rows.size() / 2);
}

} // namespace
