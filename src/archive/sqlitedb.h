#pragma once

#include "archive/openmode.h"
#include "archive/sqldb.h"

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
class SqliteDb : public SqlDb
{
  public:
    // Write opens (or creates) the file for reading and writing. Read opens an
    // existing file as SQLite's read-only mode does and creates nothing beside
    // it: a file in WAL mode without a -wal file is read as it stands (see
    // checkSnapshot()); with a -wal file, its -wal and -shm are read as they are.
    explicit SqliteDb(const std::string& path, Archive::OpenMode mode = Archive::OpenMode::Write);
    ~SqliteDb();
    SqliteDb(const SqlDb&) = delete;
    SqlDb& operator=(const SqlDb&) = delete;

    std::unique_ptr<SqlCursor> prepare(const char* sql) override;
    void exec(const char* sql) override;
    bool tryExec(const char* sql) noexcept override;
    // SQLite has one writer at a time: the write lock is taken at once.
    void beginWrite(std::string_view) override { exec("BEGIN IMMEDIATE"); }
    void beginRead() override { exec("BEGIN"); }
    // The message names the file and SQLite's reason ("database or disk is full").
    [[noreturn]] void fail() const;
    void check(int code) const;

    // Called after each read: a file read as it stands stays whole only while
    // no writer comes along; a writer that came meanwhile leaves its -wal file
    // (the shared lock held since opening keeps it from folding its log into
    // the file and removing it), and this throws Busy so that nothing read is
    // used. Does nothing for other openings.
    void checkSnapshot() const override;

    sqlite3* handle() const { return m_db; }
    bool inTransaction() const override;
    long long changes() const override;
    const std::string& name() const override { return m_path; }
    const std::string& path() const { return m_path; }
    bool readOnly() const override { return m_mode != Archive::OpenMode::Write; }
    bool inspecting() const override { return m_mode == Archive::OpenMode::Inspect; }
    const SqlDialect& dialect() const override;

  private:
    void open(const std::string& name, int flags);
    void openForReading();

    sqlite3* m_db = nullptr;
    std::string m_path;
    Archive::OpenMode m_mode;
    // A descriptor holding a shared lock on the file while it is read as it stands, else -1.
    int m_snapshotLock = -1;
};
