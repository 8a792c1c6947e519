#include "archive/sqliteschema.h"

#include "archive/blockcodec.h"
#include "archive/record.h"
#include "archive/sqlaudit.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace SqliteSchema
{
namespace
{

// How long a second writer waits for the first.
constexpr std::chrono::minutes kBusyTimeout{10};

constexpr const char* kTables = R"sql(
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

// Each step brings a file of the version before it to its own version,
// inside the one transaction that raises user_version; a new file is made
// as version 1 and taken through every step, so that a new file and an
// upgraded one hold the same schema to the letter.
struct Upgrade {
    int version;
    const char* sql;
    // What SQL cannot do, after the SQL, in the same transaction.
    void (*step)(SqlDb& db) = nullptr;
    // A file of the version before that is only read is not upgraded (that
    // would write it): these temporary views and tables, which stand before
    // the file's own, show it as this version with nothing recorded yet.
    const char* readAs = nullptr;
};

// The checksum of every block of a file written before blocks had one.
void checksumBlocks(SqlDb& db)
{
    SqlStatement blocks(db, "SELECT id, data FROM blocks WHERE crc IS NULL");
    SqlStatement store(db, "UPDATE blocks SET crc = ? WHERE id = ?");
    while (blocks.step()) {
        const long long id = blocks.integer(0);
        store.reset().bind(1, (long long)BlockCodec::checksum(std::uint64_t(id), blocks.blob(1))).bind(2, id);
        store.run();
    }
}

constexpr Upgrade kUpgrades[] = {
    {2, R"sql(
-- A block's CRC-32 over its data, checked at every read; NULL until the
-- upgrade has computed it for a block of an older file.
ALTER TABLE blocks ADD COLUMN crc INTEGER;
-- Settings that Kestrova itself wrote to a module, each with its time on the
-- module's clock, so that the settings in force at a reading are pinned.
CREATE TABLE settings_writes(
    id INTEGER PRIMARY KEY, written_at TEXT NOT NULL, module_id INTEGER NOT NULL REFERENCES modules(id),
    module_time INTEGER NOT NULL, origin TEXT NOT NULL, settings BLOB NOT NULL);
CREATE INDEX settings_writes_of_module ON settings_writes(module_id, module_time);
CREATE TRIGGER settings_writes_never_change BEFORE UPDATE ON settings_writes
    BEGIN SELECT RAISE(ABORT, 'settings writes are never changed'); END;
CREATE TRIGGER settings_writes_never_go BEFORE DELETE ON settings_writes
    BEGIN SELECT RAISE(ABORT, 'settings writes are never deleted'); END;
-- A conflict re-merged from the same download is stored once.
DELETE FROM conflicts WHERE id NOT IN (SELECT min(id) FROM conflicts GROUP BY module_id, time, cells);
CREATE UNIQUE INDEX conflicts_once ON conflicts(module_id, time, cells);
-- Why a reading was kept aside: NULL when its cells differ from the archived
-- ones, 'damaged block' when its hour's stored block was damaged.
ALTER TABLE conflicts ADD COLUMN reason TEXT;
)sql",
     checksumBlocks, R"sql(
CREATE TEMP VIEW blocks AS SELECT id, readings, data, block_checksum(id, data) AS crc FROM main.blocks;
CREATE TEMP TABLE settings_writes(
    id INTEGER PRIMARY KEY, written_at TEXT NOT NULL, module_id INTEGER NOT NULL,
    module_time INTEGER NOT NULL, origin TEXT NOT NULL, settings BLOB NOT NULL);
CREATE TEMP VIEW conflicts AS SELECT *, NULL AS reason FROM main.conflicts;
)sql"},
    {3, R"sql(
-- A module's own alarm rules; a removed one stays, marked, with why.
CREATE TABLE alarm_rules(
    id INTEGER PRIMARY KEY, module_id INTEGER NOT NULL REFERENCES modules(id), kind TEXT NOT NULL,
    level TEXT NOT NULL, sensor INTEGER NOT NULL, threshold REAL NOT NULL, inclusive INTEGER NOT NULL,
    below INTEGER NOT NULL, delay INTEGER NOT NULL, hysteresis REAL NOT NULL, budget INTEGER NOT NULL,
    window_seconds INTEGER NOT NULL, silence INTEGER NOT NULL, fault_readings INTEGER NOT NULL,
    set_at TEXT NOT NULL, reason TEXT NOT NULL, removed_at TEXT, removed_reason TEXT);
CREATE INDEX alarm_rules_of_module ON alarm_rules(module_id, id);
-- Where each rule's evaluation stands, so that the next merge goes on from there.
CREATE TABLE alarm_states(
    module_id INTEGER NOT NULL, rule TEXT NOT NULL, state TEXT NOT NULL, PRIMARY KEY(module_id, rule));
-- Each alarm raised; its clearing and extreme are filled in as readings come.
CREATE TABLE alarm_events(
    id INTEGER PRIMARY KEY, module_id INTEGER NOT NULL REFERENCES modules(id), rule TEXT NOT NULL,
    kind TEXT NOT NULL, level TEXT NOT NULL, sensor INTEGER NOT NULL, threshold REAL,
    start INTEGER NOT NULL, raised INTEGER NOT NULL, cleared INTEGER, extreme REAL,
    historic INTEGER NOT NULL, raised_at TEXT NOT NULL);
CREATE INDEX alarm_events_of_module ON alarm_events(module_id, id);
CREATE TABLE alarm_acks(
    event_id INTEGER PRIMARY KEY REFERENCES alarm_events(id), acknowledged_by TEXT NOT NULL,
    acknowledged_at TEXT NOT NULL, comment TEXT NOT NULL);
CREATE TRIGGER alarm_acks_never_change BEFORE UPDATE ON alarm_acks
    BEGIN SELECT RAISE(ABORT, 'acknowledgements are never changed'); END;
CREATE TRIGGER alarm_acks_never_go BEFORE DELETE ON alarm_acks
    BEGIN SELECT RAISE(ABORT, 'acknowledgements are never deleted'); END;
)sql",
     nullptr, R"sql(
CREATE TEMP TABLE alarm_rules(
    id INTEGER PRIMARY KEY, module_id INTEGER NOT NULL, kind TEXT NOT NULL,
    level TEXT NOT NULL, sensor INTEGER NOT NULL, threshold REAL NOT NULL, inclusive INTEGER NOT NULL,
    below INTEGER NOT NULL, delay INTEGER NOT NULL, hysteresis REAL NOT NULL, budget INTEGER NOT NULL,
    window_seconds INTEGER NOT NULL, silence INTEGER NOT NULL, fault_readings INTEGER NOT NULL,
    set_at TEXT NOT NULL, reason TEXT NOT NULL, removed_at TEXT, removed_reason TEXT);
CREATE TEMP TABLE alarm_states(module_id INTEGER NOT NULL, rule TEXT NOT NULL, state TEXT NOT NULL);
CREATE TEMP TABLE alarm_events(
    id INTEGER PRIMARY KEY, module_id INTEGER NOT NULL, rule TEXT NOT NULL,
    kind TEXT NOT NULL, level TEXT NOT NULL, sensor INTEGER NOT NULL, threshold REAL,
    start INTEGER NOT NULL, raised INTEGER NOT NULL, cleared INTEGER, extreme REAL,
    historic INTEGER NOT NULL, raised_at TEXT NOT NULL);
CREATE TEMP TABLE alarm_acks(
    event_id INTEGER PRIMARY KEY, acknowledged_by TEXT NOT NULL, acknowledged_at TEXT NOT NULL,
    comment TEXT NOT NULL);
)sql"},
    {4, R"sql(
-- Each notice a watch delivered of an alarm, by channel, so that a watch
-- that restarts neither repeats nor loses one.
CREATE TABLE alarm_notices(
    event_id INTEGER NOT NULL REFERENCES alarm_events(id), channel TEXT NOT NULL, notice TEXT NOT NULL,
    sent_at TEXT NOT NULL);
CREATE INDEX alarm_notices_of_event ON alarm_notices(event_id);
-- Times on the module's clock in which its alarms are recorded as paused (defrost, cleaning).
CREATE TABLE alarm_pauses(
    id INTEGER PRIMARY KEY, module_id INTEGER NOT NULL REFERENCES modules(id), from_time INTEGER NOT NULL,
    to_time INTEGER NOT NULL, set_at TEXT NOT NULL, reason TEXT NOT NULL);
-- When a watch last ended a cycle of the module, and how it went.
CREATE TABLE watch_cycles(
    module_id INTEGER PRIMARY KEY REFERENCES modules(id), at TEXT NOT NULL, outcome TEXT NOT NULL);
)sql",
     nullptr, R"sql(
CREATE TEMP TABLE alarm_notices(
    event_id INTEGER NOT NULL, channel TEXT NOT NULL, notice TEXT NOT NULL, sent_at TEXT NOT NULL);
CREATE TEMP TABLE alarm_pauses(
    id INTEGER PRIMARY KEY, module_id INTEGER NOT NULL, from_time INTEGER NOT NULL,
    to_time INTEGER NOT NULL, set_at TEXT NOT NULL, reason TEXT NOT NULL);
CREATE TEMP TABLE watch_cycles(module_id INTEGER PRIMARY KEY, at TEXT NOT NULL, outcome TEXT NOT NULL);
)sql"},
    {5, R"sql(
-- The audit trail: every change to the record, who made it, when and why,
-- each entry chained to the one before by SHA-256 (the README gives the bytes).
-- It is read whole, in order, so it has no index of its own: a watch adds an
-- entry every few minutes, and an index would cost more than the entry.
CREATE TABLE audit_entries(
    id INTEGER PRIMARY KEY, at TEXT NOT NULL, utc_offset TEXT NOT NULL, login TEXT NOT NULL,
    host TEXT NOT NULL, person TEXT NOT NULL, module TEXT NOT NULL, action TEXT NOT NULL,
    subject TEXT NOT NULL, old_value TEXT NOT NULL, new_value TEXT NOT NULL, reason TEXT NOT NULL,
    digests TEXT NOT NULL, previous TEXT NOT NULL, hash TEXT NOT NULL);
CREATE TRIGGER audit_entries_never_change BEFORE UPDATE ON audit_entries
    BEGIN SELECT RAISE(ABORT, 'audit entries are never changed'); END;
CREATE TRIGGER audit_entries_never_go BEFORE DELETE ON audit_entries
    BEGIN SELECT RAISE(ABORT, 'audit entries are never deleted'); END;
-- Whether the computer's clock was synchronised at the download (1, 0; NULL when not known).
ALTER TABLE imports ADD COLUMN host_clock_synchronised INTEGER;
)sql",
     Archive::SqlAudit::beginChain, R"sql(
