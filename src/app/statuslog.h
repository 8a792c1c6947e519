#pragma once

#include "data/logstore.h"
#include "data/logtext.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>
#include <span>
#include <string_view>

class QMenu;

// The status log: read-only, never cleared, one line per message. Lines are
// kept in a compact store and only the visible ones are painted; appends
// reach the screen in batches, so a download of a million rows does not mean
// a million repaints. The text can be selected and copied by mouse and
// keyboard and is read by screen readers (StatusLogAccessible).
class StatusLog : public QAbstractScrollArea
{
    Q_OBJECT
  public:
    explicit StatusLog(QWidget* parent = nullptr);

    // A line of code page 1250 bytes (row texts as the module sent them).
    void appendBytes(std::string_view cp1250);
    // Lines of code page 1250 bytes in one buffer; see LogStore::appendBlock.
    void appendBlock(std::string_view text, std::span<const std::size_t> ends);
    // One of the program's own messages.
    void appendText(const QString& text);

    const LogStore& store() const { return m_store; }
    // Lets the log move filled blocks of old lines to a file in this folder.
    void pageOutTo(const QString& directory);
    QString lineText(std::size_t i) const;
    // Shows everything appended so far now rather than at the next batch.
    void flush();

    std::size_t shownLines() const { return m_shown; }
    std::size_t firstVisibleLine() const;

    // The shown lines as one text; selection and caret are places in it.
    LogText text() const { return LogText(m_store, m_shown); }
    QString textBetween(std::size_t from, std::size_t to) const;
    LogPosition caret() const { return m_caret; }
    LogPosition anchor() const { return m_anchor; }
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    // Selects from anchor to caret; the caret is brought into view.
    void select(LogPosition anchor, LogPosition caret);
    void selectAll();
    // Puts the selection on the clipboard as plain text.
    void copy() const;

    // Where a character is painted, in viewport coordinates.
    QRect characterRect(LogPosition p) const;
    // The place nearest to a point of the viewport.
    LogPosition positionAt(QPoint viewportPoint) const;
    void scrollToLine(std::size_t line);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void scheduleFlush();
    void updateScrollRange();
    int lineHeight() const;
    int visibleLineCount() const;
    // The line as painted: cut to a length that can be laid out.
    QString paintedText(std::size_t line) const;
    int xOf(const QString& painted, std::size_t column) const;
    void paintLine(QPainter& painter, std::size_t line, const QRect& rect);
    void paintSelection(QPainter& painter, std::size_t line, const QRect& rect, const QString& text);

    // Keyboard and mouse (statusloginput.cpp).
    bool moveCaretByKey(const QKeyEvent* event);
    LogPosition keyTarget(int key, bool byDocument) const;
    void moveCaret(LogPosition to, bool extend);
    void selectWordAt(LogPosition p);
    void selectLine(std::size_t line);
    QMenu* createContextMenu();
    void announceInsertion(std::size_t oldLines);
    void announceSelection();

    LogStore m_store;
    std::size_t m_shown = 0;
    QTimer m_flushTimer;
    LogPosition m_anchor;
    LogPosition m_caret;
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
};
