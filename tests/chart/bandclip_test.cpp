// A line cut to a band of values keeps what lies inside exactly and runs off
// the band where readings of any size lie beyond it.
#include "chart/bandclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

struct P {
    P(double k, double v) : key(k), value(v) {}
    double key;
    double value;
};
using Line = std::vector<P>;

constexpr double kInf = std::numeric_limits<double>::infinity();

Line clip(const Line& line)
{
    return BandClip<Line>(-60, 60)(line);
}

void expectLine(const Line& got, const Line& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].key, expected[i].key, 1e-9) << i;
        if (std::isnan(expected[i].value))
            EXPECT_TRUE(std::isnan(got[i].value)) << i;
        else
            EXPECT_DOUBLE_EQ(got[i].value, expected[i].value) << i;
    }
}

TEST(BandClip, keepsALineInsideTheBandAsItIs)
{
    const Line line{{0, 21.5}, {1, -60}, {2, 60}, {3, 0}};
    expectLine(clip(line), line);
}

// 21.5 -> -1e308 -> 1e308 -> 0 is a line down off the plot, up through it and back.
TEST(BandClip, runsOffTheEdgeForReadingsOfAnySize)
{
    expectLine(clip({{0, 21.5}, {1, -1e308}, {2, 1e308}, {3, 0}}),
               {{0, 21.5}, {0, -60}, {1.5, -60}, {1.5, 60}, {3, 60}, {3, 0}});
    expectLine(clip({{0, 0}, {1, 120}, {2, 0}}), {{0, 0}, {0.5, 60}, {1.5, 60}, {2, 0}});
    expectLine(clip({{0, 1e200}, {1, 1e200}, {2, 0}}), {{2, 60}, {2, 0}});
}

TEST(BandClip, leavesGapsForNaNAndInfinities)
{
    const double nan = std::nan("");
    expectLine(clip({{0, 1}, {1, nan}, {2, kInf}, {3, -kInf}, {4, 2}}),
               {{0, 1}, {1, nan}, {2, nan}, {3, nan}, {4, 2}});
}

} // namespace
