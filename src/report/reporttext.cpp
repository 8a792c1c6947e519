#include "report/reporttext.h"

#include "report/reportalarms.h"

#include "report/reportnumbers.h"
#include "report/textcolumns.h"

namespace Report
{

namespace
{

std::string number(double value, int decimals = -1)
{
    return ReportNumbers::number(value, ',', decimals, "–");
}

std::string sensorName(int sensor)
{
    return std::string(1, 'T') + std::to_string(sensor + 1);
}

// Each set's interval with its days, when the sets of the period differ in it.
std::string intervalsBySpan(const ReportFigures& figures)
{
    std::string text;
    for (const SettingsSpan& span : figures.settings)
        text +=
            (text.empty() ? "" : ", ") + std::to_string(span.intervalSeconds) + " s (" + spanDays(span) + ")";
    return text + " (z nastavení modulu)";
}

std::string intervalLine(const ReportFigures& figures)
{
    switch (figures.intervalSource) {
    case ReportFigures::IntervalSource::Settings:
        if (figures.intervalSeconds <= 0)
            return intervalsBySpan(figures);
        return std::to_string(figures.intervalSeconds) + " s (z nastavení modulu)";
    case ReportFigures::IntervalSource::MedianSpacing:
        return std::to_string(figures.intervalSeconds) +
               " s (medián rozestupů záznamů, nastavení modulu neznámé)";
    case ReportFigures::IntervalSource::Unknown:
        break;
    }
    return "neznámý (doby mimo meze a mezery nelze určit)";
}

std::string header(const ReportFigures& figures)
{
    std::string text = "Zpráva o teplotách\nModul: " + figures.module + "\n";
    // An end left open takes its time from the readings; with none in the
    // period, that end stays unsaid.
    if (figures.from && figures.to)
        text += "Období: " + tableTime(*figures.from) + " – " + tableTime(*figures.to) + "\n";
    else if (figures.from)
        text += "Období: od " + tableTime(*figures.from) + "\n";
    else if (figures.to)
        text += "Období: do " + tableTime(*figures.to) + "\n";
    else
        text += "Období: celý záznam\n";
    text += "Interval záznamu: " + intervalLine(figures) + "\n";
    if (figures.settings.size() > 1)
        text += "Nastavení se v období měnilo: meze a interval platí každé po své dny.\n";
    for (const UnknownChange& change : figures.unknownChanges)
        text += "Pozor: " + unknownChangeText(change) + " (přesná doba změny není známa).\n";
    text += "Záznamů v období: " + std::to_string(figures.rows) + "\n";
    if (figures.conflicts)
        text += "Konfliktů v období: " + std::to_string(*figures.conflicts) + "\n";
    if (figures.largestClockDifference)
        text += "Největší zaznamenaná odchylka hodin modulu: " +
                clockDifferenceText(*figures.largestClockDifference) + "\n";
    if (figures.chainHead)
        text +=
            "Auditní záznam, hlava řetězce: " + (figures.chainHead->empty() ? "žádná" : *figures.chainHead) +
            "\n";
    if (figures.chainProblem)
        text += "Pozor: auditní záznam archivu není neporušený: " + *figures.chainProblem + "\n";
    return text;
}

// The limits column: each set with its days when the settings changed.
std::string limitsCell(const ReportFigures& figures, const SensorFigures& s)
{
    std::string text;
    for (const std::string& set : limitsBySet(figures, s))
        text += (text.empty() ? "" : "; ") + set;
    return text;
}

std::vector<std::string> figuresRow(const ReportFigures& figures, const SensorFigures& s)
{
    if (s.count == 0)
        return {sensorName(s.sensor),        "0", "–", "–", "–", "–", "–", "–", "–", "–", "–",
                std::to_string(s.notNumbers)};
    const std::string limits = limitsCell(figures, s);
    const bool judging = limitsJudge(figures, s);
    return {sensorName(s.sensor),
            std::to_string(s.count),
            number(s.min),
            tableTime(s.minAt),
            number(s.max),
            tableTime(s.maxAt),
            number(s.mean, 2),
            s.mkt ? number(*s.mkt, 2) : "–",
            limits,
            judging ? durationText(s.belowLowSeconds) : "–",
            judging ? durationText(s.aboveHighSeconds) : "–",
            std::to_string(s.notNumbers)};
}

std::string figuresTable(const ReportFigures& figures)
{
    TextColumns table;
    table.addRow({"Čidlo", "Počet", "Min", "Čas min", "Max", "Čas max", "Průměr", "MKT", "Meze", "Pod min",
                  "Nad max", "Nečísla"});
    for (const SensorFigures& s : figures.sensors)
        table.addRow(figuresRow(figures, s));
    TextColumns verdicts;
    for (const SensorFigures& s : figures.sensors)
        verdicts.addRow({sensorName(s.sensor) + ":", verdict(figures, s)});
    return table.text() + "\nHodnocení:\n" + verdicts.text("  ");
}

std::vector<std::string> excursionCells(const SensorFigures& s, const Excursion& e)
{
    return {sensorName(s.sensor), e.kind == Excursion::Kind::Below ? "pod min" : "nad max",
            tableTime(e.start) + " – " + tableTime(e.end), durationText(e.seconds),
            "extrém " + number(e.extreme)};
}

// Laid out in columns as they come from their lists: one pass finds the
// widths, the second writes.
void writeExcursions(const ReportFigures& figures, const ReportSink& out)
{
    if (!figures.limitsKnown) {
        out("Meze alarmu nejsou známy (nastavení modulu nebylo načteno).\n");
        return;
    }
    TextColumns::Widths widths;
    bool any = false;
    for (const SensorFigures& s : figures.sensors) {
        any = any || !s.excursions.empty();
        s.excursions.forEach([&](const Excursion& e) { widths.widen(excursionCells(s, e)); });
    }
    if (!any) {
        out("Překročení mezí: žádné\n");
        return;
    }
    out("Překročení mezí:\n");
    for (const SensorFigures& s : figures.sensors)
        s.excursions.forEach([&](const Excursion& e) { out(widths.line(excursionCells(s, e), "  ")); });
}

std::string gapsText(const ReportFigures& figures)
{
    if (figures.intervalSource == ReportFigures::IntervalSource::Unknown)
        return "Mezery v záznamu: nelze určit\n";
    TextColumns table;
    for (const Gap& gap : figures.gaps)
        table.addRow({tableTime(gap.after) + (gap.fromPeriodStart ? " (začátek období)" : "") + " – " +
                          tableTime(gap.before) + (gap.toPeriodEnd ? " (konec období)" : ""),
                      durationText(gap.seconds)});
    const std::string rows = table.text("  ");
    return "Mezery v záznamu:" + (rows.empty() ? std::string(" žádné\n") : "\n" + rows);
}

std::string alarmsText(const std::vector<Archive::AlarmEvent>& alarms)
{
    TextColumns table;
    for (const Archive::AlarmEvent& alarm : alarms)
        table.addRow({"č. " + std::to_string(alarm.id), alarmWhat(alarm),
                      tableTime(alarm.start) + " – " +
                          (alarm.cleared ? tableTime(*alarm.cleared) : alarmEndText(alarm)),
                      acknowledgementText(alarm)});
    const std::string rows = table.text("  ");
    return "Alarmy:" + (rows.empty() ? std::string(" žádné\n") : "\n" + rows);
}

} // namespace

std::string tableTime(Seconds time)
{
    return ReadingTime::dateCell(time) + " " + ReadingTime::timeCell(time);
}

void writeReportText(const ReportFigures& figures, const ReportSink& out)
{
    out(header(figures) + "\n");
    if (figures.rows == 0) {
        out("V zadaném období nejsou žádné záznamy.\n");
    } else if (figures.sensors.empty()) {
        out("Žádné čidlo nemá v období hodnoty.\n");
    } else {
        out(figuresTable(figures) + "\n");
        writeExcursions(figures, out);
        out("\n" + gapsText(figures));
    }
    // A period without readings may be just when a silence alarm was on.
    if (figures.alarms)
        out("\n" + alarmsText(*figures.alarms));
}

std::string reportText(const ReportFigures& figures)
{
    return gathered([&](const ReportSink& out) { writeReportText(figures, out); });
}

} // namespace Report
