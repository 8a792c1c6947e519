#include "data/measurementtable.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

const char* const kHeader[] = {"Datum",
                               "\xC8"
                               "as",
                               "T1",
                               "T2",
                               "T3",
                               "T4",
                               "T5",
                               "T6",
                               "T7",
                               "T8",
                               ""};

TEST(MeasurementTable, startsWithHeaderAndOneEmptyRow)
{
    MeasurementTable table;
    table.writeHeader();
    ASSERT_EQ(table.rowCount(), 2);
    ASSERT_EQ(table.columnCount(), 11);
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(table.cell(column, 0), kHeader[column]) << column;
        EXPECT_EQ(table.cell(column, 1), "") << column;
    }
}

TEST(MeasurementTable, rowCountNeverGoesBelowOne)
{
    const struct {
        long long asked;
        int rowCount;
    } cases[] = {{5, 5}, {1, 1}, {0, 1}, {-1, 1}, {-3000000000LL, 1}};
    for (const auto& c : cases) {
        MeasurementTable table;
        table.setRowCount(c.asked);
        EXPECT_EQ(table.rowCount(), c.rowCount) << c.asked;
    }
}

TEST(MeasurementTable, hiddenRowsKeepTheirTextsUntilShownAgain)
{
    MeasurementTable table;
    table.setRowCount(4);
    table.setCell(1, 3, "12:00:00");
    table.setRowCount(1);
    table.setRowCount(4);
    EXPECT_EQ(table.cell(1, 3), "12:00:00");
}

TEST(MeasurementTable, cellWrittenBeyondRowCountShowsWhenCountGrows)
{
    MeasurementTable table;
    table.setCell(2, 7, "21,5");
    EXPECT_EQ(table.rowCount(), 2);
    table.setRowCount(8);
    EXPECT_EQ(table.cell(2, 7), "21,5");
    EXPECT_EQ(table.cell(3, 7), "");
}

TEST(MeasurementTable, resetForDownloadEmptiesRowOneAndKeepsLaterRows)
{
    MeasurementTable table;
    table.writeHeader();
    table.setRowCount(4);
    for (int column = 0; column < 11; ++column) {
        table.setCell(column, 1, "x");
        table.setCell(column, 3, "y");
    }
    table.resetForDownload();

    EXPECT_EQ(table.rowCount(), 2);
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(table.cell(column, 0), kHeader[column]);
        EXPECT_EQ(table.cell(column, 1), "");
        EXPECT_EQ(table.cell(column, 3), "y");
    }
}

TEST(MeasurementTable, cellsOutsideTheColumnsAreDropped)
{
    MeasurementTable table;
    table.setCell(11, 1, "eleventh");
    table.setCell(-1, 1, "before");
    table.setCell(0, -1, "above");
    table.setCell(10, 1, "tenth");
    EXPECT_EQ(table.cell(11, 1), "");
    EXPECT_EQ(table.cell(-1, 1), "");
    EXPECT_EQ(table.cell(0, -1), "");
    EXPECT_EQ(table.cell(10, 1), "tenth");
    EXPECT_EQ(table.cell(9, 1), "");
}

TEST(MeasurementTable, setCellsDropsColumnsPastTheLast)
{
    MeasurementTable table;
    const std::string_view texts[] = {"a", "b", "c"};
    table.setCells(1, 9, texts, 3);
    EXPECT_EQ(table.cell(9, 1), "a");
    EXPECT_EQ(table.cell(10, 1), "b");
    EXPECT_EQ(table.cell(8, 1), "");
}

TEST(MeasurementTable, rewritingRowsReclaimsTheirSpaceAndKeepsEveryText)
{
    MeasurementTable table;
    const std::string large(300'000, 'L'); // stored in a block of its own
    table.setCell(3, 5, large);
    for (int round = 0; round < 200; ++round)
        for (int row = 1; row <= 1000; ++row)
            table.setCell(round % 11, row,
                          "value " + std::to_string(round) + " of row " + std::to_string(row));
    table.setCell(3, 5, "small again");

    for (int row = 1; row <= 1000; ++row)
        EXPECT_EQ(table.cell(199 % 11, row), "value 199 of row " + std::to_string(row));
    EXPECT_EQ(table.cell(3, 5), "small again");
    EXPECT_EQ(table.cell(0, 1), "value 198 of row 1");
    // Live rows are about 250 KB; without reclaiming, 200 rounds would hold tens of MB.
    EXPECT_LT(table.arenaBytes(), std::size_t(16) << 20);
}

// Rows replaced one after the other, as by a file opened over a table of
// the same size, forwards and then backwards: the old rows' memory is given
// back as the new rows are stored, so the table never holds much more than
// one table. More rows than one chunk of row pointers holds.
TEST(MeasurementTable, rowsReplacedOneByOneGiveBackTheOldRowsAsTheyGo)
{
    constexpr int kRows = 300'000;
    const std::string padding(40, 'p');
    MeasurementTable table;
    for (int row = 0; row < kRows; ++row)
        table.setCell(1, row, "first " + std::to_string(row) + padding);
    const std::size_t oneTable = table.arenaBytes();
    std::size_t most = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kRows; ++i) {
            const int row = round == 0 ? i : kRows - 1 - i;
            table.setCell(1, row, "round " + std::to_string(round) + " " + std::to_string(row) + padding);
            most = std::max(most, table.arenaBytes());
        }
    }
    // A few blocks of 2 MiB past one table; holding both would be twice it.
    EXPECT_LE(most, oneTable + (std::size_t(8) << 20));
    EXPECT_EQ(table.storedRowSlots(), std::size_t(kRows));
    for (int row = 0; row < kRows; ++row)
        ASSERT_EQ(table.cell(1, row), "round 1 " + std::to_string(row) + padding) << "row " << row;
}

TEST(MeasurementTable, aMovedTableTakesItsRowsAndLeavesAnEmptyOne)
{
    MeasurementTable source;
    source.setCell(2, 7, "kept");
    MeasurementTable target = std::move(source);
    EXPECT_EQ(target.cell(2, 7), "kept");
    source.setCell(2, 7, "fresh"); // NOLINT(bugprone-use-after-move): an emptied table is usable
    EXPECT_EQ(source.cell(2, 7), "fresh");
    EXPECT_EQ(target.cell(2, 7), "kept");
}

// Bytes that differ from one position to the next, so a cell copied from or
// to the wrong offset shows; from 0x80 on they are the code page's letters.

} // namespace
