/*
 * Checks parking, unparking and limit reads by scripting the controller's replies and comparing
 * results, output arguments and the exact commands written. A park or unpark is started by one
 * call and polled by another; a poll that reports done without an error first sends !TGdf; to
 * confirm the line is in step. Limits are read from the controller once per connection, but the
 * caller is given zeros. Standing replies answer a command repeatedly, queued ones answer once,
 * and failWrite() breaks a chosen command. Without a link, the operations tried here stop before
 * taking the lock or writing a command.
 */
#include <string>
#include <utility>
#include <vector>

#include "support/host_call_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// What isParked() sends when the at-park answer is yes: the query itself, then a tracking read
// made of three commands.
const std::vector<std::string> kParkAndTrackQueries = {"!AGak;", "!RGtr;", "!RGor;", "!RGod;"};

// Replies to the at-park and tracking queries, and one command that fails.
struct ParkStateCase
{
    const char* name;
    std::string atParkReply;
    std::string trackingReply;
    // Empty when no command is to fail.
    std::string failingCommand;
    // The expected writes, in order; the list ends early where an answer or a failure makes the
    // remaining queries needless.
    std::vector<std::string> commands;
};

void PrintTo(const ParkStateCase& parkState, std::ostream* out)
{
    *out << parkState.name;
}

// Scripts all four replies even for cases that stop early, so the recorded writes show which
// queries were really skipped.
void scriptParkState(FakeSerialPort& port, const ParkStateCase& parkState)
{
    port.setStandingReply("!AGak;", parkState.atParkReply);
    port.setStandingReply("!RGtr;", parkState.trackingReply);
    // These two replies are the same in all cases; the tracking reply above is what varies.
    port.setStandingReply("!RGor;", "0.00;");
    port.setStandingReply("!RGod;", "0.00;");
    if (!parkState.failingCommand.empty())
        port.failWrite(parkState.failingCommand, 5);
}

struct IsParkedCase
{
    ParkStateCase state;
    bool parked;
};

// Passes on to the inner state's printer, so a failing case is reported by its name.
void PrintTo(const IsParkedCase& isParkedCase, std::ostream* out)
{
    PrintTo(isParkedCase.state, out);
}

class HostIsParkedTest : public LinkedHostCallTestWithParam<IsParkedCase>
{
};

// isParked() returns a bool and has no error code, so a failed read has to come out as false:
// TrackingReadFails is at park with "Drift;" and still counts as not parked.
TEST_P(HostIsParkedTest, IsAtParkAndNotTracking)
{
    scriptParkState(port(), GetParam().state);
    EXPECT_EQ(mount().isParked(), GetParam().parked);
    EXPECT_EQ(writes(), GetParam().state.commands);
}

// "No;" settles the question at once, so the NotAtPark row expects no tracking read.
INSTANTIATE_TEST_SUITE_P(
    States, HostIsParkedTest,
    ::testing::Values(IsParkedCase{{"AtParkNotTracking", "Yes;", "Drift;", "", kParkAndTrackQueries}, true},
                      IsParkedCase{{"AtParkTracking", "Yes;", "Sidereal;", "", kParkAndTrackQueries}, false},
                      IsParkedCase{{"NotAtPark", "No;", "Drift;", "", {"!AGak;"}}, false},
                      IsParkedCase{{"AtParkQueryFails", "Yes;", "Drift;", "!AGak;", {"!AGak;"}}, false},
                      IsParkedCase{{"TrackingReadFails", "Yes;", "Drift;", "!RGod;", kParkAndTrackQueries}, false}),
    [](const ::testing::TestParamInfo<IsParkedCase>& info) { return std::string(info.param.state.name); });

struct CompleteUnparkCase
{
    ParkStateCase state;
    bool complete;
    int result;
};

void PrintTo(const CompleteUnparkCase& completeCase, std::ostream* out)
{
    PrintTo(completeCase.state, out);
}

