// The record's alarm rules, events, notices and pauses in the SQLite file.
#include "alarm/ruletext.h"
#include "archive/alarmdefaults.h"
#include "archive/sqlitealarms.h"
#include "archive/sqliteaudit.h"
#include "archive/sqliterecord.h"

namespace Archive
{
namespace
{

// One write transaction around `write`, rolled back when it throws.
template <typename Write> auto inTransaction(SqliteDb& db, Write write)
{
    db.exec("BEGIN IMMEDIATE");
    try {
        auto result = write();
        db.exec("COMMIT");
        return result;
    } catch (...) {
        db.tryExec("ROLLBACK");
        throw;
    }
}

} // namespace

std::vector<AlarmRuleEntry> SqliteRecord::alarmRules(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqliteAlarms::rules(m_db, *id) : std::vector<AlarmRuleEntry>{};
}

long long SqliteRecord::addAlarmRule(const std::string& module, const Alarm::Rule& rule,
                                     const std::string& reason)
{
    return inTransaction(m_db, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            throw ArchiveError("the archive " + m_db.path() + " holds no module '" + module + "'.");
        SqliteStatement last(m_db, "SELECT last FROM modules WHERE id = ?");
        last.bind(1, *id).step();
        const std::optional<ReadingTime::Seconds> lastReading =
            last.isNull(0) ? std::nullopt : std::optional<ReadingTime::Seconds>(last.integer(0));
        last.reset();
        const long long ruleId = SqliteAlarms::addRule(m_db, *id, rule, reason, lastReading);
        SqliteAudit::append(m_db, {.module = module,
                                   .action = Audit::Action::kRuleAdded,
                                   .subject = "rule " + std::to_string(ruleId),
                                   .newValue = ruleText(rule),
                                   .reason = reason});
        return ruleId;
    });
}

bool SqliteRecord::removeAlarmRule(const std::string& module, long long id, const std::string& reason)
{
    return inTransaction(m_db, [&] {
        const std::optional<long long> moduleKey = moduleId(module);
        if (!moduleKey)
            return false;
        std::string removed;
        for (const AlarmRuleEntry& entry : SqliteAlarms::rules(m_db, *moduleKey))
            if (entry.id == id)
                removed = ruleText(entry.rule);
        if (!SqliteAlarms::removeRule(m_db, *moduleKey, id, reason))
            return false;
        SqliteAudit::append(m_db, {.module = module,
                                   .action = Audit::Action::kRuleRemoved,
                                   .subject = "rule " + std::to_string(id),
                                   .oldValue = removed,
                                   .reason = reason});
        return true;
    });
}

std::vector<AlarmEvent> SqliteRecord::alarmEvents(const std::string& module)
{
    if (module.empty())
        return SqliteAlarms::events(m_db, std::nullopt);
    const std::optional<long long> id = moduleId(module);
    return id ? SqliteAlarms::events(m_db, *id) : std::vector<AlarmEvent>{};
}

Acknowledging SqliteRecord::acknowledgeAlarm(long long id, const std::string& by, const std::string& comment)
{
    return inTransaction(m_db, [&] {
        const Acknowledging done = SqliteAlarms::acknowledge(m_db, id, by, comment);
        if (done != Acknowledging::Done)
            return done;
        SqliteStatement module(m_db, "SELECT m.name FROM alarm_events e JOIN modules m ON m.id = e.module_id "
                                     "WHERE e.id = ?");
        module.bind(1, id).step();
        SqliteAudit::append(m_db, {.person = by,
                                   .module = module.text(0),
                                   .action = Audit::Action::kAcknowledged,
                                   .subject = "alarm " + std::to_string(id),
                                   .reason = comment});
        return done;
    });
}

AlarmChanges SqliteRecord::checkAlarmTime(const std::string& module, ReadingTime::Seconds now,
                                          std::optional<long long> clockDifferenceSeconds)
{
    return inTransaction(m_db, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            return AlarmChanges{};
        const std::vector<SqliteAlarms::KeyedRule> rules =
            SqliteAlarms::rulesToJudge(m_db, *id, Alarm::defaultRules(latestSettings(*this, module)));
        return SqliteAlarms::checkTime(m_db, *id, rules, now, clockDifferenceSeconds);
    });
}

void SqliteRecord::recordAlarmNotice(long long eventId, const std::string& channel, Alarm::Notice notice)
{
    SqliteAlarms::recordNotice(m_db, eventId, channel, notice);
}

std::vector<AlarmNoticeEntry> SqliteRecord::alarmNotices(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqliteAlarms::notices(m_db, *id) : std::vector<AlarmNoticeEntry>{};
}

void SqliteRecord::pauseAlarms(const std::string& module, ReadingTime::Seconds from, ReadingTime::Seconds to,
                               const std::string& reason)
{
    inTransaction(m_db, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            throw ArchiveError("the archive " + m_db.path() + " holds no module '" + module + "'.");
        SqliteAlarms::pause(m_db, *id, from, to, reason);
        SqliteAudit::append(m_db, {.module = module,
                                   .action = Audit::Action::kPaused,
                                   .newValue = ReadingTime::iso(from) + " to " + ReadingTime::iso(to),
                                   .reason = reason});
        return true;
    });
}

std::vector<AlarmPause> SqliteRecord::alarmPauses(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqliteAlarms::pauses(m_db, *id) : std::vector<AlarmPause>{};
}

void SqliteRecord::recordWatchCycle(const std::string& module, const std::string& outcome)
{
    inTransaction(m_db, [&] {
        const std::optional<long long> id = moduleId(module);
        if (!id)
            return false;
        SqliteStatement before(m_db, "SELECT outcome FROM watch_cycles WHERE module_id = ?");
        const std::string previous =
            before.bind(1, *id).step() ? before.text(0) : std::string(kWatchArchived);
        before.reset();
        SqliteAlarms::recordWatchCycle(m_db, *id, outcome);
        // The trail says when a module went out of reach and when it came back, not every cycle.
        if ((previous == kWatchArchived) != (outcome == kWatchArchived))
            SqliteAudit::append(m_db, {.module = module,
                                       .action = Audit::Action::kWatch,
                                       .oldValue = previous,
                                       .newValue = outcome});
        return true;
    });
}

void SqliteRecord::auditEntries(const AuditSink& take)
{
    SqliteAudit::forEach(m_db, take);
}

Audit::Entry SqliteRecord::appendAudit(Audit::Entry entry)
{
    return inTransaction(m_db, [&] { return SqliteAudit::append(m_db, std::move(entry)); });
}

std::string SqliteRecord::chainHead()
{
    return SqliteAudit::head(m_db);
}

} // namespace Archive
