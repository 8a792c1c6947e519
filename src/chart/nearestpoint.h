#pragma once

#include <optional>
#include <span>

// How a plot maps positions and values to pixels: linearly, values upward.
struct PlotMapping {
    double keyLower;
    double keyUpper;
    double left;
    double width;
    double valueLower;
    double valueUpper;
    double top;
    double height;
};

// The reading nearest the pointer at pixel (x, y), as the eye sees the
// curve: among the readings drawn within `reach` pixels left or right of the
// pointer the one nearest in both directions, a reading off the scale
// counting at the edge it is marked on; where no reading lies that close, the
// nearer of the two around the pointer. NaN and infinities are not drawn and
// never chosen. Nothing when no drawn reading qualifies.
std::optional<std::size_t> nearestPoint(std::span<const double> values, const PlotMapping& map, double x,
                                        double y, double reach);
