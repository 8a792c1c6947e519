// Fifty cycles of connect, download of 100,000 rows (--rows N) and disconnect
// in one window: resident memory after the last cycle beside after the first.
#include "app/statuslog.h"
#include "benchargs.h"
#include "benchemulator.h"
#include "benchform.h"
#include "benchreport.h"
#include "data/tablemodel.h"
#include "link/clientsocket.h"
#include "processmemory.h"
#include "timing.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <functional>
#include <stdexcept>

namespace
{

constexpr int kCycles = 50;

void cycle(BenchForm& bench, int rows)
{
    TForm1& w = bench.form();
    w.btn_connect->click();
    waitFor([&] { return w.ClientSocket->isActive(); });
    w.btn_receive->click();
    waitFor([&] { return bench.tableModel().rowCount() == rows; });
    w.btn_connect->click();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = rowsArgument(argc, argv, 100'000);
    BenchReport report("bench_soak");
    QProcess emulator;
    const int port = startEmulator(emulator, rows);

    BenchForm bench;
    TForm1& w = bench.form();
    w.environment().modulePort = port;
    w.show();
    const LogStore& log = w.Memo1->store();

    cycle(bench, rows);
    const long long firstKb = processStatusKilobytes("VmRSS");
    const std::size_t firstLogBytes = log.byteCount() + log.size() * sizeof(std::uint32_t);
    const double seconds = secondsOf([&] {
        for (int i = 1; i < kCycles; ++i)
            cycle(bench, rows);
    });
    const long long lastKb = processStatusKilobytes("VmRSS");
    const std::size_t lastLogBytes = log.byteCount() + log.size() * sizeof(std::uint32_t);

    // The status log is never cleared: every cycle adds its rows' lines, and
    // its filled blocks move to a file in the cache folder.
    const double logGrowthKb = double(lastLogBytes - firstLogBytes) / 1024.0;
    report.figure("rows per cycle", rows, "");
    report.figure("cycles", kCycles, "");
    report.figure("cycles 2 to " + std::to_string(kCycles), seconds, "s");
    report.figure("resident memory after the first cycle", double(firstKb) / 1024.0, "MiB");
    report.figure("resident memory after the last cycle", double(lastKb) / 1024.0, "MiB");
    report.figure("the status log's lines added after the first cycle", logGrowthKb / 1024.0, "MiB");
    report.figure("table store after the last cycle", double(w.table().arenaBytes()) / 1e6, "MB");
    report.atMost("resident memory, last cycle / first", 1.10, double(lastKb) / double(firstKb), "x");
    emulator.kill();
    emulator.waitForFinished();
    return report.exitCode();
}
