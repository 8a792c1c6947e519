// Every command of kestrova-cli says the same thing the same way: one table
// of exit codes over real archive files, real measurement files and the
// module emulator on 127.0.0.1; a command that is refused creates no archive.
#include "archivefixture.h"
#include "cliprocess.h"
#include "emulatorprocess.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

namespace fs = std::filesystem;

// The files the command lines name, made once per case.
class Files
{
  public:
    Files()
    {
        write("saved.csv", "12.12.26;01:00:00;4;\r\n12.12.26;01:00:05;5;\r\n");
        write("other.csv", "12.12.26;01:00:00;9;\r\n");
        write("readings.txt", "Datum;Čas;\r\n");
        runCli({"import", "--module", "north", "--archive", path("one.sqlite"), path("saved.csv")});
        runCli({"import", "--module", "north", "--archive", path("two.sqlite"), path("saved.csv")});
        runCli({"import", "--module", "south", "--archive", path("two.sqlite"), path("other.csv")});
    }

    std::string path(const std::string& name) const { return folder.file(name); }

    // "@name" stands for a file in the folder.
    std::vector<std::string> resolved(std::vector<std::string> arguments) const
    {
        for (std::string& argument : arguments)
            if (!argument.empty() && argument[0] == '@')
                argument = path(argument.substr(1));
        return arguments;
    }

    ArchiveFolder folder;

  private:
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
};

struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    // A part of what standard error says, "" for nothing to check.
    const char* message = "";
};

class CliExitCodes : public testing::TestWithParam<ExitCase>
{
};

