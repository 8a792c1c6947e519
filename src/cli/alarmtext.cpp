/*
 * Turns archived alarm events into the one-line text the command line prints, and reports on
 * standard error the alarms that a merge or clock check raised or cleared. sayAlarms reads the
 * module's events back from the record and prints only those whose ids appear in the change lists,
 * each one through alarmLine.
 */
#include "cli/alarmtext.h"

#include "data/json.h"

#include <algorithm>
#include <cstdio>

std::string moduleTime(ReadingTime::Seconds time)
{
    return ReadingTime::iso(time);
}

std::string alarmLine(const Archive::AlarmEvent& event, bool cleared)
{
    // The level picks ALARM or WARNING, the sensor's name is added only when the event has a
    // sensor, and the kind's name follows.
    std::string line = std::string(event.level == Alarm::Level::Alarm ? "ALARM " : "WARNING ") +
                       event.module + " " + (event.sensor ? sensorName(event.sensor) + " " : std::string()) +
                       Alarm::kindName(event.kind);
    // A clock's threshold is its difference in seconds.
    if (event.threshold)
        line += " " + (event.kind == Alarm::Kind::Clock ? Json::number(*event.threshold) + " s"
                                                        : temperature(*event.threshold));
    line += " since " + moduleTime(event.start);
    // The clearing time is added only when the caller asks for it and the event has one.
    if (cleared && event.cleared)
        line += ": back inside at " + moduleTime(*event.cleared);
    return line;
}

void sayAlarms(Archive::Record& record, const std::string& module, const Archive::AlarmChanges& changes)
{
    // Returns before reading the record's events when nothing was raised or cleared.
    if (changes.raised.empty() && changes.cleared.empty())
        return;
    for (const Archive::AlarmEvent& event : record.alarmEvents(module)) {
        const auto has = [&event](const std::vector<long long>& ids) {
            return std::find(ids.begin(), ids.end(), event.id) != ids.end();
        };
        // Old readings of an import: listed, never notified.
        const char* historic = event.historic ? ", historic" : "";
        if (has(changes.raised))
            std::fprintf(stderr, "kestrova-cli: %s (alarm %lld%s)\n", alarmLine(event, false).c_str(),
                         event.id, historic);
        // An event whose id is in both lists prints twice: first without its clearing time, then
        // with it.
        if (has(changes.cleared))
            std::fprintf(stderr, "kestrova-cli: %s (alarm %lld%s)\n", alarmLine(event, true).c_str(),
                         event.id, historic);
    }
}
