// kestrova-cli watch as a service runs it: cycle after cycle against the
// emulator, a warm spell told by mail and command, a module that stops and
// goes silent, a delivery that fails and is tried again, ended by SIGTERM.
#include "archivefixture.h"
#include "cliprocess.h"
#include "emulatorprocess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Waits up to 20 s for the file to hold the text.
bool appears(const std::string& path, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fileText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void writeScript(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

class WatchCli : public testing::Test
{
  protected:
    void SetUp() override
    {
        // sendmail fails once while "<sendmail>.fail" is there, then keeps each message.
        writeScript(sendmail, "#!/bin/sh\nif [ -e \"$0.fail\" ]; then rm \"$0.fail\"; exit 75; fi\n"
                              "{ echo \"--- $*\"; cat; } >> \"$0.log\"\n");
        writeScript(command, "#!/bin/sh\ncat >> \"$0.log\"\n");
    }

    ArchiveFolder folder;
    std::string archive = folder.file("archive.sqlite");
    std::string sendmail = folder.file("sendmail");
    std::string command = folder.file("notify");
};

TEST_F(WatchCli, TellsOfAWarmSpellAndOfAModuleGoneSilentUntilStopped)
{
    EmulatorProcess module({"--rows", "360", "--interval", "10", "--warm-spell", "20"});
    ASSERT_NE(module.port(), 0);
    std::ofstream(sendmail + ".fail") << "";
    const std::string config = folder.file("fridge.conf");
    std::ofstream(config) << "# the fridge in the vaccine store\nmodule = fridge\naddress 127.0.0.1\nport "
                          << module.port() << "\narchive " << archive << "\nevery 1s\nmail jana@example.org\n"
                          << "command " << command << "\nsendmail " << sendmail << "\nremind 2s\n"
                          << "escalate-after 3s\nescalate-mail boss@example.org\n";
    bool stopped = false;
    CliRunOptions options;
    options.whileRunning = [&](int pid) {
        const bool warm = appears(command + ".log", "\"kind\": \"above\"");
        EXPECT_TRUE(warm) << "no alarm of the warm spell came";
        EXPECT_EQ(runCli({"alarms", "set", "--module", "fridge", "--silence", "3s", "--reason",
                          "a test does not wait an hour", "--archive", archive})
                      .exitCode,
                  0);
        module.signalAndWait(SIGTERM, std::chrono::seconds(5));
        EXPECT_TRUE(appears(command + ".log", "\"kind\": \"silence\"")) << "the silent module was not told";
        EXPECT_TRUE(appears(sendmail + ".log", "To: boss@example.org")) << "no escalation";
        EXPECT_TRUE(appears(command + ".log", "\"notice\": \"reminder\"")) << "no reminder";
        stopped = ::kill(pid, SIGTERM) == 0;
    };
    const CliRun watch = runCli({"watch", "--config", config}, options);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(watch.exitCode, 0) << watch.err;
    EXPECT_NE(watch.err.find("ALARM fridge T1 above 30 °C since"), std::string::npos) << watch.err;
    EXPECT_NE(watch.err.find("not delivered (" + sendmail + " exited with 75); tried again next cycle"),
              std::string::npos)
        << watch.err;
    EXPECT_NE(watch.err.find("cannot connect to 127.0.0.1"), std::string::npos) << watch.err;

    // Each alarm raised once on each channel, the failed mail among them.
    const std::string commands = fileText(command + ".log");
    EXPECT_EQ(countOf(commands, "\"notice\": \"raised\""), 2u) << commands;
    const std::string mails = fileText(sendmail + ".log");
    EXPECT_EQ(countOf(mails, "--- -t -oi\nTo: jana@example.org\nSubject: =?UTF-8?B?W0tlc3Ryb3ZhXSBBTEFSTS"),
              1u)
        << mails;
    EXPECT_EQ(countOf(mails, "Subject: [Kestrova] ALARM fridge silence since"), 1u) << mails;
    // Each mail carries the trail's head of its time, which the chain still holds.
    const std::size_t head = mails.find("Audit trail head: ");
    ASSERT_NE(head, std::string::npos) << mails;
    EXPECT_EQ(runCli({"verify", "--archive", archive, "--head", mails.substr(head + 18, 64)}).exitCode, 0);

    // The last cycle is on record: a watch that stopped is seen.
    const std::string modules = runCli({"modules", "--json", "--archive", archive}).out;
    EXPECT_NE(modules.find("\"lastWatch\": {\"at\": \""), std::string::npos) << modules;
    EXPECT_NE(modules.find("\"outcome\": \"cannot connect to 127.0.0.1"), std::string::npos) << modules;
}

// An alarm acknowledged is reminded no more; one raised in a pause is never told.
TEST_F(WatchCli, AcknowledgedAndPausedAlarmsAreNotTold)
{
    EmulatorProcess module({"--rows", "360", "--interval", "10", "--warm-spell", "20"});
    ASSERT_NE(module.port(), 0);
    const std::vector<std::string> once = {"archive",  "--port",   std::to_string(module.port()),
                                           "--module", "fridge",   "--archive",
                                           archive,    "127.0.0.1"};
    ASSERT_EQ(runCli(once).exitCode, 0);
    ASSERT_EQ(
        runCli({"alarms", "ack", "1", "--by", "Jana", "--comment", "door left open", "--archive", archive})
            .exitCode,
        0);
    CliRunOptions options;
    options.whileRunning = [](int pid) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ::kill(pid, SIGINT);
    };
    const CliRun watch =
        runCli({"watch", "--module", "fridge", "--archive", archive, "--port", std::to_string(module.port()),
                "--every", "1s", "--command", command, "--remind", "1s", "127.0.0.1"},
               options);
    EXPECT_EQ(watch.exitCode, 0) << watch.err;
    EXPECT_EQ(fileText(command + ".log"), "");
    const CliRun paused = runCli({"alarms", "pause", "--module", "fridge", "--for", "10m", "--reason",
                                  "defrost", "--archive", archive});
    EXPECT_EQ(paused.exitCode, 0) << paused.err;
    EXPECT_NE(paused.out.find("fridge: alarms paused from "), std::string::npos) << paused.out;
}

// A new installation is checked with the watch's own configuration file.
TEST_F(WatchCli, AlarmsTestSendsThroughEveryChannelOfTheConfiguration)
{
    const std::string config = folder.file("fridge.conf");
    std::ofstream(config) << "module fridge\naddress 127.0.0.1\nmail jana@example.org\nsendmail " << sendmail
                          << "\nescalate-after 2h\nescalate-mail boss@example.org\n";
    const CliRun run = runCli({"alarms", "test", "--config", config});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "mail to jana@example.org: delivered\nescalation 1 mail to boss@example.org: delivered\n");
    EXPECT_EQ(
        countOf(fileText(sendmail + ".log"), "Subject: [Kestrova] test of the alarm notifications of fridge"),
        2u);
}

