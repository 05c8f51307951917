/*
 * Checks the commands vork.motion writes to a scripted port for moves by hand. A start selects the
 * rate and then moves in one of four directions; a stop takes no direction, so the object
 * remembers which axes were started since the last stop. A stop ends those axes, and with none
 * pending it repeats the stop of the last one. The tests trace this memory through sequences of
 * starts and stops and show which failure becomes the result.
 */
#include <string>
#include <vector>

#include "licensedinterfaces/mountdriverinterface.h"
#include "support/controller_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// Lets the tests pass numbers outside the four directions, such as 4 and 7.
MountDriverInterface::MoveDir direction(int value)
{
    return static_cast<MountDriverInterface::MoveDir>(value);
}

struct MoveCase
{
    int direction;
    unsigned int rate;
    std::vector<std::string> startCommands;
    std::string stopCommand;
};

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
    EXPECT_EQ(vork.motion.startOpenSlew(direction(move.direction), move.rate), 0);
    EXPECT_EQ(port.writes(), move.startCommands);

    port.clearEvents();
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), ElementsAre(move.stopCommand));
}

// Rate indexes 0 to 3 send !KCsl; and then !KScv with the index plus one, so index 2 gives
// !KScv3;. Index 4 sends !KSsl; alone. Directions 0 and 1 share the stop !XXud;, 2 and 3 share
// !XXlr;.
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
    EXPECT_EQ(vork.motion.getNbSlewRates(), 5);
    std::vector<std::string> names;
    for (int index = 0; index < vork.motion.getNbSlewRates(); ++index)
    {
        std::string name;
        EXPECT_EQ(vork.motion.getRateName(index, name), 0);
        names.push_back(name);
    }
    EXPECT_THAT(names, ElementsAre("ViewVel 1", "ViewVel 2", "ViewVel 3", "ViewVel 4", "Slew"));
}

TEST(RateNames, IndexOutsideTheListIsRefused)
{
    VORK vork;
    // 5 is the first index past the list. A refused index returns 6 and leaves the caller's string
    // alone.
    for (int index : {5, -1, 1000})
    {
        std::string name = "before";
        EXPECT_EQ(vork.motion.getRateName(index, name), 6) << index;
        EXPECT_EQ(name, "before");
    }
}

using MotionTest = ControllerTest;

// The code of the failed rate selection is dropped: the move command still goes out and its
// success is the result.
TEST_F(MotionTest, FailedRateSelectionStillMoves)
{
    port.failWrite("!KScv2;", 42);
    EXPECT_EQ(vork.motion.startOpenSlew(direction(2), 1), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!KCsl;", "!KScv2;", "!KSpl100;"));
}

TEST_F(MotionTest, FailedMoveCommandIsTheResult)
{
    port.failWrite("!KSpd100;", 42);
    EXPECT_EQ(vork.motion.startOpenSlew(direction(1), 0), 42);
}

TEST_F(MotionTest, RateIndexOutsideTheListIsRefusedWithoutSending)
{
    // -1 converts to the largest unsigned value, and adding one to it would wrap to 0, so the
    // index has to be checked before the rate number is made from it.
    for (unsigned int rate : {5u, 99u, static_cast<unsigned int>(-1)})
    {
        EXPECT_EQ(vork.motion.startOpenSlew(direction(0), rate), 6) << rate;
    }
    EXPECT_THAT(port.writes(), IsEmpty());
}

// With no move command to follow, the result of the rate selection is returned, here 42. No axis
// counts as started, so the stop sends nothing.
TEST_F(MotionTest, DirectionOutsideTheFourOnlySelectsTheRate)
{
    port.failWrite("!KSsl;", 42);
    EXPECT_EQ(vork.motion.startOpenSlew(direction(4), 4), 42);
    EXPECT_EQ(vork.motion.startOpenSlew(direction(7), 1), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!KSsl;", "!KCsl;", "!KScv2;"));

    port.clearEvents();
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), IsEmpty());
}

TEST_F(MotionTest, StopBeforeAnyStartSendsNothing)
{
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), IsEmpty());
}

// A stop doesn't forget the last axis, so pressing stop again sends the command again.
TEST_F(MotionTest, EveryStopRepeatsTheStopOfTheLastDirection)
{
    vork.motion.startOpenSlew(direction(1), 0);
    port.clearEvents();
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 0);
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!XXud;", "!XXud;"));
}

struct StopCase
{
    const char* name;
    // Directions started in turn; -1 stands for a stop in between.
    std::vector<int> starts;
    // The writes of the one stop made after all the starts; what the starts themselves write is
    // cleared away.
    std::vector<std::string> stopWrites;
};

void PrintTo(const StopCase& stopCase, std::ostream* out)
{
    *out << stopCase.name;
}

class StopTest : public ControllerTestWithParam<StopCase>
{
};

TEST_P(StopTest, StopsEachAxisStartedSinceTheLastStop)
{
    for (int start : GetParam().starts)
    {
        if (start < 0)
            vork.motion.stopOpenLoopMove();
        else
            vork.motion.startOpenSlew(direction(start), 0);
    }
    port.clearEvents();
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 0);
    EXPECT_EQ(port.writes(), GetParam().stopWrites);
}

// The up-down stop goes first whatever the order of the starts, and two directions of one axis
// need one stop. After {0, 2, -1} both axes are already stopped, so the next stop repeats just the
// last one, !XXlr;. Direction 7 leaves a pending axis pending, as in {2, 7}, but after a stop it
// clears the remembered one, so {0, -1, 7} sends nothing.
INSTANTIATE_TEST_SUITE_P(Moves, StopTest,
                         ::testing::Values(StopCase{"north then east", {0, 2}, {"!XXud;", "!XXlr;"}},
                                           StopCase{"west then south, declination first", {3, 1}, {"!XXud;", "!XXlr;"}},
                                           StopCase{"north then south", {0, 1}, {"!XXud;"}},
                                           StopCase{"east, then a direction outside the four", {2, 7}, {"!XXlr;"}},
                                           StopCase{"east, stop, north", {2, -1, 0}, {"!XXud;"}},
                                           StopCase{
                                               "after a diagonal stop the last axis again", {0, 2, -1}, {"!XXlr;"}},
                                           StopCase{"north, stop, a direction outside the four", {0, -1, 7}, {}}));

// Both axes are running, so giving up after the first failure would leave the second one moving.
// The failure is still returned once both stops are sent.
TEST_F(MotionTest, FailedStopOfOneAxisStillStopsTheOther)
{
    vork.motion.startOpenSlew(direction(0), 0);
    vork.motion.startOpenSlew(direction(3), 0);
    port.failWrite("!XXud;", 42);
    port.clearEvents();
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 42);
    EXPECT_THAT(port.writes(), ElementsAre("!XXud;", "!XXlr;"));
}

TEST_F(MotionTest, FailedStopIsTheResult)
{
    vork.motion.startOpenSlew(direction(3), 4);
    port.failWrite("!XXlr;", 42);
    EXPECT_EQ(vork.motion.stopOpenLoopMove(), 42);
}

} // namespace
