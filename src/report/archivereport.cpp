#include "report/archivereport.h"

#include "report/reportalarms.h"

#include <cstdlib>
#include <ctime>
#include <limits>

namespace Report
{

namespace
{

SettingsChange changeOf(const Archive::SettingsPoint& point)
{
    ReportOptions options;
    applySettings(options, point.settings);
    return {point.time, options.intervalSeconds, options.limits};
}

bool sameSettings(const SettingsRecord& a, const SettingsRecord& b)
{
    return a.interval == b.interval && a.limits == b.limits;
}

// Of the downloads whose settings record's clock lies in the period.
std::optional<long long> largestClockDifference(Archive::Record& record, const std::string& module,
                                                const Archive::Period& period)
{
    std::optional<long long> largest;
    for (const Archive::ImportEntry& entry : record.imports(module)) {
        const std::optional<Seconds> clock =
            entry.source.settings ? Archive::clockOf(*entry.source.settings) : std::nullopt;
        if (!clock || *clock < period.from || *clock > period.to || !entry.source.clockOffsetSeconds)
            continue;
        const long long difference = *entry.source.clockOffsetSeconds;
        if (!largest || std::llabs(difference) > std::llabs(*largest))
            largest = difference;
    }
    return largest;
}

} // namespace

long long newestClockOffset(Archive::Record& record, const std::string& module)
{
    // The newest import is asked first: a watch adds one every few minutes.
    for (const Archive::ModuleSummary& summary : record.modules())
        if (summary.module == module && summary.lastImport && summary.lastImport->source.clockOffsetSeconds)
            return *summary.lastImport->source.clockOffsetSeconds;
    const std::vector<Archive::ImportEntry> entries = record.imports(module);
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->source.clockOffsetSeconds)
            return *entry->source.clockOffsetSeconds;
    return 0;
}

Seconds hostClockNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return ReadingTime::daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) *
               ReadingTime::kSecondsPerDay +
           local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
}

void applyHistory(ReportOptions& options, const std::vector<Archive::SettingsPoint>& history,
                  const Archive::Period& period)
{
    for (std::size_t i = 0; i < history.size(); ++i) {
        options.changes.push_back(changeOf(history[i]));
        if (i == 0 || history[i].written || sameSettings(history[i - 1].settings, history[i].settings))
            continue;
        // Seen at two imports with nothing written between: changed at the
        // module itself, some time between them.
        const UnknownChange change{history[i - 1].time, history[i].time};
        if (change.before >= period.from && change.after <= period.to)
            options.unknownChanges.push_back(change);
    }
}

ReportFigures reportFromArchive(Archive::Record& record, const std::string& module,
                                const Archive::Period& period, std::optional<Seconds> hostNow)
{
    ReportOptions options;
    options.module = module;
    if (period.from != std::numeric_limits<Seconds>::min())
        options.from = period.from;
    if (period.to != std::numeric_limits<Seconds>::max())
        options.to = period.to;
    applyHistory(options, Archive::settingsHistory(record, module), period);
    options.now = hostNow.value_or(hostClockNow()) + newestClockOffset(record, module);
    ReportAccumulator accumulator(options);
    record.readPeriod(module, period, [&accumulator](Seconds time, const Archive::Cells& cells) {
        ReportAccumulator::SensorCells sensors;
        for (int i = 0; i < kSensors; ++i)
            sensors[std::size_t(i)] = cells[std::size_t(i + 2)];
        accumulator.addRow(time, sensors);
        return true;
    });
    ReportFigures figures = accumulator.finish();
    figures.conflicts = (long long)record.conflicts(module, period).size();
    figures.alarms = alarmsOfPeriod(record, module, period);
    figures.largestClockDifference = largestClockDifference(record, module, period);
    figures.chainHead = record.chainHead();
    figures.chainProblem = record.chainProblem();
    return figures;
}

} // namespace Report
