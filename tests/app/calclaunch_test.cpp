// How an export reaches the spreadsheet program: LibreOffice Calc gets the import options.
#include "app/calclaunch.h"
#include "app/shell.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

const QString kOptions = QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,33,1");
const QString kCsv = QStringLiteral("/home/u/data/temp.csv");

struct EntryCase {
    const char* name;
    const char* entry;   // the desktop entry that the desktop names for text/csv
    const char* program; // nullptr: handed to the desktop as it stands
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefaultCsvProgram : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(DefaultCsvProgram, onlyLibreOfficeCalcIsStartedWithTheImportOptions)
{
    const EntryCase& c = GetParam();
    const auto command = calcCommandFor(QString::fromUtf8(c.entry), kCsv);
    if (!c.program) {
        EXPECT_FALSE(command.has_value());
        return;
    }
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(*command,
              (LaunchCommand{QString::fromUtf8(c.program), {QStringLiteral("--calc"), kOptions, kCsv}}));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DefaultCsvProgram,
    ::testing::Values(
        EntryCase{"DebianCalc", "[Desktop Entry]\nName=LibreOffice Calc\nExec=libreoffice --calc %U\n",
                  "libreoffice"},
        EntryCase{"DocumentFoundationCalc", "[Desktop Entry]\r\nExec=libreoffice7.6 --calc %U\r\n",
                  "libreoffice7.6"},
        EntryCase{"QuotedSofficePath",
                  "[Desktop Entry]\nExec=\"/opt/libre office/program/soffice\" --calc %U\n",
                  "/opt/libre office/program/soffice"},
        EntryCase{"Gnumeric", "[Desktop Entry]\nExec=gnumeric %U\n", nullptr},
        EntryCase{"LibreOfficeWriter", "[Desktop Entry]\nExec=libreoffice --writer %U\n", nullptr},
        EntryCase{"LibreOfficeStartCenter", "[Desktop Entry]\nExec=libreoffice %U\n", nullptr},
        EntryCase{"Flatpak",
                  "[Desktop Entry]\nExec=/usr/bin/flatpak run --command=libreoffice "
                  "org.libreoffice.LibreOffice --calc @@u %U @@\n",
                  nullptr},
        EntryCase{"CalcOnlyInAnAction",
                  "[Desktop Entry]\nExec=gnumeric\n[Desktop Action New]\nExec=libreoffice --calc\n", nullptr},
        EntryCase{"NoProgramSet", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

void writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// The desktop names a stand-in for LibreOffice's soffice as its csv program; the stand-in
// writes down the arguments it was started with.
class CalcIsTheDefault : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    QByteArray saved[3] = {qgetenv("PATH"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS")};
    QString savedCwd = QDir::currentPath();

    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("share/applications"));
        writeScript(dir.filePath(QStringLiteral("bin/xdg-mime")),
                    "#!/bin/sh\n[ \"$*\" = \"query default text/csv\" ] && echo stand-in-calc.desktop\n");
        writeScript(dir.filePath(QStringLiteral("bin/soffice")),
                    "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args.part\"\nmv "
                    "\"$0.args.part\" \"$0.args\"\n");
        writeScript(dir.filePath(QStringLiteral("share/applications/stand-in-calc.desktop")),
                    "[Desktop Entry]\nType=Application\nName=Calc\nExec=" +
                        dir.filePath(QStringLiteral("bin/soffice")).toUtf8() + " --calc %U\n");
        qputenv("PATH", dir.filePath(QStringLiteral("bin")).toLocal8Bit() + ":" + saved[0]);
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("share")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")).toLocal8Bit());
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        qputenv("PATH", saved[0]);
        qputenv("XDG_DATA_HOME", saved[1]);
        qputenv("XDG_DATA_DIRS", saved[2]);
        QDir::setCurrent(savedCwd);
    }

    // What the stand-in was started with; it runs on its own, so this waits for its note.
    QStringList startedWith() const
    {
        QFile note(dir.filePath(QStringLiteral("bin/soffice.args")));
        for (QDeadlineTimer deadline(30000); !note.exists() && !deadline.hasExpired();)
            QThread::msleep(20);
        if (!note.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(CalcIsTheDefault, theDesktopsAnswerLeadsToItsEntry)
{
    const QString entry = defaultCsvDesktopEntry();
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=") + dir.filePath(QStringLiteral("bin/soffice"))));
}

// Installed, Kestrova may be the desktop's csv program itself; the export then goes to Calc.
TEST_F(CalcIsTheDefault, kestrovaAsTheDefaultLeadsToCalcsEntry)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.kestrova.Kestrova"));
    writeScript(dir.filePath(QStringLiteral("bin/xdg-mime")),
                "#!/bin/sh\necho cz.kestrova.Kestrova.desktop\n");
    writeScript(dir.filePath(QStringLiteral("share/applications/libreoffice-calc.desktop")),
                "[Desktop Entry]\nType=Application\nName=Calc\nExec=soffice --calc %U\n");
    EXPECT_TRUE(defaultCsvDesktopEntry().contains(QStringLiteral("Exec=soffice --calc")));
}

TEST_F(CalcIsTheDefault, anExportStartsCalcWithTheImportOptionsWithoutWaiting)
{
    DesktopShell().openWithAssociatedProgram(QStringLiteral("temp.csv"));
    EXPECT_EQ(startedWith(),
              (QStringList{QStringLiteral("--calc"), kOptions, dir.filePath(QStringLiteral("temp.csv"))}));
}

} // namespace
