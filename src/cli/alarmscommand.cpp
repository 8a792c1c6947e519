#include "cli/alarmscommand.h"

#include "archive/alarmdefaults.h"
#include "cli/alarmtext.h"
#include "cli/archiveaccess.h"
#include "cli/clierror.h"
#include "cli/commandline.h"
#include "cli/notifier.h"
#include "cli/textfield.h"
#include "cli/watchline.h"
#include "data/json.h"
#include "report/archivereport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace
{

const char* const kUsage =
    "usage: kestrova-cli alarms rules [--module NAME] [--archive FILE] [--json]\n"
    "       kestrova-cli alarms set --module NAME --sensor T1 (--above X | --below X) [--inclusive]\n"
    "                  [--for DURATION] [--hysteresis X] [--level warning|alarm] --reason TEXT\n"
    "       kestrova-cli alarms set --module NAME --sensor T1 (--above X | --below X) --cumulative DURATION\n"
    "                  --within DURATION [--level warning|alarm] --reason TEXT\n"
    "       kestrova-cli alarms set --module NAME --silence DURATION [--level ...] --reason TEXT\n"
    "       kestrova-cli alarms set --module NAME --sensor T1 --fault READINGS [--level ...] --reason TEXT\n"
    "       kestrova-cli alarms set --module NAME --clock DURATION [--level ...] --reason TEXT\n"
    "       kestrova-cli alarms preset --module NAME --sensor T1 PRESET --reason TEXT\n"
    "       kestrova-cli alarms remove --module NAME RULE --reason TEXT\n"
    "       kestrova-cli alarms list [--module NAME] [--active | --unacknowledged] [--archive FILE] "
    "[--json]\n"
    "       kestrova-cli alarms ack ID --by NAME --comment TEXT [--archive FILE]\n"
    "       kestrova-cli alarms pause --module NAME --for DURATION --reason TEXT [--archive FILE]\n"
    "       kestrova-cli alarms test --module NAME [--mail ADDRESS]... [--command PATH] [--sendmail PATH]\n"
    "                  [--escalate-after DURATION --escalate-mail ADDRESS...]... | --config FILE\n"
    "\n"
    "Every merge (archive, import) judges the readings it adds by the module's rules\n"
    "and records the alarms they raise. Without rules of its own a module has\n"
    "default rules: above and below each of the T1-T4 limits in force (not 0..0,\n"
    "not inverted) for 10 minutes, cleared 0.5 degrees back inside, level alarm,\n"
    "and a silence of one hour. A rule of its own replaces only the default of the\n"
    "same sensor and kind.\n"
    "\n"
    "  X          a temperature in degrees Celsius, -273.15 to 1000 (point or comma);\n"
    "             beyond means strictly beyond, --inclusive makes it at or beyond\n"
    "  DURATION   a whole number and a unit: 90s, 15m, 10h, 30d\n"
    "  --for      how long a sensor must stay beyond before the alarm (default 0)\n"
    "  --clock    the module clock's difference from the computer's beyond which a\n"
    "             watch raises the alarm when it reads the settings\n"
    "  PRESET     who-fridge, vaccine-fridge, freezer, room (see the README)\n"
    "  RULE       the number alarms rules shows\n"
    "  ID         the number alarms list shows\n"
    "  pause      records the alarms raised in the coming DURATION (defrost, cleaning,\n"
    "             maintenance) as paused: listed, never notified\n"
    "  test       sends a test message through each channel a watch with the same\n"
    "             flags would use: an e-mail to every --mail ADDRESS and to each\n"
    "             escalation list through sendmail (--sendmail, default\n"
    "             /usr/sbin/sendmail, run as sendmail -t -oi), and a JSON object on the\n"
    "             standard input of --command PATH; a channel that fails is said and\n"
    "             the exit is 3\n";
[[noreturn]] void wrongUsage(const std::string& what)
{
    throw CliError(ExitUsage, what + "\nTry 'kestrova-cli alarms --help'.");
}

struct AlarmsLine {
    std::string action;
    CommandLine archive;
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;
    bool json = false;
    bool inclusive = false;
    bool active = false;
    bool unacknowledged = false;

    std::optional<std::string> option(const std::string& name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
    std::string required(const std::string& name) const
    {
        const std::optional<std::string> value = option(name);
        if (!value || value->empty())
            wrongUsage("alarms " + action + " needs " + name + ".");
        return *value;
    }
};

const std::vector<std::string> kValueOptions = {
    "--module",     "--archive",    "--sensor", "--above",   "--below", "--for",   "--level", "--reason",
    "--hysteresis", "--cumulative", "--within", "--silence", "--fault", "--clock", "--by",    "--comment"};

AlarmsLine parse(const std::vector<std::string>& arguments)
{
    AlarmsLine line;
    if (arguments.size() < 3)
        wrongUsage("alarms needs one of rules, set, preset, remove, list, ack, pause, test.");
    line.action = arguments[2];
    for (std::size_t i = 3; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (std::find(kValueOptions.begin(), kValueOptions.end(), name) != kValueOptions.end()) {
            if (line.options.count(name))
                wrongUsage(name + " is given twice.");
            if (equals != std::string::npos)
                line.options[name] = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                line.options[name] = arguments[++i];
            else
                wrongUsage(name + " needs a value.");
            if (line.options[name].empty())
                wrongUsage(name + " needs a value that is not empty.");
        } else if (argument == "--json") {
            line.json = true;
        } else if (argument == "--inclusive") {
            line.inclusive = true;
        } else if (argument == "--active") {
            line.active = true;
        } else if (argument == "--unacknowledged") {
            line.unacknowledged = true;
        } else if (argument.starts_with("--")) {
            wrongUsage("unknown option " + argument + ".");
        } else {
            line.operands.push_back(argument);
        }
    }
    line.archive.archive = line.option("--archive").value_or("");
    line.archive.module = line.option("--module").value_or("");
    return line;
}

void allowOnly(const AlarmsLine& line, std::vector<std::string> allowed, std::size_t operands)
{
    allowed.push_back("--archive");
    for (const auto& [name, value] : line.options)
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            wrongUsage("alarms " + line.action + " takes no " + name + ".");
    if (line.operands.size() != operands)
        wrongUsage("alarms " + line.action + " takes " + std::to_string(operands) + " operand" +
                   (operands == 1 ? "" : "s") + ", not " + std::to_string(line.operands.size()) + ".");
}

int sensorOf(const std::string& text)
{
    if (text.size() != 2 || (text[0] != 'T' && text[0] != 't') || text[1] < '1' || text[1] > '8')
        wrongUsage("--sensor takes T1 to T8, not '" + text + "'.");
    return text[1] - '0';
}

double thresholdOf(const std::string& name, const std::string& text)
{
    const std::optional<double> value = Alarm::parseThreshold(text);
    if (!value)
        wrongUsage(name + " takes a temperature from -273.15 to 1000 degrees, not '" + text + "'.");
    return *value;
}

Alarm::Seconds durationOf(const std::string& name, const std::string& text)
{
    const std::optional<Alarm::Seconds> value = Alarm::parseDuration(text);
    if (!value)
        wrongUsage(name + " takes a duration such as 90s, 15m, 10h or 30d, not '" + text + "'.");
    return *value;
}

std::string reasonOf(const AlarmsLine& line)
{
    const std::string reason = line.required("--reason");
    if (reason.find_first_not_of(" \t") == std::string::npos)
        wrongUsage("--reason needs a text that is not empty.");
    return reason;
}

Alarm::Rule ruleOf(const AlarmsLine& line)
{
    Alarm::Rule rule;
    if (const std::optional<std::string> level = line.option("--level")) {
        const std::optional<Alarm::Level> named = Alarm::levelNamed(*level);
        if (!named)
            wrongUsage("--level takes warning or alarm, not '" + *level + "'.");
        rule.level = *named;
    }
    if (const std::optional<std::string> silence = line.option("--silence")) {
        allowOnly(line, {"--module", "--silence", "--level", "--reason"}, 0);
        rule.kind = Alarm::Kind::Silence;
        rule.silence = durationOf("--silence", *silence);
        return rule;
    }
    if (const std::optional<std::string> clock = line.option("--clock")) {
        allowOnly(line, {"--module", "--clock", "--level", "--reason"}, 0);
        rule.kind = Alarm::Kind::Clock;
        rule.threshold = double(durationOf("--clock", *clock));
        return rule;
    }
    rule.sensor = sensorOf(line.required("--sensor"));
    if (const std::optional<std::string> fault = line.option("--fault")) {
        allowOnly(line, {"--module", "--sensor", "--fault", "--level", "--reason"}, 0);
        char* end = nullptr;
        const long readings = std::strtol(fault->c_str(), &end, 10);
        if (*end != '\0' || readings < 1 || readings > 100000)
            wrongUsage("--fault takes a number of readings from 1 to 100000, not '" + *fault + "'.");
        rule.kind = Alarm::Kind::Fault;
        rule.faultReadings = int(readings);
        return rule;
    }
    const std::optional<std::string> above = line.option("--above");
    const std::optional<std::string> below = line.option("--below");
    if (above.has_value() == below.has_value())
        wrongUsage("alarms set needs one of --above, --below, --silence, --fault or --clock.");
    rule.threshold = thresholdOf(above ? "--above" : "--below", above ? *above : *below);
    rule.inclusive = line.inclusive;
    if (const std::optional<std::string> cumulative = line.option("--cumulative")) {
        allowOnly(
            line,
            {"--module", "--sensor", "--above", "--below", "--cumulative", "--within", "--level", "--reason"},
            0);
        rule.kind = Alarm::Kind::Cumulative;
        rule.cumulativeBelow = below.has_value();
        rule.budget = durationOf("--cumulative", *cumulative);
        rule.window = durationOf("--within", line.required("--within"));
        if (rule.budget > rule.window)
            wrongUsage("--cumulative cannot be longer than --within.");
        return rule;
    }
    allowOnly(line,
              {"--module", "--sensor", "--above", "--below", "--for", "--hysteresis", "--level", "--reason"},
              0);
    rule.kind = above ? Alarm::Kind::Above : Alarm::Kind::Below;
    if (const std::optional<std::string> delay = line.option("--for"))
        rule.delay = durationOf("--for", *delay);
    if (const std::optional<std::string> hysteresis = line.option("--hysteresis")) {
        rule.hysteresis = thresholdOf("--hysteresis", *hysteresis);
        if (rule.hysteresis < 0 || rule.hysteresis > 100)
            wrongUsage("--hysteresis takes 0 to 100 degrees, not '" + *hysteresis + "'.");
    }
    return rule;
}

std::string ruleJson(const Alarm::Rule& rule, std::optional<long long> id, const std::string& reason)
{
    const auto durationOrNull = [](Alarm::Seconds seconds) {
        return seconds > 0 ? Json::string(Alarm::durationText(seconds)) : std::string("null");
    };
    const bool threshold = rule.kind == Alarm::Kind::Above || rule.kind == Alarm::Kind::Below ||
                           rule.kind == Alarm::Kind::Cumulative;
    return std::string("{\"id\": ") + (id ? std::to_string(*id) : "null") +
           ", \"default\": " + (rule.isDefault ? "true" : "false") +
           ", \"sensor\": " + (rule.sensor ? Json::string(sensorName(rule.sensor)) : "null") +
           ", \"kind\": " + Json::string(Alarm::kindName(rule.kind)) +
           ", \"level\": " + Json::string(Alarm::levelName(rule.level)) +
           ", \"threshold\": " + (threshold ? Json::number(rule.threshold) : "null") +
           ", \"inclusive\": " + (rule.inclusive ? "true" : "false") +
           ", \"for\": " + durationOrNull(rule.delay) + ", \"hysteresis\": " + Json::number(rule.hysteresis) +
           ", \"cumulative\": " + durationOrNull(rule.budget) +
           ", \"within\": " + durationOrNull(rule.window) + ", \"silence\": " + durationOrNull(rule.silence) +
           ", \"fault\": " + (rule.faultReadings ? std::to_string(rule.faultReadings) : "null") +
           ", \"reason\": " + (id ? Json::string(reason) : "null") + "}";
}

void writeOut(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw CliError(ExitWriteFailed, "cannot write to standard output: " + errnoText(errno) + ".");
}

ExitCode listRules(const AlarmsLine& line)
{
    allowOnly(line, {"--module"}, 0);
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive, Archive::OpenMode::Read);
    const std::string module = moduleName(line.archive, *record);
    const std::vector<Archive::AlarmRuleEntry> own = record->alarmRules(module);
    std::vector<Alarm::Rule> ownRules;
    for (const Archive::AlarmRuleEntry& entry : own)
        ownRules.push_back(entry.rule);
    std::string out = line.json ? "[" : "";
    const auto add = [&](const Alarm::Rule& rule, std::optional<long long> id, const std::string& reason,
                         const std::string& setAt) {
        if (line.json)
            out += (out.size() > 1 ? ", " : "") + ruleJson(rule, id, reason);
        else
            out += (id ? "#" + std::to_string(*id) : std::string("default")) + "\t" + ruleText(rule) +
                   (id ? "\t" + setAt + "\t" + textField(reason) : std::string()) + "\n";
    };
    for (const Archive::AlarmRuleEntry& entry : own)
        add(entry.rule, entry.id, entry.reason, entry.setAt);
    for (const Alarm::Rule& rule :
         Alarm::rulesInForce(ownRules, Alarm::defaultRules(Archive::latestSettings(*record, module))))
        if (rule.isDefault)
            add(rule, std::nullopt, "", "");
    writeOut(line.json ? out + "]\n" : out);
    return ExitSuccess;
}

ExitCode addRules(const AlarmsLine& line, const std::vector<Alarm::Rule>& rules)
{
    const std::string reason = reasonOf(line);
    line.required("--module");
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive);
    const std::string module = moduleName(line.archive, *record);
    for (const Alarm::Rule& rule : rules) {
        const long long id = record->addAlarmRule(module, rule, reason);
        std::printf("#%lld\t%s\n", id, ruleText(rule).c_str());
    }
    return ExitSuccess;
}

