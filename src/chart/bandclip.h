#pragma once

#include <cmath>
#include <limits>

// A line through readings, cut to a band of values: the parts of the line
// inside the band stay exactly where they were, a segment that leaves or
// enters the band ends or starts on its edge, and readings beyond the band
// are replaced by those crossings. So a reading of any finite size is drawn
// as a line running off the plot instead of as coordinates a painter cannot
// draw. NaN and infinite readings become NaN points: gaps in the line.
// Points need `key` and `value` members and a (key, value) constructor.
template <typename Points> class BandClip
{
  public:
    BandClip(double lower, double upper) : m_lower(lower), m_upper(upper) {}

    Points operator()(const Points& line) const
    {
        Points out;
        out.reserve(line.size());
        bool previousFinite = false;
        double previousKey = 0, previousValue = 0;
        for (const auto& point : line) {
            if (!std::isfinite(point.value)) {
                out.push_back(Point(point.key, std::numeric_limits<double>::quiet_NaN()));
                previousFinite = false;
                continue;
            }
            if (previousFinite)
                appendCrossings(out, previousKey, previousValue, point.key, point.value);
            if (point.value >= m_lower && point.value <= m_upper)
                out.push_back(point);
            previousFinite = true;
            previousKey = point.key;
            previousValue = point.value;
        }
        return out;
    }

  private:
    using Point = typename Points::value_type;

    // Where the segment crosses the lower and the upper edge, in the order it
    // meets them.
    void appendCrossings(Points& out, double k0, double v0, double k1, double v1) const
    {
        if (v0 < v1) {
            appendCrossing(out, k0, v0, k1, v1, m_lower);
            appendCrossing(out, k0, v0, k1, v1, m_upper);
        } else {
            appendCrossing(out, k0, v0, k1, v1, m_upper);
            appendCrossing(out, k0, v0, k1, v1, m_lower);
        }
    }

    static void appendCrossing(Points& out, double k0, double v0, double k1, double v1, double edge)
    {
        if (!((v0 < edge && edge < v1) || (v1 < edge && edge < v0)))
            return;
        // Halved, the difference of two finite readings cannot overflow.
        const double t = (edge / 2 - v0 / 2) / (v1 / 2 - v0 / 2);
        out.push_back(Point(k0 + t * (k1 - k0), edge));
    }

    double m_lower;
    double m_upper;
};
