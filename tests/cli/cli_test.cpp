// kestrova-cli run as a user's script runs it, against the module emulator on
// 127.0.0.1 with a port the system picks.
#include "clifixtures.h"
#include "cliprocess.h"
#include "emulatorprocess.h"
#include "link/settingsrecord.h"
#include "link/settingstext.h"
#include "loopbackclient.h"
#include "windowsave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr std::size_t kTenMiB = 10 * 1024 * 1024;

bool endsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The process has a file in the folder open.
bool writesInto(int pid, const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind(folder.string() + "/", 0) == 0)
            return true;
    }
    return false;
}

// How the test itself takes the emulator's answer to 0xE0.
enum class Capture { ToClosingLine, ToEnd, Nothing, TenMiB };

std::string captureDownload(uint16_t port, Capture capture)
{
    if (capture == Capture::Nothing)
        return {};
    LoopbackClient client(port);
    client.send("\xE0");
    if (capture == Capture::TenMiB)
        return client.readBytes(kTenMiB);
    if (capture == Capture::ToEnd)
        return client.readToEnd();
    return client.readUntil(
        [](const std::string& s) { return s == "\n" || endsWith(s, ";\n\n") || endsWith(s, ";\r\n\r\n"); });
}

struct DownloadCase {
    const char* name;
    std::vector<std::string> emulator;
    Capture capture;
    int exitCode;
    // Cut before its first complete row: no file is written.
    bool noCompleteRow = false;
};

