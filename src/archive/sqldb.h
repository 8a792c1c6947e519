#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the record's code asks of a database: SQL statements with `?`
// parameters, transactions, and the few things the two stores say
// differently. The SQLite file (sqlitedb.h) and a PostgreSQL server
// (pgdb.h) each answer it; every failure is an ArchiveError that names the
// store and its reason.

// One prepared statement of a store, reset for every use.
class SqlCursor
{
  public:
    virtual ~SqlCursor() = default;
    // Forgets the last run's rows and every binding.
    virtual void reset() = 0;
    // Forgets the last run's rows and keeps the bindings.
    virtual void rewind() = 0;
    virtual void bindInteger(int index, long long value) = 0;
    // unchanging: the text outlives the statement's next step, so no copy is needed.
    virtual void bindText(int index, std::string_view text, bool unchanging) = 0;
    // The bytes outlive the statement's next step.
    virtual void bindBlob(int index, std::string_view bytes) = 0;
    virtual void bindNull(int index) = 0;
    // Rows handed over as they come rather than all at once; no other
    // statement may run on the store until the last row was read or the
    // statement reset. For reads of many blocks.
    virtual void streamRows() {}
    // True while a row is there.
    virtual bool step() = 0;
    virtual long long integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual std::string text(int column) const = 0;
    // Valid until the next step or reset.
    virtual std::string_view blob(int column) const = 0;
};

// What the SQL of the two stores says differently.
struct SqlDialect {
    // The host's time now as the tables keep it, UTC, "YYYY-MM-DDTHH:MM:SSZ": an SQL expression.
    const char* nowUtc;
    // One row, one column: the id of a new import entry, never given twice.
    const char* nextImportId;
};

class SqlDb
{
  public:
    virtual ~SqlDb() = default;

    virtual std::unique_ptr<SqlCursor> prepare(const char* sql) = 0;
    virtual void exec(const char* sql) = 0;
    // Runs without throwing; false when the store refused.
    virtual bool tryExec(const char* sql) noexcept = 0;
    // A transaction that changes the record. Writers of the same `subject`
    // (a module's name) wait for each other here, not in the middle.
    virtual void beginWrite(std::string_view subject) = 0;
    // A transaction that only reads: every statement in it sees the same record.
    virtual void beginRead() = 0;
    // Inside a write transaction, before the audit trail's newest entry is
    // read to append the next: writers append one after the other.
    virtual void lockChain() {}
    // Called after a read that must have seen one state of the record (see SqliteDb).
    virtual void checkSnapshot() const {}
    // A transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
    virtual bool inTransaction() const = 0;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    virtual long long changes() const = 0;
    // The file's path, or the server's address without a password: what messages name.
    virtual const std::string& name() const = 0;
    virtual bool readOnly() const = 0;
    virtual bool inspecting() const = 0;
    virtual const SqlDialect& dialect() const = 0;
    // After rows were copied in with their own ids: new rows of the table get
    // ids past them. The SQLite file always gives the next id past the largest.
    virtual void continueIdsAfter(const char* table) { (void)table; }
};

// A statement on the stack: SqlStatement find(db, "SELECT id FROM modules WHERE name = ?").
class SqlStatement
{
  public:
    SqlStatement(SqlDb& db, const char* sql) : m_cursor(db.prepare(sql)) {}
    SqlStatement(SqlDb& db, const std::string& sql) : SqlStatement(db, sql.c_str()) {}

    SqlStatement& reset()
    {
        m_cursor->reset();
        return *this;
    }
    SqlStatement& bind(int index, long long value)
    {
        m_cursor->bindInteger(index, value);
        return *this;
    }
    SqlStatement& bind(int index, std::string_view text)
    {
        m_cursor->bindText(index, text, false);
        return *this;
    }
    SqlStatement& bindBlob(int index, std::string_view bytes)
    {
        m_cursor->bindBlob(index, bytes);
        return *this;
    }
    // Text that outlives the statement's next step: no copy of it is taken.
    SqlStatement& bindUnchanging(int index, std::string_view text)
    {
        m_cursor->bindText(index, text, true);
        return *this;
    }
    SqlStatement& bindNull(int index)
    {
        m_cursor->bindNull(index);
        return *this;
    }
    template <typename T> SqlStatement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, (long long)*value) : bindNull(index);
    }
    // See SqlCursor::streamRows.
    SqlStatement& streamRows()
    {
        m_cursor->streamRows();
        return *this;
    }
    bool step() { return m_cursor->step(); }
    // Steps a statement that returns no rows.
    void run()
    {
        while (step()) {
        }
        m_cursor->rewind();
    }

    long long integer(int column) const { return m_cursor->integer(column); }
    double real(int column) const { return m_cursor->real(column); }
    bool isNull(int column) const { return m_cursor->isNull(column); }
    std::string text(int column) const { return m_cursor->text(column); }
    std::string_view blob(int column) const { return m_cursor->blob(column); }

  private:
    std::unique_ptr<SqlCursor> m_cursor;
};
