#include "report/archivereport.h"

#include "archivefixture.h"
#include "report/reportcsv.h"
#include "report/reportjson.h"
#include "report/reporttext.h"

#include <gtest/gtest.h>

namespace
{

class ArchiveReport : public testing::TestWithParam<Store>
{
};
INSTANTIATE_TEST_SUITE_P(Stores, ArchiveReport, testing::Values(Store::Sqlite, Store::Postgresql), storeName);

// A settings record read or written at `clock` ("dd.mm.yy HH:MM:SS") on the module's clock.
SettingsRecord settingsAt(const std::string& clock, int interval, std::array<std::int8_t, 8> limits)
{
    const ReadingTime::Seconds time = *ReadingTime::fromCells(clock.substr(0, 8), clock.substr(9));
    const ReadingTime::Civil day = ReadingTime::civilFromDays(time / 86400);
    SettingsRecord settings;
    settings.day = std::uint8_t(day.day);
    settings.month = std::uint8_t(day.month);
    settings.year = std::uint8_t(day.year % 100);
    settings.hour = std::uint8_t(time % 86400 / 3600);
    settings.minute = std::uint8_t(time % 3600 / 60);
    settings.second = std::uint8_t(time % 60);
    settings.ports = 4;
    settings.interval = std::uint8_t(interval);
    settings.limits = limits;
    return settings;
}

// The report reads a real archive file: the module's readings of the period
// only, with the interval and limits of the settings in force at them.
TEST_P(ArchiveReport, TakesThePeriodAndTheSettingsInForce)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    Archive::ImportSource old;
    old.module = "cold room";
    old.origin = "10.0.0.5";
    old.settings = settingsAt("27.02.26 12:00:00", 30, {});
    auto merge = record->beginMerge(old);
    merge->addRow(Row("28.02.26;23:59:50;1;;;;;;;").view());
    merge->commit();

    Archive::ImportSource source = old;
    source.settings = settingsAt("28.02.26 23:59:55", 10, {});
    source.settings->limits = {2, 8, -30, -15, 0, 0, 0, 0};
    merge = record->beginMerge(source);
    for (const char* line :
         {"01.03.26;00:00:00;5;-20", "01.03.26;00:00:10;9;-20", "01.03.26;00:00:20;9,5;-20",
          "01.03.26;00:00:30;5;-20", "01.03.26;00:01:30;5;-20", "02.03.26;00:00:00;99;99"})
        merge->addRow(Row(line).view());
    merge->commit();
    record->beginMerge(Archive::ImportSource{"cold room", "file.csv", {}, {}, false})->commit();

    const ReadingTime::Seconds day = *ReadingTime::dayStart("2026-03-01");
    const Report::ReportFigures figures = Report::reportFromArchive(*record, "cold room", {day, day + 86399});
    EXPECT_EQ(figures.rows, 5);
    EXPECT_EQ(figures.intervalSeconds, 10);
    EXPECT_EQ(figures.intervalSource, Report::ReportFigures::IntervalSource::Settings);
    ASSERT_EQ(figures.sensors.size(), 2u);
    EXPECT_EQ(figures.sensors[0].max, 9.5);
    EXPECT_EQ(figures.sensors[0].aboveHighSeconds, 20);
    ASSERT_EQ(figures.sensors[0].excursions.size(), 1u);
    EXPECT_EQ(figures.sensors[1].limits, (Report::Limits{-30, -15}));
    EXPECT_EQ(figures.sensors[1].aboveHighSeconds, 0);
    // The minute without readings, then the rest of the day after the last reading.
    ASSERT_EQ(figures.gaps.size(), 2u);
    EXPECT_EQ(figures.gaps[0].seconds, 60);
    EXPECT_TRUE(figures.gaps[1].toPeriodEnd);
}

constexpr std::array<std::int8_t, 8> kCold{2, 8, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::int8_t, 8> kWarmer{2, 10, 0, 0, 0, 0, 0, 0};

// A day logged every 30 s at 9 °C, merged by a download that read its
// settings just after midnight.
class SettingsByTime : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        record = Archive::openSqliteArchive(folder.file());
        mergeDay(settingsAt("02.03.26 00:00:05", 30, kCold));
    }

    void mergeDay(std::optional<SettingsRecord> settings)
    {
        auto merge = record->beginMerge({"cold room", "10.0.0.5", settings, 0, false});
        for (ReadingTime::Seconds t = day; t < day + 86400; t += 30)
            merge->addRow(Row(ReadingTime::dateCell(t) + ";" + ReadingTime::timeCell(t) + ";9").view());
        merge->commit();
    }

    void importLater(const SettingsRecord& settings)
    {
        record->beginMerge({"cold room", "10.0.0.5", settings, 0, false})->commit();
    }

    Report::ReportFigures dayReport()
    {
        return Report::reportFromArchive(*record, "cold room", {day, day + 86399}, day + 30 * 86400);
    }

    ArchiveFolder folder;
    std::unique_ptr<Archive::Record> record;
    const ReadingTime::Seconds day = *ReadingTime::dayStart("2026-03-01");
};

