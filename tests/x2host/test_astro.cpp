/*
 * Checks the astro functions against published values and against each other: civil time to Julian
 * day, Julian day to sidereal time, sidereal time to hour angle, and both directions between
 * equatorial and horizontal coordinates. The Venus observation is the shared input: its time goes
 * through julianDay and localSiderealHours, and the resulting lst feeds both conversions. The last
 * test chains the conversions over a grid of directions, so it needs no reference values.
 */
#include <gtest/gtest.h>

#include "astro.h"

namespace
{
double hms(double h, double m, double s)
{
    return h + m / 60 + s / 3600;
}
// The sign comes from the degrees, and -0.0 < 0 is false, so an angle between -1 and 0 degrees
// cannot be passed in as negative. Negating the result, as in -dms(6, 43, 11.61) = -6.719892,
// works for every angle.
double dms(double d, double m, double s)
{
    return d < 0 ? d - m / 60 - s / 3600 : d + m / 60 + s / 3600;
}

double julianDay(const astro::CivilTime& utc)
{
    return astro::julianDayFromUnixSeconds(astro::unixSecondsFromCivilUtc(utc));
}

// Worked examples of Meeus, "Astronomical Algorithms", 2nd ed., chapters 7, 12 and 13.
const astro::CivilTime venusObserved = {1987, 4, 10, 19, 21, 0};
const double washingtonLatitude = dms(38, 55, 17);
const double washingtonEastLongitude = -dms(77, 3, 56);
const astro::Equatorial venus = {hms(23, 9, 16.641), -dms(6, 43, 11.61)};
// Example 13.b gives the azimuth from the south: 68.0337 degrees.
const astro::Horizontal venusHorizontal = {68.0337 + 180, 15.1249};
} // namespace

TEST(Astro, JulianDayOfCalendarDates)
{
    EXPECT_NEAR(julianDay({2000, 1, 1, 12, 0, 0}), 2451545.0, 1e-9);
    // 19:26:24 is 69984 of 86400 seconds, or 0.81 day after midnight at 2436115.5.
    EXPECT_NEAR(julianDay({1957, 10, 4, 19, 26, 24}), 2436116.31, 1e-6); // example 7.a
    EXPECT_NEAR(julianDay({1987, 4, 10, 0, 0, 0}), 2446895.5, 1e-9);
}

TEST(Astro, MeanSiderealTimeAtGreenwich)
{
    const double secondOfTimeInHours = 1.0 / 3600;
    // Example 12.a, at 0h UT, and 12.b, at 19h21m UT.
    EXPECT_NEAR(astro::localSiderealHours(2446895.5, 0), hms(13, 10, 46.3668), 0.001 * secondOfTimeInHours);
    EXPECT_NEAR(astro::localSiderealHours(julianDay(venusObserved), 0), hms(8, 34, 57.0896),
                0.001 * secondOfTimeInHours);
}

TEST(Astro, LocalSiderealTimeAddsTheEastLongitude)
{
    const double jd = julianDay(venusObserved);
    EXPECT_NEAR(astro::localSiderealHours(jd, 90), astro::localSiderealHours(jd, 0) + 6, 1e-9);
    // 150 degrees west is 10 hours back: 8.58 - 10 = -1.42, which must wrap to 22.58.
    EXPECT_NEAR(astro::localSiderealHours(jd, -150), astro::localSiderealHours(jd, 0) - 10 + 24, 1e-9);
}

TEST(Astro, HourAngleIsNormalisedToHalfADayEitherSide)
{
    const struct
    {
        // The range includes -12 but not 12: 12 - 0 gives -12, and 0 - 12 stays -12.
        double lst, ra, expected;
    } cases[] = {{1, 23, 2}, {23, 1, -2}, {12, 0, -12}, {5, 5, 0}, {0, 12, -12}, {6.5, 18.25, 12.25 - 24}};
    for (const auto& c : cases)
        EXPECT_NEAR(astro::hourAngleHours(c.lst, c.ra), c.expected, 1e-12) << "lst " << c.lst << " ra " << c.ra;
}

// The example uses apparent sidereal time; the mean time used here differs by 0.24 s, a few arcseconds.
TEST(Astro, EquatorialToHorizontalMatchesVenusFromWashington)
{
    const double lst = astro::localSiderealHours(julianDay(venusObserved), washingtonEastLongitude);
    // An hour of angle is 15 degrees. The 0.24 s between mean and apparent time is 0.001 degree,
    // so 0.002 leaves room for it.
    EXPECT_NEAR(astro::hourAngleHours(lst, venus.rightAscensionHours) * 15, 64.352133, 0.002);
    const astro::Horizontal horizontal = astro::equatorialToHorizontal(venus, washingtonLatitude, lst);
    EXPECT_NEAR(horizontal.azimuth, venusHorizontal.azimuth, 0.003);
    EXPECT_NEAR(horizontal.altitude, venusHorizontal.altitude, 0.003);
}

TEST(Astro, HorizontalToEquatorialMatchesVenusFromWashington)
{
    const double lst = astro::localSiderealHours(julianDay(venusObserved), washingtonEastLongitude);
    const astro::Equatorial equatorial = astro::horizontalToEquatorial(venusHorizontal, washingtonLatitude, lst);
    EXPECT_NEAR(equatorial.rightAscensionHours, venus.rightAscensionHours, 0.0002);
    EXPECT_NEAR(equatorial.declination, venus.declination, 0.003);
}

TEST(Astro, ConversionsInvertEachOtherAcrossTheSky)
{
    // Azimuth runs from 5 to 325 and altitude stops at 85, so the results stay clear of the jump
    // at 360 degrees and of the zenith, where azimuth is undefined.
    for (double latitude : {-60.0, 0.0, 42.36, 89.0})
        for (double azimuth = 5; azimuth < 360; azimuth += 40)
            for (double altitude : {-30.0, 0.0, 15.0, 60.0, 85.0})
            {
                const astro::Equatorial equatorial = astro::horizontalToEquatorial({azimuth, altitude}, latitude, 3.25);
                EXPECT_GE(equatorial.rightAscensionHours, 0);
                EXPECT_LT(equatorial.rightAscensionHours, 24);
                const astro::Horizontal back = astro::equatorialToHorizontal(equatorial, latitude, 3.25);
                EXPECT_NEAR(back.azimuth, azimuth, 1e-7) << latitude << " " << azimuth << " " << altitude;
                EXPECT_NEAR(back.altitude, altitude, 1e-7) << latitude << " " << azimuth << " " << altitude;
            }
}
