#include "archive/hourlines.h"

#include "archive/blockcodec.h"
#include "archive/blocklines.h"
#include "archive/readingtime.h"
#include "archive/sqldb.h"
#include "archive/storedblock.h"
#include "data/measurementfile.h"

#include <limits>

namespace Archive
{
std::optional<long long> HourLines::hourOf(std::string_view line)
{
    if (line.size() < 18 || line[8] != ';' || line[17] != ';')
        return std::nullopt;
    const std::optional<ReadingTime::Seconds> day = ReadingTime::fromDateCell(line.substr(0, 8));
    const std::optional<ReadingTime::Seconds> inDay =
        day ? ReadingTime::fromTimeCell(line.substr(9, 8)) : std::nullopt;
    if (!inDay)
        return std::nullopt;
    return BlockCodec::blockOf(*day + *inDay);
}

bool HourLines::continuesHour(std::string_view prefix, std::string_view line)
{
    if (line.size() < 18 || line.compare(0, 12, prefix) != 0 || line[14] != ':' || line[17] != ';')
        return false;
    const auto digit = [&line](std::size_t at, char highest) {
        return line[at] >= '0' && line[at] <= highest;
    };
    return digit(12, '5') && digit(13, '9') && digit(15, '5') && digit(16, '9');
}

void HourLines::begin(long long hour, std::string_view line)
{
    clear();
    m_hour = hour;
    m_prefix.assign(line.substr(0, 12));
    append(line);
}

void HourLines::append(std::string_view line)
{
    m_text.append(line).append(MeasurementFile::kLineEnd);
    ++m_count;
}

void HourLines::clear()
{
    m_text.clear();
    m_count = 0;
}

void HourLines::takeText(std::string& lines)
{
    lines.swap(m_text);
    clear();
}

int HourLines::secondOf(std::string_view line)
{
    return (line[12] - '0') * 600 + (line[13] - '0') * 60 + (line[15] - '0') * 10 + (line[16] - '0');
}

bool storedHourLines(SqlStatement& load, long long moduleId, long long hour, std::string& lines,
                     long long& count)
{
    const long long id = blockId(moduleId, hour);
    load.reset().bind(1, id);
    bool read = false;
    lines.clear();
    if (load.step()) {
        const StoredBlock block = StoredBlock::fromRow(id, load, 0);
        read = block.damage() == nullptr;
        if (read)
            count = BlockLines::append(hour, block.data, 0, std::numeric_limits<long long>::max(), lines);
    }
    load.reset();
    return read;
}

} // namespace Archive
