#pragma once

#include <QString>

class QCustomPlot;

namespace ChartExport
{

// The save dialog's filters; the suffix of the chosen name decides the format.
QString fileFilters();
// Writes the chart at its size on screen: PDF for a name ending in ".pdf",
// otherwise PNG (".png" is added to a name without a suffix). False when the
// file could not be written.
bool save(QCustomPlot& chart, const QString& fileName);
// Puts the chart as an image on the clipboard.
void copy(QCustomPlot& chart);

} // namespace ChartExport
