#include "archive/pgdb.h"

#include "archive/record.h"

#include <libpq-fe.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

using Archive::ArchiveError;
using Reason = Archive::ArchiveError::Reason;

// PostgreSQL's type ids of the parameters Kestrova binds (pg_type.h).
constexpr Oid kUnknownType = 0;
constexpr Oid kByteaType = 17;
constexpr Oid kInt8Type = 20;
// And of the columns it reads.
constexpr Oid kBoolType = 16;
constexpr Oid kInt2Type = 21;
constexpr Oid kInt4Type = 23;
constexpr Oid kFloat4Type = 700;
constexpr Oid kFloat8Type = 701;

std::uint64_t bigEndian(const char* bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// "KSTV": the first key of every advisory lock Kestrova takes.
constexpr int kLockSpace = 0x4B535456;

// What a person can do about an error, by its SQLSTATE.
Reason reasonOf(const char* state)
{
    const std::string_view code = state ? state : "";
    if (code == "42501" || code == "25006")
        return Reason::ReadOnly;
    if (code.starts_with("53"))
        return Reason::Full;
    if (code == "40P01" || code == "55P03" || code == "40001" || code == "57014")
        return Reason::Busy;
    if (code == "XX001" || code == "XX002")
        return Reason::Damaged;
    if (code.starts_with("08") || code.starts_with("57P") || code.starts_with("28") || code == "3D000")
        return Reason::CannotOpen;
    return Reason::Other;
}

// libpq's message as one sentence of ours: its lines joined, and no second full stop.
std::string sentence(std::string why)
{
    std::string out;
    bool space = false;
    for (const char c : why) {
        if (c == '\n' || c == '\t' || c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    if (out.empty() || (out.back() != '.' && out.back() != '?' && out.back() != '!'))
        out += '.';
    return out;
}

std::string shownFrom(const char* user, const char* host, const char* port, const char* database)
{
    const auto given = [](const char* text) { return text && *text; };
    std::string shown = "postgresql://";
    if (given(user))
        shown += std::string(user) + "@";
    if (given(host))
        shown += host;
    if (given(port))
        shown += std::string(":") + port;
    shown += "/";
    if (given(database))
        shown += database;
    return shown;
}

// A 32-bit key of a write lock's subject (FNV-1a): subjects that share a key only wait for each other.
int lockKey(std::string_view subject)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : subject)
        hash = (hash ^ c) * 16777619u;
    return int(hash & 0x7FFFFFFF);
}

class PgCursor : public SqlCursor
{
  public:
    PgCursor(PgDb& db, const char* sql) : m_db(db), m_sql(postgresParameters(sql, &m_count))
    {
        m_types.assign(std::size_t(m_count), kUnknownType);
        m_values.assign(std::size_t(m_count), std::string());
        m_null.assign(std::size_t(m_count), true);
        m_formats.assign(std::size_t(m_count), 0);
    }
    ~PgCursor() override
    {
        PQclear(m_result);
        if (m_sent)
            m_db.drain();
    }
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    void reset() override
    {
        rewind();
        for (int i = 0; i < m_count; ++i)
            set(i + 1, kUnknownType, std::string_view(), 0, true);
    }
    void rewind() override
    {
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
        if (m_sent)
            m_db.drain();
        m_sent = false;
    }
    void streamRows() override { m_streamed = true; }
    void bindInteger(int index, long long value) override
    {
        set(index, kInt8Type, std::to_string(value), 0, false);
    }
    // Text goes as an untyped literal: the server reads it as the column's
    // type (a threshold's "21.5" as a number).
    void bindText(int index, std::string_view text, bool) override
    {
        set(index, kUnknownType, text, 0, false);
    }
    void bindBlob(int index, std::string_view bytes) override { set(index, kByteaType, bytes, 1, false); }
    void bindNull(int index) override { set(index, kUnknownType, std::string_view(), 0, true); }

    bool step() override
    {
        if (m_streamed)
            return stepStreamed();
        if (!m_result) {
            const Parameters given = parameters();
            m_result = m_db.run(m_sql, m_types, given.values, given.lengths, m_formats);
        }
        ++m_row;
        return m_row < PQntuples(m_result);
    }
    // Results come in binary: a stored block is its bytes as the server keeps them, no text to decode.
    long long integer(int column) const override
    {
        const char* value = PQgetvalue(m_result, m_row, column);
        switch (PQftype(m_result, column)) {
        case kInt8Type:
            return (long long)bigEndian(value, 8);
        case kInt4Type:
            return (long long)(std::int32_t)bigEndian(value, 4);
        case kInt2Type:
            return (long long)(std::int16_t)bigEndian(value, 2);
        case kBoolType:
            return value[0] != 0;
        case kFloat8Type:
            return (long long)real(column);
        default:
            throw ArchiveError("the archive " + m_db.name() + ": column " + std::to_string(column + 1) +
                               " holds no integer.");
        }
    }
    double real(int column) const override
    {
        const char* value = PQgetvalue(m_result, m_row, column);
        switch (PQftype(m_result, column)) {
        case kFloat8Type: {
            const std::uint64_t bits = bigEndian(value, 8);
            double number;
            std::memcpy(&number, &bits, sizeof number);
            return number;
        }
        case kFloat4Type: {
            const std::uint32_t bits = std::uint32_t(bigEndian(value, 4));
            float number;
            std::memcpy(&number, &bits, sizeof number);
            return number;
        }
        default:
            return double(integer(column));
        }
    }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    std::string text(int column) const override
    {
        switch (PQftype(m_result, column)) {
        case kInt8Type:
        case kInt4Type:
        case kInt2Type:
        case kBoolType:
            return isNull(column) ? std::string() : std::to_string(integer(column));
        default:
            return std::string(blob(column));
        }
    }
    std::string_view blob(int column) const override
    {
        return std::string_view(PQgetvalue(m_result, m_row, column),
                                std::size_t(PQgetlength(m_result, m_row, column)));
    }

  private:
    // The bound values as libpq takes them: nullptr for NULL.
    struct Parameters {
        std::vector<const char*> values;
        std::vector<int> lengths;
    };
    Parameters parameters() const
    {
        Parameters given;
        for (std::size_t i = 0; i < std::size_t(m_count); ++i) {
            given.values.push_back(m_null[i] ? nullptr : m_values[i].data());
            given.lengths.push_back(int(m_values[i].size()));
        }
        return given;
    }

    bool stepStreamed()
    {
        if (!m_sent) {
            const Parameters given = parameters();
            m_db.send(m_sql, m_types, given.values, given.lengths, m_formats);
            m_sent = true;
        }
        PQclear(m_result);
        m_result = m_db.nextRow();
        m_row = 0;
        if (m_result)
            return true;
        m_sent = false;
        return false;
    }

    void set(int index, Oid type, std::string_view value, int format, bool null)
    {
        if (index < 1 || index > m_count)
            throw ArchiveError("the archive " + m_db.name() + ": parameter " + std::to_string(index) +
                               " of a statement that has " + std::to_string(m_count) + ".");
        const std::size_t at = std::size_t(index - 1);
        m_types[at] = type;
        m_values[at].assign(value);
        m_formats[at] = format;
        m_null[at] = null;
    }

    PgDb& m_db;
    int m_count = 0;
    std::string m_sql;
    std::vector<unsigned> m_types;
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<int> m_formats;
    PGresult* m_result = nullptr;
    int m_row = -1;
    bool m_streamed = false;
    // Sent and not yet read to its end.
    bool m_sent = false;
};

constexpr SqlDialect kPostgresDialect{
    .nowUtc = "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')",
    .nextImportId = "SELECT nextval('import_ids')",
};

} // namespace

