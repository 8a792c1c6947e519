#include "cli/commandline.h"

#include "alarm/alarmrule.h"
#include "archive/dayperiod.h"
#include "cli/clierror.h"
#include "cli/downloadcommand.h"
#include "link/protocol.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace
{

const char* const kUsage =
    "usage: kestrova-cli download [--port N] [--timeout SECONDS] ADDRESS FILE\n"
    "       kestrova-cli settings [--port N] [--timeout SECONDS] [--json] ADDRESS\n"
    "       kestrova-cli set-clock [--port N] [--timeout SECONDS] [--module NAME] [--archive FILE] ADDRESS\n"
    "       kestrova-cli archive [--port N] [--timeout SECONDS] [--module NAME] [--archive FILE]\n"
    "                    [--set-clock-beyond DURATION] ADDRESS\n"
    "       kestrova-cli import [--module NAME] [--archive FILE] FILE...\n"
    "       kestrova-cli export [--module NAME] [--archive FILE] [--from DATE] [--to DATE] FILE\n"
    "       kestrova-cli modules [--archive FILE] [--json]\n"
    "       kestrova-cli report [--module NAME] [--archive FILE] [--from DATE] [--to DATE] [--json | --csv]\n"
    "       kestrova-cli conflicts [--module NAME] [--archive FILE] [--json]\n"
    "       kestrova-cli check [--archive FILE]\n"
    "       kestrova-cli alarms rules|set|preset|remove|list|ack|pause|test ... (see kestrova-cli alarms "
    "--help)\n"
    "       kestrova-cli watch --module NAME [...] ADDRESS (see kestrova-cli watch --help)\n"
    "       kestrova-cli audit | verify | verify-report ... (see kestrova-cli audit --help)\n"
    "       kestrova-cli copy-archive FROM TO (see kestrova-cli copy-archive --help)\n"
    "       kestrova-cli --help | --version\n"
    "\n"
    "Talks to the temperature-logging module without a window.\n"
    "\n"
    "  download   fetches the logged readings and writes them to FILE exactly as the\n"
    "             window's \"Uložit\" does (FILE - writes to standard output); the old\n"
    "             FILE is replaced only once everything is written; the module's\n"
    "             closing empty line ends the download once nothing more arrives\n"
    "             within 0.5 s after it\n"
    "  settings   prints the module's clock, active ports, interval and alarm limits\n"
    "             (--json: as one JSON object)\n"
    "  set-clock  sets the module's clock to this computer's local time, keeping\n"
    "             every other setting, and checks it by reading the settings back;\n"
    "             an existing archive records the write (none is created)\n"
    "  archive    reads the settings, fetches the logged readings and merges them\n"
    "             into the archive: new readings are added, those already there are\n"
    "             counted as present, one with other cells at the same time is kept\n"
    "             aside as a conflict; prints one summary line. A module clock more\n"
    "             than 60 s from the computer's, or a computer clock not synchronised,\n"
    "             is said on standard error, recorded in the audit trail and raises\n"
    "             the clock warning; --set-clock-beyond DURATION (30s, 2m) sets the\n"
    "             module's clock after the download when it is further off than that\n"
    "  import     merges measurement files saved earlier, read as the window opens them\n"
    "  export     writes the module's archived readings of the days from DATE to DATE\n"
    "             (both included, default all) as \"Uložit\" writes them after opening\n"
    "             that period (FILE - writes to standard output)\n"
    "  modules    lists each module with its first and last reading, count and last\n"
    "             import, and when a watch last ended a cycle of it (--json: as one\n"
    "             JSON array)\n"
    "  report     prints the figures of the module's archived readings of the days\n"
    "             from DATE to DATE (default all) per sensor: count, minimum and\n"
    "             maximum with their times, mean, mean kinetic temperature, time\n"
    "             outside the alarm limits in force at each reading, each excursion,\n"
    "             and the gaps in the logging; a readable table in Czech, --json one\n"
    "             JSON object, --csv semicolon-separated rows\n"
    "  conflicts  lists the readings kept aside because they came with other cells\n"
    "             than the archived ones at their time: time, archived cells, other\n"
    "             cells and the import each came from (--json: one JSON array)\n"
    "  check      reads every stored hour of the archive and lists the damaged\n"
    "             ones (module, hour, why), and how the file's tables differ from\n"
    "             Kestrova's; exits 6 when there is any\n"
    "  alarms     a module's alarm rules, and the alarms its merges raised: archive\n"
    "             and import judge every reading they add and say each alarm raised\n"
    "             or cleared on standard error\n"
    "\n"
    "  ADDRESS            the module's IPv4 address or host name\n"
    "  --port N           TCP port (default 10001)\n"
    "  --timeout SECONDS  how long the module may stay silent, how long\n"
    "                     connecting may take, and how long settings and\n"
    "                     set-clock wait for each reply in all (default 30)\n"
    "  --module NAME      the module's name in the archive (archive, set-clock: default the\n"
    "                     ADDRESS as typed; import, export, report, conflicts: the\n"
    "                     archive's only module; conflicts: default every module)\n"
    "  --archive FILE     the archive (default $XDG_DATA_HOME/kestrova/archive.sqlite,\n"
    "                     else ~/.local/share/kestrova/archive.sqlite), or a\n"
    "                     PostgreSQL database: postgresql://host/db or service=NAME\n"
    "                     (passwords in ~/.pgpass, never in messages)\n"
    "  --from, --to DATE  YYYY-MM-DD or dd.mm.yy, on the module's clock, from\n"
    "                     2000-01-01 to 2099-12-31 (the years of its two-digit\n"
    "                     year); --to not before --from\n"
    "\n"
    "Exit codes (the same for every command):\n"
    "  0  done (also with a warning)\n"
    "  2  wrong usage: an option, a day, a period, a time-out, an empty name\n"
    "  3  missing or unreachable: the module, the archive, a module's name, an\n"
    "     input FILE; a file that is not a Kestrova archive (nothing written)\n"
    "  4  the module failed part-way: went silent, ended the connection early,\n"
    "     sent no settings or did not take them; the complete rows are written\n"
    "     or merged all the same (an archive's import entry says it was cut)\n"
    "  5  could not write the file or the archive (full, read-only, no rights,\n"
    "     another program held the archive too long); what was begun is rolled\n"
    "     back and an old FILE is left as it was\n"
    "  6  the archive is not intact (damaged)\n"
    "  7  out of memory\n"
    "import: every FILE is checked before any is merged. modules: an\n"
    "archive that does not exist yet holds no module (0). No command creates\n"
    "an archive when it is refused.\n";

static_assert(kQuietTime == std::chrono::milliseconds(500), "the usage names the quiet time");

[[noreturn]] void wrongUsage(const std::string& what)
{
    throw CliError(ExitUsage, what + "\nTry 'kestrova-cli --help'.");
}

std::optional<CommandLine::Command> commandNamed(const std::string& name)
{
    using Command = CommandLine::Command;
    static const std::map<std::string, Command> names = {
        {"download", Command::Download}, {"settings", Command::Settings}, {"set-clock", Command::SetClock},
        {"archive", Command::Archive},   {"import", Command::Import},     {"export", Command::Export},
        {"modules", Command::Modules},   {"--help", Command::Help},       {"-h", Command::Help},
        {"report", Command::Report},     {"--version", Command::Version}, {"conflicts", Command::Conflicts},
        {"check", Command::Check},
    };
    const auto it = names.find(name);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

int parsePort(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 65535)
        wrongUsage("--port takes a TCP port from 1 to 65535, not '" + text + "'.");
    return int(value);
}

double parseTimeout(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 || value > 86400)
        wrongUsage("--timeout takes a number of seconds above 0 and up to 86400, not '" + text + "'.");
    return value;
}

