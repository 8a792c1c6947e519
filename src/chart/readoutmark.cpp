#include "chart/readoutmark.h"

#include <algorithm>

namespace
{

constexpr double kRingRadius = 4.0;
constexpr double kLabelOffset = 12.0;
constexpr double kPadding = 4.0;

} // namespace

ReadoutMark::ReadoutMark(QCPAxisRect* axisRect, const QString& layer)
    : QCPLayerable(axisRect->parentPlot(), layer), m_axisRect(axisRect)
{
}

void ReadoutMark::showAt(double position, double value, const QString& text)
{
    m_position = position;
    m_value = value;
    m_text = text;
}

void ReadoutMark::hide()
{
    m_position.reset();
    m_text.clear();
}

QRect ReadoutMark::clipRect() const
{
    return m_axisRect->rect();
}

void ReadoutMark::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, true, QCP::aeItems);
}

// The label sits beside the point, on the side with more room.
QRectF ReadoutMark::labelBox(const QPointF& point, const QString& text) const
{
    const QFontMetricsF metrics(mParentPlot->font());
    const QSizeF size = metrics.size(0, text) + QSizeF(2 * kPadding, 2 * kPadding);
    const QRectF area = m_axisRect->rect();
    const bool right = point.x() - area.left() < area.right() - point.x();
    const bool below = point.y() - area.top() < area.bottom() - point.y();
    QRectF box(QPointF(0, 0), size);
    box.moveLeft(right ? point.x() + kLabelOffset : point.x() - kLabelOffset - size.width());
    box.moveTop(below ? point.y() + kLabelOffset : point.y() - kLabelOffset - size.height());
    box.moveLeft(
        std::clamp(box.left(), area.left() + 1, std::max(area.left() + 1, area.right() - size.width())));
    box.moveTop(
        std::clamp(box.top(), area.top() + 1, std::max(area.top() + 1, area.bottom() - size.height())));
    return box;
}

void ReadoutMark::draw(QCPPainter* painter)
{
    if (!m_position)
        return;
    const QRectF area = m_axisRect->rect();
    const double x = m_axisRect->axis(QCPAxis::atBottom)->coordToPixel(*m_position);
    const double y =
        std::clamp(m_axisRect->axis(QCPAxis::atLeft)->coordToPixel(m_value), area.top(), area.bottom());
    const QPointF point(x, y);
    painter->setPen(QPen(QColor(30, 30, 30), 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(point, kRingRadius, kRingRadius);

    const QRectF box = labelBox(point, m_text);
    painter->setPen(QColor(120, 120, 120));
    painter->setBrush(QColor(255, 255, 235, 240));
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->setFont(mParentPlot->font());
    painter->drawText(box.adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::AlignLeft | Qt::AlignTop,
                      m_text);
}
