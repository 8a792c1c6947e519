#include "reportpdf/reportpdfwriter.h"

#include "data/filebytes.h"
#include "report/reportalarms.h"
#include "reportpdf/auditblocks.h"
#include "reportpdf/pageflow.h"
#include "reportpdf/reportdata.h"
#include "reportpdf/reporttable.h"
#include "reportpdf/reporttext.h"
#include "reportpdf/sensorchart.h"

#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace ReportText;

namespace
{

constexpr int kResolution = 300;
// A sensor whose readings hover at a limit crosses it thousands of times a
// month: the PDF lists the longest ones in the order of time and counts the
// rest; the figures table holds the totals, kestrova-cli report every one.
constexpr std::size_t kListedGaps = 60;

QStringList moreRow(std::size_t more, const QString& what)
{
    return {QStringLiteral("… a %1 dalších %2").arg(more).arg(what)};
}

std::vector<const Report::SensorFigures*> chosen(const Report::ReportFigures& figures,
                                                 const std::vector<int>& sensors)
{
    std::vector<const Report::SensorFigures*> shown;
    for (const Report::SensorFigures& sensor : figures.sensors)
        if (sensors.empty() || std::find(sensors.begin(), sensors.end(), sensor.sensor) != sensors.end())
            shown.push_back(&sensor);
    return shown;
}

void header(PageFlow& flow, const ReportData& data)
{
    const Report::ReportFigures& f = data.figures;
    flow.line(QStringLiteral("Zpráva o teplotách za období"), PageFlow::font(16, true), flow.mm(3));
    const QFont font = PageFlow::font(10);
    flow.line(QStringLiteral("Modul: %1").arg(QString::fromStdString(f.module)), font);
    flow.line(QStringLiteral("Období: %1").arg(period(f)), font);
    flow.line(QStringLiteral("Vytvořeno: %1").arg(QString::fromStdString(data.madeAt)), font);
    flow.line(QStringLiteral("Interval měření: %1").arg(intervalText(f)), font);
    flow.line(QStringLiteral("Řádků s odečty: %1").arg(f.rows), font, flow.mm(2));
    if (f.largestClockDifference)
        flow.line(QStringLiteral("Největší zaznamenaná odchylka hodin modulu: %1")
                      .arg(QString::fromStdString(Report::clockDifferenceText(*f.largestClockDifference))),
                  font, flow.mm(2));
    if (f.chainProblem)
        flow.line(QStringLiteral("Pozor: auditní záznam archivu není neporušený: %1")
                      .arg(QString::fromStdString(*f.chainProblem)),
                  PageFlow::font(10, true), flow.mm(2));
    if (data.signature)
        signatureBlock(flow, *data.signature);
    if (f.rows == 0)
        flow.line(QStringLiteral("V zadaném období nejsou žádné odečty."), PageFlow::font(10, true),
                  flow.mm(2));
    if (!f.limitsKnown)
        flow.line(QStringLiteral("Meze alarmu nejsou známé: překročení mezí nelze posoudit."), font,
                  flow.mm(2));
    if (f.settings.size() > 1)
        flow.line(QStringLiteral("Nastavení se v období měnilo: meze a interval platí každé po své dny."),
                  font, flow.mm(2));
    for (const Report::UnknownChange& change : f.unknownChanges)
        flow.line(QStringLiteral("Pozor: %1 (přesná doba změny není známa).")
                      .arg(QString::fromStdString(Report::unknownChangeText(change))),
                  PageFlow::font(10, true), flow.mm(2));
}

// The limits column: one set, or each set with its days on a line of its own.
QString limitsCell(const Report::ReportFigures& figures, const Report::SensorFigures& s)
{
    QStringList sets;
    for (const std::string& set : Report::limitsBySet(figures, s))
        sets.append(QString::fromStdString(set));
    return sets.join(u'\n');
}

QStringList figuresRow(const Report::ReportFigures& figures, const Report::SensorFigures& s)
{
    if (!s.hasReadings())
        return {sensorName(s.sensor),   QStringLiteral("0"), QStringLiteral("–"),
                QStringLiteral("–"),    QStringLiteral("–"), QStringLiteral("–"),
                limitsCell(figures, s), QStringLiteral("–"), QString::number(s.notNumbers)};
    const bool limited = Report::limitsJudge(figures, s);
    return {sensorName(s.sensor),
            QString::number(s.count),
            celsius(s.min) + u'\n' + time(s.minAt),
            celsius(s.max) + u'\n' + time(s.maxAt),
            celsius(s.mean),
            s.mkt ? celsius(*s.mkt) : QStringLiteral("–"),
            limitsCell(figures, s),
            limited ? QStringLiteral("pod: %1\nnad: %2")
                          .arg(duration(s.belowLowSeconds), duration(s.aboveHighSeconds))
                    : QStringLiteral("–"),
            QString::number(s.notNumbers)};
}

void figuresTable(PageFlow& flow, const Report::ReportFigures& figures,
                  const std::vector<const Report::SensorFigures*>& sensors)
{
    flow.heading(QStringLiteral("Souhrn"), 12, flow.mm(12));
    ReportTable table{{{QStringLiteral("Čidlo"), 0.06},
                       {QStringLiteral("Počet"), 0.07, true},
                       {QStringLiteral("Minimum"), 0.14},
                       {QStringLiteral("Maximum"), 0.14},
                       {QStringLiteral("Průměr"), 0.09, true},
                       {QStringLiteral("MKT"), 0.09, true},
                       {QStringLiteral("Meze"), 0.12},
                       {QStringLiteral("Mimo meze"), 0.22},
                       {QStringLiteral("Nečísla"), 0.07, true}},
                      {}};
    for (const Report::SensorFigures* sensor : sensors)
        table.rows.push_back(figuresRow(figures, *sensor));
    table.draw(flow);
    flow.advance(flow.mm(2));
    flow.heading(QStringLiteral("Verdikt"), 12, flow.mm(8));
    for (const Report::SensorFigures* sensor : sensors)
        flow.line(QStringLiteral("%1: %2").arg(sensorName(sensor->sensor),
                                               QString::fromStdString(Report::verdict(figures, *sensor))),
                  PageFlow::font(9));
    flow.line(QStringLiteral("MKT: střední kinetická teplota (ΔH/R = 10 000 K)."), PageFlow::font(7),
              flow.mm(3));
}

void excursionsTable(PageFlow& flow, const std::vector<const Report::SensorFigures*>& sensors)
{
    flow.heading(QStringLiteral("Překročení mezí"), 12, flow.mm(12));
    ReportTable table{{{QStringLiteral("Čidlo"), 0.08},
                       {QStringLiteral("Druh"), 0.16},
                       {QStringLiteral("Začátek"), 0.2},
                       {QStringLiteral("Konec"), 0.2},
                       {QStringLiteral("Trvání"), 0.18, true},
                       {QStringLiteral("Extrém"), 0.18, true}},
                      {}};
    for (const Report::SensorFigures* sensor : sensors) {
        const std::vector<Report::Excursion> longest = sensor->excursions.longestInTimeOrder();
        const std::size_t listed = longest.size();
        for (const Report::Excursion& e : longest) {
            table.rows.push_back({sensorName(sensor->sensor),
                                  e.kind == Report::Excursion::Kind::Below ? QStringLiteral("pod minimem")
                                                                           : QStringLiteral("nad maximem"),
                                  time(e.start), time(e.end), duration(e.seconds), celsius(e.extreme)});
        }
        if (sensor->excursions.size() > listed)
            table.rows.push_back(moreRow(
                sensor->excursions.size() - listed,
                QStringLiteral("kratších překročení %1 (celkem v souhrnu)").arg(sensorName(sensor->sensor))));
    }
    if (table.rows.empty())
        flow.line(QStringLiteral("Žádná překročení mezí."), PageFlow::font(9), flow.mm(3));
    else
        table.draw(flow);
    flow.advance(flow.mm(3));
}

void gapsTable(PageFlow& flow, const std::vector<Report::Gap>& gaps)
{
    flow.heading(QStringLiteral("Mezery v záznamu"), 12, flow.mm(12));
    ReportTable table{{{QStringLiteral("Poslední odečet před mezerou"), 0.35},
                       {QStringLiteral("První odečet po mezeře"), 0.35},
                       {QStringLiteral("Trvání"), 0.3, true}},
                      {}};
    const std::size_t listed = std::min(gaps.size(), kListedGaps);
    for (std::size_t i = 0; i < listed; ++i)
        table.rows.push_back(
            {gaps[i].fromPeriodStart ? QStringLiteral("začátek období %1").arg(time(gaps[i].after))
                                     : time(gaps[i].after),
             gaps[i].toPeriodEnd ? QStringLiteral("konec období %1").arg(time(gaps[i].before))
                                 : time(gaps[i].before),
             duration(gaps[i].seconds)});
    if (gaps.size() > listed)
        table.rows.push_back({QStringLiteral("… a %1 dalších mezer").arg(gaps.size() - listed)});
    if (table.rows.empty())
        flow.line(QStringLiteral("Žádné mezery v záznamu."), PageFlow::font(9), flow.mm(3));
    else
        table.draw(flow);
    flow.advance(flow.mm(3));
}

// The alarms of the period as the archive holds them, each with who
// acknowledged it, when, and what they wrote, whole, on a line of its own.
void alarmsTable(PageFlow& flow, const std::vector<Archive::AlarmEvent>& alarms)
{
    constexpr int kCommentCharacters = 110;
    flow.heading(QStringLiteral("Alarmy"), 12, flow.mm(12));
    ReportTable table{{{QStringLiteral("Č."), 0.06, true},
                       {QStringLiteral("Alarm"), 0.3},
                       {QStringLiteral("Od"), 0.17},
                       {QStringLiteral("Do"), 0.17},
                       {QStringLiteral("Potvrzení"), 0.3}},
                      {}};
    for (const Archive::AlarmEvent& alarm : alarms) {
        const std::optional<Archive::AlarmAcknowledgement>& ack = alarm.acknowledgement;
        table.rows.push_back(
            {QString::number(alarm.id), QString::fromStdString(Report::alarmWhat(alarm)), time(alarm.start),
             alarm.cleared ? time(*alarm.cleared) : QString::fromStdString(Report::alarmEndText(alarm)),
             ack ? QString::fromStdString(ack->by + "\n" + ack->at)
                 : QString::fromStdString(Report::acknowledgementText(alarm))});
        if (ack)
            table.rows.push_back({wrappedWords(
                QStringLiteral("Komentář: ") + QString::fromStdString(ack->comment), kCommentCharacters)});
    }
    if (table.rows.empty())
        flow.line(QStringLiteral("Žádné alarmy v období."), PageFlow::font(9), flow.mm(3));
    else
        table.draw(flow);
    flow.advance(flow.mm(3));
}

void charts(PageFlow& flow, const ReportData& data, const std::vector<const Report::SensorFigures*>& sensors)
{
    const double height = flow.mm(75);
    for (const Report::SensorFigures* sensor : sensors) {
        if (!sensor->hasReadings())
            continue;
        flow.heading(QStringLiteral("Průběh %1").arg(sensorName(sensor->sensor)), 11, height);
        const QRectF frame(flow.area().left(), flow.y(), flow.area().width(), height);
        drawSensorChart(flow.painter(), frame, data.envelope, *sensor, data.figures.gaps);
        flow.advance(height + flow.mm(4));
    }
}

} // namespace