ExitCode setRule(const AlarmsLine& line)
{
    return addRules(line, {ruleOf(line)});
}

ExitCode presetRules(const AlarmsLine& line)
{
    allowOnly(line, {"--module", "--sensor", "--reason"}, 1);
    const int sensor = sensorOf(line.required("--sensor"));
    const std::optional<std::vector<Alarm::Rule>> rules = Alarm::preset(line.operands[0], sensor);
    if (!rules)
        wrongUsage("there is no preset '" + line.operands[0] +
                   "'; the presets are who-fridge, vaccine-fridge, freezer and room.");
    return addRules(line, *rules);
}

long long idOf(const std::string& what, const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long long id = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || id < 1)
        wrongUsage(what + " is a number from 1 on, not '" + text + "'.");
    return id;
}

ExitCode removeRule(const AlarmsLine& line)
{
    allowOnly(line, {"--module", "--reason"}, 1);
    const std::string text =
        line.operands[0].starts_with("#") ? line.operands[0].substr(1) : line.operands[0];
    const long long id = idOf("RULE", text);
    const std::string reason = reasonOf(line);
    line.required("--module");
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive);
    const std::string module = moduleName(line.archive, *record);
    if (!record->removeAlarmRule(module, id, reason))
        throw CliError(ExitNoConnection,
                       "the module '" + module + "' has no rule #" + std::to_string(id) + ".");
    std::printf("#%lld removed\n", id);
    return ExitSuccess;
}

