/*
 * Checks how the longitude, latitude, time zone and name of a site are exchanged with the
 * controller over a scripted port. Commands for the site in use carry the number last read with
 * "!SGuu;", so many tests first set that number through useSite and then compare the exact
 * commands the port recorded. Failed writes and replies without a number show that the remembered
 * site and the caller's variables survive an error. The last tests pass the site number themselves
 * and need no such read.
 */
#include <string>
#include <vector>

#include "support/controller_test.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

class SiteTest : public ControllerTest
{
protected:
    // Sets the remembered site number the way a caller would, by a query with a scripted reply. It
    // has to return void, because ASSERT macros leave the function with a plain return.
    void useSite(int number)
    {
        port.queueReply("!SGuu;", std::to_string(number) + ";");
        int read = -1000;
        ASSERT_EQ(vork.site.getUsingSiteNumber(read), 0);
        ASSERT_EQ(read, number);
        // Drops the query from the record, so that later checks of the writes see only the
        // commands under test.
        port.clearEvents();
    }

    // Returns the commands of one setSiteData call. EXPECT is used because ASSERT does not compile
    // in a function that returns a value.
    std::vector<std::string> siteDataCommandsAfterSending(double longitude, double latitude, double timeZone)
    {
        port.clearEvents();
        EXPECT_EQ(vork.site.setSiteData(longitude, latitude, timeZone), 0);
        return port.writes();
    }

    // The result and the texts are ignored: the digits in the recorded commands reveal which site
    // number is remembered.
    std::vector<std::string> readCommands()
    {
        port.clearEvents();
        std::string longitude, latitude, timeZone;
        vork.site.getSiteData(longitude, latitude, timeZone);
        return port.writes();
    }
};

struct SiteExample
{
    double longitude;
    double latitude;
    double timeZone;
    int site;
    std::vector<std::string> commands;
};

void PrintTo(const SiteExample& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.commands);
}

// The parameter comes in through WithParamInterface because SiteTest already brings the GoogleTest
// base class; TestWithParam would add a second one.
class SiteExampleTest : public SiteTest, public ::testing::WithParamInterface<SiteExample>
{
};

TEST_P(SiteExampleTest, WritesLongitudeLatitudeAndTimeZoneOfTheSiteInUse)
{
    const SiteExample& example = GetParam();
    useSite(example.site);
    EXPECT_EQ(siteDataCommandsAfterSending(example.longitude, example.latitude, example.timeZone), example.commands);
}

// The site number stands directly before the value: "!SSo2151:12:55E;" is site 2 with 151:12:55.
// For -71.0589 the fraction is 3.534 minutes, so 03, and 0.534 of a minute is 32.04 s, so 32, with
// W for the minus. A zero time zone has no letter, while a zero longitude still gets E.
INSTANTIATE_TEST_SUITE_P(
    Examples, SiteExampleTest,
    ::testing::Values(SiteExample{-71.0589, 42.3601, -5, 1, {"!SSo171:03:32W;", "!SSa142:21:36N;", "!SSz105:00W;"}},
                      SiteExample{151.2153, -33.8568, 10, 2, {"!SSo2151:12:55E;", "!SSa233:51:24S;", "!SSz210:00E;"}},
                      SiteExample{0, 51.4769, 0, 0, {"!SSo000:00:00E;", "!SSa051:28:37N;", "!SSz000:00;"}}));

struct SiteTextCase
{
    double value;
    std::string text;
};

void PrintTo(const SiteTextCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.text);
}

class LongitudeTextTest : public SiteTest, public ::testing::WithParamInterface<SiteTextCase>
{
};

// The 1 in the expected command is the site number. Only the longitude varies, and Contains picks
// its command out of the three that are sent.
TEST_P(LongitudeTextTest, CarriesTheHemisphereLetter)
{
    useSite(1);
    EXPECT_THAT(siteDataCommandsAfterSending(GetParam().value, 10.0, 1.0), Contains("!SSo1" + GetParam().text + ";"));
}