class HostIsCompleteUnparkTest : public LinkedHostCallTestWithParam<CompleteUnparkCase>
{
};

TEST_P(HostIsCompleteUnparkTest, IsCompleteOnceTrackingOrNoLongerAtPark)
{
    scriptParkState(port(), GetParam().state);
    // Starts as the opposite of the expected value, so the check below passes only if the call
    // writes the flag, also when it returns 206.
    bool complete = !GetParam().complete;
    EXPECT_EQ(mount().isCompleteUnpark(complete), GetParam().result);
    EXPECT_EQ(complete, GetParam().complete);
    EXPECT_EQ(writes(), GetParam().state.commands);
}

// The tracking state alone tells an unpark at park done; a "done" stands once the line check behind it
// shows it was the controller's answer.
const std::vector<std::string> kParkAndTrackingMode = {"!AGak;", "!RGtr;"};

// The two failures leave different flags: a failed at-park query gives 206 with true, a failed
// tracking read gives 206 with false. A caller therefore has to look at the result before the
// flag.
INSTANTIATE_TEST_SUITE_P(
    States, HostIsCompleteUnparkTest,
    ::testing::Values(CompleteUnparkCase{{"AtParkNotTracking", "Yes;", "Drift;", "", kParkAndTrackingMode}, false, 0},
                      CompleteUnparkCase{
                          {"AtParkTracking", "Yes;", "Sidereal;", "", {"!AGak;", "!RGtr;", "!TGdf;"}}, true, 0},
                      CompleteUnparkCase{
                          {"AtParkTrackingReadFails", "Yes;", "Sidereal;", "!RGtr;", kParkAndTrackingMode}, false, 206},
                      CompleteUnparkCase{{"NotAtPark", "No;", "Drift;", "", {"!AGak;", "!TGdf;"}}, true, 0},
                      CompleteUnparkCase{{"AtParkQueryFails", "Yes;", "Drift;", "!AGak;", {"!AGak;"}}, true, 206}),
    [](const ::testing::TestParamInfo<CompleteUnparkCase>& info) { return std::string(info.param.state.name); });

struct CompleteParkCase
{
    const char* name;
    std::string atParkReply;
    // Makes the at-park query itself fail, so atParkReply plays no part in the outcome.
    bool failing;
    bool complete;
    int result;
};

void PrintTo(const CompleteParkCase& completeCase, std::ostream* out)
{
    *out << completeCase.name;
}

class HostIsCompleteParkTest : public LinkedHostCallTestWithParam<CompleteParkCase>
{
};

TEST_P(HostIsCompleteParkTest, IsCompleteWhenTheControllerIsAtPark)
{
    port().setStandingReply("!AGak;", GetParam().atParkReply);
    if (GetParam().failing)
        port().failWrite("!AGak;", 5);
    // Set to the opposite of the expected value, so a call that left the flag alone would fail the
    // test.
    bool complete = !GetParam().complete;
    EXPECT_EQ(mount().isCompletePark(complete), GetParam().result);
    EXPECT_EQ(complete, GetParam().complete);
    // A yes is confirmed by a line check before it is believed; a no or a failed query ends the
    // call after one command.
    if (GetParam().complete)
        EXPECT_THAT(writes(), ElementsAre("!AGak;", "!TGdf;"));
    else
        EXPECT_THAT(writes(), ElementsAre("!AGak;"));
}

INSTANTIATE_TEST_SUITE_P(States, HostIsCompleteParkTest,
                         ::testing::Values(CompleteParkCase{"AtPark", "Yes;", false, true, 0},
                                           CompleteParkCase{"NotAtPark", "No;", false, false, 0},
                                           CompleteParkCase{"QueryFails", "Yes;", true, false, 206}),
                         [](const ::testing::TestParamInfo<CompleteParkCase>& info)
                         { return std::string(info.param.name); });

struct UnparkCase
{
    const char* name;
    // "Complete;" lets the unpark go straight to tracking; "NotAligned;" puts !AFlp; in between.
    std::string alignmentReply;
    std::string failingCommand;
    std::vector<std::string> commands;
    int result;
};

