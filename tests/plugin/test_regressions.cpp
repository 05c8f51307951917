// Faults found by the sanitizer builds and the fuzz targets.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "controller/sexagesimal.h"
#include "support/host_call_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

class DirectionOutsideTheFourTest : public LinkedHostCallTestWithParam<int>
{
};

// The host passes the direction as a reference to an int it holds. A value
// outside the four directions is no value of MoveDir, so reading it as one was
// undefined (the undefined-behaviour sanitizer stopped on it).
TEST_P(DirectionOutsideTheFourTest, SelectsTheRateMovesNoAxisAndTheStopSendsNothing)
{
    const int stored = GetParam();
    MountDriverInterface::MoveDir direction;
    std::memcpy(&direction, &stored, sizeof direction);
    EXPECT_EQ(mount().startOpenLoopMove(direction, 1), 0);
    EXPECT_THAT(writes(), ElementsAre("!KCsl;", "!KScv2;"));
    EXPECT_EQ(mount().rateIndexOpenLoopMove(), 1);

    startAfresh();
    EXPECT_EQ(mount().endOpenLoopMove(), 0);
    EXPECT_THAT(writes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Regressions, DirectionOutsideTheFourTest, ::testing::Values(4, 255, INT_MAX, -1));

struct OverflowingCoordinate
{
    const char* text;
    bool declination;
};

void PrintTo(const OverflowingCoordinate& coordinate, std::ostream* out)
{
    *out << (coordinate.declination ? "declination " : "right ascension ") << coordinate.text;
}

class OverflowingCoordinateTest : public ::testing::TestWithParam<OverflowingCoordinate>
{
};

// Fields that are each a finite number but add up past the largest double gave
// an infinite coordinate, reported as success.
TEST_P(OverflowingCoordinateTest, FailsAndGivesZero)
{
    double value = 1.0;
    const int result = GetParam().declination ? codec::convertDDMMSSToDecDeg(GetParam().text, value)
                                              : codec::convertHHMMSStToRa(GetParam().text, value);
    EXPECT_EQ(result, VORK_NO_NUMBER);
    EXPECT_EQ(value, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Regressions, OverflowingCoordinateTest,
                         ::testing::Values(OverflowingCoordinate{"1.79e308:1e308:00", false},
                                           OverflowingCoordinate{"1.79e308:1e308:00", true},
                                           OverflowingCoordinate{"-1.79e308:1e308:00", true}));

using OverflowingPositionTest = LinkedHostCallTest;

TEST_F(OverflowingPositionTest, FailsTheReadInsteadOfGivingAnInfinitePosition)
{
    port().setStandingReply("!CGra;", "1.79e308:1e308:00;");
    double ra = 0.0;
    double dec = 0.0;
    EXPECT_EQ(mount().raDec(ra, dec), 206);
    EXPECT_TRUE(std::isfinite(ra));
    EXPECT_TRUE(std::isfinite(dec));
}

} // namespace
