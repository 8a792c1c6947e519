// The record's alarm rules, events, notices and pauses in the SQLite file.
#include "alarm/ruletext.h"
#include "archive/alarmdefaults.h"
#include "archive/sqlalarms.h"
#include "archive/sqlaudit.h"
#include "archive/sqlrecord.h"

namespace Archive
{
namespace
{

// One write transaction of the module around `write`, rolled back when it throws.
template <typename Write> auto inTransaction(SqlDb& db, std::string_view module, Write write)
{
    db.beginWrite(module);
    try {
        // The result is held while COMMIT runs inside the try block. A COMMIT that throws
        // therefore reaches the ROLLBACK as well.
        auto result = write();
        db.exec("COMMIT");
        return result;
    } catch (...) {
        db.tryExec("ROLLBACK");
        throw;
    }
}

} // namespace

// An unknown module yields an empty list. No transaction is begun here.
std::vector<AlarmRuleEntry> SqlRecord::alarmRules(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqlAlarms::rules(m_db, *id) : std::vector<AlarmRuleEntry>{};
}

// The module is looked up inside the write transaction, so a missing module throws and rolls back
// before any rule is written. The module's last reading time, or nothing when it has none, is
// passed to addRule. The audit entry is written in the same transaction as the rule.
long long SqlRecord::addAlarmRule(const std::string& module, const Alarm::Rule& rule,
                                  const std::string& reason)
{
    return inTransaction(m_db, module, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            throw ArchiveError("the archive " + m_db.name() + " holds no module '" + module + "'.");
        SqlStatement last(m_db, "SELECT last FROM modules WHERE id = ?");
        last.bind(1, *id).step();
        const std::optional<ReadingTime::Seconds> lastReading =
            last.isNull(0) ? std::nullopt : std::optional<ReadingTime::Seconds>(last.integer(0));
        last.reset();
        const long long ruleId = SqlAlarms::addRule(m_db, *id, rule, reason, lastReading);
        SqlAudit::append(m_db, {.module = module,
                                .action = Audit::Action::kRuleAdded,
                                .subject = "rule " + std::to_string(ruleId),
                                .newValue = ruleText(rule),
                                .reason = reason});
        return ruleId;
    });
}

// The rule's text is captured before removal so that it can become the audit entry's old value; it
// stays empty if no listed rule has that id. An unknown module, or a removal that finds nothing,
// returns false and commits a transaction with nothing written.
bool SqlRecord::removeAlarmRule(const std::string& module, long long id, const std::string& reason)
{
    return inTransaction(m_db, module, [&] {
        const std::optional<long long> moduleKey = moduleId(module);
        if (!moduleKey)
            return false;
        std::string removed;
        for (const AlarmRuleEntry& entry : SqlAlarms::rules(m_db, *moduleKey))
            if (entry.id == id)
                removed = ruleText(entry.rule);
        if (!SqlAlarms::removeRule(m_db, *moduleKey, id, reason))
            return false;
        SqlAudit::append(m_db, {.module = module,
                                .action = Audit::Action::kRuleRemoved,
                                .subject = "rule " + std::to_string(id),
                                .oldValue = removed,
                                .reason = reason});
        return true;
    });
}

// An empty module name selects events of every module.
std::vector<AlarmEvent> SqlRecord::alarmEvents(const std::string& module)
{
    if (module.empty())
        return SqlAlarms::events(m_db, std::nullopt);
    const std::optional<long long> id = moduleId(module);
    return id ? SqlAlarms::events(m_db, *id) : std::vector<AlarmEvent>{};
}

