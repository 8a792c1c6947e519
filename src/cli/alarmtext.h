#pragma once

#include "alarm/alarmeventjson.h"
#include "alarm/ruletext.h"
#include "archive/record.h"

#include <string>

// Alarms as the command line says them.

// "2026-12-13T02:10:00", a time on the module's clock.
std::string moduleTime(ReadingTime::Seconds time);
// "ALARM fridge T1 above 8 °C since 2026-12-13T02:10:00", as the merges say it.
std::string alarmLine(const Archive::AlarmEvent& event, bool cleared);
// Says each alarm raised or cleared on standard error.
void sayAlarms(Archive::Record& record, const std::string& module, const Archive::AlarmChanges& changes);
inline void sayAlarms(Archive::Record& record, const std::string& module, const Archive::MergeCounts& counts)
{
    sayAlarms(record, module, Archive::AlarmChanges{counts.raisedAlarms, counts.clearedAlarms});
}
