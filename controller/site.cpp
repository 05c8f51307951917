/*
 * Reads and writes the controller's site in use, exchanging texts over the transport.
 * getUsingSiteNumber must succeed once, directly or through getSiteName, before setSiteData or
 * getSiteData sends anything, because both work on the number it stores. setSiteData turns its
 * doubles into texts and passes each to its own setter, while the getters hand back the
 * controller's texts unparsed. The single-value methods take the site number from their caller and
 * do not look at the stored one.
 */
#include "controller/site.h"

#include <cmath>

#include "controller/number_text.h"
#include "controller/sexagesimal.h"

namespace area
{
int Site::getSiteName(std::string& name)
{
    int number = 0;
    const int result = getUsingSiteNumber(number);
    if (result != 0)
        return result;
    return getUsingSiteName(number, name);
}

int Site::getUsingSiteNumber(int& number)
{
    std::string reply;
    const int result = transport.send(commands::siteInUse, reply);
    if (result != 0)
        return result;
    // Parsed into a local, so a reply without a number leaves both the caller's value and the
    // stored site as they were.
    int parsed = 0;
    if (!codec::readLeadingNumber(reply, parsed))
        return transport.markLineOutOfStep(VORK_NO_NUMBER);
    number = parsed;
    siteNumber = parsed;
    siteNumberKnown = true;
    return VORK_OK;
}

int Site::getUsingSiteName(int number, std::string& name)
{
    return transport.sendQuery(commands::siteName, name, std::to_string(number));
}

int Site::setSiteData(double longitude, double latitude, double timeZone)
{
    // Never write into a site whose number was not read from the controller.
    if (!siteNumberKnown)
        return VORK_SITE_UNKNOWN;
    // NaN has to be caught here: every comparison with it is false, so it would pass the range
    // test below.
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(timeZone))
        return VORK_NOT_FINITE;
    // Nothing is written unless all three fit the controller's forms.
    if (std::fabs(latitude) > 90.0 || std::fabs(timeZone) >= 24.0)
        return VORK_OUT_OF_RANGE;

    // The conversion needs somewhere to put the sign, but it is not read here: the direction goes
    // behind the text as a letter chosen from the double itself.
    char sign = '+';
    std::string longitudeText;
    codec::convertDecDegToDDMMSS(longitude, longitudeText, sign);
    longitudeText += longitude < 0.0 ? "W" : "E";

    std::string latitudeText;
    codec::convertDecDegToDDMMSS(latitude, latitudeText, sign);
    latitudeText += latitude >= 0.0 ? "N" : "S";

    // A zero offset is sent as it stands here, without a direction letter.
    std::string timeZoneText = "00:00";
    if (timeZone != 0.0)
    {
        // Worked on the size alone, the sign becoming the letter: -5.5 gives 5 whole hours and 30
        // minutes, so "05:30W".
        const double hours = std::fabs(timeZone);
        const double wholeHours = std::trunc(hours);
        long long minutes = std::llround((hours - wholeHours) * 60.0);
        long long wholeHoursValue = static_cast<long long>(wholeHours);
        // 5.9999 h rounds to 06:00, not 05:60.
        if (minutes == 60)
        {
            minutes = 0;
            ++wholeHoursValue;
        }
        timeZoneText =
            codec::zeroFilled(wholeHoursValue, 2) + ":" + codec::zeroFilled(minutes, 2) + (timeZone < 0.0 ? "W" : "E");
    }

    // A site the controller refused a value of is not the host's: stop there.
    const int longitudeResult = setSiteLongitude(siteNumber, longitudeText);
    // Only a refusal ends the sequence early; after another failure, such as a timeout, the
    // remaining values are still sent.
    if (longitudeResult == VORK_REFUSED)
        return longitudeResult;
    const int latitudeResult = setSiteLatitude(siteNumber, latitudeText);
    if (latitudeResult == VORK_REFUSED)
        return latitudeResult;
    const int timeZoneResult = setSiteTimezone(siteNumber, timeZoneText);
    return firstFailure({longitudeResult, latitudeResult, timeZoneResult});
}

int Site::setSiteLongitude(int number, std::string longitudeText)
{
    return transport.sendCommand(commands::setSiteLongitude, std::to_string(number) + longitudeText);
}

int Site::setSiteLatitude(int number, std::string latitudeText)
{
    return transport.sendCommand(commands::setSiteLatitude, std::to_string(number) + latitudeText);
}

int Site::setSiteTimezone(int number, std::string timeZoneText)
{
    return transport.sendCommand(commands::setSiteTimeZone, std::to_string(number) + timeZoneText);
}

int Site::getSiteData(std::string& longitudeText, std::string& latitudeText, std::string& timeZoneText)
{
    if (!siteNumberKnown)
        return VORK_SITE_UNKNOWN;
    // All three are asked even when one fails, and a failed query leaves its text alone, so on an
    // error the caller may hold new texts beside old ones.
    const int longitudeResult = getSiteLongitude(siteNumber, longitudeText);
    const int latitudeResult = getSiteLatitude(siteNumber, latitudeText);
    const int timeZoneResult = getSiteTZ(siteNumber, timeZoneText);
    return firstFailure({longitudeResult, latitudeResult, timeZoneResult});
}

int Site::getSiteLongitude(int number, std::string& longitudeText)
{
    return transport.sendQuery(commands::siteLongitude, longitudeText, std::to_string(number));
}

int Site::getSiteLatitude(int number, std::string& latitudeText)
{
    return transport.sendQuery(commands::siteLatitude, latitudeText, std::to_string(number));
}

int Site::getSiteTZ(int number, std::string& timeZoneText)
{
    return transport.sendQuery(commands::siteTimeZone, timeZoneText, std::to_string(number));
}
} // namespace area
