#include <gtest/gtest.h>

#include <cmath>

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
    EXPECT_NEAR(facade.longitude(), 77.065556, 1e-6);
    EXPECT_NEAR(facade.latitude(), 38.921389, 1e-6);
    EXPECT_EQ(facade.timeZone(), -5);
}

TEST(HostFacade, SiderealTimeHourAngleAndConversionsAtTheSite)
{
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt; });
    EXPECT_NEAR(facade.julianDate(), 2446896.30625, 1e-6);
    const double venusRa = 23 + 9.0 / 60 + 16.641 / 3600;
    const double venusDec = -(6 + 43.0 / 60 + 11.61 / 3600);
    EXPECT_NEAR(facade.hourAngle(venusRa) * 15, 64.352133, 0.002);

    double ra = 0, dec = 0;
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
    for (double altitude : {91.0, -90.5, std::nan("")})
    {
        double ra = 1, dec = 2;
        EXPECT_NE(facade.HzToEq(10, altitude, ra, dec), SB_OK) << altitude;
        EXPECT_EQ(ra, 1);
        EXPECT_EQ(dec, 2);
    }
}

TEST(HostFacade, UniversalTimeText)
{
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt + 0.75; });
    char text[32];
    ASSERT_EQ(facade.utInISO8601(text, sizeof text), SB_OK);
    EXPECT_STREQ(text, "1987-04-10T19:21:00Z");
    char small[5];
    facade.utInISO8601(small, sizeof small);
    EXPECT_STREQ(small, "1987");
}

TEST(HostFacade, LocalDateTimeComesFromTheClock)
{
    HostFacade facade(washington, "/tmp/", {}, [] { return observedAt + 0.25; });
    int year, month, day, hour, minute, dst;
    double second;
    ASSERT_EQ(facade.localDateTime(year, month, day, hour, minute, second, dst), SB_OK);
    time_t whole = static_cast<time_t>(observedAt);
    tm local;
    localtime_r(&whole, &local);
    EXPECT_EQ(year, local.tm_year + 1900);
    EXPECT_EQ(month, local.tm_mon + 1);
    EXPECT_EQ(day, local.tm_mday);
    EXPECT_EQ(hour, local.tm_hour);
    EXPECT_EQ(minute, local.tm_min);
    EXPECT_DOUBLE_EQ(second, local.tm_sec + 0.25);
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
    ASSERT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::UNGET_X2UI, nullptr, &dialog), SB_OK);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_NE(facade.lastDialog(), nullptr);
    EXPECT_EQ(facade.openDialog(), nullptr);

    EXPECT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::GET_X2UI, &receiver, nullptr), ERR_POINTER);
    EXPECT_EQ(facade.doCommand(TheSkyXFacadeForDriversInterface::CURRENT_TARGET, nullptr, nullptr),
              ERR_COMMANDNOTSUPPORTED);
}
