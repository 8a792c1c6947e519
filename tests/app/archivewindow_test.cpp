// The archive from the window: "Otevřít z archivu…" and "Uložit do archivu…"
// on a real SQLite file in the default place, and their dialogs.
#include "formfixture.h"

#include "../archive/archivefixture.h"
#include "../tools/emulatorprocess.h"
#include "app/archivedialogs.h"
#include "archive/sqlitearchive.h"
#include "link/clientsocket.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace
{

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class ArchiveWindow : public FormFixture
{
  protected:
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QString savedCwd = QDir::currentPath();

    void SetUp() override { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data"))); }
    void TearDown() override
    {
        form.reset();
        qputenv("XDG_DATA_HOME", savedDataHome);
        QDir::setCurrent(savedCwd);
    }
    QString archiveFile() const { return dir.filePath("data/kestrova/archive.sqlite"); }
    void archiveRows(const std::string& module, const std::vector<std::string>& lines)
    {
        const auto record = Archive::openSqliteArchive(archiveFile().toStdString());
        mergeRows(*record, lines, module);
    }
    std::vector<std::string> archived(const std::string& module)
    {
        const auto record = Archive::openSqliteArchive(archiveFile().toStdString());
        return readingsOf(*record, module);
    }
};

TEST_F(ArchiveWindow, aPeriodOpensInTimeOrderAndSavesAsTheCommandLineExportsIt)
{
    // Merged out of time order, and under two modules.
    archiveRows("cold room", {"01.05.08;00:00:00;3;-3;;;;;;", "29.04.08;23:59:59;0;0;;;;;;",
                              "30.04.08;12:00:00;1,5;-1,5;;;;;;", "30.04.08;00:00:00;1;-1;;;;;;",
                              "02.05.08;00:00:00;4;-4;;;;;;"});
    archiveRows("attic", {"15.06.26;08:00:00;21.5;;;;;;;"});
    TForm1& w = open();
    loadThreeDaysOfReadings(w); // a larger table before: none of it may stay
    dialogs->periods.push_back(ArchivePeriodChoice{"cold room", QDate(2008, 4, 30), QDate(2008, 5, 1)});

    w.openFromArchiveAction->trigger();

    ASSERT_EQ(dialogs->offeredModules.size(), 1);
    QStringList offered;
    for (const ArchivedModule& m : dialogs->offeredModules[0])
        offered.append(m.name + " " + m.firstDay.toString(Qt::ISODate) + " " +
                       m.lastDay.toString(Qt::ISODate));
    EXPECT_EQ(offered, QStringList({"attic 2026-06-15 2026-06-15", "cold room 2008-04-29 2008-05-02"}));
    EXPECT_EQ(MeasurementFile::serialize(w.table()), "Datum;\xC8"
                                                     "as;T1;T2;T3;T4;T5;T6;T7;T8;;\r\n"
                                                     "30.04.08;00:00:00;1;-1;;;;;;;;\r\n"
                                                     "30.04.08;12:00:00;1,5;-1,5;;;;;;;;\r\n"
                                                     "01.05.08;00:00:00;3;-3;;;;;;;;\r\n");
    EXPECT_EQ(log().last(),
              QStringLiteral("Otevřeno z archivu: modul cold room, 30.04.08–01.05.08, záznamů: 3"));
    EXPECT_EQ(w.Grid1->model()->rowCount(), 3);

    dialogs->fileNames.push_back(dir.filePath("saved.csv"));
    w.Uloit1->trigger();
    QProcess cli;
    cli.start(QStringLiteral(KESTROVA_CLI),
              {"export", "--archive", archiveFile(), "--module", "cold room", "--from", "2008-04-30", "--to",
               "01.05.08", dir.filePath("exported.csv")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(dir.filePath("saved.csv")), readFile(dir.filePath("exported.csv")));
    EXPECT_EQ(dialogs->count("error"), 0);
}

// "Archiv…" points the archive items at a PostgreSQL server: the table
// saved there is read back, and no text shows the password typed.
TEST_F(ArchiveWindow, theArchiveItemsTakeAServerChosenInTheWindow)
{
    SKIP_WITHOUT(Store::Postgresql);
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    StoreArchive server(Store::Postgresql);
    std::string typed = server.location();
    typed.replace(typed.find("postgresql://") + 13, 0, "postgres:secret@");
    TForm1& w = open();
    loadThreeDaysOfReadings(w);
    dialogs->archiveLocations.push_back(QString::fromStdString(typed));
    w.archiveLocationAction->trigger();
    dialogs->moduleNames.push_back(QStringLiteral("sklep"));
    w.saveToArchiveAction->trigger();
    EXPECT_EQ(log().last(),
              "Uloženo do archivu: modul sklep, přidáno 12, již v archivu 0, konfliktů 0, přeskočeno 1");
    dialogs->periods.push_back(ArchivePeriodChoice{"sklep", QDate(2008, 4, 30), QDate(2008, 4, 30)});
    w.openFromArchiveAction->trigger();
    EXPECT_EQ(w.Grid1->model()->rowCount(), 4);
    EXPECT_EQ(readingsOf(*server.open(), "sklep").size(), 12u);
    EXPECT_EQ(dialogs->count("error"), 0);
    for (const QString& line : log())
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archiveFile()));

    dialogs->archiveLocations.push_back(QString());
    w.archiveLocationAction->trigger();
    EXPECT_EQ(log().last(), "Archiv: " + archiveFile());
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST_F(ArchiveWindow, savingMergesTheTableUnderTheNameGivenAndLogsTheCounts)
{
    TForm1& w = open();
    w.edt_ip->setText(QStringLiteral("10.0.0.7"));
    loadThreeDaysOfReadings(w);
    struct Step {
        std::function<void()> change;
        const char* line;
    };
    const Step steps[] = {
        {[] {}, "Uloženo do archivu: modul sklep 2, přidáno 12, již v archivu 0, konfliktů 0, přeskočeno 1"},
        {[] {}, "Uloženo do archivu: modul sklep 2, přidáno 0, již v archivu 12, konfliktů 0, přeskočeno 1"},
        {[&w] { w.table().setCell(2, 5, "99"); },
         "Uloženo do archivu: modul sklep 2, přidáno 0, již v archivu 11, konfliktů 1, přeskočeno 1"},
    };
    for (const Step& step : steps) {
        step.change();
        dialogs->moduleNames.push_back(QStringLiteral("sklep 2"));
        w.saveToArchiveAction->trigger();
        EXPECT_EQ(log().last(), QString::fromUtf8(step.line));
    }
    EXPECT_EQ(dialogs->suggestedModuleNames, QStringList(3, QStringLiteral("10.0.0.7")));
    // The archived reading stays; the conflicting one is only recorded.
    const std::vector<std::string> readings = archived("sklep 2");
    ASSERT_EQ(readings.size(), 12u);
    EXPECT_EQ(readings[4], "30.04.08;12:00:00;5;-5;;;;;;");

    const qsizetype lines = log().size();
    w.saveToArchiveAction->trigger(); // cancelled
    EXPECT_EQ(log().size(), lines);
    EXPECT_EQ(dialogs->count("error"), 0);
}

// "Otevřít z archivu…" only reads: an archive another tool left in rollback
// journal mode (which a writing opening switches to WAL) is read and stays
// byte for byte as it was, with nothing made beside it.
TEST_F(ArchiveWindow, openingFromTheArchiveReadsItWithoutChangingIt)
{
    archiveRows("cold room", {"30.04.08;00:00:00;1;-1;;;;;;", "30.04.08;12:00:00;1,5;-1,5;;;;;;"});
    runSql(archiveFile().toStdString(), "PRAGMA journal_mode = DELETE");
    const QByteArray before = readFile(archiveFile());
    const QStringList names = QDir(QFileInfo(archiveFile()).absolutePath()).entryList(QDir::Files);
    TForm1& w = open();
    dialogs->periods.push_back(ArchivePeriodChoice{"cold room", QDate(2008, 4, 30), QDate(2008, 4, 30)});

    w.openFromArchiveAction->trigger();

    ASSERT_EQ(dialogs->count("error"), 0);
    EXPECT_EQ(w.table().rowCount(), 3);
    EXPECT_EQ(readFile(archiveFile()), before);
    EXPECT_EQ(QDir(QFileInfo(archiveFile()).absolutePath()).entryList(QDir::Files), names);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A download saved to the archive records the settings read from the module
// before it, so a report over the archive knows the interval and the limits;
// a table from a file records none.
TEST_F(ArchiveWindow, aDownloadKeepsTheSettingsReadBeforeItAndAFileNone)
{
    constexpr int kWaitMs = 20000;
    EmulatorProcess module({"--rows", "50", "--interval", "15"});
    form = std::make_unique<TForm1>(
        FormEnvironment{exePath(), dialogs, shell, module.port(), {}, machineMemoryBudget()});
    TForm1& w = *form;
    w.btn_connect->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ClientSocket->isActive(); }, kWaitMs));
    w.btb_loadset->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.set_t1min->value() == -10; }, kWaitMs));
    w.btn_receive->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.table().rowCount() == 51; }, kWaitMs));
    dialogs->moduleNames.push_back(QStringLiteral("sklep"));
    w.saveToArchiveAction->trigger();

    writeBytes(dir.filePath(QStringLiteral("t.csv")), "Datum;Čas;T1;\r\n01.05.08;00:00:00;3;\r\n");
    dialogs->fileNames.push_back(dir.filePath(QStringLiteral("t.csv")));
    w.Otevt1->trigger();
    dialogs->moduleNames.push_back(QStringLiteral("ze souboru"));
    w.saveToArchiveAction->trigger();
    ASSERT_EQ(dialogs->count("error"), 0);

    const auto record = Archive::openSqliteArchive(archiveFile().toStdString());
    const std::vector<Archive::ImportEntry> downloaded = record->imports("sklep");
    ASSERT_EQ(downloaded.size(), 1u);
    const Archive::ImportSource& source = downloaded[0].source;
    ASSERT_TRUE(source.settings.has_value());
    EXPECT_EQ(source.settings->interval, 15);
    EXPECT_EQ(source.settings->limits[0], -10);
    EXPECT_EQ(source.settings->limits[1], 30);
    ASSERT_TRUE(source.clockOffsetSeconds.has_value());
    EXPECT_LE(std::llabs(*source.clockOffsetSeconds), 60) << "the emulator keeps this computer's clock";
    EXPECT_FALSE(source.cut);

    const std::vector<Archive::ImportEntry> fromFile = record->imports("ze souboru");
    ASSERT_EQ(fromFile.size(), 1u);
    EXPECT_FALSE(fromFile[0].source.settings.has_value());
    EXPECT_FALSE(fromFile[0].source.clockOffsetSeconds.has_value());
}

