#include "archive/sqlmerge.h"

#include "archive/alarmdefaults.h"
#include "archive/blockcodec.h"
#include "archive/sqlalarms.h"
#include "archive/sqlaudit.h"
#include "archive/storedblock.h"
#include "audit/verification.h"
#include "data/measurementfile.h"
#include "link/settingstext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace Archive
{
namespace
{

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The module's id, 0 when it is not in the archive.
long long existingModuleId(SqlDb& db, const std::string& name)
{
    SqlStatement find(db, "SELECT id FROM modules WHERE name = ?");
    find.bind(1, name);
    return find.step() ? find.integer(0) : 0;
}

long long nextImportId(SqlDb& db)
{
    SqlStatement next(db, db.dialect().nextImportId);
    next.step();
    return next.integer(0);
}

} // namespace

SqlMerge::SqlMerge(SqlDb& db, Record& record, const ImportSource& source)
    : m_db(db), m_record(record), m_source(source)
{
    // A second writer of the module waits here, not in the middle.
    m_db.beginWrite(m_source.module);
    // No destructor runs for a constructor that throws: the transaction ends here then.
    try {
        m_moduleId = existingModuleId(m_db, m_source.module);
        m_importId = nextImportId(m_db);
        m_load = std::make_unique<SqlStatement>(m_db, "SELECT readings, crc, data FROM blocks WHERE id = ?");
        m_store = std::make_unique<SqlStatement>(
            m_db,
            "INSERT INTO blocks(id, readings, data, crc) VALUES (?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
            "readings = excluded.readings, data = excluded.data, crc = excluded.crc");
        m_conflict =
            std::make_unique<SqlStatement>(m_db, "INSERT INTO conflicts(import_id, module_id, time, cells, "
                                                 "reason) VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
    } catch (...) {
        m_db.tryExec("ROLLBACK");
        throw;
    }
    m_open = true;
}

SqlMerge::~SqlMerge()
{
    m_load.reset();
    m_store.reset();
    m_conflict.reset();
    if (m_open)
        m_db.tryExec("ROLLBACK");
}

std::optional<ReadingTime::Seconds> SqlMerge::timeOf(const Cells& cells)
{
    if (cells[0] != m_date) {
        m_date = cells[0];
        m_day = ReadingTime::fromDateCell(cells[0]);
    }
    const std::optional<ReadingTime::Seconds> inDay =
        m_day ? ReadingTime::fromTimeCell(cells[1]) : std::nullopt;
    if (!inDay)
        return std::nullopt;
    return *m_day + *inDay;
}

void SqlMerge::addRow(const Cells& cells)
{
    flushLines();
    ++m_counts.received;
    const std::optional<ReadingTime::Seconds> time = timeOf(cells);
    if (!time) {
        ++m_counts.skipped;
        return;
    }
    const long long hour = BlockCodec::blockOf(*time);
    if (hour != m_hour) {
        flushHour();
        m_hour = hour;
    }
    const int second = int(*time - hour * BlockCodec::kBlockSeconds);
    m_ascending = m_ascending && (m_rows.empty() || m_rows.back().second < second);
    const std::size_t at = m_bytes.size();
    BlockCodec::appendReading(m_bytes, second, cells);
    m_rows.push_back({second, at, m_bytes.size() - at});
}

void SqlMerge::addLine(std::string_view line)
{
    if (m_lines.continues(line)) {
        m_lines.append(line);
        return;
    }
    flushLines();
    const std::optional<long long> hour = HourLines::hourOf(line);
    if (!hour) {
        addRow(cellsOfLine(line));
        return;
    }
    flushHour();
    m_lines.begin(*hour, line);
}

void SqlMerge::addPresent(long long rows)
{
    m_counts.received += rows;
    m_counts.present += rows;
}

// A module is created with the first hour that has rows, so that a merge
// that adds nothing to a new module leaves no empty module behind.
void SqlMerge::createModule()
{
    if (m_moduleId != 0)
        return;
    SqlStatement insert(m_db, "INSERT INTO modules(name) VALUES (?)");
    insert.bind(1, m_source.module).run();
    m_moduleId = existingModuleId(m_db, m_source.module);
}

// The hour's lines are those its stored block gives: every one is present.
// A damaged block is left to flushHour.
bool SqlMerge::linesPresent()
{
    long long count = 0;
    return m_moduleId != 0 && storedHourLines(*m_load, m_moduleId, m_lines.hour(), m_storedLines, count) &&
           m_storedLines == m_lines.text();
}

void SqlMerge::flushLines()
{
    const long long count = m_lines.count();
    if (count == 0)
        return;
    if (linesPresent()) {
        addPresent(count);
        m_lines.clear();
        return;
    }
    // Taken first: a line merged from its cells comes back here through addRow.
    m_lines.takeText(m_replayed);
    std::string_view lines = m_replayed;
    for (std::size_t end = lines.find('\n'); end != std::string_view::npos; end = lines.find('\n')) {
        addLineReading(lines.substr(0, end - 1));
        lines.remove_prefix(end + 1);
    }
}

// A line of the hour gathered (its date and time checked) for the hour's
// rows, encoded from its text when its cells allow.
void SqlMerge::addLineReading(std::string_view line)
{
    const int second = HourLines::secondOf(line);
    if (m_hour != m_lines.hour()) {
        flushHour();
        m_hour = m_lines.hour();
    }
    const std::size_t at = m_bytes.size();
    if (!BlockCodec::appendFromLine(m_bytes, second, line.substr(18))) {
        addRow(cellsOfLine(line));
        return;
    }
    ++m_counts.received;
    m_ascending = m_ascending && (m_rows.empty() || m_rows.back().second < second);
    m_rows.push_back({second, at, m_bytes.size() - at});
}

void SqlMerge::flushHour()
{
    if (m_rows.empty())
        return;
    createModule();
    const long long id = blockId(m_moduleId, m_hour);
    m_load->reset().bind(1, id);
    const bool exists = m_load->step();
    const StoredBlock block = exists ? StoredBlock::fromRow(id, *m_load, 0) : StoredBlock{};
    if (exists && block.damage())
        keepDamagedHour();
    else if (!mergeFast(block.data, exists))
        mergeSlow(block.data);
    m_load->reset();
    m_bytes.clear();
    m_rows.clear();
    m_ascending = true;
}

// The usual cases cost a comparison: an hour not archived yet, arriving in
// order, and an hour archived with the very same readings.
bool SqlMerge::mergeFast(std::string_view stored, bool exists)
{
    const long long count = (long long)m_rows.size();
    if (exists && stored == m_bytes) {
        m_counts.present += count;
        return true;
    }
    if (exists || !m_ascending)
        return false;
    storeBlock(m_bytes, count);
    m_counts.added += count;
    noteAdded(m_rows.front().second);
    noteAdded(m_rows.back().second);
    return true;
}

// The hour's stored block is damaged: it is left as it is, for whoever
// mends it, and the rows received for the hour are kept as conflicts.
void SqlMerge::keepDamagedHour()
{
    for (const Incoming& row : m_rows)
        keepConflict(row.second, std::string_view(m_bytes).substr(row.at, row.size), "damaged block");
    m_counts.conflicts += (long long)m_rows.size();
    m_counts.damagedHours.push_back(m_hour * BlockCodec::kBlockSeconds);
}

void SqlMerge::mergeSlow(std::string_view stored)
{
    struct Reading {
        int second;
        std::string_view encoded;
    };
    std::vector<Reading> readings;
    std::array<int, BlockCodec::kBlockSeconds> slot;
    slot.fill(-1);
    const auto* data = reinterpret_cast<const std::uint8_t*>(stored.data());
    for (std::size_t at = 0, size = 0; at < stored.size(); at += size) {
        size = BlockCodec::readingSize(data + at, stored.size() - at);
        if (size == 0)
            break;
        slot[std::size_t(BlockCodec::readingSecond(data + at))] = int(readings.size());
        readings.push_back({BlockCodec::readingSecond(data + at), stored.substr(at, size)});
    }
    const std::size_t archived = readings.size();
    for (const Incoming& row : m_rows) {
        const std::string_view encoded = std::string_view(m_bytes).substr(row.at, row.size);
        const int index = slot[std::size_t(row.second)];
        if (index < 0) {
            slot[std::size_t(row.second)] = int(readings.size());
            readings.push_back({row.second, encoded});
            ++m_counts.added;
            noteAdded(row.second);
        } else if (readings[std::size_t(index)].encoded == encoded) {
            ++m_counts.present;
        } else {
            ++m_counts.conflicts;
            keepConflict(row.second, encoded, nullptr);
        }
    }
    if (readings.size() == archived)
        return;
    std::sort(readings.begin(), readings.end(),
              [](const Reading& a, const Reading& b) { return a.second < b.second; });
    std::string block;
    for (const Reading& reading : readings)
        block.append(reading.encoded);
    storeBlock(block, (long long)readings.size());
}

void SqlMerge::storeBlock(std::string_view bytes, long long readings)
{
    const long long id = blockId(m_moduleId, m_hour);
    m_store->reset().bind(1, id).bind(2, readings).bindBlob(3, bytes);
    m_store->bind(4, (long long)BlockCodec::checksum(std::uint64_t(id), bytes));
    m_store->run();
    m_storedHours.push_back(m_hour);
}

void SqlMerge::keepConflict(int second, std::string_view encoded, const char* reason)
{
    m_conflict->reset()
        .bind(1, m_importId)
        .bind(2, m_moduleId)
        .bind(3, m_hour * BlockCodec::kBlockSeconds + second)
        .bindBlob(4, encoded);
    if (reason)
        m_conflict->bind(5, std::string_view(reason));
    else
        m_conflict->bindNull(5);
    m_conflict->run();
    m_conflictsStored += m_db.changes();
}

void SqlMerge::noteAdded(int second)
{
    const long long time = m_hour * BlockCodec::kBlockSeconds + second;
    if (m_firstAdded < 0 || time < m_firstAdded)
        m_firstAdded = time;
    m_lastAdded = std::max(m_lastAdded, time);
}

void SqlMerge::appendEntry()
{
    SqlStatement entry(m_db,
                       "INSERT INTO imports(id, imported_at, module_id, origin, settings, clock_offset, "
                       "cut, received, added, present, conflicts, skipped, host_clock_synchronised) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    entry.bind(1, m_importId).bind(2, utcNow()).bind(3, m_moduleId).bind(4, m_source.origin);
    std::string settings;
    if (m_source.settings) {
        const SettingsRecord::Bytes bytes = m_source.settings->toBytes();
        settings.assign(bytes.begin(), bytes.end());
        entry.bindBlob(5, settings);
    }
    entry.bind(6, m_source.clockOffsetSeconds).bind(7, m_source.cut ? 1 : 0).bind(8, m_counts.received);
    entry.bind(9, m_counts.added)
        .bind(10, m_counts.present)
        .bind(11, m_counts.conflicts)
        .bind(12, m_counts.skipped);
    if (m_source.hostClockSynchronised)
        entry.bind(13, (long long)*m_source.hostClockSynchronised);
    entry.run();
}

void SqlMerge::updateModule()
{
    if (m_counts.added == 0)
        return;
    SqlStatement update(m_db, "UPDATE modules SET readings = readings + ?, "
                              "first = CASE WHEN first IS NULL OR first > ? THEN ? ELSE first END, "
                              "last = CASE WHEN last IS NULL OR last < ? THEN ? ELSE last END WHERE id = ?");
    update.bind(1, m_counts.added).bind(2, m_firstAdded).bind(3, m_firstAdded);
    update.bind(4, m_lastAdded).bind(5, m_lastAdded).bind(6, m_moduleId);
    update.run();
}

// The readings added are judged by the module's rules in force, each from
// where its evaluation stood; a merge that added nothing judges nothing, so
// a download merged again raises nothing twice, and readings kept aside as
// conflicts are never judged.
void SqlMerge::evaluateAlarms()
{
    if (m_counts.added == 0)
        return;
    const std::optional<SettingsRecord> inForce = latestSettings(m_record, m_source.module);
    const std::vector<SqlAlarms::KeyedRule> rules =
        SqlAlarms::rulesToJudge(m_db, m_moduleId, Alarm::defaultRules(inForce));
    SqlAlarms::evaluate(m_db, m_moduleId, rules, m_firstAdded, m_lastAdded, inForce ? inForce->interval : 0,
                        m_counts);
}

// A merge that only found what the record holds changes nothing an
// inspector needs to see (a watch merges every few minutes): it gets no
// audit entry unless it was cut, was the module's first, or read settings
// other than the module's last import did.
bool SqlMerge::changesTheRecord(bool settingsAreNew) const
{
    return m_counts.added > 0 || m_counts.conflicts > 0 || m_source.cut || settingsAreNew;
}

// The module's first import, or settings other than its last import read.
bool SqlMerge::settingsNew()
{
    SqlStatement before(m_db, "SELECT settings FROM imports WHERE module_id = ? AND id < ? "
                              "ORDER BY id DESC LIMIT 1");
    if (!before.bind(1, m_moduleId).bind(2, m_importId).step())
        return true;
    const std::string_view bytes = before.blob(0);
    if (!m_source.settings)
        return false;
    if (bytes.size() != protocol::kSettingsRecordLength)
        return true;
    SettingsRecord previous = SettingsRecord::fromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    SettingsRecord now = *m_source.settings;
    // The clock moves on between any two readings of the record.
    previous.day = previous.month = previous.year = previous.hour = previous.minute = previous.second = 0;
    now.day = now.month = now.year = now.hour = now.minute = now.second = 0;
    return !(previous == now);
}

namespace
{

// The settings read are written out only where they are new: a watch's
// merge every few minutes would otherwise repeat them in every entry.
std::string mergeText(const ImportSource& source, const MergeCounts& counts, bool withSettings)
{
    std::string text = "from " + source.origin + ": " + std::to_string(counts.received) + " received, " +
                       std::to_string(counts.added) + " added, " + std::to_string(counts.present) +
                       " present, " + std::to_string(counts.conflicts) + " conflicts, " +
                       std::to_string(counts.skipped) + " skipped";
    if (source.cut)
        text += "; cut before the module's end";
    if (source.clockOffsetSeconds)
        text += "; module clock " + std::to_string(*source.clockOffsetSeconds) + " s from the computer's";
    if (source.hostClockSynchronised)
        text += *source.hostClockSynchronised ? "; computer clock synchronised"
                                              : "; computer clock not synchronised";
    if (source.settings && withSettings)
        text += "; settings read:\n" + settingsText(*source.settings);
    return text;
}

// "module clock +75 s from the computer's (beyond 60 s); computer clock not synchronised".
std::string clockState(std::optional<long long> offset, std::optional<bool> synchronised)
{
    if (!offset)
        return "module clock not read";
    std::string text = "module clock " + std::string(*offset > 0 ? "+" : "") + std::to_string(*offset) +
                       " s from the computer's";
    text += std::llabs(*offset) > Alarm::kClockLimitSeconds
                ? " (beyond " + std::to_string(Alarm::kClockLimitSeconds) + " s)"
                : " (within " + std::to_string(Alarm::kClockLimitSeconds) + " s)";
    if (synchronised)
        text += *synchronised ? "; computer clock synchronised" : "; computer clock not synchronised";
    return text;
}

bool clockWrong(std::optional<long long> offset, std::optional<bool> synchronised)
{
    return (offset && std::llabs(*offset) > Alarm::kClockLimitSeconds) || synchronised == false;
}

} // namespace

// A clock an inspector can believe: the trail says when a download found the
// module's clock off, or the computer's own unsynchronised, and when that
// ended, not at every download in between.
void SqlMerge::appendClockEntry()
{
    if (!m_source.clockOffsetSeconds)
        return;
    SqlStatement before(m_db, "SELECT clock_offset, host_clock_synchronised FROM imports WHERE module_id = ? "
                              "AND id < ? AND clock_offset IS NOT NULL ORDER BY id DESC LIMIT 1");
    std::optional<long long> offset;
    std::optional<bool> synchronised;
    const bool known = before.bind(1, m_moduleId).bind(2, m_importId).step();
    if (known) {
        offset = before.integer(0);
        if (!before.isNull(1))
            synchronised = before.integer(1) != 0;
    }
    const bool wrongNow = clockWrong(m_source.clockOffsetSeconds, m_source.hostClockSynchronised);
    const bool wrongBefore = known && clockWrong(offset, synchronised);
    if (wrongNow == wrongBefore && (!wrongNow || synchronised == m_source.hostClockSynchronised))
        return;
    SqlAudit::append(m_db,
                     {.module = m_source.module,
                      .action = Audit::Action::kClock,
                      .subject = "import " + std::to_string(m_importId),
                      .oldValue = known ? clockState(offset, synchronised) : std::string(),
                      .newValue = clockState(m_source.clockOffsetSeconds, m_source.hostClockSynchronised)});
}

void SqlMerge::appendAuditEntries()
{
    appendClockEntry();
    const bool settingsAreNew = settingsNew();
    if (!changesTheRecord(settingsAreNew))
        return;
    std::sort(m_storedHours.begin(), m_storedHours.end());
    m_storedHours.erase(std::unique(m_storedHours.begin(), m_storedHours.end()), m_storedHours.end());
    const std::string subject = "import " + std::to_string(m_importId);
    SqlAudit::append(m_db,
                     {.module = m_source.module,
                      .action = Audit::Action::kMerge,
                      .subject = subject,
                      .newValue = mergeText(m_source, m_counts, settingsAreNew),
                      .digests = SqlAudit::hourDigests(m_db, m_moduleId, m_source.module, m_storedHours)});
    if (m_conflictsStored == 0)
        return;
    std::vector<Conflict> kept;
    for (Conflict& conflict : m_record.conflicts(m_source.module))
        if (conflict.importId == m_importId)
            kept.push_back(std::move(conflict));
    SqlAudit::append(m_db, {.module = m_source.module,
                            .action = Audit::Action::kConflicts,
                            .subject = subject,
                            .newValue = std::to_string(kept.size()) + " readings kept aside, " +
                                        ReadingTime::iso(kept.front().time) + " to " +
                                        ReadingTime::iso(kept.back().time) + "; their SHA-256 " +
                                        Audit::conflictsDigest(kept)});
}

MergeCounts SqlMerge::commit()
{
    flushLines();
    flushHour();
    // A module that is not in the archive yet and got nothing is not created.
    if (m_moduleId != 0) {
        appendEntry();
        updateModule();
        evaluateAlarms();
        appendAuditEntries();
    }
    m_load.reset();
    m_store.reset();
    m_conflict.reset();
    m_db.exec("COMMIT");
    m_open = false;
    return m_counts;
}

} // namespace Archive
