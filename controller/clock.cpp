/*
 * Learns how the controller writes time and date, and sets its clock from the host's when the
 * controller does not report it as set. setUpOnLink queries the forms first, because syncTime and
 * syncDate build their text from the flags those queries store. Both syncs need the facade to have
 * been given beforehand, and read the controller's value back after the set command.
 */
#include "controller/clock.h"

#include "controller/number_text.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"

namespace
{
// A host clock reading the controller can be given: every field within its range.
bool isClockReading(int year, int month, int day, int hour, int minute, double seconds)
{
    // NaN seconds fail these comparisons and are rejected; the limit of 61 lets a leap second such
    // as 60.5 pass.
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && seconds >= 0.0 && seconds < 61.0;
}
} // namespace

namespace area
{
int Clock::setUpOnLink()
{
    const int timeFormatResult = getLocalTimeFormat(timeFormat24h);
    const int dateFormatResult = getDateFormat(dateFormatDayFirst);
    const int setOnceResult = checkSiteTimeDateSetOnce(siteTimeDateSetOnce);
    // A failed query also leaves the flag false, so without this return an unanswered question
    // would look like a clock never set and lead to overwriting it.
    if (setOnceResult != VORK_OK)
        return setOnceResult;
    // A clock written in a form the controller did not confirm would be wrong; it stays unset
    // for the next link to set.
    if (!siteTimeDateSetOnce && timeFormatResult == 0 && dateFormatResult == 0)
    {
        // The results of both syncs are dropped: a clock that could not be set does not fail the
        // link.
        syncTime();
        syncDate();
    }
    return VORK_OK;
}

int Clock::getLocalTimeFormat(bool& format24h)
{
    std::string reply;
    const int result = transport.send(commands::timeFormat, reply);
    if (result != 0)
        return result;
    // Any other reply, even an empty one, counts as the 12-hour form; a failed query leaves the
    // caller's value as it was.
    format24h = reply.find("24hr") != std::string::npos;
    return VORK_OK;
}

int Clock::getDateFormat(bool& dayFirst)
{
    std::string reply;
    const int result = transport.send(commands::dateFormat, reply);
    if (result != 0)
        return result;
    dayFirst = reply.find("dd/mm/yy") != std::string::npos;
    if (!reply.empty())
        transport.setLineCheckAnswer(reply);
    return VORK_OK;
}

int Clock::checkSiteTimeDateSetOnce(bool& setOnce)
{
    setOnce = false;
    std::string reply;
    const int result = transport.send(commands::clockSetOnce, reply);
    if (result == 0 && reply.find("Yes") != std::string::npos)
        setOnce = true;
    return result;
}

int Clock::syncTime()
{
    if (!facade)
        return VORK_NO_HOST_SERVICE;
    // Month and day start at 0, which isClockReading rejects, so a host that fills in nothing
    // cannot set the clock.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, daylightSaving = 0;
    double seconds = 0.0;
    facade->localDateTime(year, month, day, hour, minute, seconds, daylightSaving);
    if (!isClockReading(year, month, day, hour, minute, seconds))
        return VORK_OUT_OF_RANGE;

    // The 12-hour form writes noon and midnight as hour 00.
    const int hourWritten = timeFormat24h ? hour : hour % 12;
    std::string timeText =
        codec::zeroFilled(hourWritten, 2) + ":" + codec::zeroFilled(minute, 2) + ":" + codec::fixedText(seconds, 2, 5);
    // The suffix alone tells noon from midnight: hour 0 gives 00 with AM, 12 gives 00 with PM, and
    // 15 gives 03 with PM.
    if (!timeFormat24h)
        timeText += hour < 12 ? "AM" : "PM";

    const int result = transport.sendCommand(commands::setTime, timeText);
    // Read back even after a failed set; the caller gets only the set command's result.
    getStandardTime(standardTime);
    return result;
}

int Clock::syncDate()
{
    if (!facade)
        return VORK_NO_HOST_SERVICE;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, daylightSaving = 0;
    double seconds = 0.0;
    facade->localDateTime(year, month, day, hour, minute, seconds, daylightSaving);
    if (!isClockReading(year, month, day, hour, minute, seconds))
        return VORK_OUT_OF_RANGE;

    const std::string yearText = codec::zeroFilled(year % 1000, 2);
    // 24 December starts as 24/12/ with the day first, otherwise as 12/24/.
    const std::string dateText = dateFormatDayFirst
                                     ? codec::zeroFilled(day, 2) + "/" + codec::zeroFilled(month, 2) + "/" + yearText
                                     : codec::zeroFilled(month, 2) + "/" + codec::zeroFilled(day, 2) + "/" + yearText;

    const int result = transport.sendCommand(commands::setDate, dateText);
    getStandardDate(standardDate);
    return result;
}

int Clock::getStandardTime(std::string& timeText)
{
    return transport.sendQuery(commands::time, timeText);
}

int Clock::getStandardDate(std::string& dateText)
{
    return transport.sendQuery(commands::date, dateText);
}
} // namespace area
