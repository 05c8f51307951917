#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/host_call_test.h"

namespace
{

// A reading that ends a wait or moves the mount, faked by a reply of the right form that came
// before the controller's own; the driver must decide on what the controller reads once the line
// is shown in step.
struct DecisionCase
{
    const char* name;
    std::string query;
    std::vector<std::string> pieces; // the first reception, then the controller's answer behind it
    std::string trueReply;           // what the controller answers when asked again
    std::vector<std::string> commands;
    bool decided;
    // Makes the host call; true when it took the decision.
    std::function<bool(X2Mount&, const FakeSerialPort&)> decide;
};

void PrintTo(const DecisionCase& decision, std::ostream* out)
{
    *out << decision.name;
}

class DecisionTest : public LinkedHostCallTestWithParam<DecisionCase>
{
};

TEST_P(DecisionTest, IsTakenOnTheControllersAnswerOnly)
{
    const DecisionCase& decision = GetParam();
    port().setStandingReply("!RGtr;", "Drift;");
    port().setStandingReply(decision.query, decision.trueReply);
    port().queueReply(decision.query, FakeSerialPort::Response::inPieces(decision.pieces));
    // Past the wait after the last goto, which the link started.
    host.timebase.advance(std::chrono::seconds(3));

    EXPECT_EQ(decision.decide(mount(), port()), decision.decided);
    const std::vector<std::string> written = writes();
    EXPECT_EQ(
        std::vector<std::string>(written.begin(), written.begin() + std::min(written.size(), decision.commands.size())),
        decision.commands);
}

bool gotoArrives(X2Mount& mount, const FakeSerialPort&)
{
    bool complete = false;
    EXPECT_EQ(mount.isCompleteSlewTo(complete), 0);
    return complete;
}

bool parkCompletes(X2Mount& mount, const FakeSerialPort&)
{
    bool complete = false;
    EXPECT_EQ(mount.isCompletePark(complete), 0);
    return complete;
}

bool unparkCompletes(X2Mount& mount, const FakeSerialPort&)
{
    bool complete = false;
    EXPECT_EQ(mount.isCompleteUnpark(complete), 0);
    return complete;
}

bool linkStartsTracking(X2Mount& mount, const FakeSerialPort& port)
{
    EXPECT_EQ(mount.establishLink(), 0);
    const std::vector<std::string> written = port.writes();
    return std::find(written.begin(), written.end(), "!RStrSidereal;") != written.end();
}

INSTANTIATE_TEST_SUITE_P(
    StrayReplies, DecisionTest,
    ::testing::Values(
        DecisionCase{"GotoArrivalBeforeTheTrueCount",
                     "!GGgr;",
                     {"0;", "3;"},
                     "3;",
                     {"!GGgr;", "!TGdf;", "!GGgr;"},
                     false,
                     gotoArrives},
        DecisionCase{"GotoArrivalReadAgainWhenSomethingCameBehindIt",
                     "!GGgr;",
                     {"0;", "0;"},
                     "0;",
                     {"!GGgr;", "!TGdf;", "!GGgr;"},
                     true,
                     gotoArrives},
        DecisionCase{"ParkBeforeTheTrueNo",
                     "!AGak;",
                     {"Yes;", "No;"},
                     "No;",
                     {"!AGak;", "!TGdf;", "!AGak;"},
                     false,
                     parkCompletes},
        DecisionCase{"UnparkBeforeTheTrueYes",
                     "!AGak;",
                     {"No;", "Yes;"},
                     "Yes;",
                     {"!AGak;", "!TGdf;", "!AGak;", "!RGtr;"},
                     false,
                     unparkCompletes},
        DecisionCase{
            "NotParkedAtTheLinkBeforeTheTrueYes", "!AGak;", {"No;", "Yes;"}, "Yes;", {}, false, linkStartsTracking}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

using UncheckedDecisionTest = LinkedHostCallTest;

// A decision whose line check fails is not taken: the call fails and reports nothing done.
TEST_F(UncheckedDecisionTest, IsNotTakenWhenTheLineCheckBehindItFails)
{
    port().setStandingReply("!AGak;", "Yes;");
    port().queueReply("!TGdf;", FakeSerialPort::Response::silence());
    bool complete = true;
    EXPECT_EQ(mount().isCompletePark(complete), 206);
    EXPECT_FALSE(complete);

    port().setStandingReply("!GGgr;", "0;");
    port().queueReply("!TGdf;", FakeSerialPort::Response::silence());
    port().queueReply("!TGdf;", FakeSerialPort::Response::silence());
    host.timebase.advance(std::chrono::seconds(3));
    complete = true;
    EXPECT_EQ(mount().isCompleteSlewTo(complete), 206);
    EXPECT_FALSE(complete);
}

using RepeatedStrayTest = LinkedHostCallTest;

// Every reading comes with another answer behind it: the arrival is read again twice, then not taken.
TEST_F(RepeatedStrayTest, AnArrivalNeverShownAloneOnTheLineIsNotTaken)
{
    port().setStandingReply("!GGgr;", FakeSerialPort::Response::inPieces({"0;", "3;"}));
    host.timebase.advance(std::chrono::seconds(3));

    bool complete = true;
    EXPECT_EQ(mount().isCompleteSlewTo(complete), 206);
    EXPECT_FALSE(complete);
    EXPECT_EQ(writes(), (std::vector<std::string>{"!GGgr;", "!TGdf;", "!GGgr;", "!TGdf;", "!GGgr;"}));
}

using DecisionWithoutALineCheckTest = LinkedHostCallTest;

// A link whose date-format query got no answer has no line check: an arrival is read again once the
// line stayed quiet, and a later answer behind that reading replaces it.
TEST_F(DecisionWithoutALineCheckTest, IsReadAgainAndStandsOnlyOnceTheLineStaysQuiet)
{
    port().queueReply("!TGdf;", FakeSerialPort::Response::silence());
    ASSERT_EQ(mount().establishLink(), 0);
    host.timebase.advance(std::chrono::seconds(3));
    port().clearEvents();
    port().queueReply("!GGgr;", "0;");
    port().queueReply("!GGgr;", FakeSerialPort::Response::inPieces({"0;", "3;"}));

    bool complete = true;
    EXPECT_EQ(mount().isCompleteSlewTo(complete), 0);
    EXPECT_FALSE(complete);
    EXPECT_EQ(writes(), (std::vector<std::string>{"!GGgr;", "!GGgr;"}));
}

struct WaitingBytesCase
{
    const char* name;
    std::string waiting; // on the line, unasked, before the call
    std::vector<std::string> commands;
};

void PrintTo(const WaitingBytesCase& waiting, std::ostream* out)
{
    *out << waiting.name;
}

class WaitingBytesTest : public LinkedHostCallTestWithParam<WaitingBytesCase>
{
};

// An answer that came after the last one was read shows the line out of step: the next call proves
// it in step before its own command. Status messages and line ends are no answers.
TEST_P(WaitingBytesTest, AnAnswerBeforeTheNextCallBringsTheLineCheckFirst)
{
    port().setStandingReply("!CGra;", "03:30:00.0;");
    port().setStandingReply("!CGde;", "+12:15:00;");
    port().deliver(GetParam().waiting);

    double ra = 0.0;
    double dec = 0.0;
    EXPECT_EQ(mount().raDec(ra, dec, false), 0);
    EXPECT_EQ(writes(), GetParam().commands);
    EXPECT_DOUBLE_EQ(ra, 3.5);
}

const std::vector<std::string> kCheckedPosition = {"!TGdf;", "!CGra;", "!CGde;"};
const std::vector<std::string> kPosition = {"!CGra;", "!CGde;"};

INSTANTIATE_TEST_SUITE_P(Leftovers, WaitingBytesTest,
                         ::testing::Values(WaitingBytesCase{"StrayAnswer", "0;", kCheckedPosition},
                                           WaitingBytesCase{"StrayWithoutItsEnd", "Ye", kCheckedPosition},
                                           WaitingBytesCase{"StatusMessageAndLineEnds", "\x9AStatus;\r\n", kPosition},
                                           WaitingBytesCase{"LineEndsAlone", "\r\n", kPosition}),
                         [](const ::testing::TestParamInfo<WaitingBytesCase>& info)
                         { return std::string(info.param.name); });

} // namespace
