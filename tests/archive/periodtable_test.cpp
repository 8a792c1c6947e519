// A period opened back from the archive is the table a download gave, and
// its export is what "Uložit" writes of it.
#include "archive/periodtable.h"
#include "archivefixture.h"
#include "data/measurementfile.h"
#include "data/measurementtable.h"
#include "link/streamreader.h"

#include <gtest/gtest.h>

namespace
{

class PeriodTable : public testing::TestWithParam<Store>
{
};
INSTANTIATE_TEST_SUITE_P(Stores, PeriodTable, testing::Values(Store::Sqlite, Store::Postgresql), storeName);

// A download's rows as the module sends them: every 5 s from 23:58:00, with a
// decimal comma and four ports.
std::string stream(int rows, int firstRow = 0)
{
    std::string out;
    for (int i = firstRow; i < firstRow + rows; ++i) {
        const ReadingTime::Seconds time = *ReadingTime::fromCells("11.12.26", "23:58:00") + 5 * i;
        out += ReadingTime::dateCell(time) + ";" + ReadingTime::timeCell(time) + ";" +
               std::to_string(i % 30) + "," + std::to_string(i % 10) + ";-" + std::to_string(i % 7) +
               ",5;;0,0;;;;;\n";
    }
    return out + "\n";
}

MeasurementTable downloaded(const std::string& bytes)
{
    MeasurementTable table;
    table.writeHeader();
    StreamReader reader(table);
    reader.startDownload();
    reader.readEvent(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return table;
}

std::string exported(Archive::Record& record, const Archive::Period& period = {})
{
    std::string out;
    Archive::writePeriod(record, "cold room", period, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

TEST_P(PeriodTable, OverlappingDownloadsExportAsOneDownloadOfAll)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    const Archive::ImportSource source{"cold room", "127.0.0.1", std::nullopt, std::nullopt, false};
    EXPECT_EQ(Archive::mergeTable(*record, downloaded(stream(600)), source).added, 600);
    const Archive::MergeCounts second = Archive::mergeTable(*record, downloaded(stream(600, 300)), source);
    EXPECT_EQ(second.added, 300);
    EXPECT_EQ(second.present, 300);
    EXPECT_EQ(second.skipped, 1); // the header row
    const std::string all = MeasurementFile::serialize(downloaded(stream(900)));
    EXPECT_EQ(exported(*record), all);

    MeasurementTable opened;
    EXPECT_EQ(Archive::loadPeriod(*record, "cold room", {}, opened), 900);
    EXPECT_EQ(MeasurementFile::serialize(opened), all);
}

TEST_P(PeriodTable, ExportOfADayIsTheSaveOfThatDayOpened)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    Archive::mergeTable(*record, downloaded(stream(900)),
                        {"cold room", "x", std::nullopt, std::nullopt, false});
    const ReadingTime::Seconds day = *ReadingTime::dayStart("12.12.26");
    const Archive::Period period{day, day + ReadingTime::kSecondsPerDay - 1};
    MeasurementTable opened;
    const long long count = Archive::loadPeriod(*record, "cold room", period, opened);
    EXPECT_EQ(count, 900 - 24);
    EXPECT_EQ(opened.cell(0, 1), "12.12.26");
    EXPECT_EQ(exported(*record, period), MeasurementFile::serialize(opened));
}

TEST_P(PeriodTable, ExportWritesCellsOfAnyTextAsTheSaveDoes)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    mergeRows(*record,
              {"12.12.26;10:00:00;21,5;-0,4;+3;;;;;", "12.12.26;10:00:01;\x9A\xE8\r;A B;;;;;;x",
               "12.12.26;10:00:02;;;;;;;;", "12.12.26;10:59:59;" + std::string(300, '7') + ";1.5;;;;;;",
               "12.12.26;11:00:00;1;2;3;4;5;6;7;8"});
    MeasurementTable opened;
    EXPECT_EQ(Archive::loadPeriod(*record, "cold room", {}, opened), 5);
    EXPECT_EQ(exported(*record), MeasurementFile::serialize(opened));
    const Archive::Period second{*ReadingTime::fromCells("12.12.26", "10:00:01"),
                                 *ReadingTime::fromCells("12.12.26", "10:59:59")};
    Archive::loadPeriod(*record, "cold room", second, opened);
    EXPECT_EQ(opened.rowCount(), 4);
    EXPECT_EQ(exported(*record, second), MeasurementFile::serialize(opened));
}

// Column 10, the table's eleventh, is kept byte for byte like the others,
// from a file's table or its lines, beside readings that have none.
TEST_P(PeriodTable, ColumnTenIsKeptAsTheSaveWritesIt)
{
    SKIP_WITHOUT(GetParam());
    const std::string file = "Datum;\xC8"
                             "as;T1;T2;T3;T4;T5;T6;T7;T8;;\r\n"
                             "12.12.26;10:00:00;4,1;;;;;;;;12,5;\r\n"
                             "12.12.26;10:00:05;4,2;;;;;;;;pozn\xE1mka;\r\n"
                             "12.12.26;10:00:10;4,3;;;;;;;;;\r\n"
                             "12.12.26;10:00:15;a b;;;;;;;;-;\r\n"
                             "12.12.26;10:00:20;4,4;;;;;;;9;;\r\n";
    MeasurementTable table;
    ASSERT_EQ(MeasurementFile::load(table, file), 6);
    const std::string saved = MeasurementFile::serialize(table);
    StoreArchive archive(GetParam());
    auto record = archive.open();
    EXPECT_EQ(
        Archive::mergeTable(*record, table, {"cold room", "file", std::nullopt, std::nullopt, false}).added,
        5);
    EXPECT_EQ(exported(*record), saved);
    MeasurementTable opened;
    Archive::loadPeriod(*record, "cold room", {}, opened);
    EXPECT_EQ(MeasurementFile::serialize(opened), saved);
    // The same rows as a file's lines are the same readings.
    auto merge = record->beginMerge({"cold room", "lines", std::nullopt, std::nullopt, false});
    for (std::size_t at = file.find('\n') + 1, end; (end = file.find('\n', at)) != std::string::npos;
         at = end + 1)
        merge->addLine(std::string_view(file).substr(at, end - 1 - at));
    EXPECT_EQ(merge->commit().present, 5);
}

TEST_P(PeriodTable, NothingArchivedExportsTheHeaderAlone)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    auto record = archive.open();
    MeasurementTable fresh;
    fresh.writeHeader();
    fresh.setRowCount(1);
    EXPECT_EQ(exported(*record), MeasurementFile::serialize(fresh));
}

} // namespace

