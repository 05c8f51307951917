/*
 * Sends command texts to a simulated mount and checks its replies and its position. No real clock
 * runs: each call carries its own time in seconds, and the mount works out where it has got to by
 * then, so times within a test only go forward. Slew rates are in degrees a second but right
 * ascension is in hours, so 15 degrees make one hour in the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framing.h"
#include "mount.h"
#include "sky.h"

using namespace vorksim;

namespace
{

class MountTest : public testing::Test
{
protected:
    // Keeps the time, so that the one-argument form below asks again at the same moment.
    std::string send(const std::string& command, double at)
    {
        now = at;
        return mount.execute(command, at).bytes;
    }
    std::string send(const std::string& command) { return send(command, now); }

    // An aligned mount at a known place, tracking off, with the given slew rate.
    void alignAt(double ra, double dec, double slewRate = 4.0)
    {
        // Set directly, without the alignment commands; until then a goto is refused and the
        // position reads "N/A".
        mount.alignment = Alignment::Complete;
        mount.ra = ra;
        mount.dec = dec;
        // Sidereal tracking holds the reported right ascension still, so only slews and moves
        // change it in the tests.
        mount.tracking = TrackingMode::Sidereal;
        mount.slewRateRa = slewRate;
        mount.slewRateDec = slewRate;
    }

    double now = 0;
    Mount mount{0.0};
};

struct ReplyCase
{
    const char* command;
    const char* reply;
};

// Goes through printable because a command may be a raw byte such as 0xB1.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << printable(c.command);
}

class FreshMountReplies : public testing::TestWithParam<ReplyCase>
{
};

TEST_P(FreshMountReplies, AnswerInTheFormsTheDriverReads)
{
    // A new mount for each case, so no case sees what another one set.
    Mount mount(0.0);
    EXPECT_EQ(mount.execute(GetParam().command, 0.0).bytes, GetParam().reply);
}

// Some refusals turn on one detail. "!SSo1181:00:00E;" is site 1 with a longitude of 181 degrees,
// "!KSpu101;" asks for more than 100 percent, and "!TSsd31/02/24;" is a day February lacks.
// "!TSst09:07:03.25PM;" fails because a fresh mount uses the 24-hour form.
INSTANTIATE_TEST_SUITE_P(
    Commands, FreshMountReplies,
    testing::Values(ReplyCase{"\xB1", "\x8F"}, ReplyCase{"!QDcn;", "OK;"}, ReplyCase{"!QSauNo;", "OK;"},
                    ReplyCase{"!NSatAltAz;", "OK;"}, ReplyCase{"!NSamFull(GEM);", "OK;"}, ReplyCase{"!NGat;", "Polar;"},
                    ReplyCase{"!PSepNow;", "OK;"}, ReplyCase{"!AGak;", "No;"}, ReplyCase{"!AGas;", "NotAligned;"},
                    ReplyCase{"!CGra;", "N/A;"}, ReplyCase{"!CGde;", "N/A;"}, ReplyCase{"!ACst;", "No;"},
                    ReplyCase{"!TGlf;", "24hr;"}, ReplyCase{"!TGdf;", "dd/mm/yy;"}, ReplyCase{"!TGst;", "00:00:00;"},
                    ReplyCase{"!TGsd;", "01/01/00;"}, ReplyCase{"!SGuu;", "1;"}, ReplyCase{"!SGun1;", "Greenwich;"},
                    ReplyCase{"!SGa1;", "51:28:38N;"}, ReplyCase{"!SGz1;", "00:00;"}, ReplyCase{"!RGtr;", "Drift;"},
                    ReplyCase{"!RGor;", "0.00;"}, ReplyCase{"!GGgr;", "0;"}, ReplyCase{"!NGle;", "15.0;"},
                    ReplyCase{"!NGlw;", "-15.0;"}, ReplyCase{"!PGre;", "No;"}, ReplyCase{"!HGsm;", "VORK-SIM;"},
                    ReplyCase{"!HGtf;", "None;"}, ReplyCase{"!XXxx;", "OK;"},
                    // Refused or unknown: a clear error, state unchanged.
                    ReplyCase{"!ZZzz;", "Error: unknown command;"}, ReplyCase{"!AG;", "Error: unknown command;"},
                    ReplyCase{"!AGasX;", "Error: unexpected argument;"},
                    ReplyCase{"!RStr;", "Error: missing argument;"}, ReplyCase{"!RStrFast;", "Error: bad argument;"},
                    ReplyCase{"!QSauMaybe;", "Error: bad argument;"}, ReplyCase{"!SGo12;", "Error: bad site number;"},
                    ReplyCase{"!SGo-1;", "Error: bad site number;"}, ReplyCase{"!SSa1;", "Error: bad site number;"},
                    ReplyCase{"!SSo1181:00:00E;", "Error: bad argument;"},
                    ReplyCase{"!CStr25:00:00.0;", "Error: bad coordinate;"},
                    ReplyCase{"!CStd+91:00:00;", "Error: bad coordinate;"},
                    ReplyCase{"!CStd12:30;", "Error: bad coordinate;"}, ReplyCase{"!RSorabc;", "Error: bad rate;"},
                    ReplyCase{"!RSor1e3;", "Error: bad rate;"}, ReplyCase{"!KScv5;", "Error: bad rate;"},
                    ReplyCase{"!KSpu101;", "Error: bad rate;"}, ReplyCase{"!GTrn;", "Error: not aligned;"},
                    ReplyCase{"!ACrn;", "Error: not aligned;"}, ReplyCase{"!TSst24:00:00.00;", "Error: bad time;"},
                    ReplyCase{"!TSst09:07:03.25PM;", "Error: bad time;"},
                    ReplyCase{"!TSsd31/02/24;", "Error: bad date;"}, ReplyCase{"!TSsd1/02/24;", "Error: bad date;"}));

TEST_F(MountTest, GotoMovesAtTheSlewRateAndReportsRemainingUntilThere)
{
    alignAt(6.0, 0.0);
    send("!CStr06:00:00.0;");
    send("!CStd+10:00:00;");
    EXPECT_EQ(send("!GTrn;"), "OK;");
    // Ten degrees at 4 a second take 2.5 seconds; after one second 6 are left.
    EXPECT_EQ(send("!GGgr;", 1.0), "6;");
    EXPECT_EQ(send("!CGde;"), "+04:00:00;");
    // The 0.4 degrees still to go are rounded up, so "0;" is not reported before the mount has
    // arrived.
    EXPECT_EQ(send("!GGgr;", 2.4), "1;");
    EXPECT_EQ(send("!GGgr;", 2.6), "0;");
    EXPECT_EQ(send("!CGra;"), "06:00:00.0;");
    EXPECT_EQ(send("!CGde;"), "+10:00:00;");
}

TEST_F(MountTest, GotoTakesTheShortWayRoundInRightAscension)
{
    alignAt(23.5, 0.0, 15.0); // one hour of right ascension a second
    send("!CStr00:30:00.0;");
    send("!CStd+00:00:00;");
    send("!GTrn;");
    // From 23.5 h to 0.5 h is one hour forward through 24 h, against 23 back. Half a second in,
    // the mount is at 24 h, which reads as 0.
    EXPECT_EQ(send("!CGra;", 0.5), "00:00:00.0;");
    EXPECT_EQ(send("!GGgr;", 1.01), "0;");
    EXPECT_EQ(send("!CGra;"), "00:30:00.0;");
}

TEST_F(MountTest, EachAxisMovesAtItsOwnSlewRate)
{
    alignAt(2.0, 0.0);
    // Two hours at 15 degrees a second take 2 seconds, and 5 degrees at 1 a second take 5, so the
    // axes arrive at different times.
    mount.slewRateRa = 15.0;
    mount.slewRateDec = 1.0;
    send("!CStr04:00:00.0;");
    send("!CStd+05:00:00;");
    send("!GTrn;");
    EXPECT_EQ(send("!CGra;", 1.0), "03:00:00.0;");
    EXPECT_EQ(send("!CGde;"), "+01:00:00;");
    EXPECT_EQ(send("!GGgr;", 2.5), "3;"); // right ascension there, declination 2.5 degrees short
    EXPECT_EQ(send("!CGra;"), "04:00:00.0;");
    EXPECT_EQ(send("!GGgr;", 5.0), "0;");

    // Moves at the slew rate use the same two rates. From second 5 to 6 declination gains 1 degree
    // and right ascension loses 1 hour.
    send("!KSsl;");
    send("!KSpu100;");
    send("!KSsr100;");
    mount.advance(6.0);
    EXPECT_NEAR(mount.dec, 6.0, 1e-9);
    EXPECT_NEAR(mount.ra, 3.0, 1e-9);
}

TEST_F(MountTest, AbortStopsASlewWhereItIs)
{
    alignAt(6.0, 0.0);
    send("!CStd+40:00:00;");
    send("!CStr06:00:00.0;");
    send("!GTrn;");
    // Two seconds at 4 degrees a second make the 8 degrees read below; the rest of the goto is
    // dropped.
    EXPECT_EQ(send("!XXxx;", 2.0), "OK;");
    EXPECT_EQ(send("!GGgr;", 5.0), "0;");
    EXPECT_EQ(send("!CGde;"), "+08:00:00;");
}

TEST_F(MountTest, ParkSlewsToTheStoredPositionThenReportsAtPark)
{
    alignAt(6.0, 0.0, 10.0);
    // Hour angle 0 means that right ascension equals the local sidereal time.
    mount.parkHourAngle = 0.0;
    mount.parkDec = 30.0;
    EXPECT_EQ(send("!GTop;"), "OK;");
    EXPECT_NE(send("!GGgr;", 1.0), "0;");
    EXPECT_EQ(send("!AGak;"), "No;");
    // Long enough at 10 degrees a second: declination needs 3 seconds and right ascension, going
    // the short way, at most about 18.
    EXPECT_EQ(send("!AGak;", 20.0), "Yes;");
    EXPECT_EQ(send("!GGgr;"), "0;");
    EXPECT_EQ(send("!RGtr;"), "Drift;");
    EXPECT_EQ(send("!CGde;"), "+30:00:00;");
    EXPECT_NEAR(mount.ra, mount.localSiderealHours(now), 1e-6); // hour angle 0
    EXPECT_EQ(send("!GTrn;"), "Error: parked;");
    EXPECT_EQ(send("!KSpu100;"), "Error: parked;");
    EXPECT_EQ(send("!AFcn;"), "Error: parked;");

    // The driver's unpark: tracking on takes the mount off its park.
    EXPECT_EQ(send("!RStrSidereal;", 21.0), "OK;");
    EXPECT_EQ(send("!AGak;"), "No;");
    EXPECT_EQ(send("!GTrn;"), "OK;");
}

TEST_F(MountTest, MarkedParkPositionKeepsItsHourAngle)
{
    alignAt(6.0, 20.0);
    // Hour angle is local sidereal time less right ascension, wrapped to 12 hours either way.
    double hourAngle = wrapHours12(mount.localSiderealHours(0.0) - 6.0);
    send("!AMpp;");
    EXPECT_NEAR(mount.parkHourAngle, hourAngle, 1e-9);
    EXPECT_EQ(mount.parkDec, 20.0);
    // The mount leaves the marked place first, so the checks below prove that it came back.
    send("!CStr08:00:00.0;");
    send("!GTrn;");
    send("!GTop;", 10.0);
    EXPECT_EQ(send("!AGak;", 3600.0), "Yes;");
    // An hour later the right ascension at the park has moved on with the sky, but the hour angle
    // is the stored one.
    EXPECT_NEAR(wrapHours12(mount.localSiderealHours(now) - mount.ra), hourAngle, 1e-6);
    EXPECT_EQ(send("!CGde;"), "+20:00:00;");
}

TEST_F(MountTest, TrackingModesMoveTheReportedPositionAsTheSkyTurns)
{
    // A tracking command and the change of the reported position it should cause.
    struct Case
    {
        const char* command;
        double raHoursPerSecond;
        double decDegreesPerSecond;
    };
    // A drifting mount gains right ascension at the sidereal rate. Custom offsets are in
    // arcseconds a second: 30 is 2 seconds of right ascension, and -45 over 100 seconds takes
    // declination from 10 to 8.75 degrees.
    const Case cases[] = {
        {"!RStrDrift;", kSiderealPerSolar / 3600.0, 0.0},
        {"!RStrSidereal;", 0.0, 0.0},
        {"!RStrCustom;", 30.0 / 15.0 / 3600.0, -45.0 / 3600.0},
    };
    for (const Case& c : cases)
    {
        Mount tracked(0.0);
        tracked.alignment = Alignment::Complete;
        tracked.ra = 3.0;
        tracked.dec = 10.0;
        // The offsets are set for each mode, so the first two cases also show that they act only
        // in Custom.
        tracked.execute("!RSor30.00;", 0.0);
        tracked.execute("!RSod-45.00;", 0.0);
        EXPECT_EQ(tracked.execute(c.command, 0.0).bytes, "OK;");
        tracked.advance(100.0);
        EXPECT_NEAR(tracked.ra, 3.0 + 100.0 * c.raHoursPerSecond, 1e-9) << c.command;
        EXPECT_NEAR(tracked.dec, 10.0 + 100.0 * c.decDegreesPerSecond, 1e-9) << c.command;
    }
}

TEST_F(MountTest, RateOffsetsReadBackInControllerUnits)
{
    // Read back with two decimals, and a negative zero keeps its sign.
    EXPECT_EQ(send("!RSor15.0408;"), "OK;");
    EXPECT_EQ(send("!RSod-0.00;"), "OK;");
    EXPECT_EQ(send("!RGor;"), "15.04;");
    EXPECT_EQ(send("!RGod;"), "-0.00;");
    EXPECT_EQ(send("!RStrCustom;"), "OK;");
    EXPECT_EQ(send("!RGtr;"), "Custom;");
}

TEST_F(MountTest, OpenLoopMovesRunAtTheSelectedRateUntilStopped)
{
    alignAt(6.0, 0.0);
    send("!KSsl;");
    EXPECT_EQ(send("!KSpu100;"), "OK;");
    // A new rate selection does not touch a move under way: declination goes on at 4 degrees a
    // second and reaches 8 after 2 seconds.
    send("!KCsl;");
    send("!KScv3;");
    EXPECT_EQ(send("!KSpl50;"), "OK;"); // half of view velocity 3
    // Stops declination alone; right ascension runs on until "!XXlr;" at 4 seconds.
    EXPECT_EQ(send("!XXud;", 2.0), "OK;");
    EXPECT_NEAR(mount.dec, 8.0, 1e-9);
    EXPECT_NEAR(mount.ra, 6.0 + 2.0 * 0.25 / 15.0, 1e-9);
    EXPECT_EQ(send("!XXlr;", 4.0), "OK;");
    mount.advance(10.0);
    EXPECT_NEAR(mount.dec, 8.0, 1e-9);
    EXPECT_NEAR(mount.ra, 6.0 + 4.0 * 0.25 / 15.0, 1e-9);

    // View velocity 3 is still selected, so in the one second before the abort declination falls
    // by entry 2 of the table.
    send("!KSsr100;", 10.0);
    send("!KSpd100;");
    EXPECT_EQ(send("!XXxx;", 11.0), "OK;");
    mount.advance(20.0);
    EXPECT_NEAR(mount.dec, 8.0 - Mount::kViewVelocities[2], 1e-9);
}

TEST_F(MountTest, APositionHeldAtThePoleDoesNotDependOnHowOftenItIsAsked)
{
    // A move north faster than a custom offset south keeps the mount at the pole.
    alignAt(6.0, 89.99);
    send("!RSod-13.94;");
    send("!RStrCustom;");
    send("!KSsl;");
    send("!KSpu100;");
    // Short and long gaps are mixed on purpose. Were the offset applied after the limit at 90
    // degrees, declination would end 13.94 arcseconds lower for each second of the gap.
    for (double now : {1.0, 1.01, 1.5, 1.51, 3.0})
    {
        mount.advance(now);
        EXPECT_DOUBLE_EQ(mount.dec, 90.0) << now;
    }
}

TEST_F(MountTest, ClockRunsFromTheSetValueInTheConfiguredFormats)
{
    EXPECT_EQ(send("!TSst21:07:03.25;", 10.0), "OK;");
    EXPECT_EQ(send("!TSsd05/03/24;"), "OK;");
    EXPECT_EQ(send("!ACst;"), "Yes;");
    // Sixty seconds after the clock was set it stands at 21:08:03.25; the fraction is not
    // reported.
    EXPECT_EQ(send("!TGst;", 70.0), "21:08:03;");
    EXPECT_EQ(send("!TGsd;"), "05/03/24;");
    // Three hours more pass midnight, so the date moves on by a day, the first number in this
    // format.
    EXPECT_EQ(send("!TGsd;", 70.0 + 3 * 3600), "06/03/24;");

    mount.timeFormat24h = false;
    mount.dateFormatDayFirst = false;
    EXPECT_EQ(send("!TGlf;"), "12hr;");
    // In a text that sets the clock, hour 00 stands for twelve; the reply writes it as 12.
    EXPECT_EQ(send("!TSst00:30:00.00PM;"), "OK;");
    EXPECT_EQ(send("!TGst;"), "12:30:00PM;");
    EXPECT_EQ(send("!TSst00:04:09.50AM;"), "OK;");
    EXPECT_EQ(send("!TGst;"), "12:04:09AM;");
    EXPECT_EQ(send("!TSsd11/30/09;"), "OK;");
    EXPECT_EQ(send("!TGsd;"), "11/30/09;");
    // The 12-hour form requires AM or PM.
    EXPECT_EQ(send("!TSst21:07:03.25;"), "Error: bad time;");
}

TEST_F(MountTest, RefusedClockTextLeavesTheClockUnset)
{
    // The hour needs two digits, and the date below needs slashes.
    EXPECT_EQ(send("!TSst9:07:03.25;"), "Error: bad time;");
    EXPECT_EQ(send("!TSsd05-03-24;"), "Error: bad date;");
    EXPECT_EQ(send("!ACst;"), "No;");
    EXPECT_EQ(send("!TGst;"), "00:00:00;");
}

TEST_F(MountTest, SiteDataIsStoredPerSiteAndReadBackNormalised)
{
    // The first digit is the site number, so this is site 1 at 71:03:32W.
    EXPECT_EQ(send("!SSo171:03:32W;"), "OK;");
    EXPECT_EQ(send("!SSa142:21:36N;"), "OK;");
    EXPECT_EQ(send("!SSz105:00W;"), "OK;");
    EXPECT_EQ(send("!SSo2151:12:55E;"), "OK;");
    // Sixty seconds are accepted and carried: 33:51:60 reads back as 33:52:00.
    EXPECT_EQ(send("!SSa233:51:60S;"), "OK;");
    EXPECT_EQ(send("!SSz210:00E;"), "OK;");
    EXPECT_EQ(send("!SGo1;"), "71:03:32W;");
    EXPECT_EQ(send("!SGa1;"), "42:21:36N;");
    EXPECT_EQ(send("!SGz1;"), "05:00W;");
    EXPECT_EQ(send("!SGo2;"), "151:12:55E;");
    EXPECT_EQ(send("!SGa2;"), "33:52:00S;");
    EXPECT_EQ(send("!SGz2;"), "10:00E;");
    EXPECT_EQ(send("!SSz1bad;"), "Error: bad argument;");
    // The refused text left the stored zone alone.
    EXPECT_EQ(send("!SGz1;"), "05:00W;");
}

TEST_F(MountTest, SiderealTimeFollowsTheSiteInUse)
{
    mount.setClock(static_cast<double>(daysFromCivil(1987, 4, 10)) * 86400.0 + 14 * 3600 + 21 * 60, 0.0);
    send("!SSz105:00W;"); // 14:21 local is 19:21 UT
    send("!SSo171:03:32W;");
    // Greenwich sidereal time at that moment, 8h 34m 57.0896s, less the western longitude at 15
    // degrees an hour: about 8.583 - 4.737 = 3.845 hours. The check allows one second.
    double expected = 8.0 + 34.0 / 60 + 57.0896 / 3600 - (71.0 + 3.0 / 60 + 32.0 / 3600) / 15.0;
    EXPECT_NEAR(mount.localSiderealHours(0.0), wrapHours24(expected), 1.0 / 3600);
}

TEST_F(MountTest, AlignmentStepsAndSyncsMoveThePosition)
{
    send("!CStr05:34:59.5;");
    send("!CStd-12:30:00;");
    EXPECT_EQ(send("!AFlp;"), "OK;");
    EXPECT_EQ(send("!AGas;"), "Preliminary;");
    EXPECT_EQ(send("!AFcn;"), "OK;");
    EXPECT_EQ(send("!AGas;"), "Complete;");
    EXPECT_EQ(send("!CGra;"), "05:34:59.5;");
    EXPECT_EQ(send("!CGde;"), "-12:30:00;");
    // The 60 seconds carry into the minute, and the sync puts the mount at +01:01:00 at once,
    // without a slew.
    send("!CStd+01:00:60;");
    EXPECT_EQ(send("!ACrn;"), "OK;");
    EXPECT_EQ(send("!CGde;"), "+01:01:00;");
    // Repeating the first alignment step does not take a complete alignment back to preliminary.
    EXPECT_EQ(send("!AFlp;"), "OK;");
    EXPECT_EQ(send("!AGas;"), "Complete;");
}

TEST_F(MountTest, SyncIsRefusedWhileSlewing)
{
    alignAt(6.0, 0.0);
    send("!CStd+40:00:00;");
    // Forty degrees at 4 a second take 10 seconds, so the mount is still slewing at second 1.
    send("!GTrn;");
    EXPECT_EQ(send("!ACrn;", 1.0), "Error: slewing;");
    EXPECT_EQ(send("!KSpu100;"), "Error: slewing;");
    // The refused commands did not disturb the goto, which has covered its 4 degrees.
    EXPECT_EQ(send("!CGde;"), "+04:00:00;");
}

TEST_F(MountTest, RefractionFlag)
{
    EXPECT_EQ(send("!PSreYes;"), "OK;");
    EXPECT_EQ(send("!PGre;"), "Yes;");
    EXPECT_EQ(send("!PSreNo;"), "OK;");
    EXPECT_EQ(send("!PGre;"), "No;");
}

} // namespace
