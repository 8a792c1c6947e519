/*
 * Sorts received lines into hours and checks whether each hour is already archived exactly as
 * received. addLine starts an hour at a line whose first 12 characters differ from the last one's,
 * then loads that hour's stored lines through a window of block rows and follows each received
 * line along them. An hour counts as present only when its received lines equal its stored lines
 * exactly. Otherwise every line goes to the pass sink, matched ones first and in order. finish
 * settles the last hour.
 */
#include "archive/sqllookahead.h"

#include "archive/blocklines.h"
#include "archive/hourlines.h"
#include "archive/storedblock.h"
#include "data/measurementfile.h"

#include <limits>

namespace Archive
{

SqlLookahead::SqlLookahead(SqlDb& db, long long moduleId, LineSink pass)
    : m_moduleId(moduleId), m_pass(std::move(pass)),
      m_load(db, "SELECT id, readings, crc, data FROM blocks WHERE id BETWEEN ? AND ? ORDER BY id")
{
}

// The stored hours from `hour` on, a window of them in one read: a server is
// asked once for many hours, not once an hour.
void SqlLookahead::loadWindow(long long hour)
{
    m_window.clear();
    m_windowFrom = hour;
    m_windowTo = hour + kWindowHours;
    // BETWEEN is inclusive, hence m_windowTo - 1: hour 1000 reads the blocks of hours 1000 to
    // 1063.
    m_load.reset().bind(1, blockId(m_moduleId, m_windowFrom)).bind(2, blockId(m_moduleId, m_windowTo - 1));
    while (m_load.step()) {
        const StoredBlock block = StoredBlock::fromRow(m_load.integer(0), m_load, 1);
        m_window.emplace(block.hour(), Window{block.readings, block.crc, std::string(block.data)});
    }
    m_load.reset();
}

bool SqlLookahead::storedLines(long long hour)
{
    // Both bounds start at 0, so the first hour looked up always loads a window, whatever its
    // sign.
    if (hour < m_windowFrom || hour >= m_windowTo)
        loadWindow(hour);
    m_stored.clear();
    const auto found = m_window.find(hour);
    if (found == m_window.end())
        return false;
    const StoredBlock block{blockId(m_moduleId, hour), found->second.readings, found->second.crc,
                            found->second.data};
    // A block that fails its damage check is treated as not stored, so all of that hour's lines
    // are passed.
    if (block.damage())
        return false;
    BlockLines::append(hour, block.data, 0, std::numeric_limits<long long>::max(), m_stored);
    return true;
}

void SqlLookahead::addLine(std::string_view line)
{
    // A line with no hour leaves m_hour None, so the next line always starts over.
    if (m_hour == Hour::None || !HourLines::continuesHour(m_prefix, line)) {
        endHour();
        beginHour(line);
    } else if (m_hour == Hour::Passing) {
        m_pass(line);
    } else {
        follow(line);
    }
}

void SqlLookahead::beginHour(std::string_view line)
{
    const std::optional<long long> hour = HourLines::hourOf(line);
    if (!hour) {
        m_pass(line);
        return;
    }
    m_prefix.assign(line.substr(0, 12));
    if (storedLines(*hour)) {
        m_hour = Hour::Matching;
        m_matched = 0;
        m_matchedLines = 0;
        follow(line);
    } else {
        m_hour = Hour::Passing;
        m_pass(line);
    }
}

void SqlLookahead::follow(std::string_view line)
{
    const std::string_view stored = std::string_view(m_stored).substr(m_matched);
    // The stored text must hold the line end too, so a line that is only the start of a longer
    // stored line does not match.
    const std::size_t size = line.size() + MeasurementFile::kLineEnd.size();
    if (stored.size() >= size && stored.starts_with(line) &&
        stored.substr(line.size()).starts_with(MeasurementFile::kLineEnd)) {
        m_matched += size;
        ++m_matchedLines;
        return;
    }
    passMatched();
    m_hour = Hour::Passing;
    m_pass(line);
}

void SqlLookahead::endHour()
{
    if (m_hour == Hour::Matching) {
        // If fewer lines were received than were stored, the matched ones are handed on rather
        // than counted.
        if (m_matched == m_stored.size())
            m_present += m_matchedLines;
        else
            passMatched();
    }
    m_hour = Hour::None;
}

void SqlLookahead::passMatched()
{
    std::string_view lines = std::string_view(m_stored).substr(0, m_matched);
    const std::size_t end = MeasurementFile::kLineEnd.size();
    // m_matched always ends just after a line end, so every matched line is handed on whole.
    for (std::size_t at = lines.find(MeasurementFile::kLineEnd); at != std::string_view::npos;
         at = lines.find(MeasurementFile::kLineEnd)) {
        m_pass(lines.substr(0, at));
        lines.remove_prefix(at + end);
    }
    m_matched = 0;
    m_matchedLines = 0;
}

} // namespace Archive
