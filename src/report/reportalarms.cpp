#include "report/reportalarms.h"

#include "report/reportnumbers.h"

namespace Report
{

std::vector<Archive::AlarmEvent> alarmsOfPeriod(Archive::Record& record, const std::string& module,
                                                const Archive::Period& period)
{
    std::vector<Archive::AlarmEvent> touching;
    for (Archive::AlarmEvent& event : record.alarmEvents(module))
        if (event.start <= period.to && event.cleared.value_or(event.raised) >= period.from)
            touching.push_back(std::move(event));
    return touching;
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
