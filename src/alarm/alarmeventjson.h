#pragma once

#include "archive/record.h"

#include <string>

namespace Alarm
{

// One alarm as JSON, as alarms list --json prints it and the report lists
// it: times on the module's clock as YYYY-MM-DDTHH:MM:SS, the
// acknowledgement's in UTC.
std::string eventJson(const Archive::AlarmEvent& event);

} // namespace Alarm
