// Alarms as merges raise them: each download's new readings judged by the
// rules in force, from where the last merge left each rule.
#include "archive/sqlrecord.h"
#include "archivefixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

class Alarms : public testing::TestWithParam<Store>
{
};
INSTANTIATE_TEST_SUITE_P(Stores, Alarms, testing::Values(Store::Sqlite, Store::Postgresql), storeName);

// Read at 06:00 on 1 March 2026: T1 limits 2..8, a reading every 60 s.
const SettingsRecord kFridge{1, 3, 26, 6, 0, 0, 4, 60, {2, 8, 0, 0, 0, 0, 0, 0}};

// T1 readings a minute apart from `hh:mm` on 1 March 2026.
std::vector<std::string> minutes(int hour, int minute, const std::vector<const char*>& t1)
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

Archive::MergeCounts download(Archive::Record& record, const std::vector<std::string>& rows,
                              std::optional<SettingsRecord> settings = kFridge)
{
    auto merge = record.beginMerge({"fridge", "10.0.0.5", settings, 0, false});
    for (const std::string& row : rows)
        merge->addRow(Row(row).view());
    return merge->commit();
}

std::string describe(const Archive::AlarmEvent& event)
{
    std::string text = std::string(Alarm::kindName(event.kind)) + " T" + std::to_string(event.sensor) + " " +
                       ReadingTime::iso(event.start).substr(11) + " " +
                       ReadingTime::iso(event.raised).substr(11);
    text += event.cleared ? " " + ReadingTime::iso(*event.cleared).substr(11) : " -";
    if (event.extreme) {
        char extreme[16];
        std::snprintf(extreme, sizeof extreme, " %g", *event.extreme);
        text += extreme;
    }
    return text;
}

std::vector<std::string> eventsOf(Archive::Record& record)
{
    std::vector<std::string> out;
    for (const Archive::AlarmEvent& event : record.alarmEvents("fridge"))
        out.push_back(describe(event));
    return out;
}

// The default rule of T1's upper limit waits ten minutes; a door opened for
// five raises nothing, a warm spell across two downloads raises one alarm,
// cleared by the first reading half a degree back inside.
TEST_P(Alarms, DefaultRulesFollowTheLimitsAcrossDownloads)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record,
             minutes(6, 0, {"5.0", "9.0", "9.5", "9.1", "9.0", "9.0", "5.0", "5.0", "9.0", "9.0", "9.2"}));
    EXPECT_TRUE(eventsOf(*record).empty());
    const Archive::MergeCounts second = download(
        *record,
        minutes(6, 11, {"9.0", "9.0", "9.0", "9.0", "9.0", "9.0", "9.8", "9.0", "7.9", "7.5", "7.0"}));
    ASSERT_EQ(second.raisedAlarms.size(), 1u);
    ASSERT_EQ(second.clearedAlarms.size(), 1u);
    EXPECT_EQ(eventsOf(*record), std::vector<std::string>{"above T1 06:08:00 06:18:00 06:20:00 9.8"});

    // The same download again adds nothing and raises nothing.
    const Archive::MergeCounts again = download(
        *record,
        minutes(6, 11, {"9.0", "9.0", "9.0", "9.0", "9.0", "9.0", "9.8", "9.0", "7.9", "7.5", "7.0"}));
    EXPECT_TRUE(again.raisedAlarms.empty());
    EXPECT_EQ(record->alarmEvents().size(), 1u);
}

// A reading that came with other cells than the archived one is kept aside,
// never judged: the archived one stands.
TEST_P(Alarms, ConflictsAreNotJudged)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record, minutes(6, 0, {"5.0", "5.0"}));
    std::vector<std::string> rows = minutes(6, 0, {"30.0", "30.0"});
    const std::vector<std::string> later = minutes(6, 2, {"5.0"});
    rows.insert(rows.end(), later.begin(), later.end());
    const Archive::MergeCounts counts = download(*record, rows);
    EXPECT_EQ(counts.conflicts, 2);
    EXPECT_TRUE(eventsOf(*record).empty());
}

