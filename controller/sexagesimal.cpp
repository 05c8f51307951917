#include "controller/sexagesimal.h"

#include <cmath>
#include <vector>

#include "controller/number_text.h"
#include "controller/result.h"

namespace
{
// Whole part as text; "+ 0.0" turns a negative zero into zero.
double wholePart(double value)
{
    return std::trunc(value) + 0.0;
}
// The leading numbers of the first three ":" fields of a sexagesimal text: 0, the
// code of parseFields, or VORK_FEW_FIELDS. A field with no number reads as 0
// unless numbersRequired, which then gives VORK_NO_NUMBER.
int readSexagesimal(const std::string& text, double (&values)[3], bool numbersRequired)
{
    std::vector<std::string> fields;
    const int result = codec::parseFields(text, fields, ':');
    if (result != 0)
        return result;
    if (fields.size() < 3)
        return VORK_FEW_FIELDS;
    for (int i = 0; i < 3; ++i)
    {
        values[i] = 0.0;
        if (!codec::readLeadingNumber(fields[static_cast<std::size_t>(i)], values[i]) && numbersRequired)
            return VORK_NO_NUMBER;
    }
    return VORK_OK;
}
} // namespace

namespace codec
{

void convertRaToHHMMSSt(double ra, std::string& text)
{
    text.clear();
    const double hours = wholePart(ra);
    const double minutes = (ra - hours) * 60.0;
    const double wholeMinutes = wholePart(minutes);
    const double seconds = (minutes - wholeMinutes) * 60.0;
    text = fixedText(hours, 0, 2) + ":" + fixedText(wholeMinutes, 0, 2) + ":" + fixedText(seconds, 1, 4);
}

void convertDecDegToDDMMSS(double degrees, std::string& text, char& sign)
{
    sign = degrees < 0.0 ? '-' : '+';
    const double angle = std::fabs(degrees);
    const double wholeDegrees = wholePart(angle);
    const double minutes = (angle - wholeDegrees) * 60.0;
    const double wholeMinutes = wholePart(minutes);
    const double seconds = (minutes - wholeMinutes) * 60.0;
    // Rounded in single precision so that seconds such as 29.4999999999998 count as 29.5.
    const double wholeSeconds = std::round(static_cast<float>(seconds));
    text = fixedText(wholeDegrees, 0, 2) + ":" + fixedText(wholeMinutes, 0, 2) + ":" + fixedText(wholeSeconds, 0, 2);
}

int convertHHMMSStToRa(std::string text, double& ra)
{
    ra = 0.0;
    double values[3];
    const int result = readSexagesimal(text, values, false);
    if (result != 0)
        return result;
    ra = (values[0] + values[1] / 60.0) + values[2] / 3600.0;
    // Fields near the largest double can add up past it: no infinite position for the host.
    if (!std::isfinite(ra))
    {
        ra = 0.0;
        return VORK_NO_NUMBER;
    }
    return VORK_OK;
}

int convertDDMMSSToDecDeg(std::string text, double& degrees)
{
    degrees = 0.0;
    double values[3];
    const int result = readSexagesimal(text, values, true);
    if (result != 0)
        return result;
    const double wholeDegrees = values[0];
    const double minutes = values[1];
    const double seconds = values[2];
    // "-00:30:00" is south of the equator: the sign of the degrees field decides.
    if (std::signbit(wholeDegrees))
        degrees = (wholeDegrees - minutes / 60.0) - seconds / 3600.0;
    else
        degrees = (wholeDegrees + minutes / 60.0) + seconds / 3600.0;
    if (!std::isfinite(degrees))
    {
        degrees = 0.0;
        return VORK_NO_NUMBER;
    }
    return VORK_OK;
}
} // namespace codec
