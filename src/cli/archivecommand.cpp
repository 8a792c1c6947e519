#include "cli/archivecommand.h"

#include "alarm/alarmrule.h"
#include "audit/hostclock.h"
#include "cli/alarmtext.h"
#include "cli/archiveaccess.h"
#include "cli/backgroundpieces.h"
#include "cli/commandline.h"
#include "cli/downloadreceive.h"
#include "cli/downloadwriter.h"
#include "cli/linesplitter.h"
#include "cli/modulesocket.h"
#include "cli/progressline.h"
#include "cli/settingscommand.h"
#include "data/memorybudget.h"
#include "link/downloadstate.h"
#include "link/protocol.h"
#include "link/settingstext.h"
#include "report/archivereport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

ModuleSocket::Clock::duration timeoutOf(const CommandLine& line)
{
    return std::chrono::duration_cast<ModuleSocket::Clock::duration>(
        std::chrono::duration<double>(line.timeoutSeconds));
}

Archive::MergeCounts commitOrFail(Archive::Merge& merge, const std::string& path)
{
    try {
        return merge.commit();
    } catch (const Archive::ArchiveError& error) {
        throw CliError(ExitWriteFailed, std::string(error.what()) + " Nothing was merged into " + path + ".");
    }
}

// The download's lines wait in memory until the module is done: the
// archive's write lock is then held for the merge alone, not for as long as
// a slow module sends. They are kept in pieces of a megabyte, so that growing
// never copies them, and at most the memory budget that bounds the window's
// table too.
class HeldLines
{
  public:
    // Thrown by appendLine() when the lines would pass the budget.
    struct BudgetPassed {
    };

    explicit HeldLines(std::size_t budget) : m_budget(budget) {}

    // A line and its line feed, whole or not at all.
    void appendLine(std::string_view line)
    {
        if (line.size() + 1 > m_budget - m_size)
            throw BudgetPassed{};
        append(line);
        append("\n");
    }

    // Hands the held bytes on, from the first, each piece given back once handed on.
    void replay(const std::function<void(std::string_view)>& take)
    {
        for (std::string& piece : m_pieces) {
            take(piece);
            std::string().swap(piece);
        }
    }

    std::size_t budget() const { return m_budget; }

  private:
    void append(std::string_view bytes)
    {
        m_size += bytes.size();
        while (!bytes.empty()) {
            if (m_pieces.empty() || m_pieces.back().size() == kPiece) {
                m_pieces.emplace_back();
                m_pieces.back().reserve(kPiece);
            }
            std::string& last = m_pieces.back();
            const std::size_t taken = std::min(bytes.size(), kPiece - last.size());
            last.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
        }
    }

    static constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::size_t m_budget;
    std::size_t m_size = 0;
    std::deque<std::string> m_pieces;
};

struct Download {
    std::optional<ModuleSocket::Receipt> stop;
    // The lines would have passed the memory budget: what was held before is merged.
    bool pastBudget = false;
    long long rows = 0;
};

// Receives the download as the download command writes its file, each row
// looked up in the archive as it comes, on a thread of its own so that the
// looking up goes on while the next bytes arrive: the hours found archived
// whole are only counted, the other rows wait in the held lines. The header
// line the stream starts with is no received row; without any line feed the
// writer's one line is no complete row, and neither is a line that would
// pass the budget: none of them is merged.
Download download(ModuleSocket& socket, Archive::Lookahead& lookahead)
{
    socket.send(&protocol::kRequestCodes[protocol::DownloadData], 1);
    CutCellWarnings cutCells;
    long long line = 0;
    LineSplitter splitter([&lookahead, &line](std::string_view text) {
        if (line++ > 0)
            lookahead.addLine(text);
    });
    BackgroundPieces lookingUp([&splitter](std::string_view bytes) { splitter.append(bytes); });
    DownloadWriter writer([&lookingUp](std::string_view bytes) { lookingUp.append(bytes); },
                          cutCells.collector());
    ProgressLine progress(stderr);
    Download download;
    long long bytes = 0;
    try {
        download.stop = receiveDownload(socket, writer, progress, bytes);
        if (writer.completeRows() > 0)
            writer.finish();
        lookingUp.finish();
        lookahead.finish();
    } catch (const HeldLines::BudgetPassed&) {
        download.pastBudget = true;
    }
    download.rows = writer.completeRows();
    progress.finish(download.rows, bytes);
    cutCells.print();
    return download;
}

