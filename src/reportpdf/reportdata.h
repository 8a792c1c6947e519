#pragma once

#include "audit/auditentry.h"
#include "audit/reportbinding.h"
#include "report/reportfigures.h"
#include "reportpdf/readingenvelope.h"

#include <string>

class PeriodRows;

namespace Archive
{
class Record;
struct Period;
} // namespace Archive

// What a PDF report shows: the figures, and the readings squeezed into the
// charts' pixel columns, read in a second pass over the same rows.
struct ReportData {
    Report::ReportFigures figures;
    ReadingEnvelope envelope;
    // When the report was made, on the computer's clock ("13.12.2026 04:10").
    std::string madeAt;
    // Who signs it and in what meaning, printed in a block on the first page;
    // `at` is the signature's time as printed ("14.12.2026 09:30").
    struct Signature {
        std::string name;
        Audit::Meaning meaning = Audit::Meaning::Reviewed;
        std::string at;
    };
    std::optional<Signature> signature;
    // The audit trail's entries of the period, appended as "Auditní záznam".
    std::optional<std::vector<Audit::Entry>> auditEntries;
};

// The envelope of `rows` over the period of figures already computed from
// them (the period asked for, else their first to last reading).
ReadingEnvelope envelopeOf(const PeriodRows& rows, const Report::ReportFigures& figures, int columns);

// The figures of `rows` under `options` (one pass), then their envelope.
ReportData reportData(const PeriodRows& rows, Report::ReportOptions options, int columns);

// A module's period from the archive, with the interval and limits of the
// settings in force, then its envelope.
ReportData archiveReportData(Archive::Record& record, const std::string& module,
                             const Archive::Period& period, int columns);
