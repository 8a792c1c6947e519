// The merge rules on a real archive file and a real PostgreSQL database: what is new is added, what is there
// is counted, what differs is kept beside, what is no reading is skipped.
#include "archive/sqlrecord.h"
#include "archivefixture.h"

#include <gtest/gtest.h>

namespace
{

class Merge : public testing::TestWithParam<Store>
{
};
class Lookahead : public testing::TestWithParam<Store>
{
};
INSTANTIATE_TEST_SUITE_P(Stores, Merge, testing::Values(Store::Sqlite, Store::Postgresql), storeName);
INSTANTIATE_TEST_SUITE_P(Stores, Lookahead, testing::Values(Store::Sqlite, Store::Postgresql), storeName);

using Lines = std::vector<std::string>;

const std::string a1 = "11.12.26;23:59:55;4.1;4.2;;;;;;";
const std::string a2 = "12.12.26;00:00:00;4.0;4.3;;;;;;";
const std::string a3 = "12.12.26;00:00:05;3.9;4.4;;;;;;";
const std::string a4 = "12.12.26;00:00:10;3.8;4.5;;;;;;";
const std::string a2other = "12.12.26;00:00:00;9.9;4.3;;;;;;";

struct MergeCase {
    const char* name;
    Lines archived;
    Lines incoming;
    Archive::MergeCounts counts; // of the incoming merge
    Lines after;
    int conflictsKept;
};

class MergeRules : public testing::TestWithParam<std::tuple<MergeCase, Store>>
{
};

TEST_P(MergeRules, CountsAndKeepsReadings)
{
    const MergeCase& c = std::get<0>(GetParam());
    SKIP_WITHOUT(std::get<1>(GetParam()));
    for (const Feed feed : {Feed::Cells, Feed::Lines, Feed::LookedUp}) {
        SCOPED_TRACE(feed == Feed::Cells ? "cells" : feed == Feed::Lines ? "lines" : "looked up");
        StoreArchive archive(std::get<1>(GetParam()));
        auto record = archive.open();
        if (!c.archived.empty())
            mergeRows(*record, c.archived, "cold room", feed == Feed::Cells ? Feed::Cells : Feed::Lines);
        const Archive::MergeCounts counts = mergeRows(*record, c.incoming, "cold room", feed);
        EXPECT_EQ(counts.received, c.counts.received);
        EXPECT_EQ(counts.added, c.counts.added);
        EXPECT_EQ(counts.present, c.counts.present);
        EXPECT_EQ(counts.conflicts, c.counts.conflicts);
        EXPECT_EQ(counts.skipped, c.counts.skipped);
        EXPECT_EQ(readingsOf(*record), c.after);
        auto& sqlite = static_cast<Archive::SqlRecord&>(*record);
        EXPECT_EQ(int(sqlite.conflicts("cold room").size()), c.conflictsKept);
        const auto modules = record->modules();
        ASSERT_EQ(modules.size(), 1u);
        EXPECT_EQ(modules[0].readings, (long long)c.after.size());
    }
}

const std::string header = "Datum;\xC8"
                           "as;T1;T2;T3;T4;T5;T6;T7;T8";

INSTANTIATE_TEST_SUITE_P(
    Table, MergeRules,
    testing::Combine(
        testing::Values(
            MergeCase{"new", {}, {a1, a2, a3}, {3, 3, 0, 0, 0}, {a1, a2, a3}, 0},
            MergeCase{"present", {a1, a2, a3}, {a1, a2, a3}, {3, 0, 3, 0, 0}, {a1, a2, a3}, 0},
            MergeCase{"conflict", {a1, a2, a3}, {a2other}, {1, 0, 0, 1, 0}, {a1, a2, a3}, 1},
            MergeCase{"skipped",
                      {},
                      {header, "", ";;;;;;;;;", "31.02.26;10:00:00;1.0", "12.12.26;24:00:00;1.0",
                       "12.12.26;1:00:00;1", " 12.12.26;10:00:00;1.0", a2},
                      {8, 1, 0, 0, 7},
                      {a2},
                      0},
            MergeCase{
                "overlapping downloads", {a1, a2, a3}, {a2, a3, a4}, {3, 1, 2, 0, 0}, {a1, a2, a3, a4}, 0},
            // The module's memory wrapped: the oldest readings are gone from it, the archive keeps them.
            MergeCase{"wrap-around", {a1, a2}, {a3, a4}, {2, 2, 0, 0, 0}, {a1, a2, a3, a4}, 0},
            MergeCase{"out of order and twice in one merge",
                      {a2},
                      {a4, a1, a3, a4, a2other, a3},
                      {6, 3, 2, 1, 0},
                      {a1, a2, a3, a4},
                      1},
            MergeCase{"present hour, then rows of it again with one changed",
                      {a2, a3, a4},
                      {a2, a3, a4, a1, a2other, a4},
                      {6, 1, 4, 1, 0},
                      {a1, a2, a3, a4},
                      1},
            MergeCase{"later hour, then an earlier one back",
                      {},
                      {a2, a3, a1, a4},
                      {4, 4, 0, 0, 0},
                      {a1, a2, a3, a4},
                      0}),
        testing::Values(Store::Sqlite, Store::Postgresql)),
    [](const testing::TestParamInfo<std::tuple<MergeCase, Store>>& info) {
        std::string name = std::get<0>(info.param).name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name + (std::get<1>(info.param) == Store::Sqlite ? "_sqlite" : "_postgresql");
    });

TEST_P(Merge, KeepsEveryCellsBytesAsTheTableHeldThem)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    const Lines rows = {
        "01.01.00;00:00:00;;;;;;;;",
        "01.01.00;00:00:01;21,5;-0,4;+3;1.5e3;;;;x",
        "01.01.00;00:00:02;\x9A\xE8\r;A B;" + std::string(3000, '7') + ";;;;;",
        "31.12.99;23:59:59;-;.;,;0;00;-0.0;;",
    };
    mergeRows(*record, rows);
    EXPECT_EQ(readingsOf(*record), rows);
    EXPECT_EQ(mergeRows(*record, rows).present, 4);
    // A download's lines are stored as the same bytes as a table's cells.
    EXPECT_EQ(mergeRows(*record, rows, "cold room", Feed::Lines).present, 4);
    EXPECT_EQ(mergeRows(*record, rows, "cold room", Feed::LookedUp).present, 4);
    mergeRows(*record, rows, "lines first", Feed::Lines);
    EXPECT_EQ(mergeRows(*record, rows, "lines first").present, 4);
}

