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
#include "stallmeter.h"
#include "timing.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace
{

// Rows of the download: --rows N.
int g_rows = 1'000'000;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_rows = rowsArgument(argc, argv, g_rows);
    BenchReport report("download");
    QProcess emulator;
    emulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int port = startEmulator(emulator, g_rows);

    BenchForm bench;
    TForm1& w = bench.form();
    w.environment().modulePort = port;
    w.show();
    w.btn_connect->click();
    waitFor([&] { return w.ClientSocket->isActive(); });

    // When the table took the last row (the window's read handler runs first)
    // and when the view learnt of it.
    QElapsedTimer clock;
    qint64 tableDoneNs = -1, viewDoneNs = -1;
    QObject::connect(w.ClientSocket, &ClientSocket::readyRead, [&] {
        if (tableDoneNs < 0 && w.table().rowCount() == g_rows + 1)
            tableDoneNs = clock.nsecsElapsed();
    });
    QObject::connect(&bench.tableModel(), &QAbstractItemModel::rowsInserted, [&] {
        if (viewDoneNs < 0 && bench.tableModel().rowCount() == g_rows)
            viewDoneNs = clock.nsecsElapsed();
    });

    const long long rssBefore = processStatusKilobytes("VmRSS");
    const StallMeter stalls(5);
    clock.start();
    const double download = secondsOf([&] {
        w.btn_receive->click();
        waitFor([&] { return bench.tableModel().rowCount() == g_rows; });
        w.Memo1->flush();
        w.Grid1->repaint();
    });
    const qint64 longestStall = stalls.longestMs();
    const long long peakKb = processStatusKilobytes("VmHWM") - rssBefore;

    const std::string bytes = MeasurementFile::serialize(w.table());
    std::size_t rowText = 0;
    for (std::size_t i = 0; i < w.Memo1->store().size(); ++i)
        rowText += w.Memo1->store().line(i).size();
    report.figure("rows", w.table().rowCount() - 1, "");
    report.figure("download, until the view shows the last row", download, "s");
    const double viewLagMs = double(viewDoneNs - tableDoneNs) / 1e6;
    report.figure("the view after the table's last row", viewLagMs, "ms");
    report.figure("longest event-loop stall", double(longestStall), "ms");
    report.figure("peak memory of the download (table, log, buffers)", double(peakKb) / 1024.0, "MiB");
    report.figure("row text", double(rowText) / 1e6, "MB");
    report.figure("table store", double(w.table().cellBytes()) / 1e6, "MB");

    // Baseline: the same rows opened from a measurement file, until painted.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("download.csv"));
    FileBytes::write(file, bytes);
    BenchForm opener;
    // Opened the way the window opens a file (in pieces, then the view told).
    const double opening = secondsOf([&] {
        opener.form().openFileFromDesktop(file);
        opener.form().Grid1->repaint();
    });
    if (opener.form().table().rowCount() != g_rows + 1)
        report.note("the opened file has " + std::to_string(opener.form().table().rowCount()) + " rows");
    report.figure("opening the same rows from a file", opening, "s");

    // What the status log alone costs: the same lines into a log of its own,
    // a read event's worth (about 64 KB) at a time, as the download hands them.
    StatusLog log;
    log.pageOutTo(dir.filePath(QStringLiteral("log")));
    log.resize(585, 481);
    log.show();
    const LogStore& lines = w.Memo1->store();
    std::vector<std::pair<std::string, std::vector<std::size_t>>> events(1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (events.back().first.size() >= 65535)
            events.emplace_back();
        events.back().first.append(lines.line(i));
        events.back().second.push_back(events.back().first.size());
    }
    // The event loop's own cost is the download's; the log adds the appends
    // and a flush and repaint about every 100 ms of the download.
    const std::size_t eventsPerFlush =
        std::max<std::size_t>(1, std::size_t(double(events.size()) * 0.1 / download));
    const double logging = secondsOf([&] {
        for (std::size_t i = 0; i < events.size(); ++i) {
            log.appendBlock(events[i].first, events[i].second);
            if (i % eventsPerFlush == 0) {
                log.flush();
                log.repaint();
            }
        }
        log.flush();
        log.repaint();
    });
    report.figure("the status log's share", logging, "s");

    // A reader selects the whole downloaded log and copies it.
    const double selectAndCopy = secondsOf([&] {
        w.Memo1->selectAll();
        w.Memo1->copy();
    });
    // Reading it back converts it to UTF-8 and back, as a program that pastes it would.
    const std::size_t copied = std::size_t(QApplication::clipboard()->text().size());
    report.figure("select all and copy the log", selectAndCopy, "s");
    report.figure("characters copied", double(copied) / 1e6, "M");

    report.atMost("download / file opening", 1.3, download / opening, "x");
    report.atMost("longest stall", 50, double(longestStall), "ms");
    report.atMost("view after the last row", 20, viewLagMs, "ms");
    report.atMost("status log / download", 10, 100.0 * logging / download, "%");
    report.atMost("select all and copy of the log", 1.0, selectAndCopy, "s");
    report.atMost("table store / row text", 2.0, double(w.table().cellBytes()) / double(rowText), "x");
    emulator.kill();
    emulator.waitForFinished();
    return report.exitCode();
}