std::string eventText(const Archive::AlarmEvent& event)
{
    std::string out = std::to_string(event.id) + "\t" + textField(event.module) + "\t" +
                      sensorName(event.sensor) + "\t" + Alarm::levelName(event.level) + "\t" +
                      Alarm::kindName(event.kind) + "\t" +
                      (event.threshold ? Json::number(*event.threshold) : "-") + "\t" +
                      moduleTime(event.start) + "\t" + moduleTime(event.raised) + "\t" +
                      (event.cleared    ? moduleTime(*event.cleared)
                       : event.historic ? "unknown"
                                        : "active") +
                      "\t" + (event.extreme ? Json::number(*event.extreme) : "-") + "\t";
    if (event.acknowledgement)
        out += textField(event.acknowledgement->by) + " " + event.acknowledgement->at + " " +
               textField(event.acknowledgement->comment);
    else
        out += "unacknowledged";
    if (event.historic || event.paused)
        out += event.historic ? "\thistoric" : "\tpaused";
    return out + "\n";
}

ExitCode listEvents(const AlarmsLine& line)
{
    allowOnly(line, {"--module"}, 0);
    if (line.active && line.unacknowledged)
        wrongUsage("alarms list takes --active or --unacknowledged, not both.");
    if (!archiveExists(line.archive)) {
        writeOut(line.json ? "[]\n" : "");
        return ExitSuccess;
    }
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive, Archive::OpenMode::Read);
    const std::string module =
        line.archive.module.empty() ? std::string() : moduleName(line.archive, *record);
    std::vector<Archive::AlarmEvent> events = record->alarmEvents(module);
    std::erase_if(events, [&line](const Archive::AlarmEvent& event) {
        return (line.active && !event.active()) || (line.unacknowledged && event.acknowledgement);
    });
    std::string out = line.json ? "[" : "";
    for (const Archive::AlarmEvent& event : events)
        out += line.json ? (out.size() > 1 ? ", " : "") + Alarm::eventJson(event) : eventText(event);
    writeOut(line.json ? out + "]\n" : out);
    return ExitSuccess;
}

