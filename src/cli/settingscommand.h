#pragma once

#include "cli/clierror.h"

#include "link/settingsrecord.h"

#include <ctime>

#include <string>

class ModuleSocket;
struct CommandLine;
namespace Archive
{
class Record;
}

// Asks for the configuration (0xE5) and reads it with the window's reader;
// a module that goes silent or closes first ends the command (ExitModuleFailed).
SettingsRecord readSettings(ModuleSocket& socket);
// The computer's local time now.
std::tm localNow();

// Writes the settings `old` back with the computer's local time as the
// clock and reads them again to check; returns what was written.
SettingsRecord setModuleClock(ModuleSocket& socket, const SettingsRecord& old);
// Records a clock written to the module of the command line in the
// archive, with why (the audit trail's reason).
void recordClockWrite(Archive::Record& record, const CommandLine& line, const SettingsRecord& written,
                      const std::string& reason);

// kestrova-cli settings: sends 0xE5 and prints the configuration reply.
ExitCode runSettings(const CommandLine& line);
// kestrova-cli set-clock: reads the settings, writes them back with the
// computer's local time as the clock, and reads them again to check; a write
// the module took is recorded in the archive when there is one.
ExitCode runSetClock(const CommandLine& line);
