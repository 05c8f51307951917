/*
 * Tests the text and time conversions the simulator builds on, as plain functions without shared
 * state. The formatting tests turn decimal hours and degrees into the mount's notation, and the
 * parsing tests go the other way and also check which texts are refused. The time tests compare
 * day numbers and sidereal time with known values. Refused texts are judged by the return value
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sky.h"

using namespace vorksim;

TEST(SkyText, FormatsCarryRoundedFieldsIntoTheNextOne)
{
    EXPECT_EQ(formatRa(5.5832), "05:34:59.5");
    EXPECT_EQ(formatRa(0.0), "00:00:00.0");
    EXPECT_EQ(formatRa(1.0 + 1.0 / 60.0), "01:01:00.0");
    // 23.999999 h is 0.0036 s short of midnight. It rounds up through seconds, minutes and hours
    // and then wraps to zero instead of showing 24.
    EXPECT_EQ(formatRa(23.999999), "00:00:00.0");
    EXPECT_EQ(formatRa(-1.0), "23:00:00.0");
    EXPECT_EQ(formatDec(-12.5), "-12:30:00");
    EXPECT_EQ(formatDec(89.99999), "+90:00:00");
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(formatDec(-0.00001), "+00:00:00");
    EXPECT_EQ(formatAngleWithLetter(-71.0589, 'E', 'W'), "71:03:32W");
    EXPECT_EQ(formatAngleWithLetter(151.2153, 'E', 'W'), "151:12:55E");
    EXPECT_EQ(formatAngleWithLetter(-33.8568, 'N', 'S'), "33:51:24S");
    EXPECT_EQ(formatTimezone(-5), "05:00W");
    EXPECT_EQ(formatTimezone(5.5), "05:30E");
    EXPECT_EQ(formatTimezone(-0.0), "00:00");
}

TEST(SkyText, ParsesTheFormsTheDriverWrites)
{
    struct Case
    {
        const char* text;
        bool allowSign;
        bool valid;
        double value;
    };
    // "-00:30:00" must give -0.5, so the sign cannot be taken from the hour or degree number,
    // which is zero. Seconds of exactly 60.0 are accepted, but 60.1 and 60 minutes are not.
    const Case cases[] = {
        {"05:34:59.5", false, true, 5.0 + 34.0 / 60 + 59.5 / 3600},
        {"01:00:60.0", false, true, 1.0 + 1.0 / 60}, // seconds rounded up without a carry
        {"-12:30:00", true, true, -12.5},
        {"-00:30:00", true, true, -0.5},
        {"+123:27:22", true, true, 123.0 + 27.0 / 60 + 22.0 / 3600},
        {"-12:30:00", false, false, 0},
        {"12:34", false, false, 0},
        {"12:34:56:7", false, false, 0},
        {"12::30", false, false, 0},
        {"12:60:00", false, false, 0},
        {"12:00:60.1", false, false, 0},
        {"1a:00:00", false, false, 0},
        {"12:00:0.", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases)
    {
        double value = 0;
        EXPECT_EQ(parseSexagesimal(c.text, c.allowSign, value), c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_NEAR(value, c.value, 1e-9) << c.text;
        }
    }
}

TEST(SkyText, ParsesSiteTexts)
{
    double value = 0;
    EXPECT_TRUE(parseAngleWithLetter("71:03:32W", 'E', 'W', value));
    // West is negative: 71 + 3/60 + 32/3600 = 71.0588889.
    EXPECT_NEAR(value, -71.0588889, 1e-6);
    EXPECT_TRUE(parseAngleWithLetter("00:00:00E", 'E', 'W', value));
    EXPECT_FALSE(parseAngleWithLetter("71:03:32N", 'E', 'W', value));
    EXPECT_FALSE(parseAngleWithLetter("71:03:32", 'E', 'W', value));
    EXPECT_TRUE(parseTimezone("05:00W", value));
    EXPECT_EQ(value, -5.0);
    EXPECT_TRUE(parseTimezone("10:30E", value));
    EXPECT_EQ(value, 10.5);
    EXPECT_TRUE(parseTimezone("00:00", value));
    EXPECT_EQ(value, 0.0);
    // A time zone may omit its letter only at zero, as the accepted "00:00" above shows.
    EXPECT_FALSE(parseTimezone("05:00", value));
    EXPECT_FALSE(parseTimezone("05:60W", value));
    EXPECT_FALSE(parseTimezone("5W", value));
}

TEST(SkyTime, CivilDaysRoundTrip)
{
    EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(daysFromCivil(2000, 3, 1), 11017);
    // Covers a day before 1970, both sides of the end of February 2000 (11016 is the 29th), and 1
    // March 2100, a year without a leap day.
    for (std::int64_t days : {-1LL, 0LL, 11016LL, 11017LL, 19787LL, 47541LL})
    {
        int year = 0, month = 0, day = 0;
        civilFromDays(days, year, month, day);
        EXPECT_EQ(daysFromCivil(year, month, day), days);
    }
}

TEST(SkyTime, GreenwichSiderealTimeMatchesTheAlmanac)
{
    // 1987 April 10, 19:21:00 UT: 8 h 34 min 57.0896 s.
    double unix = static_cast<double>(daysFromCivil(1987, 4, 10)) * 86400.0 + 19 * 3600 + 21 * 60;
    // The tolerance is in hours, so this allows half a second.
    EXPECT_NEAR(greenwichSiderealHours(unix), 8.0 + 34.0 / 60 + 57.0896 / 3600, 0.5 / 3600);
    // J2000.0 itself.
    double j2000 = static_cast<double>(daysFromCivil(2000, 1, 1)) * 86400.0 + 12 * 3600;
    EXPECT_NEAR(greenwichSiderealHours(j2000), 18.697374558, 1e-6);
}
