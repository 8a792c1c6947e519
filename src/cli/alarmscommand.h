#pragma once

#include "archive/exitcode.h"
#include "archive/record.h"

#include <string>
#include <vector>

// kestrova-cli alarms rules|set|preset|remove|list|ack: a module's alarm
// rules and the alarms its downloads raised, in the archive.
ExitCode runAlarms(const std::vector<std::string>& arguments);
const char* alarmsUsage();
