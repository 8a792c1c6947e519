#pragma once

#include "alarm/alarmrule.h"
#include "alarm/noticeplan.h"
#include "archive/readingtime.h"
#include "audit/auditentry.h"
#include "link/settingsrecord.h"

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The continuous record of every download: readings of named modules keyed
// by (module, time on the module's clock), each keeping its cells as the
// table held them, and one import entry for every merge. This is what a
// record does; the SQLite file (sqlitearchive.h) is one way to keep it, a
// server database could be another.
namespace Archive
{

// The columns of one table row (date, time, T1..T8 and the eleventh,
// column 10), bytes as the table holds them.
inline constexpr int kReadingCells = 11;
using Cells = std::array<std::string_view, kReadingCells>;

// An error a user can act on: the message names the file and the reason.
class ArchiveError : public std::runtime_error
{
  public:
    // What a person can do about it differs by these; the text says the rest.
    enum class Reason {
        Other,
        NotAnArchive, // not a file, not SQLite, or another program's database
        Newer,        // written by a newer Kestrova
        Busy,         // another process held it past the busy time-out
        Full,         // the disk is full
        ReadOnly,     // the file or its folder cannot be written
        Damaged,      // SQLite found the file corrupt
        CannotOpen,   // the file or its folder cannot be opened or made
    };

    explicit ArchiveError(const std::string& what, Reason reason = Reason::Other)
        : std::runtime_error(what), m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }

  private:
    Reason m_reason;
};

// Where a merge's rows came from and what was known of the module then.
struct ImportSource {
    std::string module;
    // The address as typed, or the file's name.
    std::string origin;
    // The settings record read from the module before the download, if any.
    std::optional<SettingsRecord> settings;
    // The module's clock less the host's, in seconds, when the record was read.
    std::optional<long long> clockOffsetSeconds;
    // The download ended before the module's closing empty line.
    bool cut = false;
    // Whether the computer's own clock was synchronised (NTP) at the download, when known.
    std::optional<bool> hostClockSynchronised;
};

struct MergeCounts {
    long long received = 0;
    long long added = 0;
    long long present = 0;
    long long conflicts = 0;
    long long skipped = 0;
    // The hours (their first second) whose stored block was damaged: their
    // rows were kept as conflicts, counted among the conflicts above.
    std::vector<ReadingTime::Seconds> damagedHours;
    // The alarm events the merge's readings raised and those they cleared (ids).
    std::vector<long long> raisedAlarms;
    std::vector<long long> clearedAlarms;
};

// The cells of a measurement file line: each cell is followed by ';'.
Cells cellsOfLine(std::string_view line);

// One merge in progress: one transaction, all of it or nothing. Dropping it
// without commit() leaves the record as it was.
class Merge
{
  public:
    virtual ~Merge() = default;
    // One table row, any row: the header, an empty line or a row whose date
    // or time does not parse is counted as skipped.
    virtual void addRow(const Cells& cells) = 0;
    // The same for one measurement file line without its line break (each
    // cell followed by ';'; text after the last ';' is no cell), as a
    // download is written. A store may take lines faster than cells.
    virtual void addLine(std::string_view line) { addRow(cellsOfLine(line)); }
    // Rows that a Lookahead of this record found archived already: counted
    // as received and present.
    virtual void addPresent(long long rows) = 0;
    // The rows ended before the module's closing empty line: the import
    // entry says so (as ImportSource::cut does when it is known at the start).
    virtual void markCut() = 0;
    // Appends the import entry with the counts and commits.
    virtual MergeCounts commit() = 0;
};

// Looks a download's lines up in the record while they arrive, before a
// merge takes the write lock: the lines of an hour archived whole are only
// counted (present()), every other line is handed on to be merged later. The
// record never changes or drops a reading it holds, so what was found stays
// archived until the merge.
class Lookahead
{
  public:
    using LineSink = std::function<void(std::string_view line)>;
    virtual ~Lookahead() = default;
    // One measurement file line without its line break, as Merge::addLine takes it.
    virtual void addLine(std::string_view line) = 0;
    // Hands on the lines still gathered; call once after the last line.
    virtual void finish() = 0;
    // The lines found archived so far.
    virtual long long present() const = 0;
};

struct ImportEntry {
    long long id = 0;
    // The host's time of the merge, UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string importedAt;
    ImportSource source;
    MergeCounts counts;
};

// A settings record Kestrova itself wrote to a module. The write sets the
// module's clock too, so the written clock is where the settings begin on it.
struct SettingsWrite {
    std::string module;
    // The written record's clock, on the module's clock.
    ReadingTime::Seconds moduleTime = 0;
    // The address written to.
    std::string origin;
    SettingsRecord settings;
    // The host's time of the write, UTC, "YYYY-MM-DDTHH:MM:SSZ"; set by the record.
    std::string writtenAt;
    // Why, for the audit trail (what made the write when no person said),
    // and who where a person gave a name.
    std::string reason;
    std::string person;
};

