#include "cli/copyarchivecommand.h"

#include "archive/archivecopy.h"
#include "archive/archivelocation.h"
#include "archive/sqlrecord.h"
#include "cli/clierror.h"

#include <cstdio>
#include <filesystem>

namespace
{

const char* const kUsage =
    "usage: kestrova-cli copy-archive FROM TO\n"
    "\n"
    "Copies the archive FROM, every reading, conflict, import entry, settings write,\n"
    "alarm rule, alarm and audit entry as it is, into TO: a file that does not exist\n"
    "yet, or an empty PostgreSQL database (postgresql://host/db, service=NAME). Either\n"
    "may be a file or a server. The copy's audit trail goes on from FROM's with one\n"
    "entry saying whence it was copied; kestrova-cli verify checks it. FROM is only read.\n";

} // namespace

ExitCode runCopyArchive(const std::vector<std::string>& arguments)
{
    std::vector<std::string> operands;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            std::fputs(kUsage, stdout);
            return ExitSuccess;
        }
        if (arguments[i].starts_with("-") && arguments[i] != "-")
            throw CliError(ExitUsage, "copy-archive has no option '" + arguments[i] +
                                          "'.\nTry 'kestrova-cli copy-archive --help'.");
        operands.push_back(arguments[i]);
    }
    if (operands.size() != 2)
        throw CliError(ExitUsage, "copy-archive takes FROM and TO.\nTry 'kestrova-cli copy-archive --help'.");
    const std::string& from = operands[0];
    const std::string& to = operands[1];
    const std::string fromShown = Archive::shownLocation(from);
    const std::string toShown = Archive::shownLocation(to);

    std::unique_ptr<Archive::Record> source = Archive::openArchive(from, Archive::OpenMode::Read);
    if (const std::optional<std::string> problem = source->chainProblem())
        std::fprintf(
            stderr,
            "kestrova-cli: warning: the audit trail of %s does not verify: %s; it is copied as it is.\n",
            fromShown.c_str(), problem->c_str());
    const bool newFile = !Archive::isServerLocation(to) && !std::filesystem::exists(to);
    try {
        std::unique_ptr<Archive::SqlRecord> target = Archive::createCopyTarget(to);
        const Archive::CopyCounts counts =
            Archive::copyArchive(static_cast<Archive::SqlRecord&>(*source), *target, fromShown);
        std::printf("copied %s to %s: %lld modules, %lld readings, %lld audit entries and one of the copy\n",
                    fromShown.c_str(), toShown.c_str(), counts.modules, counts.readings, counts.entries);
    } catch (...) {
        // A file this copy made holds nothing of it: it goes again.
        std::error_code ignored;
        if (newFile)
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(to + suffix, ignored);
        throw;
    }
    return ExitSuccess;
}
