/*
 * Checks entries one at a time, in the order given, against the last accepted id and hash. The
 * first failure is kept, and from then on every call returns false without looking at its entry.
 */
#include "audit/chainwalk.h"

namespace Audit
{

bool ChainWalk::take(const Entry& entry)
{
    if (m_problem)
        return false;
    const std::string number = "audit entry " + std::to_string(entry.id);
    // The hash is checked first, so a changed entry is reported as changed rather than as out of
    // place. Since m_lastId starts at 0, the first entry must have id 1.
    if (hashOf(entry) != entry.hash)
        m_problem = number + " (" + entry.action + ", " + entry.at +
                    ") was changed after it was recorded: its fields no longer give its hash";
    else if (entry.id != m_lastId + 1)
        m_problem = number + " follows entry " + std::to_string(m_lastId) + ": entry " +
                    std::to_string(m_lastId + 1) + " is missing";
    else if (entry.previous != m_previous)
        m_problem = number + " (" + entry.action + ", " + entry.at + ") does not follow entry " +
                    std::to_string(m_lastId) + ": the chain was rewritten or an entry was put in";
    if (m_problem)
        return false;
    // Only accepted entries move the chain forward.
    m_previous = entry.hash;
    m_head = entry.hash;
    m_lastId = entry.id;
    ++m_entries;
    return true;
}

} // namespace Audit
