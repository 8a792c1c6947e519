/*
 * Reads a stored block's columns from a query row and decides whether its bytes may be decoded:
 * the checksum is checked first, then the codec's own checks of its readings. It also turns block
 * hours into message text and builds the error that names a damaged block's archive, module and
 * hour.
 */
#include "archive/storedblock.h"

#include "archive/blockcodec.h"
#include "archive/sqldb.h"

namespace Archive
{

StoredBlock StoredBlock::fromRow(long long id, const SqlStatement& row, int first)
{
    StoredBlock block;
    block.id = id;
    block.readings = row.integer(first);
    // A NULL checksum column leaves crc empty, which damage() reports as a missing checksum.
    if (!row.isNull(first + 1))
        block.crc = row.integer(first + 1);
    block.data = row.blob(first + 2);
    return block;
}

const char* StoredBlock::damage() const
{
    if (!crc)
        return "it has no checksum";
    // The id goes into the checksum with the bytes, so bytes copied under another block's id fail
    // here too.
    if (*crc != (long long)BlockCodec::checksum(std::uint64_t(id), data))
        return "its checksum does not match its bytes";
    return BlockCodec::damage(hour(), data, readings);
}

std::string hourText(ReadingTime::Seconds hour)
{
    // Out-of-range hours print as the bare number, e.g. "hour -1".
    if (hour < 0 || hour >= BlockCodec::kHours)
        return "hour " + std::to_string(hour);
    // The ISO text's 'T' at index 10 becomes a space and the seconds are cut, giving "YYYY-MM-DD
    // HH:MM".
    return ReadingTime::iso(hour * BlockCodec::kBlockSeconds).replace(10, 1, " ").substr(0, 16);
}

ArchiveError damagedBlock(const std::string& path, const std::string& module, ReadingTime::Seconds hour,
                          const char* why)
{
    return ArchiveError("the archive " + path + " holds a damaged block: module '" + module + "', hour " +
                            hourText(hour) + " (" + why + "); its readings were not used.",
                        ArchiveError::Reason::Damaged);
}

} // namespace Archive
