/*
 * Converts between numbers and the colon-separated text the controller speaks, and does the date
 * and sidereal-time arithmetic beside it. The formatters first round to a whole count of the
 * smallest unit shown and then split that count, so a carry runs through the fields and 60 never
 * appears in one. The parsers check the characters before converting and write to the output
 * argument only when they return true. The functions share no state and can be called in any
 * order.
 */
#include "sky.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vorksim
{

namespace
{

std::vector<std::string> splitAt(const std::string& text, char separator)
{
    // Starting with one empty field means empty text gives one field and "1::2" gives three, the
    // middle one empty; the digit checks in the parsers then refuse it.
    std::vector<std::string> fields(1);
    for (char c : text)
    {
        if (c == separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool parseDecimal(const std::string& text, double& value)
{
    // strtod alone would also take signs, exponents and leading blanks, so both sides of the point
    // are checked first. Each side needs a digit: "5." and ".5" fail.
    auto point = text.find('.');
    std::string whole = text.substr(0, point);
    if (!allDigits(whole))
        return false;
    if (point != std::string::npos && !allDigits(text.substr(point + 1)))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

std::string dms(std::int64_t totalSeconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(totalSeconds / 3600),
                  static_cast<long long>(totalSeconds / 60 % 60), static_cast<long long>(totalSeconds % 60));
    return text;
}

} // namespace

double wrapHours24(double hours)
{
    double wrapped = std::fmod(hours, 24.0);
    if (wrapped < 0)
        wrapped += 24.0;
    // A tiny negative such as -1e-17 plus 24 rounds to exactly 24.0, which is outside the range.
    return wrapped >= 24.0 ? 0.0 : wrapped;
}

double wrapHours12(double hours)
{
    double wrapped = wrapHours24(hours);
    // 18 becomes -6, while 12 stays 12.
    return wrapped > 12.0 ? wrapped - 24.0 : wrapped;
}

std::string formatRa(double hours)
{
    // The remainder catches what rounding pushes up to a full day: 23.99999 h is 863999.64 tenths,
    // rounds to 864000 and prints as 00:00:00.0.
    auto tenths = static_cast<std::int64_t>(std::llround(wrapHours24(hours) * 36000.0)) % 864000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%lld", static_cast<long long>(tenths / 36000),
                  static_cast<long long>(tenths / 600 % 60), static_cast<long long>(tenths / 10 % 60),
                  static_cast<long long>(tenths % 10));
    return text;
}

std::string formatDec(double degrees)
{
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(degrees) * 3600.0));
    // The sign is chosen after rounding, so -0.0001 degrees, which rounds to 0 seconds, prints as
    // "+00:00:00".
    return (degrees < 0 && seconds > 0 ? "-" : "+") + dms(seconds);
}

std::string formatAngleWithLetter(double degrees, char positiveLetter, char negativeLetter)
{
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(degrees) * 3600.0));
    return dms(seconds) + (degrees < 0 && seconds > 0 ? negativeLetter : positiveLetter);
}

std::string formatTimezone(double hours)
{
    auto minutes = static_cast<std::int64_t>(std::llround(std::fabs(hours) * 60.0));
    if (minutes == 0)
        return "00:00";
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld%c", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60), hours < 0 ? 'W' : 'E');
    return text;
}

bool parseSexagesimal(const std::string& text, bool allowSign, double& value)
{
    std::string body = text;
    bool negative = false;
    if (allowSign && !body.empty() && (body[0] == '+' || body[0] == '-'))
    {
        // The sign is kept apart because the first field can be zero: in "-00:30:00" it would be
        // lost with the number, and the result must be -0.5.
        negative = body[0] == '-';
        body.erase(0, 1);
    }
    auto fields = splitAt(body, ':');
    // Three digits keep atoi well within int. The size of the first field is not limited
    // otherwise, so "999:00:00" passes and a range check is up to the caller.
    if (fields.size() != 3 || !allDigits(fields[0]) || !allDigits(fields[1]) || fields[0].size() > 3 ||
        fields[1].size() > 2)
        return false;
    double seconds = 0;
    if (!parseDecimal(fields[2], seconds) || seconds > 60.0)
        return false;
    double minutes = std::atoi(fields[1].c_str());
    if (minutes >= 60)
        return false;
    double magnitude = std::atoi(fields[0].c_str()) + minutes / 60.0 + seconds / 3600.0;
    value = negative ? -magnitude : magnitude;
    return true;
}

bool parseAngleWithLetter(const std::string& text, char positiveLetter, char negativeLetter, double& degrees)
{
    if (text.empty() || (text.back() != positiveLetter && text.back() != negativeLetter))
        return false;
    double magnitude = 0;
    if (!parseSexagesimal(text.substr(0, text.size() - 1), false, magnitude))
        return false;
    degrees = text.back() == negativeLetter ? -magnitude : magnitude;
    return true;
}

bool parseTimezone(const std::string& text, double& hours)
{
    std::string body = text;
    char letter = 0;
    if (!body.empty() && (body.back() == 'E' || body.back() == 'W'))
    {
        letter = body.back();
        body.pop_back();
    }
    auto fields = splitAt(body, ':');
    if (fields.size() != 2 || !allDigits(fields[0]) || !allDigits(fields[1]) || fields[0].size() > 2 ||
        fields[1].size() != 2)
        return false;
    int wholeHours = std::atoi(fields[0].c_str());
    int minutes = std::atoi(fields[1].c_str());
    if (minutes >= 60 || wholeHours > 14)
        return false;
    double magnitude = wholeHours + minutes / 60.0;
    // Only zero may come without a letter: "05:30" is refused, "05:30W" gives -5.5.
    if (magnitude != 0 && letter == 0)
        return false;
    hours = letter == 'W' ? -magnitude : magnitude;
    return true;
}

// Howard Hinnant's civil-date algorithms.
std::int64_t daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day at the end of the year. For 1970-01-01
    // this gives year 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 4 * 146097 +
    // 135080 is 719468, so the result is 0.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yearOfEra = y - era * 400;
    std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to get the floor.
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on the final day
    // of an era: 146096 gives 145999 / 365 = 399, where without it the year would come out as 400.
    std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March. Day 306 gives month index 10, hence January, and day 1; January and
    // February then belong to the next calendar year.
    std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

double greenwichSiderealHours(double unixSeconds)
{
    double daysSinceJ2000 = unixSeconds / 86400.0 + 2440587.5 - 2451545.0;
    return wrapHours24(18.697374558 + 24.06570982441908 * daysSinceJ2000);
}

} // namespace vorksim
