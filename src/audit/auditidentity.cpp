#include "audit/auditidentity.h"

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
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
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
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

void stamp(Entry& entry, std::time_t now)
{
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
