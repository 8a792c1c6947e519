#include "datastream.h"

#include "requestparser.h"

#include <algorithm>
#include <cstdint>

namespace emulator
{

namespace
{

constexpr std::size_t LongRowBytes = 10 * 1024 * 1024;
constexpr std::size_t ManySeparators = 1'000'000;

} // namespace

DataStream::DataStream(const ReadingLog& log, Fault fault, std::size_t cutAfter, std::size_t cellBytes)
    : m_log(log)
{
    plan(fault, cutAfter, cellBytes);
}

void DataStream::plan(Fault fault, std::size_t cutAfter, std::size_t cellBytes)
{
    const std::size_t rows = m_log.rowCount();
    switch (fault) {
    case Fault::ResetMidRow:
    case Fault::CloseMidRow:
        planCut(std::min(cutAfter, rows));
        m_endAction = fault == Fault::ResetMidRow ? EndAction::Reset : EndAction::Close;
        return;
    case Fault::LongRow:
        planLongRow();
        return;
    case Fault::ManySeparators:
        addRepeat(';', ManySeparators);
        addText(m_log.lineEnd());
        break;
    case Fault::E9First:
        addText(std::string(1, char(ConfigReplyMarker)));
        break;
    case Fault::HugeCell:
        planHugeCell(cellBytes);
        break;
    case Fault::Trickle:
        planHugeCell(cellBytes);
        planTrickle();
        return;
    case Fault::EndlessRow:
        addText(firstDateAndTime());
        addRepeat('A', SIZE_MAX);
        return;
    case Fault::Endless:
        // Rows past the log are made from their index: the stream never runs dry.
        addRows(0, SIZE_MAX);
        return;
    default:
        break;
    }
    addRows(0, rows);
    addText(m_log.lineEnd());
}

// Complete rows, then the first half of the next row, cut inside a cell.
void DataStream::planCut(std::size_t cutAfter)
{
    addRows(0, cutAfter);
    std::string row;
    m_log.appendRow(cutAfter, row);
    row.resize(row.size() / 2);
    addText(row);
}

// The first row's date and time cells, each with its ';'.
std::string DataStream::firstDateAndTime() const
{
    std::string start;
    m_log.appendRow(0, start);
    start.resize(start.find(';', start.find(';') + 1) + 1);
    return start;
}

// The date and time of the first row, then digits up to 10 MiB, and nothing more.
void DataStream::planLongRow()
{
    const std::string start = firstDateAndTime();
    addText(start);
    addRepeat('7', LongRowBytes - start.size());
}

// A row of date, time and one cell of cellBytes 'A', ended as every row is.
void DataStream::planHugeCell(std::size_t cellBytes)
{
    addText(firstDateAndTime());
    addRepeat('A', cellBytes);
    addText(";" + m_log.lineEnd());
}

// The normal stream, one byte at a time.
void DataStream::planTrickle()
{
    std::string rows;
    for (std::size_t row = 0; row < m_log.rowCount(); ++row)
        m_log.appendRow(row, rows);
    addText(rows + m_log.lineEnd());
    m_segments.back().trickle = true;
}

void DataStream::addText(std::string text)
{
    m_segments.push_back({Segment::Kind::Text, std::move(text)});
}

void DataStream::addRows(std::size_t first, std::size_t count)
{
    m_segments.push_back({Segment::Kind::Rows, {}, first, count});
}

void DataStream::addRepeat(char byte, std::size_t count)
{
    m_segments.push_back({Segment::Kind::Repeat, {}, 0, count, byte});
}

void DataStream::fill(std::string& out, std::size_t budget)
{
    while (!finished() && out.size() < budget) {
        const bool trickle = m_segments[m_segment].trickle;
        // A trickled byte goes out alone.
        if (trickle && !out.empty())
            return;
        const bool done = fillSegment(m_segments[m_segment], out, trickle ? 1 : budget);
        if (done) {
            ++m_segment;
            m_done = 0;
        }
        if (trickle)
            return;
    }
}

// Returns true once the segment is produced completely.
bool DataStream::fillSegment(const Segment& s, std::string& out, std::size_t budget)
{
    const std::size_t room = budget - out.size();
    switch (s.kind) {
    case Segment::Kind::Text: {
        const std::size_t n = std::min(room, s.text.size() - m_done);
        out.append(s.text, m_done, n);
        m_done += n;
        return m_done == s.text.size();
    }
    case Segment::Kind::Repeat: {
        const std::size_t n = std::min(room, s.count - m_done);
        out.append(n, s.byte);
        m_done += n;
        return m_done == s.count;
    }
    case Segment::Kind::Rows:
        while (m_done < s.count && out.size() < budget)
            m_log.appendRow(s.first + m_done++, out);
        return m_done == s.count;
    }
    return true;
}

} // namespace emulator