// A period's count is what reading it gives, whether its ends fall on an
// hour, inside one, or outside the module's readings.
TEST_P(PeriodTable, CountOfAPeriodIsTheNumberOfItsReadings)
{
    SKIP_WITHOUT(GetParam());
    StoreArchive archive(GetParam());
    const auto record = archive.open();
    // Readings every 7 s for three days and a bit, so that hours end anywhere.
    std::vector<std::string> lines;
    const ReadingTime::Seconds start = *ReadingTime::fromCells("11.12.26", "22:58:03");
    for (ReadingTime::Seconds t = start; t < start + 3 * ReadingTime::kSecondsPerDay + 5000; t += 7)
        lines.push_back(ReadingTime::dateCell(t) + ";" + ReadingTime::timeCell(t) + ";1;2;;;;;;");
    mergeRows(*record, lines);
    const auto at = [](const char* day, const char* time) { return *ReadingTime::fromCells(day, time); };
    const struct {
        const char* name;
        Archive::Period period;
    } cases[] = {
        {"everything", {}},
        {"whole days", {at("12.12.26", "00:00:00"), at("13.12.26", "23:59:59")}},
        {"mid-hour ends", {at("12.12.26", "03:17:11"), at("14.12.26", "19:44:02")}},
        {"within one hour", {at("12.12.26", "05:10:00"), at("12.12.26", "05:20:00")}},
        {"across one hour's end", {at("12.12.26", "05:50:00"), at("12.12.26", "07:10:00")}},
        {"before the first reading", {at("01.12.26", "00:00:00"), at("11.12.26", "22:58:02")}},
        {"one reading", {start, start}},
        {"ends before it starts", {at("13.12.26", "00:00:00"), at("12.12.26", "00:00:00")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(record->countPeriod("cold room", c.period),
                  (long long)readingsOf(*record, "cold room", c.period).size());
    }
    EXPECT_EQ(record->countPeriod("cold room", {}), (long long)lines.size());
    EXPECT_EQ(record->countPeriod("no such module", {}), 0);
}
