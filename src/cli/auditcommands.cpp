#include "cli/auditcommands.h"

#include "archive/dayperiod.h"
#include "audit/auditidentity.h"
#include "audit/reportbinding.h"
#include "audit/sha256.h"
#include "audit/verification.h"
#include "cli/archiveaccess.h"
#include "cli/clierror.h"
#include "cli/commandline.h"
#include "data/json.h"

#include <cerrno>
#include <cstdio>
#include <map>

namespace
{

const char* const kUsage =
    "usage: kestrova-cli audit [--module NAME] [--from DATE] [--to DATE] [--archive FILE] [--json]\n"
    "       kestrova-cli verify [--archive FILE] [--head HASH]...\n"
    "       kestrova-cli verify-report FILE [--archive FILE]\n"
    "\n"
    "  audit          prints the audit trail: every change to the archive (merges,\n"
    "                 conflicts, settings written, alarm rules, acknowledgements,\n"
    "                 pauses, reports and signatures), who made it, when (UTC and the\n"
    "                 computer's offset) and why; --from/--to are days of the\n"
    "                 computer's local time\n"
    "  verify         recomputes the trail's SHA-256 chain and checks every stored\n"
    "                 reading and conflict against the entries that stored them;\n"
    "                 prints ok, the number of entries and the head, or what does not\n"
    "                 match (exit 6). --head HASH: a head printed earlier (a report's,\n"
    "                 an e-mail's) must still be an entry of the chain. Never writes.\n"
    "  verify-report  says whether FILE is a report the archive recorded (written,\n"
    "                 signed: by whom, meaning, when) and unchanged since; exit 6\n"
    "                 when it is not\n";

[[noreturn]] void wrongUsage(const std::string& what)
{
    throw CliError(ExitUsage, what + "\nTry 'kestrova-cli " + "audit --help'.");
}

struct AuditLine {
    CommandLine archive;
    std::vector<std::string> heads;
    std::vector<std::string> operands;
    bool help = false;
};

AuditLine parse(const std::vector<std::string>& arguments, const std::vector<std::string>& options, bool json)
{
    AuditLine line;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--json" && json) {
            line.archive.json = true;
        } else if (std::find(options.begin(), options.end(), name) != options.end()) {
            std::string value;
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            if (value.empty())
                wrongUsage(name + " needs a value.");
            if (name == "--archive")
                line.archive.archive = value;
            else if (name == "--module")
                line.archive.module = value;
            else if (name == "--from")
                line.archive.from = value;
            else if (name == "--to")
                line.archive.to = value;
            else
                line.heads.push_back(value);
        } else if (argument.starts_with("-") && argument != "-") {
            wrongUsage("unknown option " + argument + ".");
        } else {
            line.operands.push_back(argument);
        }
    }
    const DayPeriod::Answer period = DayPeriod::ofTexts(line.archive.from, line.archive.to);
    if (!period.period)
        wrongUsage(period.error);
    line.archive.period = *period.period;
    return line;
}

void print(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw CliError(ExitWriteFailed, "cannot write to standard output: " + errnoText(errno) + ".");
}

std::string who(const Audit::Entry& entry)
{
    return entry.login + "@" + entry.host + (entry.person.empty() ? "" : " (" + entry.person + ")");
}

std::string entryText(const Audit::Entry& entry)
{
    std::string text = "#" + std::to_string(entry.id) + "\t" + entry.at + " (" + entry.utcOffset + ")\t" +
                       who(entry) + "\t" + (entry.module.empty() ? "-" : entry.module) + "\t" + entry.action +
                       (entry.subject.empty() ? "" : "\t" + entry.subject) + "\n";
    const auto block = [&text](const char* label, const std::string& value) {
        if (value.empty())
            return;
        std::string indented = value;
        for (std::size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1))
            indented.insert(at + 1, "      ");
        text += std::string("    ") + label + " " + indented + "\n";
    };
    block("old:", entry.oldValue);
    block("new:", entry.newValue);
    block("why:", entry.reason);
    if (!entry.digests.empty())
        text += "    hours: " + std::to_string(std::count(entry.digests.begin(), entry.digests.end(), '\n')) +
                " stored hours' digests\n";
    return text;
}

