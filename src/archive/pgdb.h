#pragma once

#include "archive/openmode.h"
#include "archive/sqldb.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

// A hold on one connection to a PostgreSQL server through libpq. Every
// failure becomes an ArchiveError that names the server as shownLocation()
// shows it (never a password) and the server's reason. A connection opened
// for reading runs every transaction read-only, so the server itself
// refuses a write.
class PgDb : public SqlDb
{
  public:
    // location: a connection URI (postgresql://, postgres://) or a libpq
    // connection string (service=NAME, host=... dbname=...); libpq's own
    // PG* variables and ~/.pgpass fill in what it leaves out.
    explicit PgDb(const std::string& location, Archive::OpenMode mode = Archive::OpenMode::Write);
    ~PgDb() override;
    PgDb(const PgDb&) = delete;
    PgDb& operator=(const PgDb&) = delete;

    std::unique_ptr<SqlCursor> prepare(const char* sql) override;
    void exec(const char* sql) override;
    bool tryExec(const char* sql) noexcept override;
    void beginWrite(std::string_view subject) override;
    void beginRead() override;
    void lockChain() override;
    bool inTransaction() const override;
    long long changes() const override { return m_changes; }
    const std::string& name() const override { return m_name; }
    bool readOnly() const override { return m_mode != Archive::OpenMode::Write; }
    bool inspecting() const override { return m_mode == Archive::OpenMode::Inspect; }
    const SqlDialect& dialect() const override;
    void continueIdsAfter(const char* table) override;

    // Runs one statement with its parameters (nullptr for NULL; a format of
    // 1 for bytes), through a statement the server prepared once for this
    // SQL and these types. The result is the caller's to PQclear.
    pg_result* run(const std::string& sql, const std::vector<unsigned>& types,
                   const std::vector<const char*>& values, const std::vector<int>& lengths,
                   const std::vector<int>& formats);
    // The same, its rows to come one at a time through nextRow.
    void send(const std::string& sql, const std::vector<unsigned>& types,
              const std::vector<const char*>& values, const std::vector<int>& lengths,
              const std::vector<int>& formats);
    // The next row of what send sent (a result of one row), or nullptr after the last.
    pg_result* nextRow();
    // Reads what is left of what send sent.
    void drain() noexcept;
    [[noreturn]] void fail(pg_result* result) const;

  private:
    const std::string& preparedName(const std::string& sql, const std::vector<unsigned>& types);

    pg_conn* m_conn = nullptr;
    std::string m_name;
    Archive::OpenMode m_mode;
    long long m_changes = 0;
    // SQL and parameter types to the name of the statement prepared for them.
    std::map<std::string, std::string> m_prepared;
};

// Turns `?` and `?NNN` parameters into PostgreSQL's `$N`.
std::string postgresParameters(std::string_view sql, int* count = nullptr);

// The server as messages name it: postgresql://user@host:port/database,
// with what the connection string leaves out taken from libpq's defaults;
// a password is never part of it.
std::string shownServer(const std::string& location);
