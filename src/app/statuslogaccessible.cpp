#include "app/statuslogaccessible.h"

#include "app/statuslog.h"

#include <algorithm>
#include <climits>

namespace
{

QAccessibleInterface* statusLogFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("StatusLog") && object && object->isWidgetType())
        return new StatusLogAccessible(static_cast<StatusLog*>(object));
    return nullptr;
}

int clampedInt(std::size_t n)
{
    return int(std::min<std::size_t>(n, INT_MAX));
}

bool inWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

StatusLogAccessible::StatusLogAccessible(StatusLog* log) : QAccessibleWidget(log, QAccessible::EditableText)
{
}

void StatusLogAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(statusLogFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

StatusLog* StatusLogAccessible::log() const
{
    return static_cast<StatusLog*>(widget());
}

void* StatusLogAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State StatusLogAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.editable = false;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

void StatusLogAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !log()->hasSelection())
        return;
    const LogText all = log()->text();
    const auto [from, to] = std::minmax({all.offsetOf(log()->anchor()), all.offsetOf(log()->caret())});
    *startOffset = clampedInt(from);
    *endOffset = clampedInt(to);
}

int StatusLogAccessible::selectionCount() const
{
    return log()->hasSelection() ? 1 : 0;
}

void StatusLogAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void StatusLogAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        log()->select(log()->caret(), log()->caret());
}

void StatusLogAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const LogText all = log()->text();
    log()->select(all.positionAt(std::size_t(std::max(0, startOffset))),
                  all.positionAt(std::size_t(std::max(0, endOffset))));
}

int StatusLogAccessible::cursorPosition() const
{
    return clampedInt(log()->text().offsetOf(log()->caret()));
}

void StatusLogAccessible::setCursorPosition(int position)
{
    const LogPosition p = log()->text().positionAt(std::size_t(std::max(0, position)));
    log()->select(p, p);
}

QString StatusLogAccessible::text(int startOffset, int endOffset) const
{
    if (endOffset < 0) // -1: to the end
        endOffset = characterCount();
    return log()->textBetween(std::size_t(std::max(0, startOffset)), std::size_t(std::max(0, endOffset)));
}

int StatusLogAccessible::characterCount() const
{
    return clampedInt(log()->text().length());
}

std::pair<int, int> StatusLogAccessible::pieceAt(int offset, QAccessible::TextBoundaryType boundaryType) const
{
    const LogText all = log()->text();
    const int length = characterCount();
    if (all.lineCount() == 0)
        return {0, 0};
    offset = std::clamp(offset, 0, length);
    const LogPosition p = all.positionAt(std::size_t(offset));
    const int lineStart = offset - int(p.column);
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        return {offset, std::min(offset + 1, length)};
    case QAccessible::WordBoundary: {
        const QString line = log()->lineText(p.line);
        int begin = int(p.column);
        int end = begin;
        if (end >= line.size() || !inWord(line[end]))
            return {offset, std::min(offset + 1, length)};
        while (begin > 0 && inWord(line[begin - 1]))
            --begin;
        while (end < line.size() && inWord(line[end]))
            ++end;
        return {lineStart + begin, lineStart + end};
    }
    case QAccessible::NoBoundary:
        return {0, length};
    default: // sentence, paragraph and line: a line of the log with its line break
        return {lineStart, std::min(lineStart + int(all.lineLength(p.line)) + 1, length)};
    }
}

QString StatusLogAccessible::textOf(std::pair<int, int> piece, int* startOffset, int* endOffset) const
{
    *startOffset = piece.first;
    *endOffset = piece.second;
    return text(piece.first, piece.second);
}

QString StatusLogAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const
{
    return textOf(pieceAt(offset, boundaryType), startOffset, endOffset);
}

QString StatusLogAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const
{
    const int start = pieceAt(offset, boundaryType).first;
    if (start == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return textOf(pieceAt(start - 1, boundaryType), startOffset, endOffset);
}

QString StatusLogAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    const int end = pieceAt(offset, boundaryType).second;
    if (end >= characterCount()) {
        *startOffset = *endOffset = characterCount();
        return {};
    }
    return textOf(pieceAt(end, boundaryType), startOffset, endOffset);
}

QRect StatusLogAccessible::characterRect(int offset) const
{
    const LogPosition p = log()->text().positionAt(std::size_t(std::max(0, offset)));
    const QRect local = log()->characterRect(p);
    return QRect(log()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int StatusLogAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = log()->viewport()->mapFromGlobal(point);
    if (!log()->viewport()->rect().contains(local))
        return -1;
    return clampedInt(log()->text().offsetOf(log()->positionAt(local)));
}

void StatusLogAccessible::scrollToSubstring(int startIndex, int)
{
    log()->scrollToLine(log()->text().positionAt(std::size_t(std::max(0, startIndex))).line);
}

QString StatusLogAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