CREATE TEMP TABLE audit_entries(
    id INTEGER PRIMARY KEY, at TEXT NOT NULL, utc_offset TEXT NOT NULL, login TEXT NOT NULL,
    host TEXT NOT NULL, person TEXT NOT NULL, module TEXT NOT NULL, action TEXT NOT NULL,
    subject TEXT NOT NULL, old_value TEXT NOT NULL, new_value TEXT NOT NULL, reason TEXT NOT NULL,
    digests TEXT NOT NULL, previous TEXT NOT NULL, hash TEXT NOT NULL);
CREATE TEMP VIEW imports AS SELECT *, NULL AS host_clock_synchronised FROM main.imports;
)sql"},
};
static_assert(kUpgrades[std::size(kUpgrades) - 1].version == kVersion);

// Brings a file of version `from` to version `to`.
// withSteps false: the tables only, for a new file whose rows come from elsewhere.
void upgrade(SqliteDb& db, long long from, long long to = kVersion, bool withSteps = true)
{
    for (const Upgrade& step : kUpgrades) {
        if (step.version <= from || step.version > to)
            continue;
        db.exec(step.sql);
        if (step.step && withSteps)
            step.step(db);
        db.exec(("PRAGMA user_version = " + std::to_string(step.version)).c_str());
    }
}

