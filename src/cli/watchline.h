#pragma once

#include "cli/commandline.h"

#include <optional>
#include <string>
#include <vector>

// Where a watching machine sends its alarms: its own flags or configuration
// file, never the archive's, which may come from elsewhere.
struct EscalationStep {
    // Seconds after the alarm was recorded, unacknowledged.
    long long after = 0;
    std::vector<std::string> mails;
};

struct NotificationSettings {
    std::vector<std::string> mails;
    std::optional<std::string> command;
    std::string sendmail = "/usr/sbin/sendmail";
    std::optional<long long> remindEvery;
    std::vector<EscalationStep> escalations;

    bool any() const { return !mails.empty() || command || !escalations.empty(); }
};

// kestrova-cli watch as typed (or as its configuration file says).
struct WatchLine {
    // The module, its address, port and time-out, and the archive, as archive takes them.
    CommandLine archive;
    long long everySeconds = 300;
    NotificationSettings notify;
};

// The words after "watch" (needsAddress) or "alarms test"; wrong usage
// throws CliError with ExitUsage, saying the file and line of a
// configuration file's wrong line.
WatchLine parseWatchLine(const std::vector<std::string>& words, bool needsAddress);
const char* watchUsage();
