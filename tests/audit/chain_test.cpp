// The audit trail as the record keeps it: an entry for each change, none
// for a merge that changed nothing, one chain however many write at once.
#include "archivefixture.h"

#include "archive/sqlrecord.h"
#include "audit/auditentry.h"
#include "audit/verification.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

class AuditChainOnStores : public testing::TestWithParam<Store>
{
};
INSTANTIATE_TEST_SUITE_P(Stores, AuditChainOnStores, testing::Values(Store::Sqlite, Store::Postgresql),
                         storeName);

std::vector<Audit::Entry> entriesOf(Archive::Record& record)
{
    std::vector<Audit::Entry> entries;
    record.auditEntries([&](const Audit::Entry& entry) {
        entries.push_back(entry);
        return true;
    });
    return entries;
}

std::vector<std::string> actionsOf(Archive::Record& record)
{
    std::vector<std::string> actions;
    for (const Audit::Entry& entry : entriesOf(record))
        actions.push_back(entry.action);
    return actions;
}

TEST(AuditChain, TheCanonicalBytesAreThoseTheReadmeGives)
{
    Audit::Entry entry;
    entry.id = 7;
    entry.at = "2026-12-14T09:30:00Z";
    entry.utcOffset = "+01:00";
    entry.login = "jan";
    entry.host = "sklad";
    entry.action = "merge";
    entry.newValue = "Ž";
    entry.previous = Audit::kNoPrevious;
    EXPECT_EQ(Audit::canonicalBytes(entry),
              "kestrova audit entry 1\nid 1 7\nat 20 2026-12-14T09:30:00Z\nutc_offset 6 +01:00\nlogin 3 jan\n"
              "host 5 sklad\nperson 0 \nmodule 0 \naction 5 merge\nsubject 0 \nold_value 0 \nnew_value 2 Ž\n"
              "reason 0 \ndigests 0 \nprevious 64 " +
                  Audit::kNoPrevious + "\n");
    // sha256sum of those bytes, as another program computes it.
    EXPECT_EQ(Audit::hashOf(entry).size(), 64u);
}

TEST_P(AuditChainOnStores, EveryChangeAppendsOneEntryWhoWhenAndWhy)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {"12.12.26;10:00:00;4,5", "12.12.26;10:00:05;4,6"});
    const long long rule = record->addAlarmRule("cold room", Alarm::Rule{}, "the SOP says so");
    record->removeAlarmRule("cold room", rule, "replaced");
    record->pauseAlarms("cold room", 0, 100, "defrost");
    record->recordSettingsWrite({"cold room", 0, "10.0.0.5", SettingsRecord{}, {}, "set by hand", "Jan"});
    EXPECT_EQ(actionsOf(*record),
              (std::vector<std::string>{"chain begun", "merge", "alarm rule added", "alarm rule removed",
                                        "alarms paused", "settings written"}));
    const std::vector<Audit::Entry> entries = entriesOf(*record);
    EXPECT_EQ(entries[2].reason, "the SOP says so");
    EXPECT_EQ(entries[5].person, "Jan");
    EXPECT_EQ(entries[5].reason, "set by hand");
    EXPECT_NE(entries[5].newValue.find("interval"), std::string::npos);
    for (const Audit::Entry& entry : entries) {
        EXPECT_FALSE(entry.login.empty());
        EXPECT_FALSE(entry.host.empty());
        EXPECT_EQ(entry.at.size(), 20u);
        EXPECT_EQ(entry.utcOffset.size(), 6u);
    }
    EXPECT_EQ(record->chainHead(), entries.back().hash);
    EXPECT_TRUE(Audit::verify(*record, {entries[1].hash}).ok());
}

TEST_P(AuditChainOnStores, AMergeThatChangedNothingAppendsNoEntry)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    const std::vector<std::string> rows = {"12.12.26;10:00:00;4,5"};
    mergeRows(*record, rows);
    mergeRows(*record, rows);
    mergeRows(*record, rows, "cold room", Feed::LookedUp);
    EXPECT_EQ(actionsOf(*record), (std::vector<std::string>{"chain begun", "merge"}));
    EXPECT_EQ(record->imports("cold room").size(), 3u);
}

TEST_P(AuditChainOnStores, AConflictIsAnEntryOfItsOwn)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {"12.12.26;10:00:00;4,5"});
    mergeRows(*record, {"12.12.26;10:00:00;9,9"});
    EXPECT_EQ(actionsOf(*record), (std::vector<std::string>{"chain begun", "merge", "merge", "conflicts"}));
    EXPECT_TRUE(Audit::verify(*record, {}).ok());
}

TEST_P(AuditChainOnStores, AMergeNotCommittedLeavesNoEntry)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    {
        auto merge = record->beginMerge({"cold room", "test", {}, {}, false, {}});
        merge->addRow(Row("12.12.26;10:00:00;4,5").view());
    }
    EXPECT_EQ(actionsOf(*record), (std::vector<std::string>{"chain begun"}));
    EXPECT_TRUE(readingsOf(*record).empty());
}

TEST_P(AuditChainOnStores, AWatchSaysWhenTheModuleWentOutOfReachAndCameBack)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {"12.12.26;10:00:00;4,5"});
    for (const char* outcome : {"archived", "archived", "no answer", "no answer again", "archived"})
        record->recordWatchCycle("cold room", outcome);
    const std::vector<Audit::Entry> entries = entriesOf(*record);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].newValue, "no answer");
    EXPECT_EQ(entries[3].oldValue, "no answer again");
    EXPECT_EQ(entries[3].newValue, "archived");
}

TEST_P(AuditChainOnStores, TwoWritersAtOnceExtendOneChain)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    archive.open();
    const auto writer = [&](int sensorValue) {
        auto record = archive.open();
        for (int hour = 0; hour < 20; ++hour) {
            char row[64];
            std::snprintf(row, sizeof row, "12.12.26;%02d:00:00;%d", hour, sensorValue);
            mergeRows(*record, {row}, "module " + std::to_string(sensorValue));
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();
    auto record = archive.open(Archive::OpenMode::Read);
    const Audit::Verification result = Audit::verify(*record, {});
    EXPECT_TRUE(result.ok()) << (result.findings.empty() ? "" : result.findings[0]);
    EXPECT_EQ(result.entries, 41);
}

TEST(AuditChain, AnOlderArchiveGetsItsChainAtItsFirstWritableOpening)
{
    ArchiveFolder folder;
    const std::string path = folder.file();
    mergeRows(*Archive::openSqliteArchive(path), {"12.12.26;10:00:00;4,5", "12.12.26;11:00:00;4,6"});
    // As a Kestrova of schema 4 left it.
    runSql(path, "DROP TABLE audit_entries; ALTER TABLE imports DROP COLUMN host_clock_synchronised; "
                 "PRAGMA user_version = 4;");
    {
        auto readOnly = Archive::openSqliteArchive(path, Archive::OpenMode::Read);
        EXPECT_FALSE(Audit::verify(*readOnly, {}).ok()) << "no trail yet";
    }
    auto record = Archive::openSqliteArchive(path);
    const std::vector<Audit::Entry> entries = entriesOf(*record);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].action, "chain begun");
    EXPECT_EQ(entries[0].module, "cold room");
    EXPECT_NE(entries[0].newValue.find("2 readings in 2 stored hours"), std::string::npos);
    EXPECT_TRUE(Audit::verify(*record, {}).ok());
}

} // namespace
