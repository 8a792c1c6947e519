#pragma once

#include "archive/sqlitedb.h"

#include <cstdint>
#include <string>
#include <vector>

// The archive file's tables. Readings live in blocks of one hour of one
// module, whose row id is the module's id in the upper and the hour (since
// 2000-01-01 on the module's clock) in the lower 32 bits, so that a period
// of one module is one range of the table's own key.
namespace SqliteSchema
{

inline constexpr int kVersion = 5;
// "KSTV" in the file header, so that an archive is told from other databases.
inline constexpr std::int32_t kApplicationId = 0x4B535456;

// The host's time now as the tables keep it, UTC, "YYYY-MM-DDTHH:MM:SSZ": an SQL expression.
inline constexpr const char* kNowUtc = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now')";

inline long long blockId(long long module, long long hour)
{
    return (module << 32) | hour;
}

// Refuses a file that is no SQLite database, another program's database, one
// of a newer schema or one whose schema is not exactly Kestrova's of its
// version, without writing to it. Then, unless the file is opened for reading,
// turns WAL on (refusing a file system that cannot do it) and creates the
// tables of a new file or upgrades an older one. A file opened to be
// inspected is refused only when it is no Kestrova archive by its
// application id; how its schema differs is returned, one sentence each.
std::vector<std::string> prepare(SqliteDb& db);

} // namespace SqliteSchema
