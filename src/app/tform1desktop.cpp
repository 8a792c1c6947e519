// Files that reach the window from the desktop: the command line and drops.
#include "app/tform1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace
{

// The first local file among the dropped ones whose name ends with ".csv"; empty when none.
QString droppedCsvFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            return url.toLocalFile();
    }
    return {};
}

} // namespace

void TForm1::openFileFromDesktop(const QString& fileName)
{
    // Made absolute first: opening moves the current folder to the file's own.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    guarded([this, &path] { openTableFile(path); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedCsvFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString fileName = droppedCsvFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so that an error box does not hold up the drag's source.
    QMetaObject::invokeMethod(
        this, [this, fileName] { openFileFromDesktop(fileName); }, Qt::QueuedConnection);
}
