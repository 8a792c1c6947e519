#pragma once

#include "archive/openmode.h"
#include "archive/record.h"

#include <memory>
#include <string>

struct CommandLine;

// The archive as the command line's archive commands find it.

// The file or server of --archive, else the default file.
std::string archiveLocation(const CommandLine& line);
// The same as messages name it: a server without its password.
std::string archivePath(const CommandLine& line);
// A server's database is found or refused when it is opened.
bool archiveExists(const CommandLine& line);
// Opens it (commands that only read open it for reading, so that an archive
// they cannot write can still be read); an archive that cannot be opened or
// created ends the command with the exit code of its reason (exitCodeOf) and
// the archive's message.
std::unique_ptr<Archive::Record> openArchive(const CommandLine& line,
                                             Archive::OpenMode mode = Archive::OpenMode::Write);
// Ends a command that needs an archive where none is (ExitNoConnection).
void requireArchive(const CommandLine& line);
// The module of --module, else the archive's only one (Archive::chooseModule);
// a module named must be in the archive unless namedMayBeNew.
std::string moduleName(const CommandLine& line, Archive::Record& record, bool namedMayBeNew = false);
// "12 received, 3 added, 9 present, 0 conflicts, 0 skipped".
std::string countsText(const Archive::MergeCounts& counts);
// Says on standard error which hours of the module had a damaged block, their
// readings kept as conflicts; false when there were none.
bool sayDamagedHours(const std::string& module, const Archive::MergeCounts& counts, const std::string& path);
