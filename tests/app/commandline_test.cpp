#include "app/commandline.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace
{

using Action = CommandLine::Action;

struct ArgumentCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    const char* file;
};

void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(Arguments, areReadAsTheyWereMeant)
{
    const ArgumentCase& c = GetParam();
    const CommandLine command = parseCommandLine(QStringList{QStringLiteral("kestrova")} + c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.file, QString::fromUtf8(c.file));
    if (c.action == Action::Error)
        EXPECT_FALSE(command.text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(ArgumentCase{"Nothing", {}, Action::Run, ""},
                      ArgumentCase{"File", {"/home/u/Měření/a b.csv"}, Action::Run, "/home/u/Měření/a b.csv"},
                      ArgumentCase{"FileAfterDashes", {"--", "--odd.csv"}, Action::Run, "--odd.csv"},
                      ArgumentCase{"Help", {"--help"}, Action::Help, ""},
                      ArgumentCase{"ShortHelp", {"-h"}, Action::Help, ""},
                      ArgumentCase{"Version", {"--version"}, Action::Version, ""},
                      ArgumentCase{"ShortVersion", {"-v"}, Action::Version, ""},
                      ArgumentCase{"DecimalSeparator", {"--decimal-separator"}, Action::DecimalSeparator, ""},
                      ArgumentCase{
                          "QtSwitches", {"-style", "fusion", "-reverse", "a.csv"}, Action::Run, "a.csv"},
                      ArgumentCase{"QtSwitchWithEquals", {"--platform=offscreen"}, Action::Run, ""},
                      ArgumentCase{"UnknownSwitch", {"--bogus"}, Action::Error, ""},
                      ArgumentCase{"TwoFiles", {"a.csv", "b.csv"}, Action::Error, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The real program, with no display at all: these switches must not need one.
QProcess* runProgram(const QStringList& arguments)
{
    auto* process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(KESTROVA_BINARY), arguments);
    process->waitForFinished(30000);
    return process;
}

TEST(Program, helpListsTheSwitchesWithoutADisplay)
{
    std::unique_ptr<QProcess> process(runProgram({QStringLiteral("--help")}));
    EXPECT_EQ(process->exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process->readAllStandardOutput());
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: kestrova [options] [file]"))) << help.toStdString();
    EXPECT_FALSE(help.contains(QStringLiteral("-style"))) << "Qt's switches are not ours to list";
    for (const char* word : {"--help", "--version", "--decimal-separator", "[file]"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word << " in:\n" << help.toStdString();
}

TEST(Program, anUnknownSwitchIsReportedWithoutADisplay)
{
    std::unique_ptr<QProcess> process(runProgram({QStringLiteral("--bogus")}));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_TRUE(process->readAllStandardError().contains("bogus"));
}

TEST(Program, versionAndDecimalSeparatorStay)
{
    std::unique_ptr<QProcess> version(runProgram({QStringLiteral("--version")}));
    EXPECT_EQ(version->readAllStandardOutput(), QByteArray("Kestrova " KESTROVA_VERSION "\n"));
    std::unique_ptr<QProcess> separator(runProgram({QStringLiteral("--decimal-separator")}));
    EXPECT_EQ(separator->readAllStandardOutput().size(), 2);
}

} // namespace
