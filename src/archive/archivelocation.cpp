#include "archive/archivelocation.h"

#include "archive/pgdb.h"
#include "archive/pgschema.h"
#include "archive/sqlitearchive.h"
#include "archive/sqlitedb.h"
#include "archive/sqliteschema.h"
#include "archive/sqlrecord.h"

#include <filesystem>

namespace Archive
{

bool isServerLocation(std::string_view location)
{
    return location.starts_with("postgresql://") || location.starts_with("postgres://") ||
           location.starts_with("service=");
}

std::string shownLocation(const std::string& location)
{
    return isServerLocation(location) ? shownServer(location) : location;
}

std::unique_ptr<Record> openArchive(const std::string& location, OpenMode mode)
{
    if (!isServerLocation(location))
        return openSqliteArchive(location, mode);
    auto db = std::make_unique<PgDb>(location, mode);
    std::vector<std::string> findings = PgSchema::prepare(*db);
    return std::make_unique<SqlRecord>(std::move(db), std::move(findings));
}

std::unique_ptr<SqlRecord> createCopyTarget(const std::string& location)
{
    if (isServerLocation(location)) {
        auto db = std::make_unique<PgDb>(location);
        PgSchema::createEmpty(*db);
        return std::make_unique<SqlRecord>(std::move(db));
    }
    std::error_code error;
    if (std::filesystem::exists(location, error) || std::filesystem::exists(location + "-wal", error))
        throw ArchiveError("the archive " + location + " exists already; a copy goes to a new file.",
                           ArchiveError::Reason::Other);
    const std::filesystem::path folder = std::filesystem::path(location).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    auto db = std::make_unique<SqliteDb>(location);
    SqliteSchema::prepare(*db, false);
    return std::make_unique<SqlRecord>(std::move(db));
}

} // namespace Archive
