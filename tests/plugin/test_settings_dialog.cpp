/*
 * Runs the driver's settings dialog against fake host objects and checks what it sends to the
 * controller, what it does to the controls and what it returns. A test scripts the controller's
 * replies, sets a callback for the dialog's run and then opens the dialog. The callback fires
 * inside the opening, after the controls are filled, so a test can deliver an event there or look
 * at the lock and the check box. Most expectations compare recorded calls in exact order, so
 * changing the order of queries or control updates in the driver breaks them even when the final
 * texts agree.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/host_call_test.h"
#include "support/scratch_folder.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{

// Given to the driver at creation and expected back in the call that loads the dialog description,
// which shows that the index is passed through.
constexpr int kInstanceIndex = 3;

FakeHostOptions withInstanceIndex()
{
    FakeHostOptions options;
    options.instanceIndex = kInstanceIndex;
    return options;
}

// With the link up these calls come before the texts are set. With the link down the same buttons
// get 0 instead, after the texts are emptied.
const std::vector<std::string> kEnablingCalls = {"setEnabled pushButton 1", "setEnabled pushButton_2 1",
                                                 "setEnabled pushButton_3 1"};
// What every opening shows, linked or not: the mount type in use and the trace choice.
const std::vector<std::string> kAlwaysShownCalls = {
    "setText alignmentType German equatorial (asymmetrical): alignment Polar, meridian avoidance Full(GEM); the link "
    "sets it for the mount chosen in TheSkyX",
    "setChecked traceExchanges 0",
    "setText tracePath Off. When on, every exchange with the controller is written to /tmp/VORK-trace.txt"};

// Opens the settings dialog the way the host does and, while it runs, can
// deliver one event and record what that event did.
template <typename Base> class SettingsDialogFixture : public Base
{
protected:
    // Base must be constructible from FakeHostOptions, because the instance index has to be known
    // before the driver is created.
    SettingsDialogFixture() : Base(withInstanceIndex()) {}

    // Base is a template parameter, so members inherited from it are found only through this->.
    // The same holds for port() and mount() in this class.
    FakeDialog& dialog() { return this->host.facade->dialog(); }
    FakeDialogControls& controls() { return dialog().controls(); }

    // Sets replies that stay in force for any number of queries. The number becomes part of the
    // site queries, so "2" answers !SGun2; and !SGo2;, while a query for another site finds no
    // reply scripted here. The clock and fault queries carry no number. A test that wants one of
    // them to fail overrides it after this call.
    void scriptSite(const std::string& siteNumber)
    {
        FakeSerialPort& port = this->port();
        port.setStandingReply("!SGuu;", siteNumber + ";");
        port.setStandingReply("!SGun" + siteNumber + ";", "Home;");
        port.setStandingReply("!SGo" + siteNumber + ";", "W071:03:32;");
        port.setStandingReply("!SGa" + siteNumber + ";", "N42:21:36;");
        port.setStandingReply("!SGz" + siteNumber + ";", "-05:00;");
        port.setStandingReply("!TGst;", "21:07:03;");
        port.setStandingReply("!TGsd;", "03/05/24;");
        port.setStandingReply("!HGtf;", "No fault;");
    }

    // Returns only when the run is over, so whatever should happen while the dialog is shown has
    // to be set with onExec() beforehand.
    int open() { return this->mount().execModalSettingsDialog(); }

    // Opens the dialog, delivers the event from inside the run and returns the result of the
    // opening. What the event caused is left in the event... members, apart from what the opening
    // itself caused.
    int openAndSend(const char* event)
    {
        dialog().onExec(
            [this, event](FakeDialog& running)
            {
                // The opening has already queried the controller and filled the controls by now.
                // Clearing the three records leaves only the effects of the event in them.
                this->port().clearEvents();
                controls().clearCalls();
                this->host.facade->clearCalls();
                // Taken just before the event is sent: the opening holds the driver's lock on this
                // thread during the run, and the event handler is entered on the same thread.
                heldDuringEvent = this->host.mutex->isHeldByCurrentThread();
                running.sendEvent(event);
                // Copied before the run ends, so that nothing done while the dialog closes can be
                // mistaken for an effect of the event.
                eventWrites = this->port().writes();
                eventControlCalls = controls().calls();
                eventFacadeCalls = this->host.facade->calls();
            });
        return open();
    }

    bool heldDuringEvent = false;
    std::vector<std::string> eventWrites;
    std::vector<std::string> eventControlCalls;
    std::vector<std::string> eventFacadeCalls;
};

using HostSettingsDialogTest = SettingsDialogFixture<LinkedHostCallTest>;
using HostUnlinkedSettingsDialogTest = SettingsDialogFixture<HostCallTest>;

// The order is fixed: site number first, since the four site queries contain it, then the clock
// and the fault. The buttons are enabled before any text is set, and the mount type and trace rows
// come last.
TEST_F(HostSettingsDialogTest, OpeningWithTheLinkUpFillsTheControlsInOrder)
{
    scriptSite("2");
    // A result other than 0 shows that the run's own result is handed back by the opening.
    dialog().setExecResult(1, true);
    bool heldDuringRun = false;
    dialog().onExec([&](FakeDialog&) { heldDuringRun = host.mutex->isHeldByCurrentThread(); });

    EXPECT_EQ(open(), 1);

    EXPECT_THAT(writes(), ElementsAre("!SGuu;", "!SGun2;", "!SGo2;", "!SGa2;", "!SGz2;", "!TGst;", "!TGsd;", "!HGtf;"));
    std::vector<std::string> expectedCalls = kEnablingCalls;
    // The time is queried before the date, but the text puts the date first: replies 21:07:03 and
    // 03/05/24 become "03/05/24 - 21:07:03".
    for (const char* call :
         {"setText siteName Home", "setText longitude W071:03:32", "setText latitude N42:21:36",
          "setText timezone -05:00", "setText time_date 03/05/24 - 21:07:03", "setText activeFault No fault"})
        expectedCalls.push_back(call);
    expectedCalls.insert(expectedCalls.end(), kAlwaysShownCalls.begin(), kAlwaysShownCalls.end());
    EXPECT_EQ(controls().calls(), expectedCalls);
    EXPECT_TRUE(heldDuringRun);
    EXPECT_EQ(dialog().execCount(), 1);
}

TEST_F(HostSettingsDialogTest, LoadsTheDescriptionAndReleasesTheDialogObject)
{
    scriptSite("2");
    EXPECT_EQ(open(), 0);

    ASSERT_EQ(dialog().loadCalls().size(), 1u);
    EXPECT_EQ(dialog().loadCalls()[0].fileName, "VORK.ui");
    EXPECT_EQ(dialog().loadCalls()[0].deviceType, 1);
    EXPECT_EQ(dialog().loadCalls()[0].instanceIndex, kInstanceIndex);
    // Both pointers are converted to the interface type before the comparison, because a base
    // class part of an object can lie at another address than the object itself.
    EXPECT_EQ(dialog().eventReceiver(), static_cast<X2GUIEventInterface*>(&mount()));
    EXPECT_THAT(host.facade->releasedDialogs(), ElementsAre(static_cast<X2GUIInterface*>(&dialog())));
}

// The driver keeps the site number from one opening to the next. When the query times out it sends
// !TGdf; and goes on with the remembered 2 for longitude, latitude and time zone. It skips the
// name query, so the name text stays as it was.
TEST_F(HostSettingsDialogTest, SiteNumberTimingOutUsesTheNumberReadAtAnEarlierOpening)
{
    scriptSite("2");
    ASSERT_EQ(open(), 0);
    // Stands for a text already in the control before the second opening. Setting it is itself
    // recorded as a call, so the record is cleared next; otherwise the check for no "setText
    // siteName" would fail.
    controls().setText("siteName", "From the description");
    controls().clearCalls();
    // The queued silence is used once and goes before the standing reply, so only the first !SGuu;
    // of the second opening times out.
    port().queueReply("!SGuu;", FakeSerialPort::Response::silence());
    startAfresh();

    EXPECT_EQ(open(), 0);

    EXPECT_THAT(writes(), ElementsAre("!SGuu;", "!TGdf;", "!SGo2;", "!SGa2;", "!SGz2;", "!TGst;", "!TGsd;", "!HGtf;"));
    EXPECT_EQ(controls().textOf("siteName"), "From the description");
    EXPECT_THAT(controls().calls(), Not(Contains(::testing::StartsWith("setText siteName"))));
    EXPECT_EQ(controls().textOf("longitude"), "W071:03:32");
}

// Covers the first opening, when there is no remembered site number to fall back on.
class HostFirstSiteNumberFailureTest : public SettingsDialogFixture<LinkedHostCallTestWithParam<std::string>>
{
};

// An empty parameter stands for a failing exchange, any other for the reply.
TEST_P(HostFirstSiteNumberFailureTest, SendsNoSiteQueryAndEmptiesTheSiteTexts)
{
    scriptSite("2");
    // A failed write still appears in writes(), which is why all parameters can share the same
    // expected list.
    if (GetParam().empty())
        port().failWrite("!SGuu;", 5);
    else
        port().setStandingReply("!SGuu;", GetParam());

    EXPECT_EQ(open(), 0);

    EXPECT_THAT(writes(), ElementsAre("!SGuu;", "!TGdf;", "!TGst;", "!TGsd;", "!HGtf;"));
    // The name is not touched at all, whereas the other three are set to an empty text. hasText()
    // tells the two apart, since textOf() alone might not.
    EXPECT_FALSE(controls().hasText("siteName"));
    for (const char* control : {"longitude", "latitude", "timezone"})
    {
        EXPECT_TRUE(controls().hasText(control)) << control;
        EXPECT_EQ(controls().textOf(control), "") << control;
    }
}

// Besides the failing write, these are replies that arrive complete but contain no number. They
// too are followed by !TGdf; and lead to no site query.
INSTANTIATE_TEST_SUITE_P(Replies, HostFirstSiteNumberFailureTest, ::testing::Values("", "N/A;", "%;", "site;"));

// Longitude, latitude and time zone are shown together or not at all. After the failed latitude
// the driver still asks for the time zone, but then empties all three, so no mixture of old and
// new values is left.
TEST_F(HostSettingsDialogTest, OneFailingSiteQueryEmptiesAllThreeSiteTexts)
{
    scriptSite("2");
    // An old text makes sure that the longitude is really emptied, although its own query
    // succeeds.
    controls().setText("longitude", "from before");
    port().failWrite("!SGa2;", 5);

    EXPECT_EQ(open(), 0);

    EXPECT_THAT(writes(),
                ElementsAre("!SGuu;", "!SGun2;", "!SGo2;", "!SGa2;", "!TGdf;", "!SGz2;", "!TGst;", "!TGsd;", "!HGtf;"));
    EXPECT_EQ(controls().textOf("siteName"), "Home");
    for (const char* control : {"longitude", "latitude", "timezone"})
    {
        EXPECT_TRUE(controls().hasText(control)) << control;
        EXPECT_EQ(controls().textOf(control), "") << control;
    }
}

// A failed time query does not stop the date query, but without both parts the clock text is not
// set. The failed fault query is the last command and is not followed by !TGdf; as the time query
// is.
TEST_F(HostSettingsDialogTest, FailedClockOrFaultReadLeavesItsControl)
{
    scriptSite("2");
    port().failWrite("!TGst;", 5);
    port().failWrite("!HGtf;", 5);

    EXPECT_EQ(open(), 0);

    EXPECT_THAT(writes(),
                ElementsAre("!SGuu;", "!SGun2;", "!SGo2;", "!SGa2;", "!SGz2;", "!TGst;", "!TGdf;", "!TGsd;", "!HGtf;"));
    EXPECT_FALSE(controls().hasText("time_date"));
    EXPECT_FALSE(controls().hasText("activeFault"));
}

// The timer repeats just the last three queries of an opening. It leaves the site, the buttons and
// the trace row alone.
TEST_F(HostSettingsDialogTest, TimerRefreshesTheClockAndTheFault)
{
    scriptSite("2");
    EXPECT_EQ(openAndSend("on_timer"), 0);

    EXPECT_TRUE(heldDuringEvent);
    EXPECT_THAT(eventWrites, ElementsAre("!TGst;", "!TGsd;", "!HGtf;"));
    EXPECT_THAT(eventControlCalls,
                ElementsAre("setText time_date 03/05/24 - 21:07:03", "setText activeFault No fault"));
}

// The time was read, yet it is not shown without its date. The failure does not keep the fault
// from being refreshed.
TEST_F(HostSettingsDialogTest, TimerWithAFailingDateRefreshesOnlyTheFault)
{
    scriptSite("2");
    port().failWrite("!TGsd;", 5);
    EXPECT_EQ(openAndSend("on_timer"), 0);

    EXPECT_THAT(eventWrites, ElementsAre("!TGst;", "!TGsd;", "!TGdf;", "!HGtf;"));
    EXPECT_THAT(eventControlCalls, ElementsAre("setText activeFault No fault"));
}

// The host counts longitude positive to the west, so Boston is 71.0589 and Paris -2.2945. Its time
// zone is positive to the east. The commands are listed in the order sent: longitude, latitude,
// time zone.
struct SiteCase
{
    const char* name;
    double hostLongitude;
    double hostLatitude;
    double hostTimeZone;
    std::vector<std::string> commands;
};

void PrintTo(const SiteCase& site, std::ostream* out)
{
    *out << site.name;
}

class HostSendSiteTest : public SettingsDialogFixture<LinkedHostCallTestWithParam<SiteCase>>
{
};

// The three set commands are followed by a fresh reading of the site number, the name and the
// three values, and the controls are filled from those replies. That is why every case expects the
// same scripted texts, whatever site was sent.
TEST_P(HostSendSiteTest, SendsTheHostSiteWithTheLongitudeCountedEast)
{
    const SiteCase& site = GetParam();
    scriptSite("1");
    host.facade->setSite(site.hostLongitude, site.hostLatitude, site.hostTimeZone);

    EXPECT_EQ(openAndSend("on_pushButton_clicked"), 0);

    std::vector<std::string> expectedWrites = site.commands;
    for (const char* query : {"!SGuu;", "!SGun1;", "!SGo1;", "!SGa1;", "!SGz1;"})
        expectedWrites.push_back(query);
    EXPECT_EQ(eventWrites, expectedWrites);
    EXPECT_THAT(eventControlCalls, ElementsAre("setText siteName Home", "setText longitude W071:03:32",
                                               "setText latitude N42:21:36", "setText timezone -05:00"));
    // The host is asked for each value once, in the order in which the values are sent.
    EXPECT_THAT(eventFacadeCalls, ElementsAre("longitude", "latitude", "timeZone"));
}

// Boston's 71.0589 gives 71 degrees, 0.0589 * 60 = 3.534 so 3 minutes, and 0.534 * 60 = 32.04 so
// 32 seconds, sent as 71:03:32W after the site number 1. The half-hour zones check that the
// fraction becomes minutes: 5.5 gives 05:30E and -3.5 gives 03:30W. Zero is sent as E for the
// longitude and N for the latitude.
INSTANTIATE_TEST_SUITE_P(
    Sites, HostSendSiteTest,
    ::testing::Values(SiteCase{"Boston", 71.0589, 42.3601, -5, {"!SSo171:03:32W;", "!SSa142:21:36N;", "!SSz105:00W;"}},
                      SiteCase{"ParisIsEast", -2.2945, 0.5, 1, {"!SSo102:17:40E;", "!SSa100:30:00N;", "!SSz101:00E;"}},
                      SiteCase{
                          "Sydney", -151.2153, -33.8568, 10, {"!SSo1151:12:55E;", "!SSa133:51:24S;", "!SSz110:00E;"}},
                      SiteCase{"HalfHourEast", 0, 0, 5.5, {"!SSo100:00:00E;", "!SSa100:00:00N;", "!SSz105:30E;"}},
                      SiteCase{"HalfHourWest", 80, 10, -3.5, {"!SSo180:00:00W;", "!SSa110:00:00N;", "!SSz103:30W;"}}),
    [](const ::testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

// The controller may name the site anew when its data change; the dialog shows what it holds then.
TEST_F(HostSettingsDialogTest, AfterSendingTheSiteTheFieldsShowTheSiteAsTheControllerHoldsIt)
{
    scriptSite("1");
    // The queued reply answers the query made by the opening, and the standing reply answers the
    // one made after the site was sent. The same applies to !SGo1; below.
    port().queueReply("!SGun1;", "Home;");
    port().setStandingReply("!SGun1;", "Boston;");
    port().queueReply("!SGo1;", "E000:00:00;");
    port().setStandingReply("!SGo1;", "W071:03:32;");
    host.facade->setSite(71.0589, 42.3601, -5);
    dialog().onExec(
        [this](FakeDialog& running)
        {
            EXPECT_EQ(controls().textOf("siteName"), "Home");
            EXPECT_EQ(controls().textOf("longitude"), "E000:00:00");
            running.sendEvent("on_pushButton_clicked");
        });

    EXPECT_EQ(open(), 0);

    EXPECT_EQ(controls().textOf("siteName"), "Boston");
    EXPECT_EQ(controls().textOf("longitude"), "W071:03:32");
}

// An error reply to the longitude stops the sending, so latitude and time zone are not sent. The
// site is still read back, and there is no !TGdf; because a reply did arrive.
TEST_F(HostSettingsDialogTest, ARefusedSiteStillShowsWhatTheControllerHolds)
{
    scriptSite("1");
    port().setStandingReply("!SSo171:03:32W;", "Error: site locked;");
    host.facade->setSite(71.0589, 42.3601, -5);

    EXPECT_EQ(openAndSend("on_pushButton_clicked"), 0);

    EXPECT_THAT(eventWrites, ElementsAre("!SSo171:03:32W;", "!SGuu;", "!SGun1;", "!SGo1;", "!SGa1;", "!SGz1;"));
    EXPECT_THAT(eventControlCalls, Contains("setText longitude W071:03:32"));
}

// Each set command is followed by the matching query, and then both queries are made again for the
// text. The date is sent as 05/03/24, while the scripted reply reads 03/05/24 and is shown just as
// it came.
const std::vector<std::string> kClockSetCommands = {
    "!TSst21:07:03.25;", "!TGst;", "!TSsd05/03/24;", "!TGsd;", "!TGst;", "!TGsd;"};

// The button refreshes the clock through setPropertyString on the text property, unlike the
// opening and the timer, which use setText.
TEST_F(HostSettingsDialogTest, ClockButtonSetsTheClockAndRefreshesTheTextProperty)
{
    scriptSite("2");
    EXPECT_EQ(openAndSend("on_pushButton_2_clicked"), 0);

    EXPECT_EQ(eventWrites, kClockSetCommands);
    EXPECT_THAT(eventControlCalls, ElementsAre("setPropertyString time_date text 03/05/24 - 21:07:03"));
}

// The parameter is the set command that fails and has to be spelled exactly as in
// kClockSetCommands, because the test searches for it there.
class HostFailingClockSetTest : public SettingsDialogFixture<LinkedHostCallTestWithParam<std::string>>
{
};

TEST_P(HostFailingClockSetTest, StillReadsTheClockButLeavesTheText)
{
    scriptSite("2");
    port().failWrite(GetParam(), 5);
    EXPECT_EQ(openAndSend("on_pushButton_2_clicked"), 0);

    // The failed command is followed by the query that shows the line in step.
    std::vector<std::string> expected = kClockSetCommands;
    // For the failing date command the list becomes !TSst..., !TGst;, !TSsd..., !TGdf;, !TGsd;,
    // !TGst;, !TGsd;. Everything after the failure is still sent.
    expected.insert(std::find(expected.begin(), expected.end(), GetParam()) + 1, "!TGdf;");
    EXPECT_EQ(eventWrites, expected);
    EXPECT_THAT(eventControlCalls, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(SetCommands, HostFailingClockSetTest,
                         ::testing::Values("!TSst21:07:03.25;", "!TSsd05/03/24;"));

TEST_F(HostSettingsDialogTest, ParkButtonMarksTheParkPosition)
{
    scriptSite("2");
    EXPECT_EQ(openAndSend("on_pushButton_3_clicked"), 0);

    EXPECT_THAT(eventWrites, ElementsAre("!AMpp;"));
    EXPECT_THAT(eventControlCalls, IsEmpty());
}

// The failure shows neither in the return value nor in a control, and no !TGdf; follows it.
TEST_F(HostSettingsDialogTest, FailingParkMarkChangesNothing)
{
    scriptSite("2");
    port().failWrite("!AMpp;", 5);
    EXPECT_EQ(openAndSend("on_pushButton_3_clicked"), 0);

    EXPECT_THAT(eventWrites, ElementsAre("!AMpp;"));
    EXPECT_THAT(eventControlCalls, IsEmpty());
}

// Calls uiEvent() directly, since the host's normal path supplies both the controls and a name.
TEST_F(HostSettingsDialogTest, EventWithoutNameOrControlsDoesNotCrash)
{
    scriptSite("2");
    dialog().onExec(
        [this](FakeDialog&)
        {
            port().clearEvents();
            controls().clearCalls();
            mount().uiEvent(&controls(), nullptr);
            // Recorded before the second call, so the empty lists below speak for the missing name
            // only. For the missing controls the test requires no more than that the call returns.
            eventWrites = writes();
            eventControlCalls = controls().calls();
            mount().uiEvent(nullptr, "on_timer");
        });

    EXPECT_EQ(open(), 0);

    EXPECT_THAT(eventWrites, IsEmpty());
    EXPECT_THAT(eventControlCalls, IsEmpty());
}

class HostIgnoredEventTest : public SettingsDialogFixture<LinkedHostCallTestWithParam<std::string>>
{
};

TEST_P(HostIgnoredEventTest, DoesNothing)
{
    scriptSite("2");
    EXPECT_EQ(openAndSend(GetParam().c_str()), 0);

    EXPECT_THAT(eventWrites, IsEmpty());
    EXPECT_THAT(eventControlCalls, IsEmpty());
}

// Event names have to match in full: a capital letter, a trailing space or a missing "_clicked" is
// enough for the event to be ignored.
INSTANTIATE_TEST_SUITE_P(Events, HostIgnoredEventTest,
                         ::testing::Values("pushButton_4", "on_pushButton_4", "on_Timer", "on_timer ", "on_pushButton",
                                           "", "on_alignmentType_currentIndexChanged"));

struct CloseCase
{
    const char* name;
    int execResult;
    bool pressedOK;
};

void PrintTo(const CloseCase& closeCase, std::ostream* out)
{
    *out << closeCase.name;
}

// The trace check box is left as the opening showed it, so neither button has a changed choice to
// store.
class HostCloseDialogTest : public SettingsDialogFixture<LinkedHostCallTestWithParam<CloseCase>>
{
};

TEST_P(HostCloseDialogTest, ReturnsTheRunResultAndStoresNothing)
{
    scriptSite("2");
    dialog().setExecResult(GetParam().execResult, GetParam().pressedOK);
    std::size_t writesBeforeClosing = 0;
    std::vector<std::string> storeCallsBeforeClosing;
    dialog().onExec(
        [&](FakeDialog&)
        {
            // Taken during the run, after the opening's own queries and settings reads, so that
            // the comparison covers only what closing the dialog does.
            writesBeforeClosing = writes().size();
            storeCallsBeforeClosing = host.settingsStore->calls();
        });

    EXPECT_EQ(open(), GetParam().execResult);

    EXPECT_EQ(writes().size(), writesBeforeClosing);
    EXPECT_EQ(host.settingsStore->calls(), storeCallsBeforeClosing);
    EXPECT_THAT(host.settingsStore->calls(), Not(Contains(::testing::StartsWith("write"))));
}

INSTANTIATE_TEST_SUITE_P(Buttons, HostCloseDialogTest,
                         ::testing::Values(CloseCase{"OK", 1, true}, CloseCase{"Cancel", 0, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The exception must pass through to the caller, with the lock and the dialog object given back on
// the way out. A lock left held would block later calls from other threads.
TEST_F(HostSettingsDialogTest, ExceptionFromTheRunReleasesTheLockAndTheDialogObject)
{
    scriptSite("2");
    dialog().onExec([](FakeDialog&) { throw std::runtime_error("host dialog failed"); });

    EXPECT_THROW(open(), std::runtime_error);

    EXPECT_FALSE(host.mutex->isHeld());
    EXPECT_THAT(host.facade->releasedDialogs(), ElementsAre(static_cast<X2GUIInterface*>(&dialog())));
}

// The load error comes back unchanged. The dialog is neither filled nor run, but the object was
// obtained and so has to be released.
TEST_F(HostSettingsDialogTest, FailedLoadIsReturnedAndTheDialogObjectReleased)
{
    dialog().setLoadResult(33);

    EXPECT_EQ(open(), 33);

    EXPECT_EQ(dialog().execCount(), 0);
    EXPECT_THAT(controls().calls(), IsEmpty());
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_THAT(host.facade->releasedDialogs(), ElementsAre(static_cast<X2GUIInterface*>(&dialog())));
}

TEST_F(HostSettingsDialogTest, NoControlsGives211AndTheDialogObjectReleased)
{
    dialog().setHasNoControls(true);

    EXPECT_EQ(open(), 211);

    EXPECT_EQ(dialog().execCount(), 0);
    EXPECT_THAT(controls().calls(), IsEmpty());
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_THAT(host.facade->releasedDialogs(), ElementsAre(static_cast<X2GUIInterface*>(&dialog())));
}

// The host's own error 9 is not passed on; the caller gets 211. No object was obtained, so none
// may be released, unlike in the two tests above.
TEST_F(HostSettingsDialogTest, NoDialogObjectGives211WithNothingTouched)
{
    host.facade->setGetX2UIResult(9);

    EXPECT_EQ(open(), 211);

    EXPECT_THAT(dialog().loadCalls(), IsEmpty());
    EXPECT_EQ(dialog().execCount(), 0);
    EXPECT_THAT(controls().calls(), IsEmpty());
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_THAT(host.facade->releasedDialogs(), IsEmpty());
}

TEST(HostSettingsDialogWithoutFacade, Gives211AndSendsNothing)
{
    DriverWithoutFacade driver;
    // The link is up, so the empty list of writes cannot be explained by a link that is down.
    ASSERT_EQ(driver.link(), 0);
    EXPECT_EQ(driver.mount.execModalSettingsDialog(), 211);
    EXPECT_THAT(driver.serialPort->writes(), IsEmpty());
    EXPECT_FALSE(driver.mutex->isHeld());
}

// Nothing is sent, but the dialog still opens and its result, here 7, is returned. The fault text
// is left alone while the clock and site texts are emptied.
TEST_F(HostUnlinkedSettingsDialogTest, OpeningWithTheLinkDownEmptiesTextsAndDisablesControls)
{
    dialog().setExecResult(7, true);
    bool heldDuringRun = false;
    dialog().onExec([&](FakeDialog&) { heldDuringRun = host.mutex->isHeldByCurrentThread(); });

    EXPECT_EQ(open(), 7);

    EXPECT_THAT(writes(), IsEmpty());
    // An emptied text is recorded as the control's name followed by a space and nothing more,
    // hence the trailing spaces.
    std::vector<std::string> expectedCalls = {
        "setText time_date ", "setText siteName ",       "setText longitude ",        "setText latitude ",
        "setText timezone ",  "setEnabled pushButton 0", "setEnabled pushButton_2 0", "setEnabled pushButton_3 0"};
    expectedCalls.insert(expectedCalls.end(), kAlwaysShownCalls.begin(), kAlwaysShownCalls.end());
    EXPECT_EQ(controls().calls(), expectedCalls);
    EXPECT_FALSE(controls().hasText("activeFault"));
    EXPECT_TRUE(heldDuringRun);
    EXPECT_THAT(host.facade->releasedDialogs(), ElementsAre(static_cast<X2GUIInterface*>(&dialog())));
}

// Built on HostCallTest because the linked fixture would bring the link up. The parameter
// interface is therefore added here.
class HostUnlinkedEventTest : public SettingsDialogFixture<HostCallTest>,
                              public ::testing::WithParamInterface<const char*>
{
};

TEST_P(HostUnlinkedEventTest, DoesNothing)
{
    EXPECT_EQ(openAndSend(GetParam()), 0);

    EXPECT_THAT(eventWrites, IsEmpty());
    EXPECT_THAT(eventControlCalls, IsEmpty());
    // The site button does not even ask the host for its site when there is no controller to send
    // it to.
    EXPECT_THAT(eventFacadeCalls, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Events, HostUnlinkedEventTest,
                         ::testing::Values("on_timer", "on_pushButton_clicked", "on_pushButton_2_clicked",
                                           "on_pushButton_3_clicked"));

// A host whose folder for configuration files is the case's own, with the trace set on or off at creation.
template <typename Param>
class HostCallTestInScratchFolder : public WithScratchFolder,
                                    public HostCallTest,
                                    public ::testing::WithParamInterface<Param>
{
protected:
    explicit HostCallTestInScratchFolder(FakeHostOptions options) : HostCallTest(inScratchFolder(options)) {}

    std::string tracePath() const { return folder / "VORK-trace.txt"; }

private:
    // Param needs a traceOn member. The folder and the trace setting are replaced, while the other
    // options, such as the instance index, stay as the caller gave them.
    FakeHostOptions inScratchFolder(FakeHostOptions options) const
    {
        options.configFolder = folder.path();
        options.traceExchanges = this->GetParam().traceOn;
        return options;
    }
};

struct HelpCase
{
    const char* name;
    bool linked;
    bool traceOn;
};

void PrintTo(const HelpCase& help, std::ostream* out)
{
    *out << help.name;
}

class HostHelpTest : public SettingsDialogFixture<HostCallTestInScratchFolder<HelpCase>>
{
};

// The help comes up as a single message box whether linked or not. Its trace sentence depends on
// whether the trace is on, and names the file in both cases.
TEST_P(HostHelpTest, ShowsWhatTheButtonsDoTheTraceAndWhereToReadMoreWithoutSendingAnything)
{
    if (GetParam().linked)
    {
        ASSERT_EQ(host.link(), 0);
        scriptSite("2");
    }

    EXPECT_EQ(openAndSend("on_pushButton_4_clicked"), 0);

    EXPECT_THAT(eventWrites, IsEmpty());
    ASSERT_EQ(eventControlCalls.size(), 1u);
    const std::string& call = eventControlCalls[0];
    // Searching backwards from position 0 can match only at the start, so this checks the title
    // and the beginning of the message.
    EXPECT_EQ(call.rfind("messageBox VORK Mount Settings: help ", 0), 0u) << call;
    const std::string trace =
        GetParam().traceOn ? "Trace: On: writing every exchange to " + tracePath()
                           : "Trace: Off. When on, every exchange with the controller is written to " + tracePath();
    for (const std::string& part : {std::string("daylight-saving hour included"), std::string("standard time"),
                                    std::string("README.md"), std::string("docs/troubleshooting.md"), trace})
        EXPECT_THAT(call, HasSubstr(part));
}

INSTANTIATE_TEST_SUITE_P(States, HostHelpTest,
                         ::testing::Values(HelpCase{"Linked", true, false}, HelpCase{"NotLinked", false, false},
                                           HelpCase{"NotLinkedTracing", false, true},
                                           HelpCase{"LinkedTracing", true, true}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

// The driver never sets an enabled state for this button, so it keeps the one it starts with.
TEST_F(HostUnlinkedSettingsDialogTest, HelpStaysEnabledWithoutALink)
{
    EXPECT_EQ(open(), 0);

    EXPECT_FALSE(controls().hasEnabledState("pushButton_4"));
    EXPECT_TRUE(controls().enabledOf("pushButton_4"));
}

// One way of closing the dialog. traceOn is the setting at creation, tickedAtClose the box when
// the run ends, written whether the run stores the setting, and tracing whether exchanges are
// traced afterwards.
struct TraceChoiceCase
{
    const char* name;
    bool traceOn;
    int tickedAtClose;
    int runResult;
    bool pressedOK;
    // The setting after the run; -1: never stored.
    int stored;
    bool written;
    bool tracing;
};

void PrintTo(const TraceChoiceCase& choice, std::ostream* out)
{
    *out << choice.name;
}

class HostTraceChoiceTest : public SettingsDialogFixture<HostCallTestInScratchFolder<TraceChoiceCase>>
{
};

// The choice takes effect only if OK was pressed, the run returned 0 and the box differs from the
// setting. Then it is stored, and the trace starts or stops at once, without a new driver.
TEST_P(HostTraceChoiceTest, OKKeepsTheCheckBoxAndCancelLeavesTheSetting)
{
    const TraceChoiceCase& choice = GetParam();
    dialog().setExecResult(choice.runResult, choice.pressedOK);
    int shown = -1;
    dialog().onExec(
        [&](FakeDialog&)
        {
            shown = controls().checkedOf("traceExchanges");
            controls().check("traceExchanges", choice.tickedAtClose);
        });
    // A driver created with the trace on has already logged a line, so only lines added from here
    // on are compared.
    const std::size_t logLinesBefore = logLines().size();

    EXPECT_EQ(open(), choice.runResult);

    EXPECT_EQ(shown, choice.traceOn ? 1 : 0);
    EXPECT_EQ(host.settingsStore->storedInt("VORKMount", "TraceExchanges", -1), choice.stored);
    EXPECT_EQ(std::count(host.settingsStore->calls().begin(), host.settingsStore->calls().end(),
                         "writeInt VORKMount TraceExchanges"),
              choice.written ? 1 : 0);
    const std::vector<std::string> newLogLines(logLines().begin() + static_cast<std::ptrdiff_t>(logLinesBefore),
                                               logLines().end());
    if (choice.tracing && !choice.traceOn)
        EXPECT_THAT(newLogLines, ElementsAre("VORK trace: writing every exchange to " + tracePath()));
    else
        EXPECT_THAT(newLogLines, IsEmpty());
    // Linking after the dialog has closed produces exchanges. The test looks for one of them in
    // the file instead of for the file itself, which also exists when the trace was on at first
    // and then cleared.
    ASSERT_EQ(host.link(), 0);
    EXPECT_EQ(fileText(tracePath()).find(" -> !AGas;") != std::string::npos, choice.tracing);
}

// TickedButTheRunFailed returns 5 with OK pressed and stores nothing. LeftOnWithOK ends with 1
// stored but not written, because the value was there before the run.
INSTANTIATE_TEST_SUITE_P(Choices, HostTraceChoiceTest,
                         ::testing::Values(TraceChoiceCase{"TickedWithOK", false, 1, 0, true, 1, true, true},
                                           TraceChoiceCase{"TickedThenCancelled", false, 1, 0, false, -1, false, false},
                                           TraceChoiceCase{"TickedButTheRunFailed", false, 1, 5, true, -1, false,
                                                           false},
                                           TraceChoiceCase{"ClearedWithOK", true, 0, 0, true, 0, true, false},
                                           TraceChoiceCase{"ClearedThenCancelled", true, 0, 0, false, 1, false, true},
                                           TraceChoiceCase{"LeftOnWithOK", true, 1, 0, true, 1, false, true},
                                           TraceChoiceCase{"LeftOffWithOK", false, 0, 0, true, -1, false, false}),
                         [](const ::testing::TestParamInfo<TraceChoiceCase>& info)
                         { return std::string(info.param.name); });

struct AlignmentCase
{
    const char* selection;
    const char* text;
};

class AlignmentTypeRowTest : public ::testing::TestWithParam<AlignmentCase>
{
};

// The mount is chosen in the options, so each case needs a host of its own. The link is never
// brought up: the row tells beforehand what linking will set.
TEST_P(AlignmentTypeRowTest, ShowsTheTypeTheLinkSetsForTheMountChosen)
{
    FakeHostOptions options;
    options.selection = GetParam().selection;
    FakeHost host(options);

    EXPECT_EQ(host.mount().execModalSettingsDialog(), 0);

    EXPECT_EQ(host.facade->dialog().controls().textOf("alignmentType"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, AlignmentTypeRowTest,
    ::testing::Values(AlignmentCase{"VORK Fork Mount", "polar fork (symmetrical equatorial): alignment Polar, meridian "
                                                       "avoidance Lower; the link sets it for the mount chosen in "
                                                       "TheSkyX"},
                      AlignmentCase{"VORK German Equatorial Mount",
                                    "German equatorial (asymmetrical): alignment Polar, meridian avoidance Full(GEM); "
                                    "the link sets it for the mount chosen in TheSkyX"},
                      AlignmentCase{"VORK Alt-Azimuth Mount", "alt-azimuth: alignment AltAz, meridian avoidance Lower; "
                                                              "the link sets it for the mount chosen in TheSkyX"}));

} // namespace
