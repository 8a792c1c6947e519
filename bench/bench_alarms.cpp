// The alarms' cost beside what they ride on. First, judging a year of one
// module (6.3 M readings at 5 s, eight sensors, one rule each) from the
// archive, beside kestrova-cli report of the same year: the judging runs as
// a child of this program (--judge), rolled back, so that its peak memory is
// its own, for the year and for a month of the same archive. Then a watch
// cycle in which nothing is new beside kestrova-cli archive of the same
// module from the emulator (100,000 readings): the watch adds silence, the
// clock and the notices, and may cost no more than a tenth more.
// Usage: bench_alarms [--rows N | --year]
//        bench_alarms --fill ARCHIVE ROWS; bench_alarms --judge ARCHIVE YYYY-MM-DD
#include "benchargs.h"
#include "benchreport.h"
#include "childprocess.h"
#include "emulatorprocess.h"
#include "timing.h"
#include "yeararchive.h"

#include "archive/alarmdefaults.h"
#include "archive/sqlalarms.h"
#include "archive/sqlitearchive.h"
#include "archive/sqlrecord.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr int kYearRows = 6'300'000;
constexpr int kModuleRows = 100'000;
constexpr int kRuns = 3;

double mebibytes(long long kilobytes)
{
    return double(kilobytes) / 1024;
}

// Each sensor above its limit for ten minutes, as a person would set them.
std::vector<Archive::SqlAlarms::KeyedRule> eightRules()
{
    std::vector<Archive::SqlAlarms::KeyedRule> rules;
    for (int sensor = 1; sensor <= 8; ++sensor) {
        Alarm::Rule rule;
        rule.sensor = sensor;
        rule.threshold = 6.0 + 1.5 * sensor;
        rule.delay = 600;
        rule.hysteresis = 0.5;
        rules.push_back({"bench T" + std::to_string(sensor), rule});
    }
    return rules;
}

// The child's work: the module's readings from `from` on judged by the eight
// rules, as a merge judges those it added, then rolled back.
int judge(const std::string& archive, const std::string& from)
{
    auto opened = Archive::openSqliteArchive(archive);
    auto& record = static_cast<Archive::SqlRecord&>(*opened);
    SqlStatement id(record.db(), "SELECT id FROM modules WHERE name = ?");
    id.bind(1, std::string(kModule)).step();
    const long long moduleId = id.integer(0);
    id.reset();
    record.db().beginWrite(kModule);
    Archive::MergeCounts counts;
    Archive::SqlAlarms::evaluate(record.db(), moduleId, eightRules(), *ReadingTime::dayStart(from),
                                 std::numeric_limits<ReadingTime::Seconds>::max(), 5, counts);
    record.db().exec("ROLLBACK");
    std::printf("%zu raised\n", counts.raisedAlarms.size());
    return 0;
}

struct Runs {
    std::vector<double> seconds;
    long long peakKb = 0;
    void add(const ChildRun& run)
    {
        seconds.push_back(run.seconds);
        peakKb = std::max(peakKb, run.peakKb);
    }
};

void judgingFigures(BenchReport& report, const fs::path& folder, int rows)
{
    const std::string archive = (folder / "archive.sqlite").string();
    fillArchive(archive, rows);
    Runs judging, reports;
    for (int run = 0; run < kRuns; ++run) {
        judging.add(runChild({selfExecutable(), "--judge", archive, "2026-01-01"}));
        reports.add(runChild({KESTROVA_CLI, "report", "--module", kModule, "--archive", archive}));
    }
    // The last month of the same archive: what the judging holds must not grow with the readings.
    const int lastDay = std::max(1, int(std::min<long long>(rows * 5LL / 86400, 364)) - 29);
    const std::string monthFrom =
        ReadingTime::iso(*ReadingTime::dayStart("2026-01-01") + lastDay * 86400LL).substr(0, 10);
    const ChildRun month = runChild({selfExecutable(), "--judge", archive, monthFrom});
    report.figure("rows (8 sensors, every 5 s), 8 rules", rows, "");
    report.figure("judging the period (median)", median(judging.seconds), "s");
    report.figure("kestrova-cli report of the period (median)", median(reports.seconds), "s");
    report.figure("peak memory judging the period", mebibytes(judging.peakKb), "MiB");
    report.figure("peak memory judging its last month", mebibytes(month.peakKb), "MiB");
    report.atMost("judging / report", 0.3, median(judging.seconds) / median(reports.seconds), "x");
    report.atMost("judging memory, period / a month", 1.2, double(judging.peakKb) / double(month.peakKb),
                  "x");
}

// kestrova-cli watch for one cycle: SIGTERM waits, blocked, until the cycle
// is over, so the run's time is the cycle's. Nothing when it was killed
// before it blocked the signal.
std::optional<double> watchCycle(const std::vector<std::string>& command)
{
    const long long start = monotonicNanoseconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> arguments;
        for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        ::freopen("/dev/null", "w", stdout);
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return double(monotonicNanoseconds() - start) / 1e9;
}

void watchFigures(BenchReport& report, const fs::path& folder)
{
    EmulatorProcess module({"--rows", std::to_string(kModuleRows), "--interval", "10"});
    const std::string archive = (folder / "watched.sqlite").string();
    const std::vector<std::string> archiveOnce = {
        KESTROVA_CLI, "archive", "--port",   std::to_string(module.port()), "--module", "fridge",
        "--archive",  archive,   "127.0.0.1"};
    runChild(archiveOnce);
    const std::string sendmail = (folder / "sendmail").string();
    std::FILE* script = std::fopen(sendmail.c_str(), "w");
    std::fputs("#!/bin/sh\ncat > /dev/null\n", script);
    std::fclose(script);
    fs::permissions(sendmail, fs::perms::owner_all);
    const std::vector<std::string> watch = {
        KESTROVA_CLI, "watch",  "--port",    std::to_string(module.port()),
        "--module",   "fridge", "--archive", archive,
        "--every",    "1h",     "--mail",    "store@example.org",
        "--sendmail", sendmail, "127.0.0.1"};
    std::vector<double> archives, cycles;
    for (int run = 0; run < kRuns; ++run) {
        archives.push_back(runChild(archiveOnce).seconds);
        if (const std::optional<double> cycle = watchCycle(watch))
            cycles.push_back(*cycle);
    }
    if (cycles.empty()) {
        report.note("no watch cycle ended with exit 0");
        return;
    }
    report.figure("module memory (readings)", kModuleRows, "");
    report.figure("kestrova-cli archive, nothing new (median)", median(archives), "s");
    report.figure("kestrova-cli watch, a cycle with nothing new (median)", median(cycles), "s");
    report.atMost("watch cycle / archive", 1.1, median(cycles) / median(archives), "x");
}

} // namespace

int main(int argc, char** argv)
{
    // The child's part, and an archive kept for a profiler: --fill ARCHIVE ROWS.
    if (argc == 4 && std::strcmp(argv[1], "--judge") == 0)
        return judge(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--fill") == 0) {
        fillArchive(argv[2], std::atoi(argv[3]));
        return 0;
    }
    int rows = kYearRows;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--year") == 0)
            rows = kYearRows;
    rows = rowsArgument(argc, argv, rows);
    BenchReport report("alarms");
    const fs::path folder = fs::temp_directory_path() / ("bench_alarms." + std::to_string(::getpid()));
    fs::create_directories(folder);
    judgingFigures(report, folder, rows);
    watchFigures(report, folder);
    fs::remove_all(folder);
    return report.exitCode();
}
