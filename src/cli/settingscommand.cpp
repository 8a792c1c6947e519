#include "cli/settingscommand.h"

#include "archive/record.h"
#include "cli/archiveaccess.h"
#include "cli/commandline.h"
#include "cli/modulesocket.h"
#include "data/standarddescriptors.h"
#include "link/downloadstate.h"
#include "link/protocol.h"
#include "link/settingstext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace
{

// The clock read back may be this far from the time written.
constexpr long long kClockTolerance = 2;

std::string secondsText(ModuleSocket::Clock::duration duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(duration).count());
    return text;
}

ModuleSocket::Clock::duration timeoutOf(const CommandLine& line)
{
    return std::chrono::duration_cast<ModuleSocket::Clock::duration>(
        std::chrono::duration<double>(line.timeoutSeconds));
}

void writeSettings(ModuleSocket& socket, const SettingsRecord& record)
{
    std::array<std::uint8_t, 2 + protocol::kSettingsRecordLength> frame;
    frame.front() = protocol::kRequestCodes[protocol::WriteSettingsBegin];
    const SettingsRecord::Bytes bytes = record.toBytes();
    std::copy(bytes.begin(), bytes.end(), frame.begin() + 1);
    frame.back() = protocol::kRequestCodes[protocol::WriteSettingsEnd];
    socket.send(frame.data(), frame.size());
}

// Why the settings read back are not those written, or empty when they are.
std::string mismatch(const SettingsRecord& written, const SettingsRecord& back)
{
    const long long drift = clockSeconds(back) - clockSeconds(written);
    if (drift < -kClockTolerance || drift > kClockTolerance)
        return "its clock reads " + clockText(back, ' ') + " after " + clockText(written, ' ') +
               " was written";
    if (back.ports != written.ports || back.interval != written.interval || back.limits != written.limits)
        return "its ports, interval or alarm limits read back differ from those it had";
    return {};
}

// The write goes into the archive, so that a report knows from which time on
// the module's clock these settings held. Without an archive nothing is
// recorded: a clock setting makes none.
void recordWrite(const CommandLine& line, const SettingsRecord& written)
{
    if (!archiveExists(line))
        return;
    recordClockWrite(*openArchive(line), line, written, "kestrova-cli set-clock");
}

} // namespace

void recordClockWrite(Archive::Record& record, const CommandLine& line, const SettingsRecord& written,
                      const std::string& reason)
{
    const std::optional<ReadingTime::Seconds> time = Archive::clockOf(written);
    if (!time)
        return;
    try {
        record.recordSettingsWrite(
            {line.module.empty() ? line.address : line.module, *time, line.address, written, {}, reason, {}});
    } catch (const Archive::ArchiveError& error) {
        throw CliError(ExitWriteFailed,
                       "the clock was set, but the write could not be recorded in the archive: " +
                           std::string(error.what()));
    }
}

SettingsRecord setModuleClock(ModuleSocket& socket, const SettingsRecord& old)
{
    const SettingsRecord written = withClock(old, localNow());
    writeSettings(socket, written);
    const SettingsRecord back = readSettings(socket);
    const std::string problem = mismatch(written, back);
    if (!problem.empty())
        throw CliError(ExitModuleFailed,
                       "the module at " + socket.address() + " did not take the new clock: " + problem + ".");
    return written;
}

// Asks for the configuration and waits, at most the time-out in all, for
// its reply: only an event that begins with the reply's marker, or one that
// continues it, is the reply. Anything else the module sends is not wanted
// here and is dropped as it comes, so a module that answers with endless
// data takes no memory.
SettingsRecord readSettings(ModuleSocket& socket)
{
    DownloadState state;
    socket.send(&protocol::kRequestCodes[protocol::ReadConfiguration], 1);
    state.replyRequested();
    const ModuleSocket::Clock::time_point deadline = ModuleSocket::Clock::now() + socket.timeout();
    std::array<std::uint8_t, protocol::kReceiveBufferSize> buffer;
    for (;;) {
        const ModuleSocket::Receipt receipt = socket.receive(buffer.data(), buffer.size(), deadline);
        if (receipt.kind == ModuleSocket::Receipt::Kind::Silent)
            throw CliError(ExitModuleFailed, "the time-out of " + secondsText(socket.timeout()) +
                                                 " passed at the module at " + socket.address() +
                                                 " before its complete settings arrived.");
        if (receipt.kind != ModuleSocket::Receipt::Kind::Bytes)
            throw CliError(ExitModuleFailed,
                           socket.describe(receipt) + " before its complete settings arrived.");
        if (!state.takesReply(buffer.data(), receipt.count))
            continue;
        if (const auto settings = state.takeReply(buffer.data(), receipt.count))
            return *settings;
    }
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

ExitCode runSettings(const CommandLine& line)
{
    if (StandardDescriptors::wasClosed(STDOUT_FILENO))
        throw CliError(ExitWriteFailed, "cannot write the settings to standard output: it was closed.");
    ModuleSocket socket(line.address, line.port, timeoutOf(line));
    const SettingsRecord record = readSettings(socket);
    const std::string text = line.json ? settingsJson(record) : settingsText(record);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw CliError(ExitWriteFailed,
                       "cannot write the settings to standard output: " + errnoText(errno) + ".");
    return ExitSuccess;
}

ExitCode runSetClock(const CommandLine& line)
{
    ModuleSocket socket(line.address, line.port, timeoutOf(line));
    const SettingsRecord written = setModuleClock(socket, readSettings(socket));
    if (::isatty(STDERR_FILENO) == 1)
        std::fprintf(stderr, "The clock of %s is set to %s.\n", socket.address().c_str(),
                     clockText(written, ' ').c_str());
    recordWrite(line, written);
    return ExitSuccess;
}
