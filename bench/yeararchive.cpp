#include "yeararchive.h"

#include "archive/sqlitearchive.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int kInterval = 5;

// Eight sensors of a cold room: a daily swing, a few tenths of jitter, and T1
// above its limit as asked.
std::string cellOf(long long row, int sensor, T1 t1)
{
    const double day = double(row % 17280) / 17280.0;
    double value = 4.0 + sensor * 1.5 + 1.5 * std::sin(6.283185307 * (day + sensor * 0.1)) +
                   0.1 * double((row * 7 + sensor * 13) % 5);
    if (sensor == 0 && t1 == T1::AboveAnHourAWeek && row % 120960 < 720)
        value += 6.0;
    if (sensor == 0 && t1 == T1::Hovering)
        value = row % 2 ? 8.5 : 7.5;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    if (char* point = std::strchr(text, '.'))
        *point = ',';
    return text;
}

} // namespace

void fillArchive(const std::string& path, int rows, T1 t1)
{
    auto record = Archive::openSqliteArchive(path);
    Archive::ImportSource source;
    source.module = kModule;
    source.origin = "bench";
    // Read from the module at its clock's 01.01.26 00:00:00: a record without
    // a valid clock cannot be placed in time, and its limits would judge nothing.
    source.settings = SettingsRecord{};
    source.settings->day = 1;
    source.settings->month = 1;
    source.settings->year = 26;
    source.settings->interval = kInterval;
    source.settings->limits = {2, 8, 2, 10, 2, 12, 2, 14};
    auto merge = record->beginMerge(source);
    const ReadingTime::Seconds start = *ReadingTime::dayStart("2026-01-01");
    std::vector<std::string> texts(Archive::kReadingCells);
    Archive::Cells cells;
    for (long long row = 0; row < rows; ++row) {
        // A missed download: a quarter of an hour without readings each month.
        const ReadingTime::Seconds time = start + row * kInterval + (row >= 518400 ? 900 : 0);
        texts[0] = ReadingTime::dateCell(time);
        texts[1] = ReadingTime::timeCell(time);
        for (int sensor = 0; sensor < 8; ++sensor)
            texts[std::size_t(sensor + 2)] = cellOf(row, sensor, t1);
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = texts[i];
        merge->addRow(cells);
    }
    merge->commit();
}
