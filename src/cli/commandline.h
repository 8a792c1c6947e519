#pragma once

#include <string>
#include <vector>

// What the command line asks for. Wrong usage throws CliError with ExitUsage.
struct CommandLine {
    enum class Command { Help, Version, Download, Settings, SetClock };

    Command command = Command::Help;
    std::string address;
    int port = 10001;
    double timeoutSeconds = 30;
    bool json = false;
    // Download only: the file, or "-" for standard output.
    std::string file;

    static CommandLine parse(const std::vector<std::string>& arguments);
    static const char* usage();
};
