#pragma once

#include "archive/archivelocation.h"
#include "archive/record.h"
#include "archive/sqlitearchive.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh folder per test and rows written as the table holds them.
class ArchiveFolder
{
  public:
    ArchiveFolder()
    {
        char pattern[] = "/tmp/kestrova-archive-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~ArchiveFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name = "archive.sqlite") const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

// The two stores a record is kept in. A test of what a record does runs on
// both; the PostgreSQL cases need the test cluster, whose URI CTest gives in
// $KESTROVA_TEST_POSTGRESQL (tests/CMakeLists.txt), and are skipped without it.
enum class Store { Sqlite, Postgresql };

inline std::string storeName(const testing::TestParamInfo<Store>& info)
{
    return info.param == Store::Sqlite ? "sqlite" : "postgresql";
}

inline const char* testServer()
{
    const char* uri = std::getenv("KESTROVA_TEST_POSTGRESQL");
    return uri && *uri ? uri : nullptr;
}

#define SKIP_WITHOUT(store)                                                                                  \
    if ((store) == Store::Postgresql && !testServer())                                                       \
    GTEST_SKIP() << "no test server: run through ctest, which starts one"

// SQL run on the test cluster's own database.
inline void runOnServer(const std::string& sql, const std::string& uri = testServer())
{
    PGconn* conn = PQconnectdb(uri.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
}

// A new archive of one store for one test: a file in a folder of its own, or
// a database of its own on the test cluster, dropped at the end.
class StoreArchive
{
  public:
    explicit StoreArchive(Store store) : m_store(store)
    {
        if (store == Store::Sqlite) {
            m_location = m_folder.file();
            return;
        }
        static std::atomic<int> made{0};
        m_database = "kestrova_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        runOnServer("CREATE DATABASE " + m_database);
        m_location = serverUri(m_database);
    }
    ~StoreArchive()
    {
        if (!m_database.empty())
            runOnServer("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
    }
    StoreArchive(const StoreArchive&) = delete;
    StoreArchive& operator=(const StoreArchive&) = delete;

    // The test cluster's URI with another database.
    static std::string serverUri(const std::string& database)
    {
        std::string uri = testServer();
        const std::size_t slash = uri.find('/', std::string("postgresql://").size());
        const std::size_t query = uri.find('?');
        return uri.substr(0, slash + 1) + database + uri.substr(query);
    }

    Store store() const { return m_store; }
    const std::string& location() const { return m_location; }
    const std::string& database() const { return m_database; }
    std::unique_ptr<Archive::Record> open(Archive::OpenMode mode = Archive::OpenMode::Write) const
    {
        return Archive::openArchive(m_location, mode);
    }

  private:
    Store m_store;
    ArchiveFolder m_folder;
    std::string m_location;
    std::string m_database;
};

// One table row as text: "dd.mm.yy;HH:MM:SS;T1;...", cells split at ';'.
struct Row {
    std::vector<std::string> cells;
    Row(const std::string& line)
    {
        std::string cell;
        for (char c : line) {
            if (c == ';') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell.push_back(c);
            }
        }
        cells.push_back(cell);
        cells.resize(Archive::kReadingCells);
    }
    Archive::Cells view() const
    {
        Archive::Cells out;
        for (int c = 0; c < Archive::kReadingCells; ++c)
            out[std::size_t(c)] = cells[std::size_t(c)];
        return out;
    }
};

// How rows reach a merge: as table cells, as the lines a download is written
// as, or as those lines looked up first while they arrive, as kestrova-cli
// archive does.
enum class Feed { Cells, Lines, LookedUp };

// A row as a download writes it: every cell, column 10 too, followed by ';'.
inline std::string fileLineOf(const std::string& row)
{
    std::string line;
    for (const std::string& cell : Row(row).cells)
        line.append(cell).push_back(';');
    return line;
}

inline Archive::MergeCounts mergeRows(Archive::Record& record, const std::vector<std::string>& lines,
                                      const std::string& module = "cold room", Feed feed = Feed::Cells)
{
    Archive::ImportSource source;
    source.module = module;
    source.origin = "test";
    std::vector<std::string> fileLines;
    for (const std::string& line : lines)
        fileLines.push_back(fileLineOf(line));
    long long present = 0;
    if (feed == Feed::LookedUp) {
        std::vector<std::string> passed;
        auto lookahead =
            record.lookAhead(module, [&passed](std::string_view line) { passed.emplace_back(line); });
        for (const std::string& line : fileLines)
            lookahead->addLine(line);
        lookahead->finish();
        present = lookahead->present();
        fileLines = passed;
    }
    auto merge = record.beginMerge(source);
    merge->addPresent(present);
    if (feed == Feed::Cells)
        for (const std::string& line : lines)
            merge->addRow(Row(line).view());
    else
        for (const std::string& line : fileLines)
            merge->addLine(line);
    return merge->commit();
}

// The module's readings as "dd.mm.yy;HH:MM:SS;c2;...;c9" lines, then ";c10"
// where column 10 is not empty, in the order read.
inline std::vector<std::string> readingsOf(Archive::Record& record, const std::string& module = "cold room",
                                           const Archive::Period& period = {})
{
    std::vector<std::string> out;
    record.readPeriod(module, period, [&out](ReadingTime::Seconds, const Archive::Cells& cells) {
        std::string line(cells[0]);
        const int last = Archive::kReadingCells - 1;
        for (int c = 1; c < last; ++c)
            line.append(";").append(cells[std::size_t(c)]);
        if (!cells[std::size_t(last)].empty())
            line.append(";").append(cells[std::size_t(last)]);
        out.push_back(line);
        return true;
    });
    return out;
}

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// SQL run on the file as another program would, without Kestrova's checks.
inline void runSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The tables exactly as a Kestrova of schema 1 made them.
inline constexpr const char* kSchemaOneTables = R"sql(
CREATE TABLE modules(
    id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
    readings INTEGER NOT NULL DEFAULT 0, first INTEGER, last INTEGER);
CREATE TABLE blocks(id INTEGER PRIMARY KEY, readings INTEGER NOT NULL, data BLOB NOT NULL);
CREATE TABLE imports(
    id INTEGER PRIMARY KEY, imported_at TEXT NOT NULL, module_id INTEGER NOT NULL REFERENCES modules(id),
    origin TEXT NOT NULL, settings BLOB, clock_offset INTEGER, cut INTEGER NOT NULL,
    received INTEGER NOT NULL, added INTEGER NOT NULL, present INTEGER NOT NULL,
    conflicts INTEGER NOT NULL, skipped INTEGER NOT NULL);
CREATE INDEX imports_of_module ON imports(module_id, id);
CREATE TABLE conflicts(
    id INTEGER PRIMARY KEY, import_id INTEGER NOT NULL, module_id INTEGER NOT NULL,
    time INTEGER NOT NULL, cells BLOB NOT NULL);
CREATE INDEX conflicts_of_module ON conflicts(module_id, time);
CREATE TRIGGER imports_never_change BEFORE UPDATE ON imports
    BEGIN SELECT RAISE(ABORT, 'import entries are never changed'); END;
CREATE TRIGGER imports_never_go BEFORE DELETE ON imports
    BEGIN SELECT RAISE(ABORT, 'import entries are never deleted'); END;
PRAGMA application_id = 1263752278;
PRAGMA user_version = 1;
)sql";

// An archive as a Kestrova of schema 1 wrote it, with one module and no readings.
inline void makeSchemaOne(const std::string& path)
{
    runSql(path, "PRAGMA journal_mode = WAL;");
    runSql(path, kSchemaOneTables);
    runSql(path, "INSERT INTO modules(name) VALUES('cold room');");
}
