#pragma once

#include <string>

// A cold room's archive as the report and alarm benchmarks read it: one
// module, eight sensors every 5 s from 1 January 2026, limits read with the
// settings, a quarter of an hour missing after the first month.

inline const char* const kModule = "cold room";

// How T1 meets its upper limit of 8 °C.
enum class T1 {
    AboveAnHourAWeek,
    // Across the limit at every reading: an excursion every other reading.
    Hovering,
};

// Merges `rows` readings into the archive at `path` in one merge.
void fillArchive(const std::string& path, int rows, T1 t1 = T1::AboveAnHourAWeek);
