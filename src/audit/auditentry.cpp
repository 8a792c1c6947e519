#include "audit/auditentry.h"

#include "audit/sha256.h"

namespace Audit
{
namespace
{

void field(std::string& out, const char* name, const std::string& value)
{
    out += name;
    out += ' ';
    out += std::to_string(value.size());
    out += ' ';
    out += value;
    out += '\n';
}

} // namespace

std::string canonicalBytes(const Entry& entry)
{
    std::string out = "kestrova audit entry 1\n";
    out.reserve(out.size() + entry.digests.size() + entry.oldValue.size() + entry.newValue.size() + 512);
    field(out, "id", std::to_string(entry.id));
    field(out, "at", entry.at);
    field(out, "utc_offset", entry.utcOffset);
    field(out, "login", entry.login);
    field(out, "host", entry.host);
    field(out, "person", entry.person);
    field(out, "module", entry.module);
    field(out, "action", entry.action);
    field(out, "subject", entry.subject);
    field(out, "old_value", entry.oldValue);
    field(out, "new_value", entry.newValue);
    field(out, "reason", entry.reason);
    field(out, "digests", entry.digests);
    field(out, "previous", entry.previous);
    return out;
}

std::string hashOf(const Entry& entry)
{
    return hexOf(Sha256::of(canonicalBytes(entry)));
}

} // namespace Audit
