#pragma once

#include "archive/record.h"

#include <string>
#include <vector>

// The alarms a report lists: those of the module that were on at some time
// of the period, with their acknowledgements.
namespace Report
{

std::vector<Archive::AlarmEvent> alarmsOfPeriod(Archive::Record& record, const std::string& module,
                                                const Archive::Period& period);
// "ALARM T1 nad mezí 8 °C" (decimal comma).
std::string alarmWhat(const Archive::AlarmEvent& event);
// The end of an alarm not cleared: "trvá", or "konec neznámý" for an alarm of old readings.
std::string alarmEndText(const Archive::AlarmEvent& event);
// "Jana Nováková 2026-12-13T07:02:11Z: dveře otevřené" or "nepotvrzen".
std::string acknowledgementText(const Archive::AlarmEvent& event);

} // namespace Report
