// A download of 1,000,000 rows (--rows N) from the module emulator over loopback, into
// the table and the status log, beside opening the same rows from a file.
#include "app/statuslog.h"
#include "benchargs.h"
#include "benchemulator.h"
#include "benchform.h"
#include "benchreport.h"
#include "data/filebytes.h"
#include "data/measurementfile.h"
#include "data/tablemodel.h"
#include "link/clientsocket.h"
#include "processmemory.h"
#include "rawstream.h"
#include "stallmeter.h"
#include "timing.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Rows of the download: --rows N.
int g_rows = 1'000'000;

// Downloads and openings each; their medians are compared. On a virtual
// machine the first touch of memory the host took back costs a varying
// share of one run (one year's download measured 0.79-1.32 s), so one run
// of each is not a fair comparison.
constexpr int kRuns = 3;

void connectTo(BenchForm& bench, int port)
{
    TForm1& w = bench.form();
    w.environment().modulePort = port;
    w.show();
    w.btn_connect->click();
    waitFor([&] { return w.ClientSocket->isActive(); });
}

struct DownloadRun {
    double seconds = 0;
    // From the read event that completed the table to the view learning of its last row.
    double viewLagMs = 0;
    qint64 longestStallMs = 0;
};

// One press of "Přijmout data", until the view shows the last row.
DownloadRun download(BenchForm& bench)
{
    TForm1& w = bench.form();
    QElapsedTimer clock;
    qint64 tableDoneNs = -1, viewDoneNs = -1;
    // The window's read handler runs before this one.
    const auto read = QObject::connect(w.ClientSocket, &ClientSocket::readyRead, [&] {
        if (tableDoneNs < 0 && w.table().rowCount() == g_rows + 1)
            tableDoneNs = clock.nsecsElapsed();
    });
    const auto rows = QObject::connect(&bench.tableModel(), &QAbstractItemModel::rowsInserted, [&] {
        if (viewDoneNs < 0 && bench.tableModel().rowCount() == g_rows)
            viewDoneNs = clock.nsecsElapsed();
    });
    const StallMeter stalls(5);
    clock.start();
    DownloadRun run;
    run.seconds = secondsOf([&] {
        w.btn_receive->click();
        waitFor([&] { return bench.tableModel().rowCount() == g_rows; });
        w.Memo1->flush();
        w.Grid1->repaint();
    });
    run.viewLagMs = double(viewDoneNs - tableDoneNs) / 1e6;
    run.longestStallMs = stalls.longestMs();
    QObject::disconnect(read);
    QObject::disconnect(rows);
    return run;
}