void makeNewerSchema(const QString& path)
{
    Archive::openSqliteArchive(path.toStdString());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(ArchiveWindow, anArchiveThatCannotBeUsedShowsTheErrorBoxAndChangesNothing)
{
    enum class Archived { NotSqlite, NewerSchema, Missing };
    struct Case {
        const char* name;
        Archived archive;
        bool save;
        const char* reason;
    };
    const Case cases[] = {
        {"open, not SQLite", Archived::NotSqlite, false, "není archiv Kestrovy; zůstal, jak byl"},
        {"save, not SQLite", Archived::NotSqlite, true, "není archiv Kestrovy; zůstal, jak byl"},
        {"open, newer schema", Archived::NewerSchema, false, "novější verze Kestrovy"},
        {"save, newer schema", Archived::NewerSchema, true, "novější verze Kestrovy"},
        {"open, missing", Archived::Missing, false, "neexistuje"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archiveFile());
        if (c.archive == Archived::NotSqlite)
            writeBytes(archiveFile(), "Datum;Cas;T1\r\n01.05.08;00:00:00;3\r\n");
        else if (c.archive == Archived::NewerSchema)
            makeNewerSchema(archiveFile());
        const QByteArray before = QFile::exists(archiveFile()) ? readFile(archiveFile()) : QByteArray();
        *dialogs = ScriptedDialogs();
        TForm1& w = open();
        loadThreeDaysOfReadings(w);
        const std::string table = MeasurementFile::serialize(w.table());
        const qsizetype lines = log().size();
        dialogs->periods.push_back(ArchivePeriodChoice{"x", QDate(2008, 4, 30), QDate(2008, 5, 1)});
        dialogs->moduleNames.push_back(QStringLiteral("x"));

        (c.save ? w.saveToArchiveAction : w.openFromArchiveAction)->trigger();

        ASSERT_EQ(dialogs->count("error"), 1);
        EXPECT_TRUE(dialogs->shown[0].text.contains(archiveFile())) << dialogs->shown[0].text.toStdString();
        EXPECT_TRUE(dialogs->shown[0].text.contains(QString::fromUtf8(c.reason)))
            << dialogs->shown[0].text.toStdString();
        EXPECT_EQ(QFile::exists(archiveFile()), c.archive != Archived::Missing);
        if (c.archive != Archived::Missing)
            EXPECT_EQ(readFile(archiveFile()), before);
        EXPECT_EQ(MeasurementFile::serialize(w.table()), table);
        EXPECT_EQ(log().size(), lines);
    }
}

TEST_F(ArchiveWindow, aReadThatFailsHalfWayLeavesTheTableAsItWas)
{
    // Two days of readings every 5 s, so that the module's blocks fill many pages of the file.
    std::vector<std::string> lines;
    const ReadingTime::Seconds start = *ReadingTime::dayStart("2026-03-01");
    for (ReadingTime::Seconds t = start; t < start + 2 * ReadingTime::kSecondsPerDay; t += 5)
        lines.push_back(ReadingTime::dateCell(t) + ";" + ReadingTime::timeCell(t) + ";" +
                        std::to_string(t % 97) + ";1;2;3;;;;");
    archiveRows("cold room", lines);
    // Pages in the later part of the blocks made unreadable (a block's tree page among them,
    // whatever its data's overflow pages hold): the first hours still read.
    {
        QFile file(archiveFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        ASSERT_GT(file.size(), 20 * page);
        file.seek(file.size() / page * 6 / 10 * page);
        file.write(QByteArray(3 * page, '\xFF'));
    }
    TForm1& w = open();
    loadThreeDaysOfReadings(w);
    const std::string table = MeasurementFile::serialize(w.table());
    const qsizetype logLines = log().size();
    dialogs->periods.push_back(ArchivePeriodChoice{"cold room", QDate(2026, 3, 1), QDate(2026, 3, 2)});

    w.openFromArchiveAction->trigger();

    ASSERT_EQ(dialogs->count("error"), 1);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QStringLiteral("Z archivu nelze otevřít.")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("Archiv %1 je poškozený.").arg(archiveFile())))
        << dialogs->shown[0].text.toStdString();
    EXPECT_EQ(MeasurementFile::serialize(w.table()), table);
    EXPECT_EQ(log().size(), logLines);
}

