/*
 * Builds the two entries that tie a report file to the trail, and finds them again by the file's
 * digest. Both end their new value with "; SHA-256 " followed by the hex digest, which boundDigest
 * cuts back out. entriesOfFile walks every entry of the record and sorts the matching ones into
 * writings and signatures.
 */
#include "audit/reportbinding.h"

namespace Audit
{
namespace
{

constexpr std::string_view kDigestMark = "; SHA-256 ";

} // namespace

const char* meaningName(Meaning meaning)
{
    // Any meaning other than Approved is given as reviewed.
    return meaning == Meaning::Approved ? "approved" : "reviewed";
}

const char* meaningCzech(Meaning meaning)
{
    return meaning == Meaning::Approved ? "Schválil" : "Zkontroloval";
}

std::optional<Meaning> meaningNamed(const std::string& name)
{
    // Only these exact lower-case names are accepted; anything else gives none.
    if (name == "reviewed")
        return Meaning::Reviewed;
    if (name == "approved")
        return Meaning::Approved;
    return std::nullopt;
}

Entry reportWritten(const std::string& module, const std::string& file, const std::string& what,
                    const std::string& digest)
{
    Entry entry;
    entry.module = module;
    entry.action = Action::kReportWritten;
    entry.subject = file;
    // For example, what "x" and digest d give "x; SHA-256 d".
    entry.newValue = what + std::string(kDigestMark) + digest;
    return entry;
}

Entry reportSigned(const std::string& module, const std::string& file, const std::string& signer,
                   Meaning meaning, const std::string& digest)
{
    Entry entry;
    entry.person = signer;
    entry.module = module;
    entry.action = Action::kReportSigned;
    entry.subject = file;
    // For example, "approved (Schválil); SHA-256 <digest>".
    entry.newValue = std::string(meaningName(meaning)) + " (" + meaningCzech(meaning) + ")" +
                     std::string(kDigestMark) + digest;
    return entry;
}

std::optional<std::string> boundDigest(const Entry& entry)
{
    // rfind takes the last mark, so a mark inside earlier text does not shift the digest.
    const std::size_t at = entry.newValue.rfind(kDigestMark);
    if (at == std::string::npos)
        return std::nullopt;
    return entry.newValue.substr(at + kDigestMark.size());
}

FileEntries entriesOfFile(Archive::Record& record, const std::string& digest)
{
    FileEntries found;
    record.auditEntries([&](const Entry& entry) {
        if (entry.action != Action::kReportWritten && entry.action != Action::kReportSigned)
            return true;
        // An entry without the mark gives none, which never equals a digest, so that entry is
        // skipped.
        if (boundDigest(entry) != digest)
            return true;
        (entry.action == Action::kReportSigned ? found.signatures : found.written).push_back(entry);
        // Returning true asks for the next entry, so every entry of the trail is looked at.
        return true;
    });
    return found;
}

} // namespace Audit
