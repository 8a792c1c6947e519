#pragma once

#include "audit/auditentry.h"

#include <ctime>

// Who and when, as an audit entry records them: the computer's login and
// host, the time in UTC and the computer's offset from UTC at that moment.
namespace Audit
{

// Fills at and utc_offset from `now`, login and host from the process,
// where they are empty.
void stamp(Entry& entry, std::time_t now = std::time(nullptr));

// "2026-12-14T09:30:00Z" and "+01:00" of a moment.
std::string utcText(std::time_t moment);
std::string utcOffsetText(std::time_t moment);

// The entry's moment on the clock of the computer that made it, counted as
// reading times are (seconds since 2000-01-01), so that it falls in days.
long long localSeconds(const Entry& entry);

} // namespace Audit