// Readings every 5 s from the first day on, for the given number of days.
std::vector<std::string> readingsEvery5s(const char* firstDay, int days)
{
    std::vector<std::string> lines;
    const ReadingTime::Seconds start = *ReadingTime::dayStart(firstDay);
    for (ReadingTime::Seconds t = start; t < start + days * ReadingTime::kSecondsPerDay; t += 5)
        lines.push_back(ReadingTime::dateCell(t) + ";" + ReadingTime::timeCell(t) + ";" +
                        std::to_string(t % 97) + ";1;2;3;;;;");
    return lines;
}

// Opening from the archive keeps the bound that opening a file keeps: a period
// that would pass it is refused with its count before any of it is read, and
// the table stays as it was; a period within it opens.
TEST_F(ArchiveWindow, aPeriodBeyondTheMemoryBudgetIsRefusedWithItsCount)
{
    archiveRows("cold room", readingsEvery5s("2026-03-01", 8));
    // A day's 17,280 readings fit in 3 MB; eight days' 138,240 do not.
    constexpr std::size_t kBudget = std::size_t(3) << 20;
    const struct {
        const char* name;
        QDate to;
        long long readings;
        bool opens;
    } cases[] = {
        {"eight days", QDate(2026, 3, 8), 138240, false},
        {"one day", QDate(2026, 3, 1), 17280, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *dialogs = ScriptedDialogs();
        form = std::make_unique<TForm1>(FormEnvironment{exePath(), dialogs, shell, 10001, {}, kBudget});
        TForm1& w = *form;
        loadThreeDaysOfReadings(w);
        const std::string table = MeasurementFile::serialize(w.table());
        const qsizetype logLines = log().size();
        dialogs->periods.push_back(ArchivePeriodChoice{"cold room", QDate(2026, 3, 1), c.to});

        w.openFromArchiveAction->trigger();

        if (c.opens) {
            EXPECT_EQ(dialogs->count("error"), 0);
            EXPECT_EQ(w.table().rowCount(), c.readings + 1);
            continue;
        }
        ASSERT_EQ(dialogs->count("error"), 1);
        const QString text = dialogs->shown[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Z archivu nelze otevřít."))) << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("Období 01.03.26–08.03.26 modulu cold room obsahuje %1 záznamů")
                              .arg(QLocale().toString(c.readings))))
            << text.toStdString();
        EXPECT_EQ(MeasurementFile::serialize(w.table()), table);
        EXPECT_EQ(log().size(), logLines);
    }
}

