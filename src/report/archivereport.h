#pragma once

#include "archive/record.h"
#include "report/reportaccumulator.h"
#include "report/reportfigures.h"

#include <optional>
#include <string>

namespace Report
{

// The computer's local time now, counted as the module counts its clock
// (seconds since 2000-01-01 00:00:00, no time zone).
Seconds hostClockNow();

// The newest import's clock difference: the module's clock less the host's (0 when none read it).
long long newestClockOffset(Archive::Record& record, const std::string& module);

// The report of one module's period from the archive. Each reading is
// judged by the settings in force at its time (Archive::settingsHistory);
// where two known points differ with no write of Kestrova's between them,
// the report says the change's time is not known. A period that ends after
// today ends at now on the module's clock: hostNow (the computer's clock,
// read when not given) plus the newest recorded clock difference.
ReportFigures reportFromArchive(Archive::Record& record, const std::string& module,
                                const Archive::Period& period, std::optional<Seconds> hostNow = std::nullopt);

// The settings changes of a module's history as the accumulator takes them,
// and those whose time is not known that touch the period.
void applyHistory(ReportOptions& options, const std::vector<Archive::SettingsPoint>& history,
                  const Archive::Period& period);

} // namespace Report
