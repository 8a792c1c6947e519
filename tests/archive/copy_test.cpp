// An archive copied between the two stores, both ways: every row as it
// was, exports byte for byte, and the audit chain verifying on the copy
// with one entry more that says whence it came.
#include "archive/archivecopy.h"
#include "archive/sqlrecord.h"
#include "archivefixture.h"
#include "audit/verification.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// The same fridge settings go with every download and are the settings the settings write records.
const SettingsRecord kFridge{1, 3, 26, 6, 0, 0, 4, 60, {2, 8, 0, 0, 0, 0, 0, 0}};

// T1 readings a minute apart from `hour`:`minute`, carrying past 59 into the next hour: hour 6
// with minute 20 and 30 values gives 06:20 to 06:49.
std::vector<std::string> minutes(int hour, const std::vector<const char*>& t1, int minute = 0)
{
    std::vector<std::string> rows;
    for (const char* value : t1) {
        char row[64];
        std::snprintf(row, sizeof row, "01.03.26;%02d:%02d:00;%s;;;;;;;", hour + minute / 60, minute % 60,
                      value);
        rows.push_back(row);
        ++minute;
    }
    return rows;
}

// Merges the rows as one download of the fridge and drops the counts.
void download(Archive::Record& record, const std::vector<std::string>& rows)
{
    auto merge = record.beginMerge({"fridge", "10.0.0.5", kFridge, 3, false, true});
    for (const std::string& row : rows)
        merge->addRow(Row(row).view());
    merge->commit();
}

// Something of every table: readings, a conflict, a settings write, rules,
// alarms with an acknowledgement, a pause, a notice, a watch's cycle, a report.
void fill(Archive::Record& record)
{
    // Twenty readings, 06:00 to 06:19, written with a decimal comma.
    download(record, minutes(6, std::vector<const char*>(20, "5,0")));
    Alarm::Rule above;
    above.kind = Alarm::Kind::Above;
    above.sensor = 1;
    above.threshold = 6.1;
    // 0.1 + 0.2 as a double, one unit past 0.3; the rules print with %.17g below, so a copy that
    // rounded it would not compare equal.
    above.hysteresis = 0.30000000000000004;
    record.addAlarmRule("fridge", above, "vaccines");
    // A second rule, removed at once: it leaves the rule list but takes id 2, so the copy's next
    // rule gets 3.
    const long long removed = record.addAlarmRule("fridge", above, "twice");
    record.removeAlarmRule("fridge", removed, "typed twice");
    record.pauseAlarms("fridge", 0, 60, "defrost");
    // Thirty warm readings, 06:20 to 06:49, whose alarm is acknowledged and noticed below.
    download(record, minutes(6, std::vector<const char*>(30, "9,25"), 20));
    download(record, minutes(6, {"1"}, 0)); // differs from the archived 06:00: a conflict
    // Module time one hour past the settings' clock.
    record.recordSettingsWrite(
        {"fridge", *Archive::clockOf(kFridge) + 3600, "10.0.0.5", kFridge, {}, "test", ""});
    const std::vector<Archive::AlarmEvent> events = record.alarmEvents("fridge");
    ASSERT_FALSE(events.empty());
    record.acknowledgeAlarm(events[0].id, "Jana Nováková", "door closed");
    record.recordAlarmNotice(events[0].id, "mail", Alarm::Notice::Raised);
    record.recordWatchCycle("fridge", Archive::kWatchArchived);
    // A second module, so the copy counts two modules and 20 + 30 + 1 = 51 readings; the
    // conflicting 06:00 is not added.
    mergeRows(record, {"02.03.26;10:00:00;21,5"}, "office");
}