// Another program that holds the archive's write lock does not freeze the
// window: it goes on handling events under the busy cursor while "Uložit do
// archivu…" waits, and the save completes once the lock is let go.
TEST_F(ArchiveWindow, savingWaitsForAnotherWritersLockWithoutFreezingTheWindow)
{
    archiveRows("sklep", {"28.04.08;12:00:00;1;-1;;;;;;"});
    TForm1& w = open();
    loadThreeDaysOfReadings(w);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(archiveFile()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::once_flag released;
    const auto release = [&] {
        std::call_once(released, [&] { sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr); });
    };
    bool handledWhileWaiting = false;
    bool busyWhileWaiting = false;
    QTimer::singleShot(300, &w, [&] {
        handledWhileWaiting = true;
        busyWhileWaiting =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        release();
    });
    // A window that waits on its own thread would hold still until the lock
    // went: it is let go after 5 s anyway, so that the test ends either way.
    std::promise<void> saved;
    std::thread watchdog([&release, done = saved.get_future()] {
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout)
            release();
    });
    dialogs->moduleNames.push_back(QStringLiteral("sklep"));

    w.saveToArchiveAction->trigger();

    saved.set_value();
    watchdog.join();
    release();
    sqlite3_close(holder);
    EXPECT_TRUE(handledWhileWaiting);
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_EQ(dialogs->count("error"), 0);
    EXPECT_EQ(log().last(),
              QStringLiteral(
                  "Uloženo do archivu: modul sklep, přidáno 12, již v archivu 0, konfliktů 0, přeskočeno 1"));
    EXPECT_EQ(archived("sklep").size(), 13u);
}

