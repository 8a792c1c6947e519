/*
 * Records who and when for an audit entry, from the process's user, the host name and the system
 * clock. It also turns an entry's stored UTC time and offset back into seconds since 2000-01-01 on
 * the recording computer's clock. stamp fills only fields left empty, so an entry that already
 * carries a time keeps it.
 */
#include "audit/auditidentity.h"

#include "archive/readingtime.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Audit
{
namespace
{

std::string loginName()
{
    const uid_t uid = ::getuid();
    struct passwd entry {
    };
    struct passwd* found = nullptr;
    char buffer[4096];
    // When the lookup fails or finds no record, the login is given as the number, e.g. "uid 1000".
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is held back so that a truncated name still ends in the zero the array starts with.
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown host";
    return name;
}

} // namespace

std::string utcText(std::time_t moment)
{
    std::tm utc{};
    ::gmtime_r(&moment, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string utcOffsetText(std::time_t moment)
{
    std::tm local{};
    ::localtime_r(&moment, &local);
    // tm_gmtoff is in seconds east of UTC, e.g. -16200 gives 270 minutes and the text "-04:30".
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

long long localSeconds(const Entry& entry)
{
    const std::optional<ReadingTime::Seconds> day = ReadingTime::dayStart(entry.at.substr(0, 10));
    // Returns 0 when the date cannot be read or the time or offset text is too short.
    if (!day || entry.at.size() < 19 || entry.utcOffset.size() < 6)
        return 0;
    const auto number = [](const std::string& text, std::size_t at) {
        return std::atoi(text.substr(at, 2).c_str());
    };
    const int sign = entry.utcOffset[0] == '-' ? -1 : 1;
    // For example, "2026-12-14T09:30:00Z" with "+01:00" adds 3600 seconds, which gives 10:30 local
    // time.
    return *day + number(entry.at, 11) * 3600 + number(entry.at, 14) * 60 + number(entry.at, 17) +
           sign * (number(entry.utcOffset, 1) * 3600 + number(entry.utcOffset, 4) * 60);
}

void stamp(Entry& entry, std::time_t now)
{
    // The time and the offset are set together, and only when the time is empty.
    if (entry.at.empty()) {
        entry.at = utcText(now);
        entry.utcOffset = utcOffsetText(now);
    }
    if (entry.login.empty())
        entry.login = loginName();
    if (entry.host.empty())
        entry.host = hostName();
}

} // namespace Audit
