#include "archive/sqlaudit.h"

#include "archive/blockcodec.h"
#include "archive/hourlines.h"
#include "archive/storedblock.h"
#include "audit/auditidentity.h"
#include "audit/hourdigests.h"

#include <algorithm>
#include <string_view>

namespace Archive::SqlAudit
{
namespace
{

constexpr const char* kColumns =
    "SELECT id, at, utc_offset, login, host, person, module, action, subject, old_value, new_value, reason, "
    "digests, previous, hash FROM audit_entries";

Audit::Entry entryFrom(const SqlStatement& row)
{
    Audit::Entry entry;
    entry.id = row.integer(0);
    entry.at = row.text(1);
    entry.utcOffset = row.text(2);
    entry.login = row.text(3);
    entry.host = row.text(4);
    entry.person = row.text(5);
    entry.module = row.text(6);
    entry.action = row.text(7);
    entry.subject = row.text(8);
    entry.oldValue = row.text(9);
    entry.newValue = row.text(10);
    entry.reason = row.text(11);
    entry.digests = row.text(12);
    entry.previous = row.text(13);
    entry.hash = row.text(14);
    return entry;
}

} // namespace

Audit::Entry append(SqlDb& db, Audit::Entry entry)
{
    db.lockChain();
    SqlStatement last(db, "SELECT id, hash FROM audit_entries ORDER BY id DESC LIMIT 1");
    entry.id = 1;
    entry.previous = Audit::kNoPrevious;
    if (last.step()) {
        entry.id = last.integer(0) + 1;
        entry.previous = last.text(1);
    }
    Audit::stamp(entry);
    entry.hash = Audit::hashOf(entry);
    SqlStatement insert(db, "INSERT INTO audit_entries(id, at, utc_offset, login, host, person, module, "
                            "action, subject, old_value, new_value, reason, digests, previous, hash) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, entry.id).bind(2, entry.at).bind(3, entry.utcOffset).bind(4, entry.login);
    insert.bind(5, entry.host).bind(6, entry.person).bind(7, entry.module).bind(8, entry.action);
    insert.bind(9, entry.subject).bind(10, entry.oldValue).bind(11, entry.newValue).bind(12, entry.reason);
    // A year's merge holds 700 kB of digests: bound without a copy.
    insert.bindUnchanging(13, entry.digests).bind(14, entry.previous).bind(15, entry.hash);
    insert.run();
    return entry;
}

void forEach(SqlDb& db, const std::function<bool(const Audit::Entry&)>& take)
{
    SqlStatement rows(db, (std::string(kColumns) + " ORDER BY id").c_str());
    while (rows.step())
        if (!take(entryFrom(rows)))
            break;
    db.checkSnapshot();
}

std::string head(SqlDb& db)
{
    SqlStatement last(db, "SELECT hash FROM audit_entries ORDER BY id DESC LIMIT 1");
    return last.step() ? last.text(0) : std::string();
}

std::string hourDigests(SqlDb& db, long long moduleId, const std::string& module,
                        const std::vector<long long>& hours)
{
    // A year's merge stores 8,760 hours: the lines are written as they are
    // hashed, in the order given, which is the hours' order.
    SqlStatement load(db, "SELECT readings, crc, data FROM blocks WHERE id = ?");
    std::string text;
    text.reserve(hours.size() * 82);
    std::string lines;
    for (long long hour : hours) {
        long long count = 0;
        if (storedHourLines(load, moduleId, hour, lines, count))
            Audit::appendDigestLine(text, hour, Audit::hourDigest(module, lines));
    }
    return text;
}

namespace
{

std::vector<long long> storedHours(SqlDb& db, long long moduleId)
{
    SqlStatement ids(db, "SELECT id FROM blocks WHERE id BETWEEN ? AND ? ORDER BY id");
    ids.bind(1, blockId(moduleId, 0)).bind(2, blockId(moduleId, 0xFFFFFFFFll));
    std::vector<long long> hours;
    while (ids.step())
        hours.push_back(ids.integer(0) & 0xFFFFFFFFll);
    return hours;
}

} // namespace

void beginChain(SqlDb& db)
{
    SqlStatement modules(db, "SELECT id, name, readings FROM modules ORDER BY id");
    bool any = false;
    while (modules.step()) {
        any = true;
        Audit::Entry entry;
        entry.module = modules.text(1);
        entry.action = Audit::Action::kChainBegun;
        const std::vector<long long> hours = storedHours(db, modules.integer(0));
        entry.digests = hourDigests(db, modules.integer(0), entry.module, hours);
        const long long covered = (long long)std::count(entry.digests.begin(), entry.digests.end(), '\n');
        entry.newValue = std::to_string(modules.integer(2)) + " readings in " + std::to_string(hours.size()) +
                         " stored hours, written before the audit trail";
        if (covered != (long long)hours.size())
            entry.newValue +=
                "; " + std::to_string((long long)hours.size() - covered) + " damaged hours not covered";
        entry.reason = "the archive's first opening by a Kestrova that keeps an audit trail";
        append(db, entry);
    }
    if (any)
        return;
    Audit::Entry entry;
    entry.action = Audit::Action::kChainBegun;
    entry.newValue = "a new archive";
    append(db, entry);
}

} // namespace Archive::SqlAudit
