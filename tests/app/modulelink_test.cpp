// The window against the module emulator (or a server of the test's own) on 127.0.0.1.
#include "formfixture.h"

#include "../tools/emulatorprocess.h"
#include "app/statuslog.h"
#include "archive/sqlitearchive.h"
#include "data/measurementfile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimeEdit>
#include <csignal>

namespace
{

constexpr int kWaitMs = 10000;
// Two emulators started a second apart must log the same readings.
const std::string kClock = "30.04.08 13:39:53";

class ModuleLink : public FormFixture
{
  protected:
    TForm1& openAt(int port)
    {
        form = std::make_unique<TForm1>(FormEnvironment{exePath(), dialogs, shell, port});
        form->edt_ip->setText(QStringLiteral("127.0.0.1"));
        return *form;
    }

    bool waitForLog(const QString& line)
    {
        return QTest::qWaitFor([&] { return log().contains(line); }, kWaitMs);
    }

    void connectTo(TForm1& w)
    {
        w.btn_connect->click();
        ASSERT_TRUE(waitForLog(QStringLiteral("Připojeno")));
        EXPECT_EQ(w.btn_connect->text(), QStringLiteral("Odpojit"));
    }

    // Downloads and waits for the empty line that ends the module's stream.
    void download(TForm1& w, int rows)
    {
        w.btn_receive->click();
        const auto ended = [&] {
            const QStringList lines = log();
            return w.table().rowCount() == rows + 1 && lines.last().isEmpty();
        };
        ASSERT_TRUE(QTest::qWaitFor(ended, kWaitMs)) << "row count " << w.table().rowCount();
    }

    // What a save writes after a whole download from an emulator started with these switches.
    std::string savedDownload(std::vector<std::string> switches, int rows)
    {
        switches.insert(switches.end(), {"--clock", kClock});
        EmulatorProcess module(switches);
        EXPECT_NE(module.port(), 0);
        TForm1& w = openAt(module.port());
        connectTo(w);
        download(w, rows);
        const std::string saved = MeasurementFile::serialize(w.table());
        destroy();
        return saved;
    }
};

TEST_F(ModuleLink, connectDownloadAndDisconnect)
{
    EmulatorProcess module({"--rows", "50"});
    ASSERT_NE(module.port(), 0);
    TForm1& w = openAt(module.port());
    connectTo(w);
    download(w, 50);
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2 + 50 + 1);
    EXPECT_EQ(lines[1], QStringLiteral("Odeslán požadavek (0xE0)"));
    EXPECT_TRUE(lines[2].startsWith(QString::fromStdString(std::string(w.table().cell(0, 1)))));
    EXPECT_EQ(lines.last(), QString()) << "the empty line that ends the stream is logged too";
    EXPECT_EQ(w.table().cell(0, 1).size(), 8u) << "dates as dd.mm.yy";
    EXPECT_FALSE(w.table().cell(2, 50).empty()) << "T1 of the last reading";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Grid1->model()->rowCount() == 50; }, kWaitMs))
        << "the grid shows the rows within a moment";

    w.btn_connect->click();
    EXPECT_EQ(log().last(), QStringLiteral("Odpojeno"));
    EXPECT_EQ(w.btn_connect->text(), QStringLiteral("Připojit"));
    EXPECT_EQ(dialogs->shown.size(), 0);
}

TEST_F(ModuleLink, aDownloadInOneByteChunksGivesTheSameTable)
{
    const std::string whole = savedDownload({"--rows", "40"}, 40);
    const std::string byteByByte = savedDownload({"--rows", "40", "--chunk", "1", "--pause", "0"}, 40);
    EXPECT_EQ(byteByByte, whole);
}

TEST_F(ModuleLink, nothingListeningLogsTheSocketErrorOnly)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    TForm1& w = openAt(port);
    w.btn_connect->click();
    ASSERT_TRUE(waitForLog(QStringLiteral("Socket error: 10061")));
    EXPECT_EQ(w.btn_connect->text(), QStringLiteral("Připojit"));
    EXPECT_EQ(dialogs->shown.size(), 0);
}

TEST_F(ModuleLink, theModuleClosingShowsConnect)
{
    EmulatorProcess module({"--rows", "5"});
    TForm1& w = openAt(module.port());
    connectTo(w);
    module.signalAndWait(SIGTERM, std::chrono::milliseconds(kWaitMs));
    ASSERT_TRUE(waitForLog(QStringLiteral("Odpojeno")));
    EXPECT_EQ(w.btn_connect->text(), QStringLiteral("Connect"));
}

TEST_F(ModuleLink, settingsWrittenToTheModuleComeBack)
{
    EmulatorProcess module({"--rows", "5"});
    TForm1& w = openAt(module.port());
    connectTo(w);
    w.btb_loadset->click();
    ASSERT_TRUE(waitForLog(QStringLiteral("Přijem konfiurace")));

    w.set_ports->setCurrentIndex(1);
    w.set_interval->setCurrentIndex(4);
    w.set_t1min->setValue(-40);
    w.set_t4max->setValue(40);
    w.set_t2min->setValue(-7);
    w.btn_saveset->click();
    // Disturb the controls, then read the module's values back.
    w.set_ports->setCurrentIndex(3);
    w.set_interval->setCurrentIndex(0);
    for (QSpinBox* s : {w.set_t1min, w.set_t4max, w.set_t2min})
        s->setValue(0);
    w.btb_loadset->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log().count(QStringLiteral("Přijem konfiurace")) == 2; }, kWaitMs));
    EXPECT_EQ(w.set_ports->currentText(), QStringLiteral("2"));
    EXPECT_EQ(w.set_interval->currentText(), QStringLiteral("30 s"));
    EXPECT_EQ(w.set_t1min->value(), -40);
    EXPECT_EQ(w.set_t4max->value(), 40);
    EXPECT_EQ(w.set_t2min->value(), -7);
    const QStringList lines = log();
    EXPECT_TRUE(lines.contains(QStringLiteral("Odeslán požadavek (0xE5)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Odeslán požadavek (0xE6)")));
}

