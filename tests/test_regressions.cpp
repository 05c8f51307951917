// Faults found by the sanitizer builds and the fuzz targets.
#include <climits>
#include <cstring>
#include <string>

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

} // namespace
