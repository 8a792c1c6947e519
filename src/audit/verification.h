#pragma once

#include "archive/record.h"

#include <string>
#include <vector>

// Checks a record against its audit trail: the chain of entries, then every
// stored hour of readings against the digest of the last entry that stored
// it, the conflicts against the entries that kept them, and heads printed
// earlier (a report's, an e-mail's) against the chain. It only reads.
namespace Audit
{

struct Verification {
    long long entries = 0;
    std::string head;
    // What does not match, each a sentence naming the entry, module or hour;
    // empty when everything does.
    std::vector<std::string> findings;
    bool ok() const { return findings.empty(); }
};

Verification verify(Archive::Record& record, const std::vector<std::string>& heads);

// The digest a conflicts entry keeps of the conflicts its merge stored: SHA-256
// over a line for each, in the order given: its time ("2026-12-13T10:00:05"),
// a space, its reason (empty when its cells differ), a space, its cells each
// followed by ';', a line feed.
std::string conflictsDigest(const std::vector<Archive::Conflict>& conflicts);

} // namespace Audit
