#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <thread>

#include "live_host.h"
#include "licensedinterfaces/sberrorx.h"
#include "services.h"

namespace
{
class LineFaults : public LiveTest
{
protected:
    void start(const std::vector<std::string>& arguments = {"--aligned", "yes", "--position", "5", "10"})
    {
        ASSERT_NO_FATAL_FAILURE(startController(arguments));
        ASSERT_NO_FATAL_FAILURE(createDriver());
        unlinkedDescriptors = openDescriptorCount();
    }

    // Down as after a failed link: not linked, the port closed, calls refused.
    void expectLinkDown()
    {
        EXPECT_FALSE(live.driver().isLinked());
        EXPECT_EQ(openDescriptorCount(), unlinkedDescriptors);
        double ra = 0, dec = 0;
        EXPECT_EQ(live.driver().raDec(ra, dec), ERR_NOLINK);
    }

    // Linked and talking: the position is the controller's.
    void expectPositionRead()
    {
        EXPECT_TRUE(live.driver().isLinked());
        double ra = 0, dec = 0;
        EXPECT_EQ(live.driver().raDec(ra, dec), 0);
        EXPECT_NEAR(ra, 5, 0.01);
        EXPECT_NEAR(dec, 10, 0.01);
    }

    std::string model()
    {
        HostString text;
        live.driver().deviceInfoModel(text);
        return text.str();
    }

