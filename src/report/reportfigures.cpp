#include "report/reportfigures.h"

#include "report/reportnumbers.h"

#include <cstdio>

namespace Report
{

std::string clockDifferenceText(long long seconds)
{
    const std::string sign = seconds > 0 ? "+" : seconds < 0 ? "-" : "";
    const long long magnitude = seconds < 0 ? -seconds : seconds;
    std::string text = sign + std::to_string(magnitude) + " s";
    if (magnitude >= 60)
        text += " (" + durationText(magnitude) + ")";
    return text + (seconds > 0 ? ", modul napřed" : seconds < 0 ? ", modul pozadu" : "");
}

std::string durationText(long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    const long long days = seconds / 86400;
    const int hours = int(seconds / 3600 % 24);
    const int minutes = int(seconds / 60 % 60);
    const int rest = int(seconds % 60);
    char text[64];
    if (days > 0)
        std::snprintf(text, sizeof text, "%lld d %d h %02d min %02d s", days, hours, minutes, rest);
    else if (hours > 0)
        std::snprintf(text, sizeof text, "%d h %02d min %02d s", hours, minutes, rest);
    else if (minutes > 0)
        std::snprintf(text, sizeof text, "%d min %02d s", minutes, rest);
    else
        std::snprintf(text, sizeof text, "%d s", rest);
    return text;
}

namespace
{

enum class Standing { Judged, Unknown, Inverted };

Standing standingOf(const std::optional<Limits>& limits)
{
    if (!limits)
        return Standing::Unknown;
    return limits->inverted() ? Standing::Inverted : Standing::Judged;
}

std::string standingText(Standing standing)
{
    return standing == Standing::Unknown ? "meze neznámé" : "meze obrácené";
}

std::string judgedText(const SensorFigures& sensor)
{
    if (sensor.excursions.empty())
        return "v mezích";
    return "mimo meze: " + std::to_string(sensor.excursions.size()) + "× překročení, celkem " +
           durationText(sensor.excursions.totalSeconds());
}

// Within, or outside, the limits where they judge; the parts of the period
// where they do not are named, since nothing was computed there.
std::string limitsVerdict(const ReportFigures& figures, const SensorFigures& sensor)
{
    std::vector<SettingsSpan> spans = figures.settings;
    if (spans.empty())
        spans.push_back(SettingsSpan{0, 0, 0, {}});
    const std::size_t index = std::size_t(sensor.sensor);
    if (figures.settings.empty())
        spans.front().limits[index] = sensor.limits;
    std::string unjudged;
    bool judged = false, unknown = false, inverted = false;
    for (const SettingsSpan& span : spans) {
        const Standing standing = standingOf(span.limits[index]);
        judged = judged || standing == Standing::Judged;
        unknown = unknown || standing == Standing::Unknown;
        inverted = inverted || standing == Standing::Inverted;
        if (standing != Standing::Judged && spans.size() > 1)
            unjudged += "; " + standingText(standing) + " " + spanDays(span);
    }
    if (!judged && unknown && inverted)
        return "meze neznámé nebo obrácené" + unjudged;
    if (!judged)
        return standingText(unknown ? Standing::Unknown : Standing::Inverted);
    return judgedText(sensor) + unjudged;
}

std::string missingEnds(const ReportFigures& figures)
{
    std::string text;
    for (const Gap& gap : figures.gaps) {
        if (gap.fromPeriodStart && gap.toPeriodEnd)
            text += "; bez záznamu " + durationText(gap.seconds) + " (celé období)";
        else if (gap.fromPeriodStart)
            text += "; bez záznamu " + durationText(gap.seconds) + " na začátku období";
        else if (gap.toPeriodEnd)
            text += "; bez záznamu " + durationText(gap.seconds) + " na konci období";
    }
    return text;
}

std::string dayTime(Seconds time)
{
    return ReadingTime::dateCell(time) + " " + ReadingTime::timeCell(time);
}

} // namespace

std::string verdict(const ReportFigures& figures, const SensorFigures& sensor)
{
    if (sensor.count == 0)
        return "žádné číselné hodnoty";
    if (sensor.sensor >= kLimitedSensors)
        return "bez mezí alarmu" + missingEnds(figures);
    return limitsVerdict(figures, sensor) + missingEnds(figures);
}

std::string limitsText(const std::optional<Limits>& limits)
{
    if (!limits)
        return "meze neznámé";
    const auto number = [](double value) { return ReportNumbers::number(value, ',', -1, "–"); };
    const std::string pair = number(limits->low) + " až " + number(limits->high);
    return limits->inverted() ? "meze obrácené (" + pair + ")" : pair;
}

std::vector<std::string> limitsBySet(const ReportFigures& figures, const SensorFigures& sensor)
{
    if (sensor.sensor >= kLimitedSensors)
        return {"–"};
    if (figures.settings.size() <= 1)
        return {limitsText(sensor.limits)};
    std::vector<std::string> sets;
    for (const SettingsSpan& span : figures.settings)
        sets.push_back(limitsText(span.limits[std::size_t(sensor.sensor)]) + " (" + spanDays(span) + ")");
    return sets;
}

bool limitsJudge(const ReportFigures& figures, const SensorFigures& sensor)
{
    if (sensor.sensor >= kLimitedSensors)
        return false;
    if (figures.settings.empty())
        return sensor.limits && !sensor.limits->inverted();
    for (const SettingsSpan& span : figures.settings)
        if (const std::optional<Limits>& limits = span.limits[std::size_t(sensor.sensor)])
            if (!limits->inverted())
                return true;
    return false;
}

std::string spanDays(const SettingsSpan& span)
{
    return ReadingTime::dateCell(span.from) + "–" + ReadingTime::dateCell(span.to);
}

std::string unknownChangeText(const UnknownChange& change)
{
    return "nastavení změněno mezi " + dayTime(change.after) + " a " + dayTime(change.before);
}

} // namespace Report
