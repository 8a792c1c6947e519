#include "cli/archivefilecommands.h"

#include "archive/modulechoice.h"
#include "archive/periodtable.h"
#include "cli/alarmtext.h"
#include "cli/archiveaccess.h"
#include "cli/commandline.h"
#include "cli/moduleslisting.h"
#include "data/memorybudget.h"
#include "data/outputfile.h"
#include "data/regularfile.h"

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

constexpr std::size_t kPieceSize = std::size_t(4) << 20;

// Files are read as "Otevřít" reads them: regular files only, within the
// memory bound it keeps. Each is checked before the archive is opened, so
// that a refused file merges nothing and leaves no new archive behind.
void checkReadable(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        try {
            ::close(RegularFile::open(file, machineMemoryBudget()));
        } catch (const RegularFile::Error& error) {
            throw CliError(ExitNoConnection, error.what());
        }
    }
}

// The file's lines merged as they are read, in the memory of one piece.
Archive::MergeCounts mergeFile(Archive::Record& record, const std::string& module, const std::string& file)
{
    try {
        return Archive::mergeFile(record, {module, file, {}, {}, false}, [&file](const auto& take) {
            RegularFile::readInPieces(file, machineMemoryBudget(), take, kPieceSize);
        });
    } catch (const RegularFile::Error& error) {
        throw CliError(ExitNoConnection, error.what());
    }
}

} // namespace

ExitCode runImport(const CommandLine& line)
{
    // An archive that is not there yet is created only once there is something
    // to merge into it: a command refused leaves none behind. Wrong usage is
    // said before the files are looked at.
    std::unique_ptr<Archive::Record> record;
    std::string module = line.module;
    if (archiveExists(line)) {
        record = openArchive(line);
        module = moduleName(line, *record, true);
    } else if (module.empty()) {
        Archive::ModuleChoice none;
        none.outcome = Archive::ModuleChoice::Outcome::NoModule;
        throw CliError(none.exitCode(), none.message(archivePath(line)));
    }
    checkReadable(line.files);
    if (!record)
        record = openArchive(line);
    bool damaged = false;
    for (const std::string& file : line.files) {
        const Archive::MergeCounts counts = mergeFile(*record, module, file);
        std::printf("%s: %s: %s\n", module.c_str(), file.c_str(), countsText(counts).c_str());
        std::fflush(stdout);
        damaged = sayDamagedHours(module, counts, archivePath(line)) || damaged;
        sayAlarms(*record, module, counts);
    }
    return damaged ? ExitNotIntact : ExitSuccess;
}

ExitCode runExport(const CommandLine& line)
{
    requireArchive(line);
    std::unique_ptr<Archive::Record> record = openArchive(line, Archive::OpenMode::Read);
    const std::string module = moduleName(line, *record);
    OutputFile output(line.file, archivePath(line));
    Archive::writePeriod(*record, module, line.period,
                         [&output](std::string_view bytes) { output.write(bytes); });
    output.commit();
    return ExitSuccess;
}

ExitCode runCheck(const CommandLine& line)
{
    // Checking creates no archive.
    if (!archiveExists(line))
        throw CliError(ExitNoConnection, "there is no archive " + archivePath(line) + ".");
    const std::unique_ptr<Archive::Record> record = openArchive(line, Archive::OpenMode::Inspect);
    const std::vector<std::string> findings = record->schemaFindings();
    const std::vector<Archive::DamagedHour> damaged = record->damagedHours();
    std::string text;
    for (const std::string& finding : findings)
        text += finding + "\n";
    for (const Archive::DamagedHour& hour : damaged)
        text += hour.module + "\t" + hour.hour + "\tdamaged: " + hour.why + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw CliError(ExitWriteFailed,
                       "cannot write the list to standard output: " + errnoText(errno) + ".");
    if (damaged.empty() && findings.empty())
        return ExitSuccess;
    if (damaged.empty())
        throw CliError(ExitNotIntact, "the tables of " + archivePath(line) + " are not Kestrova's.");
    throw CliError(ExitNotIntact, std::to_string(damaged.size()) +
                                      (damaged.size() == 1 ? " damaged block" : " damaged blocks") + " in " +
                                      archivePath(line) + ".");
}

ExitCode runModules(const CommandLine& line)
{
    // Listing creates no archive: none yet holds no module.
    std::vector<Archive::ModuleSummary> modules;
    if (archiveExists(line))
        modules = openArchive(line, Archive::OpenMode::Read)->modules();
    const std::string text = line.json ? modulesJson(modules) : modulesText(modules);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw CliError(ExitWriteFailed,
                       "cannot write the modules to standard output: " + errnoText(errno) + ".");
    return ExitSuccess;
}