// A later download that read a 5 s interval does not turn the day's 30 s
// readings into 5 s ones with a gap after each.
TEST_F(SettingsByTime, ALaterImportDoesNotRejudgeEarlierReadings)
{
    importLater(settingsAt("05.03.26 10:00:00", 5, kCold));
    const Report::ReportFigures figures = dayReport();
    EXPECT_EQ(figures.rows, 2880);
    EXPECT_EQ(figures.intervalSeconds, 30);
    ASSERT_FALSE(figures.sensors.empty());
    EXPECT_EQ(figures.sensors[0].aboveHighSeconds, 86400);
    EXPECT_EQ(figures.sensors[0].excursions.size(), 1u);
    EXPECT_TRUE(figures.gaps.empty());
    EXPECT_EQ(figures.settings.size(), 1u);
    EXPECT_TRUE(figures.unknownChanges.empty());
}

struct PointCase {
    const char* name;
    // A write Kestrova made (time, upper limit of T1), if any; then a later import's upper limit.
    std::optional<std::pair<const char*, std::int8_t>> write;
    std::int8_t laterHigh;
    long long above;
    std::size_t sets;
    // What the report says of a change whose time is not known, or nothing.
    const char* unknownChange;
};

class SettingsPoints : public SettingsByTime, public ::testing::WithParamInterface<PointCase>
{
};

// Readings after a recorded write are judged by what was written; a change
// seen only by two imports is said, and readings keep the earlier settings.
TEST_P(SettingsPoints, PinOrNameTheChange)
{
    const PointCase& c = GetParam();
    // The first known point is before the day this time.
    record = Archive::openSqliteArchive(folder.file("second.sqlite"));
    mergeDay(settingsAt("28.02.26 08:00:00", 30, kCold));
    if (c.write) {
        std::array<std::int8_t, 8> limits = kCold;
        limits[1] = c.write->second;
        record->recordSettingsWrite({"cold room",
                                     *ReadingTime::fromCells(std::string(c.write->first).substr(0, 8),
                                                             std::string(c.write->first).substr(9)),
                                     "10.0.0.5",
                                     settingsAt(c.write->first, 30, limits),
                                     {}});
    }
    std::array<std::int8_t, 8> later = kCold;
    later[1] = c.laterHigh;
    importLater(settingsAt("02.03.26 00:00:05", 30, later));
    const Report::ReportFigures figures = dayReport();
    ASSERT_FALSE(figures.sensors.empty());
    EXPECT_EQ(figures.sensors[0].aboveHighSeconds, c.above);
    EXPECT_EQ(figures.settings.size(), c.sets);
    EXPECT_EQ(figures.unknownChanges.size(), c.unknownChange ? 1u : 0u);
    EXPECT_TRUE(figures.gaps.empty());
    const std::string text = Report::reportText(figures);
    EXPECT_EQ(text.find("nastavení změněno mezi") != std::string::npos, c.unknownChange != nullptr) << text;
    if (c.unknownChange)
        EXPECT_NE(text.find(c.unknownChange), std::string::npos) << text;
    if (c.sets > 1)
        EXPECT_NE(text.find("2 až 8 (01.03.26–01.03.26); 2 až 10 (01.03.26–01.03.26)"), std::string::npos)
            << text;
}

const PointCase kPointCases[] = {
    {"noChange", std::nullopt, 8, 86400, 1, nullptr},
    {"changedAtTheModule", std::nullopt, 10, 86400, 1,
     "nastavení změněno mezi 28.02.26 08:00:00 a 02.03.26 00:00:05"},
    {"writtenAtNoon", std::make_pair("01.03.26 12:00:00", std::int8_t(10)), 10, 43200, 2, nullptr},
    {"writtenThenChangedAtTheModule", std::make_pair("01.03.26 12:00:00", std::int8_t(10)), 8, 43200, 2,
     "nastavení změněno mezi 01.03.26 12:00:00 a 02.03.26 00:00:05"},
};