// At -0.5 the whole degrees are 00, so the letter alone tells west from east. Zero counts as east,
// also when it is negative.
INSTANTIATE_TEST_SUITE_P(Longitudes, LongitudeTextTest,
                         ::testing::Values(SiteTextCase{0.0, "00:00:00E"}, SiteTextCase{-0.0, "00:00:00E"},
                                           SiteTextCase{-0.5, "00:30:00W"}, SiteTextCase{0.5, "00:30:00E"},
                                           SiteTextCase{-180.0, "180:00:00W"}, SiteTextCase{180.0, "180:00:00E"},
                                           SiteTextCase{-71.0589, "71:03:32W"}));

class LatitudeTextTest : public SiteTest, public ::testing::WithParamInterface<SiteTextCase>
{
};

TEST_P(LatitudeTextTest, CarriesTheHemisphereLetter)
{
    useSite(1);
    EXPECT_THAT(siteDataCommandsAfterSending(10.0, GetParam().value, 1.0), Contains("!SSa1" + GetParam().text + ";"));
}

INSTANTIATE_TEST_SUITE_P(Latitudes, LatitudeTextTest,
                         ::testing::Values(SiteTextCase{0.0, "00:00:00N"}, SiteTextCase{-0.5, "00:30:00S"},
                                           SiteTextCase{90.0, "90:00:00N"}, SiteTextCase{-90.0, "90:00:00S"},
                                           SiteTextCase{-33.8568, "33:51:24S"}));

class TimeZoneTextTest : public SiteTest, public ::testing::WithParamInterface<SiteTextCase>
{
};

TEST_P(TimeZoneTextTest, WritesHoursMinutesAndDirection)
{
    useSite(1);
    EXPECT_THAT(siteDataCommandsAfterSending(10.0, 10.0, GetParam().value), Contains("!SSz1" + GetParam().text + ";"));
}

// The fraction of an hour becomes minutes: 5.75 gives 45 and -3.5 gives 30 with W. Both zeros are
// written without a letter.
INSTANTIATE_TEST_SUITE_P(TimeZones, TimeZoneTextTest,
                         ::testing::Values(SiteTextCase{0.0, "00:00"}, SiteTextCase{-0.0, "00:00"},
                                           SiteTextCase{-12.0, "12:00W"}, SiteTextCase{5.0, "05:00E"},
                                           SiteTextCase{13.0, "13:00E"}, SiteTextCase{5.5, "05:30E"},
                                           SiteTextCase{-3.5, "03:30W"}, SiteTextCase{5.75, "05:45E"},
                                           SiteTextCase{-9.5, "09:30W"}, SiteTextCase{12.75, "12:45E"},
                                           // Rounded, not truncated: the fraction is a hair below 59 minutes.
                                           SiteTextCase{8.0 + 59.0 / 60, "08:59E"},
                                           SiteTextCase{-(3.0 + 7.0 / 60), "03:07W"}));

// 0.9999 h is 59.994 minutes, which rounds to 60 and has to become 06:00. The coordinate texts
// differ here: they let the seconds stand at 60.
TEST_F(SiteTest, TimeZoneMinutesThatRoundToAWholeHourCarryIntoTheHours)
{
    useSite(1);
    EXPECT_THAT(siteDataCommandsAfterSending(10.0, 10.0, 5.9999), Contains("!SSz106:00E;"));
}

struct SiteNumberReplyCase
{
    std::string reply;
    int number;
};

void PrintTo(const SiteNumberReplyCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.reply);
}

class SiteNumberReplyTest : public SiteTest, public ::testing::WithParamInterface<SiteNumberReplyCase>
{
};

// The commands are built from the number that was read, not from the reply text, so " 3;", "03;"
// and "3.0;" all lead to "!SGo3;".
TEST_P(SiteNumberReplyTest, IsReadAndUsedByTheSiteCommands)
{
    port.queueReply("!SGuu;", GetParam().reply);
    int number = -1000;
    EXPECT_EQ(vork.site.getUsingSiteNumber(number), 0);
    EXPECT_EQ(number, GetParam().number);

    const std::string site = std::to_string(GetParam().number);
    EXPECT_EQ(readCommands(),
              (std::vector<std::string>{"!SGo" + site + ";", "!SGa" + site + ";", "!SGz" + site + ";"}));
}

