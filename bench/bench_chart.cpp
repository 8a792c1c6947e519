// The chart's replot of a million points against ten thousand, its pan and
// zoom steps and the readout under the mouse, and the whole "Vykreslit"
// handler over a table of a million readings against the drawing without
// time labels, off-scale marks and readout.
#include "benchargs.h"
#include "benchform.h"
#include "benchreport.h"
#include "readinggenerator.h"
#include "timing.h"

#include "app/userlocale.h"
#include "chart/daykey.h"
#include "chart/rangescan.h"
#include "chart/readoutmark.h"
#include "chart/temperaturechart.h"
#include "data/measurementfile.h"
#include "data/tablemodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace
{

constexpr int kFewPoints = 10'000;
// Readings of the large chart: --rows N.
int g_manyPoints = 1'000'000;
constexpr int kReplotRuns = 5;
constexpr int kDrawRuns = 5;
constexpr int kViewSteps = 21;

// Sets the values, then times replot() and the paint that follows it.
double replotSeconds(TemperatureChart& chart, const std::vector<double>& values)
{
    chart.showValues(values, Qt::red, QStringLiteral("T1"));
    QCoreApplication::processEvents();
    return medianSecondsOf(kReplotRuns, [&] {
        chart.replot();
        QCoreApplication::processEvents();
    });
}

// Every value `times` times over: the same curve from that many more readings.
std::vector<double> repeated(const std::vector<double>& values, int times)
{
    std::vector<double> out;
    out.reserve(values.size() * std::size_t(times));
    for (const double value : values)
        out.insert(out.end(), std::size_t(times), value);
    return out;
}

// Every `step`th value: the same days read at a coarser interval.
std::vector<double> everyNth(const std::vector<double>& values, std::size_t step)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < values.size(); i += step)
        out.push_back(values[i]);
    return out;
}

// The goal compares the same days charted from 1M and from 10k readings, so
// that only the number of points differs; a chart of the first 10k readings
// spans 14 hours and draws a thinner curve, with less to paint.
void benchReplot(BenchReport& report)
{
    TemperatureChart chart;
    chart.resize(601, 401);
    chart.show();
    QCoreApplication::processEvents();
    const ReadingGenerator readings;
    const std::vector<double> many = readings.values(g_manyPoints);
    const std::vector<double> first = readings.values(kFewPoints);
    const double fewSeconds = replotSeconds(chart, everyNth(many, g_manyPoints / kFewPoints));
    const double firstSeconds = replotSeconds(chart, first);
    const double firstCurveSeconds = replotSeconds(chart, repeated(first, g_manyPoints / kFewPoints));
    const double manySeconds = replotSeconds(chart, many);
    const double showSeconds = secondsOf([&] { chart.showValues(many, Qt::blue, QStringLiteral("T1")); });
    // A view the graph has not drawn before: the middle half of the readings.
    chart.xAxis->setRange(g_manyPoints / 4.0, g_manyPoints * 3 / 4.0);
    const double zoomedSeconds = secondsOf([&] {
        chart.replot();
        QCoreApplication::processEvents();
    });
    report.figure("replot of " + rowsLabel(g_manyPoints) + " readings (median of 5)", manySeconds * 1000,
                  "ms");
    report.figure("replot of 10k readings over the same days, every 100th (median of 5)", fewSeconds * 1000,
                  "ms");
    report.figure("  replot of the first 10k readings, 14 hours (median of 5)", firstSeconds * 1000, "ms");
    report.figure("  replot of that 14-hour curve from " + rowsLabel(g_manyPoints) + " points (median of 5)",
                  firstCurveSeconds * 1000, "ms");
    report.figure("  " + rowsLabel(g_manyPoints) + " vs the first 10k over 14 hours",
                  manySeconds / firstSeconds, "x");
    report.figure("showValues of " + rowsLabel(g_manyPoints) + " points (data + replot)", showSeconds * 1000,
                  "ms");
    report.figure("first replot of a new view: the middle half of " + rowsLabel(g_manyPoints) + " points",
                  zoomedSeconds * 1000, "ms");
    report.atMost("replot " + rowsLabel(g_manyPoints) + " vs 10k readings of the same days", 2,
                  manySeconds / fewSeconds, "x");
}

