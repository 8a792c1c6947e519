// Which reading the readout names for a pointer position.
#include "chart/nearestpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// One pixel per position and per degree: position 0..100 over x 0..100,
// 20 at y 0 down to -20 at y 40.
constexpr PlotMapping kWhole{0, 100, 0, 100, -20, 20, 0, 40};

std::vector<double> readings()
{
    std::vector<double> values(101, 0.0);
    values[50] = 10;
    values[51] = -10;
    values[52] = std::nan("");
    values[53] = std::numeric_limits<double>::infinity();
    values[70] = 1e308;
    return values;
}

struct PointerCase {
    const char* name;
    PlotMapping map;
    double x;
    double y;
    std::optional<std::size_t> expected;
};

TEST(NearestPoint, namesTheReadingTheEyeSeesNearestThePointer)
{
    const std::vector<double> values = readings();
    const PointerCase cases[] = {
        {"onAReading", kWhole, 50, 10, 50},
        {"nearerInHeightThanItsNeighbour", kWhole, 50.4, 30, 51},
        {"gapsAreNeverChosen", kWhole, 52, 20, 54},
        {"offTheScaleCountsAtTheEdge", kWhole, 70, 5, 70},
        {"leftOfTheReadings", kWhole, -10, 20, 0},
        {"rightOfTheReadings", kWhole, 130, 20, 100},
        {"zoomedInTheNearerNeighbour", PlotMapping{10, 12, 0, 100, -20, 20, 0, 40}, 60, 20, 11},
        {"zoomedInTheOtherNeighbour", PlotMapping{10, 12, 0, 100, -20, 20, 0, 40}, 80, 20, 12},
    };
    for (const PointerCase& c : cases)
        EXPECT_EQ(nearestPoint(values, c.map, c.x, c.y, 3), c.expected) << c.name;
}

TEST(NearestPoint, nothingWithoutDrawnReadings)
{
    EXPECT_EQ(nearestPoint({}, kWhole, 50, 20, 3), std::nullopt);
    const std::vector<double> gaps(10, std::nan(""));
    EXPECT_EQ(nearestPoint(gaps, kWhole, 5, 20, 3), std::nullopt);
}

} // namespace
