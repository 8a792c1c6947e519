/*
 * Turns an alarm rule into one English line for people. sensorName and temperature build the
 * pieces, and ruleText picks the wording by the rule's kind and ends with the level's name.
 */
#include "alarm/ruletext.h"

#include "data/json.h"

std::string temperature(double value)
{
    return Json::number(value) + " °C";
}

std::string sensorName(int sensor)
{
    return sensor == 0 ? "-" : "T" + std::to_string(sensor);
}

std::string ruleText(const Alarm::Rule& rule)
{
    // An inclusive rule reads as, for example, "T1 at or above 8 °C for 10m".
    const std::string orAt = rule.inclusive ? "at or " : "";
    std::string text = sensorName(rule.sensor) + " ";
    switch (rule.kind) {
    case Alarm::Kind::Above:
    case Alarm::Kind::Below:
        // The direction word comes from the kind's name, and the delay is shown in its largest
        // whole unit.
        text += orAt + Alarm::kindName(rule.kind) + " " + temperature(rule.threshold) + " for " +
                Alarm::durationText(rule.delay);
        // The hysteresis is shown only when positive, as a bare number without a unit.
        if (rule.hysteresis > 0)
            text += ", hysteresis " + Json::number(rule.hysteresis);
        break;
    case Alarm::Kind::Cumulative:
        text += "cumulative " + orAt + (rule.cumulativeBelow ? "below " : "above ") +
                temperature(rule.threshold) + " for " + Alarm::durationText(rule.budget) + " within " +
                Alarm::durationText(rule.window);
        break;
    case Alarm::Kind::Silence:
        text += "silence for " + Alarm::durationText(rule.silence);
        break;
    case Alarm::Kind::Fault:
        text += "fault after " + std::to_string(rule.faultReadings) + " readings";
        break;
    case Alarm::Kind::Clock:
        // A clock rule's threshold is in seconds, not °C.
        text += "clock beyond " + Json::number(rule.threshold) + " s";
        break;
    }
    return text + ", " + Alarm::levelName(rule.level);
}