// An own rule replaces the default of its sensor and kind only; it judges
// what comes after it was set.
TEST_P(Alarms, AnOwnRuleReplacesTheDefaultOfItsKind)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record, minutes(6, 0, {"5.0", "12.0"}));
    Alarm::Rule above;
    above.sensor = 1;
    above.threshold = 10;
    const long long id = record->addAlarmRule("fridge", above, "vaccines moved out");
    EXPECT_THROW(record->addAlarmRule("freezer", above, "typo"), Archive::ArchiveError);
    download(*record, minutes(6, 2,
                              {"9.0", "11.0", "1.0", "1.0", "1.0", "1.0", "1.0", "1.0", "1.0", "1.0", "1.0",
                               "1.0", "1.0", "5.0"}));
    EXPECT_EQ(eventsOf(*record), (std::vector<std::string>{"above T1 06:03:00 06:03:00 06:04:00 11",
                                                           "below T1 06:04:00 06:14:00 06:15:00 1"}));
    const std::vector<Archive::AlarmRuleEntry> rules = record->alarmRules("fridge");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].reason, "vaccines moved out");
    EXPECT_FALSE(record->removeAlarmRule("fridge", id + 1, "no such rule"));
    EXPECT_TRUE(record->removeAlarmRule("fridge", id, "back in"));
    EXPECT_TRUE(record->alarmRules("fridge").empty());
}

TEST_P(Alarms, AnAcknowledgementIsKeptAsGiven)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    {
        auto record = archive.open();
        download(*record, minutes(6, 0, std::vector<const char*>(12, "9.0")));
        const std::vector<Archive::AlarmEvent> events = record->alarmEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_FALSE(events[0].cleared) << "an alarm stays raised until a reading is back inside";
        EXPECT_EQ(record->acknowledgeAlarm(events[0].id, "Jana Nováková", "door closed, goods checked"),
                  Archive::Acknowledging::Done);
        EXPECT_EQ(record->acknowledgeAlarm(events[0].id, "someone else", "again"),
                  Archive::Acknowledging::AlreadyAcknowledged);
        EXPECT_EQ(record->acknowledgeAlarm(events[0].id + 1, "x", "y"), Archive::Acknowledging::NoSuchAlarm);
    }
    const std::vector<Archive::AlarmEvent> events = archive.open(Archive::OpenMode::Read)->alarmEvents();
    ASSERT_TRUE(events[0].acknowledgement);
    EXPECT_EQ(events[0].acknowledgement->by, "Jana Nováková");
    EXPECT_EQ(events[0].acknowledgement->comment, "door closed, goods checked");
    EXPECT_EQ(events[0].acknowledgement->at.size(), 20u);
}

// A pause (a defrost) marks the alarms raised in it; a notice sent is kept
// with its alarm, across opening the archive again.
TEST_P(Alarms, PausedAlarmsAndSentNoticesAreKept)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    {
        auto record = archive.open();
        download(*record, minutes(6, 0, {"5.0"}));
        const ReadingTime::Seconds six = *ReadingTime::fromCells("01.03.26", "06:00:00");
        record->pauseAlarms("fridge", six + 60, six + 30 * 60, "defrost");
        EXPECT_THROW(record->pauseAlarms("freezer", six, six + 60, "typo"), Archive::ArchiveError);
        download(*record, minutes(6, 1, std::vector<const char*>(12, "9.0")));
        download(*record, minutes(6, 40, std::vector<const char*>(12, "1.0")));
        const std::vector<Archive::AlarmEvent> events = record->alarmEvents("fridge");
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].paused);
        EXPECT_FALSE(events[1].paused);
        record->recordAlarmNotice(events[1].id, "mail", Alarm::Notice::Raised);
    }
    auto record = archive.open();
    const std::vector<Archive::AlarmNoticeEntry> sent = record->alarmNotices("fridge");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].channel, "mail");
    EXPECT_EQ(sent[0].notice, Alarm::Notice::Raised);
    EXPECT_TRUE(Alarm::utcSeconds(sent[0].sentAt).has_value()) << sent[0].sentAt;
    EXPECT_EQ(record->alarmPauses("fridge").at(0).reason, "defrost");
}

// Silence is judged against the time now on the module's clock: nothing
// while the last reading is recent, one alarm once it is too old, cleared by
// the next reading that comes.
TEST_P(Alarms, SilenceIsRaisedByTimeAndClearedByAReading)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record, minutes(6, 0, {"5.0", "5.0"}));
    const ReadingTime::Seconds last = *ReadingTime::fromCells("01.03.26", "06:01:00");
    EXPECT_TRUE(record->checkAlarmTime("fridge", last + 3600, std::nullopt).raised.empty());
    const Archive::AlarmChanges silent = record->checkAlarmTime("fridge", last + 3601, std::nullopt);
    ASSERT_EQ(silent.raised.size(), 1u);
    EXPECT_TRUE(record->checkAlarmTime("fridge", last + 7200, std::nullopt).raised.empty()) << "raised once";
    EXPECT_TRUE(record->checkAlarmTime("nobody", last + 7200, std::nullopt).raised.empty());
    const Archive::MergeCounts back = download(*record, minutes(8, 0, {"5.0"}));
    EXPECT_EQ(back.clearedAlarms, silent.raised);
    EXPECT_EQ(eventsOf(*record), std::vector<std::string>{"silence T0 06:01:00 07:01:01 08:00:00"});
}

