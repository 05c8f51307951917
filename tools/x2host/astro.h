#ifndef X2HOST_ASTRO_H
#define X2HOST_ASTRO_H

// Angles in degrees unless the name says hours; azimuth counted from north through east.
namespace astro
{

struct CivilTime
{
    int year;
    int month;
    int day;
    int hour;
    int minute;
    double second;
};

double unixSecondsFromCivilUtc(const CivilTime& utc);
double julianDayFromUnixSeconds(double unixSeconds);
double greenwichMeanSiderealDegrees(double julianDay);
double localSiderealHours(double julianDay, double eastLongitude);

// Normalised to [-12, 12).
double hourAngleHours(double localSiderealHours, double rightAscensionHours);

struct Horizontal
{
    double azimuth;
    double altitude;
};

struct Equatorial
{
    double rightAscensionHours;
    double declination;
};

// Great-circle distance between two equatorial positions.
double separation(double ra1Hours, double dec1, double ra2Hours, double dec2);

Horizontal equatorialToHorizontal(const Equatorial& equatorial, double latitude, double localSiderealHours);
Equatorial horizontalToEquatorial(const Horizontal& horizontal, double latitude, double localSiderealHours);

} // namespace astro

#endif
