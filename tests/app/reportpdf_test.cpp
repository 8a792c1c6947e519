// The period report as a PDF: from the window's menu over its table, and
// from `kestrova --report` over the archive without a display. The PDF's
// text, as pdftotext extracts it, names the figures.
#include "../tools/emulatorprocess.h"
#include "app/reportdialog.h"
#include "archive/sqlitearchive.h"
#include "formfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// A day of readings a minute apart from 01.05.26 00:00:00, with the hour
// from 06:00 missing. T1 stays at 4,5 but for 03:00..03:09 at 12,5; T2 a
// steady -18.
std::vector<std::vector<std::string>> dayOfReadings()
{
    std::vector<std::vector<std::string>> rows;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        if (minute >= 6 * 60 && minute < 7 * 60)
            continue;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:00", minute / 60, minute % 60);
        const bool warm = minute >= 3 * 60 && minute < 3 * 60 + 10;
        rows.push_back({"01.05.26", time, warm ? "12,5" : "4,5", "-18"});
    }
    return rows;
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30'000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What both reports must say about the day above.
void expectTheDaysFigures(const QString& text)
{
    for (const char* expected : {"Zpráva o teplotách", "Souhrn", "MKT", "Překročení mezí", "nad maximem",
                                 "01.05.26 03:00:00", "12,5 °C", "Mezery v záznamu", "01.05.26 05:59:00",
                                 "01.05.26 07:00:00", "Průběh T1", "Průběh T2", "Strana 1", "Strana 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
}

// The day above in an archive, as module "chladnicka" whose settings, read
// the next day, say 60 s and T1 2..8.
void fillArchive(const QString& path)
{
    const auto record = Archive::openSqliteArchive(path.toStdString());
    Archive::ImportSource source{"chladnicka", "test", SettingsRecord{}, std::nullopt, false};
    source.settings->day = 2;
    source.settings->month = 5;
    source.settings->year = 26;
    source.settings->interval = 60;
    source.settings->limits = {2, 8, -25, -15, 0, 0, 0, 0};
    const auto merge = record->beginMerge(source);
    for (const auto& row : dayOfReadings()) {
        Archive::Cells cells{};
        for (std::size_t c = 0; c < row.size(); ++c)
            cells[c] = row[c];
        merge->addRow(cells);
    }
    merge->commit();
}

void fillTable(MeasurementTable& table)
{
    table.writeHeader();
    const auto rows = dayOfReadings();
    table.setRowCount(long(rows.size()) + 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < int(rows[i].size()); ++c)
            table.setCell(c, int(i) + 1, rows[i][std::size_t(c)]);
}

class WindowReport : public FormFixture
{
};

TEST_F(WindowReport, theMenuWritesThePdfOfTheTableWithItsFigures)
{
    // The limits judge once they were written to the module over this connection.
    EmulatorProcess module;
    form = std::make_unique<TForm1>(FormEnvironment{exePath(), dialogs, shell, module.port()});
    TForm1& w = *form;
    w.edt_ip->setText(QStringLiteral("127.0.0.1"));
    w.btn_connect->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QStringLiteral("Připojeno")); }, 10000));
    fillTable(w.table());
    w.set_t1min->setValue(2);
    w.set_t1max->setValue(8);
    w.btn_saveset->click();
    const QString pdf = dir.filePath(QStringLiteral("zpráva.pdf"));
    dialogs->fileNames.push_back(pdf);
    ASSERT_EQ(w.reportAction->text(), QStringLiteral("Zpráva…"));
    w.reportAction->trigger();
    const QString text = pdfText(pdf);
    expectTheDaysFigures(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Období: 01.05.26 00:00:00 – 01.05.26 23:59:59")))
        << text.toStdString();
    EXPECT_TRUE(log().last().contains(pdf));
    EXPECT_EQ(dialogs->suggestedFileNames,
              QStringList{QStringLiteral("zprava-%1-2026-05-01-2026-05-01.pdf").arg(w.edt_ip->text())});
}