void PrintTo(const UnparkCase& unpark, std::ostream* out)
{
    *out << unpark.name;
}

class HostStartUnparkTest : public LinkedHostCallTestWithParam<UnparkCase>
{
};

// Three steps at most: ask for the alignment, send !AFlp; if it is missing, then start sidereal
// tracking.
TEST_P(HostStartUnparkTest, AlignsWhenNeededAndResumesSiderealTracking)
{
    port().setStandingReply("!AGas;", GetParam().alignmentReply);
    if (!GetParam().failingCommand.empty())
        port().failWrite(GetParam().failingCommand, 5);
    EXPECT_EQ(mount().startUnpark(), GetParam().result);
    EXPECT_EQ(writes(), GetParam().commands);
}

// A failed !AFlp; is tolerated: tracking still starts, after a line check, and the result is 0. A
// failed alignment query stops the sequence with 206, and a failed tracking command gives 206 as
// well.
INSTANTIATE_TEST_SUITE_P(
    Alignments, HostStartUnparkTest,
    ::testing::Values(
        UnparkCase{"Aligned", "Complete;", "", {"!AGas;", "!RStrSidereal;"}, 0},
        UnparkCase{"NotAligned", "NotAligned;", "", {"!AGas;", "!AFlp;", "!RStrSidereal;"}, 0},
        UnparkCase{"AlignmentQueryFails", "Complete;", "!AGas;", {"!AGas;"}, 206},
        UnparkCase{
            "AlignFromLastPositionFails", "NotAligned;", "!AFlp;", {"!AGas;", "!AFlp;", "!TGdf;", "!RStrSidereal;"}, 0},
        UnparkCase{"TrackingFails", "Complete;", "!RStrSidereal;", {"!AGas;", "!RStrSidereal;"}, 206}),
    [](const ::testing::TestParamInfo<UnparkCase>& info) { return std::string(info.param.name); });

using HostParkTest = LinkedHostCallTest;

TEST_F(HostParkTest, StartParkConvertsThroughTheHostAndSendsOnlyGoToPark)
{
    // The first argument is the code the conversion returns, the others its answer; 5.5 and -12.5
    // turn up in no command, since !GTop; carries no coordinates.
    host.facade->setHzToEq(0, 5.5, -12.5);
    EXPECT_EQ(mount().startPark(120.0, 45.0), 0);
    EXPECT_THAT(writes(), ElementsAre("!GTop;"));
    EXPECT_THAT(host.facade->hzToEqInputs(), ElementsAre(std::make_pair(120.0, 45.0)));
}

// A reply already waiting on the line before the query goes out must not be taken as its answer,
// or a park would be reported done too early.
TEST_F(HostParkTest, AnUnpromptedYesOnTheLineDoesNotCompleteThePark)
{
    port().setStandingReply("!AGak;", "No;");
    port().deliver("Yes;");
    // Starts true so that the "No;" has to clear it.
    bool complete = true;
    EXPECT_EQ(mount().isCompletePark(complete), 0);
    EXPECT_FALSE(complete);
}