TEST_P(Merge, ConflictIsKeptWithItsImport)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {a1, a2});
    mergeRows(*record, {a2other});
    auto& sqlite = static_cast<Archive::SqlRecord&>(*record);
    const auto conflicts = sqlite.conflicts("cold room");
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].importId, record->imports("cold room").back().id);
    EXPECT_EQ(conflicts[0].cells[0], "12.12.26");
    EXPECT_EQ(conflicts[0].cells[2], "9.9");
}

TEST_P(Merge, ModulesAreKeptApart)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {a1, a2}, "north");
    mergeRows(*record, {a2other, a3}, "south");
    EXPECT_EQ(readingsOf(*record, "north"), (Lines{a1, a2}));
    EXPECT_EQ(readingsOf(*record, "south"), (Lines{a2other, a3}));
    EXPECT_TRUE(record->hasModule("north"));
    EXPECT_FALSE(record->hasModule("west"));
    EXPECT_TRUE(readingsOf(*record, "west").empty());
}

TEST_P(Merge, EmptyNamesAreNames)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    auto merge = record->beginMerge({std::string(), std::string(), std::nullopt, std::nullopt, false});
    merge->addRow(Row(a1).view());
    EXPECT_EQ(merge->commit().added, 1);
    EXPECT_EQ(readingsOf(*record, ""), (Lines{a1}));
}

// A mistyped module name with a file of no readings leaves no empty module
// behind, after which the archive's only module would no longer be its only one.
TEST_P(Merge, NothingMergedIntoANewModuleCreatesNoModule)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    for (Feed feed : {Feed::Cells, Feed::Lines, Feed::LookedUp}) {
        const Archive::MergeCounts counts = mergeRows(*record, {header, "", "x;y"}, "cold rom", feed);
        EXPECT_EQ(counts.skipped, 3);
        EXPECT_TRUE(record->modules().empty());
    }
    mergeRows(*record, {a1});
    auto merge = record->beginMerge({"cold rom", "test", std::nullopt, std::nullopt, false});
    merge->markCut();
    merge->commit();
    EXPECT_FALSE(record->hasModule("cold rom"));
    ASSERT_EQ(record->modules().size(), 1u);
    EXPECT_EQ(record->modules()[0].module, "cold room");
    // A module already there gets its import entry, with nothing added.
    EXPECT_EQ(mergeRows(*record, {header}).skipped, 1);
    EXPECT_EQ(record->imports("cold room").size(), 2u);
}

TEST_P(Merge, PeriodIncludesBothEnds)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {a1, a2, a3, a4});
    const Archive::Period period{*ReadingTime::fromCells("12.12.26", "00:00:00"),
                                 *ReadingTime::fromCells("12.12.26", "00:00:05")};
    EXPECT_EQ(readingsOf(*record, "cold room", period), (Lines{a2, a3}));
    const Archive::Period day{*ReadingTime::dayStart("2026-12-11"),
                              *ReadingTime::dayStart("2026-12-11") + ReadingTime::kSecondsPerDay - 1};
    EXPECT_EQ(readingsOf(*record, "cold room", day), (Lines{a1}));
}

TEST_P(Merge, DroppedWithoutCommitLeavesTheArchiveAsItWas)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {a1});
    {
        Archive::ImportSource source{"cold room", "test", std::nullopt, std::nullopt, false};
        auto merge = record->beginMerge(source);
        merge->addRow(Row(a2).view());
        merge->addRow(Row(a3).view());
    }
    EXPECT_EQ(readingsOf(*record), (Lines{a1}));
    EXPECT_EQ(record->imports("cold room").size(), 1u);
}

