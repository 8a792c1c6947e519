#include "app/statuslog.h"

#include "app/statuslogaccessible.h"
#include "data/cp1250.h"
#include "data/populatedmemory.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace
{
// About ten screen updates a second while lines pour in.
constexpr int kFlushIntervalMs = 100;
constexpr int kMargin = 3;
// No line is wider than the log; longer texts are cut before they are laid out.
constexpr std::size_t kMaxPaintedBytes = 2000;
} // namespace

StatusLog::StatusLog(QWidget* parent) : QAbstractScrollArea(parent)
{
    StatusLogAccessible::install();
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Svislý posuvník"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Vodorovný posuvník"));
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &StatusLog::flush);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

void StatusLog::pageOutTo(const QString& directory)
{
    if (!directory.isEmpty())
        m_store.pageOutTo(QFile::encodeName(directory).toStdString());
}

void StatusLog::appendBytes(std::string_view cp1250)
{
    m_store.append(cp1250);
    scheduleFlush();
}

void StatusLog::appendBlock(std::string_view text, std::span<const std::size_t> ends)
{
    m_store.appendBlock(text, ends);
    scheduleFlush();
}

void StatusLog::appendText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    appendBytes(Cp1250::fromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
}

QString StatusLog::lineText(std::size_t i) const
{
    return QString::fromStdString(Cp1250::toUtf8(m_store.line(i)));
}

void StatusLog::scheduleFlush()
{
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void StatusLog::flush()
{
    m_flushTimer.stop();
    if (m_shown == m_store.size())
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    // A caret left at the end of the text stays there, as in a memo that lines are added to.
    const bool caretAtEnd = !hasSelection() && m_caret == text().end();
    const std::size_t oldLines = m_shown;
    m_shown = m_store.size();
    if (caretAtEnd)
        m_anchor = m_caret = text().end();
    updateScrollRange();
    if (followEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
    announceInsertion(oldLines);
}

QString StatusLog::textBetween(std::size_t from, std::size_t to) const
{
    const LogText all = text();
    to = std::min(to, all.length());
    if (from >= to)
        return {};
    // One pass into one string: a million lines are not a million strings first.
    QString result(qsizetype(to - from), Qt::Uninitialized);
    PopulatedMemory::populate(result.data(), std::size_t(result.size()) * sizeof(QChar));
    all.copy(from, to, reinterpret_cast<char16_t*>(result.data()));
    return result;
}

QString StatusLog::selectedText() const
{
    const LogText all = text();
    const auto [from, to] = std::minmax({all.offsetOf(m_anchor), all.offsetOf(m_caret)});
    return textBetween(from, to);
}

void StatusLog::select(LogPosition anchor, LogPosition caret)
{
    const LogText all = text();
    m_anchor = all.clamp(anchor);
    m_caret = all.clamp(caret);
    scrollToLine(m_caret.line);
    viewport()->update();
    announceSelection();
}

void StatusLog::selectAll()
{
    select({}, text().end());
}

void StatusLog::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

int StatusLog::lineHeight() const
{
    return fontMetrics().height();
}

int StatusLog::visibleLineCount() const
{
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

std::size_t StatusLog::firstVisibleLine() const
{
    return std::size_t(verticalScrollBar()->value());
}

void StatusLog::scrollToLine(std::size_t line)
{
    QScrollBar* bar = verticalScrollBar();
    const std::size_t first = firstVisibleLine();
    const std::size_t page = std::size_t(visibleLineCount());
    if (line < first)
        bar->setValue(int(std::min<std::size_t>(line, INT_MAX)));
    else if (line >= first + page)
        bar->setValue(int(std::min<std::size_t>(line - page + 1, INT_MAX)));
}

void StatusLog::updateScrollRange()
{
    const int lines = int(std::min<std::size_t>(m_shown, INT_MAX));
    const int page = visibleLineCount();
    verticalScrollBar()->setRange(0, std::max(0, lines - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
}

void StatusLog::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

QString StatusLog::paintedText(std::size_t line) const
{
    return QString::fromStdString(Cp1250::toUtf8(m_store.line(line).substr(0, kMaxPaintedBytes)));
}

int StatusLog::xOf(const QString& painted, std::size_t column) const
{
    if (column > std::size_t(painted.size()))
        return viewport()->width();
    return kMargin + fontMetrics().horizontalAdvance(painted.left(qsizetype(column)));
}

QRect StatusLog::characterRect(LogPosition p) const
{
    p = text().clamp(p);
    const int y = kMargin + (int(p.line) - int(firstVisibleLine())) * lineHeight();
    if (m_shown == 0)
        return QRect(kMargin, y, 1, lineHeight());
    const QString painted = paintedText(p.line);
    const int x = xOf(painted, p.column);
    const int width = p.column < std::size_t(painted.size()) ? xOf(painted, p.column + 1) - x : 1;
    return QRect(x, y, std::max(1, width), lineHeight());
}

LogPosition StatusLog::positionAt(QPoint point) const
{
    if (m_shown == 0)
        return {};
    const int row = std::max(0, point.y() - kMargin) / lineHeight();
    const std::size_t line = firstVisibleLine() + std::size_t(row);
    if (line >= m_shown)
        return text().end();
    // The first character whose middle lies right of the point.
    const QString painted = paintedText(line);
    std::size_t low = 0;
    std::size_t high = std::size_t(painted.size());
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if ((xOf(painted, mid) + xOf(painted, mid + 1)) / 2 < point.x())
            low = mid + 1;
        else
            high = mid;
    }
    return {line, low};
}

void StatusLog::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int width = viewport()->width() - 2 * kMargin;
    const std::size_t first = firstVisibleLine();
    const std::size_t last = std::min(m_shown, first + std::size_t(visibleLineCount()) + 1);
    int y = kMargin;
    for (std::size_t i = first; i < last; ++i, y += height)
        paintLine(painter, i, QRect(kMargin, y, width, height));
    if (hasFocus() && m_caret.line >= first && m_caret.line < std::max(last, first + 1)) {
        const QRect at = characterRect(m_caret);
        painter.fillRect(QRect(at.left(), at.top(), 1, at.height()), palette().color(QPalette::Text));
    }
}

void StatusLog::paintLine(QPainter& painter, std::size_t line, const QRect& rect)
{
    const QString painted = paintedText(line);
    const QString shown = fontMetrics().elidedText(painted, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (hasSelection()) {
        const auto [from, to] = std::minmax(m_anchor, m_caret);
        if (line >= from.line && line <= to.line)
            paintSelection(painter, line, rect, shown);
    }
}

void StatusLog::paintSelection(QPainter& painter, std::size_t line, const QRect& rect, const QString& shown)
{
    const auto [from, to] = std::minmax(m_anchor, m_caret);
    const QString painted = paintedText(line);
    const int left = xOf(painted, line == from.line ? from.column : 0);
    int right = xOf(painted, line == to.line ? to.column : m_store.line(line).size());
    // A selected line break shows as a little room after the line.
    if (line < to.line)
        right += fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const QRect band(left, rect.top(), std::max(0, right - left), rect.height());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.save();
    painter.fillRect(band, palette().brush(group, QPalette::Highlight));
    painter.setClipRect(band);
    painter.setPen(palette().color(group, QPalette::HighlightedText));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

void StatusLog::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void StatusLog::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
