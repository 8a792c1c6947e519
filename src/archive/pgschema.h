#pragma once

#include "archive/pgdb.h"

#include <string>
#include <vector>

// The archive's tables in a PostgreSQL database: the same tables, columns
// and rules as the SQLite file's of the same version (sqliteschema.cpp),
// in the database's current schema, with the version in kestrova_archive.
namespace PgSchema
{

// Refuses a database that holds another program's tables, one of a newer
// Kestrova, or (unless it is only inspected) one whose tables lack any of
// Kestrova's; creates the tables in an empty database opened for writing.
// Returns how an inspected database's tables differ, a sentence each.
std::vector<std::string> prepare(PgDb& db);

// Creates the tables in a database that holds none, with no audit entry of
// its own (a copy's entries come from its source); refuses any other.
void createEmpty(PgDb& db);

} // namespace PgSchema
