/*
 * Builds and reads the per-hour digest lines that a merge's entry carries. Each hour's readings
 * are hashed after the module's name. Each hour is written as a "YYYY-MM-DD HH:00" label, a space
 * and the 64-digit hex digest. parseDigestLines reverses digestLines and rejects the whole text on
 * the first malformed line.
 */
#include "audit/hourdigests.h"

#include "archive/readingtime.h"

#include <charconv>

namespace Audit
{
namespace
{

constexpr long long kSecondsPerHour = 3600;

std::string hourLabel(long long hour)
{
    // Hour times 3600 gives the moment; the 'T' becomes a space and the text is cut to 16
    // characters.
    return ReadingTime::iso(hour * kSecondsPerHour).replace(10, 1, " ").substr(0, 16);
}

bool isHex(std::string_view text)
{
    // Only lower-case digits pass, matching what hexOf writes.
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::optional<long long> hourOfLabel(std::string_view label)
{
    // Any minutes other than ":00" are rejected.
    if (label.size() != 16 || label[10] != ' ' || label.substr(13) != ":00")
        return std::nullopt;
    const std::optional<ReadingTime::Seconds> day = ReadingTime::dayStart(label.substr(0, 10));
    int hour = -1;
    const auto [end, error] = std::from_chars(label.data() + 11, label.data() + 13, hour);
    if (!day || error != std::errc() || end != label.data() + 13 || hour < 0 || hour > 23)
        return std::nullopt;
    // For example, a day starting at 86400 seconds with hour "05" gives 24 + 5 = 29.
    return *day / kSecondsPerHour + hour;
}

} // namespace

void HourHasher::begin()
{
    // The module name and a line feed come before each hour's lines, so the same lines under
    // another module hash differently.
    m_hash.add(m_module).add("\n");
}

std::string hourDigest(const std::string& module, std::string_view lines)
{
    HourHasher hasher(module);
    hasher.begin();
    hasher.add(lines);
    return hasher.finish();
}

void appendDigestLine(std::string& text, long long hour, const std::string& digest)
{
    text += hourLabel(hour);
    text += ' ';
    text += digest;
    text += '\n';
}

std::string digestLines(const Hours& hours)
{
    std::string text;
    // Each line is 16 + 1 + 64 + 1 = 82 bytes.
    text.reserve(hours.size() * 82);
    for (const auto& [hour, digest] : hours)
        appendDigestLine(text, hour, digest);
    return text;
}

std::optional<Hours> parseDigestLines(std::string_view text)
{
    Hours hours;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // 81 is the label, the space and the 64 digits. A last line without a line feed fails too,
        // because find then returns npos.
        if (end != 81)
            return std::nullopt;
        const std::string_view line = text.substr(0, end);
        const std::optional<long long> hour = hourOfLabel(line.substr(0, 16));
        if (!hour || line[16] != ' ' || !isHex(line.substr(17)))
            return std::nullopt;
        // When an hour is repeated, the later digest wins.
        hours[*hour] = std::string(line.substr(17));
        text.remove_prefix(end + 1);
    }
    return hours;
}

} // namespace Audit