TEST(ArchiveDialogs, fieldsAreNamedAfterTheirLabelsAndReachedByTabInOrder)
{
    ArchivePeriodDialog period({{"attic", QDate(2026, 6, 15), QDate(2026, 6, 16)},
                                {"cold room", QDate(2008, 4, 29), QDate(2008, 5, 2)}});
    ArchiveModuleDialog name(QStringLiteral("10.0.0.7"));
    const std::tuple<QLabel*, QWidget*, const char*> rows[] = {
        {period.moduleLabel, period.moduleBox, "Modul"},
        {period.fromLabel, period.fromEdit, "Od"},
        {period.toLabel, period.toEdit, "Do"},
        {name.moduleLabel, name.moduleEdit, "Modul"}};
    for (const auto& [label, field, text] : rows) {
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
        EXPECT_EQ(label->buddy(), field);
        EXPECT_EQ(field->accessibleName(), QString::fromUtf8(text));
    }
    const std::pair<QDialog*, std::vector<QWidget*>> orders[] = {
        {&period,
         {period.moduleBox, period.fromEdit, period.toEdit, period.buttons->button(QDialogButtonBox::Ok),
          period.buttons->button(QDialogButtonBox::Cancel)}},
        {&name,
         {name.moduleEdit, name.buttons->button(QDialogButtonBox::Ok),
          name.buttons->button(QDialogButtonBox::Cancel)}},
    };
    for (const auto& [dialog, order] : orders) {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // The first field has the focus as the dialog opens; a day field takes Tab through its day, month and
        // year first.
        std::vector<QWidget*> visited{QApplication::focusWidget()};
        for (int presses = 0; presses < 20 && visited.size() < order.size(); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() != visited.back())
                visited.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(visited, order);
        dialog->hide();
    }
}

TEST(ArchiveDialogs, periodDefaultsToTheModulesDaysAndOkNeedsAPeriodAndAName)
{
    ArchivePeriodDialog period({{"attic", QDate(2026, 6, 15), QDate(2026, 6, 16)},
                                {"cold room", QDate(2008, 4, 29), QDate(2008, 5, 2)}});
    QPushButton* ok = period.buttons->button(QDialogButtonBox::Ok);
    EXPECT_EQ(period.fromEdit->date(), QDate(2026, 6, 15));
    EXPECT_EQ(period.toEdit->date(), QDate(2026, 6, 16));
    period.moduleBox->setCurrentIndex(1);
    EXPECT_EQ(period.fromEdit->date(), QDate(2008, 4, 29));
    EXPECT_EQ(period.toEdit->date(), QDate(2008, 5, 2));
    EXPECT_TRUE(ok->isEnabled());
    period.fromEdit->setDate(QDate(2008, 5, 3));
    EXPECT_FALSE(ok->isEnabled());
    period.fromEdit->setDate(QDate(2008, 5, 1));
    EXPECT_TRUE(ok->isEnabled());
    const ArchivePeriodChoice choice = period.choice();
    EXPECT_EQ(choice.module, QStringLiteral("cold room"));
    EXPECT_EQ(choice.from, QDate(2008, 5, 1));
    EXPECT_EQ(choice.to, QDate(2008, 5, 2));

    ArchiveModuleDialog name(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(name.moduleName(), QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(name.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    name.moduleEdit->clear();
    EXPECT_FALSE(name.buttons->button(QDialogButtonBox::Ok)->isEnabled());
}

} // namespace
