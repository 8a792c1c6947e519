// What a watch keeps in the archive beside the alarms: the notices it
// delivered, the pauses people set and when it last ended a cycle.
#include "archive/sqlalarms.h"

namespace Archive::SqlAlarms
{
namespace
{

} // namespace

// Stores one delivered notice of an alarm event. The sent time is not bound: the dialect's nowUtc
// expression is spliced into the SQL text, so the database stamps it with its own current UTC
// time.
void recordNotice(SqlDb& db, long long eventId, const std::string& channel, Alarm::Notice notice)
{
    SqlStatement insert(
        db, (std::string("INSERT INTO alarm_notices(event_id, channel, notice, sent_at) VALUES (?, ?, ?, ") +
             db.dialect().nowUtc + ")")
                .c_str());
    insert.bind(1, eventId).bind(2, channel).bind(3, std::string_view(Alarm::noticeName(notice))).run();
}

// Reaches the module through the notice's event, since notices carry no module of their own, and
// lists them in the order they were inserted (rowid). A row whose notice name no longer parses is
// left out, and the rest of the list is still returned.
std::vector<AlarmNoticeEntry> notices(SqlDb& db, long long moduleId)
{
    SqlStatement select(db,
                        "SELECT n.event_id, n.channel, n.notice, n.sent_at FROM alarm_notices n "
                        "JOIN alarm_events e ON e.id = n.event_id WHERE e.module_id = ? ORDER BY n.rowid");
    select.bind(1, moduleId);
    std::vector<AlarmNoticeEntry> out;
    while (select.step()) {
        const std::optional<Alarm::Notice> notice = Alarm::noticeNamed(select.text(2));
        if (notice)
            out.push_back({select.integer(0), select.text(1), *notice, select.text(3)});
    }
    return out;
}

// Each call adds a row, so pauses may overlap or repeat. events() marks an event as paused when
// any stored pause covers its raised time, including a pause set after the event was recorded.
void pause(SqlDb& db, long long moduleId, ReadingTime::Seconds from, ReadingTime::Seconds to,
           const std::string& reason)
{
    SqlStatement insert(db, (std::string("INSERT INTO alarm_pauses(module_id, from_time, to_time, set_at, "
                                         "reason) VALUES (?, ?, ?, ") +
                             db.dialect().nowUtc + ", ?)")
                                .c_str());
    insert.bind(1, moduleId).bind(2, from).bind(3, to).bind(4, reason).run();
}

// The pauses come back in id order, that is, the order in which they were set.
std::vector<AlarmPause> pauses(SqlDb& db, long long moduleId)
{
    SqlStatement select(db, "SELECT id, from_time, to_time, set_at, reason FROM alarm_pauses "
                            "WHERE module_id = ? ORDER BY id");
    select.bind(1, moduleId);
    std::vector<AlarmPause> out;
    while (select.step())
        out.push_back(
            {select.integer(0), select.integer(1), select.integer(2), select.text(3), select.text(4)});
    return out;
}

// Keeps only the newest cycle of each module: the upsert on module_id overwrites the previous
// cycle's time and outcome.
void recordWatchCycle(SqlDb& db, long long moduleId, const std::string& outcome)
{
    SqlStatement store(db, std::string("INSERT INTO watch_cycles(module_id, at, outcome) VALUES (?, ") +
                               db.dialect().nowUtc +
                               ", ?) ON CONFLICT(module_id) DO UPDATE SET at = excluded.at, "
                               "outcome = excluded.outcome");
    store.bind(1, moduleId).bind(2, outcome).run();
}

} // namespace Archive::SqlAlarms
