#pragma once

#include "archive/record.h"
#include "audit/reportbinding.h"
#include "reportpdf/reportdata.h"

#include <QString>
#include <ctime>
#include <optional>
#include <vector>

// A PDF report and the archive's audit trail: the signature printed on it,
// the trail of its period appended to it, and the entries that record it.

struct ReportSigning {
    QString name;
    Audit::Meaning meaning = Audit::Meaning::Reviewed;
    std::time_t at = 0;
};

// As the signature block prints it: "14.12.2026 09:30:05 (UTC+01:00)".
ReportData::Signature printedSignature(const ReportSigning& signing);

// The module's entries whose time on the computer's clock lies in the period's days.
std::vector<Audit::Entry> auditEntriesOf(Archive::Record& record, const std::string& module,
                                         const Archive::Period& period);

// After the file is written: the entry of its writing (what: the module, its
// period) and of its signature, bound to the file's SHA-256. Empty when both
// were recorded; else what was not, in Czech.
QString recordReportFile(const QString& archivePath, const std::string& module, const QString& file,
                         const std::string& what, const std::optional<ReportSigning>& signing);
