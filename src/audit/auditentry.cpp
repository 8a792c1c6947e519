#include "audit/auditentry.h"

#include "audit/sha256.h"

namespace Audit
{
namespace
{

// The canonical bytes piece by piece, so that the hash of an entry holding a
// year's digests needs no second copy of them.
template <typename Take> void canonicalPieces(const Entry& entry, Take&& take)
{
    take("kestrova audit entry 1\n");
    const auto field = [&take](const char* name, const std::string& value) {
        take(name);
        take(" " + std::to_string(value.size()) + " ");
        take(value);
        take("\n");
    };
    field("id", std::to_string(entry.id));
    field("at", entry.at);
    field("utc_offset", entry.utcOffset);
    field("login", entry.login);
    field("host", entry.host);
    field("person", entry.person);
    field("module", entry.module);
    field("action", entry.action);
    field("subject", entry.subject);
    field("old_value", entry.oldValue);
    field("new_value", entry.newValue);
    field("reason", entry.reason);
    field("digests", entry.digests);
    field("previous", entry.previous);
}

} // namespace

std::string canonicalBytes(const Entry& entry)
{
    std::string out;
    canonicalPieces(entry, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

std::string hashOf(const Entry& entry)
{
    // Short pieces are gathered and hashed at once; a long value (a year's
    // digests) goes to the hash as it stands, without a copy.
    constexpr std::size_t kLong = 4096;
    thread_local Sha256 hash;
    thread_local std::string gathered;
    hash.reset();
    gathered.clear();
    canonicalPieces(entry, [](std::string_view piece) {
        if (piece.size() < kLong) {
            gathered.append(piece);
            return;
        }
        hash.add(gathered).add(piece);
        gathered.clear();
    });
    hash.add(gathered);
    return hexOf(hash.finish());
}

} // namespace Audit