// The module's clock set again, after the download, as set-clock does;
// the write is recorded with why.
void correctClock(Archive::Record& record, const CommandLine& line, long long offset)
{
    // The module ends the connection after a download: the clock is set over a new one.
    ModuleSocket socket(line.address, line.port, timeoutOf(line));
    const SettingsRecord written = setModuleClock(socket, readSettings(socket));
    recordClockWrite(record, line, written,
                     "kestrova-cli archive --set-clock-beyond " + Alarm::durationText(*line.setClockBeyond) +
                         ": the module's clock was " + std::to_string(offset) + " s from the computer's");
    std::fprintf(stderr, "kestrova-cli: the clock of %s was %+lld s off; it is set to %s.\n",
                 socket.address().c_str(), offset, clockText(written, ' ').c_str());
}

// Said at every download whose clocks an inspector would doubt; the trail
// records when that began and ended.
void sayClock(const Archive::ImportSource& source)
{
    if (source.clockOffsetSeconds && std::llabs(*source.clockOffsetSeconds) > Alarm::kClockLimitSeconds)
        std::fprintf(stderr,
                     "kestrova-cli: the clock of %s is %+lld s from this computer's (more than %lld s).\n",
                     source.module.c_str(), *source.clockOffsetSeconds, Alarm::kClockLimitSeconds);
    if (source.hostClockSynchronised == false)
        std::fprintf(stderr,
                     "kestrova-cli: this computer's clock is not synchronised (NTP): the times recorded "
                     "for %s are only as right as it is.\n",
                     source.module.c_str());
}

void mergeHeld(HeldLines& held, Archive::Merge& merge)
{
    LineSplitter splitter([&merge](std::string_view text) { merge.addLine(text); });
    held.replay([&splitter](std::string_view bytes) { splitter.append(bytes); });
}

} // namespace

ExitCode runArchive(const CommandLine& line)
{
    std::unique_ptr<Archive::Record> record;
    std::optional<long long> clockRead;
    ExitCode code = ExitSuccess;
    {
        // Connected first: a module out of reach leaves even a new archive's file uncreated.
        ModuleSocket socket(line.address, line.port, timeoutOf(line));
        record = openArchive(line);
        code = archiveModule(socket, *record, line, &clockRead);
    }
    const std::string module = line.module.empty() ? line.address : line.module;
    // The clock rule is judged at every reading of the clock, as a watch does.
    if (clockRead)
        sayAlarms(*record, module,
                  record->checkAlarmTime(module, Report::hostClockNow() + *clockRead, clockRead));
    if (clockRead && line.setClockBeyond && std::llabs(*clockRead) > *line.setClockBeyond)
        correctClock(*record, line, *clockRead);
    return code;
}

ExitCode archiveModule(ModuleSocket& socket, Archive::Record& record, const CommandLine& line,
                       std::optional<long long>* clockOffset)
{
    Archive::ImportSource source;
    source.module = line.module.empty() ? line.address : line.module;
    source.origin = line.address;
    try {
        source.settings = readSettings(socket);
        source.clockOffsetSeconds = clockSeconds(*source.settings) - clockSeconds(withClock({}, localNow()));
        source.hostClockSynchronised = HostClock::synchronised();
        if (clockOffset)
            *clockOffset = source.clockOffsetSeconds;
        sayClock(source);
    } catch (const CliError&) {
        // A module that answers nothing leaves a trace: an empty import marked cut.
        const std::unique_ptr<Archive::Merge> merge = record.beginMerge(source);
        merge->markCut();
        commitOrFail(*merge, archivePath(line));
        throw;
    }
    // The whole download first, then one short transaction.
    HeldLines held(machineMemoryBudget());
    const std::unique_ptr<Archive::Lookahead> lookahead =
        record.lookAhead(source.module, [&held](std::string_view text) { held.appendLine(text); });
    const Download received = download(socket, *lookahead);
    const std::unique_ptr<Archive::Merge> merge = record.beginMerge(source);
    merge->addPresent(lookahead->present());
    mergeHeld(held, *merge);
    if (received.stop || received.pastBudget)
        merge->markCut();
    const Archive::MergeCounts counts = commitOrFail(*merge, archivePath(line));
    std::printf("%s: %s\n", source.module.c_str(), countsText(counts).c_str());
    std::fflush(stdout);
    const bool damaged = sayDamagedHours(source.module, counts, archivePath(line));
    sayAlarms(record, source.module, counts);
    if (received.pastBudget)
        throw CliError(ExitOutOfMemory,
                       "the download passed the memory budget of " + std::to_string(held.budget() >> 20) +
                           " MiB; the " + std::to_string(counts.received) +
                           " complete rows before it were merged into " + archivePath(line) + ".");
    if (!received.stop)
        return damaged ? ExitNotIntact : ExitSuccess;
    throw CliError(ExitModuleFailed, socket.describe(*received.stop) + " before the end of the data; " +
                                         std::to_string(received.rows) +
                                         (received.rows == 1 ? " complete row was" : " complete rows were") +
                                         " merged into " + archivePath(line) + ".");
}
