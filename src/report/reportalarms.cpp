#include "report/reportalarms.h"

#include "report/reportnumbers.h"

#include <limits>

namespace Report
{

std::vector<Archive::AlarmEvent> alarmsOfPeriod(Archive::Record& record, const std::string& module,
                                                const Archive::Period& period)
{
    std::vector<Archive::AlarmEvent> touching;
    for (Archive::AlarmEvent& event : record.alarmEvents(module)) {
        // One still on lasts into every later period; an old one whose end is not known, to its raising.
        const ReadingTime::Seconds end = event.active() ? std::numeric_limits<ReadingTime::Seconds>::max()
                                                        : event.cleared.value_or(event.raised);
        if (event.start <= period.to && end >= period.from)
            touching.push_back(std::move(event));
    }
    return touching;
}

std::string alarmEndText(const Archive::AlarmEvent& event)
{
    return event.active() ? "trvá" : "konec neznámý";
}

std::string alarmWhat(const Archive::AlarmEvent& event)
{
    std::string text = std::string(Alarm::levelText(event.level)) + " ";
    if (event.sensor)
        text += "T" + std::to_string(event.sensor) + " ";
    text += Alarm::kindText(event.kind);
    if (event.threshold)
        text += " " + ReportNumbers::number(*event.threshold, ',', -1, "?") +
                (event.kind == Alarm::Kind::Clock ? " s" : " °C");
    return text;
}

std::string acknowledgementText(const Archive::AlarmEvent& event)
{
    if (!event.acknowledgement)
        return event.paused ? "nepotvrzen (v přestávce)" : "nepotvrzen";
    return event.acknowledgement->by + " " + event.acknowledgement->at + ": " +
           event.acknowledgement->comment;
}

} // namespace Report
