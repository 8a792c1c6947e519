// Whatever is changed in the file afterwards, with the sqlite3 shell or
// any other program, verify finds and names.
#include "archivefixture.h"

#include "archive/sqlrecord.h"
#include "audit/auditentry.h"
#include "audit/hourdigests.h"
#include "audit/verification.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

namespace
{

const std::vector<std::string> kRows = {"12.12.26;10:00:00;4,5", "12.12.26;10:00:05;4,6",
                                        "12.12.26;11:00:00;4,7"};

// The archive under test: two hours and a conflict; beside it a file whose
// blocks hold other readings of the same hours and one more hour, for
// blocks copied in with their checksums as a careful editor would.
struct Tampered {
    ArchiveFolder folder;
    std::string path = folder.file("archive.sqlite");
    std::string other = folder.file("other.sqlite");
    std::string headBefore;

    Tampered()
    {
        auto record = Archive::openSqliteArchive(path);
        mergeRows(*record, kRows);
        mergeRows(*record, {"12.12.26;10:00:00;9,9"});
        headBefore = record->chainHead();
        mergeRows(*Archive::openSqliteArchive(other), {"12.12.26;10:00:00;4,5", "12.12.26;10:00:05;5,6",
                                                       "12.12.26;11:00:00;4,7", "12.12.26;12:00:00;4,8"});
    }
    void copyBlocks(const char* where)
    {
        runSql(path, ("ATTACH '" + other +
                      "' AS other; INSERT OR REPLACE INTO blocks SELECT * FROM other.blocks " + where + ";")
                         .c_str());
    }
};

Audit::Verification verifyFile(const std::string& path, const std::vector<std::string>& heads = {})
{
    auto record = Archive::openSqliteArchive(path, Archive::OpenMode::Inspect);
    return Audit::verify(*record, heads);
}

std::string allOf(const Audit::Verification& result)
{
    std::string text;
    for (const std::string& finding : result.findings)
        text += finding + "\n";
    return text;
}

// Hour 10:00 of 12.12.26 as the archive counts hours.
const long long kTenOClock = ReadingTime::daysFromCivil(2026, 12, 12) * 24 + 10;
std::string blockWhere(long long hour)
{
    return "WHERE id = " + std::to_string((1ll << 32) | hour);
}

struct Tampering {
    const char* name;
    std::function<void(Tampered&)> apply;
    const char* found;
};

const Tampering kTamperings[] = {
    {"a_reading_s_cell", [](Tampered& t) { t.copyBlocks(blockWhere(kTenOClock).c_str()); },
     "module cold room, hour 2026-12-12 10:00: the readings differ from those audit entry 2 stored"},
    {"a_block_removed",
     [](Tampered& t) { runSql(t.path, ("DELETE FROM blocks " + blockWhere(kTenOClock + 1)).c_str()); },
     "module cold room, hour 2026-12-12 11:00: readings that audit entry 2 stored are gone"},
    {"a_block_put_in", [](Tampered& t) { t.copyBlocks(blockWhere(kTenOClock + 2).c_str()); },
     "module cold room, hour 2026-12-12 12:00: readings that no audit entry stored"},
    {"an_entry_s_reason_edited",
     [](Tampered& t) {
         runSql(t.path, "DROP TRIGGER audit_entries_never_change; "
                        "UPDATE audit_entries SET reason = 'nothing happened' WHERE id = 2;");
     },
     "audit entry 2 (merge"},
    {"an_entry_deleted_with_the_triggers_dropped",
     [](Tampered& t) {
         runSql(t.path, "DROP TRIGGER audit_entries_never_go; DELETE FROM audit_entries WHERE id = 3;");
     },
     "audit entry 4 follows entry 2: entry 3 is missing"},
    {"a_conflict_removed", [](Tampered& t) { runSql(t.path, "DELETE FROM conflicts;"); },
     "module cold room: the conflicts of import 2 differ from those audit entry 4 kept"},
};

class Tamperings : public ::testing::TestWithParam<Tampering>
{
};

TEST_P(Tamperings, VerifyFindsAndNamesIt)
{
    Tampered archive;
    ASSERT_TRUE(verifyFile(archive.path).ok()) << allOf(verifyFile(archive.path));
    GetParam().apply(archive);
    const Audit::Verification result = verifyFile(archive.path);
    EXPECT_NE(allOf(result).find(GetParam().found), std::string::npos) << allOf(result);
}

INSTANTIATE_TEST_SUITE_P(Cases, Tamperings, ::testing::ValuesIn(kTamperings),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole chain written anew after an edit, its triggers put back: only
// a head printed before (a report's) shows it.
void rewriteChain(const std::string& path, const std::function<void(Audit::Entry&)>& edit)
{
    std::vector<Audit::Entry> entries;
    Archive::openSqliteArchive(path, Archive::OpenMode::Read)->auditEntries([&](const Audit::Entry& entry) {
        entries.push_back(entry);
        return true;
    });
    std::string previous = Audit::kNoPrevious;
    std::string sql = "DROP TRIGGER audit_entries_never_change;";
    for (Audit::Entry& entry : entries) {
        edit(entry);
        entry.previous = previous;
        entry.hash = Audit::hashOf(entry);
        previous = entry.hash;
        char* quoted = sqlite3_mprintf("UPDATE audit_entries SET digests = %Q, previous = 'x%lld', hash = %Q "
                                       "WHERE id = %lld;",
                                       entry.digests.c_str(), entry.id, entry.hash.c_str(), entry.id);
        sql += quoted;
        sqlite3_free(quoted);
    }
    for (const Audit::Entry& entry : entries) {
        char* quoted = sqlite3_mprintf("UPDATE audit_entries SET previous = %Q WHERE id = %lld;",
                                       entry.previous.c_str(), entry.id);
        sql += quoted;
        sqlite3_free(quoted);
    }
    sql += "CREATE TRIGGER audit_entries_never_change BEFORE UPDATE ON audit_entries\n"
           "    BEGIN SELECT RAISE(ABORT, 'audit entries are never changed'); END;";
    runSql(path, sql.c_str());
}

TEST(Tampering, AChainRewrittenWholeAfterAnEditFailsAnEarlierHead)
{
    Tampered archive;
    archive.copyBlocks(blockWhere(kTenOClock).c_str());
    std::string lines;
    Archive::openSqliteArchive(archive.path, Archive::OpenMode::Read)
        ->readPeriodLines("cold room", {kTenOClock * 3600, kTenOClock * 3600 + 3599},
                          [&](std::string_view piece) { lines.append(piece); });
    const std::string forged = Audit::hourDigest("cold room", lines);
    rewriteChain(archive.path, [&](Audit::Entry& entry) {
        const std::size_t at = entry.digests.find("2026-12-12 10:00 ");
        if (at != std::string::npos)
            entry.digests.replace(at + 17, 64, forged);
    });
    EXPECT_TRUE(verifyFile(archive.path).ok()) << allOf(verifyFile(archive.path));
    const Audit::Verification result = verifyFile(archive.path, {archive.headBefore});
    EXPECT_NE(allOf(result).find("the head " + archive.headBefore + " is no entry of this chain"),
              std::string::npos)
        << allOf(result);
}

TEST(Tampering, ABrokenChainStillOpensAndSaysWhere)
{
    Tampered archive;
    runSql(archive.path, "DROP TRIGGER audit_entries_never_change; "
                         "UPDATE audit_entries SET new_value = 'x' WHERE id = 2;"
                         "CREATE TRIGGER audit_entries_never_change BEFORE UPDATE ON audit_entries\n"
                         "    BEGIN SELECT RAISE(ABORT, 'audit entries are never changed'); END;");
    auto record = Archive::openSqliteArchive(archive.path, Archive::OpenMode::Read);
    ASSERT_TRUE(record->chainProblem());
    EXPECT_NE(record->chainProblem()->find("audit entry 2"), std::string::npos);
    EXPECT_EQ(readingsOf(*record).size(), 3u);
}

} // namespace