void blockChecksum(sqlite3_context* context, int, sqlite3_value** values)
{
    const auto* data = static_cast<const char*>(sqlite3_value_blob(values[1]));
    const std::string_view bytes(data ? data : "", std::size_t(sqlite3_value_bytes(values[1])));
    sqlite3_result_int64(context, BlockCodec::checksum(std::uint64_t(sqlite3_value_int64(values[0])), bytes));
}

// Shows a file of an older version, opened for reading only, as this version.
void readAsCurrent(SqliteDb& db, long long version)
{
    if (version >= kVersion)
        return;
    db.check(sqlite3_create_function(db.handle(), "block_checksum", 2,
                                     SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                     blockChecksum, nullptr, nullptr));
    for (const Upgrade& step : kUpgrades)
        if (step.version > version && step.readAs)
            db.exec(step.readAs);
}

long long pragmaValue(SqliteDb& db, const char* sql)
{
    SqlStatement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

[[noreturn]] void refuse(SqliteDb& db, const std::string& why, Archive::ArchiveError::Reason reason)
{
    throw Archive::ArchiveError("the archive " + db.name() + " " + why + "; it was left as it was.", reason);
}

// One entry of the file's schema: a table, index, trigger or view, with the
// SQL it was made by (none for the indexes SQLite makes itself).
struct SchemaEntry {
    std::string type, name, table;
    std::optional<std::string> sql;
    auto operator<=>(const SchemaEntry&) const = default;
};
using Schema = std::vector<SchemaEntry>;

// Everything but SQLite's own statistics, which ANALYZE may have written.
Schema schemaOf(SqliteDb& db)
{
    SqlStatement rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master "
                          "WHERE NOT (type = 'table' AND name = 'sqlite_stat1') ORDER BY type, name");
    Schema schema;
    while (rows.step())
        schema.push_back({rows.text(0), rows.text(1), rows.text(2),
                          rows.isNull(3) ? std::nullopt : std::optional(rows.text(3))});
    return schema;
}

