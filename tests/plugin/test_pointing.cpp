/*
 * Drives the mount's pointing calls against a scripted serial port and compares return code,
 * outputs, log and the exact order of commands written. A test first queues one-time replies, sets
 * standing ones or makes a write fail, then makes the host call and reads back writes(). State
 * carries over between calls within a test: the last alignment state read, the time of the last
 * goto, and whether the line is known to be in step. That is why the tests with several calls
 * depend on their order, and why clearEvents() comes before a step whose commands are compared
 * alone. After an exchange that failed, the next command is expected to follow the line check
 * !TGdf;.
 */
#include <chrono>
#include <string>
#include <vector>

#include "support/controller_test.h"
#include "support/host_test.h"
#include "support/observed_services.h"

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace
{

using Response = FakeSerialPort::Response;

template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The worked goto target and the commands that set it.
constexpr double kTargetRa = 5.5832;
constexpr double kTargetDec = -12.5;
// The commands follow from the values above: 5.5832 h is 5 h 34 min 59.52 s, sent with one decimal
// as 59.5, and -12.5 degrees is -12:30:00. Changing a target value means changing its command too.
const char* const kRaTargetCommand = "!CStr05:34:59.5;";
const char* const kDecTargetCommand = "!CStd-12:30:00;";
// 05:34:59.5 read back.
const double kReadBackRa = (5.0 + 34.0 / 60.0) + 59.5 / 3600.0;

class PointingTest : public LinkedHostTest
{
protected:
    // Runs after the body of each test built on this fixture, so a call that breaks the lock rules
    // fails its test even when its result and commands are right. A derived fixture with its own
    // TearDown must call this one to keep the check.
    void TearDown() override { expectLockDiscipline(host); }

    // Reads through the host's logger, so it can only be used with a host that was built with one.
    const std::vector<std::string>& logLines() const { return host.logger->lines(); }
};

// Adds only the parameter interface, because PointingTest already brings in ::testing::Test;
// deriving from TestWithParam as well would give the class a second Test base.
template <typename Param> class PointingTestWithParam : public PointingTest, public ::testing::WithParamInterface<Param>
{
};

// The ra and dec here are the values expected after the call, not inputs. A 9.0 means that the
// output must be left untouched, while 0.0 means that it was overwritten with zero.
struct PositionCase
{
    const char* name;
    Response raReply;
    Response decReply;
    int result;
    double ra;
    double dec;
    std::vector<std::string> commands;
};

using RaDecTest = PointingTestWithParam<PositionCase>;

// Both outputs start at 9 so that the case shows which ones were written.
TEST_P(RaDecTest, ReadsRightAscensionThenDeclination)
{
    const PositionCase& position = GetParam();
    port().queueReply("!CGra;", position.raReply);
    // Queued even for the cases that must stop after right ascension. A declination request made
    // by mistake would thus get a good reply and show up in both dec and the command list.
    port().queueReply("!CGde;", position.decReply);
    double ra = 9.0;
    double dec = 9.0;

    EXPECT_EQ(mount().raDec(ra, dec), position.result);

    EXPECT_NEAR(ra, position.ra, 1e-12);
    EXPECT_NEAR(dec, position.dec, 1e-12);
    EXPECT_EQ(writes(), position.commands);
    EXPECT_THAT(logLines(), IsEmpty());
}

// Expected when right ascension fails or is not available: the declination is then not asked for
// at all.
const std::vector<std::string> kRaOnly = {"!CGra;"};
const std::vector<std::string> kRaAndDec = {"!CGra;", "!CGde;"};

// Three outcomes are kept apart. "N/A" is a success that gives zero, and for right ascension it
// zeroes both outputs. A reply that cannot be read gives 206 and leaves its output at 9. A
// well-formed value beyond the range, such as 25:00:00.0 or +95:00:00, gives 206 but writes zero.
// The limits themselves, 24 h and -90 degrees, pass. Sixty seconds are accepted and 60.5 are not:
// 01:00:60.0 gives 1 + 1/60. For -00:30:00 the sign has to come from the text, since a degrees
// field of -0 read as an integer would lose it and give +0.5.
INSTANTIATE_TEST_SUITE_P(
    Replies, RaDecTest,
    ::testing::Values(
        PositionCase{"RaNotAvailable", "N/A;", "+10:00:00;", 0, 0.0, 0.0, kRaOnly},
        PositionCase{"RaNotAvailableInsideText", "RA N/A;", "+10:00:00;", 0, 0.0, 0.0, kRaOnly},
        PositionCase{"DecNotAvailable", "05:34:59.5;", "N/A;", 0, kReadBackRa, 0.0, kRaAndDec},
        PositionCase{"Southern", "05:34:59.5;", "-12:30:00;", 0, kReadBackRa, -12.5, kRaAndDec},
        PositionCase{"SouthOfTheEquatorByMinutes", "05:34:59.5;", "-00:30:00;", 0, kReadBackRa, -0.5, kRaAndDec},
        PositionCase{"Northern", "05:34:59.5;", "+45:15:30;", 0, kReadBackRa, 45.0 + 15.0 / 60.0 + 30.0 / 3600.0,
                     kRaAndDec},
        PositionCase{"RaFieldNotANumber", "ab:30:00;", "+10:00:00;", 206, 9.0, 9.0, kRaOnly},
        PositionCase{"RaWithTwoFields", "12:34;", "+10:00:00;", 206, 9.0, 9.0, kRaOnly},
        PositionCase{"RaSilent", Response::silence(), "+10:00:00;", 206, 9.0, 9.0, kRaOnly},
        PositionCase{"DecSilent", "05:34:59.5;", Response::silence(), 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"DecWithTwoFields", "05:34:59.5;", "-12:30;", 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"DecWithEmptyField", "05:34:59.5;", "+12::30;", 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"DecDegreesNotANumber", "05:34:59.5;", "ab:30:00;", 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"DecSecondsNotANumber", "05:34:59.5;", "+10:20:xx;", 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"RaBeyondADay", "25:00:00.0;", "+10:00:00;", 206, 0.0, 9.0, kRaOnly},
        PositionCase{"RaNegative", "-01:00:00.0;", "+10:00:00;", 206, 9.0, 9.0, kRaOnly},
        PositionCase{"DecBeyondTheNorthPole", "05:34:59.5;", "+95:00:00;", 206, kReadBackRa, 0.0, kRaAndDec},
        PositionCase{"DecBeyondTheSouthPole", "05:34:59.5;", "-90:00:01;", 206, kReadBackRa, 0.0, kRaAndDec},
        PositionCase{"AtTheEdges", "24:00:00.0;", "-90:00:00;", 0, 24.0, -90.0, kRaAndDec},
        PositionCase{"RaMinutesOfSixtyOne", "03:61:00.0;", "+10:00:00;", 206, 9.0, 9.0, kRaOnly},
        PositionCase{"DecSecondsPastSixty", "05:34:59.5;", "+10:20:60.5;", 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"SixtySecondsWithoutCarry", "01:00:60.0;", "+01:00:60;", 0, 1.0 + 1.0 / 60.0, 1.0 + 1.0 / 60.0,
                     kRaAndDec},
        PositionCase{"EchoesDropped", "!CGra;05:34:59.5;", "!CGde;-12:30:00;", 0, kReadBackRa, -12.5, kRaAndDec},
        PositionCase{"RaAnsweredWithADeclination", "+12:15:00;", "+10:00:00;", 206, 9.0, 9.0, kRaOnly},
        PositionCase{"DecWithoutASign", "05:34:59.5;", "12:15:00;", 0, kReadBackRa, 12.25, kRaAndDec},
        PositionCase{"LineNoiseInTheDeclination", "05:34:59.5;", "+12:1\xff:00;", 206, kReadBackRa, 9.0, kRaAndDec},
        PositionCase{"StatusGluedBeforeTheDeclination", "05:34:59.5;", "\x9AStatus;-12:30:00;", 0, kReadBackRa, -12.5,
                     kRaAndDec}),
    caseName<PositionCase>);

using LineLeftoversTest = PointingTest;

TEST_F(LineLeftoversTest, AReplyThatCameTooLateIsNoLaterPosition)
{
    // The queued silence is used up by the first request; later requests get the standing replies.
    port().queueReply("!CGra;", Response::silence());
    port().setStandingReply("!CGra;", "03:30:00.0;");
    port().setStandingReply("!CGde;", "+45:00:00;");
    double ra = 9.0;
    double dec = 9.0;
    ASSERT_EQ(mount().raDec(ra, dec), 206);

    // Arrives with no request open. Taken as the next right ascension it would even look correct,
    // but the real answer would then be left over for the declination, which must read 45 and not
    // 3.5. Three rounds also catch a shift that shows up only in a later call.
    port().deliver("03:30:00.0;");
    for (int call = 0; call < 3; ++call)
    {
        ASSERT_EQ(mount().raDec(ra, dec), 0);
        EXPECT_NEAR(ra, 3.5, 1e-12);
        EXPECT_NEAR(dec, 45.0, 1e-12);
    }
}

TEST_F(LineLeftoversTest, StatusMessagesWithoutEndFailThePositionInsteadOfHoldingTheHost)
{
    port().queueReply("!CGra;", Response::silence());
    port().streamUnprompted("\x9CStatus;", 8);
    double ra = 9.0;
    double dec = 9.0;
    // Taken from the host's own time base, so the limit below is measured in virtual time and does
    // not depend on the speed of the machine.
    const auto start = host.timebase.now();
    EXPECT_EQ(mount().raDec(ra, dec), 206);
    // The bound of the one exchange made: three reply timeouts.
    EXPECT_LT(host.timebase.secondsSince(start), 3.0 + Transport::kPollIntervalMs / 1000.0);
    // Exact comparison is right here: the outputs must not have been written at all.
    EXPECT_EQ(ra, 9.0);
    EXPECT_EQ(dec, 9.0);
}

// There is no result field, since each of these targets must be accepted with 0.
struct GotoCase
{
    const char* name;
    const char* alignmentReply;
    double ra;
    double dec;
    std::vector<std::string> commands;
};

using StartSlewToTest = PointingTestWithParam<GotoCase>;

TEST_P(StartSlewToTest, SetsTheTargetAndStartsTheGoto)
{
    // A standing reply, so the alignment state stays the same however often it is asked for. The
    // NotAligned case shows that the state does not hold back the goto.
    port().setStandingReply("!AGas;", GetParam().alignmentReply);

    EXPECT_EQ(mount().startSlewTo(GetParam().ra, GetParam().dec), 0);

    EXPECT_EQ(writes(), GetParam().commands);
    EXPECT_THAT(logLines(), IsEmpty());
}

// The Northern case pins the rounding. 45.258333 degrees is 45 degrees 15 minutes 29.9988 seconds
// and must go out as 30, where cutting off would send 29. 18.61565 h is 18 h 36 min 56.34 s and
// goes out as 56.3.
INSTANTIATE_TEST_SUITE_P(Targets, StartSlewToTest,
                         ::testing::Values(GotoCase{"WorkedExample",
                                                    "Complete;",
                                                    kTargetRa,
                                                    kTargetDec,
                                                    {"!AGas;", kRaTargetCommand, kDecTargetCommand, "!GTrn;"}},
                                           GotoCase{"Northern",
                                                    "Complete;",
                                                    18.61565,
                                                    45.258333,
                                                    {"!AGas;", "!CStr18:36:56.3;", "!CStd+45:15:30;", "!GTrn;"}},
                                           GotoCase{"NotAligned",
                                                    "NotAligned;",
                                                    kTargetRa,
                                                    kTargetDec,
                                                    {"!AGas;", kRaTargetCommand, kDecTargetCommand, "!GTrn;"}}),
                         caseName<GotoCase>);

// The command list holds what is written in total, including the failing command itself, because a
// failed write is recorded too.
struct FailingCommandCase
{
    const char* name;
    const char* failingCommand;
    std::vector<std::string> commands;
    // The code the host's log names as the command that failed.
    const char* loggedCode;
};

using FailingGotoTest = PointingTestWithParam<FailingCommandCase>;

TEST_P(FailingGotoTest, Gives206AndLogs)
{
    port().failWrite(GetParam().failingCommand, 1);

    EXPECT_EQ(mount().startSlewTo(kTargetRa, kTargetDec), 206);

    EXPECT_EQ(writes(), GetParam().commands);
    // Only the start and the end of the line are compared; the text inside the parentheses is left
    // open.
    EXPECT_THAT(logLines(),
                ElementsAre(AllOf(StartsWith(std::string("startSlewTo ERROR: ") + GetParam().loggedCode + " ("),
                                  EndsWith(") failed: serial port error 1"))));
}

// A failed right ascension write does not stop the declination from being sent, after a line
// check, but the goto is withheld and the log names CStr, the first failure. A failed declination
// write ends the sequence at once. In no case may !GTrn; follow a target that was not fully set.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailingGotoTest,
    ::testing::Values(
        FailingCommandCase{"AlignmentQuery", "!AGas;", {"!AGas;"}, "AGas"},
        FailingCommandCase{
            "RaTarget", kRaTargetCommand, {"!AGas;", kRaTargetCommand, "!TGdf;", kDecTargetCommand}, "CStr"},
        FailingCommandCase{"DecTarget", kDecTargetCommand, {"!AGas;", kRaTargetCommand, kDecTargetCommand}, "CStd"},
        FailingCommandCase{"Goto", "!GTrn;", {"!AGas;", kRaTargetCommand, kDecTargetCommand, "!GTrn;"}, "GTrn"}),
    caseName<FailingCommandCase>);