// Neither a sign nor a second digit is refused: -1 and 12 are taken as site numbers like any
// other.
INSTANTIATE_TEST_SUITE_P(Replies, SiteNumberReplyTest,
                         ::testing::Values(SiteNumberReplyCase{"3;", 3}, SiteNumberReplyCase{" 3;", 3},
                                           SiteNumberReplyCase{"3.0;", 3}, SiteNumberReplyCase{"12;", 12},
                                           SiteNumberReplyCase{"-1;", -1}, SiteNumberReplyCase{"+3;", 3},
                                           SiteNumberReplyCase{"03;", 3}));

class SiteNumberWithoutNumberTest : public SiteTest, public ::testing::WithParamInterface<std::string>
{
};

// A reply that does not start with a number must change neither the caller's variable nor the
// remembered site, so the reads that follow still go to site 2.
TEST_P(SiteNumberWithoutNumberTest, FailsAndKeepsTheSiteInUse)
{
    useSite(2);
    port.queueReply("!SGuu;", GetParam());
    int number = 7;
    EXPECT_NE(vork.site.getUsingSiteNumber(number), 0);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(readCommands(), (std::vector<std::string>{"!SGo2;", "!SGa2;", "!SGz2;"}));
}

INSTANTIATE_TEST_SUITE_P(Replies, SiteNumberWithoutNumberTest, ::testing::Values("N/A;", "%;", "x3;", " ;"));

// The write error comes back unchanged as 42, and site 2 stays in use.
TEST_F(SiteTest, FailedSiteNumberQueryKeepsTheSiteInUse)
{
    useSite(2);
    port.failWrite("!SGuu;", 42);
    int number = 7;
    EXPECT_EQ(vork.site.getUsingSiteNumber(number), 42);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(readCommands(), (std::vector<std::string>{"!SGo2;", "!SGa2;", "!SGz2;"}));
}

// Until a site number has been read, both calls must fail before anything is written, as there is
// no number to put into the commands. The caller's texts stay as they were.
TEST_F(SiteTest, NothingIsSentForASiteNeverRead)
{
    std::string longitude = "lon", latitude = "lat", timeZone = "tz";
    EXPECT_NE(vork.site.setSiteData(-71.0589, 42.3601, -5), 0);
    EXPECT_NE(vork.site.getSiteData(longitude, latitude, timeZone), 0);
    EXPECT_THAT(port.writes(), IsEmpty());
    EXPECT_EQ(longitude, "lon");
    EXPECT_EQ(latitude, "lat");
    EXPECT_EQ(timeZone, "tz");
}

// A query that was answered, but without a number, does not count as a read: setSiteData still
// refuses to send.
TEST_F(SiteTest, NothingIsSentWhileTheSiteNumberWasNeverAnsweredWithANumber)
{
    port.queueReply("!SGuu;", "N/A;");
    int number = 0;
    EXPECT_NE(vork.site.getUsingSiteNumber(number), 0);
    port.clearEvents();

    EXPECT_NE(vork.site.setSiteData(-71.0589, 42.3601, -5), 0);
    EXPECT_THAT(port.writes(), IsEmpty());
}

