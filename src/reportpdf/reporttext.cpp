#include "reportpdf/reporttext.h"

#include <QStringList>
#include <utility>

#include <QLocale>
#include <cmath>

namespace ReportText
{

QString number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("–");
    // Two decimals, the second only when it is not zero; no "−0".
    QString text = QLocale(QLocale::Czech).toString(value == 0 ? 0.0 : value, 'f', 2);
    if (text.size() > 3 && text.endsWith(u'0') && text[text.size() - 3] == u',')
        text.chop(1);
    if (text == QStringLiteral("-0,0"))
        text = QStringLiteral("0,0");
    return text.replace(u'-', QChar(0x2212));
}

QString celsius(double value)
{
    return number(value) + QStringLiteral(" °C");
}

QString time(Report::Seconds time)
{
    return QString::fromStdString(ReadingTime::dateCell(time) + ' ' + ReadingTime::timeCell(time));
}

QString duration(long long seconds)
{
    return QString::fromStdString(Report::durationText(seconds));
}

QString sensorName(int sensor)
{
    return QStringLiteral("T%1").arg(sensor + 1);
}

QString limits(const Report::SensorFigures& sensor)
{
    if (!sensor.limits)
        return QStringLiteral("neznámé");
    return QStringLiteral("%1 až %2 °C").arg(number(sensor.limits->low), number(sensor.limits->high));
}

QString intervalText(const Report::ReportFigures& figures)
{
    switch (figures.intervalSource) {
    case Report::ReportFigures::IntervalSource::Settings:
        return QStringLiteral("%1 s (z nastavení modulu)").arg(figures.intervalSeconds);
    case Report::ReportFigures::IntervalSource::MedianSpacing:
        return QStringLiteral("%1 s (medián rozestupů odečtů)").arg(figures.intervalSeconds);
    case Report::ReportFigures::IntervalSource::Unknown:
        break;
    }
    return QStringLiteral("neznámý");
}

QString period(const Report::ReportFigures& figures)
{
    if (figures.from && figures.to)
        return QStringLiteral("%1 – %2").arg(time(*figures.from), time(*figures.to));
    if (figures.from)
        return QStringLiteral("od %1").arg(time(*figures.from));
    if (figures.to)
        return QStringLiteral("do %1").arg(time(*figures.to));
    return QStringLiteral("celý záznam");
}

// A person's text in lines of at most `width` characters, broken between
// words where it can: a comment in a report is printed whole.
QString wrappedWords(const QString& text, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (QString word : paragraph.split(u' ')) {
            while (word.size() > width) {
                if (!line.isEmpty())
                    lines.append(std::exchange(line, QString()));
                lines.append(word.left(width));
                word.remove(0, width);
            }
            if (!line.isEmpty() && line.size() + 1 + word.size() > width)
                lines.append(std::exchange(line, QString()));
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

} // namespace ReportText