QString writeReportPdf(const ReportData& data, const std::vector<int>& sensors, const QString& fileName)
{
    std::optional<FileBytes::Device> file;
    try {
        file.emplace(fileName);
    } catch (const std::runtime_error& error) {
        return QString::fromStdString(error.what());
    }
    QPdfWriter writer(&*file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(kResolution);
    writer.setTitle(
        QStringLiteral("Zpráva o teplotách – %1").arg(QString::fromStdString(data.figures.module)));
    writer.setCreator(QStringLiteral("Kestrova"));
    QPainter painter(&writer);
    const std::string& head = data.figures.chainHead.value_or(std::string());
    PageFlow flow(writer, painter,
                  QStringLiteral("Kestrova – zpráva o teplotách, modul %1")
                      .arg(QString::fromStdString(data.figures.module)),
                  head.empty()
                      ? QString()
                      : QStringLiteral("Hlava auditního záznamu: %1").arg(QString::fromStdString(head)));
    const std::vector<const Report::SensorFigures*> shown = chosen(data.figures, sensors);
    header(flow, data);
    if (!shown.empty())
        figuresTable(flow, data.figures, shown);
    excursionsTable(flow, shown);
    gapsTable(flow, data.figures.gaps);
    if (data.figures.alarms)
        alarmsTable(flow, *data.figures.alarms);
    charts(flow, data, shown);
    if (data.auditEntries)
        auditTable(flow, *data.auditEntries);
    flow.finish();
    painter.end();
    try {
        file->finish();
    } catch (const std::runtime_error& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}
