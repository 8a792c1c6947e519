#include "serverfigures.h"

#include "childprocess.h"
#include "timing.h"

#include "archive/archivelocation.h"
#include "archive/periodtable.h"
#include "data/measurementtable.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr int kModules = 20;
constexpr int kProcesses = 4;

class BenchCluster
{
  public:
    BenchCluster() : m_dir("/tmp/kestrova-bench-pg-" + std::to_string(::getpid()))
    {
        if (!run("start"))
            throw std::runtime_error("the PostgreSQL cluster did not start");
    }
    ~BenchCluster() { run("stop"); }
    std::string location(const std::string& database) const
    {
        return "postgresql:///" + database + "?host=" + m_dir + "&user=postgres";
    }
    void sql(const std::string& text) const
    {
        PGconn* conn = PQconnectdb(location("postgres").c_str());
        PGresult* result = PQexec(conn, text.c_str());
        const bool ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        const std::string why = PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
        if (!ok)
            throw std::runtime_error(why);
    }
    long long databaseBytes(const std::string& database) const
    {
        PGconn* conn = PQconnectdb(location("postgres").c_str());
        PGresult* result = PQexec(conn, ("SELECT pg_database_size('" + database + "')").c_str());
        const long long bytes = PQntuples(result) ? std::atoll(PQgetvalue(result, 0, 0)) : 0;
        PQclear(result);
        PQfinish(conn);
        return bytes;
    }

  private:
    bool run(const char* verb) const
    {
        const std::string command = std::string("KESTROVA_PG_DURABLE=1 bash '") + KESTROVA_PG_CLUSTER_SCRIPT +
                                    "' " + verb + " '" + m_dir + "' >/dev/null";
        return std::system(command.c_str()) == 0;
    }
    std::string m_dir;
};

template <typename Run> double medianSeconds(int runs, Run&& run)
{
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i)
        seconds.push_back(run().seconds);
    return median(seconds);
}

double openDay(const std::string& location, const char* day)
{
    const Archive::Period period{*ReadingTime::dayStart(day), *ReadingTime::dayStart(day) + 86399};
    return medianSecondsOf(5, [&] {
        auto record = Archive::openArchive(location, Archive::OpenMode::Read);
        MeasurementTable table;
        Archive::loadPeriod(*record, "m1", period, table);
    });
}

// Twenty modules merged by `processes` processes at once, each merging its share one after another.
double mergeModules(const std::string& self, const std::string& location, int perModule, int processes)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < processes; ++p)
        threads.emplace_back([&, p] {
            for (int module = p; module < kModules; module += processes)
                runChild({self, "--merge-into", location, "f" + std::to_string(module),
                          std::to_string(perModule)});
        });
    for (std::thread& thread : threads)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long readingsOf(const std::string& location)
{
    long long readings = 0;
    for (const Archive::ModuleSummary& module :
         Archive::openArchive(location, Archive::OpenMode::Read)->modules())
        readings += module.readings;
    return readings;
}

} // namespace

int mergeGeneratedInto(const std::string& location, const std::string& module, int rows)
{
    auto record = Archive::openArchive(location);
    auto merge = record->beginMerge({module, "bench_archive", std::nullopt, std::nullopt, false});
    const ReadingTime::Seconds start = *ReadingTime::dayStart("2026-01-01");
    char values[4][8];
    for (int i = 0; i < rows; ++i) {
        const ReadingTime::Seconds time = start + 5ll * i;
        const std::string date = ReadingTime::dateCell(time);
        const std::string clock = ReadingTime::timeCell(time);
        Archive::Cells cells{date, clock};
        for (int sensor = 0; sensor < 4; ++sensor) {
            const int tenths = (i / 7 + sensor * 31) % 300 - 100;
            std::snprintf(values[sensor], sizeof values[sensor], "%d.%d", tenths / 10, std::abs(tenths % 10));
            cells[std::size_t(2 + sensor)] = values[sensor];
        }
        merge->addRow(cells);
    }
    merge->commit();
    return 0;
}

void serverFigures(BenchReport& report, const SqliteBaseline& baseline, const std::string& self)
{
    BenchCluster cluster;
    cluster.sql("CREATE DATABASE bench");
    const std::string server = cluster.location("bench");
    const auto archiveRun = [&] {
        return runChild({baseline.cli, "archive", "--port", baseline.port, "--module", "m1", "--archive",
                         server, "127.0.0.1"});
    };
    report.note("PostgreSQL 15, a cluster of the bench's own on a Unix socket, fsync on (as the file's)");
    const ChildRun first = archiveRun();
    report.figure("postgresql: kestrova-cli archive into an empty database", first.seconds, "s");
    const double again = medianSeconds(kRuns, archiveRun);
    report.figure("postgresql: kestrova-cli archive again, every reading present (median)", again, "s");
    const long long bytes = cluster.databaseBytes("bench");
    report.figure("postgresql: database size", double(bytes) / (1 << 20), "MiB");
    report.figure("postgresql: bytes a reading (database size / readings)", double(bytes) / baseline.rows,
                  "B");

    const char* day = "2026-12-30";
    const double serverDay = openDay(server, day);
    const double fileDay = openDay(baseline.archive.string(), day);
    report.figure("postgresql: open a day of the module (median)", serverDay * 1000, "ms");
    report.figure("sqlite: open the same day (median)", fileDay * 1000, "ms");

    const auto reportOf = [&](const std::string& location) {
        return medianSeconds(kRuns, [&] {
            return runChild({baseline.cli, "report", "--archive", location, "--module", "m1"});
        });
    };
    const double serverReport = reportOf(server);
    const double fileReport = reportOf(baseline.archive.string());
    report.figure("postgresql: kestrova-cli report of the whole module (median)", serverReport, "s");
    report.figure("sqlite: the same report (median)", fileReport, "s");

    const int perModule = std::max(1, baseline.rows / kModules);
    cluster.sql("CREATE DATABASE one");
    cluster.sql("CREATE DATABASE four");
    const double one = mergeModules(self, cluster.location("one"), perModule, 1);
    const double four = mergeModules(self, cluster.location("four"), perModule, kProcesses);
    report.figure("postgresql: twenty modules of " + std::to_string(perModule) + " readings, one process",
                  one, "s");
    report.figure("postgresql: the same, four processes at once", four, "s");
    report.figure("postgresql: readings a second, four processes", double(perModule) * kModules / four, "");
    const long long present = readingsOf(cluster.location("four"));
    report.figure("postgresql: readings present after the four", double(present), "");

    report.atMost("postgresql: archive into empty / download", 3.0, first.seconds / baseline.downloadSeconds,
                  "x");
    report.atMost("postgresql: archive again (all present) / download", 1.0, again / baseline.downloadSeconds,
                  "x");
    report.atMost("postgresql: open a day of the module", 50, serverDay * 1000, "ms");
    report.atMost("postgresql: report / the same from SQLite", 1.5, serverReport / fileReport, "x");
    report.atLeast("postgresql: four processes' throughput / one's", 2.0, one / four, "x");
    report.atLeast("postgresql: every reading of the four present", double(perModule) * kModules,
                   double(present), "");
}
