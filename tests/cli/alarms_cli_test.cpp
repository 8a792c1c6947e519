// The alarms as a person at a terminal sees them: files imported into a real
// archive, a rule set, the alarm said by the merge, listed and acknowledged.
#include "archivefixture.h"
#include "cliprocess.h"
#include "emulatorprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

// T1 a minute apart from 02:mm on 13 December 2026.
std::string readings(int minute, const std::vector<const char*>& t1)
{
    std::string file = "Datum;\xC8"
                       "as;T1;T2;T3;T4;T5;T6;T7;T8\r\n";
    for (const char* value : t1) {
        char line[64];
        std::snprintf(line, sizeof line, "13.12.26;02:%02d:00;%s;;;;;;;;\r\n", minute++, value);
        file += line;
    }
    return file;
}

class AlarmsCli : public testing::Test
{
  protected:
    CliRun cli(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.end(), {"--archive", archive});
        return runCli(arguments);
    }
    CliRun import(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
        return runCli({"import", "--module", "fridge", "--archive", archive, folder.file(name)});
    }

    ArchiveFolder folder;
    std::string archive = folder.file("archive.sqlite");
};

TEST_F(AlarmsCli, AWarmSpellIsSaidListedAndAcknowledged)
{
    ASSERT_EQ(import("first.csv", readings(0, {"5.0", "5.0"})).exitCode, 0);
    const CliRun set = cli({"alarms", "set", "--module", "fridge", "--sensor", "T1", "--above", "8", "--for",
                            "10m", "--hysteresis", "0,5", "--reason", "vaccines stored"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "#1\tT1 above 8 °C for 10m, hysteresis 0.5, alarm\n");

    std::vector<const char*> spell(12, "9.5");
    spell.insert(spell.end(), {"7.8", "7.0"});
    const CliRun merged = import("second.csv", readings(2, spell));
    EXPECT_EQ(merged.exitCode, 0);
    EXPECT_NE(merged.err.find("ALARM fridge T1 above 8 °C since 2026-12-13T02:02:00 (alarm 1)"),
              std::string::npos)
        << merged.err;
    EXPECT_NE(merged.err.find("back inside at 2026-12-13T02:15:00"), std::string::npos) << merged.err;
    EXPECT_EQ(import("again.csv", readings(2, spell)).err, "") << "a file merged again raises nothing twice";

    const CliRun unacknowledged = cli({"alarms", "list", "--unacknowledged", "--json"});
    EXPECT_EQ(
        unacknowledged.out,
        "[{\"id\": 1, \"module\": \"fridge\", \"sensor\": \"T1\", \"level\": \"alarm\", \"kind\": \"above\", "
        "\"threshold\": 8, \"start\": \"2026-12-13T02:02:00\", \"raised\": \"2026-12-13T02:12:00\", "
        "\"cleared\": \"2026-12-13T02:15:00\", \"extreme\": 9.5, \"acknowledged\": null, \"rule\": \"rule "
        "1\", "
        "\"historic\": false, \"paused\": false}]\n");
    EXPECT_EQ(
        cli({"alarms", "ack", "1", "--by", "Jana Nováková", "--comment", "door left open; goods checked"})
            .exitCode,
        0);
    EXPECT_EQ(cli({"alarms", "list", "--unacknowledged", "--json"}).out, "[]\n");
    const CliRun all = cli({"alarms", "list"});
    EXPECT_NE(all.out.find("Jana Nováková"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("door left open; goods checked"), std::string::npos) << all.out;
    EXPECT_EQ(cli({"alarms", "ack", "1", "--by", "Petr", "--comment", "again"}).exitCode, 2);
}

// A refused rule writes nothing; a removed one stops judging.
TEST_F(AlarmsCli, RulesAreSetShownAndRemoved)
{
    ASSERT_EQ(import("first.csv", readings(0, {"5.0"})).exitCode, 0);
    EXPECT_EQ(cli({"alarms", "set", "--module", "fridge", "--sensor", "T1", "--above", "x", "--reason", "r"})
                  .exitCode,
              2);
    EXPECT_EQ(cli({"alarms", "rules"}).out,
              "default\t- silence for 1h, alarm\ndefault\t- clock beyond 60 s, warning\n");
    ASSERT_EQ(
        cli({"alarms", "preset", "--module", "fridge", "--sensor", "T2", "who-fridge", "--reason", "WHO"})
            .exitCode,
        0);
    const std::string rules = cli({"alarms", "rules"}).out;
    EXPECT_NE(rules.find("#1\tT2 above 8 °C for 10h, alarm"), std::string::npos) << rules;
    EXPECT_NE(rules.find("#2\tT2 at or below -0.5 °C for 1h, alarm"), std::string::npos) << rules;
    EXPECT_EQ(cli({"alarms", "remove", "--module", "fridge", "#1", "--reason", "moved"}).exitCode, 0);
    EXPECT_EQ(cli({"alarms", "remove", "--module", "fridge", "#1", "--reason", "moved"}).exitCode, 3);
    EXPECT_EQ(cli({"alarms", "rules", "--json"}).out.find("\"id\": 1,"), std::string::npos);
}

// The module's own download, as a nightly archive run takes it: a fridge
// warm for its last 20 minutes raises the default alarm of T1's upper limit
// (the emulator's limits are -10..30), once.
TEST_F(AlarmsCli, ADownloadFromAWarmModuleRaisesItsDefaultAlarmOnce)
{
    EmulatorProcess module({"--rows", "360", "--interval", "10", "--warm-spell", "20"});
    ASSERT_NE(module.port(), 0);
    const std::vector<std::string> nightly = {"archive",  "--port",   std::to_string(module.port()),
                                              "--module", "fridge",   "--archive",
                                              archive,    "127.0.0.1"};
    const CliRun first = runCli(nightly);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.err.find("ALARM fridge T1 above 30 °C since"), std::string::npos) << first.err;
    const CliRun again = runCli(nightly);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err.find("ALARM"), std::string::npos) << again.err;
    const std::string listed = cli({"alarms", "list", "--json"}).out;
    EXPECT_EQ(listed.find("\"id\": 2"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"id\": 1, \"module\": \"fridge\", \"sensor\": \"T1\", \"level\": \"alarm\", "
                          "\"kind\": \"above\", \"threshold\": 30"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("\"cleared\": null"), std::string::npos) << "the fridge is still warm";
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stand-ins for sendmail and a person's script that keep what they got.
TEST_F(AlarmsCli, ATestMessageGoesThroughEveryChannel)
{
    const std::string sendmail = folder.file("sendmail");
    const std::string command = folder.file("notify");
    std::ofstream(sendmail) << "#!/bin/sh\necho \"$@\" > \"$0.args\"\ncat > \"$0.mail\"\n";
    std::ofstream(command) << "#!/bin/sh\ncat > \"$0.json\"\n";
    std::filesystem::permissions(sendmail, std::filesystem::perms::owner_all);
    std::filesystem::permissions(command, std::filesystem::perms::owner_all);
    const CliRun run = runCli({"alarms", "test", "--module", "fridge", "--mail", "jana@example.org", "--mail",
                               "petr@example.org", "--sendmail", sendmail, "--command", command});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fileText(sendmail + ".args"), "-t -oi\n");
    EXPECT_EQ(fileText(sendmail + ".mail")
                  .rfind("To: jana@example.org, petr@example.org\nSubject: [Kestrova] test", 0),
              0u);
    EXPECT_EQ(fileText(command + ".json"), "{\"test\": true, \"module\": \"fridge\"}\n");

    // An address that would add a header is refused before anything is sent.
    const CliRun injected = runCli({"alarms", "test", "--module", "fridge", "--mail",
                                    "jana@example.org\nBcc: everyone@example.org", "--sendmail", sendmail});
    EXPECT_EQ(injected.exitCode, 2);
    // A channel that fails is said, and the others still go.
    std::ofstream(sendmail) << "#!/bin/sh\nexit 75\n";
    const CliRun failed = runCli({"alarms", "test", "--module", "fridge", "--mail", "jana@example.org",
                                  "--sendmail", sendmail, "--command", command});
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_NE(failed.err.find("not delivered (" + sendmail + " exited with 75)"), std::string::npos)
        << failed.err;
    EXPECT_NE(failed.out.find("command " + command + ": delivered"), std::string::npos) << failed.out;
}

} // namespace
