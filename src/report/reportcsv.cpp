#include "report/reportcsv.h"

#include "report/reportnumbers.h"

namespace Report
{

namespace
{

std::string number(double value, int decimals = -1)
{
    return ReportNumbers::number(value, ',', decimals, "");
}

std::string sensorRow(const ReportFigures& figures, const SensorFigures& s)
{
    const bool known = s.count > 0;
    const auto time = [known](Seconds at) { return known ? ReadingTime::iso(at) : std::string(); };
    std::string row =
        std::string(1, 'T') + std::to_string(s.sensor + 1) + ";" + std::to_string(s.count) + ";";
    row += (known ? number(s.min) : "") + ";" + time(s.minAt) + ";";
    row += (known ? number(s.max) : "") + ";" + time(s.maxAt) + ";";
    row += (known ? number(s.mean, 3) : "") + ";" + (s.mkt ? number(*s.mkt, 3) : "") + ";";
    row += (s.limits ? number(s.limits->low) : "") + ";" + (s.limits ? number(s.limits->high) : "") + ";";
    row += std::to_string(s.belowLowSeconds) + ";" + std::to_string(s.aboveHighSeconds) + ";";
    row += std::to_string(s.notNumbers) + ";" + std::to_string(s.excursions.size()) + ";";
    return row + time(s.first) + ";" + time(s.last) + ";" + verdict(figures, s) + "\n";
}

void writeExcursionRows(const ReportFigures& figures, const ReportSink& out)
{
    out("sensor;kind;start;end;seconds;extreme\n");
    for (const SensorFigures& s : figures.sensors)
        s.excursions.forEach([&](const Excursion& e) {
            out(std::string(1, 'T') + std::to_string(s.sensor + 1) +
                (e.kind == Excursion::Kind::Below ? ";below;" : ";above;") + ReadingTime::iso(e.start) + ";" +
                ReadingTime::iso(e.end) + ";" + std::to_string(e.seconds) + ";" + number(e.extreme) + "\n");
        });
}

// A person's text as one cell: quoted when it holds the separator, a quote or a line break.
std::string csvText(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string alarmRow(const Archive::AlarmEvent& alarm)
{
    const auto optional = [](std::optional<double> value) { return value ? number(*value) : std::string(); };
    const std::optional<Archive::AlarmAcknowledgement>& ack = alarm.acknowledgement;
    return std::to_string(alarm.id) + ";" + Alarm::levelName(alarm.level) + ";" +
           (alarm.sensor ? "T" + std::to_string(alarm.sensor) : std::string()) + ";" +
           Alarm::kindName(alarm.kind) + ";" + optional(alarm.threshold) + ";" +
           ReadingTime::iso(alarm.start) + ";" + ReadingTime::iso(alarm.raised) + ";" +
           (alarm.cleared ? ReadingTime::iso(*alarm.cleared) : "") + ";" + optional(alarm.extreme) + ";" +
           (ack ? csvText(ack->by) : "") + ";" + (ack ? ack->at : "") + ";" +
           (ack ? csvText(ack->comment) : "") + "\n";
}

} // namespace

void writeReportCsv(const ReportFigures& figures, const ReportSink& out)
{
    std::string text = "sensor;count;min;min_at;max;max_at;mean;mkt;low_limit;high_limit;below_low_seconds;"
                       "above_high_seconds;not_numbers;excursions;first;last;verdict\n";
    for (const SensorFigures& s : figures.sensors)
        text += sensorRow(figures, s);
    out(text + "\n");
    writeExcursionRows(figures, out);
    text = "\nafter;before;seconds\n";
    for (const Gap& gap : figures.gaps)
        text += (gap.fromPeriodStart ? "" : ReadingTime::iso(gap.after)) + ";" +
                (gap.toPeriodEnd ? "" : ReadingTime::iso(gap.before)) + ";" + std::to_string(gap.seconds) +
                "\n";
    if (figures.chainHead)
        text += "\nlargest_clock_difference_seconds;chain_head;chain_problem\n" +
                (figures.largestClockDifference ? std::to_string(*figures.largestClockDifference) : "") +
                ";" + *figures.chainHead + ";" + figures.chainProblem.value_or("") + "\n";
    if (figures.alarms) {
        text += "\nalarm;level;sensor;kind;threshold;start;raised;cleared;extreme;acknowledged_by;"
                "acknowledged_at;comment\n";
        for (const Archive::AlarmEvent& alarm : *figures.alarms)
            text += alarmRow(alarm);
    }
    out(text);
}

std::string reportCsv(const ReportFigures& figures)
{
    return gathered([&](const ReportSink& out) { writeReportCsv(figures, out); });
}

} // namespace Report
