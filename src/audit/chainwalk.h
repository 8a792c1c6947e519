#pragma once

#include "audit/auditentry.h"

#include <optional>
#include <string>

// Follows an audit trail's entries, oldest first, and finds the first that
// does not belong to an unbroken chain: one whose fields no longer give its
// hash (changed afterwards), one that does not follow the entry before it
// (an entry removed or put in), one whose number skips.
namespace Audit
{

class ChainWalk
{
  public:
    // False from the first entry that breaks the chain on; problem() says which.
    bool take(const Entry& entry);
    long long entries() const { return m_entries; }
    // The last entry's hash that was found in order; empty before the first.
    const std::string& head() const { return m_head; }
    const std::optional<std::string>& problem() const { return m_problem; }

  private:
    std::string m_previous = kNoPrevious;
    long long m_lastId = 0;
    long long m_entries = 0;
    std::string m_head;
    std::optional<std::string> m_problem;
};

} // namespace Audit
