// The archive beside what it replaces, in one run: the sqlite3 shell's import
// of the same file, kestrova-cli download of the same stream, kestrova-cli
// archive into an empty archive and again, the archive's size beside the
// file's, opening a day and a month of one module of three, export of a
// month beside cp, and the peak memory of a merge of 1 M and 6.3 M readings;
// the audit trail's share: the digests a merge computes of the hours it
// stored, verify beside export of the same module, the trail's bytes.
// With --store postgresql, the same beside a PostgreSQL server (serverfigures.h).
// bench_archive [--rows N | --year] [--store postgresql]
#include "benchargs.h"
#include "benchreport.h"
#include "childprocess.h"
#include "emulatorprocess.h"
#include "serverfigures.h"
#include "timing.h"

#include "archive/periodtable.h"
#include "archive/sqlaudit.h"
#include "archive/sqlitearchive.h"
#include "archive/sqlrecord.h"
#include "data/measurementtable.h"

#include <cstdio>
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

constexpr int kDefaultRows = 1'000'000;
constexpr int kYearRows = 6'300'000;
constexpr int kRuns = 3;
// The emulator's last reading; December 2026 is a whole month from a million readings on.
const char* const kClock = "31.12.26 23:59:55";
const char* const kDay = "2026-12-30";
const char* const kMonthFrom = "2026-12-01";
const char* const kMonthTo = "2026-12-31";

template <typename Run> ChildRun medianRun(int runs, Run&& run)
{
    std::vector<double> seconds;
    long long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        const ChildRun r = run();
        seconds.push_back(r.seconds);
        peakKb = std::max(peakKb, r.peakKb);
    }
    ChildRun result;
    result.seconds = median(seconds);
    result.peakKb = peakKb;
    return result;
}

// Child mode: merges `rows` generated readings, one every 5 s, into a new
// archive without a network, so that its peak memory is the merge's.
int mergeGenerated(const char* archive, int rows)
{
    return mergeGeneratedInto(archive, "generated", rows);
}

long long fileBytes(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : (long long)size;
}

struct Opening {
    double seconds = 0;
    long long rows = 0;
};

// Opening as the window's dialog does: the archive opened, the period's
// readings into a fresh table.
Opening openPeriod(const fs::path& archive, const char* from, const char* to)
{
    Opening opening;
    const Archive::Period period{*ReadingTime::dayStart(from),
                                 *ReadingTime::dayStart(to) + ReadingTime::kSecondsPerDay - 1};
    opening.seconds = medianSecondsOf(5, [&] {
        auto record = Archive::openSqliteArchive(archive.string());
        MeasurementTable table;
        opening.rows = Archive::loadPeriod(*record, "m1", period, table);
    });
    return opening;
}

struct Chain {
    double digestSeconds = 0;
    double verifySeconds = 0;
    double exportSeconds = 0;
    double withTrail = 0;
    double withoutTrail = 0;
};

