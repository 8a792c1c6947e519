#pragma once

#include "cli/clierror.h"

#include <optional>

struct CommandLine;

// kestrova-cli archive: reads the module's settings, downloads its readings
// with the download's reader and row rule into memory, and then merges them
// into the archive as one import, so that a slow module holds no lock. A download that is cut still merges
// its complete rows, and its import entry says it was cut.
ExitCode runArchive(const CommandLine& line);

class ModuleSocket;
namespace Archive
{
class Record;
}

// The same into an open record from a connected module, as a watch does
// each cycle; the module clock's difference from the computer's, when its
// settings were read, goes to clockOffset.
ExitCode archiveModule(ModuleSocket& socket, Archive::Record& record, const CommandLine& line,
                       std::optional<long long>* clockOffset = nullptr);
