#include "chart/chartexport.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <qcustomplot.h>

namespace ChartExport
{

QString fileFilters()
{
    return QStringLiteral("Obrázek PNG (*.png);;Dokument PDF (*.pdf)");
}

bool save(QCustomPlot& chart, const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return chart.savePdf(fileName, chart.width(), chart.height());
    const QString name = suffix.isEmpty() ? fileName + QStringLiteral(".png") : fileName;
    return chart.savePng(name, chart.width(), chart.height());
}

void copy(QCustomPlot& chart)
{
    QGuiApplication::clipboard()->setImage(chart.toPixmap(chart.width(), chart.height()).toImage());
}

} // namespace ChartExport
