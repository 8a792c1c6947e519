// The stream reader on any stream cut into read events anywhere. The table it
// fills must not depend on where the cuts fall, and must be what reading the
// stream byte by byte after a download request stores.
#include "fuzzcheck.h"
#include "readevents.h"
#include "tablesnapshot.h"

#include "data/measurementtable.h"
#include "link/streamreader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using Events = std::vector<std::string_view>;

constexpr char kMarker = char(protocol::kConfigurationMarker);
// Streams up to this size are also read one byte per event.
constexpr std::size_t kByteEventsLimit = 1024;

bool isSeparator(char c)
{
    return c == ';' || c == '#';
}

bool isRowText(char c)
{
    return !isSeparator(c) && c != '+' && c != '\n';
}

// A carriage return right before a line feed ends the row with it.
void dropRowEndingCr(std::string& text)
{
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
}

ReadOutcome read(StreamReader& reader, std::string_view event)
{
    return reader.readEvent(reinterpret_cast<const std::uint8_t*>(event.data()), event.size());
}

MeasurementTable::RowCells headerRow()
{
    static const MeasurementTable table = [] {
        MeasurementTable header;
        header.writeHeader();
        return header;
    }();
    return table.row(0);
}

// Only a marker at the start of a read event makes a configuration reply.
bool anyEventStartsWithMarker(const Events& events)
{
    return std::any_of(events.begin(), events.end(),
                       [](std::string_view e) { return !e.empty() && e.front() == kMarker; });
}

std::string withoutMarkers(std::string_view stream)
{
    std::string data(stream);
    data.erase(std::remove(data.begin(), data.end(), kMarker), data.end());
    return data;
}

// A data event logs one line per line feed, with the row text bytes before
// it, and the text after its last line feed, if any, as a last line.
void checkDataLog(std::string_view event, const LogLines& log)
{
    std::vector<std::string> expected(1);
    for (std::size_t i = 0; i < event.size(); ++i) {
        const char c = event[i];
        if (c == '\n') {
            if (i > 0 && event[i - 1] == '\r')
                dropRowEndingCr(expected.back());
            expected.emplace_back();
        } else if (isRowText(c)) {
            expected.back().push_back(c);
        }
    }
    if (expected.back().empty())
        expected.pop_back();
    FUZZ_CHECK(log.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        FUZZ_CHECK(log[i] == expected[i]);
}

// What reading a data stream stores, one byte at a time, after the header
// row was written and a download was requested.
TableSnapshot expectedDownload(std::string_view stream)
{
    MeasurementTable table;
    table.writeHeader();
    int row = 1;
    int column = 0;
    std::string cell;
    std::string line;
    bool lastLineEmpty = false;
    for (char c : stream) {
        if (c != '\n')
            line.push_back(c);
        if (c == '+') {
            cell.clear();
            continue;
        }
        if (isRowText(c)) {
            cell.push_back(c);
            continue;
        }
        if (c == '\n') {
            dropRowEndingCr(cell);
            lastLineEmpty = line.empty() || line == "\r";
            line.clear();
        }
        table.setCell(column, row, cell);
        cell.clear();
        column = c == '\n' ? 0 : column + 1;
        row += c == '\n' ? 1 : 0;
    }
    // Every complete row shows, however the rows arrived; the closing empty
    // line is no row; a stream without a line feed changes nothing.
    const long long lineFeeds = std::count(stream.begin(), stream.end(), '\n');
    const long long rows = MeasurementTable::kInitialRowCount + lineFeeds - 1 - (lastLineEmpty ? 1 : 0);
    table.setRowCount(lineFeeds == 0 ? MeasurementTable::kInitialRowCount : std::max(1LL, rows));
    return snapshotOf(table, {row, column});
}

// A data stream (no event starts with the marker) read after a download request.
TableSnapshot download(const Events& events)
{
    MeasurementTable table;
    table.writeHeader();
    StreamReader reader(table);
    reader.startDownload();
    for (std::string_view event : events) {
        const ReadOutcome out = read(reader, event);
        FUZZ_CHECK(table.rowCount() >= 1);
        FUZZ_CHECK(!out.settings);
        checkDataLog(event, out.logLines);
    }
    return snapshotOf(table, reader.state().cursor);
}

// A new download forgets the old one's cursor, rows, cell text and partial reply.
void checkNewDownload(MeasurementTable& table, StreamReader& reader)
{
    reader.startDownload();
    FUZZ_CHECK(table.rowCount() == 2);
    FUZZ_CHECK(reader.state().cursor.row == 1 && reader.state().cursor.column == 0);
    FUZZ_CHECK(table.row(0) == headerRow());
    FUZZ_CHECK(table.row(1) == MeasurementTable::RowCells{});
    const ReadOutcome out = read(reader, "x;\n");
    FUZZ_CHECK(!out.settings);
    FUZZ_CHECK(table.cell(0, 1) == "x");
    FUZZ_CHECK(table.rowCount() == 2);
}

// Any events at all, configuration replies and their pieces included.
void readAnything(const Events& events)
{
    MeasurementTable table;
    table.writeHeader();
    StreamReader reader(table);
    reader.startDownload();
    for (std::string_view event : events) {
        const ReadOutcome out = read(reader, event);
        FUZZ_CHECK(table.rowCount() >= 1);
        FUZZ_CHECK(table.row(0) == headerRow());
        if (out.settings)
            FUZZ_CHECK(out.logLines.size() == 1 && out.logLines[0] == StreamReader::kConfigurationLogLine);
    }
    checkNewDownload(table, reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CutStream cut = cutStream(data, size);
    readAnything(splitEvents(cut.stream, cut.lengths));

    std::string stream = cut.stream;
    if (anyEventStartsWithMarker(splitEvents(stream, cut.lengths)))
        stream = withoutMarkers(stream);
    const TableSnapshot expected = expectedDownload(stream);
    FUZZ_CHECK(download(splitEvents(stream, cut.lengths)) == expected);
    FUZZ_CHECK(download({stream}) == expected);

    const std::string bytes = withoutMarkers(stream);
    if (bytes.size() <= kByteEventsLimit)
        FUZZ_CHECK(download(byteEvents(bytes)) == expectedDownload(bytes));
    return 0;
}
