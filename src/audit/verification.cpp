/*
 * Checks an archive against its audit trail. It walks the chain and, while the chain holds,
 * gathers the hour digests and conflict digests that each entry claims. It then hashes every
 * stored hour and every import's conflicts, module by module, and reports each hour or import that
 * differs, that no entry stored, or that is gone. Heads printed earlier must each match a hash in
 * the chain. Mismatches become findings, sentences gathered in order, rather than exceptions.
 */
#include "audit/verification.h"

#include "archive/hourlines.h"
#include "archive/storedblock.h"
#include "audit/chainwalk.h"
#include "audit/hourdigests.h"

#include <map>
#include <set>

namespace Audit
{
namespace
{

// A claimed digest with the id of the entry that claimed it, so a finding can name that entry.
struct Expected {
    std::string digest;
    long long entry = 0;
};

// What the entries say the record holds.
struct Ledger {
    // Indexed by module, then by hour. A later entry for the same hour overwrites an earlier one,
    // so the last merge's digest counts.
    std::map<std::string, std::map<long long, Expected>> hours;
    // A conflicts entry's digest by the import it names.
    std::map<std::string, std::map<long long, Expected>> conflicts;
};

std::string where(const std::string& module, long long hour)
{
    return "module " + module + ", hour " + Archive::hourText(hour);
}

// "import 12" → 12.
long long importOf(const std::string& subject)
{
    // Any other subject gives 0.
    return subject.rfind("import ", 0) == 0 ? std::atoll(subject.c_str() + 7) : 0;
}

void note(Ledger& ledger, const Entry& entry, std::vector<std::string>& findings)
{
    // The digest is whatever follows the last "SHA-256 " (8 characters); without that mark the
    // entry adds nothing.
    if (entry.action == Action::kConflicts) {
        const std::size_t at = entry.newValue.rfind("SHA-256 ");
        if (at != std::string::npos)
            ledger.conflicts[entry.module][importOf(entry.subject)] = {entry.newValue.substr(at + 8),
                                                                       entry.id};
        return;
    }
    // Entries without digests add nothing to the ledger.
    if (entry.digests.empty())
        return;
    const std::optional<Hours> hours = parseDigestLines(entry.digests);
    // Unreadable digests become a finding, but the walk goes on.
    if (!hours) {
        findings.push_back("audit entry " + std::to_string(entry.id) + " holds digests that cannot be read");
        return;
    }
    for (const auto& [hour, digest] : *hours)
        ledger.hours[entry.module][hour] = {digest, entry.id};
}

// Each stored hour of the module against the ledger, read as export reads them.
void checkReadings(Archive::Record& record, const std::string& module, std::map<long long, Expected> expected,
                   std::vector<std::string>& findings)
{
    // expected is a copy: each hour found is erased from it, so what remains at the end are hours
    // that entries stored but that were not read.
    HourHasher hasher(module);
    long long hour = -1;
    std::string prefix;
    // Compares the finished hour's hash with the ledger; an hour below zero means no hour has
    // started.
    const auto endHour = [&] {
        if (hour < 0)
            return;
        const std::string digest = hasher.finish();
        const auto found = expected.find(hour);
        if (found == expected.end())
            findings.push_back(where(module, hour) + ": readings that no audit entry stored");
        else if (found->second.digest != digest)
            findings.push_back(where(module, hour) + ": the readings differ from those audit entry " +
                               std::to_string(found->second.entry) + " stored");
        if (found != expected.end())
            expected.erase(found);
    };
    // Holds a line split across pieces until its line feed arrives; the line is then read from
    // carry.
    std::string carry;
    const auto take = [&](std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            if (end == std::string_view::npos) {
                carry.append(piece);
                return;
            }
            std::string_view line = piece.substr(0, end + 1);
            if (!carry.empty()) {
                carry.append(line);
                line = carry;
            }
            // Lines sharing their first 12 bytes are taken as one hour. The first line always
            // starts an hour, because prefix starts empty.
            if (line.compare(0, 12, prefix) != 0 || prefix.empty()) {
                endHour();
                hour = Archive::HourLines::hourOf(line).value_or(-1);
                prefix = std::string(line.substr(0, 12));
                hasher.begin();
            }
            // The whole line, line feed included, is hashed, so it matches the lines the digests
            // were taken over.
            hasher.add(line);
            piece.remove_prefix(end + 1);
            carry.clear();
        }
    };
    // An ArchiveError, such as a damaged block, ends this module's check with one finding and
    // skips the check for gone hours.
    try {
        record.readPeriodLines(module, {}, take);
        endHour();
    } catch (const Archive::ArchiveError& error) {
        findings.push_back("module " + module + ": " + error.what());
        return;
    }
    for (const auto& [missing, entry] : expected)
        findings.push_back(where(module, missing) + ": readings that audit entry " +
                           std::to_string(entry.entry) + " stored are gone");
}

void checkConflicts(Archive::Record& record, const std::string& module,
                    const std::map<long long, Expected>& expected, std::vector<std::string>& findings)
{
    // operator[] below gives an empty list for an import that has no conflicts left, so its digest
    // is that of nothing and differs from the kept one.
    std::map<long long, std::vector<Archive::Conflict>> byImport;
    for (Archive::Conflict& conflict : record.conflicts(module))
        byImport[conflict.importId].push_back(std::move(conflict));
    for (const auto& [import, entry] : expected)
        if (conflictsDigest(byImport[import]) != entry.digest)
            findings.push_back("module " + module + ": the conflicts of import " + std::to_string(import) +
                               " differ from those audit entry " + std::to_string(entry.entry) + " kept");
}

} // namespace

