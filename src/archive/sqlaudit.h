#pragma once

#include "archive/sqldb.h"
#include "audit/auditentry.h"

#include <functional>
#include <string>
#include <vector>

// The audit trail in the archive file: the audit_entries table, appended to
// inside the transaction of the change it records, so that a change and its
// entry are kept together or not at all, and two writers (whose
// transactions SQLite takes one after the other) extend one chain.
namespace Archive::SqlAudit
{

// Appends the entry inside the caller's write transaction: its id, who,
// when (unless given), the previous hash and its own are filled in.
Audit::Entry append(SqlDb& db, Audit::Entry entry);

// Every entry, oldest first; take returns false to stop.
void forEach(SqlDb& db, const std::function<bool(const Audit::Entry&)>& take);
// The newest entry's hash; empty when there is none.
std::string head(SqlDb& db);

// The digest lines (hourdigests.h) of the module's stored hours given in
// ascending order, a damaged block left out.
std::string hourDigests(SqlDb& db, long long moduleId, const std::string& module,
                        const std::vector<long long>& hours);

// A file written before the trail gets its chain: one entry for each
// module with the digests of its stored hours (one for an archive without
// modules), saying what it held.
void beginChain(SqlDb& db);

} // namespace Archive::SqlAudit