// The first `rows` rows of a measurement file of generated readings.
MeasurementTable tableOf(const ReadingGenerator& readings, int rows)
{
    MeasurementTable table;
    MeasurementFile::load(table, readings.file(rows, userDecimalSeparator()));
    return table;
}

// Every `step`th data row's date and time: the table behind everyNth().
MeasurementTable everyNthRow(const MeasurementTable& table, int step)
{
    MeasurementTable out;
    for (int row = 1, to = 1; row < table.rowCount(); row += step, ++to) {
        out.setCell(0, to, table.cell(0, row));
        out.setCell(1, to, table.cell(1, row));
    }
    return out;
}

void drawWithRows(TemperatureChart& chart, const MeasurementTable& table, const std::vector<double>& values)
{
    chart.setPlotContext(PlottedRows(table, 1, values.size()), AlarmLimits{-5, 15});
    chart.showValues(values, Qt::red, QStringLiteral("T1"));
    QCoreApplication::processEvents();
}

// From a view of the middle third, steps as the wheel and a drag make them:
// zoom in, pan, zoom out, pan back ..., each replotted and painted.
double viewStepSeconds(TemperatureChart& chart, const MeasurementTable& table,
                       const std::vector<double>& values)
{
    drawWithRows(chart, table, values);
    const double count = double(values.size());
    chart.xAxis->setRange(count / 3, count * 2 / 3);
    chart.replot();
    QCoreApplication::processEvents();
    int step = 0;
    return medianSecondsOf(kViewSteps, [&] {
        const QCPRange range = chart.xAxis->range();
        if (step % 2)
            chart.xAxis->moveRange((step % 4 == 1 ? 0.03 : -0.03) * range.size());
        else
            chart.xAxis->scaleRange(step % 4 == 0 ? 0.85 : 1 / 0.85, chart.xAxis->pixelToCoord(250));
        ++step;
        chart.replot();
        QCoreApplication::processEvents();
    });
}