ExitCode acknowledge(const AlarmsLine& line)
{
    allowOnly(line, {"--by", "--comment"}, 1);
    const long long id = idOf("ID", line.operands[0]);
    const std::string by = line.required("--by");
    const std::string comment = line.required("--comment");
    if (by.find_first_not_of(" \t") == std::string::npos ||
        comment.find_first_not_of(" \t") == std::string::npos)
        wrongUsage("--by and --comment need a text that is not empty.");
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive);
    switch (record->acknowledgeAlarm(id, by, comment)) {
    case Archive::Acknowledging::NoSuchAlarm:
        throw CliError(ExitNoConnection, "the archive " + archivePath(line.archive) + " holds no alarm " +
                                             std::to_string(id) + ".");
    case Archive::Acknowledging::AlreadyAcknowledged:
        throw CliError(ExitUsage,
                       "alarm " + std::to_string(id) + " was acknowledged already; see alarms list.");
    case Archive::Acknowledging::Done:
        break;
    }
    std::printf("%lld acknowledged\n", id);
    return ExitSuccess;
}

ExitCode pauseAlarms(const AlarmsLine& line)
{
    allowOnly(line, {"--module", "--for", "--reason"}, 0);
    line.required("--module");
    const Alarm::Seconds length = durationOf("--for", line.required("--for"));
    const std::string reason = reasonOf(line);
    requireArchive(line.archive);
    const std::unique_ptr<Archive::Record> record = openArchive(line.archive);
    const std::string module = moduleName(line.archive, *record);
    const ReadingTime::Seconds from = Report::hostClockNow() + Report::newestClockOffset(*record, module);
    record->pauseAlarms(module, from, from + length, reason);
    std::printf("%s: alarms paused from %s to %s\n", module.c_str(), moduleTime(from).c_str(),
                moduleTime(from + length).c_str());
    return ExitSuccess;
}

