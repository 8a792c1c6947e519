#include "app/dialogs.h"

#include "app/archivedialogs.h"
#include "app/reportdialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace
{

// The window's filters are written "label|pattern"; QFileDialog wants "label (pattern)"
// and the label already names the pattern, so only the label is kept.
QString qtFilter(const QString& filter)
{
    return filter.section(QLatin1Char('|'), 0, 0);
}

QString runFileDialog(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      QFileDialog::AcceptMode mode, const QString& suggestedName = {})
{
    QFileDialog dialog(parent);
    dialog.setObjectName(mode == QFileDialog::AcceptSave ? QStringLiteral("SaveDialog1")
                                                         : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(mode);
    // The open dialog also takes the name of a file that does not exist; reading it then fails with a
    // message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFilter(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

Dialogs::Answer QtDialogs::askYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Failed;
    }
}

void QtDialogs::information(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox::information(parent, caption, text);
}

void QtDialogs::error(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox::critical(parent, caption, text);
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix)
{
    return runFileDialog(parent, filter, defaultSuffix, QFileDialog::AcceptSave);
}

QString QtDialogs::saveFileNameSuggesting(QWidget* parent, const QString& filter,
                                          const QString& defaultSuffix, const QString& suggestedName)
{
    return runFileDialog(parent, filter, defaultSuffix, QFileDialog::AcceptSave, suggestedName);
}

QString QtDialogs::openFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix)
{
    return runFileDialog(parent, filter, defaultSuffix, QFileDialog::AcceptOpen);
}

std::optional<ArchivePeriodChoice> QtDialogs::archivePeriod(QWidget* parent,
                                                            const QList<ArchivedModule>& modules)
{
    ArchivePeriodDialog dialog(modules, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<ReportChoice> QtDialogs::reportChoice(QWidget* parent, const ReportChoice& proposal)
{
    ReportDialog dialog(proposal, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

QString QtDialogs::settingsWriteReason(QWidget* parent)
{
    return QInputDialog::getText(parent, QStringLiteral("Důvod změny nastavení"),
                                 QStringLiteral("Důvod zápisu nastavení do modulu (zapíše se do auditního "
                                                "záznamu archivu; nepovinné):"))
        .trimmed();
}

std::optional<QString> QtDialogs::archiveLocation(QWidget* parent, const QString& current)
{
    bool accepted = false;
    const QString location = QInputDialog::getText(
        parent, QStringLiteral("Archiv"),
        QStringLiteral("Soubor archivu, nebo adresa archivu na serveru PostgreSQL\n"
                       "(postgresql://server/databáze nebo service=název; heslo patří do ~/.pgpass).\n"
                       "Prázdné pole vrátí výchozí soubor:"),
        QLineEdit::Normal, current, &accepted);
    if (!accepted)
        return std::nullopt;
    return location.trimmed();
}

QString QtDialogs::archiveModuleName(QWidget* parent, const QString& suggested)
{
    ArchiveModuleDialog dialog(suggested, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.moduleName();
}
