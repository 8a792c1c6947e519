#include "archive/sqllookahead.h"

#include "archive/hourlines.h"
#include "data/measurementfile.h"

namespace Archive
{

SqlLookahead::SqlLookahead(SqlDb& db, long long moduleId, LineSink pass)
    : m_moduleId(moduleId), m_pass(std::move(pass)),
      m_load(db, "SELECT readings, crc, data FROM blocks WHERE id = ?")
{
}

void SqlLookahead::addLine(std::string_view line)
{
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
    long long count = 0;
    if (storedHourLines(m_load, m_moduleId, *hour, m_stored, count)) {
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
    for (std::size_t at = lines.find(MeasurementFile::kLineEnd); at != std::string_view::npos;
         at = lines.find(MeasurementFile::kLineEnd)) {
        m_pass(lines.substr(0, at));
        lines.remove_prefix(at + end);
    }
    m_matched = 0;
    m_matchedLines = 0;
}

} // namespace Archive
