#pragma once

#include "link/settingsrecord.h"

#include <ctime>
#include <string>

// The module's settings as the command line prints them. The record carries
// the year modulo 100; the year shown is 2000 plus that byte.

// "2026-12-11" then `between` then "14:03:05".
std::string clockText(const SettingsRecord& record, char between);
// One field per line: "clock 2026-12-11 14:03:05", "ports 4", "interval 10",
// then "T1 -10 30" to "T4 ...", minimum before maximum.
std::string settingsText(const SettingsRecord& record);
// {"clock": "2026-12-11T14:03:05", "ports": 4, "interval": 10,
//  "limits": {"T1": [-10, 30], ...}} on one line.
std::string settingsJson(const SettingsRecord& record);

// The record's clock as seconds on a count without time zones, so that two
// clocks can be compared.
long long clockSeconds(const SettingsRecord& record);
// The record with its clock replaced by a local time.
SettingsRecord withClock(SettingsRecord record, const std::tm& local);
