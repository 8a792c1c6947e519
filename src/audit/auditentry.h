#pragma once

#include <string>

// One entry of the audit trail: a change to the record, who made it, when
// and why. Entries form a chain: each one's hash covers its own fields and
// the hash of the entry before it, so that an entry changed, removed or put
// in afterwards breaks every hash after it.
namespace Audit
{

// What an entry says was done; the trail keeps these words.
namespace Action
{
inline constexpr const char* kChainBegun = "chain begun";
inline constexpr const char* kMerge = "merge";
inline constexpr const char* kConflicts = "conflicts";
inline constexpr const char* kSettingsWritten = "settings written";
inline constexpr const char* kRuleAdded = "alarm rule added";
inline constexpr const char* kRuleRemoved = "alarm rule removed";
inline constexpr const char* kAcknowledged = "alarm acknowledged";
inline constexpr const char* kPaused = "alarms paused";
inline constexpr const char* kWatch = "watch";
inline constexpr const char* kClock = "clock";
inline constexpr const char* kReportWritten = "report written";
inline constexpr const char* kReportSigned = "report signed";
inline constexpr const char* kCopied = "archive copied";
} // namespace Action

struct Entry {
    long long id = 0;
    // UTC, "YYYY-MM-DDTHH:MM:SSZ", and the computer's offset from UTC then, "+01:00".
    std::string at;
    std::string utcOffset;
    // The computer's login and host that made the change.
    std::string login;
    std::string host;
    // The person's name where one was given (an acknowledgement's, a signer's).
    std::string person;
    // The module it concerns; empty for the archive as a whole.
    std::string module;
    std::string action;
    // What within the module: "import 12", "alarm 3", "rule 2", a file's name.
    std::string subject;
    std::string oldValue;
    std::string newValue;
    std::string reason;
    // A merge's digests of the hours it stored (hourdigests.h), one a line.
    std::string digests;
    // The hashes, as 64 hexadecimal digits: the entry before (64 zeros for
    // the first) and this one's.
    std::string previous;
    std::string hash;
};

// The previous hash of the first entry.
inline const std::string kNoPrevious(64, '0');

// The bytes an entry's hash is taken over. The README gives them, so that
// another program can check a chain: the line "kestrova audit entry 1", then
// each field (id, at, utc_offset, login, host, person, module, action,
// subject, old_value, new_value, reason, digests, previous) as its name, a
// space, its length in bytes in decimal, a space, its bytes and a line feed.
std::string canonicalBytes(const Entry& entry);
// SHA-256 of canonicalBytes, as 64 hexadecimal digits.
std::string hashOf(const Entry& entry);

} // namespace Audit
