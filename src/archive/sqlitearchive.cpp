#include "archive/sqlitearchive.h"

#include "archive/sqlitedb.h"
#include "archive/sqliteschema.h"
#include "archive/sqlrecord.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Archive
{
namespace
{

namespace fs = std::filesystem;

// SQLite would take any file for an empty database until it reads a page;
// the header tells before anything is written. A device or a pipe is refused
// before SQLite makes its journal beside it (/dev/null-journal).
void refuseOtherFiles(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return;
    if (!error && status.type() != fs::file_type::regular)
        throw ArchiveError("the archive " + path + " is not a file; it was left as it was.",
                           ArchiveError::Reason::NotAnArchive);
    const auto size = fs::file_size(path, error);
    if (error || size == 0)
        return;
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0)
        return;
    if (!in && in.gcount() == 0 && !fs::is_regular_file(path))
        throw ArchiveError("the archive " + path + " is not a file; it was left as it was.",
                           ArchiveError::Reason::NotAnArchive);
    throw ArchiveError("the archive " + path + " is not an SQLite database; it was left as it was.",
                       ArchiveError::Reason::NotAnArchive);
}

void createFolder(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (folder.empty() || fs::exists(folder, error))
        return;
    fs::create_directories(folder, error);
    if (error)
        throw ArchiveError("cannot create the folder " + folder.string() +
                               " for the archive: " + error.message() + ".",
                           ArchiveError::Reason::CannotOpen);
}

std::unique_ptr<Record> openRecord(const std::string& path, OpenMode mode)
{
    auto db = std::make_unique<SqliteDb>(path, mode);
    std::vector<std::string> findings = SqliteSchema::prepare(*db);
    return std::make_unique<SqlRecord>(std::move(db), std::move(findings));
}

} // namespace

std::unique_ptr<Record> openSqliteArchive(const std::string& path, OpenMode mode)
{
    refuseOtherFiles(path);
    if (mode != OpenMode::Write)
        return openRecord(path, mode);
    std::error_code error;
    const bool existed = fs::exists(path, error);
    createFolder(path);
    try {
        return openRecord(path, mode);
    } catch (const ArchiveError&) {
        // A refused opening leaves no new archive behind: the empty file SQLite made goes again.
        if (!existed && fs::is_regular_file(path, error) && fs::file_size(path, error) == 0 &&
            !fs::exists(path + "-wal", error))
            fs::remove(path, error);
        throw;
    }
}

std::string defaultArchivePath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/kestrova/archive.sqlite";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.local/share/kestrova/archive.sqlite";
}

} // namespace Archive
