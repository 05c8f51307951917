#ifndef VORKSIM_SKY_H
#define VORKSIM_SKY_H

#include <cstdint>
#include <string>

// Text forms the controller speaks and the little astronomy the mount model needs.
namespace vorksim
{

constexpr double kSiderealPerSolar = 1.00273790935;

// "HH:MM:SS.s", rounded to a tenth of a second and wrapped into [0, 24).
std::string formatRa(double hours);
// "+DD:MM:SS" or "-DD:MM:SS", rounded to a whole second.
std::string formatDec(double degrees);
// "DD:MM:SS" of the absolute value (at least two degree digits) followed by the letter for its sign.
std::string formatAngleWithLetter(double degrees, char positiveLetter, char negativeLetter);
// "HH:MM" followed by "E" (ahead of UT) or "W" (behind); zero is "00:00".
std::string formatTimezone(double hours);

// Reads "D:M:S" with digits only (seconds may carry decimals). Minutes must be
// below 60 and seconds at most 60, since a seconds field that rounded up is not
// carried into the minutes by the sender. The sign, when allowed, is optional.
bool parseSexagesimal(const std::string& text, bool allowSign, double& value);
// "DD:MM:SS" followed by one of the two letters; the second letter gives a negative value.
bool parseAngleWithLetter(const std::string& text, char positiveLetter, char negativeLetter, double& degrees);
// "HH:MM" followed by "E" or "W", or "00:00" alone.
bool parseTimezone(const std::string& text, double& hours);

// Whole days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

// Greenwich mean sidereal time in hours of a time given as seconds since 1970 UT.
double greenwichSiderealHours(double unixSeconds);

// Wraps into [0, 24) and (-12, 12].
double wrapHours24(double hours);
double wrapHours12(double hours);

} // namespace vorksim

#endif