// Files of older days imported after the module's downloads: their readings
// are judged once, from no state, and their alarms are historic; the rules'
// own evaluation goes on from where it stood, and nothing is judged twice.
TEST_P(Alarms, OlderReadingsImportedLaterRaiseHistoricAlarmsOnce)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record, minutes(8, 0, {"9.0", "9.0"}));
    std::vector<const char*> warm(12, "9.0");
    warm.push_back("5.0");
    const Archive::MergeCounts old = download(*record, minutes(6, 0, warm));
    EXPECT_EQ(old.raisedAlarms.size(), 1u);
    EXPECT_EQ(download(*record, minutes(6, 0, warm)).raisedAlarms.size(), 0u) << "the same file again";
    // An earlier file whose end overlaps: its new readings only, which stay inside.
    EXPECT_EQ(download(*record, minutes(5, 50, std::vector<const char*>(15, "5.0"))).raisedAlarms.size(), 0u);
    const std::vector<Archive::AlarmEvent> events = record->alarmEvents("fridge");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].historic);
    EXPECT_EQ(describe(events[0]), "above T1 06:00:00 06:10:00 06:12:00 9");

    // The live evaluation went on from 08:01: ten more warm minutes raise its own alarm.
    download(*record, minutes(8, 2, std::vector<const char*>(10, "9.0")));
    const std::vector<Archive::AlarmEvent> after = record->alarmEvents("fridge");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FALSE(after[1].historic);
    EXPECT_EQ(describe(after[1]), "above T1 08:00:00 08:10:00 - 9");
    EXPECT_TRUE(after[1].active());

    // Old readings that end beyond the threshold: their alarm's end is not known, and it is not on.
    download(*record, minutes(4, 0, std::vector<const char*>(12, "9.0")));
    const Archive::AlarmEvent older = record->alarmEvents("fridge").back();
    EXPECT_EQ(describe(older), "above T1 04:00:00 04:10:00 - 9");
    EXPECT_TRUE(older.historic);
    EXPECT_FALSE(older.active());
}

// The module clock's difference, as a watch reads it with the settings:
// raised beyond the rule's limit, its furthest difference kept.
TEST_P(Alarms, AClockThatDriftedIsRaisedWhenItsDifferenceIsRead)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record, minutes(6, 0, {"5.0"}));
    Alarm::Rule clock;
    clock.kind = Alarm::Kind::Clock;
    clock.threshold = 60;
    record->addAlarmRule("fridge", clock, "the module's clock is set by hand");
    const ReadingTime::Seconds now = *ReadingTime::fromCells("01.03.26", "06:05:00");
    EXPECT_TRUE(record->checkAlarmTime("fridge", now, -45).raised.empty());
    EXPECT_TRUE(record->checkAlarmTime("fridge", now, std::nullopt).raised.empty()) << "not read: not judged";
    EXPECT_EQ(record->checkAlarmTime("fridge", now + 60, -300).raised.size(), 1u);
    record->checkAlarmTime("fridge", now + 120, -420);
    const std::vector<Archive::AlarmEvent> events = record->alarmEvents("fridge");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Alarm::Kind::Clock);
    EXPECT_EQ(events[0].extreme, 420);
}

// A default whose alarm was raised when an own rule replaced it is judged on
// until its alarm clears, so no alarm stays open that nothing would clear.
TEST_P(Alarms, AReplacedDefaultClearsItsOpenAlarm)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    download(*record, minutes(6, 0, std::vector<const char*>(12, "9.0")));
    Alarm::Rule above;
    above.sensor = 1;
    above.threshold = 10;
    record->addAlarmRule("fridge", above, "vaccines moved out");
    const Archive::MergeCounts back = download(*record, minutes(6, 12, {"9.0", "7.0", "7.0"}));
    ASSERT_EQ(back.clearedAlarms.size(), 1u);
    EXPECT_EQ(eventsOf(*record), std::vector<std::string>{"above T1 06:00:00 06:10:00 06:13:00 9"});
    // Cleared, it judges no more: the own rule's threshold holds.
    download(*record, minutes(6, 15, std::vector<const char*>(12, "9.5")));
    EXPECT_EQ(record->alarmEvents("fridge").size(), 1u);
}

} // namespace