// The transaction is begun with an empty module name. An audit entry is appended only when
// acknowledging returns Done, and the module's name for that entry is looked up from the event's
// row.
Acknowledging SqlRecord::acknowledgeAlarm(long long id, const std::string& by, const std::string& comment)
{
    return inTransaction(m_db, {}, [&] {
        const Acknowledging done = SqlAlarms::acknowledge(m_db, id, by, comment);
        if (done != Acknowledging::Done)
            return done;
        SqlStatement module(m_db, "SELECT m.name FROM alarm_events e JOIN modules m ON m.id = e.module_id "
                                  "WHERE e.id = ?");
        module.bind(1, id).step();
        SqlAudit::append(m_db, {.person = by,
                                .module = module.text(0),
                                .action = Audit::Action::kAcknowledged,
                                .subject = "alarm " + std::to_string(id),
                                .reason = comment});
        return done;
    });
}

// The rules judged are the stored ones together with defaults derived from the module's latest
// settings. Both are read, and the check is made, within one write transaction.
AlarmChanges SqlRecord::checkAlarmTime(const std::string& module, ReadingTime::Seconds now,
                                       std::optional<long long> clockDifferenceSeconds)
{
    return inTransaction(m_db, module, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            return AlarmChanges{};
        const std::vector<SqlAlarms::KeyedRule> rules =
            SqlAlarms::rulesToJudge(m_db, *id, Alarm::defaultRules(latestSettings(*this, module)));
        return SqlAlarms::checkTime(m_db, *id, rules, now, clockDifferenceSeconds);
    });
}

// The notice is recorded without a transaction of its own here and without an audit entry.
void SqlRecord::recordAlarmNotice(long long eventId, const std::string& channel, Alarm::Notice notice)
{
    SqlAlarms::recordNotice(m_db, eventId, channel, notice);
}

std::vector<AlarmNoticeEntry> SqlRecord::alarmNotices(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqlAlarms::notices(m_db, *id) : std::vector<AlarmNoticeEntry>{};
}

// A missing module throws, which rolls back the transaction, so a pause is never stored without
// its audit entry.
void SqlRecord::pauseAlarms(const std::string& module, ReadingTime::Seconds from, ReadingTime::Seconds to,
                            const std::string& reason)
{
    inTransaction(m_db, module, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            throw ArchiveError("the archive " + m_db.name() + " holds no module '" + module + "'.");
        SqlAlarms::pause(m_db, *id, from, to, reason);
        SqlAudit::append(m_db, {.module = module,
                                .action = Audit::Action::kPaused,
                                .newValue = ReadingTime::iso(from) + " to " + ReadingTime::iso(to),
                                .reason = reason});
        // The value is returned only so that inTransaction has a result to hold across the COMMIT.
        return true;
    });
}

std::vector<AlarmPause> SqlRecord::alarmPauses(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqlAlarms::pauses(m_db, *id) : std::vector<AlarmPause>{};
}

// The previous outcome is read before the new one is recorded. A module with no earlier cycle
// counts as archived, so a first cycle that archives writes no audit entry, while a first cycle
// with any other outcome does.
void SqlRecord::recordWatchCycle(const std::string& module, const std::string& outcome)
{
    inTransaction(m_db, module, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            return false;
        SqlStatement before(m_db, "SELECT outcome FROM watch_cycles WHERE module_id = ?");
        const std::string previous =
            before.bind(1, *id).step() ? before.text(0) : std::string(kWatchArchived);
        before.reset();
        SqlAlarms::recordWatchCycle(m_db, *id, outcome);
        // The trail says when a module went out of reach and when it came back, not every cycle.
        if ((previous == kWatchArchived) != (outcome == kWatchArchived))
            SqlAudit::append(m_db, {.module = module,
                                    .action = Audit::Action::kWatch,
                                    .oldValue = previous,
                                    .newValue = outcome});
        return true;
    });
}

// Entries are read without a transaction of their own here.
void SqlRecord::auditEntries(const AuditSink& take)
{
    SqlAudit::forEach(m_db, take);
}

// The entry is appended in a write transaction of its own module, and the entry as appended is
// returned.
Audit::Entry SqlRecord::appendAudit(Audit::Entry entry)
{
    return inTransaction(m_db, entry.module, [&] { return SqlAudit::append(m_db, std::move(entry)); });
}

std::string SqlRecord::chainHead()
{
    return SqlAudit::head(m_db);
}

} // namespace Archive
