#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A program to start and its arguments.
struct LaunchCommand {
    QString program;
    QStringList arguments;

    bool operator==(const LaunchCommand&) const = default;
};

// Handed a csv file as it stands, LibreOffice Calc shows its import dialog with UTF-8 and a
// comma preselected, which garbles a measurement file (code page 1250, ';' after every cell).
// When the desktop entry of the desktop's program for csv files starts LibreOffice with
// --calc, Calc is started directly with the import options of that format; otherwise there
// is no command and the file goes to the desktop as it is.
std::optional<LaunchCommand> calcCommandFor(const QString& desktopEntry, const QString& csvPath);

// The text of the desktop entry that `xdg-mime query default text/csv` names; empty when
// no program is set or the entry cannot be found.
QString defaultCsvDesktopEntry();
