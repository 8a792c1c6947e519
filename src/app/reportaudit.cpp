#include "app/reportaudit.h"

#include "app/archivesetting.h"

#include "archive/archivelocation.h"
#include "archive/sqlitearchive.h"
#include "audit/auditidentity.h"
#include "audit/sha256.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

ReportData::Signature printedSignature(const ReportSigning& signing)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(signing.at);
    const QString text = at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(" (UTC") +
                         QString::fromStdString(Audit::utcOffsetText(signing.at)) + u')';
    return {signing.name.toStdString(), signing.meaning, text.toStdString()};
}

std::vector<Audit::Entry> auditEntriesOf(Archive::Record& record, const std::string& module,
                                         const Archive::Period& period)
{
    std::vector<Audit::Entry> entries;
    record.auditEntries([&](const Audit::Entry& entry) {
        const long long at = Audit::localSeconds(entry);
        if (entry.module == module && at >= period.from && at <= period.to)
            entries.push_back(entry);
        return true;
    });
    return entries;
}

QString recordReportFile(const QString& archivePath, const std::string& module, const QString& file,
                         const std::string& what, const std::optional<ReportSigning>& signing)
{
    const std::string name = QFileInfo(file).fileName().toStdString();
    try {
        const std::string digest = Audit::fileDigestHex(QFile::encodeName(file).toStdString());
        const std::unique_ptr<Archive::Record> record =
            Archive::openArchive(QFile::encodeName(archivePath).toStdString());
        record->appendAudit(Audit::reportWritten(module, name, what, digest));
        if (signing) {
            Audit::Entry signature =
                Audit::reportSigned(module, name, signing->name.toStdString(), signing->meaning, digest);
            signature.at = Audit::utcText(signing->at);
            signature.utcOffset = Audit::utcOffsetText(signing->at);
            record->appendAudit(signature);
        }
    } catch (const std::runtime_error& error) {
        return QStringLiteral(
                   "Zpráva byla uložena, ale do auditního záznamu archivu %1 ji nelze zapsat%2: %3")
            .arg(shownArchive(archivePath), signing ? QStringLiteral(" ani s podpisem") : QString(),
                 QString::fromLocal8Bit(error.what()));
    }
    return {};
}
