#pragma once

#include "chart/offscale.h"

#include <QString>
#include <qcustomplot.h>
#include <vector>

// Marks the visible readings that lie above or below the vertical axis: a
// small triangle at that edge in each pixel column that holds such a reading,
// and a note in the top right corner saying how many there are.
class OffScaleMarks : public QCPLayerable
{
    Q_OBJECT
  public:
    OffScaleMarks(QCPAxisRect* axisRect, const std::vector<double>* readings);

    // Call whenever the readings change.
    void readingsChanged();
    // The note of the last drawing, empty when all visible readings lay on the scale.
    QString note() const { return m_note; }
    OffScale::Count lastCount() const { return m_count; }

  protected:
    QRect clipRect() const override;
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

  private:
    void drawColumnMarks(QCPPainter* painter, std::size_t first, std::size_t last) const;
    void drawNote(QCPPainter* painter) const;

    QCPAxisRect* m_axisRect;
    const std::vector<double>* m_readings;
    OffScale m_offScale;
    OffScale::Count m_count;
    QString m_note;
};
