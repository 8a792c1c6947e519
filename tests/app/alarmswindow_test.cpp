// "Soubor" > "Alarmy…" on a real archive: the list with those waiting for a
// person first, an acknowledgement with its comment, and a new alarm told in
// the status log while the window runs.
#include "formfixture.h"

#include "../archive/archivefixture.h"
#include "app/alarmsdialog.h"
#include "archive/sqlitearchive.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace
{

class AlarmsWindow : public FormFixture
{
  protected:
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));

    TForm1& openWithArchive()
    {
        FormEnvironment environment{exePath(), dialogs, shell};
        environment.archivePath = archive;
        form = std::make_unique<TForm1>(environment);
        return *form;
    }

    // T1 above 8 °C from `minute` on for two readings, a minute apart, on 13.12.26.
    void warmSpell(int minute)
    {
        const auto record = Archive::openSqliteArchive(archive.toStdString());
        std::vector<std::string> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back("13.12.26;02:" + std::to_string(10 + minute + i) + ":00;" +
                           (i < 2 ? "9.5" : "5.0") + ";;;;;;;;");
        mergeRows(*record, rows, "fridge");
    }

    void ruleAbove8()
    {
        const auto record = Archive::openSqliteArchive(archive.toStdString());
        mergeRows(*record, {"13.12.26;02:00:00;5.0;;;;;;;;"}, "fridge");
        Alarm::Rule above;
        above.sensor = 1;
        above.threshold = 8;
        record->addAlarmRule("fridge", above, "vaccines");
        // Readings of a past day: without this the default silence of an hour is raised too.
        Alarm::Rule silence;
        silence.kind = Alarm::Kind::Silence;
        silence.silence = 3650 * 86400LL;
        record->addAlarmRule("fridge", silence, "the list is what is tried here");
    }

    QString cell(QTableWidget* table, int row, int column) { return table->item(row, column)->text(); }
};

TEST_F(AlarmsWindow, listsAcknowledgesAndTellsOfNewAlarms)
{
    ruleAbove8();
    warmSpell(0);
    warmSpell(20);
    TForm1& w = openWithArchive();
    w.lookForNewAlarms();
    // The first look tells every alarm still waiting for a person.
    EXPECT_EQ(log().filter(QStringLiteral("Alarm: ALARM fridge T1 nad mezí 8 °C od 2026-12-13 02:")).size(),
              2)
        << log().join('\n').toStdString();

    w.alarmsAction->trigger();
    auto* dialog = w.findChild<AlarmsDialog*>(QStringLiteral("alarmsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QTableWidget* table = dialog->table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(cell(table, 0, 0), QStringLiteral("2")) << "the newest first";
    EXPECT_EQ(cell(table, 0, 4), QStringLiteral("nad mezí"));
    EXPECT_EQ(cell(table, 0, 6), QStringLiteral("2026-12-13 02:30:00"));
    EXPECT_EQ(cell(table, 0, 8), QStringLiteral("2026-12-13 02:32:00"));
    EXPECT_EQ(cell(table, 0, 10), QStringLiteral("nepotvrzen"));

    // Without a comment nothing is written; with one, the alarm moves down.
    dialog->byEdit()->setText(QStringLiteral("Jana Nováková"));
    QTest::mouseClick(dialog->acknowledgeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Vyplňte, kdo alarm potvrzuje, a komentář."));
    dialog->commentEdit()->setText(QStringLiteral("dveře otevřené, zboží zkontrolováno"));
    QTest::mouseClick(dialog->acknowledgeButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Alarm 2 potvrzen."));
    EXPECT_EQ(cell(table, 0, 0), QStringLiteral("1"));
    EXPECT_TRUE(cell(table, 1, 10).startsWith(QStringLiteral("Jana Nováková, 20")));
    EXPECT_TRUE(cell(table, 1, 10).endsWith(QStringLiteral(": dveře otevřené, zboží zkontrolováno")));
    const auto record = Archive::openSqliteArchive(archive.toStdString(), Archive::OpenMode::Read);
    EXPECT_EQ(record->alarmEvents().at(1).acknowledgement->comment, "dveře otevřené, zboží zkontrolováno");

    // A new alarm is told once, on the next look.
    warmSpell(40);
    w.lookForNewAlarms();
    w.lookForNewAlarms();
    EXPECT_EQ(log().filter(QStringLiteral("Alarm: ALARM fridge T1 nad mezí 8 °C od 2026-12-13 02:50")).size(),
              1)
        << log().join('\n').toStdString();
    EXPECT_EQ(table->rowCount(), 3) << "an open list shows the new alarm";
}

// A logger that went silent is seen while the window runs, with no merge.
TEST_F(AlarmsWindow, aSilentModuleIsToldWhileTheWindowRuns)
{
    {
        const auto record = Archive::openSqliteArchive(archive.toStdString());
        mergeRows(*record, {"01.01.20;00:00:00;5.0;;;;;;;;"}, "north");
        Alarm::Rule silence;
        silence.kind = Alarm::Kind::Silence;
        silence.silence = 3600;
        record->addAlarmRule("north", silence, "a logger that stops");
    }
    TForm1& w = openWithArchive();
    w.lookForNewAlarms();
    // A reading overlapped by the window's judging is taken again.
    const auto silent = [this] {
        try {
            return !Archive::openSqliteArchive(archive.toStdString(), Archive::OpenMode::Read)
                        ->alarmEvents()
                        .empty();
        } catch (const Archive::ArchiveError&) {
            return false;
        }
    };
    ASSERT_TRUE(QTest::qWaitFor(silent, 10000));
    w.lookForNewAlarms();
    EXPECT_EQ(log().filter(QStringLiteral("Alarm: ALARM north bez odečtů od 2020-01-01 00:00:00")).size(), 1)
        << log().join('\n').toStdString();
}

TEST_F(AlarmsWindow, withoutAnArchiveTheListSaysSo)
{
    TForm1& w = openWithArchive();
    w.alarmsAction->trigger();
    auto* dialog = w.findChild<AlarmsDialog*>(QStringLiteral("alarmsDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->table()->rowCount(), 0);
    EXPECT_TRUE(dialog->statusLabel()->text().contains(QStringLiteral("neexistuje")));
    EXPECT_FALSE(QFileInfo::exists(archive)) << "looking creates no archive";
}

} // namespace
