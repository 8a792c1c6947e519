#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QPdfWriter;

// Lays a report out down A4 pages: a cursor that moves down the printable
// area, a new page when a block would not fit, and the page number at the
// foot of every page.
class PageFlow
{
  public:
    // `chainLine`, when not empty, stands under the foot's text on every page.
    PageFlow(QPdfWriter& writer, QPainter& painter, QString footer, QString chainLine = {});

    QPainter& painter() { return m_painter; }
    // Device pixels of one millimetre.
    double mm(double millimetres) const;
    // The printable area of a page, without the foot line.
    QRectF area() const { return m_area; }
    double y() const { return m_y; }
    void advance(double height) { m_y += height; }
    // Starts a new page unless `height` still fits below the cursor.
    void reserve(double height);
    void newPage();
    // Draws the last page's foot; call once at the end.
    void finish();
    int page() const { return m_page; }

    // The fonts of the report, in points.
    static QFont font(double points, bool bold = false);
    // Writes a line of text at the cursor in `font` and moves below it.
    void line(const QString& text, const QFont& font, double spaceAfter = 0);
    // A bold section heading, moved to a new page unless `keepWithNext` of
    // what follows it still fits below it on this one.
    void heading(const QString& text, double points, double keepWithNext);

  private:
    void drawFooter();

    QPdfWriter& m_writer;
    QPainter& m_painter;
    QString m_footer;
    QString m_chainLine;
    QRectF m_area;
    double m_y = 0;
    int m_page = 1;
};
