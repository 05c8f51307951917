/*
 * Checks how the driver makes, refuses, ends and loses its link, by comparing the calls on a fake
 * serial port with the expected sequence. A test scripts the controller's replies, makes host
 * calls on the mount, and then looks at the result code, the recorded port calls, the link state
 * and the host's log. The usual script is a healthy controller, with single replies replaced
 * afterwards to bring about the case at hand. Waits are measured on a virtual timebase, so limits
 * of seconds are checked without spending them. Many tests end by checking the lock discipline of
 * the host's mutex.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/host_test.h"
#include "support/observed_services.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{

// Turns the name field of a case into the test's name. GoogleTest takes letters, digits and
// underscores there and wants each name once per suite, so the case names have no spaces.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// What a link writes, and where it purges, up to the last command before
// the clock, for a controller that answers everything.
std::vector<std::string> setUpCalls(const std::string& alignment, const std::string& method)
{
    // The two arguments are pasted into the commands: "Polar" and "Lower" give "!NSatPolar;" and
    // "!NSamLower;". The order counts, as the lists are compared element by element.
    return {"open /dev/cu.KeySerial1",
            "write \xB1",
            "write !QDcn;",
            "write !QSauNo;",
            "write !QDps;",
            "write !QDcn;",
            "purge",
            "write !NSat" + alignment + ";",
            "write !NSam" + method + ";",
            "write !PSepNow;",
            "write !TGlf;",
            "write !TGdf;",
            "write !ACst;"};
}

// The whole connect for a controller whose clock is set and whose mount is aligned and not parked;
// other states add the clock commands or leave out the last steps.
std::vector<std::string> healthyLinkCalls(const std::string& alignment, const std::string& method)
{
    std::vector<std::string> calls = setUpCalls(alignment, method);
    for (const char* call : {"write !AGak;", "write !TGdf;", "write !AGas;", "write !RStrSidereal;"})
        calls.push_back(call);
    return calls;
}

// The commands written after the clock query.
std::vector<std::string> writesAfterClockQuery(const FakeSerialPort& port)
{
    const std::vector<std::string> written = port.writes();
    const auto query = std::find(written.begin(), written.end(), "!ACst;");
    // Starts behind the first clock query in the record, so a second link needs clearEvents before
    // it. Without a query the list is empty.
    return query == written.end() ? std::vector<std::string>() : std::vector<std::string>(query + 1, written.end());
}

std::vector<std::string> lastCalls(const FakeSerialPort& port, std::size_t count)
{
    const std::vector<std::string> calls = port.eventSummary();
    // The minimum keeps the start inside the list: asked for three calls when two were recorded,
    // it returns those two and the comparison fails cleanly.
    return std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(std::min(count, calls.size())),
                                    calls.end());
}

// The selection goes into the host's options; the alignment and the method are the texts expected
// in the commands for it.
struct MountTypeCase
{
    const char* name;
    const char* selection;
    const char* alignment;
    const char* method;
};

class ConnectSequenceTest : public ::testing::TestWithParam<MountTypeCase>
{
};

TEST_P(ConnectSequenceTest, OpensTheLineAndConfiguresTheController)
{
    FakeHostOptions options;
    options.selection = GetParam().selection;
    FakeHost host(options);
    scriptHealthyController(*host.serialPort);

    EXPECT_EQ(host.mount().establishLink(), 0);

    EXPECT_EQ(callsWithoutFlushes(*host.serialPort), healthyLinkCalls(GetParam().alignment, GetParam().method));
    // A copy, since events() returns a temporary list that is gone after this statement.
    const FakeSerialPort::Event open = host.serialPort->events().front();
    EXPECT_EQ(open.baudRate, 19200u);
    EXPECT_EQ(open.parity, SerXInterface::B_NOPARITY);
    EXPECT_EQ(open.options, "-DTR_CONTROL 1");
    // Asking for the link state must not touch the host's mutex, so the lock count has to be the
    // same before and after.
    const int locksBefore = host.mutex->lockCount();
    EXPECT_TRUE(host.mount().isLinked());
    EXPECT_EQ(host.mutex->lockCount(), locksBefore);
    expectLockDiscipline(host);
}

// Both equatorial types send the same alignment and differ in the method, while the fork and the
// alt-az share the method and differ in the alignment.
INSTANTIATE_TEST_SUITE_P(MountTypes, ConnectSequenceTest,
                         ::testing::Values(MountTypeCase{"Fork", "VORK Fork", "Polar", "Lower"},
                                           MountTypeCase{"GermanEquatorial", "VORK Equatorial", "Polar", "Full(GEM)"},
                                           MountTypeCase{"AltAz", "VORK Alt-Az", "AltAz", "Lower"}),
                         caseName<MountTypeCase>);

using LinkTest = HostTest;

TEST_F(LinkTest, OpensTheStoredPortName)
{
    host.settingsStore->storeString("VORKMount", "PortName", "/dev/ttyUSB0");
    scriptHealthyController(port());

    EXPECT_EQ(mount().establishLink(), 0);

    EXPECT_EQ(port().events().front().kind, FakeSerialPort::EventKind::Open);
    EXPECT_EQ(port().events().front().bytes, "/dev/ttyUSB0");
}

// A failed open leaves nothing to tidy up: no write, purge or close follows it. Later host calls
// get 215, the code for a missing link, rather than 200 again.
TEST_F(LinkTest, PortThatDoesNotOpenGives200AndSendsNothing)
{
    scriptHealthyController(port());
    port().setOpenResult(1);

    EXPECT_EQ(mount().establishLink(), 200);

    EXPECT_THAT(port().eventSummary(), ElementsAre("open /dev/cu.KeySerial1"));
    EXPECT_FALSE(mount().isLinked());
    double ra = 7.0;
    double dec = 7.0;
    EXPECT_EQ(mount().raDec(ra, dec), 215);
    expectLockDiscipline(host);
}

TEST_F(LinkTest, SilentControllerGives215AfterTwoModeEntriesAndClosesThePort)
{
    // No command has a scripted reply, so this default leaves each of them unanswered.
    port().setDefaultReply(FakeSerialPort::Response::silence());

    const auto start = host.timebase.now();
    EXPECT_EQ(mount().establishLink(), 215);
    const double elapsed = host.timebase.secondsSince(start);

    EXPECT_THAT(writes(), ElementsAre("\xB1", "!QDcn;", "\xB1", "!QDcn;"));
    // Four silent replies, the last three each behind a quiet wait for the failure before it.
    EXPECT_DOUBLE_EQ(elapsed, 4.2);
    EXPECT_THAT(lastCalls(port(), 3), ElementsAre("flush", "purge", "close"));
    EXPECT_FALSE(port().isOpen());
    EXPECT_FALSE(mount().isLinked());
    // A link that never came up is reported through its result code alone; the host's log is for a
    // link that was lost.
    EXPECT_THAT(host.logger->lines(), IsEmpty());
    expectLockDiscipline(host);
}

// By the clock query the controller has already answered, so its silence gives 206 instead of the
// 215 of a controller that never did. The port is closed all the same, and the calls after it find
// no link.
TEST_F(LinkTest, SilentClockQueryGives206AndClosesThePort)
{
    scriptHealthyController(port());
    port().setStandingReply("!ACst;", FakeSerialPort::Response::silence());

    EXPECT_EQ(mount().establishLink(), 206);

    EXPECT_EQ(writes().back(), "!ACst;");
    EXPECT_THAT(lastCalls(port(), 3), ElementsAre("flush", "purge", "close"));
    EXPECT_FALSE(port().isOpen());
    EXPECT_FALSE(mount().isLinked());
    EXPECT_THAT(host.logger->lines(), IsEmpty());
    bool complete = true;
    EXPECT_EQ(mount().isCompleteSlewTo(complete), 215);
    expectLockDiscipline(host);
}

// The controller answers here, but with a reply to the mode entry that does not let the connect go
// on. Unlike a silent controller, which is given up after two entries, it is tried until the time
// limit.
TEST(LinkAbortPieceTest, ModeEntryIsRepeatedForThreeSecondsThenGives215)
{
    HandBuiltServices services;
    // Each mode-entry byte takes a while on the line, so the attempts stay countable.
    services.serialPort->onCall = [&services](const std::string& call)
    {
        // Moves the virtual clock by 20 ms for each mode entry, from inside the write itself.
        if (call == "write \xB1")
            services.timebase.advance(std::chrono::milliseconds(20));
    };
    services.serialPort->setStandingReply("\xB1", "\xA5");
    services.serialPort->setStandingReply("!QDcn;", "OK;");
    std::unique_ptr<X2Mount> mount = services.buildMount();

    const auto start = services.timebase.now();
    EXPECT_EQ(mount->establishLink(), 215);
    const double elapsed = services.timebase.secondsSince(start);

    const std::vector<std::string> written = services.serialPort->writes();
    EXPECT_GT(std::count(written.begin(), written.end(), "\xB1"), 2);
    // The command that follows a successful mode entry must not appear.
    EXPECT_EQ(std::count(written.begin(), written.end(), "!QSauNo;"), 0);
    // The limit is looked at after each attempt, which takes less than a quarter of a second here.
    EXPECT_GT(elapsed, 3.0);
    EXPECT_LT(elapsed, 3.25);
    EXPECT_THAT(lastCalls(*services.serialPort, 3), ElementsAre("flush", "purge", "close"));
    EXPECT_FALSE(mount->isLinked());
}

// The failing write returns without using up time, so just the driver's own poll keeps the
// attempts apart. The upper bound allows half a second beyond the three-second limit: a poll
// interval of 10 ms, say, would permit 350 attempts.
TEST(LinkWriteFailureTest, ModeEntryFailingAtOnceIsRetriedAfterAPollNotInABurst)
{
    HandBuiltServices services;
    services.serialPort->failWrite("\xB1", 1);
    std::unique_ptr<X2Mount> mount = services.buildMount();

    EXPECT_EQ(mount->establishLink(), 215);

    const std::vector<std::string> written = services.serialPort->writes();
    const auto attempts = std::count(written.begin(), written.end(), "\xB1");
    EXPECT_GT(attempts, 2);
    // Each attempt waits at least one poll, so three seconds hold no more than this many.
    EXPECT_LE(attempts, 3500 / Transport::kPollIntervalMs);
    EXPECT_FALSE(mount->isLinked());
}

// The reply to the clock query, and the commands expected between that query and the park query.
struct ClockCase
{
    const char* name;
    const char* setOnceReply;
    std::vector<std::string> clockCommands;
};

class LinkClockTest : public HostTest, public ::testing::WithParamInterface<ClockCase>
{
protected:
    void TearDown() override { expectLockDiscipline(host); }
};

// The facade's local time is 5 March 2024, 21:07:03.25; the controller asks for 24 h and day first.
TEST_P(LinkClockTest, SetsTheClockOnlyWhenItWasNeverSet)
{
    scriptHealthyController(port());
    // Set after the healthy script, so that this reply is the one that stands; the tests below
    // override single replies in the same way.
    port().setStandingReply("!ACst;", GetParam().setOnceReply);

    EXPECT_EQ(mount().establishLink(), 0);

    std::vector<std::string> expected = GetParam().clockCommands;
    // The rest of the connect is the same whether or not the clock was set.
    for (const char* command : {"!AGak;", "!TGdf;", "!AGas;", "!RStrSidereal;"})
        expected.push_back(command);
    EXPECT_EQ(writesAfterClockQuery(port()), expected);
}

// The local time 21:07:03.25 goes out as it is, and 5 March 2024 becomes 05/03/24, day first with
// a two-digit year. Each setting is followed by a query for the same value.
const std::vector<std::string> kClockCommands = {"!TSst21:07:03.25;", "!TGst;", "!TSsd05/03/24;", "!TGsd;"};

// "Yes" may be anywhere in the reply but has to match in case: "Set: Yes;" leaves the clock alone,
// while "YES;" counts as not set and has it written.
INSTANTIATE_TEST_SUITE_P(Replies, LinkClockTest,
                         ::testing::Values(ClockCase{"Set", "Yes;", {}}, ClockCase{"SetInsideText", "Set: Yes;", {}},
                                           ClockCase{"NotSet", "No;", kClockCommands},
                                           ClockCase{"UpperCase", "YES;", kClockCommands}),
                         caseName<ClockCase>);

class LinkLostFormatTest : public HostTest, public ::testing::WithParamInterface<std::string>
{
protected:
    void TearDown() override { expectLockDiscipline(host); }
};

// A clock written in a form the controller did not tell would be wrong for hours: it stays unset,
// so the controller still answers "No" at the next link, which sets it.
TEST_P(LinkLostFormatTest, SetsNoClockAndComesUp)
{
    scriptHealthyController(port());
    port().setStandingReply("!ACst;", "No;");
    // Queued for one use: the first link misses this format, and the second gets it from the
    // standing reply.
    port().queueReply(GetParam(), FakeSerialPort::Response::silence());

    EXPECT_EQ(mount().establishLink(), 0);

    // "Not parked" is read again behind a line check, or without a known date format after a quiet wait.
    const char* notParkedConfirmation = GetParam() == "!TGdf;" ? "!AGak;" : "!TGdf;";
    EXPECT_THAT(writesAfterClockQuery(port()),
                ElementsAre("!AGak;", notParkedConfirmation, "!AGas;", "!RStrSidereal;"));
    EXPECT_TRUE(mount().isLinked());

    // Drops the first link's record, as the search for the clock query would otherwise stop at the
    // old one.
    port().clearEvents();
    EXPECT_EQ(mount().establishLink(), 0);
    EXPECT_THAT(writesAfterClockQuery(port()), ElementsAre("!TSst21:07:03.25;", "!TGst;", "!TSsd05/03/24;", "!TGsd;",
                                                           "!AGak;", "!TGdf;", "!AGas;", "!RStrSidereal;"));
}

// Losing either the time format or the date format leaves both the time and the date unset.
INSTANTIATE_TEST_SUITE_P(FormatQueries, LinkLostFormatTest, ::testing::Values("!TGlf;", "!TGdf;"));

// The replies are Response objects, not texts, so that a case can also give silence; a string
// literal converts by itself.
struct ParkAlignmentCase
{
    const char* name;
    FakeSerialPort::Response parkReply;
    FakeSerialPort::Response alignmentReply;
    std::vector<std::string> commands;
};

class LinkParkAlignmentTest : public HostTest, public ::testing::WithParamInterface<ParkAlignmentCase>
{
protected:
    void TearDown() override { expectLockDiscipline(host); }
};

TEST_P(LinkParkAlignmentTest, ResumesSiderealTrackingOnlyOnAnAlignedUnparkedMount)
{
    scriptHealthyController(port());
    port().setStandingReply("!AGak;", GetParam().parkReply);
    port().setStandingReply("!AGas;", GetParam().alignmentReply);

    EXPECT_EQ(mount().establishLink(), 0);

    EXPECT_EQ(writesAfterClockQuery(port()), GetParam().commands);
    // The link comes up in every one of these cases: a park or alignment state that can't be used
    // costs the tracking, not the link.
    EXPECT_TRUE(mount().isLinked());
}

// For a parked mount, or a park state that was not read, the alignment is not even asked for.
const std::vector<std::string> kParkOnly = {"!AGak;"};
// "Not parked" starts tracking only once the line check behind it shows it was the controller's answer.
const std::vector<std::string> kNoTracking = {"!AGak;", "!TGdf;", "!AGas;"};

// The alignment has to say "Complete" in this case and without a contrary word: "Complete
// NotAligned;" and "Preliminary Complete;" start no tracking. "Yes" without its semicolon is an
// unfinished reply, so it counts as not read, and the connect stops after the park query.
INSTANTIATE_TEST_SUITE_P(
    Replies, LinkParkAlignmentTest,
    ::testing::Values(
        ParkAlignmentCase{"Parked", "Yes;", "Complete;", kParkOnly},
        ParkAlignmentCase{"AlignedNotParked", "No;", "Complete;", {"!AGak;", "!TGdf;", "!AGas;", "!RStrSidereal;"}},
        ParkAlignmentCase{"Preliminary", "No;", "Preliminary;", kNoTracking},
        ParkAlignmentCase{"NotAligned", "No;", "NotAligned;", kNoTracking},
        ParkAlignmentCase{"CompleteButNotAligned", "No;", "Complete NotAligned;", kNoTracking},
        ParkAlignmentCase{"CompleteButPreliminary", "No;", "Preliminary Complete;", kNoTracking},
        ParkAlignmentCase{"LowerCaseComplete", "No;", "complete;", kNoTracking},
        ParkAlignmentCase{"AlignmentQuerySilent", "No;", FakeSerialPort::Response::silence(), kNoTracking},
        // A park state that was not read sends nothing that depends on it.
        ParkAlignmentCase{"PartialYesThenSilence", "Yes", "Complete;", kParkOnly},
        ParkAlignmentCase{"ParkQuerySilent", FakeSerialPort::Response::silence(), "Complete;", kParkOnly},
        ParkAlignmentCase{"ParkAnsweredWithAPosition", "03:30:00.0;", "Complete;", kParkOnly},
        ParkAlignmentCase{"AlignmentAnsweredWithAPosition", "No;", "+12:15:00;", kNoTracking}),
    caseName<ParkAlignmentCase>);

using LinkedLinkTest = LinkedHostTest;

// The second call succeeds without touching the port: the flush, purge and close appear once for
// both.
TEST_F(LinkedLinkTest, TerminateLinkClosesThePortOnce)
{
    EXPECT_EQ(mount().terminateLink(), 0);
    EXPECT_EQ(mount().terminateLink(), 0);

    EXPECT_THAT(port().eventSummary(), ElementsAre("flush", "purge", "close"));
    EXPECT_FALSE(mount().isLinked());
    EXPECT_EQ(mount().abort(), 215);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(locksTaken(), 2);
    expectLockDiscipline(host);
}

TEST_F(LinkTest, TerminateLinkWithoutALinkTouchesNoPort)
{
    EXPECT_EQ(mount().terminateLink(), 0);

    EXPECT_THAT(port().eventSummary(), IsEmpty());
    expectLockDiscipline(host);
}

TEST_F(LinkedLinkTest, EstablishLinkWhileLinkedRunsTheWholeConnectAgain)
{
    EXPECT_EQ(mount().establishLink(), 0);

    // The port of the first link is closed before it is opened again.
    std::vector<std::string> expected{"purge", "close"};
    // The second connect repeats every step, mode entry included, as nothing learned in the first
    // link is carried over.
    for (const std::string& call : healthyLinkCalls("Polar", "Full(GEM)"))
        expected.push_back(call);
    EXPECT_EQ(callsWithoutFlushes(port()), expected);
    EXPECT_TRUE(mount().isLinked());
    expectLockDiscipline(host);
}

// The old port is closed before the new open is tried, so a failure can't leave the mount working
// over the earlier link.
TEST_F(LinkedLinkTest, FailedRelinkLeavesTheLinkDown)
{
    // As a real port, the fake keeps an open port open when a second open fails.
    port().setOpenResult(1);

    EXPECT_EQ(mount().establishLink(), 200);

    EXPECT_FALSE(mount().isLinked());
    EXPECT_FALSE(port().isOpen());
    EXPECT_THAT(callsWithoutFlushes(port()), ElementsAre("purge", "close", "open /dev/cu.KeySerial1"));
    EXPECT_EQ(mount().abort(), 215);
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(LinkedLinkTest, PortNameLongerThanAHostTextIsRefusedAndTheOldLinkClosed)
{
    // Five characters of "/dev/" and DRIVER_MAX_STRING more, so the name is five too long even
    // without its end. The record below shows no open: a shortened name could belong to another
    // port.
    mount().setPortName(("/dev/" + std::string(DRIVER_MAX_STRING, 'x')).c_str());

    EXPECT_EQ(mount().establishLink(), 200);

    EXPECT_FALSE(mount().isLinked());
    EXPECT_FALSE(port().isOpen());
    EXPECT_THAT(callsWithoutFlushes(port()), ElementsAre("purge", "close"));
}

TEST_F(LinkTest, PortNameThatJustFitsIsOpenedWhole)
{
    // Five characters and DRIVER_MAX_STRING - 6 more make DRIVER_MAX_STRING - 1, which leaves room
    // for exactly the terminating null.
    const std::string name = "/dev/" + std::string(DRIVER_MAX_STRING - 6, 'x');
    mount().setPortName(name.c_str());
    scriptHealthyController(port());

    EXPECT_EQ(mount().establishLink(), 0);

    EXPECT_EQ(port().eventSummary().front(), "open " + name);
}

// A host that gives no serial port gets the same code as one whose port does not open, and ending
// the missing link still succeeds.
TEST(LinkWithoutPortTest, Gives200)
{
    HandBuiltServices::Options options;
    options.withSerialPort = false;
    HandBuiltServices services(options);
    std::unique_ptr<X2Mount> mount = services.buildMount();

    EXPECT_EQ(mount->establishLink(), 200);
    EXPECT_FALSE(mount->isLinked());
    EXPECT_EQ(mount->abort(), 215);
    EXPECT_EQ(mount->terminateLink(), 0);
}

TEST(LinkWithoutFacadeTest, LinksWithoutSettingTheClock)
{
    HandBuiltServices::Options options;
    options.withFacade = false;
    HandBuiltServices services(options);
    scriptHealthyController(*services.serialPort);
    // The controller asks for its clock to be set, but without the facade there is no local time
    // to send, so the connect goes on without the clock commands.
    services.serialPort->setStandingReply("!ACst;", "No;");
    std::unique_ptr<X2Mount> mount = services.buildMount();

    EXPECT_EQ(mount->establishLink(), 0);
    EXPECT_THAT(writesAfterClockQuery(*services.serialPort),
                ElementsAre("!AGak;", "!TGdf;", "!AGas;", "!RStrSidereal;"));
}

TEST(LinkStateTest, IsLinkedFollowsTheControllerFromTheOpenOn)
{
    HandBuiltServices services;
    std::unique_ptr<X2Mount> mount = services.buildMount();
    std::vector<bool> linkedDuringConnect;
    // Samples the state from inside a write in the middle of the connect. The mount is captured by
    // reference and has to exist before the first call arrives.
    services.serialPort->onCall = [&](const std::string& call)
    {
        if (call == "write !QSauNo;")
            linkedDuringConnect.push_back(mount->isLinked());
    };
    scriptHealthyController(*services.serialPort);
    EXPECT_FALSE(mount->isLinked());

    services.serialPort->failWrite("!ACst;", 1);
    EXPECT_EQ(mount->establishLink(), 206);
    EXPECT_FALSE(mount->isLinked());

    // Code 0 takes the write failure back, so the next link can succeed.
    services.serialPort->failWrite("!ACst;", 0);
    EXPECT_EQ(mount->establishLink(), 0);
    EXPECT_TRUE(mount->isLinked());

    // One sample per connect: the state was already true in the first one, which failed later, at
    // the clock query.
    EXPECT_THAT(linkedDuringConnect, ElementsAre(true, true));
    EXPECT_EQ(mount->terminateLink(), 0);
    EXPECT_FALSE(mount->isLinked());
}

} // namespace

namespace
{

// A controller that restarted or went away: the driver ends the link itself, closes the port and
// tells the host once why, so that TheSkyX shows the mount disconnected and the next link runs the
// whole connect sequence.
class LinkLossTest : public LinkedHostTest
{
protected:
    // Makes one host call that needs the controller and returns its code; the position itself is
    // of no interest here.
    int positionCall()
    {
        double ra = 0.0;
        double dec = 0.0;
        return mount().raDec(ra, dec, false);
    }
};

TEST_F(LinkLossTest, ALineNotShownInStepForThreeCallsInARowEndsTheLink)
{
    // Standing silences, so neither the position nor the line check recovers between the calls.
    // Calls 0 to 2 leave the link up, and call 3, with the third failed check, ends it.
    port().setStandingReply("!CGra;", FakeSerialPort::Response::silence());
    port().setStandingReply("!TGdf;", FakeSerialPort::Response::silence());

    // The first call fails its exchange, the next three their line checks.
    for (int call = 0; call < 4; ++call)
    {
        EXPECT_EQ(positionCall(), 206) << call;
        EXPECT_EQ(mount().isLinked(), call < 3) << call;
    }
    ASSERT_EQ(host.logger->lines().size(), 1u);
    EXPECT_EQ(host.logger->lines()[0],
              "VORK link lost: the controller has not answered in step for 3 calls in a row: it may have restarted, "
              "lost power or been unplugged; link again to go on");
    EXPECT_FALSE(port().isOpen());

    port().clearEvents();
    // The call that ended the link still gave 206; from the next one on the answer is 215, with
    // nothing written.
    EXPECT_EQ(positionCall(), 215);
    EXPECT_THAT(port().writes(), IsEmpty());
    EXPECT_EQ(mount().terminateLink(), 0);
    EXPECT_THAT(port().eventSummary(), IsEmpty());

    scriptHealthyController(port());
    port().setStandingReply("!CGra;", "03:30:00.0;");
    port().setStandingReply("!CGde;", "+12:15:00;");
    EXPECT_EQ(mount().establishLink(), 0);
    EXPECT_EQ(positionCall(), 0);
    // Still the one line from the loss: neither ending the lost link nor linking again adds to the
    // log.
    EXPECT_EQ(host.logger->lines().size(), 1u);
}

TEST_F(LinkLossTest, AChangedDateFormatEndsTheLinkAtTheFirstLineCheck)
{
    // One silent reply is enough to make the next call check the line first, and that check reads
    // the changed format. The answer proves a restart, so the link ends at once instead of after
    // three failed checks.
    port().queueReply("!CGra;", FakeSerialPort::Response::silence());
    port().setStandingReply("!TGdf;", "mm/dd/yy;");

    EXPECT_EQ(positionCall(), 206);
    EXPECT_TRUE(mount().isLinked());
    EXPECT_EQ(positionCall(), 206);
    EXPECT_FALSE(mount().isLinked());
    EXPECT_THAT(host.logger->lines(),
                ElementsAre("VORK link lost: the controller's date format changed from dd/mm/yy to mm/dd/yy: it has "
                            "restarted; link again to go on"));
    EXPECT_FALSE(port().isOpen());
}

// A controller that restarted while the link was being made fails that link, with the reason logged.
TEST_F(LinkLossTest, AControllerThatRestartsDuringTheLinkFailsIt)
{
    // The queued reply answers the format query of the connect. The standing one then answers the
    // line check behind "not parked", so the format changes within one link, before tracking is
    // started.
    port().queueReply("!TGdf;", "dd/mm/yy;");
    port().setStandingReply("!TGdf;", "mm/dd/yy;");

    EXPECT_EQ(mount().establishLink(), 206);
    EXPECT_FALSE(mount().isLinked());
    EXPECT_FALSE(port().isOpen());
    EXPECT_THAT(port().writes(), Not(Contains("!RStrSidereal;")));
    ASSERT_EQ(host.logger->lines().size(), 1u);
    EXPECT_NE(host.logger->lines()[0].find("date format changed"), std::string::npos) << host.logger->lines()[0];
    EXPECT_EQ(positionCall(), 215);
}

// A controller that does not know "!QDcn;" still answers it: it is in command mode.
TEST_F(LinkTest, ARefusedNotificationsCommandStillEntersCommandMode)
{
    scriptHealthyController(port());
    // A refusal is still an answer, unlike silence, and is enough to show that the controller is
    // listening.
    port().setStandingReply("!QDcn;", "Error: unknown command;");
    EXPECT_EQ(mount().establishLink(), 0);
    EXPECT_TRUE(mount().isLinked());
}

// A serial port's own failure code is passed on: one with the refusal's number is no answer.
TEST_F(LinkTest, APortFailureNumberedLikeARefusalIsNoAnswer)
{
    scriptHealthyController(port());
    port().failWrite("!QDcn;", VORK_REFUSED);
    EXPECT_NE(mount().establishLink(), 0);
    EXPECT_FALSE(mount().isLinked());
}

// A line shown in step again before the third call keeps the link.
TEST_F(LinkLossTest, TwoFailedLineChecksThenAGoodOneKeepTheLink)
{
    port().setStandingReply("!CGra;", "03:30:00.0;");
    port().setStandingReply("!CGde;", "+12:15:00;");
    // The first call uses up this silence, the second and third one silent line check each. The
    // fourth finds the queues empty, gets the standing date format and reads the position, so the
    // count never reaches three.
    port().queueReply("!CGra;", FakeSerialPort::Response::silence());
    port().queueReply("!TGdf;", FakeSerialPort::Response::silence());
    port().queueReply("!TGdf;", FakeSerialPort::Response::silence());

    EXPECT_EQ(positionCall(), 206);
    EXPECT_EQ(positionCall(), 206);
    EXPECT_EQ(positionCall(), 206);
    EXPECT_EQ(positionCall(), 0);
    EXPECT_TRUE(mount().isLinked());
    EXPECT_THAT(host.logger->lines(), IsEmpty());
}

} // namespace
