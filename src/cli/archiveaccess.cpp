/*
 * Finds the command line's archive, opens it and picks its module, turning archive failures into a
 * CliError that carries an exit code and a message. Every function that touches the archive starts
 * from archiveLocation, and archivePath gives the form that messages show. openArchive still
 * returns a record whose audit chain does not verify, and warns about it unless the archive is
 * opened to inspect. Merge counts and damaged hours are turned into text here too.
 */
#include "cli/archiveaccess.h"

#include "archive/archivelocation.h"
#include "archive/modulechoice.h"
#include "archive/sqlitearchive.h"
#include "archive/storedblock.h"
#include "cli/clierror.h"
#include "cli/commandline.h"

#include <filesystem>

std::string archiveLocation(const CommandLine& line)
{
    return line.archive.empty() ? Archive::defaultArchivePath() : line.archive;
}

std::string archivePath(const CommandLine& line)
{
    return Archive::shownLocation(archiveLocation(line));
}

bool archiveExists(const CommandLine& line)
{
    std::error_code error;
    // A server location counts as present without any check. A filesystem failure is caught in
    // error, so the check returns false instead of throwing.
    return Archive::isServerLocation(archiveLocation(line)) ||
           std::filesystem::exists(archiveLocation(line), error);
}

std::unique_ptr<Archive::Record> openArchive(const CommandLine& line, Archive::OpenMode mode)
{
    std::unique_ptr<Archive::Record> record;
    try {
        record = Archive::openArchive(archiveLocation(line), mode);
    } catch (const Archive::ArchiveError& error) {
        // The exit code comes from the ArchiveError's reason, and the archive's own message is
        // kept.
        throw CliError(exitCodeOf(error.reason()), error.what());
    }
    // The record still serves, but no one should take it for intact.
    if (mode != Archive::OpenMode::Inspect)
        if (const std::optional<std::string> problem = record->chainProblem())
            std::fprintf(
                stderr,
                "kestrova-cli: warning: the audit trail of %s does not verify: %s (kestrova-cli verify "
                "tells more).\n",
                archivePath(line).c_str(), problem->c_str());
    return record;
}

void requireArchive(const CommandLine& line)
{
    if (!archiveExists(line))
        throw CliError(ExitNoConnection, "no archive at " + archivePath(line) + ".");
}

std::string moduleName(const CommandLine& line, Archive::Record& record, bool namedMayBeNew)
{
    const Archive::ModuleChoice choice = Archive::chooseModule(record, line.module, namedMayBeNew);
    if (!choice.found())
        throw CliError(choice.exitCode(),
                       choice.message(archivePath(line)) +
                           (choice.exitCode() == ExitUsage ? "\nTry 'kestrova-cli --help'." : ""));
    return choice.module;
}

bool sayDamagedHours(const std::string& module, const Archive::MergeCounts& counts, const std::string& path)
{
    for (const ReadingTime::Seconds hour : counts.damagedHours)
        std::fprintf(stderr,
                     "kestrova-cli: the archive %s holds a damaged block: module '%s', hour %s; the readings "
                     "received for that hour were kept as conflicts (\"damaged block\").\n",
                     path.c_str(), module.c_str(), Archive::hourText(hour / 3600).c_str());
    return !counts.damagedHours.empty();
}

std::string countsText(const Archive::MergeCounts& counts)
{
    return std::to_string(counts.received) + " received, " + std::to_string(counts.added) + " added, " +
           std::to_string(counts.present) + " present, " + std::to_string(counts.conflicts) + " conflicts, " +
           std::to_string(counts.skipped) + " skipped";
}
