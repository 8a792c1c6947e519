#pragma once

#include "report/reportfigures.h"

#include <QString>

// How the PDF report writes numbers, times and durations: Czech, decimal
// comma, times on the module's clock as the table shows them.
namespace ReportText
{

// "−3,25" with up to two decimals; "–" for a value that is no finite number.
QString number(double value);
// "−3,25 °C".
QString celsius(double value);
// "12.11.26 03:20:00".
QString time(Report::Seconds time);
QString duration(long long seconds);
QString sensorName(int sensor);
// "−10 až 30 °C", or "neznámé".
QString limits(const Report::SensorFigures& sensor);
QString intervalText(const Report::ReportFigures& figures);
QString period(const Report::ReportFigures& figures);
// A person's text in lines of at most `width` characters, broken between
// words where it can: a comment in a report is printed whole.
QString wrappedWords(const QString& text, int width);

} // namespace ReportText
