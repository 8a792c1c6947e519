#include "link/settingstext.h"

#include "archive/readingtime.h"

#include <cstdio>

namespace
{

int fullYear(const SettingsRecord& record)
{
    return 2000 + record.year;
}

std::string clockFields(const SettingsRecord& record, const char* format)
{
    char text[160];
    std::snprintf(text, sizeof text, format, int(record.year), int(record.month), int(record.day),
                  int(record.hour), int(record.minute), int(record.second));
    return text;
}

std::string limitPair(const SettingsRecord& record, std::size_t sensor, const char* format)
{
    char text[48];
    std::snprintf(text, sizeof text, format, int(sensor + 1), int(record.limits[2 * sensor]),
                  int(record.limits[2 * sensor + 1]));
    return text;
}

} // namespace

std::string clockText(const SettingsRecord& record, char between)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", fullYear(record), int(record.month),
                  int(record.day), between, int(record.hour), int(record.minute), int(record.second));
    return text;
}

bool clockValid(const SettingsRecord& record)
{
    if (record.year > 99 || record.month < 1 || record.month > 12 || record.day < 1)
        return false;
    if (!ReadingTime::isValidDate(fullYear(record), record.month, record.day))
        return false;
    return record.hour < 24 && record.minute < 60 && record.second < 60;
}

std::string settingsText(const SettingsRecord& record)
{
    std::string text =
        clockValid(record)
            ? "clock " + clockText(record, ' ') + "\n"
            : clockFields(record,
                          "clock not a valid time: year byte %d, month %d, day %d, hour %d, minute %d, "
                          "second %d\n");
    text += "ports " + std::to_string(record.ports) + "\n";
    text += "interval " + std::to_string(record.interval) + "\n";
    for (std::size_t sensor = 0; sensor < 4; ++sensor)
        text += limitPair(record, sensor, "T%d %d %d\n");
    return text;
}

std::string settingsJson(const SettingsRecord& record)
{
    const bool valid = clockValid(record);
    std::string text = valid ? "{\"clock\": \"" + clockText(record, 'T') + "\"" : "{\"clock\": null";
    text += ", \"ports\": " + std::to_string(record.ports);
    text += ", \"interval\": " + std::to_string(record.interval);
    text += ", \"limits\": {";
    for (std::size_t sensor = 0; sensor < 4; ++sensor)
        text += limitPair(record, sensor, sensor == 0 ? "\"T%d\": [%d, %d]" : ", \"T%d\": [%d, %d]");
    text += valid ? "}, \"clock_valid\": true" : "}, \"clock_valid\": false";
    text +=
        clockFields(record, ", \"clock_fields\": {\"year\": %d, \"month\": %d, \"day\": %d, \"hour\": %d, "
                            "\"minute\": %d, \"second\": %d}");
    return text + "}\n";
}

long long clockSeconds(const SettingsRecord& record)
{
    const long long days = ReadingTime::daysFromCivil(fullYear(record), record.month, record.day);
    return days * ReadingTime::kSecondsPerDay + record.hour * 3600LL + record.minute * 60LL + record.second;
}

SettingsRecord withClock(SettingsRecord record, const std::tm& local)
{
    record.day = std::uint8_t(local.tm_mday);
    record.month = std::uint8_t(local.tm_mon + 1);
    record.year = std::uint8_t((local.tm_year + 1900) % 100);
    record.hour = std::uint8_t(local.tm_hour);
    record.minute = std::uint8_t(local.tm_min);
    // A leap second is written as the last second of its minute.
    record.second = std::uint8_t(local.tm_sec > 59 ? 59 : local.tm_sec);
    return record;
}
