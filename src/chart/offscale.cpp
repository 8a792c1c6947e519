#include "chart/offscale.h"

#include <algorithm>
#include <cmath>

namespace
{

void widen(OffScale::Extremes& extremes, double value)
{
    if (!std::isfinite(value))
        return;
    if (std::isnan(extremes.min) || value < extremes.min)
        extremes.min = value;
    if (std::isnan(extremes.max) || value > extremes.max)
        extremes.max = value;
}

void countRun(OffScale::Count& count, std::span<const double> run, double lower, double upper)
{
    for (const double value : run) {
        // Comparisons with NaN are false; infinities are left out explicitly.
        count.below += value < lower && std::isfinite(value);
        count.above += value > upper && std::isfinite(value);
    }
}

} // namespace

OffScale::OffScale(std::span<const double> values)
{
    m_blocks.assign(values.size() / kBlockSize, Extremes{std::nan(""), std::nan("")});
    for (std::size_t block = 0; block < m_blocks.size(); ++block)
        for (const double value : values.subspan(block * kBlockSize, kBlockSize))
            widen(m_blocks[block], value);
}

OffScale::Count OffScale::count(std::span<const double> values, std::size_t first, std::size_t last,
                                double lower, double upper) const
{
    Count count;
    last = std::min(last, values.size());
    std::size_t i = first;
    while (i < last) {
        const std::size_t block = i / kBlockSize;
        const bool whole = i % kBlockSize == 0 && i + kBlockSize <= last && block < m_blocks.size();
        const std::size_t end = whole ? i + kBlockSize : std::min(last, (block + 1) * kBlockSize);
        // A block without finite readings, or with all of them on the scale, adds nothing.
        const bool skip = whole && !(m_blocks[block].min < lower) && !(m_blocks[block].max > upper);
        if (!skip)
            countRun(count, values.subspan(i, end - i), lower, upper);
        i = end;
    }
    return count;
}

OffScale::Extremes OffScale::extremes(std::span<const double> values, std::size_t first,
                                      std::size_t last) const
{
    Extremes extremes{std::nan(""), std::nan("")};
    last = std::min(last, values.size());
    std::size_t i = first;
    while (i < last) {
        const std::size_t block = i / kBlockSize;
        if (i % kBlockSize == 0 && i + kBlockSize <= last && block < m_blocks.size()) {
            widen(extremes, m_blocks[block].min);
            widen(extremes, m_blocks[block].max);
            i += kBlockSize;
            continue;
        }
        widen(extremes, values[i]);
        ++i;
    }
    return extremes;
}

std::string offScaleNote(std::size_t count)
{
    if (count == 0)
        return {};
    const char* noun = count == 1 ? "hodnota" : count <= 4 ? "hodnoty" : "hodnot";
    return std::to_string(count) + " " + noun + " mimo rozsah";
}