    int unlinkedDescriptors = 0;
};

class LineFaultsSlow : public LineFaults
{
};

// A test name from a fault's control line, without its "fault ".
std::string controlLineName(const char* control)
{
    std::string name;
    for (const char* c = control + 6; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct ConnectFault
{
    const char* control; // the fault, as a control line
    int result;          // of establishLink
    double minSeconds, maxSeconds;
    const char* statusKey = nullptr; // and what the controller shows afterwards
    const char* statusValue = nullptr;
};

void PrintTo(const ConnectFault& fault, std::ostream* out)
{
    *out << fault.control;
}

class ConnectFaultSlow : public LineFaults, public testing::WithParamInterface<ConnectFault>
{
};

// One faulty step of the connect sequence: the link gives its result after the time that
// step costs, and the driver is linked or down as that result says.
TEST_P(ConnectFaultSlow, GivesTheResultOfThatStepInItsTime)
{
    const ConnectFault& fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    control(fault.control);
    double seconds = 0;
    EXPECT_EQ(link(&seconds), fault.result);
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_GE(seconds, fault.minSeconds);
    EXPECT_LE(seconds, fault.maxSeconds);
    if (fault.statusKey)
    {
        EXPECT_EQ(statusField(settledStatus(), fault.statusKey), fault.statusValue);
    }
    if (fault.result != 0)
    {
        expectLinkDown();
        control("fault clear");
        EXPECT_EQ(link(), 0);
    }
    expectPositionRead();
}

// A set-up command whose reply never comes costs its 1 s and nothing else.
constexpr double kOneSilence = 0.9, kOneSilenceAtMost = 3.0;

INSTANTIATE_TEST_SUITE_P(
    EachStep, ConnectFaultSlow,
    testing::Values(
        // The mode entry is retried until more than 3 s have passed: 215.
        ConnectFault{"fault silent-for B1", ERR_NOLINK, 3.0, 5.5},
        ConnectFault{"fault silent-for !QDcn;", ERR_NOLINK, 3.0, 5.5},
        ConnectFault{"fault abort-piece B1", ERR_NOLINK, 3.0, 4.5},
        ConnectFault{"fault silent-for !QSauNo;", 0, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault silent-for !QDps;", 0, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault silent-for !NSat", 0, kOneSilence, kOneSilenceAtMost, "alignmentType", "Polar"},
        ConnectFault{"fault silent-for !NSam", 0, kOneSilence, kOneSilenceAtMost, "meridianAvoidance", "Full(GEM)"},
        ConnectFault{"fault silent-for !PSep", 0, kOneSilence, kOneSilenceAtMost, "epoch", "Now"},
        ConnectFault{"fault silent-for !TGlf;", 0, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault silent-for !TGdf;", 0, kOneSilence, kOneSilenceAtMost},
        // The set-once query is the one later step that fails the link: 206.
        ConnectFault{"fault silent-for !ACst;", ERR_CMDFAILED, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault abort-piece !ACst;", ERR_CMDFAILED, 0, 2.0},
        ConnectFault{"fault silent-for !TSst", 0, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault silent-for !TGst;", 0, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault silent-for !TSsd", 0, kOneSilence, kOneSilenceAtMost},
        ConnectFault{"fault silent-for !TGsd;", 0, kOneSilence, kOneSilenceAtMost},
        // No park answer: the link comes up, but nothing that depends on the answer is sent.
        ConnectFault{"fault silent-for !AGak;", 0, kOneSilence, kOneSilenceAtMost, "tracking", "Drift"},
        // No alignment answer: counted as not aligned, tracking is left off.
        ConnectFault{"fault silent-for !AGas;", 0, kOneSilence, kOneSilenceAtMost, "tracking", "Drift"},
        ConnectFault{"fault silent-for !RStrSidereal;", 0, kOneSilence, kOneSilenceAtMost}),
    [](const testing::TestParamInfo<ConnectFault>& info) { return controlLineName(info.param.control); });

TEST_F(LineFaults, AReplyWithAZeroByteFailsOnlyThatCall)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    // No text cut short at the zero byte: the model is refused, then read whole.
    control("fault zero-byte !HGsm; 1");
    EXPECT_EQ(model(), "");
    EXPECT_EQ(model(), "VORK-SIM");
    control("fault zero-byte !CGra; 1");
    double ra = -1, dec = -1;
    EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
    EXPECT_EQ(ra, -1);
    EXPECT_EQ(dec, -1);
    expectPositionRead();
}

struct ReplyFault
{
    const char* control; // one fault, on one reply
    int result;          // of the position call it hits
};

void PrintTo(const ReplyFault& fault, std::ostream* out)
{
    *out << fault.control;
}

class ReplyFaults : public LineFaults, public testing::WithParamInterface<ReplyFault>
{
};

// A reply that does not fit its query fails that call and leaves the outputs alone; one that fits
// once the echo or a glued status message is taken off gives the true position. Never another
// value: at 5 h and +10° a right ascension read as a declination, or the reverse, is in range.
TEST_P(ReplyFaults, GiveTheTruePositionOrFailThatCallOnly)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control(GetParam().control);
    double ra = -1, dec = -1;
    EXPECT_EQ(live.driver().raDec(ra, dec), GetParam().result);
    if (GetParam().result == 0)
    {
        EXPECT_NEAR(ra, 5, 0.01);
        EXPECT_NEAR(dec, 10, 0.01);
    }
    else
    {
        EXPECT_TRUE(ra == -1 || std::fabs(ra - 5) < 0.01) << ra;
        EXPECT_EQ(dec, -1);
    }
    expectPositionRead();
    expectPositionRead();
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFaults,
    testing::Values(ReplyFault{"fault echo !CGra; 1", 0}, ReplyFault{"fault echo !CGde; 1", 0},
                    ReplyFault{"fault status-before !CGra; 1", 0}, ReplyFault{"fault status-after !CGde; 1", 0},
                    ReplyFault{"fault corrupt-byte !CGra; 1", ERR_CMDFAILED},
                    ReplyFault{"fault corrupt-byte !CGde; 1", ERR_CMDFAILED},
                    ReplyFault{"fault unprompted !CGra; 1", ERR_CMDFAILED},
                    ReplyFault{"fault other-reply !CGde; !GGgr; 1", ERR_CMDFAILED},
                    ReplyFault{"fault other-reply !CGra; !CGde; 1", ERR_CMDFAILED},
                    ReplyFault{"fault refuse !CGra; 1", ERR_CMDFAILED},
                    ReplyFault{"fault refuse !CGde; 1", ERR_CMDFAILED}, ReplyFault{"fault crlf on", 0}),
    [](const testing::TestParamInfo<ReplyFault>& info) { return controlLineName(info.param.control); });

// A refused command fails its call and nothing that depends on it reaches the controller.
TEST_F(LineFaults, ARefusedTargetSendsNoGotoAndARefusedGotoIsNoSlew)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    for (const char* refused : {"!CStr", "!GTrn;"})
    {
        SCOPED_TRACE(refused);
        control(std::string("fault refuse ") + refused + " 1");
        const double gotosBefore = statusNumber(status(), "GTrn");
        EXPECT_EQ(live.slewTo->startSlewTo(8, 30), ERR_CMDFAILED);
        const std::string state = settledStatus();
        EXPECT_EQ(statusField(state, "slewing"), "false");
        EXPECT_EQ(statusNumber(state, "GTrn") - gotosBefore, std::string(refused) == "!GTrn;" ? 1 : 0);
        expectPositionRead();
    }
    EXPECT_EQ(live.logger->lines(), (std::vector<std::string>{"startSlewTo ERROR", "startSlewTo ERROR"}));
}

// A stray reply of the decision's own form, 40 ms before the controller's answer, never ends a goto
// or a park early and never starts tracking on a parked mount.
TEST_F(LineFaults, AStrayReplyNeverTakesADecision)
{
    ASSERT_NO_FATAL_FAILURE(start({"--aligned", "yes", "--position", "5", "10", "--slew-rate", "8"}));
    ASSERT_EQ(link(), 0);
    ASSERT_EQ(live.slewTo->startSlewTo(8, 40), 0);
    control("fault stray !GGgr; 0 2");
    // Polled as a host polls; the first 2 s answer without asking the controller.
    bool complete = false;
    for (int poll = 0; !complete && poll < 3000; ++poll)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(live.slewTo->isCompleteSlewTo(complete), 0);
    }
    ASSERT_TRUE(complete);
    EXPECT_EQ(statusField(status(), "slewing"), "false");

    ASSERT_EQ(live.parkInterface->startPark(0, 45), 0);
    control("fault stray !AGak; Yes 2");
    complete = false;
    for (int poll = 0; !complete && poll < 5000; ++poll)
        ASSERT_EQ(live.parkInterface->isCompletePark(complete), 0);
    ASSERT_TRUE(complete);
    EXPECT_EQ(statusField(status(), "parked"), "true");

    // Parked and aligned: a stray "No" before the park answer at the link must not start tracking.
    control("fault stray !AGak; No 1");
    ASSERT_EQ(link(), 0);
    const std::string state = settledStatus();
    EXPECT_EQ(statusField(state, "parked"), "true");
    EXPECT_EQ(statusField(state, "tracking"), "Drift");
}

// A controller that restarts mid-session comes back out of command mode: the driver ends the
// link within a few calls, says why, and the next link puts the controller in command mode again.
TEST_F(LineFaults, AControllerThatRestartsEndsTheLinkAndTheNextLinkWorks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control("restart");
    int calls = 0;
    while (live.driver().isLinked() && calls < 10)
    {
        double ra = 0, dec = 0;
        EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
        ++calls;
    }
    EXPECT_EQ(calls, 4);
    expectLinkDown();
    ASSERT_EQ(live.logger->lines().size(), 1u);
    EXPECT_EQ(live.logger->lines()[0].rfind("VORK link lost: ", 0), 0u) << live.logger->lines()[0];
    ASSERT_EQ(link(), 0);
    expectPositionRead();
}

// A controller found with another date format than at the link has started afresh: the first line
// check ends the link.
TEST_F(LineFaults, AChangedDateFormatEndsTheLinkAtTheNextLineCheck)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control("set date-format mm/dd/yy");
    control("fault silent-for !CGra; 1");
    double ra = 0, dec = 0;
    EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
    EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
    expectLinkDown();
    ASSERT_EQ(live.logger->lines().size(), 1u);
    EXPECT_NE(live.logger->lines()[0].find("date format changed from dd/mm/yy to mm/dd/yy"), std::string::npos)
        << live.logger->lines()[0];
    ASSERT_EQ(link(), 0);
    expectPositionRead();
}

