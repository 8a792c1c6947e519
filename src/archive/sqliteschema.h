#pragma once

#include "archive/sqlitedb.h"

#include <cstdint>
#include <string>
#include <vector>

// The archive file's tables (blocks of readings: see storedblock.h).
namespace SqliteSchema
{

inline constexpr int kVersion = 5;
// "KSTV" in the file header, so that an archive is told from other databases.
inline constexpr std::int32_t kApplicationId = 0x4B535456;

// Refuses a file that is no SQLite database, another program's database, one
// of a newer schema or one whose schema is not exactly Kestrova's of its
// version, without writing to it. Then, unless the file is opened for reading,
// turns WAL on (refusing a file system that cannot do it) and creates the
// tables of a new file or upgrades an older one. A file opened to be
// inspected is refused only when it is no Kestrova archive by its
// application id; how its schema differs is returned, one sentence each.
// startChain false: a new file's audit trail begins with no entry of its
// own, for a copy whose entries come from its source.
std::vector<std::string> prepare(SqliteDb& db, bool startChain = true);

} // namespace SqliteSchema