INSTANTIATE_TEST_SUITE_P(ArchiveReport, SettingsPoints, ::testing::ValuesIn(kPointCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A logger that died on the 10th: the rest of the month is a gap at the
// period's end, named in the verdict and with no reading after it in JSON;
// a period reaching past now ends at now on the module's clock.
TEST_F(SettingsByTime, APeriodsSilentEndIsAGap)
{
    const ReadingTime::Seconds month = *ReadingTime::dayStart("2026-03-01");
    const ReadingTime::Seconds end = *ReadingTime::dayStart("2026-04-01");
    Report::ReportFigures figures =
        Report::reportFromArchive(*record, "cold room", {month - 3600, end - 1}, end);
    ASSERT_EQ(figures.gaps.size(), 2u);
    EXPECT_TRUE(figures.gaps[0].fromPeriodStart);
    EXPECT_EQ(figures.gaps[0].seconds, 3600);
    EXPECT_TRUE(figures.gaps[1].toPeriodEnd);
    EXPECT_EQ(figures.gaps[1].after, day + 86400 - 30);
    EXPECT_EQ(figures.gaps[1].seconds, end - (day + 86400 - 30));
    ASSERT_FALSE(figures.sensors.empty());
    EXPECT_NE(
        Report::verdict(figures, figures.sensors[0]).find("bez záznamu 30 d 0 h 00 min 30 s na konci období"),
        std::string::npos)
        << Report::verdict(figures, figures.sensors[0]);
    const std::string json = Report::reportJson(figures);
    EXPECT_NE(
        json.find("\"gaps\": [{\"after\": null, \"before\": \"2026-03-01T00:00:00\", \"seconds\": 3600}, "
                  "{\"after\": \"2026-03-01T23:59:30\", \"before\": null, "),
        std::string::npos)
        << json;

    // The module's clock now is the computer's plus the recorded difference (0 here).
    const ReadingTime::Seconds now = day + 2 * 86400;
    figures = Report::reportFromArchive(*record, "cold room", {month, end - 1}, now);
    ASSERT_EQ(figures.gaps.size(), 1u);
    EXPECT_EQ(figures.gaps[0].seconds, now - (day + 86400 - 30));
}

// An inspector sees the period's alarms beside its figures: the one that was
// on in the period with who acknowledged it and what they wrote, not one
// that ended before it.
TEST_P(ArchiveReport, ListsThePeriodsAlarmsWithTheirAcknowledgements)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    const auto merge = [&](const std::vector<const char*>& lines) {
        auto into = record->beginMerge({"fridge", "10.0.0.5", {}, {}, false});
        for (const char* line : lines)
            into->addRow(Row(line).view());
        into->commit();
    };
    merge({"01.03.26;06:00:00;5"});
    Alarm::Rule above;
    above.sensor = 1;
    above.threshold = 8;
    record->addAlarmRule("fridge", above, "vaccines");
    merge({"01.03.26;06:01:00;9", "01.03.26;06:02:00;5", "02.03.26;23:59:00;9,5", "03.03.26;00:01:00;5"});
    ASSERT_EQ(record->acknowledgeAlarm(2, "Jana", "door; checked \"ok\""), Archive::Acknowledging::Done);

    const ReadingTime::Seconds day = *ReadingTime::dayStart("2026-03-03");
    const Report::ReportFigures figures = Report::reportFromArchive(*record, "fridge", {day, day + 86399});
    ASSERT_TRUE(figures.alarms);
    ASSERT_EQ(figures.alarms->size(), 1u);
    const std::string text = Report::reportText(figures);
    EXPECT_NE(
        text.find("Alarmy:\n  č. 2  ALARM T1 nad mezí 8 °C  02.03.26 23:59:00 – 03.03.26 00:01:00  Jana 20"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(": door; checked \"ok\"\n"), std::string::npos) << text;
    const std::string csv = Report::reportCsv(figures);
    EXPECT_NE(
        csv.find(
            "\n2;alarm;T1;above;8;2026-03-02T23:59:00;2026-03-02T23:59:00;2026-03-03T00:01:00;9,5;Jana;"),
        std::string::npos)
        << csv;
    EXPECT_NE(csv.find(";\"door; checked \"\"ok\"\"\"\n"), std::string::npos) << csv;
    EXPECT_NE(Report::reportJson(figures).find("\"alarms\": [{\"id\": 2, \"module\": \"fridge\""),
              std::string::npos);
    EXPECT_NE(
        Report::reportText(Report::reportFromArchive(*record, "fridge", {day + 86400, day + 86400 * 2 - 1}))
            .find("Alarmy: žádné"),
        std::string::npos);
    // An alarm still on belongs to every later period, with no readings in it.
    merge({"05.03.26;06:00:00;9"});
    const std::string later = Report::reportText(
        Report::reportFromArchive(*record, "fridge", {day + 3 * 86400, day + 4 * 86400 - 1}));
    EXPECT_NE(later.find("č. 3  ALARM T1 nad mezí 8 °C  05.03.26 06:00:00 – trvá  nepotvrzen"),
              std::string::npos)
        << later;
}

} // namespace