// A controller that ends every reply with CR LF links, reads and slews as any other.
TEST_F(LineFaults, RepliesEndingInCrLfAreRead)
{
    ASSERT_NO_FATAL_FAILURE(start());
    control("fault crlf on");
    ASSERT_EQ(link(), 0);
    expectPositionRead();
    EXPECT_EQ(model(), "VORK-SIM");
    EXPECT_TRUE(live.syncMount->isSynced());
}

// A declination later than its timeout, then a right ascension slower than any answer before:
// neither late reply is taken for the other coordinate.
TEST_F(LineFaultsSlow, LateRepliesNeverSwapTheCoordinates)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    for (const char* faults : {"fault late-reply !CGde; 1150 1", "fault late-reply !CGra; 300 1"})
    {
        control(faults);
        double ra = -1, dec = -1;
        const int result = live.driver().raDec(ra, dec);
        if (result == 0)
        {
            EXPECT_NEAR(ra, 5, 0.01) << faults;
            EXPECT_NEAR(dec, 10, 0.01) << faults;
        }
        else
        {
            EXPECT_EQ(result, ERR_CMDFAILED) << faults;
        }
    }
    expectPositionRead();
}

// An echo of the command or a status message glued to the model is no part of it.
TEST_F(LineFaults, TextsComeWithoutEchoOrGluedStatus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    for (const char* fault : {"fault echo !HGsm; 1", "fault status-after !HGsm; 1", "fault status-before !HGsm; 1"})
    {
        control(fault);
        EXPECT_EQ(model(), "VORK-SIM") << fault;
    }
}