// A table opened from a file, with no settings read or written over the
// connection: the boxes' zeros are no limits, and nothing is outside them.
TEST_F(WindowReport, limitsNeverReadAreUnknownNotZero)
{
    TForm1& w = open();
    fillTable(w.table());
    const QString pdf = dir.filePath(QStringLiteral("bez-mezi.pdf"));
    dialogs->fileNames.push_back(pdf);
    w.reportAction->trigger();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("T1: meze neznámé"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("mimo meze"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("nad maximem"))) << text.toStdString();
}

// With an archive beside the table, the dialog offers its modules; the one
// chosen is reported with the settings in force in the archive.
TEST_F(WindowReport, aModuleOfTheArchiveCanBeTheSource)
{
    const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    fillArchive(archive);
    form = std::make_unique<TForm1>(
        FormEnvironment{exePath(), dialogs, shell, 10001, {}, machineMemoryBudget(), {}, archive});
    // The table proposes its days; the archive holds the same day.
    fillTable(form->table());
    dialogs->reportModule = QStringLiteral("chladnicka");
    const QString pdf = dir.filePath(QStringLiteral("archiv.pdf"));
    dialogs->fileNames.push_back(pdf);
    form->reportAction->trigger();
    EXPECT_EQ(dialogs->reportModulesOffered, QStringList{QStringLiteral("chladnicka")});
    EXPECT_TRUE(dialogs->shown.isEmpty());
    const QString text = pdfText(pdf);
    expectTheDaysFigures(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Modul: chladnicka")));
    EXPECT_TRUE(text.contains(QStringLiteral("60 s (z nastavení modulu)")));
    EXPECT_EQ(dialogs->suggestedFileNames,
              QStringList{QStringLiteral("zprava-chladnicka-2026-05-01-2026-05-01.pdf")});
}

// Dialogs that overwrite the archive once the report's period is chosen, as
// another program might.
struct ArchiveSpoilingDialogs : ScriptedDialogs {
    QString archive;
    QString saveFileName(QWidget* parent, const QString& filter, const QString& suffix) override
    {
        QFile file(archive);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("Datum;Cas;T1\r\n");
        return ScriptedDialogs::saveFileName(parent, filter, suffix);
    }
};

TEST_F(WindowReport, anArchiveThatCannotBeReadSaysWhyInCzechAndWritesNothing)
{
    const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    fillArchive(archive);
    auto spoiling = std::make_shared<ArchiveSpoilingDialogs>();
    spoiling->archive = archive;
    spoiling->reportModule = QStringLiteral("chladnicka");
    const QString pdf = dir.filePath(QStringLiteral("archiv.pdf"));
    spoiling->fileNames.push_back(pdf);
    form = std::make_unique<TForm1>(
        FormEnvironment{exePath(), spoiling, shell, 10001, {}, machineMemoryBudget(), {}, archive});

    form->reportAction->trigger();

    ASSERT_EQ(spoiling->count("error"), 1);
    EXPECT_EQ(
        spoiling->shown[0].text,
        QStringLiteral("Zprávu z archivu nelze sestavit.\n\nSoubor %1 není archiv Kestrovy; zůstal, jak byl.")
            .arg(archive));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(WindowReport, cancellingTheSaveDialogWritesNothing)
{
    TForm1& w = open();
    w.reportAction->trigger();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

// The dialog before the save dialog: every control reachable by Tab, named
// by its label's shortcut or its own name, and a period given backwards
// taken the right way round.
TEST(ReportDialogTest, controlsAreLabelledAndTheChoiceIsRead)
{
    ReportChoice proposal;
    proposal.from = QDate(2026, 5, 1);
    proposal.to = QDate(2026, 5, 31);
    proposal.archiveModules = QStringList{QStringLiteral("sklad"), QStringLiteral("chladnicka")};
    ReportDialog dialog(proposal);
    EXPECT_EQ(dialog.sourceBox()->currentIndex(), 0);
    EXPECT_EQ(dialog.sourceBox()->count(), 3);
    QStringList buddies;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy())
            buddies.append(label->text() + QLatin1Char('=') + label->buddy()->accessibleName());
    EXPECT_EQ(buddies,
              (QStringList{QStringLiteral("&Od:=Od"), QStringLiteral("&Do:=Do"),
                           QStringLiteral("&Zdroj:=Zdroj"), QStringLiteral("&Podepisuje:=Podepisuje"),
                           QStringLiteral("&Význam podpisu:=Význam podpisu")}));
    // Only an archive's report can be signed: the trail binds the signature.
    EXPECT_FALSE(dialog.signerEdit()->isEnabled());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dialog.sensorBox(i)->accessibleName(), QStringLiteral("Čidlo T%1").arg(i + 1));
        EXPECT_TRUE(dialog.sensorBox(i)->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_TRUE(dialog.fromEdit()->focusPolicy() & Qt::TabFocus);
    dialog.fromEdit()->setDate(QDate(2026, 6, 30));
    dialog.toEdit()->setDate(QDate(2026, 6, 1));
    dialog.sensorBox(2)->click();
    dialog.sourceBox()->setCurrentIndex(2);
    const ReportChoice choice = dialog.choice();
    EXPECT_EQ(choice.from, QDate(2026, 6, 1));
    EXPECT_EQ(choice.to, QDate(2026, 6, 30));
    EXPECT_FALSE(choice.sensors[2]);
    EXPECT_TRUE(choice.sensors[3]);
    EXPECT_EQ(choice.module, QStringLiteral("chladnicka"));
    EXPECT_TRUE(dialog.signerEdit()->isEnabled());
}

TEST(ReportDialogTest, aSourceProposesItsOwnDays)
{
    ReportChoice proposal;
    proposal.from = QDate(2026, 5, 1);
    proposal.to = QDate(2026, 5, 31);
    proposal.archiveModules = QStringList{QStringLiteral("sklad")};
    proposal.archiveDays = {{QDate(2025, 1, 2), QDate(2026, 3, 4)}};
    ReportDialog dialog(proposal);
    dialog.sourceBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.choice().from, QDate(2025, 1, 2));
    EXPECT_EQ(dialog.choice().to, QDate(2026, 3, 4));
    dialog.sourceBox()->setCurrentIndex(0);
    EXPECT_EQ(dialog.choice().from, QDate(2026, 5, 1));
    EXPECT_EQ(dialog.choice().to, QDate(2026, 5, 31));
}

// Files past this size cannot be written in the tests of a full disk: room
// for the archive's 32 KiB index of its log, not for the report's PDF.
constexpr int kFileSizeKb = 36;

class CommandLineReport : public ::testing::Test
{
  protected:
    void SetUp() override { fillArchive(archivePath()); }

    QString archivePath() const { return dir.filePath(QStringLiteral("archive.sqlite")); }

    // Runs kestrova without a display variable: --report must not need one.
    // With fileSizeKb, files past that size cannot be written (EFBIG), as on
    // a disk that is full.
    int run(const QStringList& arguments, QString* error = nullptr, int fileSizeKb = 0)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        if (fileSizeKb > 0)
            process.start(
                QStringLiteral("bash"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(fileSizeKb),
                            QStringLiteral(KESTROVA_BINARY)} +
                    arguments);
        else
            process.start(QStringLiteral(KESTROVA_BINARY), arguments);
        if (!process.waitForFinished(60'000))
            return -1;
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir dir;
};

TEST_F(CommandLineReport, writesThePdfWithoutADisplay)
{
    const QString pdf = dir.filePath(QStringLiteral("mesic.pdf"));
    ASSERT_EQ(run({QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archivePath(),
                   QStringLiteral("--from"), QStringLiteral("2026-05-01"), QStringLiteral("--to"),
                   QStringLiteral("2026-05-01")}),
              0);
    const QString text = pdfText(pdf);
    expectTheDaysFigures(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Modul: chladnicka")));
    EXPECT_TRUE(text.contains(QStringLiteral("60 s (z nastavení modulu)")));
}

// The period's alarms with who acknowledged them and the whole comment, however long.
TEST_F(CommandLineReport, listsThePeriodsAlarmsWithTheirWholeComments)
{
    const std::string comment =
        "Dveře chladicí místnosti zůstaly přes noc pootevřené po příjmu zboží; teplota se "
        "vrátila do mezí, šarže 24-117 ponechána v oběhu po konzultaci s QA.";
    {
        const auto record = Archive::openSqliteArchive(archivePath().toStdString());
        Alarm::Rule above;
        above.sensor = 1;
        above.threshold = 0;
        record->addAlarmRule("chladnicka", above, "a test");
        const auto merge = record->beginMerge({"chladnicka", "test", std::nullopt, std::nullopt, false});
        merge->addRow(Archive::Cells{"02.05.26", "00:00:00", "5.0"});
        merge->commit();
        ASSERT_EQ(record->alarmEvents().size(), 1u);
        record->acknowledgeAlarm(record->alarmEvents().front().id, "Jana Nováková", comment);
    }
    const QString pdf = dir.filePath(QStringLiteral("alarmy.pdf"));
    ASSERT_EQ(run({QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archivePath(),
                   QStringLiteral("--from"), QStringLiteral("2026-05-02"), QStringLiteral("--to"),
                   QStringLiteral("2026-05-02")}),
              0);
    const QString text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Alarmy"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ALARM T1 nad mezí 0 °C"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Jana Nováková"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Komentář: ") + QString::fromStdString(comment)))
        << text.toStdString();
}

// A period without readings is a report that says so, not a failure.
TEST_F(CommandLineReport, anEmptyPeriodIsReportedInWords)
{
    const QString pdf = dir.filePath(QStringLiteral("prazdne.pdf"));
    ASSERT_EQ(run({QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archivePath(),
                   QStringLiteral("--from"), QStringLiteral("01.06.26"), QStringLiteral("--to"),
                   QStringLiteral("30.06.26")}),
              0);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("V zadaném období nejsou žádné odečty."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Strana 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
}

struct FailureCase {
    const char* name;
    QStringList arguments; // beside --report FILE; "ARCHIVE" stands for the test's archive
    int exitCode;
    const char* message;
};

class CommandLineReportFailure : public CommandLineReport, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CommandLineReportFailure, exitsWithAMessageAndNoFile)
{
    QStringList arguments{QStringLiteral("--report"), dir.filePath(QStringLiteral("x.pdf"))};
    for (const QString& argument : GetParam().arguments)
        arguments.append(argument == QStringLiteral("ARCHIVE") ? archivePath() : argument);
    QString error;
    EXPECT_EQ(run(arguments, &error), GetParam().exitCode);
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().message))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineReportFailure,
    ::testing::Values(
        FailureCase{
            "noArchive", {"--archive", "/nonexistent/archive.sqlite"}, 3, "no archive at /nonexistent"},
        FailureCase{"noSuchModule", {"--archive", "ARCHIVE", "--module", "jiny"}, 3, "no module 'jiny'"},
        FailureCase{"badDay", {"--archive", "ARCHIVE", "--from", "31.02.26"}, 2, "--from 31.02.26"},
        FailureCase{"periodEndingBeforeItBegins",
                    {"--archive", "ARCHIVE", "--from", "2026-05-02", "--to", "2026-05-01"},
                    2,
                    "--to 2026-05-01 is before --from 2026-05-02"},
        FailureCase{"dayBeforeTheModulesYears",
                    {"--archive", "ARCHIVE", "--from", "1999-12-31"},
                    2,
                    "2000-01-01 to 2099-12-31"},
        FailureCase{"dayAfterTheModulesYears",
                    {"--archive", "ARCHIVE", "--to", "2100-01-01"},
                    2,
                    "2000-01-01 to 2099-12-31"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A disk that fills while the PDF is written: the command fails with 5 and
// the PDF that was there before is still there, whole.
TEST_F(CommandLineReport, aWriteThatFailsKeepsTheOldPdfAndExitsWithFive)
{
    const QString pdf = dir.filePath(QStringLiteral("mesic.pdf"));
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 the report of last month\n");
    old.close();
    QString error;
    EXPECT_EQ(run({QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archivePath()}, &error,
                  kFileSizeKb),
              5);
    EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
    EXPECT_EQ(contentsOf(pdf), QByteArray("%PDF-1.4 the report of last month\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".pdf")),
              QStringList{QStringLiteral("mesic.pdf")});
}

// The limit above lets the report's own archive be opened but not the PDF be written.
TEST_F(CommandLineReport, theFileSizeLimitOfTheTestIsBelowTheReportsSize)
{
    const QString pdf = dir.filePath(QStringLiteral("mesic.pdf"));
    ASSERT_EQ(run({QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archivePath()}), 0);
    EXPECT_GT(QFileInfo(pdf).size(), kFileSizeKb * 1024);
}

// A FIFO that no process reads is written as export writes one: no wait.
TEST_F(CommandLineReport, aFifoWithoutAReaderFailsAtOnce)
{
    const QString fifo = dir.filePath(QStringLiteral("roura.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_EQ(run({QStringLiteral("--report"), fifo, QStringLiteral("--archive"), archivePath()}, &error), 5);
    EXPECT_TRUE(error.contains(QStringLiteral("z roury nikdo nečte"))) << error.toStdString();
}

class CommandLineReportOverArchive : public CommandLineReport,
                                     public ::testing::WithParamInterface<const char*>
{
};

// The report written over the archive would destroy it: wrong usage, the
// archive as it was.
TEST_P(CommandLineReportOverArchive, isRefusedWithTwoAndTheArchiveKept)
{
    QFile::link(archivePath(), dir.filePath(QStringLiteral("link.pdf")));
    const QByteArray before = contentsOf(archivePath());
    QString error;
    EXPECT_EQ(run({QStringLiteral("--report"), dir.filePath(QString::fromUtf8(GetParam())),
                   QStringLiteral("--archive"), archivePath()},
                  &error),
              2);
    EXPECT_TRUE(error.contains(QStringLiteral("is the archive"))) << error.toStdString();
    EXPECT_EQ(contentsOf(archivePath()), before);
}

INSTANTIATE_TEST_SUITE_P(Names, CommandLineReportOverArchive,
                         ::testing::Values("archive.sqlite", "link.pdf", "archive.sqlite-wal",
                                           "./archive.sqlite-shm"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A module's name longer than a line wraps in the header, and the foot
// gives way to the page number: no word runs off the page or over "Strana".
TEST_F(CommandLineReport, aLongModuleNameStaysOnThePageAndLeavesThePageNumberReadable)
{
    const QString archive = dir.filePath(QStringLiteral("dlouhy.sqlite"));
    const std::string name = "mrazici-box-" + std::string(150, 'x') + "-konec";
    {
        const auto record = Archive::openSqliteArchive(archive.toStdString());
        const auto merge = record->beginMerge({name, "test", std::nullopt, std::nullopt, false});
        for (const auto& row : dayOfReadings()) {
            Archive::Cells cells{};
            for (std::size_t c = 0; c < row.size(); ++c)
                cells[c] = row[c];
            merge->addRow(cells);
        }
        merge->commit();
    }
    const QString pdf = dir.filePath(QStringLiteral("dlouhy.pdf"));
    ASSERT_EQ(run({QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archive}), 0);
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30'000));
    const QString boxes = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    const double width = page.match(boxes).captured(1).toDouble();
    ASSERT_GT(width, 0);
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    struct Word {
        double xMin, xMax, yMin;
        QString text;
    };
    std::vector<Word> words;
    QString text;
    for (auto match = word.globalMatch(boxes); match.hasNext();) {
        const auto m = match.next();
        words.push_back(
            {m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble(), m.captured(4)});
        EXPECT_LE(words.back().xMax, width) << m.captured(4).toStdString();
        text += m.captured(4);
    }
    int pageNumbers = 0;
    for (const Word& number : words) {
        if (number.text != QStringLiteral("Strana"))
            continue;
        ++pageNumbers;
        for (const Word& other : words)
            if (std::abs(other.yMin - number.yMin) < 1 && other.xMin < number.xMin)
                EXPECT_LT(other.xMax, number.xMin) << other.text.toStdString();
    }
    EXPECT_GE(pageNumbers, 2);
    EXPECT_TRUE(text.contains(QString::fromStdString(name))) << "the header holds the whole name";
}

} // namespace