// Splits "--name=value"; a plain "--name" takes the next argument as its value.
class ArgumentWalker
{
  public:
    explicit ArgumentWalker(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    bool done() const { return m_next >= m_arguments.size(); }
    const std::string& next() { return m_arguments[m_next++]; }
    std::string valueOf(const std::string& option, const std::string& inlineValue, bool hasInline)
    {
        if (hasInline)
            return inlineValue;
        if (done())
            wrongUsage(option + " needs a value.");
        return next();
    }

  private:
    const std::vector<std::string>& m_arguments;
    std::size_t m_next = 2; // after the program and the command
};

bool takesNetwork(CommandLine::Command command)
{
    using Command = CommandLine::Command;
    return command == Command::Download || command == Command::Settings || command == Command::SetClock ||
           command == Command::Archive;
}

bool takesArchive(CommandLine::Command command)
{
    using Command = CommandLine::Command;
    return command == Command::Archive || command == Command::Import || command == Command::Export ||
           command == Command::Modules || command == Command::Report || command == Command::Conflicts ||
           command == Command::SetClock || command == Command::Check;
}

// Takes the option's value; false when the command has no such option.
bool applyTextOption(CommandLine& line, const std::string& name, const std::string& value)
{
    using Command = CommandLine::Command;
    const bool archive = takesArchive(line.command);
    if (name == "--archive" && archive)
        line.archive = value;
    else if (name == "--module" && archive && line.command != Command::Modules &&
             line.command != Command::Check)
        line.module = value;
    else if (name == "--from" && (line.command == Command::Export || line.command == Command::Report))
        line.from = value;
    else if (name == "--to" && (line.command == Command::Export || line.command == Command::Report))
        line.to = value;
    else
        return false;
    if (value.empty())
        wrongUsage(name + " needs a value.");
    return true;
}

long long parseClockBeyond(const std::string& value)
{
    const std::optional<long long> seconds = Alarm::parseDuration(value);
    if (!seconds || *seconds < 1)
        wrongUsage("--set-clock-beyond takes a duration such as 30s or 2m, not '" + value + "'.");
    return *seconds;
}

void applyOption(CommandLine& line, const std::string& argument, ArgumentWalker& walker)
{
    using Command = CommandLine::Command;
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool hasInline = equals != std::string::npos;
    const std::string inlineValue = hasInline ? argument.substr(equals + 1) : std::string();
    const bool json = line.command == Command::Settings || line.command == Command::Modules ||
                      line.command == Command::Report || line.command == Command::Conflicts;
    if (name == "--port" && takesNetwork(line.command))
        line.port = parsePort(walker.valueOf(name, inlineValue, hasInline));
    else if (name == "--timeout" && takesNetwork(line.command))
        line.timeoutSeconds = parseTimeout(walker.valueOf(name, inlineValue, hasInline));
    else if (name == "--json" && !hasInline && json)
        line.json = true;
    else if (name == "--csv" && !hasInline && line.command == Command::Report)
        line.csv = true;
    else if (name == "--set-clock-beyond" && line.command == Command::Archive)
        line.setClockBeyond = parseClockBeyond(walker.valueOf(name, inlineValue, hasInline));
    else if ((name == "--archive" || name == "--module" || name == "--from" || name == "--to") &&
             applyTextOption(line, name, walker.valueOf(name, inlineValue, hasInline)))
        return;
    else
        wrongUsage("unknown option '" + argument + "' for this command.");
}

void takeArchivePositionals(CommandLine& line, const std::vector<std::string>& positionals)
{
    using Command = CommandLine::Command;
    if (line.command == Command::Modules || line.command == Command::Report ||
        line.command == Command::Conflicts || line.command == Command::Check) {
        if (line.json && line.csv)
            wrongUsage("--json and --csv exclude each other.");
        if (!positionals.empty())
            wrongUsage("unexpected argument '" + positionals[0] + "'.");
        return;
    }
    if (positionals.empty())
        wrongUsage(line.command == Command::Import ? "import needs at least one FILE."
                                                   : "export needs a FILE.");
    if (line.command == Command::Export && positionals.size() > 1)
        wrongUsage("unexpected argument '" + positionals[1] + "'.");
    for (const std::string& file : positionals)
        if (file.empty())
            wrongUsage("a FILE name is empty.");
    line.files = positionals;
    line.file = positionals[0];
}

void takePositionals(CommandLine& line, const std::vector<std::string>& positionals)
{
    if (line.command == CommandLine::Command::Import || line.command == CommandLine::Command::Export ||
        line.command == CommandLine::Command::Modules || line.command == CommandLine::Command::Report ||
        line.command == CommandLine::Command::Conflicts || line.command == CommandLine::Command::Check) {
        takeArchivePositionals(line, positionals);
        return;
    }
    const std::size_t wanted = line.command == CommandLine::Command::Download ? 2 : 1;
    if (positionals.size() < wanted)
        wrongUsage(wanted == 2 ? "download needs an ADDRESS and a FILE."
                               : "the module's ADDRESS is missing.");
    if (positionals.size() > wanted)
        wrongUsage("unexpected argument '" + positionals[wanted] + "'.");
    line.address = positionals[0];
    if (line.address.empty())
        wrongUsage("the module's ADDRESS is empty.");
    if (wanted == 2)
        line.file = positionals[1];
    if (wanted == 2 && line.file.empty())
        wrongUsage("the FILE name is empty.");
}

} // namespace

CommandLine CommandLine::parse(const std::vector<std::string>& arguments)
{
    if (arguments.size() < 2)
        wrongUsage("a command is missing.");
    CommandLine line;
    line.port = protocol::kModulePort;
    const auto command = commandNamed(arguments[1]);
    if (!command)
        wrongUsage("unknown command '" + arguments[1] + "'.");
    line.command = *command;
    if (line.command == Command::Help || line.command == Command::Version) {
        if (arguments.size() > 2)
            wrongUsage("unexpected argument '" + arguments[2] + "'.");
        return line;
    }
    std::vector<std::string> positionals;
    ArgumentWalker walker(arguments);
    bool optionsEnded = false;
    while (!walker.done()) {
        const std::string& argument = walker.next();
        if (argument == "--help" || argument == "-h") {
            line.command = Command::Help;
            return line;
        }
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            applyOption(line, argument, walker);
        else
            positionals.push_back(argument);
    }
    takePositionals(line, positionals);
    const DayPeriod::Answer period = DayPeriod::ofTexts(line.from, line.to);
    if (!period.period)
        wrongUsage(period.error);
    line.period = *period.period;
    return line;
}

const char* CommandLine::usage()
{
    return kUsage;
}