std::string runsText(const std::vector<double>& seconds)
{
    std::string text;
    for (const double s : seconds)
        text += (text.empty() ? "" : ", ") + std::to_string(int(s * 1000 + 0.5)) + " ms";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_rows = rowsArgument(argc, argv, g_rows);
    BenchReport report("download");
    QProcess emulator;
    const int port = startEmulator(emulator, g_rows);

    BenchForm bench;
    TForm1& w = bench.form();
    connectTo(bench, port);
    const long long rssBefore = processStatusKilobytes("VmRSS");
    const DownloadRun first = download(bench);
    const long long peakKb = processStatusKilobytes("VmHWM") - rssBefore;

    // The log as the first download left it: its lines and a reader selecting
    // all of it and copying it.
    const std::size_t firstLogLines = w.Memo1->store().size();
    std::size_t rowText = 0;
    for (std::size_t i = 0; i < firstLogLines; ++i)
        rowText += w.Memo1->store().line(i).size();
    const double selectAndCopy = secondsOf([&] {
        w.Memo1->selectAll();
        w.Memo1->copy();
    });
    // Reading it back converts it to UTF-8 and back, as a program that pastes it would.
    const std::size_t copied = std::size_t(QApplication::clipboard()->text().size());
    const std::string bytes = MeasurementFile::serialize(w.table());

    // "Přijmout data" pressed again in the same window.
    std::vector<double> downloads{first.seconds};
    qint64 longestStall = first.longestStallMs;
    for (int run = 1; run < kRuns; ++run) {
        const DownloadRun next = download(bench);
        downloads.push_back(next.seconds);
        longestStall = std::max(longestStall, next.longestStallMs);
    }
    const double seconds = median(downloads);

    report.figure("rows", w.table().rowCount() - 1, "");
    report.note("downloads into one window, until the view shows the last row: " + runsText(downloads));
    report.figure("download (median)", seconds, "s");
    report.figure("the view after the table's last row (first download)", first.viewLagMs, "ms");
    report.figure("longest event-loop stall of the downloads", double(longestStall), "ms");
    report.figure("peak memory of the first download (table, log, buffers)", double(peakKb) / 1024.0, "MiB");
    report.figure("row text", double(rowText) / 1e6, "MB");
    report.figure("table store", double(w.table().cellBytes()) / 1e6, "MB");

    // Baseline: the same rows opened from a measurement file into one window,
    // until painted, the way the window opens a file (in pieces, then the
    // view told).
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("download.csv"));
    FileBytes::write(file, bytes);
    std::vector<double> openings;
    BenchForm opener;
    for (int run = 0; run < kRuns; ++run) {
        openings.push_back(secondsOf([&] {
            opener.form().openFileFromDesktop(file);
            opener.form().Grid1->repaint();
        }));
        if (opener.form().table().rowCount() != g_rows + 1)
            report.note("the opened file has " + std::to_string(opener.form().table().rowCount()) + " rows");
    }
    const double opening = median(openings);
    report.note("openings of the same rows from a file: " + runsText(openings));
    report.figure("opening (median)", opening, "s");

    // What the status log alone costs: the same lines into a log of its own,
    // a read event's worth (about 64 KB) at a time, as the download hands them,
    // as often as the download ran.
    const LogStore& lines = w.Memo1->store();
    std::vector<std::pair<std::string, std::vector<std::size_t>>> events(1);
    for (std::size_t i = 0; i < firstLogLines; ++i) {
        if (events.back().first.size() >= 65535)
            events.emplace_back();
        events.back().first.append(lines.line(i));
        events.back().second.push_back(events.back().first.size());
    }
    // The event loop's own cost is the download's; the log adds the appends
    // and a flush and repaint about every 100 ms of the download.
    const std::size_t eventsPerFlush =
        std::max<std::size_t>(1, std::size_t(double(events.size()) * 0.1 / seconds));
    std::vector<double> loggings;
    for (int run = 0; run < kRuns; ++run) {
        StatusLog log;
        log.pageOutTo(dir.filePath(QStringLiteral("log")));
        log.resize(585, 481);
        log.show();
        loggings.push_back(secondsOf([&] {
            for (std::size_t i = 0; i < events.size(); ++i) {
                log.appendBlock(events[i].first, events[i].second);
                if (i % eventsPerFlush == 0) {
                    log.flush();
                    log.repaint();
                }
            }
            log.flush();
            log.repaint();
        }));
    }
    const double logging = median(loggings);
    report.figure("the status log's share (median)", logging, "s");

    // The floor under the download: the same stream taken from the socket by
    // a loop that only waits for it and receives it, as the window's read
    // events do, with the window disconnected. The window's one thread does
    // this and logs every row, as well as all that an opening does.
    w.btn_connect->click();
    std::vector<double> receives;
    for (int run = 0; run < kRuns; ++run)
        receives.push_back(secondsOf([&] {
            if (receiveRawStream(std::uint16_t(port), RawWait::InPoll,
                                 [](const char*, std::size_t) { return true; }) < 0)
                report.note("the raw receive failed");
        }));
    const double receive = median(receives);
    report.note("raw receives of the same stream: " + runsText(receives));
    report.figure("raw receive (median)", receive, "s");
    report.figure("(opening + raw receive + status log) / opening: the least the ratio can be on one thread",
                  (opening + receive + logging) / opening, "x");

    report.figure("select all and copy the log", selectAndCopy, "s");
    report.figure("characters copied", double(copied) / 1e6, "M");

    report.figure("first download / first opening (both into fresh memory)", downloads[0] / openings[0], "x");
    report.atMost("download / file opening", 1.3, seconds / opening, "x");
    report.atMost("longest stall", 50, double(longestStall), "ms");
    report.atMost("view after the last row", 20, first.viewLagMs, "ms");
    report.atMost("status log / download", 10, 100.0 * logging / seconds, "%");
    report.atMost("select all and copy of the log", 1.0, selectAndCopy, "s");
    report.atMost("table store / row text", 2.0, double(w.table().cellBytes()) / double(rowText), "x");
    emulator.kill();
    emulator.waitForFinished();
    return report.exitCode();
}
