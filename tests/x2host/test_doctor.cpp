/*
 * Runs the doctor's checks on the controller against fixed inputs, from single judgements up to
 * the finished report. Tables of site and clock cases go through the judging functions, which
 * return a verdict together with the text shown to the user, and both are compared. The report
 * tests then take rows with such verdicts and check when a report passes and how it counts them.
 * The line tests drive a ControllerLine over a fake port, where a standing reply must be set
 * before the line is opened and asked. The last test ties the button names used in the advice to
 * the dialog file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doctor/doctor.h"
#include "facade.h"
#include "fakes/fake_serial_port.h"
#include "fakes/virtual_timebase.h"

namespace
{
using doctor::Verdict;

// The three flags decide whether a site counts as given; the coordinates alone do not. Site{}
// leaves them unset, which is what the NoneGiven case relies on.
Site bostonGiven()
{
    Site site{42.3601, -71.0589, -5, 43};
    site.latitudeGiven = site.longitudeGiven = site.timeZoneGiven = true;
    return site;
}

// The latitude is 0.0001 degrees, or 0.36 arc seconds, below the one in bostonGiven().
// GivenAndEqual still expects ok, so this pair also holds the comparison to a tolerance: an exact
// compare would fail it.
const doctor::ControllerSite kBostonOnTheController{1, "Boston", 42.36, -71.0589, -5};

// An empty part is found in any text, so a case that expects no message can pass "" here and needs
// a second check that the text is really empty.
bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct SiteCase
{
    const char* name;
    Site given;
    doctor::ControllerSite controller;
    Verdict verdict;
    // A fragment of the detail, not the whole of it, so wording around it may change without
    // touching the case.
    const char* says;
    // Kept apart from the verdict because a site can differ without moving sidereal time, which
    // depends on longitude and not on latitude.
    bool affectsSiderealTime;
};

class DoctorSiteTest : public ::testing::TestWithParam<SiteCase>
{
};

// The zone's value stays at -5 and just its flag is cleared. A judgement that looked at the value
// would take this site as complete; it must go by the flag and name the missing option.
Site partlyGiven()
{
    Site site = bostonGiven();
    site.timeZoneGiven = false;
    return site;
}

TEST_P(DoctorSiteTest, ComparesOnlyWithASiteSomeoneGave)
{
    const SiteCase& site = GetParam();
    const doctor::SiteJudgement judged = doctor::judgeSite(site.controller, site.given);
    EXPECT_EQ(judged.verdict, site.verdict) << judged.detail;
    EXPECT_TRUE(has(judged.detail, site.says)) << judged.detail;
    EXPECT_EQ(judged.affectsSiderealTime, site.affectsSiderealTime);
    // Holds in both directions: advice to press the button appears when the sites differ, and must
    // be absent when they agree or when there was nothing to compare.
    EXPECT_EQ(has(judged.detail, doctor::kSendSiteButton), site.verdict == Verdict::differs) << judged.detail;
}

// The degree sign is written as its two UTF-8 bytes and the literal is split after it, because a
// hex escape takes in every hex digit that follows and would swallow the 21. The seconds come from
// 42.3601 degrees: 0.3601 * 60 = 21.606 minutes, and 0.606 * 60 = 36.36, shown as 36.4.
// LatitudeOnly moves the site by 1.36 degrees yet leaves sidereal time alone, while Greenwich also
// changes the longitude and so affects it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorSiteTest,
    ::testing::Values(
        SiteCase{"NoneGiven", Site{}, kBostonOnTheController, Verdict::unjudged,
                 "; no site given: give --latitude, --longitude and --timezone to compare", false},
        SiteCase{"PartlyGiven", partlyGiven(), kBostonOnTheController, Verdict::unjudged,
                 "no site given (--timezone missing): give --latitude, --longitude and --timezone", false},
        SiteCase{"GivenAndEqual", bostonGiven(), kBostonOnTheController, Verdict::ok,
                 "x2host's site 42\xC2\xB0"
                 "21'36.4\" N",
                 false},
        SiteCase{"LatitudeOnly",
                 bostonGiven(),
                 {1, "Boston", 41.0, -71.0589, -5},
                 Verdict::differs,
                 ": latitude differs: press \"Send TheSkyX site to controller\" in the mount's settings dialog",
                 false},
        SiteCase{"Greenwich",
                 bostonGiven(),
                 {1, "Greenwich", 51.4772, 0, 0},
                 Verdict::differs,
                 "latitude, longitude and zone differ",
                 true}),
    [](const ::testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

// One controller reading against one computer reading. The wanted and unwanted fragments are both
// listed, since a wrong hint about daylight saving would mislead as much as a missing one.
struct ClockCase
{
    const char* name;
    astro::CivilTime controller;
    doctor::ComputerTime computer;
    Verdict verdict;
    std::vector<std::string> says;
    // Fragments that must be absent. An empty list makes the loop over it check nothing.
    std::vector<std::string> saysNot;
};

class DoctorClockTest : public ::testing::TestWithParam<ClockCase>
{
};

// The computer's time is brought to standard time before the two are subtracted, so in summer a
// correctly set controller reads an hour behind the wall clock and is still ok.
TEST_P(DoctorClockTest, TheControllerKeepsStandardTime)
{
    const ClockCase& clock = GetParam();
    const doctor::Judgement judged = doctor::judgeClock(clock.controller, clock.computer);
    EXPECT_EQ(judged.verdict, clock.verdict) << judged.detail;
    // Each fragment is looked up by itself, so their order in the detail does not matter, and the
    // missing one is printed on failure.
    for (const std::string& part : clock.says)
        EXPECT_TRUE(has(judged.detail, part)) << part << "\n" << judged.detail;
    for (const std::string& part : clock.saysNot)
        EXPECT_FALSE(has(judged.detail, part)) << part << "\n" << judged.detail;
}

const astro::CivilTime kJanuaryMorning{2027, 1, 2, 9, 30, 0};
const astro::CivilTime kJanuaryHourAhead{2027, 1, 2, 10, 30, 0};
const astro::CivilTime kJulyMorning{2026, 7, 1, 9, 30, 0};
// One hour before kJulyMorning: the same instant told in standard time, and so the reading a
// rightly set controller shows in summer.
const astro::CivilTime kJulyStandard{2026, 7, 1, 8, 30, 0};
// These fragments are shared by the wanted and the unwanted lists below. If the judgement's
// wording changes, they must change with it, or the absence checks would pass without testing
// anything.
const std::string kHint = "likely a daylight-saving hour";
const std::string kSetClock = "press \"Set controller clock from computer\" in the mount's settings dialog";
const std::string kWhileStandard = "while TheSkyX gives standard time";

// Winter in the computer's own zone, summer with its daylight saving, and a zone whose rules are unknown.
const doctor::ComputerTime kWinterHere{kJanuaryMorning, -5, true, true, false};
// The zone stays -5 in summer; the last flag alone says that the 09:30 includes the
// daylight-saving hour. Taking it off gives 08:30, the standard time the summer cases expect.
const doctor::ComputerTime kSummerHere{kJulyMorning, -5, true, true, true};
// The fourth value is off because +10 is not the computer's zone. Its daylight-saving rules are
// then unknown, and the judgement has to say that it assumed standard time.
const doctor::ComputerTime kElsewhere{kJanuaryMorning, 10, true, false, false};
// With the third value off, the detail must tell that the zone came from the computer and not from
// an option. The verdict is unaffected.
const doctor::ComputerTime kZoneNotGiven{kJanuaryMorning, -5, false, true, false};

// The difference is controller minus computer: 10:30 against 09:30 gives +3600 s, the reverse
// gives -3600 s. In SummerWithTheHour both read 09:30, but the computer's standard time is 08:30,
// so the result is again +3600 s. The hint needs a controller that is ahead by the hour and a zone
// where daylight saving is in force or cannot be ruled out; HourBehind has the wrong sign for it,
// and WinterHourAhead the wrong season.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorClockTest,
    ::testing::Values(
        ClockCase{"WinterSet", kJanuaryMorning, kWinterHere, Verdict::ok, {"+0 s"}, {kHint, "standard time"}},
        // No daylight-saving hour is possible in January here: the hour is named as it is.
        ClockCase{"WinterHourAhead",
                  kJanuaryHourAhead,
                  kWinterHere,
                  Verdict::differs,
                  {"+3600 s", kSetClock},
                  {kHint, kWhileStandard}},
        ClockCase{"SummerStandardTime",
                  kJulyStandard,
                  kSummerHere,
                  Verdict::ok,
                  {"with the daylight-saving hour: standard time 2026-07-01 08:30:00", "+0 s from standard time"},
                  {kSetClock}},
        ClockCase{"SummerWithTheHour",
                  kJulyMorning,
                  kSummerHere,
                  Verdict::differs,
                  {"+3600 s from standard time", kHint, kSetClock + " " + kWhileStandard},
                  {}},
        ClockCase{"ElsewhereHourAhead",
                  kJanuaryHourAhead,
                  kElsewhere,
                  Verdict::differs,
                  {"standard time assumed: the daylight-saving rules of zone +10.00 h are known here only when it is "
                   "the computer's zone",
                   kHint, kWhileStandard},
                  {}},
        ClockCase{"ElsewhereSet", kJanuaryMorning, kElsewhere, Verdict::ok, {"standard time assumed", "+0 s"}, {kHint}},
        ClockCase{"ZoneNotGiven",
                  kJanuaryMorning,
                  kZoneNotGiven,
                  Verdict::ok,
                  {"in the computer's zone -5.00 h: no --timezone given"},
                  {}},
        ClockCase{"HourBehind",
                  kJanuaryMorning,
                  {kJanuaryHourAhead, -5, true, true, false},
                  Verdict::differs,
                  {"-3600 s", kSetClock},
                  {kHint}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// Times are in hours and the detail gives seconds. The last two arguments carry the outcome of the
// clock and site rows, so the advice can point to the row that explains the difference.
TEST(DoctorSiderealTime, IsComparedOnlyWithAGivenSiteAndNamesWhatToSet)
{
    // Both times are equal here, so a comparison would yield ok. The verdict must be unjudged all
    // the same, because without a given site there is nothing to trust the second value against.
    const doctor::Judgement unjudged = doctor::judgeSiderealTime(3.4, 3.4, Site{}, false, false);
    EXPECT_EQ(unjudged.verdict, Verdict::unjudged);
    EXPECT_TRUE(has(unjudged.detail, "not compared: no site given")) << unjudged.detail;

    // 10.0 / 3600 hours is 10 s, a difference the judgement must still accept.
    const doctor::Judgement close = doctor::judgeSiderealTime(3.4, 3.4 + 10.0 / 3600, bostonGiven(), false, false);
    EXPECT_EQ(close.verdict, Verdict::ok) << close.detail;

    // All four combinations of the two causes. With neither at fault the user has nothing to set,
    // so the text asks for a trace instead.
    const struct
    {
        bool clockDiffers;
        bool siteDiffers;
        const char* says;
    } causes[] = {{true, false, ": set the clock as the date and time row says"},
                  {false, true, ": set the site as the site row says"},
                  {true, true, ": set the clock as the date and time row says and the site as the site row says"},
                  {false, false, ": send the trace with a bug report"}};
    for (const auto& cause : causes)
    {
        // 4.4 - 3.4 is one hour, hence +3600 s in every case; just the advice after it changes
        // with the cause.
        const doctor::Judgement judged =
            doctor::judgeSiderealTime(4.4, 3.4, bostonGiven(), cause.clockDiffers, cause.siteDiffers);
        EXPECT_EQ(judged.verdict, Verdict::differs);
        EXPECT_TRUE(
            has(judged.detail, "+3600 s (gotos land this far off in right ascension)" + std::string(cause.says)))
            << judged.detail;
    }
}

// Something left uncompared for want of input is no fault of the mount, so it is counted but does
// not turn the result. A single differing or failed row does.
TEST(DoctorReport, UnjudgedRowsDoNotFailIt)
{
    doctor::Report report;
    report.rows = {{"port", Verdict::ok, "", {}}, {"site", Verdict::unjudged, "", {}}};
    EXPECT_TRUE(report.passes());
    EXPECT_TRUE(doctor::renderText(report).find("summary: 1 ok, 0 differ, 0 failed, 1 unjudged\n") !=
                std::string::npos);
    // The newline directly after the number is part of the match, so this must be the last member
    // of its JSON object, with no comma behind it.
    EXPECT_TRUE(doctor::renderJson(report).find("\"unjudged\": 1\n") != std::string::npos);
    for (Verdict failing : {Verdict::differs, Verdict::failed})
    {
        // Added and taken off again in each round, so each failing verdict is tried against the
        // same passing rows and cannot hide behind the other.
        report.rows.push_back({"park", failing, "", {}});
        EXPECT_FALSE(report.passes());
        report.rows.pop_back();
    }
}

// What the controller puts on the line after a command, and what doctor's row shows of it.
struct LineCase
{
    const char* name;
    FakeSerialPort::Response response;
    // A reference, so it must be bound to a command that outlives the test table, as the ones in
    // the commands namespace do.
    const Command& command;
    const char* argument;
    // What was received is reported even when it is not accepted as an answer, so this can be
    // filled while answered is false.
    std::string reply;
    bool answered;
    const char* failure;
    // Error code the fake port returns when the command is written; 0 leaves the write alone.
    // PortFailure is the case that sets it.
    int writeFailure = 0;
};

class DoctorLineTest : public ::testing::TestWithParam<LineCase>
{
};

// The exchange goes through the ControllerLine as in real use: the fake port recognises the
// command by its exact text, and the result is compared field by field.
TEST_P(DoctorLineTest, TakesAnAnswerAsTheDriverDoes)
{
    const LineCase& line = GetParam();
    const std::string command = commandText(line.command, line.argument);
    FakeSerialPort port;
    VirtualTimebase timebase(VirtualTimebase::Users::OneThread);
    // The port and the ControllerLine get the same timebase, so the time the line takes and the
    // time-out measured on it are counted on one clock. Set up before the port is opened.
    port.takeLineTimeFrom(&timebase);
    port.setStandingReply(command, line.response);
    port.failWrite(command, line.writeFailure);
    doctor::ControllerLine controller(port, &timebase);
    ASSERT_EQ(controller.open("/dev/fake"), 0);

    const doctor::Exchange exchange = controller.ask(line.command, line.argument);

    // Exactly one write is expected, even after silence or a bad reply: asking must neither repeat
    // the command nor send anything else.
    EXPECT_EQ(port.writes(), std::vector<std::string>{command});
    EXPECT_EQ(exchange.command, command);
    EXPECT_EQ(exchange.reply, line.reply);
    EXPECT_EQ(exchange.answered, line.answered);
    EXPECT_TRUE(has(exchange.failure, line.failure)) << exchange.failure;
    // has() finds an empty fragment everywhere, so this line is what proves that an answered
    // exchange carries no failure text and an unanswered one does.
    EXPECT_EQ(exchange.failure.empty(), line.answered) << exchange.failure;
}

// Parentheses are needed: with braces the two values would be taken as a list of characters.
const std::string kHalfKilobyte(512, '#');

// An error reply from the controller still counts as an answer, since the line worked. Padding and
// line end are dropped, so "12hr%%;\r\n" becomes "12hr;", and a status message ahead of the answer
// is skipped. The echo of the command is no reply at all. "Greenwich;" is accepted for siteName
// but not for siteInUse, so the form is checked per command. TooLong sends 512 + 512 + 2 bytes;
// the reply stops at 1024, before the closing semicolon is reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoctorLineTest,
    ::testing::Values(
        LineCase{"Answer", "Greenwich;", commands::siteName, "1", "Greenwich;", true, ""},
        LineCase{"AfterAStatusMessage", FakeSerialPort::Response::inPieces({"\x9Aslewing;", "Greenwich;"}),
                 commands::siteName, "1", "Greenwich;", true, ""},
        LineCase{"PaddedAndEndedByALineEnd", "12hr%%;\r\n", commands::timeFormat, "", "12hr;", true, ""},
        LineCase{"Refusal", "Error: no such site;", commands::siteName, "7", "Error: no such site;", true, ""},
        LineCase{"Silence", FakeSerialPort::Response::silence(), commands::model, "", "", false, "no reply within 1 s"},
        LineCase{"TheCommandsEchoAlone", "!HGsm;", commands::model, "", "", false, "no reply within 1 s"},
        LineCase{"Unended", "VORK", commands::model, "", "VORK", false, "the reply did not end"},
        LineCase{"NotOfItsForm", "Greenwich;", commands::siteInUse, "", "Greenwich;", false,
                 "the driver takes no answer: VORK_OUT_OF_STEP: "},
        LineCase{"TooLong", FakeSerialPort::Response::inPieces({kHalfKilobyte, kHalfKilobyte, "#;"}), commands::model,
                 "", kHalfKilobyte + kHalfKilobyte, false, "the driver takes no answer: VORK_REPLY_TOO_LONG: "},
        LineCase{"AbortPiece", "\xA5;", commands::raPosition, "", "\xA5;", false,
                 "the driver takes no answer: VORK_ABORT_PIECE: "},
        LineCase{"PortFailure", "15.0;", commands::softLimitEast, "", "", false,
                 "the driver takes no answer: serial port error 77", 77}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The acknowledgement has no closing semicolon, so this exchange cannot wait for one as ask()
// does. An ordinary "OK;" is an answer but does not acknowledge the mode, which is why the two
// flags are separate.
TEST(DoctorLine, TheModeEntryIsAcknowledgedByItsSingleByte)
{
    const struct
    {
        FakeSerialPort::Response response;
        std::string reply;
        bool answered;
        bool acknowledged;
    } cases[] = {{"\x8F", "\x8F", true, true},
                 {"OK;", "OK;", true, false},
                 {FakeSerialPort::Response::silence(), "", false, false}};
    for (const auto& entry : cases)
    {
        FakeSerialPort port;
        VirtualTimebase timebase(VirtualTimebase::Users::OneThread);
        // The length of 1 makes a string of the single byte, which the fake port then matches as a
        // whole command.
        port.setStandingReply(std::string(1, kModeEntryByte), entry.response);
        doctor::ControllerLine controller(port, &timebase);
        ASSERT_EQ(controller.open("/dev/fake"), 0);

        const doctor::Exchange exchange = controller.enterCommandMode();

        EXPECT_EQ(exchange.command, std::string(1, kModeEntryByte));
        EXPECT_EQ(exchange.reply, entry.reply);
        EXPECT_EQ(exchange.answered, entry.answered) << entry.reply;
        EXPECT_EQ(doctor::acknowledgesModeEntry(exchange), entry.acknowledged) << entry.reply;
    }
}

// The advice quotes button labels, and a label renamed in the dialog would send users looking for
// a button that is not there. The surrounding tags make the match cover the entire label. If the
// file cannot be read the text is empty and both checks fail.
TEST(DoctorReport, TheButtonsItNamesAreTheDialogs)
{
    std::ifstream in(VORK_UI_FILE);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string dialog((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* button : {doctor::kSendSiteButton, doctor::kSetClockButton})
        EXPECT_TRUE(has(dialog, std::string("<string>") + button + "</string>")) << button;
}
} // namespace