// "Uložit" is recorded in an existing archive under the module its
// downloads from this address went to, at the clock written; without an
// archive none is made.
TEST_F(ModuleLink, settingsWrittenAreRecordedInAnExistingArchive)
{
    EmulatorProcess module({"--rows", "5"});
    const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    form = std::make_unique<TForm1>(
        FormEnvironment{exePath(), dialogs, shell, module.port(), {}, machineMemoryBudget(), {}, archive});
    TForm1& w = *form;
    w.edt_ip->setText(QStringLiteral("127.0.0.1"));
    connectTo(w);
    w.set_date->setDate(QDate(2026, 3, 1));
    w.set_time->setTime(QTime(12, 0, 0));
    w.set_t1max->setValue(10);
    w.btn_saveset->click();
    EXPECT_FALSE(QFile::exists(archive));

    {
        const auto earlier = Archive::openSqliteArchive(archive.toStdString());
        const auto merge = earlier->beginMerge({"chlazení", "127.0.0.1", std::nullopt, std::nullopt, false});
        merge->addRow({"01.03.26", "11:00:00", "5"});
        merge->commit();
    }
    dialogs->settingsReason = QStringLiteral("nová šarže vakcín, maximum dle SOP 12");
    w.btn_saveset->click();
    const auto record = Archive::openSqliteArchive(archive.toStdString());
    const std::vector<Archive::SettingsWrite> writes = record->settingsWrites("chlazení");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].moduleTime, *ReadingTime::fromCells("01.03.26", "12:00:00"));
    EXPECT_EQ(writes[0].settings.limits[1], 10);
    EXPECT_EQ(writes[0].origin, "127.0.0.1");
    // The audit trail keeps why, as the person said it.
    std::string reason;
    record->auditEntries([&](const Audit::Entry& entry) {
        if (entry.action == Audit::Action::kSettingsWritten)
            reason = entry.reason;
        return true;
    });
    EXPECT_EQ(reason, "nová šarže vakcín, maximum dle SOP 12");
}

TEST_F(ModuleLink, savingSettingsPutsEighteenBytesOnTheWire)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TForm1& w = openAt(server.serverPort());
    w.btn_connect->click();
    ASSERT_TRUE(server.waitForNewConnection(kWaitMs));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(waitForLog(QStringLiteral("Připojeno")));

    w.set_date->setDate(QDate(2008, 4, 30));
    w.set_time->setTime(QTime(13, 39, 53));
    w.set_ports->setCurrentIndex(3);
    w.set_interval->setCurrentIndex(2);
    w.set_t1min->setValue(-40);
    w.set_t4max->setValue(40);
    w.btn_saveset->click();
    QByteArray bytes;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bytes += peer->readAll();
            return bytes.size() >= 18;
        },
        kWaitMs));
    const QByteArray expected("\xE6\x1E\x04\x08\x0D\x27\x35\x04\x0F\xD8\x00\x00\x00\x00\x00\x00\x28\xE7", 18);
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST_F(ModuleLink, withoutConnectionNoRequestClaimsToBeSent)
{
    TForm1& w = openAt(1);
    w.btn_receive->click();
    w.btb_loadset->click();
    w.btn_saveset->click();
    EXPECT_EQ(log(), (QStringList{"Nepřipojeno: požadavek (0xE5) nebyl odeslán",
                                  "Nepřipojeno: požadavek (0xE6) nebyl odeslán"}));
}

TEST_F(ModuleLink, aReplyCutShortDoesNotMixIntoTheNextOne)
{
    EmulatorProcess module({"--rows", "5", "--fault", "short-reply"});
    TForm1& w = openAt(module.port());
    connectTo(w);
    w.btb_loadset->click();
    // The five bytes of the cut reply arrive; nothing shows them.
    QTest::qWait(300);
    EXPECT_FALSE(log().contains(QStringLiteral("Přijem konfiurace")));
    w.set_ports->setCurrentIndex(0);
    w.btb_loadset->click();
    ASSERT_TRUE(waitForLog(QStringLiteral("Přijem konfiurace")));
    QTest::qWait(100);
    EXPECT_EQ(log().count(QStringLiteral("Přijem konfiurace")), 1);
    EXPECT_EQ(w.set_ports->currentText(), QStringLiteral("4"));
    EXPECT_EQ(w.set_interval->currentText(), QStringLiteral("10 s"));
    for (QSpinBox* minimum : {w.set_t1min, w.set_t2min, w.set_t3min, w.set_t4min})
        EXPECT_EQ(minimum->value(), -10);
    for (QSpinBox* maximum : {w.set_t1max, w.set_t2max, w.set_t3max, w.set_t4max})
        EXPECT_EQ(maximum->value(), 30);
}

TEST_F(ModuleLink, rowsEndedByCrLfGiveTheTableOfLineFeedsAndSurviveSaveAndOpen)
{
    const std::string lineFeeds = savedDownload({"--rows", "30"}, 30);
    const std::string crLf = savedDownload({"--rows", "30", "--crlf"}, 30);
    EXPECT_EQ(crLf, lineFeeds);
    MeasurementTable reopened;
    MeasurementFile::load(reopened, crLf);
    EXPECT_EQ(reopened.rowCount(), 31);
    EXPECT_EQ(MeasurementFile::serialize(reopened), crLf);
}

} // namespace
