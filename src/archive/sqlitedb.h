#pragma once

#include "archive/openmode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A thin hold on SQLite's C API: every failure becomes an ArchiveError that
// names the file and SQLite's reason. Every file is opened defensively: SQL
// stored in the file (a trigger's or a view's body) never calls functions
// with side effects, and the file's schema cannot be written as plain rows.
class SqliteDb
{
  public:
    // Write opens (or creates) the file for reading and writing. Read opens an
    // existing file as SQLite's read-only mode does and creates nothing beside
    // it: a file in WAL mode without a -wal file is read as it stands (see
    // checkSnapshot()); with a -wal file, its -wal and -shm are read as they are.
    explicit SqliteDb(const std::string& path, Archive::OpenMode mode = Archive::OpenMode::Write);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void exec(const char* sql);
    // Runs without throwing; false when SQLite refused.
    bool tryExec(const char* sql) noexcept;
    // The message names the file and SQLite's reason ("database or disk is full").
    [[noreturn]] void fail() const;
    void check(int code) const;

    // Called after each read: a file read as it stands stays whole only while
    // no writer comes along; a writer that came meanwhile leaves its -wal file
    // (the shared lock held since opening keeps it from folding its log into
    // the file and removing it), and this throws Busy so that nothing read is
    // used. Does nothing for other openings.
    void checkSnapshot() const;

    sqlite3* handle() const { return m_db; }
    // A transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
    bool inTransaction() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    const std::string& path() const { return m_path; }
    bool readOnly() const { return m_mode != Archive::OpenMode::Write; }
    bool inspecting() const { return m_mode == Archive::OpenMode::Inspect; }

  private:
    void open(const std::string& name, int flags);
    void openForReading();

    sqlite3* m_db = nullptr;
    std::string m_path;
    Archive::OpenMode m_mode;
    // A descriptor holding a shared lock on the file while it is read as it stands, else -1.
    int m_snapshotLock = -1;
};

// One prepared statement, reset for every use.
class SqliteStatement
{
  public:
    SqliteStatement(SqliteDb& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& reset();
    SqliteStatement& bind(int index, long long value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bindBlob(int index, std::string_view bytes);
    // Text that outlives the statement's next step: SQLite takes no copy of it.
    SqliteStatement& bindUnchanging(int index, std::string_view text);
    SqliteStatement& bindNull(int index);
    template <typename T> SqliteStatement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, (long long)*value) : bindNull(index);
    }
    // True while a row is there.
    bool step();
    // Steps a statement that returns no rows.
    void run();

    long long integer(int column) const;
    bool isNull(int column) const;
    std::string text(int column) const;
    std::string_view blob(int column) const;

  private:
    SqliteDb& m_db;
    sqlite3_stmt* m_statement = nullptr;
};