TEST_P(Merge, ImportEntryRecordsWhereAndWhatCame)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    SettingsRecord settings;
    settings.day = 12;
    settings.month = 12;
    settings.year = 26;
    settings.ports = 4;
    settings.interval = 5;
    settings.limits = {-10, 30, -5, 25, 0, 8, 2, 6};
    Archive::ImportSource source{"cold room", "192.168.1.50", settings, -42, true};
    auto merge = record->beginMerge(source);
    merge->addRow(Row(header).view());
    merge->addRow(Row(a1).view());
    merge->commit();
    mergeRows(*record, {a1});
    const auto entries = record->imports("cold room");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].source.origin, "192.168.1.50");
    EXPECT_EQ(entries[0].source.settings, settings);
    EXPECT_EQ(entries[0].source.clockOffsetSeconds, -42);
    EXPECT_TRUE(entries[0].source.cut);
    EXPECT_EQ(entries[0].counts.received, 2);
    EXPECT_EQ(entries[0].counts.skipped, 1);
    EXPECT_EQ(entries[0].importedAt.size(), 20u);
    EXPECT_FALSE(entries[1].source.settings);
    EXPECT_EQ(entries[1].counts.present, 1);
    EXPECT_EQ(Archive::settingsInForce(*record, "cold room"), settings);
    const auto modules = record->modules();
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].lastImport->id, entries[1].id);
    EXPECT_EQ(modules[0].first, ReadingTime::fromCells("11.12.26", "23:59:55"));
}

// Writes Kestrova made are kept for good, in the order of the module's clock
// (not of recording), and with the imports' settings they make the module's
// settings history; an import's settings stand at the clock they were read
// with, one whose clock is no time cannot be placed.
TEST_P(Merge, SettingsWritesMakeTheHistoryWithTheImports)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    {
        auto record = archive.open();
        SettingsRecord read{1, 3, 26, 6, 0, 0, 4, 30, {2, 8, 0, 0, 0, 0, 0, 0}};
        // A merge that adds nothing to a new module makes no module: the first brings a reading.
        auto first = record->beginMerge({"cold room", "10.0.0.5", read, 0, false});
        first->addRow(Row("01.03.26;05:00:00;4;;;;;;;").view());
        first->commit();
        record->beginMerge({"cold room", "10.0.0.5", SettingsRecord{}, 0, false})->commit();
        SettingsRecord later = read;
        later.hour = 18;
        SettingsRecord earlier = read;
        earlier.hour = 12;
        earlier.limits[1] = 10;
        record->recordSettingsWrite({"cold room", *Archive::clockOf(later), "10.0.0.5", later, {}});
        record->recordSettingsWrite({"cold room", *Archive::clockOf(earlier), "10.0.0.5", earlier, {}});
    }
    auto opened = archive.open();
    auto& record = static_cast<Archive::SqlRecord&>(*opened);
    const std::vector<Archive::SettingsWrite> writes = record.settingsWrites("cold room");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].settings.hour, 12);
    EXPECT_EQ(writes[1].settings.hour, 18);
    EXPECT_EQ(writes[0].writtenAt.size(), 20u);
    const std::vector<Archive::SettingsPoint> history = Archive::settingsHistory(record, "cold room");
    ASSERT_EQ(history.size(), 3u);
    EXPECT_FALSE(history[0].written);
    EXPECT_EQ(history[0].time, ReadingTime::fromCells("01.03.26", "06:00:00"));
    EXPECT_TRUE(history[1].written);
    EXPECT_EQ(history[1].settings.limits[1], 10);
    EXPECT_EQ(history[2].time, ReadingTime::fromCells("01.03.26", "18:00:00"));
    EXPECT_THROW(record.db().exec("DELETE FROM settings_writes"), Archive::ArchiveError);
}

} // namespace

// An hour archived whole is only counted; any other hour is handed on whole
// for the merge, in the order its lines came.
TEST_P(Lookahead, HandsOnOnlyTheHoursNotArchivedWhole)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record, {a1, a2, a3});
    std::vector<std::string> passed;
    auto lookahead =
        record->lookAhead("cold room", [&passed](std::string_view line) { passed.emplace_back(line); });
    const Lines lines = {fileLineOf(a1), fileLineOf(a2), fileLineOf(a3), fileLineOf(a4), "x;y"};
    for (const std::string& line : lines)
        lookahead->addLine(line);
    lookahead->finish();
    EXPECT_EQ(lookahead->present(), 1);
    EXPECT_EQ(passed, Lines(lines.begin() + 1, lines.end()));

    passed.clear();
    auto unknown =
        record->lookAhead("north", [&passed](std::string_view line) { passed.emplace_back(line); });
    unknown->addLine(lines[0]);
    unknown->finish();
    EXPECT_EQ(unknown->present(), 0);
    EXPECT_EQ(passed, Lines{lines[0]});
}
