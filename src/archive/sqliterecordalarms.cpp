// The record's alarm rules, events, notices and pauses in the SQLite file.
#include "archive/alarmdefaults.h"
#include "archive/sqlitealarms.h"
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
        return SqliteAlarms::addRule(m_db, *id, rule, reason, lastReading);
    });
}

bool SqliteRecord::removeAlarmRule(const std::string& module, long long id, const std::string& reason)
{
    const std::optional<long long> module_id = moduleId(module);
    return module_id && SqliteAlarms::removeRule(m_db, *module_id, id, reason);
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
    return SqliteAlarms::acknowledge(m_db, id, by, comment);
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
    const std::optional<long long> id = moduleId(module);
    if (!id)
        throw ArchiveError("the archive " + m_db.path() + " holds no module '" + module + "'.");
    SqliteAlarms::pause(m_db, *id, from, to, reason);
}

std::vector<AlarmPause> SqliteRecord::alarmPauses(const std::string& module)
{
    const std::optional<long long> id = moduleId(module);
    return id ? SqliteAlarms::pauses(m_db, *id) : std::vector<AlarmPause>{};
}

void SqliteRecord::recordWatchCycle(const std::string& module, const std::string& outcome)
{
    if (const std::optional<long long> id = moduleId(module))
        SqliteAlarms::recordWatchCycle(m_db, *id, outcome);
}

} // namespace Archive
