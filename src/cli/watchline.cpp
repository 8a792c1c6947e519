#include "cli/watchline.h"

#include "alarm/alarmrule.h"
#include "cli/alarmmail.h"
#include "cli/clierror.h"
#include "cli/textfield.h"

#include <algorithm>
#include <fstream>

namespace
{

const char* const kUsage =
    "usage: kestrova-cli watch --module NAME [--archive FILE] [--port N] [--timeout SECONDS]\n"
    "                  [--every DURATION] [--mail ADDRESS]... [--command PATH] [--sendmail PATH]\n"
    "                  [--remind DURATION] [--escalate-after DURATION --escalate-mail ADDRESS...]...\n"
    "                  ADDRESS\n"
    "       kestrova-cli watch --config FILE\n"
    "\n"
    "Archives the module again and again, as kestrova-cli archive does once, and\n"
    "tells people of its alarms. Each cycle reads the settings, downloads the whole\n"
    "memory, merges it, judges the alarm rules, raises a silence alarm when no new\n"
    "reading came for too long (the module unreachable, its logging stopped) and\n"
    "sends what is due. SIGTERM or SIGINT end it between cycles with exit 0.\n"
    "\n"
    "  --every DURATION         a cycle this often (default 5m), never more often\n"
    "                           than the last cycle took\n"
    "  --mail ADDRESS           an e-mail when an alarm is raised and when it clears\n"
    "  --command PATH           runs PATH with the alarm as JSON on its standard input\n"
    "                           (killed after 30 s)\n"
    "  --sendmail PATH          the sendmail to use (default /usr/sbin/sendmail)\n"
    "  --remind DURATION        a reminder this often until the alarm is acknowledged\n"
    "  --escalate-after DURATION  then one e-mail to each --escalate-mail after it,\n"
    "                           once the alarm is unacknowledged this long\n"
    "  --config FILE            reads the options from FILE, one a line as NAME VALUE\n"
    "                           (every, mail, ..., and address for ADDRESS); # begins\n"
    "                           a comment\n"
    "Durations as 90s, 15m, 10h or 30d. A failed delivery is said on standard error\n"
    "and tried again the next cycle.\n";

[[noreturn]] void wrongUsage(const std::string& what)
{
    throw CliError(ExitUsage, what + "\nTry 'kestrova-cli watch --help'.");
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const std::vector<std::string> kConfigNames = {"address",  "module", "archive",        "port",
                                               "timeout",  "every",  "mail",           "command",
                                               "sendmail", "remind", "escalate-after", "escalate-mail"};

// A configuration file's lines as the words of the command line: "mail
// jana@example.org" (or "mail = ...") gives --mail jana@example.org,
// "address" the operand.
std::vector<std::string> configWords(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw CliError(ExitUsage, "cannot read the configuration file " + path + ".");
    std::vector<std::string> words;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t end = line.find_first_of(" \t=");
        const std::string name = line.substr(0, end);
        std::string value = end == std::string::npos ? std::string() : trimmed(line.substr(end));
        if (value.starts_with("="))
            value = trimmed(value.substr(1));
        if (std::find(kConfigNames.begin(), kConfigNames.end(), name) == kConfigNames.end() || value.empty())
            wrongUsage(path + ":" + std::to_string(number) + ": expected NAME VALUE with a NAME of watch's " +
                       "options, not '" + textField(line) + "'.");
        if (name == "address")
            words.push_back(value);
        else
            words.insert(words.end(), {"--" + name, value});
    }
    return words;
}

long long durationOf(const std::string& name, const std::string& text)
{
    const std::optional<Alarm::Seconds> value = Alarm::parseDuration(text);
    if (!value)
        wrongUsage(name + " takes a duration such as 90s, 15m, 10h or 30d, not '" + textField(text) + "'.");
    return *value;
}

std::string addressOf(const std::string& name, const std::string& text)
{
    if (!addressAcceptable(text))
        wrongUsage(name + " takes one e-mail address without spaces or line breaks, not '" + textField(text) +
                   "'.");
    return text;
}

// What the archive command parses as it does for archive.
const std::vector<std::string> kArchiveOptions = {"--module", "--archive", "--port", "--timeout"};

void takeOption(WatchLine& watch, std::vector<std::string>& archiveWords, const std::string& name,
                const std::string& value)
{
    NotificationSettings& notify = watch.notify;
    if (std::find(kArchiveOptions.begin(), kArchiveOptions.end(), name) != kArchiveOptions.end())
        archiveWords.insert(archiveWords.end(), {name, value});
    else if (name == "--every")
        watch.everySeconds = durationOf(name, value);
    else if (name == "--mail")
        notify.mails.push_back(addressOf(name, value));
    else if (name == "--command")
        notify.command = value;
    else if (name == "--sendmail")
        notify.sendmail = value;
    else if (name == "--remind")
        notify.remindEvery = durationOf(name, value);
    else if (name == "--escalate-after")
        notify.escalations.push_back({durationOf(name, value), {}});
    else if (name == "--escalate-mail" && notify.escalations.empty())
        wrongUsage("--escalate-mail comes after the --escalate-after it belongs to.");
    else if (name == "--escalate-mail")
        notify.escalations.back().mails.push_back(addressOf(name, value));
    else
        wrongUsage("unknown option " + name + ".");
}

std::vector<std::string> expandedConfig(const std::vector<std::string>& words)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--config") {
            out.push_back(words[i]);
        } else if (i + 1 < words.size()) {
            const std::vector<std::string> config = configWords(words[++i]);
            out.insert(out.end(), config.begin(), config.end());
        } else {
            wrongUsage("--config needs a value.");
        }
    }
    return out;
}

} // namespace

const char* watchUsage()
{
    return kUsage;
}

WatchLine parseWatchLine(const std::vector<std::string>& given, bool needsAddress)
{
    const std::vector<std::string> words = expandedConfig(given);
    WatchLine watch;
    std::vector<std::string> archiveWords = {"kestrova-cli", "archive"};
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!word.starts_with("--")) {
            operands.push_back(word);
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        std::string value;
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < words.size())
            value = words[++i];
        else
            wrongUsage(name + " needs a value.");
        takeOption(watch, archiveWords, name, value);
    }
    for (const EscalationStep& step : watch.notify.escalations)
        if (step.mails.empty())
            wrongUsage("--escalate-after needs an --escalate-mail ADDRESS after it.");
    // A test of the channels takes a watch's configuration, address and all, and asks no module.
    if (needsAddress ? operands.size() != 1 : operands.size() > 1)
        wrongUsage(needsAddress ? "watch needs the module's ADDRESS, once."
                                : "it takes at most one ADDRESS.");
    archiveWords.push_back(operands.empty() ? "127.0.0.1" : operands.front());
    watch.archive = CommandLine::parse(archiveWords);
    if (watch.archive.module.empty())
        wrongUsage("it needs --module NAME: the module's name in the archive.");
    return watch;
}
