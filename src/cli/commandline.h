#pragma once

#include "archive/record.h"

#include <optional>
#include <string>
#include <vector>

// What the command line asks for. Wrong usage throws CliError with ExitUsage.
struct CommandLine {
    enum class Command {
        Help,
        Version,
        Download,
        Settings,
        SetClock,
        Archive,
        Import,
        Export,
        Modules,
        Report,
        Conflicts,
        Check
    };

    Command command = Command::Help;
    std::string address;
    int port = 10001;
    double timeoutSeconds = 30;
    bool json = false;
    // Report: semicolon-separated instead of the readable table.
    bool csv = false;
    // Download and export: the file, or "-" for standard output.
    std::string file;
    // Import: the files to merge.
    std::vector<std::string> files;
    // The archive commands: the module's name (empty: see moduleName()), the
    // archive file (empty: the default place) and the days of export and report,
    // "YYYY-MM-DD" or "dd.mm.yy", both included.
    std::string module;
    std::string archive;
    std::string from;
    std::string to;
    // The days of --from and --to, checked (DayPeriod); everything when neither is given.
    Archive::Period period;
    // Archive: set the module's clock after the download when it is further
    // off than this many seconds.
    std::optional<long long> setClockBeyond;

    static CommandLine parse(const std::vector<std::string>& arguments);
    static const char* usage();
};
