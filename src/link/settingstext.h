#pragma once

#include "link/settingsrecord.h"

#include <ctime>
#include <string>

// The module's settings as the command line prints them. The record carries
// the year modulo 100; the year shown is 2000 plus that byte.

// "2026-12-11" then `between` then "14:03:05".
std::string clockText(const SettingsRecord& record, char between);
// The clock's fields make a time that exists: a year byte up to 99, a day of
// its month, hours, minutes and seconds in range.
bool clockValid(const SettingsRecord& record);
// One field per line: "clock 2026-12-11 14:03:05", "ports 4", "interval 10",
// then "T1 -10 30" to "T4 ...", minimum before maximum. A clock that is no
// time is printed as its fields: "clock not a valid time: year byte 255,
// month 13, day 0, hour 25, minute 99, second 255".
std::string settingsText(const SettingsRecord& record);
// {"clock": "2026-12-11T14:03:05", "ports": 4, "interval": 10,
//  "limits": {"T1": [-10, 30], ...}, "clock_valid": true,
//  "clock_fields": {"year": 26, "month": 12, "day": 11, "hour": 14,
//  "minute": 3, "second": 5}} on one line; "clock" is null when the
// clock is no time, and clock_fields hold the record's bytes as they are.
std::string settingsJson(const SettingsRecord& record);

// The record's clock as seconds on the reading times' count (no time zones),
// so that two clocks can be compared.
long long clockSeconds(const SettingsRecord& record);
// The record with its clock replaced by a local time.
SettingsRecord withClock(SettingsRecord record, const std::tm& local);