// The facade's code, here 17, is passed on unchanged instead of becoming 206. The conversion runs
// before !GTop;, so its failure keeps the mount from moving.
TEST_F(HostParkTest, StartParkReturnsAFailedConversionsCodeAndSendsNothing)
{
    host.facade->setHzToEq(17, 5.5, -12.5);
    EXPECT_EQ(mount().startPark(120.0, 45.0), 17);
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(HostParkTest, StartParkGives206WhenGoToParkFails)
{
    port().failWrite("!GTop;", 5);
    EXPECT_EQ(mount().startPark(120.0, 45.0), 206);
    EXPECT_THAT(writes(), ElementsAre("!GTop;"));
}

// These calls answer without asking the controller, so they take neither the lock nor the line.
TEST_F(HostParkTest, EndsAndEquatorialAnswersSendNothing)
{
    bool beyond = true;
    // The flag is tried as true and then as false, which shows that the call leaves the caller's
    // value alone.
    EXPECT_EQ(mount().beyondThePole(beyond), 0);
    EXPECT_TRUE(beyond);
    beyond = false;
    EXPECT_EQ(mount().beyondThePole(beyond), 0);
    EXPECT_FALSE(beyond);
    EXPECT_FALSE(mount().knowsBeyondThePole());
    EXPECT_EQ(mount().flipHourAngle(), 0.0);
    EXPECT_EQ(mount().endPark(), 0);
    EXPECT_EQ(mount().endUnpark(), 0);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(locksTaken(), 0);
}

TEST_F(HostParkTest, GemLimitsAreReadOncePerConnectionAndAnsweredAsZero)
{
    port().setStandingReply("!NGle;", "15.0;");
    port().setStandingReply("!NGlw;", "-15.0;");
    // Maps 15.0 to 101 and -15.0 to 99, so the zeros expected below cannot be converted limits.
    host.facade->setHourAngle([](double angle) { return angle / 15.0 + 100.0; });
    // Nonzero starting values prove that the zeros are written by the call.
    double east = 3.0;
    double west = 4.0;

    EXPECT_EQ(mount().gemLimits(east, west), 0);
    EXPECT_EQ(east, 0.0);
    EXPECT_EQ(west, 0.0);
    EXPECT_THAT(writes(), ElementsAre("!NGle;", "!NGlw;"));
    EXPECT_THAT(host.facade->hourAngleInputs(), ElementsAre(15.0, -15.0));

    startAfresh();
    east = 3.0;
    west = 4.0;
    EXPECT_EQ(mount().gemLimits(east, west), 0);
    EXPECT_EQ(east, 0.0);
    EXPECT_EQ(west, 0.0);
    EXPECT_THAT(writes(), IsEmpty());
    // Still the two inputs of the first call: the second neither reads nor converts again.
    EXPECT_EQ(host.facade->hourAngleInputs().size(), 2u);

    // Ending the link drops the remembered limits, so the next call reads both again.
    ASSERT_EQ(mount().terminateLink(), 0);
    ASSERT_EQ(host.link(), 0);
    startAfresh();
    EXPECT_EQ(mount().gemLimits(east, west), 0);
    EXPECT_THAT(writes(), ElementsAre("!NGle;", "!NGlw;"));

    // A link made again over a live one starts a new connection too.
    ASSERT_EQ(host.link(), 0);
    // Clears whatever linking wrote, leaving the limit queries alone in writes().
    startAfresh();
    EXPECT_EQ(mount().gemLimits(east, west), 0);
    EXPECT_THAT(writes(), ElementsAre("!NGle;", "!NGlw;"));
}

// One limit read that goes wrong, either in the write or through a reply that is not a number.
struct LimitFailureCase
{
    const char* name;
    std::string command;
    // A one-shot reply, or empty for a failing write.
    std::string badReply;
    // A failure on the east limit ends the call before the west one is asked.
    std::vector<std::string> firstCommands;
};

void PrintTo(const LimitFailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class HostGemLimitsFailureTest : public LinkedHostCallTestWithParam<LimitFailureCase>
{
};

// A failed read is hidden from the caller, who gets result 0 and zero limits, but it is not
// remembered as done, so the next call tries again.
TEST_P(HostGemLimitsFailureTest, AnswersZeroAndAsksAgainNextTime)
{
    const LimitFailureCase& failure = GetParam();
    port().setStandingReply("!NGle;", "15.0;");
    port().setStandingReply("!NGlw;", "-15.0;");
    if (failure.badReply.empty())
        port().failWrite(failure.command, 5);
    else
        port().queueReply(failure.command, failure.badReply);
    double east = 3.0;
    double west = 4.0;

    EXPECT_EQ(mount().gemLimits(east, west), 0);
    EXPECT_EQ(east, 0.0);
    EXPECT_EQ(west, 0.0);
    EXPECT_EQ(writes(), failure.firstCommands);
    // Conversion waits until both limits are read; in the west cases even the good east value is
    // not converted.
    EXPECT_THAT(host.facade->hourAngleInputs(), IsEmpty());

    // Code 0 lifts the scripted failure. In the bad-reply cases the queued reply is used up by
    // now, and the standing one answers.
    port().failWrite(failure.command, 0);
    startAfresh();
    EXPECT_EQ(mount().gemLimits(east, west), 0);
    // The failure before leaves the line to be shown in step first.
    EXPECT_THAT(writes(), ElementsAre("!TGdf;", "!NGle;", "!NGlw;"));
    EXPECT_THAT(host.facade->hourAngleInputs(), ElementsAre(15.0, -15.0));

    // The retry succeeded, so from here on the connection counts as read and nothing more is sent.
    startAfresh();
    EXPECT_EQ(mount().gemLimits(east, west), 0);
    EXPECT_THAT(writes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Failures, HostGemLimitsFailureTest,
                         ::testing::Values(LimitFailureCase{"EastFails", "!NGle;", "", {"!NGle;"}},
                                           LimitFailureCase{"WestFails", "!NGlw;", "", {"!NGle;", "!NGlw;"}},
                                           LimitFailureCase{"EastNotANumber", "!NGle;", "N/A;", {"!NGle;"}},
                                           LimitFailureCase{"WestEmpty", "!NGlw;", "%;", {"!NGle;", "!NGlw;"}}),
                         [](const ::testing::TestParamInfo<LimitFailureCase>& info)
                         { return std::string(info.param.name); });

using HostUnlinkedParkTest = HostCallTest;

// isParked() can only say false, while the others return 215. The output values checked below keep
// what the caller put in.
TEST_F(HostUnlinkedParkTest, EveryOperationAnswersNotLinkedWithoutLockOrCommand)
{
    bool complete = false;
    bool unparkComplete = false;
    double east = 3.0;
    double west = 4.0;

    EXPECT_FALSE(mount().isParked());
    EXPECT_EQ(mount().startPark(120.0, 45.0), 215);
    EXPECT_EQ(mount().isCompletePark(complete), 215);
    EXPECT_EQ(mount().startUnpark(), 215);
    EXPECT_EQ(mount().isCompleteUnpark(unparkComplete), 215);
    EXPECT_EQ(mount().gemLimits(east, west), 215);

    EXPECT_FALSE(unparkComplete);
    EXPECT_EQ(east, 3.0);
    EXPECT_EQ(west, 4.0);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(locksTaken(), 0);
    // The link check also comes before the host's conversion, so startPark() makes no facade call.
    EXPECT_THAT(host.facade->calls(), IsEmpty());
}

// Starts from true, where the test above starts from false; together they show that the flag is
// not written at all.
TEST_F(HostUnlinkedParkTest, IsCompleteUnparkLeavesTheFlagAlone)
{
    bool complete = true;
    EXPECT_EQ(mount().isCompleteUnpark(complete), 215);
    EXPECT_TRUE(complete);
}

TEST(HostParkWithoutFacade, StartParkGives206AndSendsNothingAndLimitsStayZero)
{
    DriverWithoutFacade driver;
    ASSERT_EQ(driver.link(), 0);
    // The link is up, but without a facade there is nothing to convert the coordinates, so the
    // call ends before !GTop;.
    EXPECT_EQ(driver.mount.startPark(120.0, 45.0), 206);
    EXPECT_THAT(driver.serialPort->writes(), IsEmpty());

    double east = 3.0;
    double west = 4.0;
    EXPECT_EQ(driver.mount.gemLimits(east, west), 0);
    EXPECT_EQ(east, 0.0);
    EXPECT_EQ(west, 0.0);
    // The lock has to be given back on these paths too, or later callers would wait for it.
    EXPECT_FALSE(driver.mutex->isHeld());
}

} // namespace
