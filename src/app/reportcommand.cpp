#include "app/reportcommand.h"

#include "app/archivesetting.h"

#include "app/commandline.h"
#include "app/reportaudit.h"
#include "archive/archivelocation.h"
#include "archive/dayperiod.h"
#include "archive/exitcode.h"
#include "archive/modulechoice.h"
#include "data/outputfile.h"
#include "reportpdf/reportdata.h"
#include "reportpdf/reportpdfwriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <new>

namespace
{

int fail(int code, const QString& message)
{
    std::fprintf(stderr, "kestrova: %s\n", message.toLocal8Bit().constData());
    return code;
}

} // namespace

int runReportCommand(const CommandLine& command)
{
    const DayPeriod::Answer period = DayPeriod::ofTexts(command.from.toStdString(), command.to.toStdString());
    if (!period.period)
        return fail(ExitUsage, QString::fromStdString(period.error));
    const QString path = command.archive.isEmpty() ? windowArchiveLocation() : command.archive;
    if (OutputFile::isArchive(QFile::encodeName(command.file).toStdString(),
                              QFile::encodeName(path).toStdString()))
        return fail(ExitUsage, QStringLiteral("will not write %1: it is the archive %2 or one of its files")
                                   .arg(command.file, shownArchive(path)));
    // Opening would create a missing archive: a report of nothing is no report.
    if (!archiveMayBeThere(path))
        return fail(ExitNoConnection, QStringLiteral("no archive at %1.").arg(shownArchive(path)));
    QString error;
    std::string module;
    std::optional<ReportSigning> signing;
    if (!command.sign.isEmpty())
        signing = ReportSigning{command.sign.trimmed(), *Audit::meaningNamed(command.meaning.toStdString()),
                                std::time(nullptr)};
    try {
        const std::unique_ptr<Archive::Record> record =
            Archive::openArchive(path.toStdString(), Archive::OpenMode::Read);
        const Archive::ModuleChoice choice = Archive::chooseModule(*record, command.module.toStdString());
        if (!choice.found())
            return fail(choice.exitCode(),
                        QString::fromStdString(choice.message(shownArchive(path).toStdString())));
        module = choice.module;
        ReportData data = archiveReportData(*record, module, *period.period, kReportChartColumns);
        data.madeAt = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
        if (signing)
            data.signature = printedSignature(*signing);
        if (command.auditTrail)
            data.auditEntries = auditEntriesOf(*record, module, *period.period);
        error = writeReportPdf(data, {}, command.file);
    } catch (const Archive::ArchiveError& e) {
        return fail(exitCodeOf(e.reason()), QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        return fail(ExitOutOfMemory, QStringLiteral("out of memory"));
    }
    if (!error.isEmpty())
        return fail(ExitWriteFailed, error);
    const QString what = QStringLiteral("%1, %2 to %3, PDF")
                             .arg(QString::fromStdString(module),
                                  command.from.isEmpty() ? QStringLiteral("the first reading") : command.from,
                                  command.to.isEmpty() ? QStringLiteral("the last reading") : command.to);
    const QString unrecorded = recordReportFile(path, module, command.file, what.toStdString(), signing);
    if (unrecorded.isEmpty())
        return ExitSuccess;
    // A signature the trail does not hold binds nothing: the file would only look signed.
    if (signing) {
        QFile::remove(command.file);
        return fail(ExitWriteFailed,
                    unrecorded + QStringLiteral(" Podepsaná zpráva proto nebyla ponechána."));
    }
    std::fprintf(stderr, "kestrova: %s\n", unrecorded.toLocal8Bit().constData());
    return ExitSuccess;
}
