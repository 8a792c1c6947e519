#pragma once

#include "archive/readingtime.h"
#include "link/settingsrecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What makes an alarm: a sensor beyond a threshold for a while, too much
// time beyond it within a window, a module that went silent, a broken probe,
// a clock that drifted. Rules are per module; a sensor's rule names T1..T8.
namespace Alarm
{

using Seconds = ReadingTime::Seconds;

enum class Kind { Above, Below, Cumulative, Silence, Fault, Clock };
enum class Level { Warning, Alarm };

inline constexpr int kSensors = 8;
inline constexpr double kLowestThreshold = -273.15;
inline constexpr double kHighestThreshold = 1000;

struct Rule {
    Kind kind = Kind::Above;
    Level level = Level::Alarm;
    // 1..8 for T1..T8; 0 for the module's own kinds (silence, clock).
    int sensor = 0;
    // °C for above, below and cumulative; seconds of clock difference for clock.
    double threshold = 0;
    // At the threshold counts as beyond it (the report's limits do not).
    bool inclusive = false;
    // Cumulative: the time below the threshold counts, not the time above.
    bool cumulativeBelow = false;
    // Above and below: raised once beyond for at least this long.
    Seconds delay = 0;
    // Above and below: cleared at the first reading back inside by at least this margin.
    double hysteresis = 0;
    // Cumulative: raised once the time beyond within the window reaches the budget.
    Seconds budget = 0;
    Seconds window = 0;
    // Silence: raised once no reading came for longer than this.
    Seconds silence = 0;
    // Fault: raised after this many readings in a row that are not numbers.
    int faultReadings = 0;
    // Made from the module's limits, not set by a person.
    bool isDefault = false;

    bool operator==(const Rule&) const = default;
};

const char* kindName(Kind kind);
const char* levelName(Level level);
// In Czech, as the window and the reports show them: "nad mezí", "ALARM".
const char* kindText(Kind kind);
const char* levelText(Level level);
std::optional<Kind> kindNamed(std::string_view name);
std::optional<Level> levelNamed(std::string_view name);

// "90s", "15m", "10h", "30d": a whole positive number and its unit.
std::optional<Seconds> parseDuration(std::string_view text);
// The largest unit that divides it: 600 gives "10m".
std::string durationText(Seconds seconds);

// A threshold as typed: decimal point or comma, within −273.15..1000 °C.
std::optional<double> parseThreshold(std::string_view text);

// A published set of rules for one sensor; none for an unknown name.
std::optional<std::vector<Rule>> preset(std::string_view name, int sensor);
const std::vector<std::string_view>& presetNames();

// How far the module's clock may be from the computer's before a download
// says so, records it in the audit trail and the default clock rule warns.
inline constexpr long long kClockLimitSeconds = 60;

// The rules a module has without rules of its own: above and below the
// limits of T1..T4 in force (none for a sensor whose limits are 0..0 or
// inverted) after ten minutes, cleared half a degree back inside, a
// silence of one hour, and a warning when the clock is off by more than
// kClockLimitSeconds.
std::vector<Rule> defaultRules(const std::optional<SettingsRecord>& settingsInForce);

// The module's own rules, and each default rule that no own rule of the
// same sensor and kind replaces.
std::vector<Rule> rulesInForce(const std::vector<Rule>& own, const std::vector<Rule>& defaults);

} // namespace Alarm