// The schema of each version as this Kestrova makes it: version 1's tables
// and the steps up to that version, run once in memory, so that the check
// follows every change of the tables or the steps by itself.
const Schema& expectedSchema(long long version)
{
    static const std::vector<Schema> schemas = [] {
        std::vector<Schema> out(kVersion + 1);
        SqliteDb memory(":memory:");
        memory.exec(kTables);
        out[1] = schemaOf(memory);
        for (long long v = 2; v <= kVersion; ++v) {
            upgrade(memory, v - 1, v);
            out[std::size_t(v)] = schemaOf(memory);
        }
        return out;
    }();
    return schemas[std::size_t(version)];
}

// Names as a message can show them: a crafted file may put any byte in a name.
std::string shown(const SchemaEntry& entry)
{
    std::string name = entry.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x20; }, '?');
    return entry.type + " '" + name + "'";
}

// Every difference of a file's schema from its version's ("it lacks Kestrova's trigger '...'").
std::vector<std::string> schemaDifferences(SqliteDb& db, long long version)
{
    const Schema actual = schemaOf(db);
    const Schema& expected = expectedSchema(version);
    std::vector<std::string> differences;
    for (const SchemaEntry& entry : actual) {
        const auto same = std::find_if(expected.begin(), expected.end(), [&](const SchemaEntry& e) {
            return std::tie(e.type, e.name) == std::tie(entry.type, entry.name);
        });
        if (same == expected.end())
            differences.push_back("it holds the " + shown(entry) + ", which Kestrova never makes");
        else if (!(*same == entry))
            differences.push_back("its " + shown(entry) + " is not the one Kestrova makes");
    }
    for (const SchemaEntry& entry : expected)
        if (std::none_of(actual.begin(), actual.end(), [&](const SchemaEntry& a) {
                return std::tie(a.type, a.name) == std::tie(entry.type, entry.name);
            }))
            differences.push_back("it lacks Kestrova's " + shown(entry));
    return differences;
}

// A trigger or view of its own would run inside every merge or read, so the
// file must hold exactly the schema of its version, compared by SQL.
void checkSchema(SqliteDb& db, long long version)
{
    const Schema actual = schemaOf(db);
    const Schema& expected = expectedSchema(version);
    if (actual == expected)
        return;
    const std::vector<std::string> differences = schemaDifferences(db, version);
    const std::string why =
        "is not a Kestrova archive: " +
        (differences.empty() ? std::string("its tables are not Kestrova's") : differences.front());
    refuse(db, why, Archive::ArchiveError::Reason::NotAnArchive);
}

