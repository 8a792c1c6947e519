#pragma once

#include "app/dialogs.h"
#include "app/shell.h"

#include <QStringList>
#include <deque>

// Dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs : public Dialogs
{
  public:
    struct Shown {
        QString kind; // "question", "information" or "error"
        QString caption;
        QString text;
    };

    std::deque<Answer> answers;    // for askYesNo; Failed once empty
    std::deque<QString> fileNames; // for both file dialogs; cancelled once empty
    QList<Shown> shown;
    QStringList fileFilters;
    // For "Otevřít z archivu…": cancelled once empty; what each asking offered.
    std::deque<std::optional<ArchivePeriodChoice>> periods;
    QList<QList<ArchivedModule>> offeredModules;
    // For "Uložit do archivu…": cancelled once empty; the name each asking suggested.
    std::deque<QString> moduleNames;
    std::deque<std::optional<QString>> archiveLocations; // cancelled once empty
    QStringList suggestedModuleNames;
    // The report dialog takes the proposal, with this module as its source.
    QString reportModule;
    QString settingsReason;
    QString reportSigner;
    bool reportApproved = false;
    bool reportAuditTrail = false;
    QStringList reportModulesOffered;

    Answer askYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        shown.append({QStringLiteral("question"), caption, text});
        if (answers.empty())
            return Answer::Failed;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void information(QWidget*, const QString& caption, const QString& text) override
    {
        shown.append({QStringLiteral("information"), caption, text});
    }
    void error(QWidget*, const QString& caption, const QString& text) override
    {
        shown.append({QStringLiteral("error"), caption, text});
    }
    QString saveFileName(QWidget*, const QString& filter, const QString&) override
    {
        return nextFile(filter);
    }
    QString openFileName(QWidget*, const QString& filter, const QString&) override
    {
        return nextFile(filter);
    }
    QStringList suggestedFileNames;
    QString saveFileNameSuggesting(QWidget* parent, const QString& filter, const QString& suffix,
                                   const QString& suggestedName) override
    {
        suggestedFileNames.append(suggestedName);
        return saveFileName(parent, filter, suffix);
    }

    std::optional<ArchivePeriodChoice> archivePeriod(QWidget*, const QList<ArchivedModule>& modules) override
    {
        offeredModules.append(modules);
        return next(periods, std::optional<ArchivePeriodChoice>());
    }
    QString archiveModuleName(QWidget*, const QString& suggested) override
    {
        suggestedModuleNames.append(suggested);
        return next(moduleNames, QString());
    }
    std::optional<ReportChoice> reportChoice(QWidget*, const ReportChoice& proposal) override
    {
        reportModulesOffered = proposal.archiveModules;
        ReportChoice choice = proposal;
        choice.module = reportModule;
        choice.signer = reportSigner;
        choice.approved = reportApproved;
        choice.auditTrail = reportAuditTrail;
        return choice;
    }

    QString settingsWriteReason(QWidget*) override { return settingsReason; }
    std::optional<QString> archiveLocation(QWidget*, const QString&) override
    {
        return next(archiveLocations, std::optional<QString>());
    }

    int count(const QString& kind) const
    {
        return int(std::count_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.kind == kind; }));
    }

  private:
    template <typename T> static T next(std::deque<T>& script, T whenEmpty)
    {
        if (script.empty())
            return whenEmpty;
        T answer = std::move(script.front());
        script.pop_front();
        return answer;
    }
    QString nextFile(const QString& filter)
    {
        fileFilters.append(filter);
        if (fileNames.empty())
            return {};
        QString name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};

class RecordingShell : public Shell
{
  public:
    QStringList opened;
    // What the shell reports back, as the desktop's would when no program takes the file.
    QString reportLine;
    void openWithAssociatedProgram(const QString& path, const Report& report) override
    {
        opened.append(path);
        if (!reportLine.isEmpty())
            report(reportLine);
    }
};