void PrintTo(const DownloadCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliDownload : public testing::TestWithParam<DownloadCase>
{
  protected:
    TemporaryFolder folder;
};

TEST_P(CliDownload, fileHoldsTheWindowsSaveOfTheSameStream)
{
    const DownloadCase& c = GetParam();
    EmulatorProcess emulator(c.emulator);
    ASSERT_NE(emulator.port(), 0);
    const std::string stream = captureDownload(emulator.port(), c.capture);
    const fs::path file = folder.path() / "readings.csv";
    const CliRun run = runCli(withPort(emulator.port(), {"download", "--timeout", "1", "127.0.0.1", file}));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.noCompleteRow)
        EXPECT_FALSE(fs::exists(file));
    else
        EXPECT_TRUE(sameBytes(readFile(file), windowSave({stream})));
    EXPECT_EQ(folder.entries(), c.noCompleteRow ? 0u : 1u) << "no temporary file is left behind";
    if (c.exitCode == 0)
        EXPECT_EQ(run.err, "") << "a scheduled job gets no output when all went well";
    else
        EXPECT_NE(run.err.find("127.0.0.1:" + std::to_string(emulator.port())), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CliDownload,
    testing::Values(DownloadCase{"rows", {"--rows", "200"}, Capture::ToClosingLine, 0},
                    DownloadCase{"crlf", {"--rows", "200", "--crlf"}, Capture::ToClosingLine, 0},
                    DownloadCase{"smallPieces", {"--rows", "40", "--chunk", "7"}, Capture::ToClosingLine, 0},
                    DownloadCase{"twoPorts", {"--rows", "100", "--ports", "2"}, Capture::ToClosingLine, 0},
                    DownloadCase{"manyRows", {"--rows", "100000"}, Capture::ToClosingLine, 0},
                    DownloadCase{"noRows", {"--rows", "0"}, Capture::ToClosingLine, 0},
                    DownloadCase{"manySeparators",
                                 {"--rows", "3", "--fault", "many-separators"},
                                 Capture::ToClosingLine,
                                 0},
                    DownloadCase{"closedMidRow",
                                 {"--rows", "20", "--fault", "close-mid-row", "--cut-after", "5"},
                                 Capture::ToEnd,
                                 4},
                    DownloadCase{"resetMidRow",
                                 {"--rows", "20", "--fault", "reset-mid-row", "--cut-after", "7"},
                                 Capture::ToEnd,
                                 4},
                    DownloadCase{"resetInFirstRow",
                                 {"--rows", "20", "--fault", "reset-mid-row", "--cut-after", "0"},
                                 Capture::ToEnd,
                                 4,
                                 true},
                    DownloadCase{"silent", {"--fault", "silent"}, Capture::Nothing, 4, true},
                    DownloadCase{"longRowThenSilence", {"--fault", "long-row"}, Capture::TenMiB, 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, dashWritesTheFileToStandardOutput)
{
    EmulatorProcess emulator({"--rows", "500", "--crlf"});
    const std::string stream = captureDownload(emulator.port(), Capture::ToClosingLine);
    const CliRun run = runCli(withPort(emulator.port(), {"download", "127.0.0.1", "-"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(sameBytes(run.out, windowSave({stream})));
}

TEST(Cli, hostNameIsLookedUp)
{
    EmulatorProcess emulator({"--rows", "5"});
    const CliRun run = runCli(withPort(emulator.port(), {"download", "localhost", "-"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6);
}

TEST(Cli, refusedConnectionWritesNothing)
{
    TemporaryFolder folder;
    const uint16_t port = closedPort();
    const CliRun run = runCli(withPort(port, {"download", "127.0.0.1", folder.path() / "readings.csv"}));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(folder.entries(), 0u);
    EXPECT_NE(run.err.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Connection refused"), std::string::npos) << run.err;
}

// In a network namespace of its own (no interface up), a name that is not
// in /etc/hosts cannot be looked up, and no query leaves the machine.
TEST(Cli, nameThatCannotBeLookedUpExitsWithThree)
{
    CliRunOptions options;
    options.wrapper = {"/usr/bin/unshare", "-n"};
    if (runCli({"--version"}, options).exitCode != 0)
        GTEST_SKIP() << "no network namespace here (unshare -n needs privileges)";
    TemporaryFolder folder;
    const CliRun run = runCli({"download", "no-such-module.invalid", folder.path() / "r.csv"}, options);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(folder.entries(), 0u);
    EXPECT_NE(run.err.find("cannot look up no-such-module.invalid:10001: "), std::string::npos) << run.err;
}

TEST(Cli, silentModuleEndsWithTimeoutAndSaysHowManyRows)
{
    TemporaryFolder folder;
    EmulatorProcess emulator({"--fault", "silent"});
    const CliRun run = runCli(
        withPort(emulator.port(), {"download", "--timeout", "0.5", "127.0.0.1", folder.path() / "r.csv"}));
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("sent nothing for 0.5 s"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no complete row arrived"), std::string::npos) << run.err;
}

TEST(Cli, cutDownloadSaysHowManyRowsWereWritten)
{
    EmulatorProcess emulator({"--rows", "20", "--fault", "close-mid-row", "--cut-after", "5"});
    const CliRun run = runCli(withPort(emulator.port(), {"download", "127.0.0.1", "-"}));
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("closed the connection before the end of the data; 5 complete rows were written"),
              std::string::npos)
        << run.err;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliUsage : public testing::TestWithParam<UsageCase>
{
};

TEST_P(CliUsage, wrongUsageExitsWithTwo)
{
    const CliRun run = runCli(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("kestrova-cli --help"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsage,
    testing::Values(UsageCase{"nothing", {}}, UsageCase{"unknownCommand", {"fetch", "127.0.0.1"}},
                    UsageCase{"downloadWithoutFile", {"download", "127.0.0.1"}},
                    UsageCase{"portZero", {"download", "--port", "0", "127.0.0.1", "f.csv"}},
                    UsageCase{"portMissing", {"settings", "127.0.0.1", "--port"}},
                    UsageCase{"timeoutNotANumber", {"settings", "--timeout", "soon", "127.0.0.1"}},
                    UsageCase{"jsonForSetClock", {"set-clock", "--json", "127.0.0.1"}},
                    UsageCase{"extraArgument", {"settings", "127.0.0.1", "10001"}},
                    UsageCase{"unknownOption", {"download", "--force", "127.0.0.1", "f.csv"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, versionAndHelp)
{
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kestrova-cli 0.9.0.24\n");
    const CliRun help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: kestrova-cli download [--port N] [--timeout SECONDS] ADDRESS FILE\n", 0),
              0u);
}

class CliWriteFailure : public testing::Test
{
  protected:
    void SetUp() override { writeFile(file, old); }

    TemporaryFolder folder;
    const fs::path file = folder.path() / "readings.csv";
    const std::string old = "Datum;old;\r\n";
};

TEST_F(CliWriteFailure, writeThatFailsHalfwayKeepsTheOldFile)
{
    EmulatorProcess emulator({"--rows", "50000"});
    CliRunOptions options;
    options.fileSizeLimit = 256 * 1024;
    const CliRun run = runCli(withPort(emulator.port(), {"download", "127.0.0.1", file}), options);
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(folder.entries(), 1u) << "the temporary file is gone";
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("was left as it was"), std::string::npos) << run.err;
}

TEST_F(CliWriteFailure, stoppedDownloadLeavesNoTemporaryFile)
{
    EmulatorProcess emulator({"--rows", "2000", "--chunk", "100", "--pause", "20"});
    CliRunOptions options;
    options.whileRunning = [this](int pid) {
        // Stopped once it writes: its temporary file, with a name or without, is open.
        for (int i = 0; i < 1000 && !writesInto(pid, folder.path()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGTERM);
    };
    const CliRun run = runCli(withPort(emulator.port(), {"download", "127.0.0.1", file}), options);
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(folder.entries(), 1u);
}

// A name of 255 bytes, the most a folder takes, leaves no room for a longer
// temporary name beside it.
TEST_F(CliWriteFailure, longestFileNameIsWritten)
{
    EmulatorProcess emulator({"--rows", "50"});
    const fs::path longest = folder.path() / (std::string(251, 'r') + ".csv");
    writeFile(longest, old);
    const CliRun run = runCli(withPort(emulator.port(), {"download", "127.0.0.1", longest}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string saved = readFile(longest);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 51);
    EXPECT_EQ(folder.entries(), 2u) << "the old file beside it and the long one, nothing else";
}

TEST_F(CliWriteFailure, missingFolderAndFullDeviceExitWithFive)
{
    EmulatorProcess emulator({"--rows", "5000"});
    const CliRun missing =
        runCli(withPort(emulator.port(), {"download", "127.0.0.1", folder.path() / "no" / "such.csv"}));
    EXPECT_EQ(missing.exitCode, 5);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
    const CliRun full = runCli(withPort(emulator.port(), {"download", "127.0.0.1", "/dev/full"}));
    EXPECT_EQ(full.exitCode, 5);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    const CliRun folderName = runCli(withPort(emulator.port(), {"download", "127.0.0.1", folder.path()}));
    EXPECT_EQ(folderName.exitCode, 5);
    EXPECT_EQ(readFile(file), old);
}

TEST(Cli, progressLineOnlyOnATerminal)
{
    EmulatorProcess emulator({"--rows", "20000", "--chunk", "65536", "--pause", "20"});
    CliRunOptions options;
    options.errOnTerminal = true;
    const CliRun run = runCli(withPort(emulator.port(), {"download", "127.0.0.1", "/dev/null"}), options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(
        std::regex_search(run.err, std::regex("\r20000 rows, [0-9.]+ MB, [0-9.]+ MB/s\x1b\\[K\r?\n$")))
        << run.err;
    EXPECT_GE(std::count(run.err.begin(), run.err.end(), '\r'), 3) << "redrawn as the rows come";
}

// The settings the module holds, written by the test as the window's "Uložit" would.
SettingsRecord knownSettings()
{
    SettingsRecord record;
    record.day = 11;
    record.month = 12;
    record.year = 26;
    record.hour = 14;
    record.minute = 3;
    record.second = 5;
    record.ports = 2;
    record.interval = 15;
    record.limits = {-40, 40, -1, 0, 5, 25, -20, -5};
    return record;
}

void writeSettings(uint16_t port, const SettingsRecord& record)
{
    const SettingsRecord::Bytes bytes = record.toBytes();
    LoopbackClient client(port);
    client.send("\xE6" + std::string(bytes.begin(), bytes.end()) + "\xE7");
    // The reply to a read after the write shows it was applied.
    client.send("\xE5");
    client.readBytes(17);
}

SettingsRecord readSettings(uint16_t port, int replies = 1)
{
    LoopbackClient client(port);
    std::string reply;
    for (int i = 0; i < replies; ++i) {
        client.send("\xE5");
        reply = client.readUntil([](const std::string& r) { return r.size() >= 17 || r.size() == 5; });
    }
    EXPECT_EQ(reply.size(), 17u);
    reply.resize(17);
    return SettingsRecord::fromBytes(reinterpret_cast<const std::uint8_t*>(reply.data()) + 1);
}

long long localNowSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return clockSeconds(withClock(SettingsRecord{}, local));
}

TEST(CliSettings, printsOneFieldPerLine)
{
    EmulatorProcess emulator;
    writeSettings(emulator.port(), knownSettings());
    const CliRun run = runCli(withPort(emulator.port(), {"settings", "127.0.0.1"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The module's clock runs on from the second written.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("clock 2026-12-11 14:03:(0[5-9]|1[0-9])\n"
                                                     "ports 2\ninterval 15\n"
                                                     "T1 -40 40\nT2 -1 0\nT3 5 25\nT4 -20 -5\n")))
        << run.out;
}

TEST(CliSettings, printsOneJsonObject)
{
    EmulatorProcess emulator;
    writeSettings(emulator.port(), knownSettings());
    const CliRun run = runCli(withPort(emulator.port(), {"settings", "--json", "127.0.0.1"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_match(
        run.out,
        std::regex(
            R"re(\{"clock": "2026-12-11T14:03:(0[5-9]|1[0-9])", "ports": 2, "interval": 15, )re"
            R"re("limits": \{"T1": \[-40, 40\], "T2": \[-1, 0\], "T3": \[5, 25\], "T4": \[-20, -5\]\}, )re"
            R"re("clock_valid": true, "clock_fields": \{"year": 26, "month": 12, "day": 11, "hour": 14, )re"
            R"re("minute": 3, "second": ([5-9]|1[0-9])\}\}\n)re")))
        << run.out;
}

TEST(CliSettings, replyCutShortOrNoReplyExitsWithFour)
{
    for (const char* fault : {"short-reply", "silent"}) {
        EmulatorProcess emulator({"--fault", fault});
        const CliRun run = runCli(withPort(emulator.port(), {"settings", "--timeout", "0.5", "127.0.0.1"}));
        EXPECT_EQ(run.exitCode, 4) << fault;
        EXPECT_EQ(run.out, "") << fault;
        EXPECT_NE(run.err.find("before its complete settings arrived"), std::string::npos) << run.err;
    }
}

TEST(CliSetClock, writesOnlyTheClock)
{
    EmulatorProcess emulator({"--clock", "01.01.20 00:00:00"});
    SettingsRecord before = knownSettings();
    before.year = 20;
    writeSettings(emulator.port(), before);
    const CliRun run = runCli(withPort(emulator.port(), {"set-clock", "127.0.0.1"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const SettingsRecord after = readSettings(emulator.port());
    EXPECT_EQ(withClock(after, std::tm{}), withClock(before, std::tm{})) << "ports, interval and limits kept";
    EXPECT_LE(std::abs(clockSeconds(after) - localNowSeconds()), 3);
}

TEST(CliSetClock, moduleThatKeepsItsOldClockExitsWithFour)
{
    EmulatorProcess emulator({"--clock", "01.01.20 00:00:00", "--fault", "ignore-writes"});
    const CliRun run = runCli(withPort(emulator.port(), {"set-clock", "127.0.0.1"}));
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("did not take the new clock: its clock reads 2020-01-01 00:00:0"),
              std::string::npos)
        << run.err;
}

TEST(CliSetClock, writesNothingWithoutACompleteReply)
{
    EmulatorProcess emulator({"--clock", "01.01.20 00:00:00", "--fault", "short-reply"});
    const CliRun run = runCli(withPort(emulator.port(), {"set-clock", "--timeout", "0.5", "127.0.0.1"}));
    EXPECT_EQ(run.exitCode, 4);
    // Each connection's first reply is cut short: the second one is whole.
    const SettingsRecord after = readSettings(emulator.port(), 2);
    EXPECT_EQ(after.year, 20);
    EXPECT_EQ(after.month, 1);
}

} // namespace
