#pragma once

#include "archive/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SqlStatement;

// A block as the store holds it: no byte of it is
// decoded before its checksum, its count of readings and every field of its
// readings are checked, so that a damaged or crafted block is an error that
// names its module and hour, never other figures or a read out of bounds.
namespace Archive
{

// Readings live in blocks of one hour of one module, whose id is the
// module's id in the upper and the hour (since 2000-01-01 on the module's
// clock) in the lower 32 bits, so that a period of one module is one range
// of the table's key.
inline long long blockId(long long module, long long hour)
{
    return (module << 32) | hour;
}

struct StoredBlock {
    long long id = 0;
    long long readings = 0;
    std::optional<long long> crc;
    std::string_view data;

    // Columns readings, crc, data of a row, from column `first` on.
    static StoredBlock fromRow(long long id, const SqlStatement& row, int first);
    ReadingTime::Seconds hour() const { return id & 0xFFFFFFFFll; }
    // Why the block cannot be read, or nullptr when it can.
    const char* damage() const;
};

// The error for a damaged block: the archive, the module and the hour.
ArchiveError damagedBlock(const std::string& path, const std::string& module, ReadingTime::Seconds hour,
                          const char* why);

// The text of an hour for messages: "2026-12-13 10:00".
std::string hourText(ReadingTime::Seconds hour);

} // namespace Archive
