#pragma once

#include "cli/clierror.h"

struct CommandLine;

// kestrova-cli download: sends 0xE0, reads the data stream until the module's
// closing empty line and writes the measurement file. A module that goes
// silent or ends the connection first still gets its complete rows written.
ExitCode runDownload(const CommandLine& line);
