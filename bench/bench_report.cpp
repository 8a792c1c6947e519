// kestrova-cli report over a year of one module (6.3 M readings at 5 s, all
// eight sensors) from an archive file, beside kestrova-cli export of the same
// period from the same file: the report reads the rows once and adds its
// sums, so it should cost no more than reading them twice. Both run as child
// processes, the median of three runs each; the report's peak memory is
// printed for a month and for the whole period of the same archive. Beside
// them `kestrova --report` writes the PDF of a month (518,400 rows) and of the
// whole period, offscreen: its time and peak memory. Last, the same period
// with T1 hovering at its limit: the reports' memory beside the steady one's.
// Usage: bench_report [--rows N | --year]
#include "benchargs.h"
#include "benchreport.h"
#include "childprocess.h"
#include "timing.h"
#include "yeararchive.h"

#include "archive/sqlitearchive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int kYearRows = 6'300'000;
constexpr int kRuns = 3;

// Three runs of a command: the medians of clock and processor time, the peak memory.
struct Runs {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long long peakKb = 0;

    void add(const ChildRun& run)
    {
        seconds.push_back(run.seconds);
        cpuSeconds.push_back(run.cpuSeconds);
        peakKb = std::max(peakKb, run.peakKb);
    }
};

double mebibytes(long long kilobytes)
{
    return double(kilobytes) / 1024;
}

int rowsOf(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--year") == 0)
            return kYearRows;
    return rowsArgument(argc, argv, kYearRows);
}

// kestrova --report: the PDF of a month (518,400 rows), offscreen, and of
// the whole period for the memory that does not grow with the rows.
// The PDF of the whole period; returns its peak memory in KiB.
long long pdfFigures(BenchReport& report, const std::string& archive, const std::string& pdf)
{
    auto command = [&](std::vector<std::string> tail) {
        std::vector<std::string> line = {KESTROVA_WINDOW, "--report",  pdf,    "--module",
                                         kModule,         "--archive", archive};
        line.insert(line.end(), tail.begin(), tail.end());
        return line;
    };
    Runs months;
    for (int run = 0; run < kRuns; ++run)
        months.add(runChild(command({"--from", "2026-01-01", "--to", "2026-01-30"})));
    const double pdfMiB = double(fs::file_size(pdf)) / (1 << 20);
    const ChildRun whole = runChild(command({}));
    report.figure("kestrova --report PDF of a month (median)", median(months.seconds), "s");
    report.figure("  PDF written", pdfMiB, "MiB");
    report.figure("kestrova --report PDF of the whole period", whole.seconds, "s");
    report.figure("peak memory of the PDF, a month", mebibytes(months.peakKb), "MiB");
    report.figure("peak memory of the PDF, the whole period", mebibytes(whole.peakKb), "MiB");
    report.atMost("PDF of a month", 2.0, median(months.seconds), "s");
    report.atMost("PDF memory, whole period / a month", 1.2, double(whole.peakKb) / double(months.peakKb),
                  "x");
    return whole.peakKb;
}

