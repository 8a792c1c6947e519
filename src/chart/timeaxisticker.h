#pragma once

#include <qcustomplot.h>

class PlottedRows;

// Labels the horizontal axis with the date and time of the plotted rows
// (see chooseTimeTicks); without rows, no ticks at all.
class TimeAxisTicker : public QCPAxisTicker
{
  public:
    TimeAxisTicker(const QCPAxis* axis, const PlottedRows* rows);

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

  private:
    const QCPAxis* m_axis;
    const PlottedRows* m_rows;
};
