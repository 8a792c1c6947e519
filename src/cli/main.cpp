// kestrova-cli: downloads the module's readings and keeps its clock right
// without a window, for cron jobs and systemd timers.
#include "archive/record.h"
#include "cli/alarmscommand.h"
#include "cli/archivecommand.h"
#include "cli/archivefilecommands.h"
#include "cli/auditcommands.h"
#include "cli/clierror.h"
#include "cli/commandline.h"
#include "cli/conflictscommand.h"
#include "cli/copyarchivecommand.h"
#include "cli/downloadcommand.h"
#include "cli/reportcommand.h"
#include "cli/settingscommand.h"
#include "cli/watchcommand.h"
#include "data/outputfile.h"
#include "data/standarddescriptors.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace
{

ExitCode run(const CommandLine& line)
{
    switch (line.command) {
    case CommandLine::Command::Help:
        std::fputs(CommandLine::usage(), stdout);
        return ExitSuccess;
    case CommandLine::Command::Version:
        std::puts("kestrova-cli " KESTROVA_VERSION);
        return ExitSuccess;
    case CommandLine::Command::Download:
        return runDownload(line);
    case CommandLine::Command::Settings:
        return runSettings(line);
    case CommandLine::Command::SetClock:
        return runSetClock(line);
    case CommandLine::Command::Archive:
        return runArchive(line);
    case CommandLine::Command::Import:
        return runImport(line);
    case CommandLine::Command::Export:
        return runExport(line);
    case CommandLine::Command::Modules:
        return runModules(line);
    case CommandLine::Command::Report:
        return runReport(line);
    case CommandLine::Command::Conflicts:
        return runConflicts(line);
    case CommandLine::Command::Check:
        return runCheck(line);
    }
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file or a socket, so that none of them becomes
    // standard output and gets what is meant for it.
    StandardDescriptors::fillClosed();
    // A closed pipe on standard output, or a file past the shell's size limit
    // (ulimit -f), is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        if (arguments.size() >= 2 && arguments[1] == "alarms")
            return runAlarms(arguments);
        if (arguments.size() >= 2 && arguments[1] == "watch")
            return runWatch(arguments);
        if (arguments.size() >= 2 && arguments[1] == "audit")
            return runAudit(arguments);
        if (arguments.size() >= 2 && arguments[1] == "verify")
            return runVerify(arguments);
        if (arguments.size() >= 2 && arguments[1] == "verify-report")
            return runVerifyReport(arguments);
        if (arguments.size() >= 2 && arguments[1] == "copy-archive")
            return runCopyArchive(arguments);
        return run(CommandLine::parse(arguments));
    } catch (const CliError& error) {
        std::fprintf(stderr, "kestrova-cli: %s\n", error.what());
        return error.code();
    } catch (const OutputFile::Error& error) {
        std::fprintf(stderr, "kestrova-cli: %s\n", error.what());
        return error.reason() == OutputFile::Error::Reason::IsArchive ? ExitUsage : ExitWriteFailed;
    } catch (const Archive::ArchiveError& error) {
        // Its transaction was rolled back; the reason says what a person can do.
        std::fprintf(stderr, "kestrova-cli: %s\n", error.what());
        return exitCodeOf(error.reason());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kestrova-cli: out of memory.\n");
        return ExitOutOfMemory;
    }
}
