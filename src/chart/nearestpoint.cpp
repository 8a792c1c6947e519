#include "chart/nearestpoint.h"

#include <algorithm>
#include <cmath>

namespace
{

double keyAt(const PlotMapping& map, double x)
{
    return map.keyLower + (x - map.left) / map.width * (map.keyUpper - map.keyLower);
}

double xOf(const PlotMapping& map, double key)
{
    return map.left + (key - map.keyLower) / (map.keyUpper - map.keyLower) * map.width;
}

double yOf(const PlotMapping& map, double value)
{
    const double y = map.top + (map.valueUpper - value) / (map.valueUpper - map.valueLower) * map.height;
    return std::clamp(y, map.top, map.top + map.height);
}

struct Best {
    std::optional<std::size_t> point;
    double distance = INFINITY;
};

void consider(Best& best, std::span<const double> values, const PlotMapping& map, double x, double y,
              long long first, long long last)
{
    first = std::max(first, 0LL);
    last = std::min(last, static_cast<long long>(values.size()) - 1);
    for (long long i = first; i <= last; ++i) {
        if (!std::isfinite(values[std::size_t(i)]))
            continue;
        const double dx = xOf(map, double(i)) - x;
        const double dy = yOf(map, values[std::size_t(i)]) - y;
        const double distance = dx * dx + dy * dy;
        if (distance < best.distance)
            best = Best{std::size_t(i), distance};
    }
}

} // namespace

std::optional<std::size_t> nearestPoint(std::span<const double> values, const PlotMapping& map, double x,
                                        double y, double reach)
{
    if (values.empty() || !(map.width > 0) || !(map.keyUpper > map.keyLower) ||
        !(map.valueUpper > map.valueLower))
        return std::nullopt;
    const double limit = double(values.size());
    const auto bounded = [&](double key) { return static_cast<long long>(std::clamp(key, -1.0, limit)); };
    Best best;
    consider(best, values, map, x, y, bounded(std::ceil(keyAt(map, x - reach))),
             bounded(std::floor(keyAt(map, x + reach))));
    if (best.point)
        return best.point;
    const long long before =
        std::min(bounded(std::floor(keyAt(map, x))), static_cast<long long>(values.size()) - 1);
    consider(best, values, map, x, y, before, before + 1);
    return best.point;
}
