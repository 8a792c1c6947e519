#include "archive/archivelocation.h"

#include "archive/pgdb.h"
#include "archive/pgschema.h"
#include "archive/sqlitearchive.h"
#include "archive/sqlrecord.h"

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

} // namespace Archive