// A module whose clock is years behind: the watch reads its difference with
// the settings and raises the clock rule's alarm.
TEST_F(WatchCli, AModuleClockThatDriftedIsRaised)
{
    EmulatorProcess module({"--rows", "10", "--clock", "01.01.20 00:00:00"});
    ASSERT_NE(module.port(), 0);
    const std::string port = std::to_string(module.port());
    ASSERT_EQ(
        runCli({"archive", "--port", port, "--module", "fridge", "--archive", archive, "127.0.0.1"}).exitCode,
        0);
    ASSERT_EQ(runCli({"alarms", "set", "--module", "fridge", "--clock", "1h", "--reason", "set by hand",
                      "--archive", archive})
                  .exitCode,
              0);
    CliRunOptions options;
    options.whileRunning = [](int pid) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::kill(pid, SIGTERM);
    };
    const CliRun watch = runCli(
        {"watch", "--module", "fridge", "--archive", archive, "--port", port, "--every", "1h", "127.0.0.1"},
        options);
    EXPECT_EQ(watch.exitCode, 0) << watch.err;
    EXPECT_NE(watch.err.find("ALARM fridge clock 3600 s since 2020-01-01T00:00:"), std::string::npos)
        << watch.err;
}

TEST_F(WatchCli, WrongUsageIsRefusedBeforeAnything)
{
    const std::string config = folder.file("bad.conf");
    std::ofstream(config)
        << "module fridge\naddress 127.0.0.1\nmail jana@example.org\nBcc: all@example.org\n";
    const std::vector<std::vector<std::string>> wrong = {
        {"watch", "127.0.0.1"},
        {"watch", "--module", "fridge"},
        {"watch", "--module", "fridge", "--every", "5 minutes", "127.0.0.1"},
        {"watch", "--module", "fridge", "--mail", "jana@example.org\nBcc: all@example.org", "127.0.0.1"},
        {"watch", "--module", "fridge", "--escalate-mail", "boss@example.org", "127.0.0.1"},
        {"watch", "--module", "fridge", "--escalate-after", "1h", "127.0.0.1"},
        {"watch", "--config", config},
        {"watch", "--config", folder.file("missing.conf")},
        {"alarms", "pause", "--module", "fridge", "--for", "soon", "--reason", "defrost"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.back() << "\n" << run.err;
    }
    EXPECT_NE(runCli({"watch", "--config", config}).err.find("bad.conf:4:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(archive));
}

} // namespace
