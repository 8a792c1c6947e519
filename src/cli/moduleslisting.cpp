#include "cli/moduleslisting.h"

#include "cli/archiveaccess.h"
#include "cli/textfield.h"
#include "data/json.h"

#include <cstdio>

namespace
{

std::string timeText(const std::optional<ReadingTime::Seconds>& time)
{
    return time ? ReadingTime::iso(*time) : "-";
}

using Json::integer;

std::string jsonTime(const std::optional<ReadingTime::Seconds>& time)
{
    return time ? Json::string(ReadingTime::iso(*time)) : std::string(Json::kNull);
}

std::string jsonImport(const std::optional<Archive::ImportEntry>& entry)
{
    if (!entry)
        return std::string(Json::kNull);
    const Archive::MergeCounts& c = entry->counts;
    return "{\"at\": " + Json::string(entry->importedAt) +
           ", \"origin\": " + Json::string(entry->source.origin) +
           ", \"cut\": " + Json::boolean(entry->source.cut) + ", \"received\": " + integer(c.received) +
           ", \"added\": " + integer(c.added) + ", \"present\": " + integer(c.present) +
           ", \"conflicts\": " + integer(c.conflicts) + ", \"skipped\": " + integer(c.skipped) + "}";
}

} // namespace

std::string modulesText(const std::vector<Archive::ModuleSummary>& modules)
{
    std::string out;
    for (const Archive::ModuleSummary& m : modules) {
        out += textField(m.module) + "\t" + integer(m.readings) + "\t" + timeText(m.first) + "\t" +
               timeText(m.last);
        if (m.lastImport)
            out += "\t" + m.lastImport->importedAt + "\t" + (m.lastImport->source.cut ? "cut" : "complete") +
                   " (" + countsText(m.lastImport->counts) + ")";
        if (m.lastWatchAt)
            out += "\twatched " + *m.lastWatchAt + " (" + textField(m.lastWatchOutcome) + ")";
        out += "\n";
    }
    return out;
}

std::string modulesJson(const std::vector<Archive::ModuleSummary>& modules)
{
    std::string out = "[";
    for (const Archive::ModuleSummary& m : modules) {
        out += (out.size() > 1 ? ", " : "") + std::string("{\"module\": ") + Json::string(m.module) +
               ", \"readings\": " + integer(m.readings) + ", \"first\": " + jsonTime(m.first) +
               ", \"last\": " + jsonTime(m.last) + ", \"lastImport\": " + jsonImport(m.lastImport) +
               ", \"lastWatch\": " +
               (m.lastWatchAt ? "{\"at\": " + Json::string(*m.lastWatchAt) +
                                    ", \"outcome\": " + Json::string(m.lastWatchOutcome) + "}"
                              : std::string(Json::kNull)) +
               "}";
    }
    return out + "]\n";
}