std::string postgresParameters(std::string_view sql, int* count)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 0, highest = 0;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
            out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9')
            ++end;
        const int number =
            end > i + 1 ? std::atoi(std::string(sql.substr(i + 1, end - i - 1)).c_str()) : ++next;
        next = std::max(next, number);
        highest = std::max(highest, number);
        out += "$" + std::to_string(number);
        i = end - 1;
    }
    if (count)
        *count = highest;
    return out;
}

std::string shownServer(const std::string& location)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(location.c_str(), &error);
    if (!options) {
        // libpq's message may quote the string, password and all.
        PQfreemem(error);
        return "postgresql:// (a connection string libpq cannot read)";
    }
    const char *user = nullptr, *host = nullptr, *port = nullptr, *database = nullptr, *service = nullptr;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        const std::string_view keyword = option->keyword;
        if (keyword == "user")
            user = option->val;
        else if (keyword == "host")
            host = option->val;
        else if (keyword == "port")
            port = option->val;
        else if (keyword == "dbname")
            database = option->val;
        else if (keyword == "service")
            service = option->val;
    }
    std::string shown = service && *service && !(host && *host) ? "service=" + std::string(service)
                                                                : shownFrom(user, host, port, database);
    PQconninfoFree(options);
    return shown;
}

PgDb::PgDb(const std::string& location, Archive::OpenMode mode) : m_name(shownServer(location)), m_mode(mode)
{
    // Later keywords win, so the location's own connect_timeout overrides this one.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "client_encoding", "dbname",
                              nullptr};
    const char* values[] = {"10", "kestrova", "UTF8", location.c_str(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (!m_conn)
        throw ArchiveError("cannot reach the archive " + m_name + ": out of memory.", Reason::CannotOpen);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string why = sentence(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw ArchiveError("cannot reach the archive " + m_name + ": " + why, Reason::CannotOpen);
    }
    m_name = shownFrom(PQuser(m_conn), PQhost(m_conn), PQport(m_conn), PQdb(m_conn));
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    try {
        // A second writer of a module waits as long as for an SQLite file.
        exec("SET lock_timeout = '10min'");
        if (readOnly())
            exec("SET default_transaction_read_only = on");
    } catch (...) {
        PQfinish(m_conn);
        throw;
    }
}

PgDb::~PgDb()
{
    PQfinish(m_conn);
}

std::unique_ptr<SqlCursor> PgDb::prepare(const char* sql)
{
    return std::make_unique<PgCursor>(*this, sql);
}

const SqlDialect& PgDb::dialect() const
{
    return kPostgresDialect;
}

void PgDb::fail(PGresult* result) const
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string why = sentence(primary ? primary : PQerrorMessage(m_conn));
    Reason reason = reasonOf(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        reason = Reason::CannotOpen;
        why = "the connection to the server was lost: " + why;
    }
    PQclear(result);
    throw ArchiveError("the archive " + m_name + ": " + why, reason);
}

