/*
 * Reads and writes the archive held in an SQL store through SqlDb: hourly blocks of readings kept
 * per module, imports, conflicts and settings writes. Every reading path goes through
 * forEachBlock, which streams the block rows of one module between two block keys inside one read
 * transaction, checks each block for damage and hands its bytes to readPeriod, readPeriodLines or
 * the conflict lookup. countPeriod sums the stored reading counts of whole blocks and reads only
 * the partial blocks at the ends. Merges are handed to SqlMerge, which holds a reference to this
 * record. Each write runs in its own write transaction, rolled back on any exception.
 */
#include "archive/sqlrecord.h"

#include "archive/blockcodec.h"
#include "archive/blocklines.h"
#include "archive/sqlalarms.h"
#include "archive/sqlaudit.h"
#include "archive/sqllookahead.h"
#include "archive/sqlmerge.h"
#include "archive/storedblock.h"
#include "audit/chainwalk.h"
#include "link/settingstext.h"

#include <algorithm>
#include <cstring>

namespace Archive
{
namespace
{

// Shared by lastImport and imports. The column order is the one importFrom reads by index, and the
// text ends in a space so that a WHERE clause can be appended directly.
constexpr const char* kImportColumns =
    "SELECT i.id, i.imported_at, m.name, i.origin, i.settings, i.clock_offset, i.cut, i.received, i.added, "
    "i.present, i.conflicts, i.skipped, i.host_clock_synchronised FROM imports i "
    "JOIN modules m ON m.id = i.module_id ";

// A settings blob of any length other than a settings record's leaves the entry's settings at
// their default. A NULL clock offset or NULL host-clock flag leaves those fields unset rather than
// reading them as zero.
ImportEntry importFrom(const SqlStatement& row)
{
    ImportEntry entry;
    entry.id = row.integer(0);
    entry.importedAt = row.text(1);
    entry.source.module = row.text(2);
    entry.source.origin = row.text(3);
    const std::string_view settings = row.blob(4);
    if (settings.size() == protocol::kSettingsRecordLength)
        entry.source.settings =
            SettingsRecord::fromBytes(reinterpret_cast<const std::uint8_t*>(settings.data()));
    if (!row.isNull(5))
        entry.source.clockOffsetSeconds = row.integer(5);
    entry.source.cut = row.integer(6) != 0;
    // The five stored counts fill the first five fields of MergeCounts in column order; the last
    // three are value-initialised.
    entry.counts = {
        row.integer(7), row.integer(8), row.integer(9), row.integer(10), row.integer(11), {}, {}, {}};
    if (!row.isNull(12))
        entry.source.hostClockSynchronised = row.integer(12) != 0;
    return entry;
}

} // namespace

// m_owned is declared before m_db, so it is initialised first and m_db can bind to the store it
// owns. The whole audit trail is walked once here, and the walk's verdict is cached for
// chainProblem.
SqlRecord::SqlRecord(std::unique_ptr<SqlDb> db, std::vector<std::string> findings)
    : m_owned(std::move(db)), m_db(*m_owned)
{
    for (const std::string& difference : findings)
        m_schemaFindings.push_back("the archive's tables are not Kestrova's: " + difference);
    Audit::ChainWalk walk;
    SqlAudit::forEach(m_db, [&walk](const Audit::Entry& entry) { return walk.take(entry); });
    m_chainProblem = walk.problem();
}

std::unique_ptr<Merge> SqlRecord::beginMerge(const ImportSource& source)
{
    return std::make_unique<SqlMerge>(m_db, *this, source);
}

// A module that is not yet archived has no blocks to look ahead into, so the base Record's
// behaviour is used.
std::unique_ptr<Lookahead> SqlRecord::lookAhead(const std::string& module, Lookahead::LineSink pass)
{
    const std::optional<long long> id = moduleId(module);
    if (!id)
        return Record::lookAhead(module, std::move(pass));
    return std::make_unique<SqlLookahead>(m_db, *id, std::move(pass));
}

std::optional<long long> SqlRecord::moduleId(const std::string& module)
{
    SqlStatement find(m_db, "SELECT id FROM modules WHERE name = ?");
    find.bind(1, module);
    if (!find.step())
        return std::nullopt;
    return find.integer(0);
}

bool SqlRecord::hasModule(const std::string& module)
{
    return moduleId(module).has_value();
}

// An unknown module, an inverted period or a period wholly before second 0 returns without calling
// take. Otherwise from is raised to 0 and to is capped at 0xFFFFFFFF × 3600 seconds before both
// are turned into block keys. For example, a period from -100 to 7200 reads the keys from
// blockOf(0) to blockOf(7200) of that module.
void SqlRecord::forEachBlock(const std::string& module, const Period& period, const BlockSink& take)
{
    const std::optional<long long> id = moduleId(module);
    if (!id || period.to < period.from || period.to < 0)
        return;
    const ReadingTime::Seconds from = std::max<ReadingTime::Seconds>(period.from, 0);
    const ReadingTime::Seconds to = std::min<ReadingTime::Seconds>(period.to, 0xFFFFFFFFll * 3600);
    SqlStatement blocks(m_db,
                        "SELECT id, readings, crc, data FROM blocks WHERE id BETWEEN ? AND ? ORDER BY id");
    blocks.bind(1, blockId(*id, BlockCodec::blockOf(from)));
    blocks.bind(2, blockId(*id, BlockCodec::blockOf(to)));
    // A year of blocks need not be held at once; take reads nothing else of the store.
    blocks.streamRows();
    // One transaction, so that a merge committed meanwhile is seen whole or
    // not at all; a merge's own reading is inside its transaction already.
    const bool own = !m_db.inTransaction();
    if (own)
        m_db.beginRead();
    try {
        // A damaged block throws before take sees it, so callers never receive the bytes of a
        // damaged block. When take returns false, the loop stops and the transaction still commits
        // normally.
        while (blocks.step()) {
            const StoredBlock block = StoredBlock::fromRow(blocks.integer(0), blocks, 1);
            if (const char* why = block.damage())
                throw damagedBlock(m_db.name(), module, block.hour(), why);
            if (!take(block.hour(), block.data))
                break;
        }
    } catch (...) {
        // The streaming statement is reset before the transaction ends, so no read is left pending
        // across the ROLLBACK or COMMIT. Only a transaction begun here is ended; a caller's
        // transaction is left open.
        blocks.reset();
        if (own)
            m_db.tryExec("ROLLBACK");
        throw;
    }
    blocks.reset();
    if (own)
        m_db.exec("COMMIT");
    // A reading stopped early by take is checked as one read to its end.
    m_db.checkSnapshot();
}

// A block that lies wholly inside the period is decoded reading by reading with next. Any other
// block uses advance, which yields only the time, and decodes only the readings inside the period.
// A sink that returns false makes the block callback return false, which stops forEachBlock.
void SqlRecord::readPeriod(const std::string& module, const Period& period, const ReadingSink& sink)
{
    forEachBlock(module, period, [&](ReadingTime::Seconds block, std::string_view bytes) {
        BlockCodec::Reader reader(block, bytes);
        const ReadingTime::Seconds start = block * BlockCodec::kBlockSeconds;
        // A reading's second within its block has twelve bits.
        if (start >= period.from && start + 0x0FFF <= period.to) {
            while (reader.next())
                if (!sink(reader.time(), reader.cells()))
                    return false;
            return true;
        }
        while (reader.advance()) {
            if (reader.time() < period.from || reader.time() > period.to)
                continue;
            reader.decode();
            if (!sink(reader.time(), reader.cells()))
                return false;
        }
        return true;
    });
}

// BlockLines::append writes the lines of each block's readings within the period into the shared
// buffer and returns how many it wrote. flushIfFull passes full chunks to write, and finish passes
// on whatever remains. The returned count is the sum of the appended lines.
long long SqlRecord::readPeriodLines(const std::string& module, const Period& period, const LineSink& write)
{
    LinePieces pieces(write);
    long long count = 0;
    forEachBlock(module, period, [&](ReadingTime::Seconds block, std::string_view bytes) {
        count += BlockLines::append(block, bytes, period.from, period.to, pieces.buffer());
        pieces.flushIfFull();
        return true;
    });
    pieces.finish();
    return count;
}

// A block wholly inside the period is counted by its stored reading count;
// only the blocks at the period's ends are read. Years of a module cost a sum.
long long SqlRecord::countPeriod(const std::string& module, const Period& period)
{
    const std::optional<long long> id = moduleId(module);
    if (!id || period.to < period.from || period.to < 0)
        return 0;
    constexpr ReadingTime::Seconds kBlock = BlockCodec::kBlockSeconds;
    // A reading's second within its block has twelve bits, as readPeriod allows.
    constexpr ReadingTime::Seconds kLastSecond = 0x0FFF;
    const ReadingTime::Seconds from = std::max<ReadingTime::Seconds>(period.from, 0);
    // Rounding up gives the first block that starts at or after from: a from of 0 gives block 0,
    // and a from of 1 gives block 1.
    const ReadingTime::Seconds firstWhole = (from + kBlock - 1) / kBlock;
    // This is the last block whose latest possible second, its start plus 4095, is still at or
    // before to. It is -1 when to is below 4095; for example, a to of exactly 4095 gives block 0.
    const ReadingTime::Seconds lastWhole =
        period.to < kLastSecond
            ? -1
            : std::min<ReadingTime::Seconds>((period.to - kLastSecond) / kBlock, 0xFFFFFFFFll);
    // When no block lies wholly inside the period, the whole period is counted by the base
    // Record's own count.
    if (lastWhole < firstWhole)
        return Record::countPeriod(module, period);
    SqlStatement whole(
        m_db, "SELECT CAST(coalesce(sum(readings), 0) AS BIGINT) FROM blocks WHERE id BETWEEN ? AND ?");
    whole.bind(1, blockId(*id, firstWhole));
    whole.bind(2, blockId(*id, lastWhole));
    whole.step();
    long long count = whole.integer(0);
    whole.reset();
    // These cover the leading part of the period before the first whole block and the trailing
    // part after the last one; each part is counted only when it is not empty.
    if (firstWhole * kBlock > period.from)
        count += Record::countPeriod(module, {period.from, firstWhole * kBlock - 1});
    if ((lastWhole + 1) * kBlock <= period.to)
        count += Record::countPeriod(module, {(lastWhole + 1) * kBlock, period.to});
    return count;
}

// Returns the module's newest import by id, or nothing when the module has no imports.
std::optional<ImportEntry> SqlRecord::lastImport(long long moduleId)
{
    SqlStatement last(
        m_db, (std::string(kImportColumns) + "WHERE i.module_id = ? ORDER BY i.id DESC LIMIT 1").c_str());
    last.bind(1, moduleId);
    if (!last.step())
        return std::nullopt;
    return importFrom(last);
}

// Each module costs two further queries, one for its last import and one for its watch-cycle row.
// The watch fields stay unset when the module has no watch-cycle row.
std::vector<ModuleSummary> SqlRecord::modules()
{
    std::vector<ModuleSummary> out;
    SqlStatement all(m_db, "SELECT id, name, readings, first, last FROM modules ORDER BY name");
    while (all.step()) {
        ModuleSummary summary;
        summary.module = all.text(1);
        summary.readings = all.integer(2);
        if (!all.isNull(3))
            summary.first = all.integer(3);
        if (!all.isNull(4))
            summary.last = all.integer(4);
        summary.lastImport = lastImport(all.integer(0));
        SqlStatement watch(m_db, "SELECT at, outcome FROM watch_cycles WHERE module_id = ?");
        if (watch.bind(1, all.integer(0)).step()) {
            summary.lastWatchAt = watch.text(0);
            summary.lastWatchOutcome = watch.text(1);
        }
        out.push_back(std::move(summary));
    }
    return out;
}

std::vector<ImportEntry> SqlRecord::imports(const std::string& module)
{
    std::vector<ImportEntry> out;
    SqlStatement all(m_db, (std::string(kImportColumns) + "WHERE m.name = ? ORDER BY i.id").c_str());
    all.bind(1, module);
    while (all.step())
        out.push_back(importFrom(all));
    return out;
}

// Walks every block of every module in a single read transaction. A block whose key's upper 32
// bits match no module id is listed as damaged even when its bytes are sound, under the name '#'
// followed by that id; for example, key bits 7 with no module 7 give "#7".
std::vector<DamagedHour> SqlRecord::damagedHours()
{
    std::vector<DamagedHour> out;
    SqlStatement blocks(m_db, "SELECT b.id, b.readings, b.crc, b.data, m.name FROM blocks b "
                              "LEFT JOIN modules m ON m.id = b.id >> 32 ORDER BY b.id");
    m_db.beginRead();
    try {
        while (blocks.step()) {
            const StoredBlock block = StoredBlock::fromRow(blocks.integer(0), blocks, 1);
            const bool owned = !blocks.isNull(4);
            const char* why = owned ? block.damage() : "it belongs to no module";
            if (why) {
                // A block of no module is named by the module id in its key.
                std::string module = owned ? blocks.text(4) : std::string(1, '#');
                if (!owned)
                    module += std::to_string(block.id >> 32);
                out.push_back({module, hourText(block.hour()), why});
            }
        }
    } catch (...) {
        blocks.reset();
        m_db.tryExec("ROLLBACK");
        throw;
    }
    blocks.reset();
    m_db.exec("COMMIT");
    return out;
}

// In the first pass, each stored conflict's cells blob is checked as an encoding of exactly one
// reading, and the second encoded in it must equal its time minus its block's start. Any failure
// throws. The second pass relies on the ORDER BY c.time: conflicts of one block are contiguous, so
// each hour is read only once.
std::vector<Conflict> SqlRecord::conflicts(const std::string& module, const Period& period)
{
    std::vector<Conflict> out;
    SqlStatement all(m_db, "SELECT c.import_id, c.time, c.cells, c.reason FROM conflicts c JOIN modules m ON "
                           "m.id = c.module_id WHERE m.name = ? AND c.time BETWEEN ? AND ? "
                           "ORDER BY c.time, c.id");
    all.bind(1, module);
    all.bind(2, static_cast<long long>(period.from));
    all.bind(3, static_cast<long long>(period.to));
    while (all.step()) {
        const ReadingTime::Seconds time = all.integer(1);
        // A negative time gets block -1 and goes to the damage check with that block.
        const ReadingTime::Seconds hour = time >= 0 ? BlockCodec::blockOf(time) : -1;
        const std::string_view cells = all.blob(2);
        const char* why = BlockCodec::damage(hour, cells, 1);
        if (!why && BlockCodec::readingSecond(reinterpret_cast<const std::uint8_t*>(cells.data())) !=
                        time - hour * BlockCodec::kBlockSeconds)
            why = "its second differs from its time";
        if (why)
            throw damagedBlock(m_db.name(), module, hour, why);
        BlockCodec::Reader reader(hour, cells);
        reader.next();
        Conflict conflict;
        conflict.importId = all.integer(0);
        conflict.time = time;
        conflict.reason = all.isNull(3) ? std::string() : all.text(3);
        for (int c = 0; c < kReadingCells; ++c)
            conflict.cells[std::size_t(c)] = std::string(reader.cells()[std::size_t(c)]);
        out.push_back(std::move(conflict));
    }
    all.reset();
    // The archived readings at those times, each block read once.
    std::size_t next = 0;
    while (next < out.size()) {
        const ReadingTime::Seconds block = BlockCodec::blockOf(out[next].time);
        const Period hour{block * BlockCodec::kBlockSeconds, (block + 1) * BlockCodec::kBlockSeconds - 1};
        std::size_t end = next;
        // end moves past every conflict of the same block, so [next, end) is one hour's group.
        while (end < out.size() && out[end].time <= hour.to)
            ++end;
        try {
            std::size_t at = next;
            readPeriod(module, hour, [&](ReadingTime::Seconds time, const Cells& cells) {
                while (at < end && out[at].time < time)
                    ++at;
                for (std::size_t i = at; i < end && out[i].time == time; ++i)
                    for (int c = 0; c < kReadingCells; ++c)
                        out[i].archived[std::size_t(c)] = std::string(cells[std::size_t(c)]);
                // The read stops as soon as every conflict of the hour has been matched or passed,
                // so the rest of the block is not decoded.
                return at < end;
            });
        } catch (const ArchiveError& error) {
            // A damaged hour: its conflicts are listed without what is archived.
            if (error.reason() != ArchiveError::Reason::Damaged)
                throw;
        }
        next = end;
    }
    return out;
}

// The module row, the settings write and its audit entry are written in one write transaction, so
// they are committed together or not at all. Inserting the module with ON CONFLICT DO NOTHING lets
// the first write for a module create it. The time written is the store's own UTC clock, taken
// from its dialect.
void SqlRecord::recordSettingsWrite(const SettingsWrite& write)
{
    m_db.beginWrite(write.module);
    try {
        SqlStatement module(m_db, "INSERT INTO modules(name) VALUES (?) ON CONFLICT DO NOTHING");
        module.bind(1, write.module).run();
        const SettingsRecord::Bytes bytes = write.settings.toBytes();
        SqlStatement insert(m_db, (std::string("INSERT INTO settings_writes(written_at, module_id, "
                                               "module_time, origin, settings) SELECT ") +
                                   m_db.dialect().nowUtc + ", id, ?, ?, ? FROM modules WHERE name = ?")
                                      .c_str());
        // The history is read before the insert, so this write cannot appear in it. The audit
        // entry's old value is therefore the latest settings before this write, or empty when
        // there are none.
        const std::vector<SettingsPoint> before = settingsHistory(*this, write.module);
        insert.bind(1, (long long)write.moduleTime)
            .bind(2, write.origin)
            .bindBlob(3, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
            .bind(4, write.module)
            .run();
        SqlAudit::append(m_db,
                         {.person = write.person,
                          .module = write.module,
                          .action = Audit::Action::kSettingsWritten,
                          .subject = write.origin,
                          .oldValue = before.empty() ? std::string() : settingsText(before.back().settings),
                          .newValue = settingsText(write.settings),
                          .reason = write.reason});
        m_db.exec("COMMIT");
    } catch (...) {
        m_db.tryExec("ROLLBACK");
        throw;
    }
}

// Writes come out ordered by the module's time and then by row id, so writes at the same module
// time keep their insertion order.
std::vector<SettingsWrite> SqlRecord::settingsWrites(const std::string& module)
{
    std::vector<SettingsWrite> out;
    SqlStatement all(m_db,
                     "SELECT w.written_at, w.module_time, w.origin, w.settings FROM settings_writes w "
                     "JOIN modules m ON m.id = w.module_id WHERE m.name = ? ORDER BY w.module_time, w.id");
    all.bind(1, module);
    while (all.step()) {
        const std::string_view settings = all.blob(3);
        // A record of another length is no settings record: the write is not known.
        if (settings.size() != protocol::kSettingsRecordLength)
            continue;
        out.push_back({module, all.integer(1), all.text(2),
                       SettingsRecord::fromBytes(reinterpret_cast<const std::uint8_t*>(settings.data())),
                       all.text(0)});
    }
    return out;
}

} // namespace Archive