// The same period with T1 hovering at its limit (an excursion every other
// reading, rows / 2 of them): the text, JSON and PDF reports must take no
// more memory than those of the steady archive.
void hoveringFigures(BenchReport& report, const fs::path& folder, int rows, long long steadyReportKb,
                     long long steadyPdfKb)
{
    const std::string archive = (folder / "hovering.sqlite").string();
    fillArchive(archive, rows, T1::Hovering);
    const auto cli = [&](std::vector<std::string> tail) {
        std::vector<std::string> line = {KESTROVA_CLI, "report", "--module", kModule, "--archive", archive};
        line.insert(line.end(), tail.begin(), tail.end());
        return runChild(line);
    };
    const ChildRun text = cli({});
    const ChildRun json = cli({"--json"});
    const ChildRun pdf = runChild({KESTROVA_WINDOW, "--report", (folder / "hovering.pdf").string(),
                                   "--module", kModule, "--archive", archive});
    // Memory that does not grow means nothing unless every excursion was written. Counted last:
    // a child forked while the listing is held would count it in its peak.
    std::vector<std::string> listing = {KESTROVA_CLI, "report",    "--module", kModule,
                                        "--csv",      "--archive", archive};
    const std::string csv = runAndCapture(listing);
    long long listed = 0;
    for (std::size_t at = csv.find("\nT1;above;"); at != std::string::npos;
         at = csv.find("\nT1;above;", at + 1))
        ++listed;
    report.figure("T1 hovering at its limit: excursions", double(rows / 2), "");
    report.figure("  excursions listed by report --csv", double(listed), "");
    if (listed != rows / 2)
        report.note("report --csv listed " + std::to_string(listed) + " excursions of T1, not " +
                    std::to_string(rows / 2));
    report.figure("  report (text) of the period", text.seconds, "s");
    report.figure("  peak memory of report (text)", mebibytes(text.peakKb), "MiB");
    report.figure("  peak memory of report --json", mebibytes(json.peakKb), "MiB");
    report.figure("  peak memory of the PDF", mebibytes(pdf.peakKb), "MiB");
    report.atMost("report memory, hovering / steady", 1.2,
                  double(std::max(text.peakKb, json.peakKb)) / double(steadyReportKb), "x");
    report.atMost("PDF memory, hovering / steady", 1.2, double(pdf.peakKb) / double(steadyPdfKb), "x");
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = rowsOf(argc, argv);
    BenchReport report("report");
    const fs::path folder = fs::temp_directory_path() / ("bench_report." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string archive = (folder / "archive.sqlite").string();
    const std::string exported = (folder / "export.csv").string();
    const double fillSeconds = secondsOf([&] { fillArchive(archive, rows); });

    auto command = [&archive](std::string name, std::vector<std::string> tail) {
        std::vector<std::string> line = {KESTROVA_CLI, name, "--module", kModule, "--archive", archive};
        line.insert(line.end(), tail.begin(), tail.end());
        return line;
    };
    Runs exports, reports;
    for (int run = 0; run < kRuns; ++run) {
        exports.add(runChild(command("export", {exported})));
        reports.add(runChild(command("report", {"--json"})));
    }
    const ChildRun month = runChild(command("report", {"--from", "2026-01-01", "--to", "2026-01-30"}));
    report.figure("rows (8 sensors, every 5 s)", rows, "");
    report.figure("archive filled in", fillSeconds, "s");
    report.figure("archive file", double(fs::file_size(archive)) / (1 << 20), "MiB");
    report.figure("kestrova-cli export of the period (median)", median(exports.seconds), "s");
    report.figure("  its processor time (median)", median(exports.cpuSeconds), "s");
    report.figure("  file written", double(fs::file_size(exported)) / (1 << 20), "MiB");
    report.figure("kestrova-cli report --json of the period (median)", median(reports.seconds), "s");
    report.figure("  its processor time (median)", median(reports.cpuSeconds), "s");
    report.figure("peak memory of export", mebibytes(exports.peakKb), "MiB");
    report.figure("peak memory of report, the whole period", mebibytes(reports.peakKb), "MiB");
    report.figure("peak memory of report, a month (30 days)", mebibytes(month.peakKb), "MiB");
    report.atMost("report of the period", 1.0, median(reports.seconds), "s");
    report.atMost("report / export", 2.0, median(reports.seconds) / median(exports.seconds), "x");
    report.figure("report / export, processor time", median(reports.cpuSeconds) / median(exports.cpuSeconds),
                  "x");
    const long long steadyPdfKb = pdfFigures(report, archive, (folder / "report.pdf").string());
    hoveringFigures(report, folder, rows, reports.peakKb, steadyPdfKb);
    fs::remove_all(folder);
    return report.exitCode();
}
