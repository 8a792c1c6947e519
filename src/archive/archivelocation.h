#pragma once

#include "archive/openmode.h"
#include "archive/record.h"

#include <memory>
#include <string>
#include <string_view>

// Where an archive is: a file's path, or a PostgreSQL server given as a
// connection URI (postgresql://, postgres://) or libpq connection string
// (service=NAME). Every caller opens an archive through openArchive, so
// each command and window item takes either.
namespace Archive
{

bool isServerLocation(std::string_view location);

// What messages show: the file's path, or the server without its password.
std::string shownLocation(const std::string& location);

// The file as openSqliteArchive opens it, or the server's database, its
// tables created on first use for writing; throws ArchiveError as they do.
std::unique_ptr<Record> openArchive(const std::string& location, OpenMode mode = OpenMode::Write);

class SqlRecord;
// A new archive for a copy: a file that does not exist yet, or a database
// that holds no tables; its audit trail begins with no entry of its own.
std::unique_ptr<SqlRecord> createCopyTarget(const std::string& location);

} // namespace Archive
