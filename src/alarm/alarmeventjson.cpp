#include "alarm/alarmeventjson.h"

#include "data/json.h"

namespace Alarm
{

std::string eventJson(const Archive::AlarmEvent& event)
{
    std::string out =
        "{\"id\": " + std::to_string(event.id) + ", \"module\": " + Json::string(event.module) +
        ", \"sensor\": " + (event.sensor ? Json::string("T" + std::to_string(event.sensor)) : "null") +
        ", \"level\": " + Json::string(Alarm::levelName(event.level)) +
        ", \"kind\": " + Json::string(Alarm::kindName(event.kind)) +
        ", \"threshold\": " + (event.threshold ? Json::number(*event.threshold) : "null") +
        ", \"start\": " + Json::string(ReadingTime::iso(event.start)) +
        ", \"raised\": " + Json::string(ReadingTime::iso(event.raised)) +
        ", \"cleared\": " + (event.cleared ? Json::string(ReadingTime::iso(*event.cleared)) : "null") +
        ", \"extreme\": " + (event.extreme ? Json::number(*event.extreme) : "null") + ", \"acknowledged\": ";
    if (event.acknowledgement)
        out += "{\"by\": " + Json::string(event.acknowledgement->by) +
               ", \"at\": " + Json::string(event.acknowledgement->at) +
               ", \"comment\": " + Json::string(event.acknowledgement->comment) + "}";
    else
        out += "null";
    return out + ", \"rule\": " + Json::string(event.rule) +
           ", \"historic\": " + (event.historic ? "true" : "false") +
           ", \"paused\": " + (event.paused ? "true" : "false") + "}";
}

} // namespace Alarm