// The outcome of a watch's cycle that archived the module's readings.
inline constexpr const char* kWatchArchived = "archived";

struct ModuleSummary {
    std::string module;
    long long readings = 0;
    std::optional<ReadingTime::Seconds> first;
    std::optional<ReadingTime::Seconds> last;
    std::optional<ImportEntry> lastImport;
    // When a watch last ended a cycle of the module (host time, UTC,
    // "YYYY-MM-DDTHH:MM:SSZ") and how it went.
    std::optional<std::string> lastWatchAt;
    std::string lastWatchOutcome;
};

// A stored hour of readings that cannot be read: its module, its hour as
// "2026-12-13 10:00" and why.
struct DamagedHour {
    std::string module;
    std::string hour;
    std::string why;
};

// Both ends included; the defaults take everything.
struct Period {
    ReadingTime::Seconds from = std::numeric_limits<ReadingTime::Seconds>::min();
    ReadingTime::Seconds to = std::numeric_limits<ReadingTime::Seconds>::max();
};

// A reading that came with other cells than the archived one at its time,
// kept beside the archive with the import it came from.
struct Conflict {
    long long importId = 0;
    ReadingTime::Seconds time = 0;
    // The cells that came, and those archived at that time (all empty when
    // the archived reading cannot be read).
    std::array<std::string, kReadingCells> cells;
    std::array<std::string, kReadingCells> archived;
    // Empty for cells that differ from the archived ones; "damaged block"
    // for a reading whose hour's stored block was damaged when it came.
    std::string reason;
};

// An alarm rule of the module's own, as a person set it.
struct AlarmRuleEntry {
    long long id = 0;
    Alarm::Rule rule;
    // The host's time, UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string setAt;
    std::string reason;
};

struct AlarmAcknowledgement {
    std::string by;
    // The host's time, UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string at;
    std::string comment;
};

// One alarm: raised at a reading, cleared at a later one (or not yet).
struct AlarmEvent {
    long long id = 0;
    std::string module;
    // "rule 3" for the module's own rule 3, "default" for a default rule.
    std::string rule;
    Alarm::Kind kind = Alarm::Kind::Above;
    Alarm::Level level = Alarm::Level::Alarm;
    // 1..8, 0 for the module's own kinds.
    int sensor = 0;
    std::optional<double> threshold;
    // The run's first reading, the reading that raised it, the one that cleared it.
    ReadingTime::Seconds start = 0;
    ReadingTime::Seconds raised = 0;
    std::optional<ReadingTime::Seconds> cleared;
    std::optional<double> extreme;
    // Raised by readings older than the rule's evaluation had reached.
    bool historic = false;
    // Raised in a pause of the module's alarms.
    bool paused = false;
    // When it was recorded: the host's time, UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string raisedAt;
    std::optional<AlarmAcknowledgement> acknowledgement;

    // Still on: not cleared, and not an alarm of old readings, whose end
    // (past the readings it was judged from) is not known.
    bool active() const { return !cleared && !historic; }
};

// A notice of an alarm that a watch delivered.
struct AlarmNoticeEntry {
    long long eventId = 0;
    std::string channel;
    Alarm::Notice notice = Alarm::Notice::Raised;
    // The host's time, UTC, "YYYY-MM-DDTHH:MM:SSZ".
    std::string sentAt;
};

// A time in which the module's alarms are recorded as paused, on its clock, both ends included.
struct AlarmPause {
    long long id = 0;
    ReadingTime::Seconds from = 0;
    ReadingTime::Seconds to = 0;
    std::string setAt;
    std::string reason;
};

// The alarms one evaluation raised and those it cleared (ids).
struct AlarmChanges {
    std::vector<long long> raised;
    std::vector<long long> cleared;
};

enum class Acknowledging { Done, NoSuchAlarm, AlreadyAcknowledged };

class Record
{
  public:
    virtual ~Record() = default;

    virtual std::unique_ptr<Merge> beginMerge(const ImportSource& source) = 0;
    // A lookahead for the module's lines, each line it does not find
    // archived handed to `pass` in the order it came. A store that cannot
    // look up faster than it merges hands on every line.
    virtual std::unique_ptr<Lookahead> lookAhead(const std::string& module, Lookahead::LineSink pass);
    // The module's readings of the period in time order; the sink returns
    // false to stop early.
    using ReadingSink = std::function<bool(ReadingTime::Seconds time, const Cells& cells)>;
    virtual void readPeriod(const std::string& module, const Period& period, const ReadingSink& sink) = 0;
    // The same readings as measurement file lines (each cell followed by ';',
    // CR LF), handed to write in pieces of about a
    // megabyte; returns their count. A store may write them faster than
    // readPeriod's cells allow.
    using LineSink = std::function<void(std::string_view)>;
    virtual long long readPeriodLines(const std::string& module, const Period& period, const LineSink& write);
    // How many readings the period holds, without handing them over: what a
    // reader asks before it takes a period into memory. A store may count
    // faster than it reads.
    virtual long long countPeriod(const std::string& module, const Period& period);
    virtual bool hasModule(const std::string& module) = 0;
    virtual std::vector<ModuleSummary> modules() = 0;
    // The module's import entries, oldest first.
    virtual std::vector<ImportEntry> imports(const std::string& module) = 0;
    // The module's conflicts of the period in time order, each stored once.
    virtual std::vector<Conflict> conflicts(const std::string& module, const Period& period = {}) = 0;
    // Appends a settings write of the module (made when it has no entry yet).
    virtual void recordSettingsWrite(const SettingsWrite& write) = 0;
    // The module's settings writes in the order of their module time.
    virtual std::vector<SettingsWrite> settingsWrites(const std::string& module) = 0;
    // Reads every stored hour of every module; those that cannot be read.
    virtual std::vector<DamagedHour> damagedHours() = 0;