std::string exportOf(Archive::Record& record, const std::string& module)
{
    std::string out;
    // An empty period reads the whole module, and the pieces are joined as the export file would
    // hold them.
    record.readPeriodLines(module, {}, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

// Everything the record answers, as text, but the copy's own last audit entry.
std::string everything(Archive::Record& record, bool dropLastEntry)
{
    std::string text;
    for (const Archive::ModuleSummary& m : record.modules()) {
        text += m.module + " " + std::to_string(m.readings) + " " + m.lastWatchOutcome + "\n" +
                exportOf(record, m.module);
        for (const Archive::ImportEntry& i : record.imports(m.module))
            text +=
                std::to_string(i.id) + i.importedAt + i.source.origin + std::to_string(i.counts.added) + "\n";
        for (const Archive::Conflict& c : record.conflicts(m.module))
            text += std::to_string(c.importId) + c.cells[2] + c.archived[2] + "\n";
        for (const Archive::SettingsWrite& w : record.settingsWrites(m.module))
            text += w.writtenAt + w.origin + std::to_string(w.moduleTime) + "\n";
        for (const Archive::AlarmRuleEntry& r : record.alarmRules(m.module)) {
            char threshold[64];
            std::snprintf(threshold, sizeof threshold, "%.17g %.17g", r.rule.threshold, r.rule.hysteresis);
            text += std::to_string(r.id) + threshold + r.reason + "\n";
        }
        for (const Archive::AlarmEvent& e : record.alarmEvents(m.module))
            text += std::to_string(e.id) + e.rule + (e.acknowledgement ? e.acknowledgement->comment : "-") +
                    (e.paused ? " paused\n" : "\n");
        for (const Archive::AlarmNoticeEntry& n : record.alarmNotices(m.module))
            text += std::to_string(n.eventId) + n.channel + n.sentAt + "\n";
        for (const Archive::AlarmPause& p : record.alarmPauses(m.module))
            text += std::to_string(p.id) + p.reason + "\n";
    }
    std::vector<Audit::Entry> entries;
    record.auditEntries([&entries](const Audit::Entry& entry) {
        entries.push_back(entry);
        return true;
    });
    // The copy's last entry is the one the copy itself adds; without it both chains should match
    // hash for hash.
    if (dropLastEntry)
        entries.pop_back();
    for (const Audit::Entry& entry : entries)
        text += entry.hash + "\n";
    return text;
}

using Route = std::tuple<Store, Store>;
class Copy : public testing::TestWithParam<Route>
{
};

TEST_P(Copy, KeepsEveryRowAndTheChainVerifiesOnTheCopy)
{
    const auto [fromStore, toStore] = GetParam();
    // A route with PostgreSQL on either end needs the test server.
    SKIP_WITHOUT(fromStore);
    SKIP_WITHOUT(toStore);
    StoreArchive from(fromStore);
    fill(*from.open());
    StoreArchive to(toStore);
    // The fixture's SQLite file must not exist for a copy target; for PostgreSQL the location is a
    // URI, no such file exists, and nothing is removed.
    std::filesystem::remove(to.location());
    auto source = from.open(Archive::OpenMode::Read);
    {
        // The target is closed at the end of this block, before the copy is opened to read.
        auto target = Archive::createCopyTarget(to.location());
        const Archive::CopyCounts counts =
            Archive::copyArchive(static_cast<Archive::SqlRecord&>(*source), *target, "the source");
        EXPECT_EQ(counts.modules, 2);
        EXPECT_EQ(counts.readings, 51);
    }
    auto copy = to.open();
    EXPECT_EQ(everything(*copy, true), everything(*source, false));
    // The copy's chain must verify and still hold the source's head.
    const Audit::Verification verified = Audit::verify(*copy, {source->chainHead()});
    EXPECT_TRUE(verified.ok()) << (verified.findings.empty() ? "" : verified.findings[0]);
    std::vector<Audit::Entry> entries;
    copy->auditEntries([&entries](const Audit::Entry& entry) {
        entries.push_back(entry);
        return true;
    });
    EXPECT_EQ(entries.back().action, Audit::Action::kCopied);
    EXPECT_EQ(entries.back().subject, "the source");

    // The copy goes on as an archive: a merge, new ids past the copied ones.
    download(*copy, minutes(7, {"5,5"}));
    Alarm::Rule below;
    below.kind = Alarm::Kind::Below;
    below.sensor = 1;
    // Ids go on from the copied ones: 1 and 2 were taken by the source's rules.
    EXPECT_EQ(copy->addAlarmRule("fridge", below, "after the copy"), 3);
    EXPECT_GT(copy->imports("fridge").back().id, source->imports("fridge").back().id);
    EXPECT_TRUE(Audit::verify(*copy, {}).ok());
    // A copy goes only into a new file or an empty database.
    EXPECT_THROW(Archive::createCopyTarget(to.location()), Archive::ArchiveError);
}

// PostgreSQL to PostgreSQL is not among the routes.
INSTANTIATE_TEST_SUITE_P(
    Stores, Copy,
    testing::Values(Route{Store::Sqlite, Store::Postgresql}, Route{Store::Postgresql, Store::Sqlite},
                    Route{Store::Sqlite, Store::Sqlite}),
    [](const testing::TestParamInfo<Route>& info) {
        // The same names storeName gives to a single store.
        const auto name = [](Store s) { return s == Store::Sqlite ? "sqlite" : "postgresql"; };
        return std::string(name(std::get<0>(info.param))) + "_to_" + name(std::get<1>(info.param));
    });

} // namespace