// The transport gives up on a reply longer than its buffer (209) at once; the rest of that
// reply is taken off the line before the next command, which gets its own answer.
TEST_F(LineFaults, AReplyLongerThanTheBufferFailsThatCallOnly)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control("fault long-reply !CGra; 1");
    double ra = -1, dec = -1;
    const auto start = Clock::now();
    EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(ra, -1);
    EXPECT_EQ(model(), "VORK-SIM");
    expectPositionRead();
}

// Dropped right after the answer to the mode-entry byte: every later write fails at once, so the
// mode entry is retried until its 3 s are over.
TEST_F(LineFaultsSlow, ALineDroppedDuringTheModeEntryGives215AfterItsThreeSeconds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    control("fault drop-after 1");
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    double seconds = 0;
    EXPECT_EQ(link(&seconds), ERR_NOLINK);
    getrusage(RUSAGE_SELF, &after);
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("cpu seconds", std::to_string((after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                                                 (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                                                 (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                                                 (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6));
    EXPECT_GE(seconds, 3.0);
    EXPECT_LE(seconds, 4.5);
    expectLinkDown();
    control("restore");
    EXPECT_EQ(link(), 0);
    expectPositionRead();
}

TEST_F(LineFaults, ALineDroppedDuringTheLinkFailsItAndTheNextLinkWorksOnceItIsBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Dropped once the reply to the tenth command, the date format query, is out.
    control("fault drop-after 10");
    double seconds = 0;
    EXPECT_EQ(link(&seconds), ERR_CMDFAILED);
    EXPECT_LT(seconds, 2.0);
    expectLinkDown();
    control("restore");
    EXPECT_EQ(link(), 0);
    expectPositionRead();
}

// The port goes away under a linked driver: every call gives up within one silence timeout; once
// the line could not be shown in step for three calls in a row the driver ends the link itself,
// says why in the host's log and closes the port, and a new link needs the port back.
TEST_F(LineFaults, ThePortDisappearingWhileLinkedFailsEachCallPromptlyThenEndsTheLink)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control("drop");
    MountDriverInterface& mount = live.driver();
    const struct
    {
        const char* name;
        std::function<bool()> call;
        bool linkedAfter;
    } calls[] = {
        {"raDec",
         [&]
         {
             double ra = 0, dec = 0;
             return mount.raDec(ra, dec) == ERR_CMDFAILED;
         },
         true},
        {"startSlewTo", [&] { return live.slewTo->startSlewTo(1, 1) == ERR_CMDFAILED; }, true},
        {"trackingOff", [&] { return live.trackingRates->trackingOff() == ERR_CMDFAILED; }, true},
        {"startOpenLoopMove",
         [&] { return live.openLoopMove->startOpenLoopMove(MountDriverInterface::MD_NORTH, 0) == ERR_CMDFAILED; },
         false},
        {"isParked", [&] { return !live.parkInterface->isParked(); }, false},
        {"deviceInfoModel", [&] { return model() == "Not connected"; }, false},
        {"execModalSettingsDialog", [&] { return live.settingsDialog->execModalSettingsDialog() == 0; }, false},
        {"abort", [&] { return mount.abort() == ERR_NOLINK; }, false},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.name);
        const auto start = Clock::now();
        EXPECT_TRUE(call.call());
        EXPECT_LT(secondsSince(start), 1.5);
        EXPECT_EQ(mount.isLinked(), call.linkedAfter);
    }
    const std::vector<std::string> lines = live.logger->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "startSlewTo ERROR");
    EXPECT_EQ(lines[1], "startOpenLoopMove ERROR");
    EXPECT_EQ(lines[2].rfind("VORK link lost: the controller has not answered in step for 3 calls in a row", 0), 0u)
        << lines[2];
    EXPECT_EQ(openDescriptorCount(), unlinkedDescriptors);

    EXPECT_EQ(mount.terminateLink(), 0);
    EXPECT_FALSE(mount.isLinked());
    EXPECT_EQ(openDescriptorCount(), unlinkedDescriptors);
    double seconds = 0;
    EXPECT_EQ(link(&seconds), ERR_COMMNOLINK);
    EXPECT_LT(seconds, 0.5);
    expectLinkDown();
    control("restore");
    EXPECT_EQ(link(), 0);
    expectPositionRead();
}

// Linked again without unlinking after the line came back: the old port is replaced.
TEST_F(LineFaults, ALinkOverADroppedAndRestoredLineWorksWithoutUnlinkingFirst)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    const int linkedDescriptors = openDescriptorCount();
    control("drop");
    double ra = 0, dec = 0;
    EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
    control("restore");
    EXPECT_EQ(link(), 0);
    expectPositionRead();
    EXPECT_EQ(openDescriptorCount(), linkedDescriptors);
}

