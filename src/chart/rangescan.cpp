#include "chart/rangescan.h"

#include "chart/localenumber.h"
#include "chart/plottedrows.h"
#include "data/measurementtable.h"
#include "data/populatedmemory.h"

RangeScan scanRange(const MeasurementTable& table, std::string_view fromKey, std::string_view toKey)
{
    RangeScan scan;
    bool inRange = false;
    for (int row = 1; row < table.rowCount(); ++row) {
        const std::string_view day = table.cell(0, row);
        if (day == fromKey) {
            inRange = true;
            if (scan.firstRow < 0)
                scan.firstRow = row;
        }
        if (day == toKey)
            inRange = false;
        if (inRange)
            ++scan.count;
    }
    return scan;
}

PlotValues collectPlotValues(const MeasurementTable& table, const RangeScan& range, int column,
                             char decimalSeparator, PlottedRows* rows)
{
    PlotValues plot;
    if (range.firstRow < 0)
        return plot;
    plot.values.reserve(std::size_t(range.count));
    PopulatedMemory::populate(plot.values.data(), plot.values.capacity() * sizeof(double));
    if (rows)
        rows->reserve(std::size_t(range.count));
    const bool validColumn = column >= 0 && column < MeasurementTable::kColumnCount;
    for (int k = 0; k < range.count; ++k) {
        const int row = range.firstRow + k;
        // One look at the row gives the number and, when wanted, its date and time.
        const MeasurementTable::RowCells cells = rows ? table.row(row) : MeasurementTable::RowCells{};
        const std::string_view text = !rows         ? table.cell(column, row)
                                      : validColumn ? cells[std::size_t(column)]
                                                    : std::string_view();
        const std::optional<double> value = LocaleNumber::parse(text, decimalSeparator);
        if (!value) {
            plot.badText = std::string(text);
            return plot;
        }
        plot.values.push_back(*value);
        if (rows)
            rows->append(cells[0], cells[1]);
    }
    return plot;
}
