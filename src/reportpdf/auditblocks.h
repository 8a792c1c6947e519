#pragma once

#include "audit/auditentry.h"
#include "reportpdf/reportdata.h"

#include <vector>

class PageFlow;

// The parts of a PDF report that come from the audit trail: the block of
// its signature on the first page, and the trail's entries of the period.

// A framed block: "Zkontroloval: Jan Novák", the time, and what binds it.
void signatureBlock(PageFlow& flow, const ReportData::Signature& signature);
// "Auditní záznam": one row an entry, its old and new values and reason whole.
void auditTable(PageFlow& flow, const std::vector<Audit::Entry>& entries);
