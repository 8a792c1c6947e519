#include "alarm/alarmrule.h"

#include "chart/localenumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Alarm
{
namespace
{

constexpr std::array<const char*, 6> kKindNames = {"above",   "below", "cumulative",
                                                   "silence", "fault", "clock"};
constexpr std::array<const char*, 2> kLevelNames = {"warning", "alarm"};
// As the window and the reports say them to a person.
constexpr std::array<const char*, 6> kKindTexts = {"nad mezí",   "pod mezí",      "souhrnně mimo mez",
                                                   "bez odečtů", "porucha čidla", "odchylka hodin"};
constexpr std::array<const char*, 2> kLevelTexts = {"VAROVÁNÍ", "ALARM"};

struct Unit {
    char letter;
    Seconds seconds;
};
constexpr std::array<Unit, 4> kUnits = {{{'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}}};

Rule beyond(Kind kind, int sensor, double threshold, Seconds delay, Level level = Level::Alarm)
{
    Rule rule;
    rule.kind = kind;
    rule.sensor = sensor;
    rule.threshold = threshold;
    rule.delay = delay;
    rule.level = level;
    return rule;
}

} // namespace

const char* kindName(Kind kind)
{
    return kKindNames[std::size_t(kind)];
}

const char* levelName(Level level)
{
    return kLevelNames[std::size_t(level)];
}

const char* kindText(Kind kind)
{
    return kKindTexts[std::size_t(kind)];
}

const char* levelText(Level level)
{
    return kLevelTexts[std::size_t(level)];
}

std::optional<Kind> kindNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (name == kKindNames[i])
            return Kind(i);
    return std::nullopt;
}

std::optional<Level> levelNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kLevelNames.size(); ++i)
        if (name == kLevelNames[i])
            return Level(i);
    return std::nullopt;
}

std::optional<Seconds> parseDuration(std::string_view text)
{
    if (text.size() < 2 || text.size() > 12)
        return std::nullopt;
    const char letter = text.back();
    const auto unit =
        std::find_if(kUnits.begin(), kUnits.end(), [letter](const Unit& u) { return u.letter == letter; });
    if (unit == kUnits.end())
        return std::nullopt;
    Seconds count = 0;
    for (const char c : text.substr(0, text.size() - 1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        count = count * 10 + (c - '0');
    }
    // Up to a hundred years: the module's calendar holds no more.
    if (count <= 0 || count > 100 * 366 * 86400ll / unit->seconds)
        return std::nullopt;
    return count * unit->seconds;
}

std::string durationText(Seconds seconds)
{
    for (const Unit& unit : kUnits)
        if (seconds != 0 && seconds % unit.seconds == 0)
            return std::to_string(seconds / unit.seconds) + unit.letter;
    return std::to_string(seconds) + "s";
}

std::optional<double> parseThreshold(std::string_view text)
{
    const std::optional<double> value = LocaleNumber::parseEitherSeparator(text);
    if (!value || !std::isfinite(*value) || *value < kLowestThreshold || *value > kHighestThreshold)
        return std::nullopt;
    return value;
}

const std::vector<std::string_view>& presetNames()
{
    static const std::vector<std::string_view> names = {"who-fridge", "vaccine-fridge", "freezer", "room"};
    return names;
}

std::optional<std::vector<Rule>> preset(std::string_view name, int sensor)
{
    if (name == "who-fridge") {
        Rule freeze = beyond(Kind::Below, sensor, -0.5, 3600);
        freeze.inclusive = true;
        return std::vector<Rule>{beyond(Kind::Above, sensor, 8, 10 * 3600), freeze};
    }
    if (name == "vaccine-fridge")
        return std::vector<Rule>{beyond(Kind::Above, sensor, 8, 3600), beyond(Kind::Below, sensor, 2, 900)};
    if (name == "freezer")
        return std::vector<Rule>{beyond(Kind::Above, sensor, -15, 3600)};
    if (name == "room")
        return std::vector<Rule>{beyond(Kind::Above, sensor, 25, 3600, Level::Warning),
                                 beyond(Kind::Below, sensor, 20, 3600, Level::Warning),
                                 beyond(Kind::Above, sensor, 30, 0), beyond(Kind::Below, sensor, 15, 0)};
    return std::nullopt;
}

std::vector<Rule> defaultRules(const std::optional<SettingsRecord>& settingsInForce)
{
    std::vector<Rule> rules;
    if (settingsInForce) {
        for (int sensor = 1; sensor <= 4; ++sensor) {
            const int low = settingsInForce->limits[std::size_t(2 * (sensor - 1))];
            const int high = settingsInForce->limits[std::size_t(2 * (sensor - 1) + 1)];
            if ((low == 0 && high == 0) || low > high)
                continue;
            for (Rule rule :
                 {beyond(Kind::Above, sensor, high, 600), beyond(Kind::Below, sensor, low, 600)}) {
                rule.hysteresis = 0.5;
                rule.isDefault = true;
                rules.push_back(rule);
            }
        }
    }
    Rule silence;
    silence.kind = Kind::Silence;
    silence.silence = 3600;
    silence.isDefault = true;
    rules.push_back(silence);
    Rule clock;
    clock.kind = Kind::Clock;
    clock.level = Level::Warning;
    clock.threshold = double(kClockLimitSeconds);
    clock.isDefault = true;
    rules.push_back(clock);
    return rules;
}

std::vector<Rule> rulesInForce(const std::vector<Rule>& own, const std::vector<Rule>& defaults)
{
    std::vector<Rule> rules = own;
    for (const Rule& fallback : defaults) {
        const bool replaced = std::any_of(own.begin(), own.end(), [&fallback](const Rule& rule) {
            return rule.sensor == fallback.sensor && rule.kind == fallback.kind;
        });
        if (!replaced)
            rules.push_back(fallback);
    }
    return rules;
}

} // namespace Alarm