    // The module's own alarm rules in force, oldest first.
    virtual std::vector<AlarmRuleEntry> alarmRules(const std::string& module) = 0;
    // Adds one of the module's own rules (the module must be in the record)
    // and returns its id; it judges the readings that come after the last
    // one recorded.
    virtual long long addAlarmRule(const std::string& module, const Alarm::Rule& rule,
                                   const std::string& reason) = 0;
    // False when the module has no such rule in force.
    virtual bool removeAlarmRule(const std::string& module, long long id, const std::string& reason) = 0;
    // The alarms of the module (of every module when empty), oldest first.
    virtual std::vector<AlarmEvent> alarmEvents(const std::string& module = {}) = 0;
    virtual Acknowledging acknowledgeAlarm(long long id, const std::string& by,
                                           const std::string& comment) = 0;
    // What only time passing shows, which no reading brings: no reading for
    // too long (silence) and the module's clock drifting (clock, when the
    // difference from the computer's was read just now). `now` is on the
    // module's clock. Nothing for a module not in the record.
    virtual AlarmChanges checkAlarmTime(const std::string& module, ReadingTime::Seconds now,
                                        std::optional<long long> clockDifferenceSeconds) = 0;
    virtual void recordAlarmNotice(long long eventId, const std::string& channel, Alarm::Notice notice) = 0;
    // The notices sent of the module's alarms, oldest first.
    virtual std::vector<AlarmNoticeEntry> alarmNotices(const std::string& module) = 0;
    // The module must be in the record.
    virtual void pauseAlarms(const std::string& module, ReadingTime::Seconds from, ReadingTime::Seconds to,
                             const std::string& reason) = 0;
    virtual std::vector<AlarmPause> alarmPauses(const std::string& module) = 0;
    // A watch ended a cycle of the module (nothing for a module not in the record):
    // kWatchArchived when it archived the readings, else why not.
    virtual void recordWatchCycle(const std::string& module, const std::string& outcome) = 0;

    // The audit trail's entries, oldest first; take returns false to stop.
    using AuditSink = std::function<bool(const Audit::Entry& entry)>;
    virtual void auditEntries(const AuditSink& take) = 0;
    // Appends an entry of what was done outside the record (a report
    // written, a signature, a clock found wrong): its number, who, when
    // (unless given), the previous hash and its own are filled in.
    virtual Audit::Entry appendAudit(Audit::Entry entry) = 0;
    // The newest entry's hash, which a report prints so that a later rewrite
    // of the trail shows; empty when there is no trail.
    virtual std::string chainHead() = 0;
    // What the opening's check of the chain of entries found broken; the
    // record opens and reads all the same.
    virtual std::optional<std::string> chainProblem() = 0;
    // How the store's own structure differs from Kestrova's, where it was
    // opened to be inspected (OpenMode::Inspect); a sentence each.
    virtual std::vector<std::string> schemaFindings() { return {}; }
};

// Collects measurement file lines and hands them to a LineSink in pieces of
// about a megabyte, as readPeriodLines promises.
class LinePieces
{
  public:
    explicit LinePieces(const Record::LineSink& write);
    // The buffer to append lines to; call flushIfFull() after each append.
    std::string& buffer() { return m_out; }
    void flushIfFull();
    // Hands over what is left; call once at the end.
    void finish();

  private:
    const Record::LineSink& m_write;
    std::string m_out;
};

// The settings of the module's newest import that read them.
std::optional<SettingsRecord> settingsInForce(Record& record, const std::string& module);

// A record's clock in seconds on the module's clock; none when its fields
// are no time.
std::optional<ReadingTime::Seconds> clockOf(const SettingsRecord& settings);

// A time on the module's clock at which its settings are known: an import's
// settings at the clock they were read with, or a write Kestrova made.
struct SettingsPoint {
    ReadingTime::Seconds time = 0;
    SettingsRecord settings;
    bool written = false;
};

// Every known point of the module's settings, in time order (at equal times
// an import before a write, each in the order it was recorded). A reading is
// judged by the latest point at or before it, one before the first point by
// the first point: settings change only where Kestrova saw or made them.
std::vector<SettingsPoint> settingsHistory(Record& record, const std::string& module);

} // namespace Archive