// Sixteen status messages before every reply make each exchange last longer than the silence
// timeout but not than its deadline; they are all passed over and every reply is still read.
TEST_F(LineFaultsSlow, StatusMessagesBeforeEveryReplyArePassedOverWithinTheDeadline)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control("fault status-messages 16");
    const auto start = Clock::now();
    expectPositionRead();
    EXPECT_GT(secondsSince(start), 1.5);
    EXPECT_EQ(model(), "VORK-SIM");
    EXPECT_TRUE(live.syncMount->isSynced());
}

// Replies later than their timeout: a call either fails or reports the controller's position,
// never another command's answer.
TEST_F(LineFaultsSlow, RepliesLaterThanTheirTimeoutNeverBecomeAPosition)
{
    ASSERT_NO_FATAL_FAILURE(start({"--aligned", "yes", "--position", "3.5", "45", "--tracking", "sidereal"}));
    ASSERT_EQ(link(), 0);
    // A quick controller, and a slow one whose own answer comes well after the late one.
    int lateCallsFailed = 0;
    for (const std::string usual : {"30", "200"})
        for (const std::string lateness : {"990", "1100", "1600"})
        {
            control("set reply-delay " + usual);
            double ra = -1, dec = -1;
            EXPECT_EQ(live.driver().raDec(ra, dec), 0);
            control("set reply-delay " + lateness);
            // The silence is counted in polls, which a busy machine stretches: a reply near the
            // timeout may still be taken, and is then the controller's.
            ra = -1;
            dec = -1;
            const int late = live.driver().raDec(ra, dec);
            if (late == 0)
            {
                EXPECT_NEAR(ra, 3.5, 0.01) << lateness << " ms late, taken";
                EXPECT_NEAR(dec, 45, 0.01) << lateness << " ms late, taken";
            }
            else
            {
                EXPECT_EQ(late, ERR_CMDFAILED) << lateness;
                ++lateCallsFailed;
            }
            control("set reply-delay " + usual);
            for (int call = 0; call < 6; ++call)
            {
                ra = -1;
                dec = -1;
                if (live.driver().raDec(ra, dec) != 0)
                    continue;
                EXPECT_NEAR(ra, 3.5, 0.01) << lateness << " ms late, usually " << usual << " ms, call " << call;
                EXPECT_NEAR(dec, 45, 0.01) << lateness << " ms late, usually " << usual << " ms, call " << call;
            }
        }
    EXPECT_GT(lateCallsFailed, 0);
}