// Mouse moves across the plot, each looked up and painted.
double readoutSeconds(TemperatureChart& chart, const MeasurementTable& table,
                      const std::vector<double>& values)
{
    drawWithRows(chart, table, values);
    const QRect area = chart.axisRect()->rect();
    int x = area.left() + 1;
    return medianSecondsOf(41, [&] {
        const QPointF pos(x, area.center().y());
        QMouseEvent move(QEvent::MouseMove, pos, chart.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        QCoreApplication::processEvents();
        x = x + 13 > area.right() ? area.left() + 1 : x + 13;
    });
}

void benchViewAndReadout(BenchReport& report)
{
    TemperatureChart chart;
    chart.resize(601, 401);
    chart.show();
    QCoreApplication::processEvents();
    const ReadingGenerator readings;
    const MeasurementTable manyRows = tableOf(readings, g_manyPoints);
    const MeasurementTable fewRows = everyNthRow(manyRows, g_manyPoints / kFewPoints);
    const std::vector<double> many = readings.values(g_manyPoints);
    const std::vector<double> few = everyNth(many, g_manyPoints / kFewPoints);

    const double fewStep = viewStepSeconds(chart, fewRows, few);
    const double manyStep = viewStepSeconds(chart, manyRows, many);
    const double fewReadout = readoutSeconds(chart, fewRows, few);
    const double manyReadout = readoutSeconds(chart, manyRows, many);
    if (!chart.readout()->shown())
        report.note("the readout did not show");
    report.figure("pan/zoom step over 1M readings with time labels (median of 21)", manyStep * 1000, "ms");
    report.figure("pan/zoom step over 10k readings of the same days (median of 21)", fewStep * 1000, "ms");
    report.atMost("pan/zoom step 1M vs 10k readings of the same days", 2, manyStep / fewStep, "x");
    report.figure("readout per mouse move, 10k readings (median of 41)", fewReadout * 1000, "ms");
    report.figure("readout per mouse move, 1M readings (median of 41)", manyReadout * 1000, "ms");
    report.atMost("readout per mouse move over 1M readings", 4, manyReadout * 1000, "ms");
}

QDate dateOf(ReadingGenerator::Day day)
{
    return QDate(day.year, day.month, day.day);
}

// The drawing as it was before time labels, marks and readout: the same
// scan, numbers and log lines, into a chart of the same size that is only the
// sampled line with its title.
class BareDrawing
{
  public:
    explicit BareDrawing(TForm1& form) : m_form(form), m_line(new SampledGraph(m_plot.xAxis, m_plot.yAxis))
    {
        m_plot.resize(601, 401);
        m_plot.plotLayout()->insertRow(0);
        m_plot.plotLayout()->addElement(
            0, 0, new QCPTextElement(&m_plot, QStringLiteral("Průběh naměřených hodnot")));
        m_plot.show();
        QCoreApplication::processEvents();
    }

    void draw()
    {
        const auto keyOf = [](const QDate& date) { return dayKey(date.day(), date.month(), date.year()); };
        const RangeScan range = scanRange(m_form.table(), keyOf(m_form.DateTimePicker1->date()),
                                          keyOf(m_form.DateTimePicker3->date()));
        m_form.logLine(QStringLiteral("Kreslení grafu"));
        PlotValues plot = collectPlotValues(m_form.table(), range, 2, userDecimalSeparator());
        const double last = std::max(1.0, double(plot.values.size()) - 1.0);
        m_line->setReadings(std::move(plot.values));
        m_line->setPen(QPen(Qt::red));
        m_line->setName(m_form.cmb_select->currentText());
        m_plot.xAxis->setRange(0, last);
        m_plot.yAxis->setRange(-20, 20);
        m_plot.replot();
        m_form.logLine(m_form.DateTimePicker1->date().toString());
    }

  private:
    TForm1& m_form;
    QCustomPlot m_plot;
    SampledGraph* m_line;
};

void benchDrawing(BenchReport& report)
{
    BenchForm bench;
    TForm1& form = bench.form();
    const ReadingGenerator readings;
    MeasurementFile::load(form.table(), readings.file(g_manyPoints, userDecimalSeparator()));
    bench.tableModel().tableChanged();
    form.PageControl1->setCurrentWidget(form.TabSheetGraph);
    form.show();
    QCoreApplication::processEvents();
    form.DateTimePicker1->setDate(dateOf(readings.firstDay()));
    form.DateTimePicker3->setDate(dateOf(readings.dayAfterLast(g_manyPoints)));

    // Taken in turns, so that a busy moment of the machine weighs on both.
    BareDrawing bare(form);
    std::vector<double> drawTimes;
    std::vector<double> bareTimes;
    for (int run = 0; run < kDrawRuns; ++run) {
        drawTimes.push_back(secondsOf([&] { form.btn_draw->click(); }));
        bareTimes.push_back(secondsOf([&] { bare.draw(); }));
    }
    const double drawSeconds = median(drawTimes);
    const double bareSeconds = median(bareTimes);
    const std::size_t points = form.Chart1->pointCount();
    if (points != std::size_t(g_manyPoints))
        report.note("wrong number of points drawn: " + std::to_string(points));
    report.figure(
        "Vykreslit over " + rowsLabel(g_manyPoints) + " readings of " +
            std::to_string(dateOf(readings.firstDay()).daysTo(dateOf(readings.dayAfterLast(g_manyPoints)))) +
            " days (median of 5)",
        drawSeconds * 1000, "ms");
    report.figure("  the same drawing without time labels, marks and readout (median of 5)",
                  bareSeconds * 1000, "ms");
    // The first drawing also maps the chart's memory for the first time.
    report.figure("  the first Vykreslit after opening", drawTimes.front() * 1000, "ms");
    report.atMost("Vykreslit over " + rowsLabel(g_manyPoints) + " readings", 0.25, drawSeconds, "s");
    report.atMost("Vykreslit with time labels vs without", 1.2, drawSeconds / bareSeconds, "x");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_manyPoints = rowsArgument(argc, argv, g_manyPoints);
    BenchReport report("bench_chart");
    benchReplot(report);
    benchViewAndReadout(report);
    benchDrawing(report);
    return report.exitCode();
}
