#include "report/reportjson.h"

#include "alarm/alarmeventjson.h"

#include "data/json.h"

namespace Report
{

namespace
{

// The program's one JSON writer, under the short names this file reads best with.
std::string json(double value, int decimals = -1)
{
    return Json::number(value, decimals);
}

std::string jsonString(std::string_view text)
{
    return Json::string(text);
}

std::string timeOrNull(bool known, Seconds time)
{
    return known ? jsonString(ReadingTime::iso(time)) : "null";
}

std::string sensorName(int sensor)
{
    return std::string(1, 'T') + std::to_string(sensor + 1);
}

std::string excursionJson(const Excursion& excursion)
{
    return std::string("{\"kind\": ") +
           (excursion.kind == Excursion::Kind::Below ? "\"below\"" : "\"above\"") +
           ", \"start\": " + jsonString(ReadingTime::iso(excursion.start)) +
           ", \"end\": " + jsonString(ReadingTime::iso(excursion.end)) +
           ", \"seconds\": " + std::to_string(excursion.seconds) +
           ", \"extreme\": " + json(excursion.extreme) + "}";
}

// The excursions are written as their list gives them, between the figures
// before and after them.
void writeFiguresJson(const ReportFigures& figures, const SensorFigures& s, const ReportSink& out)
{
    const bool known = s.count > 0;
    std::string text = "{\"sensor\": " + jsonString(sensorName(s.sensor));
    text += ", \"count\": " + std::to_string(s.count);
    text += ", \"min\": " + (known ? json(s.min) : "null") + ", \"min_at\": " + timeOrNull(known, s.minAt);
    text += ", \"max\": " + (known ? json(s.max) : "null") + ", \"max_at\": " + timeOrNull(known, s.maxAt);
    text += ", \"mean\": " + (known ? json(s.mean, 3) : "null");
    text += ", \"mkt\": " + (s.mkt ? json(*s.mkt, 3) : "null");
    text += ", \"low_limit\": " + (s.limits ? json(s.limits->low) : "null");
    text += ", \"high_limit\": " + (s.limits ? json(s.limits->high) : "null");
    text += ", \"below_low_seconds\": " + std::to_string(s.belowLowSeconds);
    text += ", \"above_high_seconds\": " + std::to_string(s.aboveHighSeconds);
    text += ", \"not_numbers\": " + std::to_string(s.notNumbers);
    out(text + ", \"excursions\": [");
    bool first = true;
    s.excursions.forEach([&](const Excursion& e) {
        out((first ? "" : ", ") + excursionJson(e));
        first = false;
    });
    text = "], \"first\": " + timeOrNull(known, s.first) + ", \"last\": " + timeOrNull(known, s.last);
    out(text + ", \"verdict\": " + jsonString(verdict(figures, s)) + "}");
}

// One set of settings with the part of the period it held: its interval
// (null when the settings did not say) and T1..T4's limits, [low, high] or null.
std::string settingsJson(const SettingsSpan& span)
{
    std::string text = "{\"from\": " + timeOrNull(true, span.from) + ", \"to\": " + timeOrNull(true, span.to);
    text += ", \"interval_seconds\": " +
            (span.intervalSeconds > 0 ? std::to_string(span.intervalSeconds) : "null");
    text += ", \"limits\": {";
    for (int sensor = 0; sensor < kLimitedSensors; ++sensor) {
        const std::optional<Limits>& limits = span.limits[std::size_t(sensor)];
        text += std::string(sensor ? ", " : "") + jsonString(sensorName(sensor)) + ": " +
                (limits ? "[" + json(limits->low) + ", " + json(limits->high) + "]" : "null");
    }
    return text + "}}";
}

const char* sourceName(ReportFigures::IntervalSource source)
{
    switch (source) {
    case ReportFigures::IntervalSource::Settings:
        return "\"settings\"";
    case ReportFigures::IntervalSource::MedianSpacing:
        return "\"median_spacing\"";
    case ReportFigures::IntervalSource::Unknown:
        break;
    }
    return "null";
}

} // namespace

void writeReportJson(const ReportFigures& figures, const ReportSink& out)
{
    std::string text = "{\"module\": " + jsonString(figures.module);
    text += ", \"from\": " + timeOrNull(figures.from.has_value(), figures.from.value_or(0));
    text += ", \"to\": " + timeOrNull(figures.to.has_value(), figures.to.value_or(0));
    out(text + ", \"sensors\": [");
    for (std::size_t i = 0; i < figures.sensors.size(); ++i) {
        if (i)
            out(", ");
        writeFiguresJson(figures, figures.sensors[i], out);
    }
    text = "], \"gaps\": [";
    for (std::size_t i = 0; i < figures.gaps.size(); ++i) {
        const Gap& gap = figures.gaps[i];
        text += std::string(i ? ", " : "") + "{\"after\": " + timeOrNull(!gap.fromPeriodStart, gap.after) +
                ", \"before\": " + timeOrNull(!gap.toPeriodEnd, gap.before) +
                ", \"seconds\": " + std::to_string(gap.seconds) + "}";
    }
    text += "], \"settings\": [";
    for (std::size_t i = 0; i < figures.settings.size(); ++i)
        text += (i ? ", " : "") + settingsJson(figures.settings[i]);
    text += "], \"settings_changed_between\": [";
    for (std::size_t i = 0; i < figures.unknownChanges.size(); ++i)
        text += std::string(i ? ", " : "") +
                "{\"after\": " + timeOrNull(true, figures.unknownChanges[i].after) +
                ", \"before\": " + timeOrNull(true, figures.unknownChanges[i].before) + "}";
    text += "], \"rows\": " + std::to_string(figures.rows);
    if (figures.conflicts)
        text += ", \"conflicts\": " + std::to_string(*figures.conflicts);
    if (figures.conflicts)
        text += ", \"largest_clock_difference_seconds\": " +
                (figures.largestClockDifference ? std::to_string(*figures.largestClockDifference) : "null");
    if (figures.chainHead)
        text += ", \"chain_head\": " + Json::string(*figures.chainHead) +
                ", \"chain_problem\": " + Json::stringOrNull(figures.chainProblem);
    if (figures.alarms) {
        text += ", \"alarms\": [";
        for (std::size_t i = 0; i < figures.alarms->size(); ++i)
            text += (i ? ", " : "") + Alarm::eventJson((*figures.alarms)[i]);
        text += "]";
    }
    text += ", \"interval_seconds\": " +
            (figures.intervalSeconds > 0 ? std::to_string(figures.intervalSeconds) : "null");
    out(text + ", \"interval_source\": " + sourceName(figures.intervalSource) + "}\n");
}

std::string reportJson(const ReportFigures& figures)
{
    return gathered([&](const ReportSink& out) { writeReportJson(figures, out); });
}

} // namespace Report
