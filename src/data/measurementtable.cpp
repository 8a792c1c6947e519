#include "data/measurementtable.h"

#include <algorithm>
#include <climits>

void MeasurementTable::setRowCount(long long count)
{
    m_rowCount = int(std::clamp<long long>(count, 1, INT_MAX));
}

MeasurementTable::RowCells MeasurementTable::row(int row) const
{
    const std::uint8_t* packed = packedRow(row);
    return packed ? PackedRow::unpack(packed) : RowCells{};
}

void MeasurementTable::setCell(int column, int row, std::string_view text)
{
    setCells(row, column, &text, 1);
}

void MeasurementTable::setCells(int row, int firstColumn, const std::string_view* texts, int count)
{
    if (row < 0 || firstColumn < 0 || firstColumn >= kColumnCount || count <= 0)
        return;
    const int lastColumn = std::min(kColumnCount, firstColumn + count);
    noteWritten(row);
    const auto r = std::size_t(row);
    if (r >= m_rows.size()) {
        if (std::all_of(texts, texts + (lastColumn - firstColumn), [](auto t) { return t.empty(); }))
            return;
        m_rows.reserveSlots(r + 1);
    }

    // A whole row replaces every cell: the old row need not be read.
    if (firstColumn == 0 && lastColumn == kColumnCount) {
        m_rows.store(r, PackedRow::Cells(texts, kColumnCount));
        return;
    }
    RowCells cells = this->row(row);
    for (int c = firstColumn; c < lastColumn; ++c)
        cells[std::size_t(c)] = texts[c - firstColumn];
    m_rows.store(r, cells);
}

void MeasurementTable::clearRow(int row)
{
    if (row < 0)
        return;
    noteWritten(row);
    m_rows.clear(std::size_t(row));
}

void MeasurementTable::writeHeader()
{
    // "Čas" in code page 1250 (\310 is 0xC8), as the program's saved files have always carried it.
    static constexpr std::string_view kHeader[] = {"Datum", "\310as", "T1", "T2", "T3",
                                                   "T4",    "T5",     "T6", "T7", "T8"};
    setCells(0, 0, kHeader, 10);
}

void MeasurementTable::resetForDownload()
{
    clearRow(1);
    setRowCount(kInitialRowCount);
}
