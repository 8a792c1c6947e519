#pragma once

#include <QString>
#include <optional>
#include <qcustomplot.h>

// The reading under the pointer: a ring around it (at the edge when it lies
// off the scale) and a label inside the plot with its date, time, value and
// table row. Lives on a layer of its own so that moving it repaints only it.
class ReadoutMark : public QCPLayerable
{
    Q_OBJECT
  public:
    ReadoutMark(QCPAxisRect* axisRect, const QString& layer);

    // Shows the mark at the point (position, value) with the given text.
    void showAt(double position, double value, const QString& text);
    void hide();
    bool shown() const { return m_position.has_value(); }
    QString text() const { return m_text; }

  protected:
    QRect clipRect() const override;
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

  private:
    QRectF labelBox(const QPointF& point, const QString& text) const;

    QCPAxisRect* m_axisRect;
    std::optional<double> m_position;
    double m_value = 0;
    QString m_text;
};
