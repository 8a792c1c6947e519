#include "cli/reportcommand.h"

#include "archive/archivelocation.h"
#include "audit/reportbinding.h"
#include "audit/sha256.h"
#include "cli/archiveaccess.h"
#include "cli/commandline.h"
#include "report/archivereport.h"
#include "report/reportcsv.h"
#include "report/reportjson.h"
#include "report/reporttext.h"

#include <cerrno>
#include <cstdio>

namespace
{

[[noreturn]] void standardOutputFailed()
{
    throw CliError(ExitWriteFailed,
                   "the report could not be written to standard output: " + errnoText(errno) + ".");
}

void writeRendered(const Report::ReportFigures& figures, const CommandLine& line,
                   const Report::ReportSink& out)
{
    if (line.json)
        Report::writeReportJson(figures, out);
    else if (line.csv)
        Report::writeReportCsv(figures, out);
    else
        Report::writeReportText(figures, out);
}

const char* formatName(const CommandLine& line)
{
    return line.json ? "JSON" : line.csv ? "CSV" : "text";
}

// The report printed is an entry of the trail, bound to its bytes, so that
// a copy kept of it can be checked with verify-report; an archive that
// cannot be written only says so.
void recordReport(const CommandLine& line, const std::string& module, const std::string& digest)
{
    const std::string what = module + ", " + (line.from.empty() ? "the first reading" : line.from) + " to " +
                             (line.to.empty() ? "the last reading" : line.to) + ", " + formatName(line);
    try {
        Archive::openArchive(archiveLocation(line))
            ->appendAudit(Audit::reportWritten(module, "standard output", what, digest));
    } catch (const Archive::ArchiveError& error) {
        std::fprintf(stderr, "kestrova-cli: no audit entry of this report could be recorded: %s\n",
                     error.what());
    }
}

} // namespace

ExitCode runReport(const CommandLine& line)
{
    // A report reads the archive and never creates one where none is.
    requireArchive(line);
    std::string module;
    Audit::Sha256 written;
    {
        const std::unique_ptr<Archive::Record> record = openArchive(line, Archive::OpenMode::Read);
        module = moduleName(line, *record);
        const Report::ReportFigures figures = Report::reportFromArchive(*record, module, line.period);
        // Written as it is made: a report with millions of excursions is never held whole.
        writeRendered(figures, line, [&written](std::string_view piece) {
            written.add(piece);
            if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
                standardOutputFailed();
        });
        if (std::fflush(stdout) != 0)
            standardOutputFailed();
    }
    recordReport(line, module, Audit::hexOf(written.finish()));
    return ExitSuccess;
}
