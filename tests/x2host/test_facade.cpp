/*
 * Checks HostFacade, which plays the host program towards a driver: it supplies the site, the
 * time, sidereal time, coordinate conversions and the dialog. Except in the dialog test, the
 * facade gets a clock function with a fixed Unix time, so results repeat and can be compared with
 * the Venus observation. Calls that can fail return SB_OK or an error code and write their results
 * through references, pointers or buffers. Local time also depends on the TZ of the process, which
 * a fixture sets and puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "astro.h"
#include "facade.h"
#include "licensedinterfaces/sberrorx.h"
#include "temp_folder.h"

namespace
{
// Meeus, example 13.b: Venus seen from Washington, 1987 April 10, 19h21m UT.
const Site washington = {38.0 + 55.0 / 60 + 17.0 / 3600, -(77.0 + 3.0 / 60 + 56.0 / 3600), -5, 0};
const double observedAt = astro::unixSecondsFromCivilUtc({1987, 4, 10, 19, 21, 0});

class NullReceiver : public X2GUIEventInterface
{
public:
    void uiEvent(X2GUIExchangeInterface*, const char*) override {}
};
} // namespace

TEST(HostFacade, LongitudeIsCountedPositiveToTheWest)
{
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt; });
    // Site counts longitude positive to the east, so the -77.065556 of washington comes back with
    // its sign turned.
    EXPECT_NEAR(facade.longitude(), 77.065556, 1e-6);
    EXPECT_NEAR(facade.latitude(), 38.921389, 1e-6);
    EXPECT_EQ(facade.timeZone(), -5);
}

TEST(HostFacade, SiderealTimeHourAngleAndConversionsAtTheSite)
{
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt; });
    // The day begins at 2446895.5, and 19h21m is 19.35 / 24 = 0.80625 of a day.
    EXPECT_NEAR(facade.julianDate(), 2446896.30625, 1e-6);
    const double venusRa = 23 + 9.0 / 60 + 16.641 / 3600;
    const double venusDec = -(6 + 43.0 / 60 + 11.61 / 3600);
    EXPECT_NEAR(facade.hourAngle(venusRa) * 15, 64.352133, 0.002);

    double ra = 0, dec = 0;
    // The example counts azimuth from the south; adding 180 counts it from the north and gives
    // 248.0337.
    ASSERT_EQ(facade.HzToEq(68.0337 + 180, 15.1249, ra, dec), SB_OK);
    EXPECT_NEAR(ra, venusRa, 0.0002);
    EXPECT_NEAR(dec, venusDec, 0.003);

    double azimuth = 0, altitude = 0;
    ASSERT_EQ(facade.EqToHz(venusRa, venusDec, azimuth, altitude), SB_OK);
    EXPECT_NEAR(azimuth, 248.0337, 0.003);
    EXPECT_NEAR(altitude, 15.1249, 0.003);
}

TEST(HostFacade, ImpossibleHorizontalPositionsAreRefused)
{
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt; });
    // Comparisons with NaN are false, so a plain test for above 90 or below -90 would let it
    // through.
    for (double altitude : {91.0, -90.5, std::nan("")})
    {
        double ra = 1, dec = 2;
        EXPECT_NE(facade.HzToEq(10, altitude, ra, dec), SB_OK) << altitude;
        // A refused call leaves the outputs as they were.
        EXPECT_EQ(ra, 1);
        EXPECT_EQ(dec, 2);
    }
}

TEST(HostFacade, UniversalTimeText)
{
    // The fraction is dropped, not rounded: 0.75 s past 19:21:00 still reads 00.
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt + 0.75; });
    char text[32];
    ASSERT_EQ(facade.utInISO8601(text, sizeof text), SB_OK);
    EXPECT_STREQ(text, "1987-04-10T19:21:00Z");
    char small[5];
    facade.utInISO8601(small, sizeof small);
    EXPECT_STREQ(small, "1987");
}

// The computer's zone for one test: New York's rules, written out so that no zone database is needed.
class ComputerInNewYork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string, because setenv may invalidate the pointer from getenv. If TZ was
        // not set, previous stays empty and TearDown removes the variable again.
        if (const char* zone = std::getenv("TZ"))
            previous = zone;
        // Five hours behind UTC, with daylight time from the second Sunday in March to the first
        // Sunday in November. The rule holds for every year, so 10 April 1987 counts as summer
        // here.
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        tzset();
    }
    void TearDown() override
    {
        if (previous)
            setenv("TZ", previous->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it read last, so it must read the restored one for the
        // tests that follow.
        tzset();
    }

private:
    std::optional<std::string> previous;
};

// The site's civil time is UTC plus the site's zone, whatever the computer's zone is; daylight
// saving follows the computer's rules only when the site's zone is the computer's.
TEST_F(ComputerInNewYork, LocalDateTimeIsUniversalTimePlusTheSitesZone)
{
    const double summer = observedAt + 0.25; // 1987-04-10 19:21:00.25 UTC
    const double winter = astro::unixSecondsFromCivilUtc({2026, 1, 15, 12, 0, 0.5});
    // In the first case 19:21 - 5 h + 1 h gives 15:21 with the flag set. Zone -4 gives the same
    // clock time with the flag clear, since the computer's standard zone is -5. With zone 5.5 the
    // sum is 24:51, which is 00:51 on the next day.
    const struct
    {
        double utc;
        double timeZone;
        const char* local;
        int daylightSaving;
    } cases[] = {
        {summer, -5, "1987-04-10 15:21:00", 1}, {winter, -5, "2026-01-15 07:00:00", 0},
        {summer, 10, "1987-04-11 05:21:00", 0}, {summer, 5.5, "1987-04-11 00:51:00", 0},
        {summer, 0, "1987-04-10 19:21:00", 0},  {winter, -3.5, "2026-01-15 08:30:00", 0},
        {summer, -4, "1987-04-10 15:21:00", 0},
    };
    for (const auto& example : cases)
    {
        SCOPED_TRACE(std::string(example.local) + " at zone " + std::to_string(example.timeZone));
        Site site = washington;
        site.timeZone = example.timeZone;
        HostFacade facade(site, "/tmp/", {}, [&] { return example.utc; });
        int year, month, day, hour, minute, daylightSaving;
        double second;
        ASSERT_EQ(facade.localDateTime(year, month, day, hour, minute, second, daylightSaving), SB_OK);
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                      static_cast<int>(second));
        EXPECT_STREQ(numbers, example.local);
        // The text and the cast above drop the fraction of the second, so it is compared
        // separately.
        EXPECT_NEAR(second - std::floor(second), example.utc - std::floor(example.utc), 1e-6);
        EXPECT_EQ(daylightSaving, example.daylightSaving);
        char text[32];
        ASSERT_EQ(facade.localDateTime(text, sizeof text), SB_OK);
        EXPECT_STREQ(text, example.local);

        // A controller given this civil time and the site's zone has the facade's own sidereal time.
        const double standardHour = hour - daylightSaving;
        // The hour is passed as 0 and added in seconds, because the hour minus the zone can be
        // fractional or negative. In the first case 15 - 1 + 5 = 19 h. With zone 5.5 it is 0 - 5.5
        // h, which leads from 00:51 on the 11th back to 19:21 on the 10th.
        const double utcBack = astro::unixSecondsFromCivilUtc({year, month, day, 0, minute, second}) +
                               (standardHour - site.timeZone) * 3600;
        EXPECT_NEAR(astro::localSiderealHours(astro::julianDayFromUnixSeconds(utcBack), site.eastLongitude),
                    facade.lst(), 1e-6);
    }
}

// The driver's dialog helper gets the dialog with 101 and gives it back with 102.
TEST(HostFacade, DialogIsHandedOutAndKeptAfterItIsGivenBack)
{
    TempFolder folder;
    HostFacade facade(washington, "/tmp/", {folder.path});
    NullReceiver receiver;
    X2GUIInterface* dialog = nullptr;
    ASSERT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::GET_X2UI, &receiver, &dialog), SB_OK);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(facade.openDialog(), dialog);
    // The dialog is given back through the same pointer, which the call clears. It is then no
    // longer open but can still be read through lastDialog.
    ASSERT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::UNGET_X2UI, nullptr, &dialog), SB_OK);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_NE(facade.lastDialog(), nullptr);
    EXPECT_EQ(facade.openDialog(), nullptr);

    // Without a place to put the dialog, the call is refused with an error code instead of writing
    // through the null pointer.
    EXPECT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::GET_X2UI, &receiver, nullptr), ERR_POINTER);
    EXPECT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::CURRENT_TARGET, nullptr, nullptr),
              ERR_COMMANDNOTSUPPORTED);
}
