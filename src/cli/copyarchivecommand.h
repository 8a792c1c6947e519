#pragma once

#include "archive/exitcode.h"

#include <string>
#include <vector>

// kestrova-cli copy-archive FROM TO: an archive copied whole between a file
// and a PostgreSQL server (either way, or file to file), its audit trail
// continued on the copy.
ExitCode runCopyArchive(const std::vector<std::string>& arguments);
