#pragma once

#include "alarm/alarmrule.h"
#include "archive/record.h"
#include "archive/sqldb.h"

#include <optional>
#include <string>
#include <vector>

// The alarm tables of the SQLite file (see sqliteschema.cpp): each rule's
// evaluation state, the events and their acknowledgements.
namespace Archive::SqlAlarms
{

std::vector<AlarmRuleEntry> rules(SqlDb& db, long long moduleId);
// The new rule starts after `lastReading`: readings already recorded raise nothing.
long long addRule(SqlDb& db, long long moduleId, const Alarm::Rule& rule, const std::string& reason,
                  std::optional<ReadingTime::Seconds> lastReading);
bool removeRule(SqlDb& db, long long moduleId, long long id, const std::string& reason);
// Of one module, or of every module without one.
std::vector<AlarmEvent> events(SqlDb& db, std::optional<long long> moduleId);
Acknowledging acknowledge(SqlDb& db, long long id, const std::string& by, const std::string& comment);

// A rule in force with the key its state and events are kept under.
struct KeyedRule {
    std::string key;
    Alarm::Rule rule;
};
// The keys of the module's own rules and of the defaults they leave.
std::vector<KeyedRule> keyedRules(const std::vector<AlarmRuleEntry>& own,
                                  const std::vector<Alarm::Rule>& defaults);
// The rules a merge judges the module's readings by: those in force, and a
// default that an own rule replaced while its alarm was raised, until the
// alarm clears.
std::vector<KeyedRule> rulesToJudge(SqlDb& db, long long moduleId, const std::vector<Alarm::Rule>& defaults);

// Evaluates the module's readings after each rule's state (a rule without
// one: from firstAdded on), inside the caller's transaction, and records
// the events and the new states; the events raised and cleared go to counts.
// Added readings older than any a rule judged (firstAdded to lastAdded, an
// import of old files) are judged once, their alarms recorded as historic.
void evaluate(SqlDb& db, long long moduleId, const std::vector<KeyedRule>& rules,
              ReadingTime::Seconds firstAdded, ReadingTime::Seconds lastAdded, int intervalSeconds,
              MergeCounts& counts);

// Silence against the time now and clock against the difference just read
// (see Record::checkAlarmTime), inside the caller's transaction.
AlarmChanges checkTime(SqlDb& db, long long moduleId, const std::vector<KeyedRule>& rules,
                       ReadingTime::Seconds now, std::optional<long long> clockDifferenceSeconds);

void recordNotice(SqlDb& db, long long eventId, const std::string& channel, Alarm::Notice notice);
std::vector<AlarmNoticeEntry> notices(SqlDb& db, long long moduleId);
void pause(SqlDb& db, long long moduleId, ReadingTime::Seconds from, ReadingTime::Seconds to,
           const std::string& reason);
std::vector<AlarmPause> pauses(SqlDb& db, long long moduleId);
void recordWatchCycle(SqlDb& db, long long moduleId, const std::string& outcome);

} // namespace Archive::SqlAlarms
