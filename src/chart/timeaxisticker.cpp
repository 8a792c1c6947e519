#include "chart/timeaxisticker.h"

#include "chart/plottedrows.h"
#include "chart/timeticks.h"
#include "data/cp1250.h"

namespace
{

// Room between two labels, in widths of the digit 0.
constexpr double kGapInDigits = 2.0;

QString textOf(std::string_view bytes)
{
    return QString::fromStdString(Cp1250::toUtf8(bytes));
}

} // namespace

TimeAxisTicker::TimeAxisTicker(const QCPAxis* axis, const PlottedRows* rows) : m_axis(axis), m_rows(rows) {}

void TimeAxisTicker::generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                              QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    ticks.clear();
    if (subTicks)
        subTicks->clear();
    if (tickLabels)
        tickLabels->clear();
    const QFontMetricsF metrics(m_axis->tickLabelFont());
    const LabelWidth width = [&metrics](std::string_view label) {
        return metrics.horizontalAdvance(textOf(label));
    };
    // Before the first layout the axis rect has no width yet: the widget's is near it.
    const int pixels =
        m_axis->axisRect()->width() > 0 ? m_axis->axisRect()->width() : m_axis->parentPlot()->width();
    const TickView view{range.lower, range.upper, double(pixels)};
    for (const TimeTick& tick :
         chooseTimeTicks(*m_rows, view, width, kGapInDigits * metrics.horizontalAdvance(u'0'))) {
        ticks.append(tick.position);
        if (tickLabels)
            tickLabels->append(textOf(tick.label));
    }
}
