/*
 * Converts civil time to Julian days and sidereal time, and positions between equatorial and
 * horizontal coordinates. The usual path runs from CivilTime through Unix seconds and Julian day
 * to local sidereal hours, which both coordinate conversions take as an argument. Angles are
 * turned into radians only inside a function. Nothing is kept between calls.
 */
#include "astro.h"

#include <algorithm>
#include <cmath>

namespace astro
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double unixEpochJulianDay = 2440587.5;
constexpr double j2000JulianDay = 2451545.0;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}
double degrees(double radians)
{
    return radians * 180.0 / pi;
}

double wrap(double value, double period)
{
    // fmod keeps the sign of the value, so -30 with a period of 360 gives -30 and needs one period
    // added to become 330.
    const double wrapped = std::fmod(value, period);
    return wrapped < 0 ? wrapped + period : wrapped;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar.
long daysFromCivil(long year, long month, long day)
{
    // January and February count as months of the previous year, so the leap day falls at its end.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
} // namespace

double unixSecondsFromCivilUtc(const CivilTime& utc)
{
    return daysFromCivil(utc.year, utc.month, utc.day) * 86400.0 + utc.hour * 3600.0 + utc.minute * 60.0 + utc.second;
}

double julianDayFromUnixSeconds(double unixSeconds)
{
    return unixSeconds / 86400.0 + unixEpochJulianDay;
}

double greenwichMeanSiderealDegrees(double julianDay)
{
    const double days = julianDay - j2000JulianDay;
    const double centuries = days / 36525.0;
    const double theta = 280.46061837 + 360.98564736629 * days + 0.000387933 * centuries * centuries -
                         centuries * centuries * centuries / 38710000.0;
    return wrap(theta, 360.0);
}

double localSiderealHours(double julianDay, double eastLongitude)
{
    // East longitude is added, so a western one must be passed as negative. 15 degrees make one
    // hour.
    return wrap(greenwichMeanSiderealDegrees(julianDay) + eastLongitude, 360.0) / 15.0;
}

double hourAngleHours(double localSiderealHours, double rightAscensionHours)
{
    // The shift by 12 before and after wrapping centres the range on zero: sidereal time 1 and
    // right ascension 23 give -10, wrapped to 14, so the hour angle is 2 and not -22.
    return wrap(localSiderealHours - rightAscensionHours + 12.0, 24.0) - 12.0;
}

Horizontal equatorialToHorizontal(const Equatorial& equatorial, double latitude, double localSiderealHours)
{
    const double hourAngle = radians(hourAngleHours(localSiderealHours, equatorial.rightAscensionHours) * 15.0);
    const double phi = radians(latitude);
    const double delta = radians(equatorial.declination);
    // atan2 keeps the quadrant. The angle counts from south toward west, hence the 180 added
    // below: hour angle 6 h at declination 0 gives 90 here and azimuth 270.
    const double azimuthFromSouth =
        std::atan2(std::sin(hourAngle), std::cos(hourAngle) * std::sin(phi) - std::tan(delta) * std::cos(phi));
    const double altitude =
        std::asin(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hourAngle));
    return {wrap(degrees(azimuthFromSouth) + 180.0, 360.0), degrees(altitude)};
}

Equatorial horizontalToEquatorial(const Horizontal& horizontal, double latitude, double localSiderealHours)
{
    const double azimuthFromSouth = radians(horizontal.azimuth - 180.0);
    const double phi = radians(latitude);
    const double altitude = radians(horizontal.altitude);
    // The inverse of the conversion above: azimuth 270 at altitude 0 gives back an hour angle of 6
    // h, and right ascension is sidereal time less that.
    const double hourAngle = std::atan2(std::sin(azimuthFromSouth), std::cos(azimuthFromSouth) * std::sin(phi) +
                                                                        std::tan(altitude) * std::cos(phi));
    const double declination =
        std::asin(std::sin(phi) * std::sin(altitude) - std::cos(phi) * std::cos(altitude) * std::cos(azimuthFromSouth));
    return {wrap(localSiderealHours - degrees(hourAngle) / 15.0, 24.0), degrees(declination)};
}

double separation(double ra1Hours, double dec1, double ra2Hours, double dec2)
{
    const double a1 = radians(ra1Hours * 15), d1 = radians(dec1), a2 = radians(ra2Hours * 15), d2 = radians(dec2);
    const double cosine = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(a1 - a2);
    // Rounding can take the cosine of equal or opposite positions just past 1 or -1, where acos
    // would return NaN.
    return degrees(std::acos(std::max(-1.0, std::min(1.0, cosine))));
}

} // namespace astro
