// "Soubor" > "Zpráva…": the period report of the table's readings as a PDF.
#include "app/archiveerrortext.h"

#include "app/archivesetting.h"
#include "app/busycursor.h"
#include "app/dialogs.h"
#include "app/readingdays.h"
#include "app/reportaudit.h"
#include "app/tform1.h"
#include "archive/archivelocation.h"
#include "archive/readingtime.h"
#include "archive/sqlitearchive.h"
#include "report/archivereport.h"
#include "report/tablereport.h"
#include "reportpdf/periodrows.h"
#include "reportpdf/reportdata.h"
#include "reportpdf/reportpdfwriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <stdexcept>

namespace
{

const QString kReportFilter = QStringLiteral("PDF (*.pdf)|*.pdf");

std::optional<ReadingTime::Seconds> timeOfRow(const MeasurementTable& table, int row)
{
    return ReadingTime::fromCells(table.cell(0, row), table.cell(1, row));
}

// The modules of the archive and their days, when there is one that opens.
void offerArchiveModules(const QString& path, ReportChoice& proposal)
{
    if (path.isEmpty() || !archiveMayBeThere(path))
        return;
    try {
        for (const Archive::ModuleSummary& summary :
             Archive::openArchive(path.toStdString(), Archive::OpenMode::Read)->modules()) {
            proposal.archiveModules.append(QString::fromStdString(summary.module));
            const QDate first = summary.first ? ReadingDays::dayOf(*summary.first) : proposal.from;
            const QDate last = summary.last ? ReadingDays::dayOf(*summary.last) : proposal.to;
            proposal.archiveDays.append({first, last});
        }
    } catch (const Archive::ArchiveError&) {
        // No archive to offer: the table stays the one source.
        proposal.archiveModules.clear();
        proposal.archiveDays.clear();
    }
}

// The chosen module's days from the archive, with the settings in force
// and, when asked, the audit trail of those days.
ReportData archiveData(const QString& path, const ReportChoice& choice)
{
    try {
        const std::unique_ptr<Archive::Record> record =
            Archive::openArchive(path.toStdString(), Archive::OpenMode::Read);
        const Archive::Period period = ReadingDays::periodOf(choice.from, choice.to);
        ReportData data =
            archiveReportData(*record, choice.module.toStdString(), period, kReportChartColumns);
        if (choice.auditTrail)
            data.auditEntries = auditEntriesOf(*record, choice.module.toStdString(), period);
        return data;
    } catch (const Archive::ArchiveError& error) {
        throw std::runtime_error(
            (QStringLiteral("Zprávu z archivu nelze sestavit.\n\n") + archiveErrorText(error, path))
                .toStdString());
    }
}

// "zprava-chlazeni-2026-11-01-2026-11-30.pdf": the module (or the address
// the table came from) and the days, without characters a file name can't hold.
QString suggestedReportName(const QString& source, const ReportChoice& choice)
{
    QString name = QStringLiteral("zprava-%1-%2-%3.pdf")
                       .arg(source, choice.from.toString(Qt::ISODate), choice.to.toString(Qt::ISODate));
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.isSpace() || c.category() == QChar::Other_Control)
            c = u'_';
    return name;
}

} // namespace

// The archive's report is recorded in its audit trail, bound to the file;
// a signature the trail could not take is no signature, and its file goes.
void TForm1::recordArchiveReport(const ReportChoice& choice, const QString& fileName,
                                 const std::optional<ReportSigning>& signing)
{
    const QString what =
        QStringLiteral("%1, %2 to %3, PDF")
            .arg(choice.module, choice.from.toString(Qt::ISODate), choice.to.toString(Qt::ISODate));
    const QString unrecorded = recordReportFile(m_env.archivePath, choice.module.toStdString(), fileName,
                                                what.toStdString(), signing);
    if (unrecorded.isEmpty()) {
        if (signing)
            logLine(QStringLiteral("Zpráva podepsána: %1 (%2)")
                        .arg(signing->name, QString::fromUtf8(Audit::meaningCzech(signing->meaning))));
        return;
    }
    if (!signing) {
        logLine(unrecorded);
        return;
    }
    QFile::remove(fileName);
    throw std::runtime_error(
        (unrecorded + QStringLiteral("\n\nPodepsaná zpráva proto nebyla ponechána.")).toStdString());
}

ReportChoice TForm1::reportProposal() const
{
    std::optional<ReadingTime::Seconds> first;
    std::optional<ReadingTime::Seconds> last;
    for (int row = 0; row < m_table.rowCount() && !first; ++row)
        first = timeOfRow(m_table, row);
    for (int row = m_table.rowCount() - 1; row >= 0 && !last; --row)
        last = timeOfRow(m_table, row);
    const QDate today = QDate::currentDate();
    ReportChoice proposal;
    proposal.from = first ? ReadingDays::dayOf(*first) : today;
    proposal.to = last ? ReadingDays::dayOf(*last) : today;
    return proposal;
}

void TForm1::writeReport()
{
    ReportChoice proposal = reportProposal();
    offerArchiveModules(m_env.archivePath, proposal);
    const std::optional<ReportChoice> choice = m_env.dialogs->reportChoice(this, proposal);
    if (!choice)
        return;
    const QString source = choice->module.isEmpty() ? edt_ip->text() : choice->module;
    const QString fileName = m_env.dialogs->saveFileNameSuggesting(this, kReportFilter, QStringLiteral("pdf"),
                                                                   suggestedReportName(source, *choice));
    if (fileName.isEmpty())
        return;
    const BusyCursor busy;
    ReportData data =
        choice->module.isEmpty() ? tableReportData(*choice) : archiveData(m_env.archivePath, *choice);
    data.madeAt = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
    std::optional<ReportSigning> signing;
    if (!choice->signer.isEmpty())
        signing = ReportSigning{choice->signer,
                                choice->approved ? Audit::Meaning::Approved : Audit::Meaning::Reviewed,
                                std::time(nullptr)};
    if (signing)
        data.signature = printedSignature(*signing);
    std::vector<int> sensors;
    for (int sensor = 0; sensor < Report::kSensors; ++sensor)
        if (choice->sensors[std::size_t(sensor)])
            sensors.push_back(sensor);
    if (sensors.empty())
        sensors.push_back(-1);
    const QString error = writeReportPdf(data, sensors, fileName);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    if (!choice->module.isEmpty())
        recordArchiveReport(*choice, fileName, signing);
    logLine(QStringLiteral("Zpráva uložena do souboru %1").arg(fileName));
}

// The table's rows of the chosen days, with the limits of the settings last
// read or written over this connection (without them the limits are not
// known) and the interval the module's settings last said.
ReportData TForm1::tableReportData(const ReportChoice& choice) const
{
    Report::ReportOptions options;
    options.module = edt_ip->text().toStdString();
    const Archive::Period period = ReadingDays::periodOf(choice.from, choice.to);
    options.from = period.from;
    options.to = period.to;
    options.intervalSeconds = m_moduleInterval;
    if (m_connectionSettings) {
        Report::ReportOptions known;
        Report::applySettings(known, *m_connectionSettings);
        options.limits = known.limits;
    }
    options.now =
        Report::hostClockNow() +
        (m_readSettings && m_readSettings->clockOffsetSeconds ? *m_readSettings->clockOffsetSeconds : 0);
    const TableRows rows(m_table, options.from, options.to);
    Report::ReportFigures figures = Report::reportFromTable(m_table, options);
    ReadingEnvelope envelope = envelopeOf(rows, figures, kReportChartColumns);
    return {std::move(figures), std::move(envelope), {}};
}
