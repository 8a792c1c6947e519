#include "cli/watchcommand.h"

#include "cli/alarmtext.h"
#include "cli/archiveaccess.h"
#include "cli/archivecommand.h"
#include "cli/clierror.h"
#include "cli/modulesocket.h"
#include "cli/notifier.h"
#include "cli/watchline.h"
#include "report/archivereport.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace
{

using SteadyClock = std::chrono::steady_clock;

// SIGTERM and SIGINT wait, blocked, until the cycle is over; every thread
// and program started later inherits the mask (the delivery unblocks them
// for the programs it runs).
sigset_t blockEndingSignals()
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    return ending;
}

// Waits until the deadline; true when an ending signal came first (or was
// waiting already).
bool endedWhileWaiting(const sigset_t& ending, SteadyClock::time_point deadline)
{
    for (;;) {
        const auto left = std::max(deadline - SteadyClock::now(), SteadyClock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{
            time_t(seconds.count()),
            long(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        const int signal = sigtimedwait(&ending, nullptr, &wait);
        if (signal > 0)
            return true;
        if (errno == EAGAIN)
            return false;
    }
}

class Watch
{
  public:
    explicit Watch(const WatchLine& line)
        : m_line(line), m_record(openArchive(line.archive)), m_notifier(line.notify),
          m_clockOffset(Report::newestClockOffset(*m_record, line.archive.module))
    {
    }

    void cycle()
    {
        const std::string& module = m_line.archive.module;
        std::optional<long long> clockRead;
        std::string outcome = Archive::kWatchArchived;
        try {
            ModuleSocket socket(m_line.archive.address, m_line.archive.port, timeout());
            const ExitCode code = archiveModule(socket, *m_record, m_line.archive, &clockRead);
            if (code != ExitSuccess)
                outcome = "archived, exit " + std::to_string(code);
        } catch (const CliError& error) {
            outcome = error.what();
            std::fprintf(stderr, "kestrova-cli: watch %s: %s\n", module.c_str(), error.what());
        } catch (const Archive::ArchiveError& error) {
            outcome = error.what();
            std::fprintf(stderr, "kestrova-cli: watch %s: %s\n", module.c_str(), error.what());
        }
        if (clockRead)
            m_clockOffset = *clockRead;
        try {
            const Archive::AlarmChanges changes =
                m_record->checkAlarmTime(module, Report::hostClockNow() + m_clockOffset, clockRead);
            sayAlarms(*m_record, module, changes);
            m_record->recordWatchCycle(module, outcome);
            m_notifier.notify(*m_record, module, std::time(nullptr));
        } catch (const Archive::ArchiveError& error) {
            // Busy past its time-out, or the disk full: the next cycle tries again.
            std::fprintf(stderr, "kestrova-cli: watch %s: %s\n", module.c_str(), error.what());
        }
        std::fflush(stdout);
    }

  private:
    ModuleSocket::Clock::duration timeout() const
    {
        return std::chrono::duration_cast<ModuleSocket::Clock::duration>(
            std::chrono::duration<double>(m_line.archive.timeoutSeconds));
    }

    const WatchLine& m_line;
    std::unique_ptr<Archive::Record> m_record;
    Notifier m_notifier;
    // The module clock's difference as last known: silence is measured on its clock.
    long long m_clockOffset;
};

} // namespace

ExitCode runWatch(const std::vector<std::string>& arguments)
{
    if (arguments.size() == 3 && (arguments[2] == "--help" || arguments[2] == "-h")) {
        std::fputs(watchUsage(), stdout);
        return ExitSuccess;
    }
    const WatchLine line = parseWatchLine({arguments.begin() + 2, arguments.end()}, true);
    const sigset_t ending = blockEndingSignals();
    Watch watch(line);
    const auto period = std::chrono::seconds(line.everySeconds);
    for (;;) {
        const SteadyClock::time_point start = SteadyClock::now();
        watch.cycle();
        // The next cycle at its time, or at once when this one took longer.
        if (endedWhileWaiting(ending, start + period))
            return ExitSuccess;
    }
}