// What the file is, read without writing; how an inspected file's schema differs.
std::vector<std::string> checkKind(SqliteDb& db)
{
    std::vector<std::string> differences;
    long long version = 0, application = 0, tables = 0;
    try {
        // One read transaction: another process creating the tables in
        // between must not show its tables without its application id.
        db.exec("BEGIN");
        version = pragmaValue(db, "PRAGMA user_version");
        application = pragmaValue(db, "PRAGMA application_id");
        tables = pragmaValue(db, "SELECT count(*) FROM sqlite_master");
        if (tables > 0 && application == kApplicationId && version <= kVersion && db.inspecting())
            differences = schemaDifferences(db, std::max(version, 0ll));
        else if (tables > 0 && application == kApplicationId && version <= kVersion)
            checkSchema(db, std::max(version, 0ll));
        db.exec("COMMIT");
    } catch (const Archive::ArchiveError&) {
        if (sqlite3_errcode(db.handle()) == SQLITE_NOTADB)
            refuse(db, "is not an SQLite database", Archive::ArchiveError::Reason::NotAnArchive);
        throw;
    }
    if (version > kVersion)
        refuse(db,
               "was written by a newer Kestrova (schema " + std::to_string(version) + ", this one knows " +
                   std::to_string(kVersion) + ")",
               Archive::ArchiveError::Reason::Newer);
    if (tables > 0 && application != kApplicationId)
        refuse(db, "is an SQLite database of another program, not a Kestrova archive",
               Archive::ArchiveError::Reason::NotAnArchive);
    // Reading changes nothing: a file not yet made into an archive holds none.
    if (db.readOnly() && tables == 0)
        refuse(db, "holds no Kestrova archive yet", Archive::ArchiveError::Reason::NotAnArchive);
    return differences;
}

// Readers see a merge whole or not at all and never wait for it only in WAL
// mode; SQLite answers with the mode it kept, which a file system without
// shared memory for the -shm file leaves as it was.
void turnWalOn(SqliteDb& db)
{
    SqlStatement mode(db, "PRAGMA journal_mode = WAL");
    const std::string kept = mode.step() ? mode.text(0) : std::string();
    mode.reset();
    if (kept != "wal")
        refuse(db,
               "cannot be kept on this file system: SQLite could not switch it to write-ahead logging "
               "(the journal mode stays '" +
                   kept + "'), which an archive needs",
               Archive::ArchiveError::Reason::Other);
}

std::vector<std::string> prepareOnce(SqliteDb& db, bool startChain)
{
    std::vector<std::string> differences = checkKind(db);
    if (db.readOnly()) {
        readAsCurrent(db, pragmaValue(db, "PRAGMA user_version"));
        return differences;
    }
    turnWalOn(db);
    db.exec("PRAGMA synchronous = FULL");
    db.exec("PRAGMA journal_size_limit = 67108864");
    if (pragmaValue(db, "PRAGMA user_version") == kVersion)
        return differences;
    db.exec("BEGIN IMMEDIATE");
    // Another process may have created or upgraded the tables while this one waited.
    long long version = pragmaValue(db, "PRAGMA user_version");
    bool created = false;
    if (version == 0) {
        db.exec(kTables);
        version = 1;
        created = true;
    }
    upgrade(db, version, kVersion, startChain || !created);
    db.exec("COMMIT");
    return differences;
}

} // namespace

// Two processes that open a new archive at once both switch it to WAL and
// create its tables; where waiting for the other could deadlock, SQLite
// answers "busy" at once instead of calling the busy handler. So the whole
// preparation is tried again, from a clean state, until the busy time-out.
std::vector<std::string> prepare(SqliteDb& db, bool startChain)
{
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    sqlite3_busy_timeout(db.handle(), int(std::chrono::milliseconds(kBusyTimeout).count()));
    for (;;) {
        try {
            return prepareOnce(db, startChain);
        } catch (const Archive::ArchiveError&) {
            const int code = sqlite3_errcode(db.handle()) & 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
                throw;
            if (!sqlite3_get_autocommit(db.handle()))
                sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

} // namespace SqliteSchema
