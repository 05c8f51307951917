/*
 * Checks open-loop moves, their stops and the rate names by the results of a VORK object and the
 * exact commands that reach its port. A start selects a rate and then moves; a later stop sends
 * the one command that fits the direction of the last start. Tests that look at the stop alone
 * therefore clear the port's log in between.
 */
#include <string>
#include <vector>

#include "support/controller_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

MountDriverInterface::MoveDir direction(int value)
{
    return static_cast<MountDriverInterface::MoveDir>(value);
}

// One start and its stop, with the commands in the order they must reach the port.
struct MoveCase
{
    int direction;
    unsigned int rate;
    std::vector<std::string> startCommands;
    // It depends on the axis alone: directions 0 and 1 share one stop, 2 and 3 the other.
    std::string stopCommand;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoveCase.
void PrintTo(const MoveCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.startCommands);
}

class MoveTest : public ControllerTestWithParam<MoveCase>
{
};

TEST_P(MoveTest, SelectsTheRateMovesAndStopsTheAxis)
{
    const MoveCase& move = GetParam();
    EXPECT_EQ(vork.startOpenSlew(direction(move.direction), move.rate), 0);
    EXPECT_EQ(port.writes(), move.startCommands);

    port.clearEvents();
    EXPECT_EQ(vork.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), ElementsAre(move.stopCommand));
}

// Rate indexes count from 0 and view velocities from 1, so index 3 sends "!KScv4;". Index 4 is the
// slew rate and takes the single command "!KSsl;" instead of two.
INSTANTIATE_TEST_SUITE_P(Moves, MoveTest,
                         ::testing::Values(MoveCase{0, 0, {"!KCsl;", "!KScv1;", "!KSpu100;"}, "!XXud;"},
                                           MoveCase{1, 2, {"!KCsl;", "!KScv3;", "!KSpd100;"}, "!XXud;"},
                                           MoveCase{2, 1, {"!KCsl;", "!KScv2;", "!KSpl100;"}, "!XXlr;"},
                                           MoveCase{2, 3, {"!KCsl;", "!KScv4;", "!KSpl100;"}, "!XXlr;"},
                                           MoveCase{3, 4, {"!KSsl;", "!KSsr100;"}, "!XXlr;"},
                                           MoveCase{0, 4, {"!KSsl;", "!KSpu100;"}, "!XXud;"}));

TEST(RateNames, AreTheFiveViewVelocitiesAndSlew)
{
    VORK vork;
    EXPECT_EQ(vork.getNbSlewRates(), 5);
    std::vector<std::string> names;
    for (int index = 0; index < vork.getNbSlewRates(); ++index)
    {
        std::string name;
        EXPECT_EQ(vork.getRateName(index, name), 0);
        names.push_back(name);
    }
    EXPECT_THAT(names, ElementsAre("ViewVel 1", "ViewVel 2", "ViewVel 3", "ViewVel 4", "Slew"));
}

TEST(RateNames, IndexOutsideTheListIsRefused)
{
    VORK vork;
    for (int index : {5, -1, 1000})
    {
        std::string name = "before";
        EXPECT_EQ(vork.getRateName(index, name), 6) << index;
        // A refused index leaves the caller's string as it was.
        EXPECT_EQ(name, "before");
    }
}

using MotionTest = ControllerTest;

TEST_F(MotionTest, FailedRateSelectionStillMoves)
{
    // The failed command still shows in the port's log. Its 42 is dropped because the move that
    // follows decides the result.
    port.failWrite("!KScv2;", 42);
    EXPECT_EQ(vork.startOpenSlew(direction(2), 1), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!KCsl;", "!KScv2;", "!KSpl100;"));
}

TEST_F(MotionTest, FailedMoveCommandIsTheResult)
{
    port.failWrite("!KSpd100;", 42);
    EXPECT_EQ(vork.startOpenSlew(direction(1), 0), 42);
}

TEST_F(MotionTest, RateIndexOutsideTheListIsRefusedWithoutSending)
{
    // The cast turns -1 into the largest unsigned value, so an upper bound is enough to refuse it.
    for (unsigned int rate : {5u, 99u, static_cast<unsigned int>(-1)})
    {
        EXPECT_EQ(vork.startOpenSlew(direction(0), rate), 6) << rate;
    }
    EXPECT_THAT(port.writes(), IsEmpty());
}

TEST_F(MotionTest, DirectionOutsideTheFourOnlySelectsTheRate)
{
    // With no move to follow, the result of the rate selection is returned: 42 for the failed one,
    // then 0.
    port.failWrite("!KSsl;", 42);
    EXPECT_EQ(vork.startOpenSlew(direction(4), 4), 42);
    EXPECT_EQ(vork.startOpenSlew(direction(7), 1), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!KSsl;", "!KCsl;", "!KScv2;"));

    // Neither start moved an axis, so there is nothing to stop.
    port.clearEvents();
    EXPECT_EQ(vork.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), IsEmpty());
}

TEST_F(MotionTest, StopBeforeAnyStartSendsNothing)
{
    EXPECT_EQ(vork.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), IsEmpty());
}

TEST_F(MotionTest, EveryStopRepeatsTheStopOfTheLastDirection)
{
    vork.startOpenSlew(direction(1), 0);
    port.clearEvents();
    EXPECT_EQ(vork.stopOpenLoopMove(), 0);
    EXPECT_EQ(vork.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!XXud;", "!XXud;"));
}

TEST_F(MotionTest, StopFollowsTheLastOfTwoDirections)
{
    vork.startOpenSlew(direction(0), 0);
    vork.startOpenSlew(direction(2), 0);
    port.clearEvents();
    EXPECT_EQ(vork.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!XXlr;"));
}

TEST_F(MotionTest, FailedStopIsTheResult)
{
    vork.startOpenSlew(direction(3), 4);
    port.failWrite("!XXlr;", 42);
    EXPECT_EQ(vork.stopOpenLoopMove(), 42);
}

} // namespace