// A controller that stops for seconds answers the commands sent meanwhile all at once when it
// goes on; none of those answers is taken for a later position.
TEST_F(LineFaultsSlow, AControllerPausedForSecondsGivesNoWrongPositionAfterwards)
{
    ASSERT_NO_FATAL_FAILURE(start({"--aligned", "yes", "--position", "3.5", "45", "--tracking", "sidereal"}));
    ASSERT_EQ(link(), 0);
    control("set reply-delay 30");
    const pid_t controller = simulator.processId();
    std::atomic<bool> resumed{false};
    std::thread pause(
        [controller, &resumed]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(controller, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::seconds(4));
            kill(controller, SIGCONT);
            resumed = true;
        });
    int failed = 0;
    int readAfterThePause = 0;
    const auto start = Clock::now();
    // Until a few positions were read after the pause; a driver that never reads one again is stopped by the bound.
    while (readAfterThePause < 5 && secondsSince(start) < 60)
    {
        const bool afterThePause = resumed;
        double ra = -1, dec = -1;
        const int result = live.driver().raDec(ra, dec);
        // A controller silent for three calls in a row ends the link: the host links again once it is back.
        if (result == ERR_NOLINK)
        {
            if (pause.joinable())
                pause.join();
            ASSERT_EQ(link(), 0);
            continue;
        }
        if (result != 0)
        {
            ++failed;
            continue;
        }
        EXPECT_NEAR(ra, 3.5, 0.01) << secondsSince(start) << " s";
        EXPECT_NEAR(dec, 45, 0.01) << secondsSince(start) << " s";
        readAfterThePause += afterThePause;
    }
    if (pause.joinable())
        pause.join();
    EXPECT_GT(failed, 0);
    EXPECT_EQ(readAfterThePause, 5);
}

// A long reply that comes after its timeout: more than 1024 bytes wait before the next command,
// which clears them away and gets its own answer.
TEST_F(LineFaultsSlow, MoreThanABufferWaitingIsClearedBeforeTheNextCommand)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(link(), 0);
    control("set reply-delay 1500");
    control("fault long-reply !CGra; 1");
    double ra = -1, dec = -1;
    EXPECT_EQ(live.driver().raDec(ra, dec), ERR_CMDFAILED);
    control("set reply-delay 0");
    // Both pieces of the long reply (1100 bytes) are in: more than the driver's buffer waits.
    int waiting = 0;
    for (const auto start = Clock::now(); waiting < 1100 && secondsSince(start) < 30;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        live.port->bytesWaitingRx(waiting);
    }
    ASSERT_GE(waiting, 1100);
    EXPECT_EQ(model(), "VORK-SIM");
    expectPositionRead();
}
} // namespace