// The texts are handed on as they came, without the closing ";". They are not parsed, so the "*"
// and the sign stay in them.
TEST_F(SiteTest, SiteDataIsTheControllersTexts)
{
    useSite(1);
    port.queueReply("!SGo1;", "071*03:32;");
    port.queueReply("!SGa1;", "+42*21:36;");
    port.queueReply("!SGz1;", "-05:00;");
    std::string longitude, latitude, timeZone;

    EXPECT_EQ(vork.site.getSiteData(longitude, latitude, timeZone), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!SGo1;", "!SGa1;", "!SGz1;"));
    EXPECT_EQ(longitude, "071*03:32");
    EXPECT_EQ(latitude, "+42*21:36");
    EXPECT_EQ(timeZone, "-05:00");
}

// The three queries are independent: after the latitude fails, the time zone is still asked for
// and stored. The combined result is only required to be nonzero.
TEST_F(SiteTest, OneFailedSiteQueryLeavesOnlyItsTextAndFailsTheRead)
{
    useSite(1);
    port.queueReply("!SGo1;", "071*03:32;");
    port.failWrite("!SGa1;", 42);
    port.queueReply("!SGz1;", "-05:00;");
    std::string longitude, latitude = "before", timeZone;

    EXPECT_NE(vork.site.getSiteData(longitude, latitude, timeZone), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!SGo1;", "!SGa1;", "!SGz1;"));
    EXPECT_EQ(longitude, "071*03:32");
    EXPECT_EQ(latitude, "before");
    EXPECT_EQ(timeZone, "-05:00");
}

// The port matches the whole command, so the text to fail has to be written exactly as setSiteData
// formats -71.0589 for site 1.
TEST_F(SiteTest, OneFailedSiteSettingStillSendsTheOthersAndFails)
{
    useSite(1);
    port.failWrite("!SSo171:03:32W;", 42);

    EXPECT_NE(vork.site.setSiteData(-71.0589, 42.3601, -5), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!SSo171:03:32W;", "!SSa142:21:36N;", "!SSz105:00W;"));
}

// getSiteName reads the site number itself before it asks for the name, so useSite is not needed
// here.
TEST_F(SiteTest, SiteNameIsAskedForTheSiteInUse)
{
    port.queueReply("!SGuu;", "1;");
    port.queueReply("!SGun1;", "Home;");
    std::string name;

    EXPECT_EQ(vork.site.getSiteName(name), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!SGuu;", "!SGun1;"));
    EXPECT_EQ(name, "Home");
}

// The number query fails before its result can be used, so no name query follows, and the
// remembered 2 does not stand in for it.
TEST_F(SiteTest, FailedSiteNumberQueryAsksNoName)
{
    useSite(2);
    port.failWrite("!SGuu;", 42);
    std::string name = "before";

    EXPECT_EQ(vork.site.getSiteName(name), 42);
    EXPECT_THAT(port.writes(), ElementsAre("!SGuu;"));
    EXPECT_EQ(name, "before");
    EXPECT_EQ(readCommands(), (std::vector<std::string>{"!SGo2;", "!SGa2;", "!SGz2;"}));
}

TEST_F(SiteTest, SiteNumberWithoutNumberAsksNoName)
{
    port.queueReply("!SGuu;", "N/A;");
    std::string name = "before";

    EXPECT_NE(vork.site.getSiteName(name), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!SGuu;"));
    EXPECT_EQ(name, "before");
}

// With the number passed in, no "!SGuu;" has to come first. A failed query leaves the name from
// the earlier one in place.
TEST_F(SiteTest, SiteQueriesWithAGivenNumber)
{
    port.queueReply("!SGun5;", "Field;");
    port.queueReply("!SGo5;", "010*00:00;");
    std::string name, longitude;
    EXPECT_EQ(vork.site.getUsingSiteName(5, name), 0);
    EXPECT_EQ(vork.site.getSiteLongitude(5, longitude), 0);
    EXPECT_EQ(name, "Field");
    EXPECT_EQ(longitude, "010*00:00");

    port.failWrite("!SGun6;", 42);
    EXPECT_EQ(vork.site.getUsingSiteName(6, name), 42);
    EXPECT_EQ(name, "Field");
}

// Nothing separates the number from the value, so site 12 with "010:00:00E" becomes
// "!SSo12010:00:00E;". The texts are sent unchanged.
TEST_F(SiteTest, SiteSettingsWithAGivenNumber)
{
    EXPECT_EQ(vork.site.setSiteLongitude(12, "010:00:00E"), 0);
    EXPECT_EQ(vork.site.setSiteLatitude(12, "45:00:00N"), 0);
    EXPECT_EQ(vork.site.setSiteTimezone(12, "01:00E"), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!SSo12010:00:00E;", "!SSa1245:00:00N;", "!SSz1201:00E;"));
}

} // namespace