// Builds its own host because the fixture's log access needs a logger. The failure that is
// otherwise logged must still come back as 206 when there is nowhere to log it.
TEST(FailingGotoWithoutLoggerTest, Gives206)
{
    FakeHostOptions options;
    options.withLogger = false;
    FakeHost host(options);
    ASSERT_EQ(host.link(), 0);
    host.serialPort->failWrite("!GTrn;", 1);

    EXPECT_EQ(host.mount().startSlewTo(kTargetRa, kTargetDec), 206);
}

struct ProgressCase
{
    const char* name;
    Response reply;
    int result;
    bool complete;
};

// The two seconds after a goto in which its progress is not asked pass in virtual time.
using SlewProgressTest = PointingTest;

TEST_F(SlewProgressTest, AsksForProgressOnlyTwoSecondsAfterTheGoto)
{
    ASSERT_EQ(mount().startSlewTo(kTargetRa, kTargetDec), 0);
    port().clearEvents();

    // One millisecond short of the wait: the answer is "not complete" without any command. The
    // further millisecond below makes it exactly 2000, which already counts as over.
    host.timebase.advance(std::chrono::milliseconds(1999));
    // Starts as true so that the false expected below must have been written by the call.
    bool complete = true;
    EXPECT_EQ(mount().isCompleteSlewTo(complete), 0);
    EXPECT_FALSE(complete);
    EXPECT_THAT(writes(), IsEmpty());

    host.timebase.advance(std::chrono::milliseconds(1));
    // An abort leaves the goto's time stamp alone.
    EXPECT_EQ(mount().abort(), 0);
    // The order matters, because a failed case changes the commands expected of the next one:
    // Empty follows NotAvailable and so has to begin with a line check.
    const ProgressCase progressCases[] = {
        {"Zero", "0;", 0, true},     {"ZeroPercent", "0%;", 0, true},     {"ZeroAfterSpace", " 0;", 0, true},
        {"Twelve", "12;", 0, false}, {"TwelvePercent", "12%;", 0, false}, {"NotAvailable", "N/A;", 206, false},
        {"Empty", "%;", 206, false},
    };
    bool afterFailure = false;
    for (const ProgressCase& progress : progressCases)
    {
        SCOPED_TRACE(progress.name);
        port().clearEvents();
        port().queueReply("!GGgr;", progress.reply);
        // Starts as the opposite of the expected value, so an output that is never written fails
        // the case.
        complete = !progress.complete;
        EXPECT_EQ(mount().isCompleteSlewTo(complete), progress.result);
        EXPECT_EQ(complete, progress.complete);
        // A reply that is no goto progress leaves the line to be shown in step first; an arrival is
        // taken once the line check behind it shows it was the controller's answer.
        std::vector<std::string> expected;
        if (afterFailure)
            expected.push_back("!TGdf;");
        expected.push_back("!GGgr;");
        if (progress.complete)
            expected.push_back("!TGdf;");
        EXPECT_EQ(writes(), expected);
        afterFailure = progress.result != 0;
    }

    port().clearEvents();
    // A write error must also clear the flag, so that a failed question is not taken for an
    // arrival.
    port().failWrite("!GGgr;", 1);
    complete = true;
    EXPECT_EQ(mount().isCompleteSlewTo(complete), 206);
    EXPECT_FALSE(complete);
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(SlewProgressTest, FailedGotoCommandStillRestartsTheWait)
{
    // The first poll proves that the wait is over and questions are being sent. The silence of the
    // second poll can then only come from the failed goto having restarted the wait. It also
    // leaves complete at true, so the later false must be written.
    host.timebase.advance(std::chrono::seconds(2));
    port().queueReply("!GGgr;", "0;");
    bool complete = false;
    ASSERT_EQ(mount().isCompleteSlewTo(complete), 0);
    ASSERT_TRUE(complete);
    port().failWrite("!GTrn;", 1);
    ASSERT_EQ(mount().startSlewTo(kTargetRa, kTargetDec), 206);
    port().clearEvents();

    EXPECT_EQ(mount().isCompleteSlewTo(complete), 0);

    EXPECT_FALSE(complete);
    EXPECT_THAT(writes(), IsEmpty());
}

using AbortTest = PointingTest;

TEST_F(AbortTest, SendsTheAbortCommandOnly)
{
    EXPECT_EQ(mount().abort(), 0);
    EXPECT_THAT(writes(), ElementsAre("!XXxx;"));
}

TEST_F(AbortTest, FailingAbortGives206WithoutLogging)
{
    // Unlike a failed goto, a failed abort is reported by its return code alone, and it is not
    // sent again.
    port().failWrite("!XXxx;", 1);
    EXPECT_EQ(mount().abort(), 206);
    EXPECT_THAT(writes(), ElementsAre("!XXxx;"));
    EXPECT_THAT(logLines(), IsEmpty());
}

// A null failingCommand means that no write fails.
struct SyncCase
{
    const char* name;
    const char* alignmentReply;
    const char* failingCommand;
    int result;
    std::vector<std::string> commands;
};

using SyncMountTest = PointingTestWithParam<SyncCase>;

TEST_P(SyncMountTest, CalibratesOrAlignsOnTheTarget)
{
    const SyncCase& sync = GetParam();
    port().setStandingReply("!AGas;", sync.alignmentReply);
    if (sync.failingCommand)
        port().failWrite(sync.failingCommand, 1);

    EXPECT_EQ(mount().syncMount(kTargetRa, kTargetDec), sync.result);

    EXPECT_EQ(writes(), sync.commands);
    EXPECT_THAT(logLines(), IsEmpty());
}

const std::vector<std::string> kTargetSet = {"!AGas;", kRaTargetCommand, kDecTargetCommand};

// Works on a copy, so kTargetSet stays the bare three-command prefix that the DecTargetFails case
// compares against.
std::vector<std::string> targetSetThen(const char* command)
{
    std::vector<std::string> commands = kTargetSet;
    commands.push_back(command);
    return commands;
}

// Only "Complete" selects !ACrn;. "Preliminary" is treated like "NotAligned" and selects !AFcn;.
// When setting either target coordinate fails, neither of the two is sent, so the mount is not
// synced on a half-set target.
INSTANTIATE_TEST_SUITE_P(
    States, SyncMountTest,
    ::testing::Values(SyncCase{"Aligned", "Complete;", nullptr, 0, targetSetThen("!ACrn;")},
                      SyncCase{"NotAligned", "NotAligned;", nullptr, 0, targetSetThen("!AFcn;")},
                      SyncCase{"Preliminary", "Preliminary;", nullptr, 0, targetSetThen("!AFcn;")},
                      SyncCase{"AlignmentQueryFails", "Complete;", "!AGas;", 206, {"!AGas;"}},
                      SyncCase{"RaTargetFails",
                               "Complete;",
                               kRaTargetCommand,
                               206,
                               {"!AGas;", kRaTargetCommand, "!TGdf;", kDecTargetCommand}},
                      SyncCase{"DecTargetFails", "NotAligned;", kDecTargetCommand, 206, kTargetSet},
                      SyncCase{"CalibrationFails", "Complete;", "!ACrn;", 206, targetSetThen("!ACrn;")},
                      SyncCase{"AlignmentFails", "NotAligned;", "!AFcn;", 206, targetSetThen("!AFcn;")}),
    caseName<SyncCase>);

using IsSyncedTest = PointingTest;

TEST_F(IsSyncedTest, AnswersTheLastAlignmentStateItCouldRead)
{
    port().queueReply("!AGas;", "Complete;");
    EXPECT_TRUE(mount().isSynced());
    port().failWrite("!AGas;", 1);
    EXPECT_TRUE(mount().isSynced());
    // Error code 0 lifts the failure set before, so the next query gets through.
    port().failWrite("!AGas;", 0);
    port().queueReply("!AGas;", "Preliminary;");
    EXPECT_FALSE(mount().isSynced());
    port().failWrite("!AGas;", 1);
    EXPECT_FALSE(mount().isSynced());

    // The four queries show as four !AGas; commands. Only the third has a line check before it,
    // since the second failed; the fourth follows a good exchange and needs none.
    EXPECT_THAT(writes(), ElementsAre("!AGas;", "!AGas;", "!TGdf;", "!AGas;", "!AGas;"));
}

TEST_F(IsSyncedTest, FailedFirstQueryAnswersFalse)
{
    // With no earlier state to fall back on, the answer is false.
    port().failWrite("!AGas;", 1);
    EXPECT_FALSE(mount().isSynced());
}

struct RefractionCase
{
    const char* name;
    const char* reply;
    int failure;
    bool hostMustCorrect;
};

using RefractionTest = PointingTestWithParam<RefractionCase>;

TEST_P(RefractionTest, HostCorrectsOnlyWhenTheControllerSaysNo)
{
    port().queueReply("!PGre;", GetParam().reply);
    // A failure of 0 lets the write through, so one test body serves both the replies and the
    // failed exchange.
    port().failWrite("!PGre;", GetParam().failure);

    EXPECT_EQ(mount().needsRefactionAdjustments(), GetParam().hostMustCorrect);
    EXPECT_THAT(writes(), ElementsAre("!PGre;"));
}

// The host corrects only if the reply contains "No" in this exact case and no "Yes". Whatever is
// unclear, including a failed exchange, gives false.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefractionTest,
    ::testing::Values(RefractionCase{"Yes", "Yes;", 0, false}, RefractionCase{"No", "No;", 0, true},
                      RefractionCase{"NoInsideText", "Correction No;", 0, true},
                      RefractionCase{"YesAndNo", "Yes No;", 0, false}, RefractionCase{"LowerCaseNo", "no;", 0, false},
                      RefractionCase{"OtherText", "Enabled;", 0, false}, RefractionCase{"Empty", "%;", 0, false},
                      RefractionCase{"ExchangeFails", "No;", 1, false}),
    caseName<RefractionCase>);

using RefractionSetTest = ControllerTest;

// Not used by the host: the controller's refraction setting, sent only on an open link.
TEST_F(RefractionSetTest, IsSentOnlyWhileConnected)
{
    EXPECT_EQ(vork.pointing.setRefractionCorrEnabled(true), VORK_NOT_CONNECTED);
    EXPECT_THAT(port.writes(), IsEmpty());

    scriptHealthyController(port);
    ASSERT_EQ(vork.Connect("/dev/ttyVORK"), 0);
    // Drops the commands of connecting, so that the comparison below sees the two settings only.
    port.clearEvents();
    EXPECT_EQ(vork.pointing.setRefractionCorrEnabled(true), 0);
    EXPECT_EQ(vork.pointing.setRefractionCorrEnabled(false), 0);
    EXPECT_EQ(port.writes(), (std::vector<std::string>{"!PSreYes;", "!PSreNo;"}));
}

using EndSlewToTest = HostTest;

// Uses the fixture that does not link the host, so the zero must come without touching the lock or
// the port.
TEST_F(EndSlewToTest, UnlinkedGivesZeroWithoutLockOrCommand)
{
    EXPECT_EQ(mount().endSlewTo(), 0);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(locksTaken(), 0);
}

} // namespace