TEST_P(CliExitCodes, commandEndsWithTheCodeOfTheTable)
{
    const ExitCase& c = GetParam();
    Files files;
    const CliRun run = runCli(files.resolved(c.arguments));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(files.path("new.sqlite"))) << "a refused command created the archive";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliExitCodes,
    testing::Values(
        ExitCase{"exportDone", {"export", "--archive", "@one.sqlite", "-"}, 0},
        ExitCase{"reportDone", {"report", "--archive", "@one.sqlite", "--from", "12.12.26"}, 0},
        ExitCase{"conflictsDone", {"conflicts", "--archive", "@two.sqlite"}, 0},
        ExitCase{"modulesOfNoArchiveYet", {"modules", "--archive", "@new.sqlite"}, 0},
        ExitCase{"alarmsListed", {"alarms", "list", "--archive", "@one.sqlite"}, 0},
        // 2: wrong usage.
        ExitCase{"exportPeriodEndingBeforeItBegins",
                 {"export", "--archive", "@one.sqlite", "--from", "2026-12-13", "--to", "2026-12-12", "-"},
                 2,
                 "--to 2026-12-12 is before --from 2026-12-13"},
        ExitCase{"reportPeriodEndingBeforeItBegins",
                 {"report", "--archive", "@one.sqlite", "--from", "13.12.26", "--to", "12.12.26"},
                 2,
                 "before"},
        ExitCase{"exportDayBeforeTheModulesYears",
                 {"export", "--archive", "@one.sqlite", "--from", "1999-12-31", "-"},
                 2,
                 "2000-01-01 to 2099-12-31"},
        ExitCase{"exportDayAfterTheModulesYears",
                 {"export", "--archive", "@one.sqlite", "--from", "2100-01-01", "-"},
                 2,
                 "2000-01-01 to 2099-12-31"},
        ExitCase{"reportDayAfterTheModulesYears",
                 {"report", "--archive", "@one.sqlite", "--to", "2100-01-01"},
                 2,
                 "2000-01-01 to 2099-12-31"},
        ExitCase{"exportOfSeveralModulesUnnamed", {"export", "--archive", "@two.sqlite", "-"}, 2, "--module"},
        ExitCase{"reportOfSeveralModulesUnnamed", {"report", "--archive", "@two.sqlite"}, 2, "--module"},
        ExitCase{"importIntoSeveralModulesUnnamed",
                 {"import", "--archive", "@two.sqlite", "@saved.csv"},
                 2,
                 "--module"},
        ExitCase{"timeOutOfNoSeconds", {"archive", "--timeout", "0", "--archive", "@new.sqlite", "x"}, 2},
        ExitCase{
            "alarmsWithoutAnAction", {"alarms"}, 2, "rules, set, preset, remove, list, ack, pause, test"},
        ExitCase{"alarmThresholdBeyondWhatATemperatureCanBe",
                 {"alarms", "set", "--archive", "@one.sqlite", "--module", "north", "--sensor", "T1",
                  "--above", "1000.5", "--reason", "x"},
                 2,
                 "-273.15 to 1000"},
        ExitCase{"alarmDurationThatDoesNotParse",
                 {"alarms", "set", "--archive", "@one.sqlite", "--module", "north", "--sensor", "T1",
                  "--above", "8", "--for", "10", "--reason", "x"},
                 2,
                 "15m"},
        ExitCase{"alarmRuleWithoutReason",
                 {"alarms", "set", "--archive", "@one.sqlite", "--module", "north", "--sensor", "T1",
                  "--above", "8"},
                 2,
                 "--reason"},
        ExitCase{"alarmPresetThatDoesNotExist",
                 {"alarms", "preset", "--archive", "@one.sqlite", "--module", "north", "--sensor", "T1",
                  "fridge", "--reason", "x"},
                 2,
                 "no preset 'fridge'"},
        ExitCase{"alarmAcknowledgedWithAnEmptyComment",
                 {"alarms", "ack", "1", "--by", "Jana", "--comment", " ", "--archive", "@one.sqlite"},
                 2,
                 "not empty"},
        // 3: missing or unreachable.
        ExitCase{"exportOfNoArchive", {"export", "--archive", "@new.sqlite", "-"}, 3, "no archive at"},
        ExitCase{"reportOfNoArchive", {"report", "--archive", "@new.sqlite"}, 3, "no archive at"},
        ExitCase{"conflictsOfNoArchive", {"conflicts", "--archive", "@new.sqlite"}, 3, "no archive at"},
        ExitCase{"exportOfNoSuchModule",
                 {"export", "--archive", "@one.sqlite", "--module", "south", "-"},
                 3,
                 "holds no module 'south'"},
        ExitCase{"reportOfNoSuchModule",
                 {"report", "--archive", "@one.sqlite", "--module", "south"},
                 3,
                 "holds no module 'south'"},
        ExitCase{"conflictsOfNoSuchModule",
                 {"conflicts", "--archive", "@one.sqlite", "--module", "south"},
                 3,
                 "holds no module 'south'"},
        ExitCase{"alarmsOfNoArchive", {"alarms", "rules", "--archive", "@new.sqlite"}, 3, "no archive at"},
        ExitCase{"alarmRuleOfNoSuchModule",
                 {"alarms", "set", "--archive", "@one.sqlite", "--module", "south", "--silence", "1h",
                  "--reason", "x"},
                 3,
                 "holds no module 'south'"},
        ExitCase{"alarmThatIsNotThere",
                 {"alarms", "ack", "7", "--by", "Jana", "--comment", "ok", "--archive", "@one.sqlite"},
                 3,
                 "holds no alarm 7"},
        ExitCase{"importWithoutModuleIntoNoArchive",
                 {"import", "--archive", "@new.sqlite", "@saved.csv"},
                 3,
                 "name one with --module"},
        ExitCase{"importOfNoSuchFileIntoNoArchive",
                 {"import", "--module", "north", "--archive", "@new.sqlite", "@missing.csv"},
                 3,
                 "cannot read"},
        ExitCase{"modulesOfAFileThatIsNoArchive",
                 {"modules", "--archive", "@readings.txt"},
                 3,
                 "is not an SQLite database"},
        ExitCase{"exportOfAFileThatIsNoArchive",
                 {"export", "--archive", "@readings.txt", "-"},
                 3,
                 "is not an SQLite database"},
        ExitCase{"importIntoAFileThatIsNoArchive",
                 {"import", "--module", "north", "--archive", "@readings.txt", "@saved.csv"},
                 3,
                 "is not an SQLite database"},
        // 5: could not write.
        ExitCase{"exportIntoAFolderThatIsNotThere",
                 {"export", "--archive", "@one.sqlite", "@nowhere/out.csv"},
                 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The module's side of the table: none listening is 3 and creates no archive,
// one that goes silent is 4 with an import entry marked cut.
TEST(CliExitCodesModule, unreachableIsThreeAndSilentIsFour)
{
    ArchiveFolder folder;
    uint16_t closed = 0;
    {
        EmulatorProcess gone;
        closed = gone.port();
    }
    const CliRun unreachable = runCli(
        {"archive", "--port", std::to_string(closed), "--archive", folder.file("new.sqlite"), "127.0.0.1"});
    EXPECT_EQ(unreachable.exitCode, 3) << unreachable.err;
    EXPECT_FALSE(fs::exists(folder.file("new.sqlite")));

    EmulatorProcess silent({"--fault", "silent"});
    const CliRun cut = runCli({"archive", "--port", std::to_string(silent.port()), "--timeout", "0.5",
                               "--archive", folder.file(), "127.0.0.1"});
    EXPECT_EQ(cut.exitCode, 4) << cut.err;
}

// SQLite finding the file damaged is a record that is not intact.
TEST(CliExitCodesDamage, damagedArchiveIsSix)
{
    ArchiveFolder folder;
    const std::string saved = folder.file("saved.csv");
    {
        std::ofstream out(saved, std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            out << "12.12.26;" << (i / 3600 % 24 < 10 ? "0" : "") << i / 3600 % 24 << ":"
                << (i / 60 % 60 < 10 ? "0" : "") << i / 60 % 60 << ":" << (i % 60 < 10 ? "0" : "") << i % 60
                << ";" << i % 97 << ";\r\n";
    }
    ASSERT_EQ(runCli({"import", "--module", "m", "--archive", folder.file(), saved}).exitCode, 0);
    const std::uintmax_t size = fs::file_size(folder.file());
    {
        std::fstream file(folder.file(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        const std::string garbage(std::size_t(size - 4096), '\xA5');
        file.write(garbage.data(), std::streamsize(garbage.size()));
    }
    const CliRun run = runCli({"export", "--archive", folder.file(), "--module", "m", "-"});
    EXPECT_EQ(run.exitCode, 6) << run.err;
}

} // namespace
