// What "Vykreslit" gives the chart beside its points: the rows behind them,
// the alarm limits of the moment and a fresh view; and the chart's menu
// through the window's dialogs.
#include "formfixture.h"

#include "chart/temperaturechart.h"
#include "data/measurementfile.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QWheelEvent>

namespace
{

class ChartDrawing : public FormFixture
{
  protected:
    // Four readings a day on 29.04.08, 30.04.08 and 01.05.08, in rows 1..12.
    TForm1& openWithReadings()
    {
        TForm1& w = open();
        loadThreeDaysOfReadings(w);
        w.DateTimePicker1->setDate(QDate(2008, 4, 29));
        w.DateTimePicker3->setDate(QDate(2008, 5, 1));
        w.PageControl1->setCurrentWidget(w.TabSheetGraph);
        w.show();
        return w;
    }

    static void zoom(TemperatureChart& chart, Qt::KeyboardModifiers modifiers)
    {
        const QPointF pos = chart.axisRect()->rect().center();
        QWheelEvent event(pos, chart.mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&chart, &event);
    }
};

TEST_F(ChartDrawing, drawingAfterAZoomStartsFromTheWholeView)
{
    TForm1& w = openWithReadings();
    w.btn_draw->click();
    zoom(*w.Chart1, Qt::NoModifier);
    zoom(*w.Chart1, Qt::ControlModifier);
    ASSERT_NE(w.Chart1->yAxis->range(), QCPRange(-20, 20));
    w.btn_draw->click();
    EXPECT_EQ(w.Chart1->xAxis->range(), QCPRange(0, 7));
    EXPECT_EQ(w.Chart1->yAxis->range(), QCPRange(-20, 20));
    EXPECT_EQ(log().size(), 4);
}

TEST_F(ChartDrawing, theChartKnowsThePlottedRowsAsTheyWereDrawn)
{
    TForm1& w = openWithReadings();
    w.btn_draw->click();
    const PlottedRows& rows = w.Chart1->rows();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.tableRow(0), 1);
    EXPECT_EQ(rows.date(4), "30.04.08");
    EXPECT_EQ(rows.time(5), "12:00:01");
    w.table().setCell(1, 6, "changed");
    EXPECT_EQ(rows.time(5), "12:00:01");
    w.Chart1->replot();
    EXPECT_EQ(w.Chart1->xAxis->tickVectorLabels().first(), QStringLiteral("29.04.08 12:00:00"));
}

TEST_F(ChartDrawing, alarmLimitsAreThoseOfThePlottedSensorAtDrawing)
{
    TForm1& w = openWithReadings();
    w.set_t2min->setValue(-7);
    w.set_t2max->setValue(3);
    w.cmb_select->setCurrentIndex(1);
    w.btn_draw->click();
    ASSERT_TRUE(w.Chart1->limitsAction()->isEnabled());
    w.Chart1->limitsAction()->setChecked(true);
    const QImage drawn = w.Chart1->toPixmap().toImage();
    w.set_t2max->setValue(10);
    EXPECT_EQ(w.Chart1->toPixmap().toImage(), drawn);

    w.cmb_select->setCurrentIndex(4);
    w.btn_draw->click();
    EXPECT_FALSE(w.Chart1->limitsAction()->isEnabled());
}

TEST_F(ChartDrawing, savingTheChartAsksTheWindowsDialogAndLogsNothing)
{
    TForm1& w = openWithReadings();
    w.btn_draw->click();
    const QString target = dir.filePath(QStringLiteral("graf.png"));
    dialogs->fileNames = {target, dir.filePath(QStringLiteral("no/such/folder/graf.pdf"))};
    w.Chart1->saveAction()->trigger();
    EXPECT_EQ(QImage(target).size(), w.Chart1->size());
    w.Chart1->saveAction()->trigger();
    EXPECT_EQ(dialogs->count("error"), 1);
    EXPECT_EQ(log().size(), 2);
}

} // namespace
