#pragma once

#include "archive/record.h"
#include "audit/auditentry.h"

#include <optional>
#include <string>
#include <vector>

// A report file bound to the audit trail: the entry of its writing and those
// of its signatures each end with the SHA-256 of the file's bytes, so that
// a file can be looked up by its digest and one changed afterwards is not
// found. No keys or certificates: the chain is the binding.
namespace Audit
{

// What a signature means; printed on the report in Czech.
enum class Meaning { Reviewed, Approved };
// "reviewed", "approved"; "Zkontroloval", "Schválil".
const char* meaningName(Meaning meaning);
const char* meaningCzech(Meaning meaning);
std::optional<Meaning> meaningNamed(const std::string& name);

// "report written" of `file` (the module, its period and format in `what`).
Entry reportWritten(const std::string& module, const std::string& file, const std::string& what,
                    const std::string& digest);
// "report signed" of `file` by `signer`; the caller sets `at` and `utcOffset`
// to the time printed in the signature block.
Entry reportSigned(const std::string& module, const std::string& file, const std::string& signer,
                   Meaning meaning, const std::string& digest);

// The "SHA-256 <hex>" an entry's new value ends with, if any.
std::optional<std::string> boundDigest(const Entry& entry);

struct FileEntries {
    std::vector<Entry> written;
    std::vector<Entry> signatures;
};
// The entries bound to a file of this digest.
FileEntries entriesOfFile(Archive::Record& record, const std::string& digest);

} // namespace Audit