// Through the channels a watch with these flags would use, so that a new installation can be checked.
ExitCode testChannels(const std::vector<std::string>& words)
{
    const WatchLine watch = parseWatchLine(words, false);
    if (!watch.notify.any())
        wrongUsage("alarms test needs --mail ADDRESS, --command PATH or --escalate-mail ADDRESS.");
    return Notifier(watch.notify).test(watch.archive.module) ? ExitSuccess : ExitNoConnection;
}

} // namespace

const char* alarmsUsage()
{
    return kUsage;
}

ExitCode runAlarms(const std::vector<std::string>& arguments)
{
    if (arguments.size() == 3 && (arguments[2] == "--help" || arguments[2] == "-h")) {
        writeOut(kUsage);
        return ExitSuccess;
    }
    if (arguments.size() >= 3 && arguments[2] == "test")
        return testChannels({arguments.begin() + 3, arguments.end()});
    const AlarmsLine line = parse(arguments);
    if (line.action == "rules")
        return listRules(line);
    if (line.action == "set")
        return setRule(line);
    if (line.action == "preset")
        return presetRules(line);
    if (line.action == "remove")
        return removeRule(line);
    if (line.action == "list")
        return listEvents(line);
    if (line.action == "ack")
        return acknowledge(line);
    if (line.action == "pause")
        return pauseAlarms(line);
    wrongUsage("alarms has no '" + line.action +
               "'; it takes rules, set, preset, remove, list, ack, pause or test.");
}
