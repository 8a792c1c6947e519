#include "chart/offscalemarks.h"

#include <cmath>

namespace
{

constexpr double kMarkHalfWidth = 3.5;
constexpr double kMarkHeight = 7.0;
constexpr int kNotePadding = 4;

std::size_t clampedIndex(double key, std::size_t count)
{
    if (!(key > 0))
        return 0;
    return key >= double(count) ? count : std::size_t(std::ceil(key));
}

} // namespace

OffScaleMarks::OffScaleMarks(QCPAxisRect* axisRect, const std::vector<double>* readings)
    : QCPLayerable(axisRect->parentPlot()), m_axisRect(axisRect), m_readings(readings)
{
}

void OffScaleMarks::readingsChanged()
{
    m_offScale = OffScale(*m_readings);
}

QRect OffScaleMarks::clipRect() const
{
    return m_axisRect->rect();
}

void OffScaleMarks::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, true, QCP::aeItems);
}

void OffScaleMarks::draw(QCPPainter* painter)
{
    m_count = {};
    m_note.clear();
    const QCPRange keys = m_axisRect->axis(QCPAxis::atBottom)->range();
    const QCPRange values = m_axisRect->axis(QCPAxis::atLeft)->range();
    const std::size_t first = clampedIndex(keys.lower, m_readings->size());
    const std::size_t last = clampedIndex(std::floor(keys.upper) + 1, m_readings->size());
    if (first >= last)
        return;
    m_count = m_offScale.count(*m_readings, first, last, values.lower, values.upper);
    if (m_count.total() == 0)
        return;
    m_note = QString::fromStdString(offScaleNote(m_count.total()));
    drawColumnMarks(painter, first, last);
    drawNote(painter);
}

// One mark per pixel column and edge, for the readings drawn in that column.
void OffScaleMarks::drawColumnMarks(QCPPainter* painter, std::size_t first, std::size_t last) const
{
    const QCPAxis* keyAxis = m_axisRect->axis(QCPAxis::atBottom);
    const QCPRange values = m_axisRect->axis(QCPAxis::atLeft)->range();
    const double top = m_axisRect->top();
    const double bottom = m_axisRect->bottom();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(90, 90, 90));
    for (int x = m_axisRect->left(); x <= m_axisRect->right(); ++x) {
        std::size_t from = clampedIndex(keyAxis->pixelToCoord(x - 0.5), m_readings->size());
        std::size_t to = clampedIndex(keyAxis->pixelToCoord(x + 0.5), m_readings->size());
        if (from > to)
            std::swap(from, to);
        from = std::max(from, first);
        to = std::min(to, last);
        if (from >= to)
            continue;
        const OffScale::Extremes extremes = m_offScale.extremes(*m_readings, from, to);
        if (extremes.max > values.upper)
            painter->drawPolygon(QPolygonF({QPointF(x, top), QPointF(x - kMarkHalfWidth, top + kMarkHeight),
                                            QPointF(x + kMarkHalfWidth, top + kMarkHeight)}));
        if (extremes.min < values.lower)
            painter->drawPolygon(
                QPolygonF({QPointF(x, bottom), QPointF(x - kMarkHalfWidth, bottom - kMarkHeight),
                           QPointF(x + kMarkHalfWidth, bottom - kMarkHeight)}));
    }
}

void OffScaleMarks::drawNote(QCPPainter* painter) const
{
    const QFontMetrics metrics(mParentPlot->font());
    QRect box = metrics.boundingRect(m_note).adjusted(-kNotePadding, -kNotePadding / 2, kNotePadding,
                                                      kNotePadding / 2);
    box.moveTopRight(QPoint(m_axisRect->right() - kNotePadding, m_axisRect->top() + int(kMarkHeight) + 2));
    painter->setFont(mParentPlot->font());
    painter->setPen(QColor(160, 160, 160));
    painter->setBrush(QColor(255, 255, 255, 230));
    painter->drawRect(box);
    painter->setPen(QColor(60, 60, 60));
    painter->drawText(box, Qt::AlignCenter, m_note);
}