// Each conflict gives one line: its ISO time, its reason, each cell followed by ';', then a line
// feed. Order matters.
std::string conflictsDigest(const std::vector<Archive::Conflict>& conflicts)
{
    Sha256 hash;
    std::string line;
    for (const Archive::Conflict& conflict : conflicts) {
        line = ReadingTime::iso(conflict.time) + " " + conflict.reason + " ";
        for (const std::string& cell : conflict.cells)
            line += cell + ";";
        hash.add(line).add("\n");
    }
    return hexOf(hash.finish());
}

Verification verify(Archive::Record& record, const std::vector<std::string>& heads)
{
    Verification result;
    // Schema findings come first.
    result.findings = record.schemaFindings();
    ChainWalk walk;
    Ledger ledger;
    std::set<std::string> wanted(heads.begin(), heads.end());
    // The callback returns false at the first break, so the ledger holds only entries before it.
    record.auditEntries([&](const Entry& entry) {
        if (!walk.take(entry))
            return false;
        // Each head that matches the hash of an accepted entry is struck off.
        wanted.erase(entry.hash);
        note(ledger, entry, result.findings);
        return true;
    });
    result.entries = walk.entries();
    result.head = walk.head();
    if (walk.problem()) {
        result.findings.push_back(*walk.problem() + "; the readings were not checked against a broken chain");
    } else if (walk.entries() == 0) {
        result.findings.push_back(
            "the archive has no audit trail yet: an older Kestrova wrote it, and it gets "
            "one when this Kestrova first writes to it");
    } else {
        // Modules come both from the record and from the ledger, so a module whose readings were
        // all removed is still checked. The ledger's empty name, used for archive-wide entries, is
        // left out.
        std::set<std::string> modules;
        for (const Archive::ModuleSummary& module : record.modules())
            modules.insert(module.module);
        for (const auto& [module, hours] : ledger.hours)
            if (!module.empty())
                modules.insert(module);
        for (const std::string& module : modules) {
            checkReadings(record, module, ledger.hours[module], result.findings);
            checkConflicts(record, module, ledger.conflicts[module], result.findings);
        }
    }
    // With a broken chain, the heads left may lie past the break, so a single finding covers them.
    // Otherwise each unmatched head is named.
    if (walk.problem() && !wanted.empty())
        result.findings.push_back("the heads given could not all be checked past the broken entry");
    else
        for (const std::string& head : wanted)
            result.findings.push_back(
                "the head " + head +
                " is no entry of this chain: the trail was rewritten after it was printed");
    return result;
}

} // namespace Audit
