// The window against input made to freeze it: a huge cell from the module or
// from a file, a module that trickles after one, a row that never ends. The
// event-loop watchdog runs while the "Data" page shows the cell.
#include "formfixture.h"

#include "../tools/emulatorprocess.h"
#include "data/measurementfile.h"
#include "link/clientsocket.h"
#include "link/downloadstate.h"
#include "stallmeter.h"

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace
{

constexpr int kWaitMs = 20000;
// Far below the seconds that one huge cell froze the window for, with room
// for sanitizer builds on a busy machine; bench_hostile holds the 100 ms goal.
constexpr qint64 kFrozenMs = 500;
constexpr std::size_t kBound = DownloadState::kMaxCellBytes;
const QString kCutLine = QStringLiteral("Buňka ve sloupci 3 řádku 1 je delší než 1 MiB: zbytek byl vynechán");

class HostileInput : public FormFixture
{
  protected:
    TForm1& openShown()
    {
        TForm1& w = open();
        w.show();
        return w;
    }

    void download(TForm1& w, EmulatorProcess& module)
    {
        ASSERT_NE(module.port(), 0);
        w.environment().modulePort = module.port();
        w.btn_connect->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.ClientSocket->isActive(); }, kWaitMs));
        w.btn_receive->click();
    }

    // The user looks at another page and back at the table, twice.
    static void browsePages(TForm1& w)
    {
        for (QWidget* page : {w.TabSheetGraph, w.TabSheetGrid, w.TabSheetSettings, w.TabSheetGrid}) {
            w.PageControl1->setCurrentWidget(page);
            QTest::qWait(50);
        }
    }
};

TEST_F(HostileInput, aHugeCellFromTheModuleIsCutAtTheBoundAndFreezesNothing)
{
    TForm1& w = openShown();
    StallMeter stalls;
    EmulatorProcess module({"--rows", "100", "--fault", "huge-cell", "--cell-bytes", "5000000"});
    download(w, module);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.table().rowCount() == 102; }, kWaitMs));
    browsePages(w);
    EXPECT_TRUE(w.table().cell(2, 1) == std::string(kBound, 'A'));
    EXPECT_EQ(log().count(kCutLine), 1);
    EXPECT_LT(stalls.longestMs(), kFrozenMs);
}

// Every read event of the trickle used to repaint the whole table, huge cell
// and all.
TEST_F(HostileInput, aModuleThatTricklesAfterAHugeCellLeavesTheWindowAnswering)
{
    TForm1& w = openShown();
    StallMeter stalls;
    EmulatorProcess module({"--rows", "100", "--fault", "trickle", "--cell-bytes", "1000000"});
    download(w, module);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.table().cell(2, 1).size() == 1000000; }, kWaitMs));
    const std::size_t lines = w.Memo1->store().size();
    // Three trickled bytes, three read events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Memo1->store().size() >= lines + 3; }, kWaitMs));
    EXPECT_LT(stalls.longestMs(), kFrozenMs);
}

TEST_F(HostileInput, anEndlessRowHoldsTheBoundAndLeavesTheWindowAnswering)
{
    TForm1& w = openShown();
    StallMeter stalls;
    EmulatorProcess module({"--fault", "endless-row"});
    download(w, module);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(kCutLine); }, kWaitMs));
    // Many more megabytes arrive meanwhile.
    QTest::qWait(1000);
    EXPECT_EQ(log().count(kCutLine), 1);
    EXPECT_EQ(w.reader().state().cellCarry.size(), kBound);
    EXPECT_LT(w.Memo1->store().byteCount(), kBound + 4096);
    EXPECT_LT(stalls.longestMs(), kFrozenMs);
}

TEST_F(HostileInput, aTwentyMegabyteFieldFromAFileIsShownCutAndSavedWhole)
{
    const std::string huge(20 << 20, 'A');
    const QString opened = dir.filePath(QStringLiteral("huge.csv"));
    {
        QFile file(opened);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString("Datum;T1;\r\n01.05.26;" + huge + ";\r\n"));
    }
    TForm1& w = openShown();
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    dialogs->fileNames = {opened, saved};
    w.btn_load->click();
    {
        // Reading and writing 20 MB take their time; showing the cell must not.
        StallMeter stalls;
        browsePages(w);
        EXPECT_LT(stalls.longestMs(), kFrozenMs);
    }
    w.btn_save->click();

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    MeasurementTable reopened;
    MeasurementFile::load(reopened, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    EXPECT_TRUE(reopened.cell(1, 1) == huge);
}

} // namespace
