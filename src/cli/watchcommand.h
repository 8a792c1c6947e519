#pragma once

#include "archive/exitcode.h"

#include <string>
#include <vector>

// kestrova-cli watch: the long-running form of archive for a service. Each
// cycle archives the module, judges silence and the clock, records the
// cycle and sends the notices due; SIGTERM or SIGINT end it between
// cycles with exit 0.
ExitCode runWatch(const std::vector<std::string>& arguments);