std::string entryJson(const Audit::Entry& entry)
{
    return "{\"id\": " + Json::integer(entry.id) + ", \"at\": " + Json::string(entry.at) +
           ", \"utc_offset\": " + Json::string(entry.utcOffset) +
           ", \"login\": " + Json::string(entry.login) + ", \"host\": " + Json::string(entry.host) +
           ", \"person\": " + Json::string(entry.person) + ", \"module\": " + Json::string(entry.module) +
           ", \"action\": " + Json::string(entry.action) + ", \"subject\": " + Json::string(entry.subject) +
           ", \"old_value\": " + Json::string(entry.oldValue) +
           ", \"new_value\": " + Json::string(entry.newValue) +
           ", \"reason\": " + Json::string(entry.reason) +
           ", \"hours\": " + Json::integer(std::count(entry.digests.begin(), entry.digests.end(), '\n')) +
           ", \"previous\": " + Json::string(entry.previous) + ", \"hash\": " + Json::string(entry.hash) +
           "}";
}

void requireNoOperands(const AuditLine& line)
{
    if (!line.operands.empty())
        wrongUsage("unexpected argument '" + line.operands[0] + "'.");
}

} // namespace

ExitCode runAudit(const std::vector<std::string>& arguments)
{
    const AuditLine line = parse(arguments, {"--archive", "--module", "--from", "--to"}, true);
    if (line.help)
        return print(kUsage), ExitSuccess;
    requireNoOperands(line);
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive, Archive::OpenMode::Read);
    const std::string module =
        line.archive.module.empty() ? std::string() : moduleName(line.archive, *record);
    std::string out = line.archive.json ? "[" : "";
    bool first = true;
    record->auditEntries([&](const Audit::Entry& entry) {
        const ReadingTime::Seconds at = Audit::localSeconds(entry);
        if ((!module.empty() && entry.module != module) || at < line.archive.period.from ||
            at > line.archive.period.to)
            return true;
        if (line.archive.json)
            out += (first ? "\n  " : ",\n  ") + entryJson(entry);
        else
            out += entryText(entry);
        first = false;
        return true;
    });
    if (line.archive.json)
        out += first ? "]\n" : "\n]\n";
    print(out);
    return ExitSuccess;
}

ExitCode runVerify(const std::vector<std::string>& arguments)
{
    const AuditLine line = parse(arguments, {"--archive", "--head"}, false);
    if (line.help)
        return print(kUsage), ExitSuccess;
    requireNoOperands(line);
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive, Archive::OpenMode::Inspect);
    const Audit::Verification result = Audit::verify(*record, line.heads);
    if (result.ok()) {
        print("ok: " + std::to_string(result.entries) + " entries, head " + result.head + "\n");
        return ExitSuccess;
    }
    std::string text;
    for (const std::string& finding : result.findings)
        text += finding + "\n";
    print(text);
    throw CliError(ExitNotIntact, "the archive " + archivePath(line.archive) +
                                      " does not verify: " + std::to_string(result.findings.size()) +
                                      (result.findings.size() == 1 ? " finding." : " findings."));
}

ExitCode runVerifyReport(const std::vector<std::string>& arguments)
{
    const AuditLine line = parse(arguments, {"--archive"}, false);
    if (line.help)
        return print(kUsage), ExitSuccess;
    if (line.operands.size() != 1)
        wrongUsage(line.operands.empty() ? "verify-report needs the report's FILE."
                                         : "unexpected argument '" + line.operands[1] + "'.");
    const std::string& file = line.operands[0];
    std::string digest;
    try {
        digest = Audit::fileDigestHex(file);
    } catch (const std::runtime_error& error) {
        throw CliError(ExitNoConnection, error.what());
    }
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive, Archive::OpenMode::Read);
    const Audit::FileEntries found = Audit::entriesOfFile(*record, digest);
    if (found.written.empty() && found.signatures.empty())
        throw CliError(ExitNotIntact, file + " (SHA-256 " + digest + ") is no report that the archive " +
                                          archivePath(line.archive) +
                                          " recorded: it was changed since, or written elsewhere.");
    std::string text = file + ": SHA-256 " + digest + "\n";
    for (const Audit::Entry& entry : found.written)
        text += "  written " + entry.at + " (" + entry.utcOffset + ") by " + who(entry) + ", audit entry " +
                std::to_string(entry.id) + "\n";
    for (const Audit::Entry& entry : found.signatures)
        text += "  signed by " + entry.person + ", " + entry.newValue.substr(0, entry.newValue.find(';')) +
                ", " + entry.at + " (" + entry.utcOffset + "), login " + entry.login + "@" + entry.host +
                ", audit entry " + std::to_string(entry.id) + "\n";
    if (found.signatures.empty())
        text += "  not signed\n";
    print(text);
    if (const std::optional<std::string> problem = record->chainProblem())
        throw CliError(
            ExitNotIntact,
            "the archive's audit trail does not verify, so neither does this binding: " + *problem + ".");
    return ExitSuccess;
}
