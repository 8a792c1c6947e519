#include "archive/archivecopy.h"

#include "archive/sqlaudit.h"
#include "archive/sqlrecord.h"
#include "audit/auditentry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Archive
{
namespace
{

enum class Kind { Integer, Real, Text, Blob };

struct Column {
    const char* name;
    Kind kind;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    // The table's key, for the order of its rows (and a reading of blocks a slice at a time).
    const char* key;
    bool ownIds;
};

constexpr Kind I = Kind::Integer, R = Kind::Real, T = Kind::Text, B = Kind::Blob;

// Every table of the archive, those referred to before those referring.
const std::vector<Table>& tables()
{
    static const std::vector<Table> all = {
        {"modules", {{"id", I}, {"name", T}, {"readings", I}, {"first", I}, {"last", I}}, "id", true},
        {"blocks", {{"id", I}, {"readings", I}, {"data", B}, {"crc", I}}, "id", false},
        {"imports",
         {{"id", I},
          {"imported_at", T},
          {"module_id", I},
          {"origin", T},
          {"settings", B},
          {"clock_offset", I},
          {"cut", I},
          {"received", I},
          {"added", I},
          {"present", I},
          {"conflicts", I},
          {"skipped", I},
          {"host_clock_synchronised", I}},
         "id",
         true},
        {"conflicts",
         {{"id", I}, {"import_id", I}, {"module_id", I}, {"time", I}, {"cells", B}, {"reason", T}},
         "id",
         true},
        {"settings_writes",
         {{"id", I}, {"written_at", T}, {"module_id", I}, {"module_time", I}, {"origin", T}, {"settings", B}},
         "id",
         true},
        {"alarm_rules",
         {{"id", I},
          {"module_id", I},
          {"kind", T},
          {"level", T},
          {"sensor", I},
          {"threshold", R},
          {"inclusive", I},
          {"below", I},
          {"delay", I},
          {"hysteresis", R},
          {"budget", I},
          {"window_seconds", I},
          {"silence", I},
          {"fault_readings", I},
          {"set_at", T},
          {"reason", T},
          {"removed_at", T},
          {"removed_reason", T}},
         "id",
         true},
        {"alarm_states", {{"module_id", I}, {"rule", T}, {"state", T}}, "module_id, rule", false},
        {"alarm_events",
         {{"id", I},
          {"module_id", I},
          {"rule", T},
          {"kind", T},
          {"level", T},
          {"sensor", I},
          {"threshold", R},
          {"start", I},
          {"raised", I},
          {"cleared", I},
          {"extreme", R},
          {"historic", I},
          {"raised_at", T}},
         "id",
         true},
        {"alarm_acks",
         {{"event_id", I}, {"acknowledged_by", T}, {"acknowledged_at", T}, {"comment", T}},
         "event_id",
         false},
        {"alarm_notices",
         {{"rowid", I}, {"event_id", I}, {"channel", T}, {"notice", T}, {"sent_at", T}},
         "rowid",
         true},
        {"alarm_pauses",
         {{"id", I}, {"module_id", I}, {"from_time", I}, {"to_time", I}, {"set_at", T}, {"reason", T}},
         "id",
         true},
        {"watch_cycles", {{"module_id", I}, {"at", T}, {"outcome", T}}, "module_id", false},
        {"audit_entries",
         {{"id", I},
          {"at", T},
          {"utc_offset", T},
          {"login", T},
          {"host", T},
          {"person", T},
          {"module", T},
          {"action", T},
          {"subject", T},
          {"old_value", T},
          {"new_value", T},
          {"reason", T},
          {"digests", T},
          {"previous", T},
          {"hash", T}},
         "id",
         false},
    };
    return all;
}

std::string columnList(const Table& table)
{
    std::string list;
    for (const Column& column : table.columns)
        list += (list.empty() ? "" : ", ") + std::string(column.name);
    return list;
}

void copyValue(const SqlStatement& from, SqlStatement& to, int index, Kind kind)
{
    if (from.isNull(index)) {
        to.bindNull(index + 1);
        return;
    }
    switch (kind) {
    case Kind::Integer:
        to.bind(index + 1, from.integer(index));
        break;
    case Kind::Real: {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", from.real(index));
        to.bind(index + 1, std::string_view(text));
        break;
    }
    case Kind::Text:
        to.bind(index + 1, from.text(index));
        break;
    case Kind::Blob:
        to.bindBlob(index + 1, from.blob(index));
        break;
    }
}

// Blocks are most of an archive: read a slice at a time, so that a server's
// answer never holds them all at once.
constexpr int kSlice = 2048;

long long copyTable(SqlDb& from, SqlDb& to, const Table& table)
{
    const std::string columns = columnList(table);
    std::string placeholders;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        placeholders += i ? ", ?" : "?";
    SqlStatement insert(to, "INSERT INTO " + std::string(table.name) + "(" + columns + ") VALUES (" +
                                placeholders + ")");
    const bool sliced = std::string_view(table.name) == "blocks";
    SqlStatement select(from, "SELECT " + columns + " FROM " + table.name +
                                  (sliced ? " WHERE id > ? ORDER BY id LIMIT " + std::to_string(kSlice)
                                          : " ORDER BY " + std::string(table.key)));
    long long rows = 0;
    long long after = -1;
    for (;;) {
        if (sliced)
            select.reset().bind(1, after);
        long long slice = 0;
        while (select.step()) {
            insert.reset();
            for (std::size_t i = 0; i < table.columns.size(); ++i)
                copyValue(select, insert, int(i), table.columns[i].kind);
            insert.run();
            after = select.integer(0);
            ++slice;
        }
        rows += slice;
        if (!sliced || slice < kSlice)
            break;
    }
    if (table.ownIds)
        to.continueIdsAfter(table.name);
    return rows;
}

long long count(SqlDb& db, const char* sql)
{
    SqlStatement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

} // namespace

CopyCounts copyArchive(SqlRecord& from, SqlRecord& to, const std::string& fromShown)
{
    SqlDb& source = from.db();
    SqlDb& target = to.db();
    CopyCounts counts;
    source.beginRead();
    target.beginWrite("the archive's tables");
    try {
        target.lockChain();
        for (const Table& table : tables())
            copyTable(source, target, table);
        counts.modules = count(source, "SELECT count(*) FROM modules");
        counts.readings = count(source, "SELECT CAST(coalesce(sum(readings), 0) AS BIGINT) FROM modules");
        counts.entries = count(source, "SELECT count(*) FROM audit_entries");
        SqlAudit::append(target,
                         {.action = Audit::Action::kCopied,
                          .subject = fromShown,
                          .newValue = "copied from " + fromShown + ": " + std::to_string(counts.modules) +
                                      " modules, " + std::to_string(counts.readings) + " readings, " +
                                      std::to_string(counts.entries) + " audit entries",
                          .reason = "kestrova-cli copy-archive"});
        target.exec("COMMIT");
        source.exec("COMMIT");
    } catch (...) {
        target.tryExec("ROLLBACK");
        source.tryExec("ROLLBACK");
        throw;
    }
    return counts;
}

} // namespace Archive