// The archive of one module as the first merge left it (and the merges
// again, which add no entry): what its chain costs.
Chain chainFigures(BenchReport& report, const std::string& cli, const fs::path& archive,
                   const fs::path& folder)
{
    Chain chain;
    {
        auto record = Archive::openSqliteArchive(archive.string(), Archive::OpenMode::Read);
        auto& db = dynamic_cast<Archive::SqlRecord&>(*record).db();
        std::vector<long long> hours;
        SqlStatement ids(db, "SELECT id & 4294967295 FROM blocks ORDER BY id");
        while (ids.step())
            hours.push_back(ids.integer(0));
        chain.digestSeconds =
            medianSecondsOf(kRuns, [&] { Archive::SqlAudit::hourDigests(db, 1, "m1", hours); });
    }
    report.figure("  of which the digests of its stored hours (median)", chain.digestSeconds, "s");
    const fs::path whole = folder / "whole.csv";
    chain.exportSeconds = medianRun(kRuns, [&] {
                              return runChild({cli, "export", "--archive", archive, "--module", "m1", whole});
                          }).seconds;
    chain.verifySeconds = medianRun(kRuns, [&] {
                              return runChild({cli, "verify", "--archive", archive});
                          }).seconds;
    fs::remove(whole);
    report.figure("kestrova-cli export of the whole module (median)", chain.exportSeconds, "s");
    report.figure("kestrova-cli verify of the archive (median)", chain.verifySeconds, "s");
    // Both copies compacted alike, so that only the trail differs.
    const fs::path with = folder / "with.sqlite";
    const fs::path without = folder / "without.sqlite";
    runChild({"sqlite3", archive, "VACUUM INTO '" + with.string() + "'"});
    chain.withTrail = double(fileBytes(with));
    runChild({"sqlite3", with, "DROP TABLE audit_entries; VACUUM INTO '" + without.string() + "'"});
    chain.withoutTrail = double(fileBytes(without));
    report.figure("archive compacted, with its audit trail", chain.withTrail / (1 << 20), "MiB");
    fs::remove(with);
    fs::remove(without);
    return chain;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--merge") == 0)
        return mergeGenerated(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--merge-into") == 0)
        return mergeGeneratedInto(argv[2], argv[3], std::atoi(argv[4]));
    bool year = false;
    bool server = false;
    for (int i = 1; i < argc; ++i) {
        year = year || std::strcmp(argv[i], "--year") == 0;
        server = server || (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc &&
                            std::strcmp(argv[i + 1], "postgresql") == 0);
    }
    const int rows = year ? kYearRows : rowsArgument(argc, argv, kDefaultRows);

    BenchReport report("archive");
    EmulatorProcess emulator({"--rows", std::to_string(rows), "--interval", "5", "--clock", kClock});
    if (emulator.port() == 0)
        throw std::runtime_error("the emulator did not start");
    const std::string port = std::to_string(emulator.port());
    const fs::path folder = fs::temp_directory_path() / ("bench_archive." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path csv = folder / "readings.csv";
    const fs::path archive = folder / "archive.sqlite";
    const std::string cli = KESTROVA_CLI;
    const auto archiveRun = [&](const char* module) {
        return runChild(
            {cli, "archive", "--port", port, "--module", module, "--archive", archive, "127.0.0.1"});
    };

    report.figure("rows", rows, "");
    const ChildRun download = medianRun(kRuns, [&] {
        return runChild({cli, "download", "--port", port, "127.0.0.1", csv});
    });
    const long long csvBytes = fileBytes(csv);
    report.figure("measurement file", double(csvBytes) / (1 << 20), "MiB");
    report.figure("kestrova-cli download of the stream to the file (median)", download.seconds, "s");

    const fs::path shellDb = folder / "shell.sqlite";
    const ChildRun shell =
        runChild({"sqlite3", "-cmd", "CREATE TABLE t(d, t, t1, t2, t3, t4, t5, t6, t7, t8, x, y)", "-cmd",
                  ".mode csv", "-cmd", ".separator ;", shellDb, ".import --skip 1 " + csv.string() + " t"});
    report.figure("sqlite3 shell: .import of the same file", shell.seconds, "s");
    report.figure("sqlite3 shell: its database / the file", double(fileBytes(shellDb)) / double(csvBytes),
                  "x");
    fs::remove(shellDb);

    const ChildRun first = archiveRun("m1");
    report.figure("kestrova-cli archive into an empty archive", first.seconds, "s");
    const long long archiveBytes = fileBytes(archive) + fileBytes(archive.string() + "-wal");
    report.figure("archive file", double(archiveBytes) / (1 << 20), "MiB");
    const ChildRun again = medianRun(kRuns, [&] { return archiveRun("m1"); });
    report.figure("kestrova-cli archive again, every reading present (median)", again.seconds, "s");
    const Chain chain = chainFigures(report, cli, archive, folder);
    report.figure("peak memory of kestrova-cli archive", double(first.peakKb) / 1024, "MiB");
    report.figure("peak memory of kestrova-cli download", double(download.peakKb) / 1024, "MiB");

    archiveRun("m2");
    archiveRun("m3");
    report.figure("archive of three modules", double(fileBytes(archive)) / (1 << 20), "MiB");
    const Opening day = openPeriod(archive, kDay, kDay);
    report.figure(std::string("open a day of one module of three (") + kDay + ", rows)", double(day.rows),
                  "");
    const Opening month = openPeriod(archive, kMonthFrom, kMonthTo);
    report.figure(std::string("open a month of one module of three (") + kMonthFrom + ".." + kMonthTo +
                      ", rows)",
                  double(month.rows), "");

    const fs::path monthFile = folder / "month.csv";
    const ChildRun exportRun = medianRun(kRuns, [&] {
        return runChild({cli, "export", "--archive", archive, "--module", "m1", "--from", kMonthFrom, "--to",
                         kMonthTo, monthFile});
    });
    const std::string copy = (folder / "month-copy.csv").string();
    const ChildRun copyRun = medianRun(kRuns, [&] { return runChild({"cp", monthFile, copy}); });
    // Export syncs its file before the rename, as download does; the copy that does the same is the baseline.
    const ChildRun syncedCopyRun = medianRun(kRuns, [&] {
        return runChild({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", monthFile, copy});
    });
    report.figure("kestrova-cli export of the month, synced and renamed (median)", exportRun.seconds, "s");
    report.figure("cp of the month's file (median)", copyRun.seconds, "s");
    report.figure("cp of the month's file, then sync of the copy (median)", syncedCopyRun.seconds, "s");
    report.figure("export / cp not synced", exportRun.seconds / copyRun.seconds, "x");
    report.figure("month's file", double(fileBytes(monthFile)) / (1 << 20), "MiB");

    if (server)
        serverFigures(report, {cli, port, download.seconds, archive, folder, rows}, selfExecutable());

    const fs::path mergeDb = folder / "merge.sqlite";
    std::vector<ChildRun> merges;
    for (int count : {1'000'000, kYearRows}) {
        fs::remove(mergeDb);
        merges.push_back(runChild({selfExecutable(), "--merge", mergeDb.string(), std::to_string(count)}));
        report.figure("merge of " + rowsLabel(count) + " generated readings, no network",
                      merges.back().seconds, "s");
        report.figure("  its peak memory (whole process)", double(merges.back().peakKb) / 1024, "MiB");
    }
    fs::remove_all(folder);

    report.atMost("archive into empty / download", 3.0, first.seconds / download.seconds, "x");
    report.atMost("archive again (all present) / download", 1.0, again.seconds / download.seconds, "x");
    report.atMost("archive file / measurement file", 1.0, double(archiveBytes) / double(csvBytes), "x");
    report.atMost("open a day of one module of three", 50, day.seconds * 1000, "ms");
    report.atMost("open a month of one module of three", 500, month.seconds * 1000, "ms");
    report.atMost("export of a month / cp (both synced)", 2.0, exportRun.seconds / syncedCopyRun.seconds,
                  "x");
    report.atMost("peak memory of a merge, 6.3M / 1M readings", 1.1,
                  double(merges[1].peakKb) / double(merges[0].peakKb), "x");
    // The merge less the digests it took of its hours is the merge without a chain.
    report.atMost("archive into empty with the chain / without it", 1.3,
                  first.seconds / std::max(first.seconds - chain.digestSeconds, 1e-9), "x");
    report.atMost("verify of the module / its export (both whole)", 2.0,
                  chain.verifySeconds / chain.exportSeconds, "x");
    report.atMost("archive file with the audit trail / without it", 1.05,
                  chain.withTrail / chain.withoutTrail, "x");
    return report.exitCode();
}
