#pragma once

#include "cli/clierror.h"

struct CommandLine;

// kestrova-cli settings: sends 0xE5 and prints the configuration reply.
ExitCode runSettings(const CommandLine& line);
// kestrova-cli set-clock: reads the settings, writes them back with the
// computer's local time as the clock, and reads them again to check.
ExitCode runSetClock(const CommandLine& line);
