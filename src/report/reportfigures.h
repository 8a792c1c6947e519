#pragma once

#include "archive/readingtime.h"
#include "archive/record.h"
#include "report/excursion.h"
#include "report/excursionlist.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What a period report says about one module: per sensor the figures an
// inspector asks for (extremes with their times, mean, mean kinetic
// temperature, time outside the alarm limits and each excursion), and where
// the logging has holes. Plain numbers and times on the module's clock; the
// renderers (text, JSON, CSV, PDF) decide how they read.
namespace Report
{

using ReadingTime::Seconds;

inline constexpr int kSensors = 8;                        // T1..T8
inline constexpr int kLimitedSensors = 4;                 // T1..T4 have alarm limits
inline constexpr double kActivationEnergyOverR = 10000.0; // ΔH/R in kelvin
inline constexpr double kZeroCelsius = 273.15;

// A sensor's alarm limits in °C; a reading strictly below low or strictly
// above high is outside them.
struct Limits {
    double low = 0;
    double high = 0;
    bool operator==(const Limits&) const = default;
    // Low above high (the module's arrows allow it): no reading could be
    // inside, so such limits judge nothing.
    bool inverted() const { return low > high; }
};

// One set of the module's settings and the part of the period it was in
// force (both ends included).
struct SettingsSpan {
    Seconds from = 0;
    Seconds to = 0;
    // 0: not known from the settings.
    int intervalSeconds = 0;
    std::array<std::optional<Limits>, kLimitedSensors> limits{};
};

// Two known points of the settings with different settings and no write of
// Kestrova's between them: the change happened at a time not known.
struct UnknownChange {
    Seconds after = 0;
    Seconds before = 0;
};

// Two consecutive readings further apart than 1.5 logging intervals, or the
// period's start and its first reading, or its last reading and the period's
// end (or now, for a period reaching today).
struct Gap {
    Seconds after = 0;
    Seconds before = 0;
    long long seconds = 0;
    // after is the period's start, not a reading.
    bool fromPeriodStart = false;
    // before is the period's end (its last second plus one) or now, not a reading.
    bool toPeriodEnd = false;
};

struct SensorFigures {
    int sensor = 0; // 0 for T1 .. 7 for T8
    // Readings that are numbers; cells that are not (text, NaN) are counted
    // apart and left out of every figure. Empty cells count as neither.
    long long count = 0;
    long long notNumbers = 0;
    // The figures below mean something only when count > 0.
    Seconds first = 0;
    Seconds last = 0;
    double min = 0;
    Seconds minAt = 0; // the first time the minimum was read
    double max = 0;
    Seconds maxAt = 0;
    // Time-weighted mean (each reading weighs the time it stands for; the
    // plain mean when no reading has a weight).
    double mean = 0;
    // Mean kinetic temperature in °C, weighted the same way; none when a
    // reading lies at or below absolute zero.
    std::optional<double> mkt;
    // T1..T4: the limits when one set held over the whole period (inverted
    // ones included); see ReportFigures::settings for each set otherwise.
    std::optional<Limits> limits;
    long long belowLowSeconds = 0;
    long long aboveHighSeconds = 0;
    // In the order of time, with their count and total.
    ExcursionList excursions;

    bool hasReadings() const { return count > 0; }
};

struct ReportFigures {
    std::string module;
    // The period asked for (both ends included), or the first and last
    // reading's time where none was asked; none for an empty report without
    // bounds.
    std::optional<Seconds> from;
    std::optional<Seconds> to;
    // Rows with a valid time in the period.
    long long rows = 0;
    // The logging interval the weights and gaps used: from the module's
    // settings, else the median spacing of the readings; 0 when neither is
    // known (then no weights, durations or gaps).
    enum class IntervalSource { Settings, MedianSpacing, Unknown };
    int intervalSeconds = 0;
    IntervalSource intervalSource = IntervalSource::Unknown;
    // Whether any limits were known (from the settings record or the window).
    bool limitsKnown = false;
    // The settings in force over the period, in time order: one set when they
    // did not change, none when nothing is known of them.
    std::vector<SettingsSpan> settings;
    // Changes of the settings whose time is not known, touching the period.
    std::vector<UnknownChange> unknownChanges;
    // Sensors T1..T8 that had a non-empty cell in the period, in order.
    std::vector<SensorFigures> sensors;
    std::vector<Gap> gaps;
    // Readings of the period that came with other cells than the archived
    // ones and were kept aside (an archive's report only).
    std::optional<long long> conflicts;
    // The module's alarms that were on at some time of the period, with
    // their acknowledgements (an archive's report only).
    std::optional<std::vector<Archive::AlarmEvent>> alarms;
    // The largest difference of the module's clock from the computer's that
    // a download of the period recorded, in seconds, sign kept (an archive's
    // report only; none when no download of the period read the clock).
    std::optional<long long> largestClockDifference;
    // The audit trail's head when the report was made, which a later
    // `verify --head` checks, and what its chain's check found broken (an
    // archive's report only).
    std::optional<std::string> chainHead;
    std::optional<std::string> chainProblem;
};

// The one-line verdict of a sensor in Czech, as the window and the reports
// show it: within limits, the excursions and their total time, or why
// nothing can be said; the parts of the period without limits to judge by,
// and the time without readings at the period's start and end.
std::string verdict(const ReportFigures& figures, const SensorFigures& sensor);

// Limits for people: "2 až 8", "meze obrácené (9 až 2)", "meze neznámé".
std::string limitsText(const std::optional<Limits>& limits);
// The sensor's limits as the limits column shows them: one text when one set
// held over the period, else each set with its days ("2 až 8 (01.12.26–
// 10.12.26)"); "–" for T5..T8.
std::vector<std::string> limitsBySet(const ReportFigures& figures, const SensorFigures& sensor);
// Whether limits that judge (known, not inverted) held over any part of the period.
bool limitsJudge(const ReportFigures& figures, const SensorFigures& sensor);
// "dd.mm.yy–dd.mm.yy": the days of a span.
std::string spanDays(const SettingsSpan& span);
// "nastavení změněno mezi A a B".
std::string unknownChangeText(const UnknownChange& change);

// "3 h 05 min 10 s" style duration for people.
std::string durationText(long long seconds);
// "+75 s (1 min 15 s)": a clock difference, the module ahead when positive.
std::string clockDifferenceText(long long seconds);

} // namespace Report