void PgDb::exec(const char* sql)
{
    PGresult* result = PQexec(m_conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    PQclear(result);
}

bool PgDb::tryExec(const char* sql) noexcept
{
    PGresult* result = PQexec(m_conn, sql);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

const std::string& PgDb::preparedName(const std::string& sql, const std::vector<unsigned>& types)
{
    std::string key = sql;
    for (const unsigned type : types)
        key += "|" + std::to_string(type);
    auto prepared = m_prepared.find(key);
    if (prepared == m_prepared.end()) {
        const std::string name = "kestrova_" + std::to_string(m_prepared.size() + 1);
        PGresult* made = PQprepare(m_conn, name.c_str(), sql.c_str(), int(types.size()),
                                   reinterpret_cast<const Oid*>(types.data()));
        if (PQresultStatus(made) != PGRES_COMMAND_OK)
            fail(made);
        PQclear(made);
        prepared = m_prepared.emplace(std::move(key), name).first;
    }
    return prepared->second;
}

void PgDb::send(const std::string& sql, const std::vector<unsigned>& types,
                const std::vector<const char*>& values, const std::vector<int>& lengths,
                const std::vector<int>& formats)
{
    const std::string& name = preparedName(sql, types);
    if (!PQsendQueryPrepared(m_conn, name.c_str(), int(values.size()), values.data(), lengths.data(),
                             formats.data(), 1) ||
        !PQsetSingleRowMode(m_conn)) {
        drain();
        fail(nullptr);
    }
}

PGresult* PgDb::nextRow()
{
    PGresult* result = PQgetResult(m_conn);
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_SINGLE_TUPLE)
        return result;
    // The end: an empty result, then nothing. An error ends it as well.
    if (status != PGRES_TUPLES_OK) {
        drain();
        fail(result);
    }
    PQclear(result);
    drain();
    return nullptr;
}

void PgDb::drain() noexcept
{
    while (PGresult* rest = PQgetResult(m_conn))
        PQclear(rest);
}

PGresult* PgDb::run(const std::string& sql, const std::vector<unsigned>& types,
                    const std::vector<const char*>& values, const std::vector<int>& lengths,
                    const std::vector<int>& formats)
{
    const std::string& name = preparedName(sql, types);
    PGresult* result = PQexecPrepared(m_conn, name.c_str(), int(values.size()), values.data(), lengths.data(),
                                      formats.data(), 1);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    const char* changed = PQcmdTuples(result);
    if (changed && *changed)
        m_changes = std::atoll(changed);
    return result;
}

void PgDb::beginWrite(std::string_view subject)
{
    exec("BEGIN");
    try {
        exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kLockSpace) + ", " +
              std::to_string(lockKey(subject)) + ")")
                 .c_str());
    } catch (...) {
        tryExec("ROLLBACK");
        throw;
    }
}

void PgDb::beginRead()
{
    exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
}

// The one-key lock is a space of its own beside the two-key locks of modules.
void PgDb::lockChain()
{
    exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kLockSpace) + ")").c_str());
}

void PgDb::continueIdsAfter(const char* table)
{
    const std::string name = table;
    const std::string sequence = name == "imports" ? "'import_ids'"
                                                   : "pg_get_serial_sequence('" + name + "', '" +
                                                         (name == "alarm_notices" ? "rowid" : "id") + "')";
    const std::string column = name == "alarm_notices" ? "rowid" : "id";
    exec(("SELECT setval(" + sequence + ", (SELECT coalesce(max(" + column + "), 0) + 1 FROM " + name +
          "), false)")
             .c_str());
}

bool PgDb::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}
