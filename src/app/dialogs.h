#pragma once

#include "app/reportchoice.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

// A module of the archive as "Otevřít z archivu…" offers it: its name and the
// days of its first and last reading.
struct ArchivedModule {
    QString name;
    QDate firstDay;
    QDate lastDay;
};

// The module and the days (both included) the user chose to open.
struct ArchivePeriodChoice {
    QString module;
    QDate from;
    QDate to;
};

// Every modal box and file dialog the window opens goes through this
// interface, so tests can script the answers.
class Dialogs
{
  public:
    enum class Answer { Yes, No, Failed };

    virtual ~Dialogs() = default;
    // A question with Yes and No, No being the default button.
    virtual Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& caption, const QString& text) = 0;
    // An empty name means the user cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
    virtual QString openFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
    // A save dialog that proposes `suggestedName` in the current folder.
    virtual QString saveFileNameSuggesting(QWidget* parent, const QString& filter,
                                           const QString& defaultSuffix, const QString& suggestedName)
    {
        (void)suggestedName;
        return saveFileName(parent, filter, defaultSuffix);
    }
    // Nothing means the user cancelled; modules is never empty.
    virtual std::optional<ArchivePeriodChoice> archivePeriod(QWidget* parent,
                                                             const QList<ArchivedModule>& modules) = 0;
    // The module name to save under, suggested first; empty means the user cancelled.
    virtual QString archiveModuleName(QWidget* parent, const QString& suggested) = 0;
    // The period and sensors of a report; nothing when the user cancelled.
    // Unless replaced, the proposal is taken as it stands.
    virtual std::optional<ReportChoice> reportChoice(QWidget* parent, const ReportChoice& proposal)
    {
        (void)parent;
        return proposal;
    }
    // Why the settings were written to the module, for the archive's audit
    // trail; empty when none was given. Unless replaced, none is.
    virtual QString settingsWriteReason(QWidget* parent)
    {
        (void)parent;
        return {};
    }
    // The archive's file or server address, the current one offered; an
    // empty answer goes back to the default file, nothing when cancelled.
    // Unless replaced, nothing changes.
    virtual std::optional<QString> archiveLocation(QWidget* parent, const QString& current)
    {
        (void)parent;
        (void)current;
        return std::nullopt;
    }
};

// The real boxes and dialogs (QMessageBox, QFileDialog).
class QtDialogs : public Dialogs
{
  public:
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    void information(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
    QString openFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
    QString saveFileNameSuggesting(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                   const QString& suggestedName) override;
    std::optional<ArchivePeriodChoice> archivePeriod(QWidget* parent,
                                                     const QList<ArchivedModule>& modules) override;
    QString settingsWriteReason(QWidget* parent) override;
    std::optional<QString> archiveLocation(QWidget* parent, const QString& current) override;
    QString archiveModuleName(QWidget* parent, const QString& suggested) override;
    std::optional<ReportChoice> reportChoice(QWidget* parent, const ReportChoice& proposal) override;
};
