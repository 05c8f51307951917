/*
 * Drives open-loop moves through a scripted serial port and compares result codes, exact command
 * sequences and log lines. A start selects the rate first and then moves; the mount remembers
 * which axis it moved, and a later stop sends the command for that axis. The tests call
 * startAfresh() between the two halves so that writes() holds the stop's traffic alone. Without a
 * link, moves are refused with 215, while rate counts and names are still answered. The rate name
 * cases check the caller's buffer on both sides of the size it was given.
 */
#include <cstring>
#include <string>
#include <vector>

#include "support/host_call_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace
{

// Lets the case tables hold directions as plain integers; the rows below name 0 north, 1 south, 2
// east and 3 west.
MountDriverInterface::MoveDir direction(int value)
{
    return static_cast<MountDriverInterface::MoveDir>(value);
}

struct MoveCase
{
    const char* name;
    int direction;
    // Counts from 0, while the rate's name and command count from 1: index 2 is ViewVel3 and sends
    // !KScv3;.
    int rateIndex;
    std::vector<std::string> startCommands;
    // Empty when the start moved no axis, because the stop then has nothing to end.
    std::vector<std::string> stopCommands;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MoveCase; otherwise a failure would show the struct's raw bytes.
void PrintTo(const MoveCase& moveCase, std::ostream* out)
{
    *out << moveCase.name;
}

class HostOpenLoopMoveTest : public LinkedHostCallTestWithParam<MoveCase>
{
};

TEST_P(HostOpenLoopMoveTest, StartSelectsTheRateAndMovesStopEndsTheAxis)
{
    const MoveCase& move = GetParam();
    EXPECT_EQ(mount().startOpenLoopMove(direction(move.direction), move.rateIndex), 0);
    EXPECT_EQ(writes(), move.startCommands);
    // The index is stored even for direction 4, where a rate is selected but no move follows.
    EXPECT_EQ(mount().rateIndexOpenLoopMove(), move.rateIndex);

    startAfresh();
    EXPECT_EQ(mount().endOpenLoopMove(), 0);
    EXPECT_EQ(writes(), move.stopCommands);
    EXPECT_THAT(logLines(), IsEmpty());
}

// Direction 4 stands for a value outside the four directions, as a host may send.
INSTANTIATE_TEST_SUITE_P(
    Moves, HostOpenLoopMoveTest,
    ::testing::Values(MoveCase{"NorthViewVel1", 0, 0, {"!KCsl;", "!KScv1;", "!KSpu100;"}, {"!XXud;"}},
                      MoveCase{"SouthViewVel3", 1, 2, {"!KCsl;", "!KScv3;", "!KSpd100;"}, {"!XXud;"}},
                      MoveCase{"EastViewVel2", 2, 1, {"!KCsl;", "!KScv2;", "!KSpl100;"}, {"!XXlr;"}},
                      MoveCase{"EastViewVel4", 2, 3, {"!KCsl;", "!KScv4;", "!KSpl100;"}, {"!XXlr;"}},
                      MoveCase{"WestSlew", 3, 4, {"!KSsl;", "!KSsr100;"}, {"!XXlr;"}},
                      MoveCase{"NoDirection", 4, 0, {"!KCsl;", "!KScv1;"}, {}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

using HostMotionTest = LinkedHostCallTest;

// The result is that of the last command: the move succeeds after the failed rate selection, so
// the call gives 0 and logs nothing.
TEST_F(HostMotionTest, FailedRateSelectionDoesNotFailAMoveThatSucceeds)
{
    port().failWrite("!KScv2;", 5);
    EXPECT_EQ(mount().startOpenLoopMove(direction(2), 1), 0);
    // After the failure the line is shown in step before the move.
    EXPECT_THAT(writes(), ElementsAre("!KCsl;", "!KScv2;", "!TGdf;", "!KSpl100;"));
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(HostMotionTest, FailedMoveCommandGives206AndLogsAndKeepsTheRateIndex)
{
    port().failWrite("!KSpl100;", 5);
    EXPECT_EQ(mount().startOpenLoopMove(direction(2), 1), 206);
    EXPECT_THAT(writes(), ElementsAre("!KCsl;", "!KScv2;", "!KSpl100;"));
    EXPECT_THAT(logLines(), ElementsAre(StartsWith("startOpenLoopMove ERROR: KSpl (")));
    // The index is not rolled back when the move fails.
    EXPECT_EQ(mount().rateIndexOpenLoopMove(), 1);
}

// Direction 4 has no move command, so the rate selection comes last and its failure decides the
// result.
TEST_F(HostMotionTest, FailedRateSelectionWithoutDirectionIsTheResult)
{
    port().failWrite("!KScv1;", 5);
    EXPECT_EQ(mount().startOpenLoopMove(direction(4), 0), 206);
    EXPECT_THAT(writes(), ElementsAre("!KCsl;", "!KScv1;"));
    EXPECT_THAT(logLines(), ElementsAre(StartsWith("startOpenLoopMove ERROR: KScv (")));
}

class HostRateIndexOutOfRangeTest : public LinkedHostCallTestWithParam<int>
{
};

// The range check comes before the first command, yet the rejected value is still stored: after
// index 5, rateIndexOpenLoopMove() answers 5.
TEST_P(HostRateIndexOutOfRangeTest, SendsNothingGives206AndKeepsTheIndex)
{
    EXPECT_EQ(mount().startOpenLoopMove(direction(0), GetParam()), 206);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_THAT(logLines(), ElementsAre(StartsWith("startOpenLoopMove ERROR: VORK_BAD_RATE_INDEX: ")));
    EXPECT_EQ(mount().rateIndexOpenLoopMove(), GetParam());
}

// Valid indexes run from 0 to 4, so 5 and -1 are the nearest values outside.
INSTANTIATE_TEST_SUITE_P(Indexes, HostRateIndexOutOfRangeTest, ::testing::Values(5, -1, 1000));

TEST_F(HostMotionTest, FailedStopGives206AndLogs)
{
    // Without a successful start the stop would send nothing, and the scripted failure would never
    // be met.
    ASSERT_EQ(mount().startOpenLoopMove(direction(1), 0), 0);
    port().failWrite("!XXud;", 5);
    // Clears the recorded writes but leaves the scripted failure in force.
    startAfresh();
    EXPECT_EQ(mount().endOpenLoopMove(), 206);
    EXPECT_THAT(writes(), ElementsAre("!XXud;"));
    EXPECT_THAT(logLines(), ElementsAre(StartsWith("endOpenLoopMove ERROR: XXud (")));
}

TEST_F(HostMotionTest, StopBeforeAnyStartSendsNothing)
{
    EXPECT_EQ(mount().endOpenLoopMove(), 0);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_THAT(logLines(), IsEmpty());
}

// A stop does not forget the axis, so a second stop repeats the command instead of staying silent.
TEST_F(HostMotionTest, EachStopSendsTheStopOfTheLastDirection)
{
    ASSERT_EQ(mount().startOpenLoopMove(direction(3), 4), 0);
    startAfresh();
    EXPECT_EQ(mount().endOpenLoopMove(), 0);
    EXPECT_EQ(mount().endOpenLoopMove(), 0);
    EXPECT_THAT(writes(), ElementsAre("!XXlr;", "!XXlr;"));
}

// Directions 0 and 2 lie on different axes; the second start adds its axis to the first, and the
// stop ends up-down before left-right.
TEST_F(HostMotionTest, DiagonalMoveIsStoppedOnBothAxes)
{
    EXPECT_TRUE(mount().allowDiagonalMoves());
    ASSERT_EQ(mount().startOpenLoopMove(direction(0), 2), 0);
    ASSERT_EQ(mount().startOpenLoopMove(direction(2), 3), 0);
    // Both axes share one stored index, so the later start's 3 replaces 2.
    EXPECT_EQ(mount().rateIndexOpenLoopMove(), 3);
    startAfresh();
    EXPECT_EQ(mount().endOpenLoopMove(), 0);
    EXPECT_THAT(writes(), ElementsAre("!XXud;", "!XXlr;"));
}

using HostUnlinkedMotionTest = HostCallTest;

TEST_F(HostUnlinkedMotionTest, MovesGive215WithoutLockOrCommand)
{
    EXPECT_EQ(mount().startOpenLoopMove(direction(0), 2), 215);
    EXPECT_EQ(mount().endOpenLoopMove(), 215);
    EXPECT_THAT(writes(), IsEmpty());
    // The link is checked before the lock is taken.
    EXPECT_EQ(locksTaken(), 0);
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(HostUnlinkedMotionTest, RatesAreStillAnswered)
{
    EXPECT_EQ(mount().rateCountOpenLoopMove(), 5);
    EXPECT_EQ(mount().rateIndexOpenLoopMove(), 0);
    EXPECT_TRUE(mount().allowDiagonalMoves());

    const char* const names[] = {"ViewVel 1", "ViewVel 2", "ViewVel 3", "ViewVel 4", "Slew"};
    for (int index = 0; index < 5; ++index)
    {
        // A fresh zeroed buffer per pass keeps an earlier name from satisfying a later comparison.
        char name[32] = {};
        EXPECT_EQ(mount().rateNameFromIndexOpenLoopMove(index, name, sizeof name), 0);
        EXPECT_STREQ(name, names[index]);
    }
    EXPECT_THAT(writes(), IsEmpty());
}

struct RateNameCase
{
    const char* name;
    int index;
    // The size told to the call, which may be zero or negative; the real buffer has 40 bytes.
    int size;
    int result;
    // The first size bytes of the buffer afterwards.
    std::string bytes;
};

void PrintTo(const RateNameCase& rateName, std::ostream* out)
{
    *out << rateName.name;
}

class HostRateNameCopyTest : public HostCallTest, public ::testing::WithParamInterface<RateNameCase>
{
};

TEST_P(HostRateNameCopyTest, WritesOnlyWithinTheSizeAndTerminates)
{
    const RateNameCase& rateName = GetParam();
    constexpr int kBufferSize = 40;
    char buffer[kBufferSize];
    // The filler makes stray writes visible, since neither the names nor the zero padding contain
    // an x.
    std::memset(buffer, 'x', sizeof buffer);

    EXPECT_EQ(mount().rateNameFromIndexOpenLoopMove(rateName.index, buffer, rateName.size), rateName.result);
    // A size of -3 counts as 0 here, so the check below expects all 40 bytes untouched.
    const int size = rateName.size > 0 ? rateName.size : 0;
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(size)), rateName.bytes);
    EXPECT_EQ(std::string(buffer + size, static_cast<std::size_t>(kBufferSize - size)),
              std::string(static_cast<std::size_t>(kBufferSize - size), 'x'));
}

// Pads with zeros up to size, so withZeros("Slew", 5) adds one. The text must not be longer than
// size, or the unsigned subtraction wraps to a huge count.
std::string withZeros(const std::string& text, int size)
{
    return text + std::string(static_cast<std::size_t>(size) - text.size(), '\0');
}

// "ViewVel 2" needs 10 bytes with its terminator, so size 9 keeps 8 characters and loses the
// digit, still with result 0. A bad index leaves the buffer as it was.
INSTANTIATE_TEST_SUITE_P(Sizes, HostRateNameCopyTest,
                         ::testing::Values(RateNameCase{"Size32", 0, 32, 0, withZeros("ViewVel 1", 32)},
                                           RateNameCase{"Size10Fits", 3, 10, 0, withZeros("ViewVel 4", 10)},
                                           RateNameCase{"Size9Cut", 1, 9, 0, withZeros("ViewVel ", 9)},
                                           RateNameCase{"Size5FitsSlew", 4, 5, 0, withZeros("Slew", 5)},
                                           RateNameCase{"Size5Cut", 2, 5, 0, withZeros("View", 5)},
                                           RateNameCase{"Size1", 4, 1, 0, std::string(1, '\0')},
                                           RateNameCase{"Size0", 4, 0, 206, ""},
                                           RateNameCase{"NegativeSize", 4, -3, 206, ""},
                                           RateNameCase{"IndexTooHigh", 5, 32, 206, std::string(32, 'x')},
                                           RateNameCase{"NegativeIndex", -1, 32, 206, std::string(32, 'x')}),
                         [](const ::testing::TestParamInfo<RateNameCase>& info)
                         { return std::string(info.param.name); });

TEST_F(HostUnlinkedMotionTest, UnknownRateIndexIsLogged)
{
    char name[32] = "kept";
    EXPECT_EQ(mount().rateNameFromIndexOpenLoopMove(5, name, sizeof name), 206);
    EXPECT_STREQ(name, "kept");
    EXPECT_THAT(logLines(), ElementsAre("rateNameFromIndexOpenLoopMove ERROR"));
}

// Index and size are valid here, so the null pointer alone causes the 206.
TEST_F(HostUnlinkedMotionTest, NullBufferGets206)
{
    EXPECT_EQ(mount().rateNameFromIndexOpenLoopMove(0, nullptr, 32), 206);
}

} // namespace
