#pragma once

#include "archive/exitcode.h"

#include <string>
#include <vector>

// The audit trail on the command line: its entries, the check of the whole
// record against them, and the check of a signed report file.

// kestrova-cli audit [--module NAME] [--from DATE] [--to DATE] [--archive FILE] [--json]
ExitCode runAudit(const std::vector<std::string>& arguments);
// kestrova-cli verify [--archive FILE] [--head HASH]...
ExitCode runVerify(const std::vector<std::string>& arguments);
// kestrova-cli verify-report FILE [--archive FILE]
ExitCode runVerifyReport(const std::vector<std::string>& arguments);
