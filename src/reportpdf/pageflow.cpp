#include "reportpdf/pageflow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace
{
constexpr double kMarginMm = 15.0;
constexpr double kFooterMm = 8.0;
// A line longer than this many lines is shortened in the middle.
constexpr double kWrappedLines = 3.0;
} // namespace

PageFlow::PageFlow(QPdfWriter& writer, QPainter& painter, QString footer, QString chainLine)
    : m_writer(writer), m_painter(painter), m_footer(std::move(footer)), m_chainLine(std::move(chainLine))
{
    const double width = writer.width();
    const double height = writer.height();
    m_area = QRectF(mm(kMarginMm), mm(kMarginMm), width - 2 * mm(kMarginMm),
                    height - 2 * mm(kMarginMm) - mm(kFooterMm));
    m_y = m_area.top();
}

double PageFlow::mm(double millimetres) const
{
    return millimetres * m_writer.resolution() / 25.4;
}

void PageFlow::reserve(double height)
{
    if (m_y + height > m_area.bottom() && m_y > m_area.top())
        newPage();
}

void PageFlow::newPage()
{
    drawFooter();
    m_writer.newPage();
    ++m_page;
    m_y = m_area.top();
}

void PageFlow::finish()
{
    drawFooter();
}

QFont PageFlow::font(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void PageFlow::line(const QString& text, const QFont& font, double spaceAfter)
{
    const QFontMetricsF metrics(font, &m_writer);
    // A text wider than the page (a long module name) wraps, anywhere if it
    // has no space, to at most kWrappedLines lines, shortened in the middle
    // beyond them: nothing is cut at the page's edge.
    const double width = m_area.width();
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, width * kWrappedLines);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
    const double height =
        std::max(metrics.height(), metrics.boundingRect(QRectF(0, 0, width, 1e9), flags, shown).height());
    reserve(height);
    // After reserve(): a new page draws the foot in its own font.
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    m_painter.drawText(QRectF(m_area.left(), m_y, width, height), flags, shown);
    m_y += height + spaceAfter;
}

void PageFlow::heading(const QString& text, double points, double keepWithNext)
{
    const QFont font = PageFlow::font(points, true);
    reserve(QFontMetricsF(font, &m_writer).height() + mm(1) + keepWithNext);
    line(text, font, mm(1));
}

void PageFlow::drawFooter()
{
    const QFont small = font(8);
    m_painter.setFont(small);
    m_painter.setPen(QColor(90, 90, 90));
    QRectF foot(m_area.left(), m_area.bottom() + mm(2), m_area.width(), mm(kFooterMm) - mm(2));
    if (!m_chainLine.isEmpty()) {
        const QRectF chain(foot.left(), foot.center().y(), foot.width(), foot.height() / 2);
        foot.setHeight(foot.height() / 2);
        m_painter.setFont(font(6));
        m_painter.drawText(chain, Qt::AlignLeft | Qt::AlignVCenter, m_chainLine);
        m_painter.setFont(small);
    }
    const QString page = QStringLiteral("Strana %1").arg(m_page);
    // The page number always stands whole; the foot's text gives way to it.
    const QFontMetricsF metrics(small, &m_writer);
    const double room = foot.width() - metrics.horizontalAdvance(page) - mm(5);
    m_painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(m_footer, Qt::ElideMiddle, std::max(0.0, room)));
    m_painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, page);
}
