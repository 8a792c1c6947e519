#include "app/shell.h"

#include "app/calclaunch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

void DesktopShell::openWithAssociatedProgram(const QString& path)
{
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    if (absolutePath.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        const auto calc = calcCommandFor(defaultCsvDesktopEntry(), absolutePath);
        if (calc && QProcess::startDetached(calc->program, calc->arguments))
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
}
