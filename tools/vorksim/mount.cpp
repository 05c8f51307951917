/*
 * Simulates a telescope mount and its controller: a command string and a steady-clock time go in,
 * a reply string comes out. execute() first brings the state up to that time through advance(),
 * then splits the command into code and argument and calls the handler paired with that code.
 * Handlers that start a goto, a park or a move just record it; advance() later turns the record
 * into changes of ra and dec. No clock is read here, so pass times from one steady clock and call
 * advance() before reading the pointing directly. The park position is kept as an hour angle,
 * which ties it to the clock and the site in use.
 */
#include "mount.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framing.h"
#include "sky.h"

namespace vorksim
{

namespace
{

// Adds the terminator, so callers pass bare text and must not end it with ";" themselves.
Reply answer(const std::string& text)
{
    return Reply{text + ";", Reply::Kind::Answer};
}

Reply ok()
{
    return answer("OK");
}

Reply refuse(const std::string& reason)
{
    return Reply{std::string(kRefusalPrefix) + " " + reason + ";", Reply::Kind::Error};
}

Reply yesNo(bool value)
{
    return answer(value ? "Yes" : "No");
}

// Leaves value alone on a bad text, so handlers can pass a setting directly and keep its old value
// when they refuse.
bool parseYesNo(const std::string& text, bool& value)
{
    if (text != "Yes" && text != "No")
        return false;
    value = text == "Yes";
    return true;
}

// False for an empty text, which is what makes parseNumber() reject ".5" and "5.".
bool isDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Plain decimal number: optional "-", digits, optional fraction.
bool parseNumber(const std::string& text, double& value)
{
    std::string body = !text.empty() && text[0] == '-' ? text.substr(1) : text;
    auto point = body.find('.');
    // Without a point, substr(0, npos) takes the whole body. The digit checks also keep out forms
    // strtod would accept, such as "1e3", "+1" or "inf".
    if (!isDigits(body.substr(0, point)) || (point != std::string::npos && !isDigits(body.substr(point + 1))))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    // A long enough run of digits passes the checks above but overflows to infinity, and is
    // refused here. value has been written by then, so callers should parse into a local.
    return std::isfinite(value);
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double clampDec(double degrees)
{
    return std::max(-90.0, std::min(90.0, degrees));
}

// Signed step toward a target that lands exactly on it instead of overshooting: distance -10 with
// step 4 gives -4, distance -3 with step 4 gives -3.
double stepToward(double distance, double step)
{
    return std::fabs(distance) <= step ? distance : std::copysign(step, distance);
}

double motionSign(AxisMotion motion)
{
    return motion == AxisMotion::Positive ? 1.0 : motion == AxisMotion::Negative ? -1.0 : 0.0;
}

// Reads "hh:mm:ss[.ss]" with the hour limit given; returns seconds of the day.
bool parseClockTime(const std::string& text, int maxHour, double& seconds)
{
    double hours = 0;
    // The colon at index 2 fixes the hour field at two characters; the size test comes first so
    // that the index is valid.
    if (text.size() < 8 || text[2] != ':' || !parseSexagesimal(text, false, hours))
        return false;
    // The limit is compared with the whole hours, since the fractional value of "12:59:59" is
    // above 12 and would fail a limit of 12. atoi stops at the colon.
    int wholeHours = std::atoi(text.c_str());
    if (wholeHours > maxHour)
        return false;
    seconds = hours * 3600.0;
    return true;
}

} // namespace

// Expects at least one character: index 0 is skipped as the command's lead-in, and substr(1)
// throws on an empty string.
std::string commandCode(const std::string& command)
{
    if (command.size() == 1 && command[0] == kModeEntryByte)
        return "B1";
    std::size_t letters = 1;
    while (letters < command.size() && std::isalpha(static_cast<unsigned char>(command[letters])))
        ++letters;
    // Codes have four letters, except the site items that carry the site number behind one letter.
    return command.substr(1, std::min<std::size_t>(letters - 1, 4));
}

// These names go out on the wire through getAlignment(), so changing one changes the protocol.
const char* alignmentName(Alignment alignment)
{
    switch (alignment)
    {
    case Alignment::NotAligned:
        return "NotAligned";
    case Alignment::Preliminary:
        return "Preliminary";
    case Alignment::Complete:
        return "Complete";
    }
    return "";
}

// Keep these names equal to the words setTracking() accepts, so that a mode read back can be sent
// again.
const char* trackingName(TrackingMode mode)
{
    switch (mode)
    {
    case TrackingMode::Drift:
        return "Drift";
    case TrackingMode::Sidereal:
        return "Sidereal";
    case TrackingMode::Custom:
        return "Custom";
    }
    return "";
}

const char* slewName(SlewKind kind)
{
    switch (kind)
    {
    case SlewKind::None:
        return "none";
    case SlewKind::Goto:
        return "goto";
    case SlewKind::Park:
        return "park";
    }
    return "";
}

// Pairs catalogue entries with handlers. execute() compares addresses, so an entry must point at
// the same Command object that findCommand() returns. The order has no effect as long as no
// command appears twice. The calibrate and align commands with and without "EpochNow" share a
// handler, so they behave alike here.
const Mount::Handling Mount::kHandlings[] = {
    {&commands::asyncUpdates, &Mount::setAsyncUpdates},
    {&commands::packetSequenceCheckingOff, &Mount::disablePacketSequence},
    {&commands::statusNotificationsOff, &Mount::disableStatusNotifications},
    {&commands::setAlignmentType, &Mount::setAlignmentType},
    {&commands::alignmentType, &Mount::getAlignmentType},
    {&commands::setMeridianAvoidance, &Mount::setMeridianAvoidance},
    {&commands::meridianAvoidance, &Mount::getMeridianAvoidance},
    {&commands::setEpochOfEntry, &Mount::setEpoch},
    {&commands::atPark, &Mount::getAtPark},
    {&commands::alignmentState, &Mount::getAlignment},
    {&commands::model, &Mount::getModel},
    {&commands::firmwareVersion, &Mount::getFirmware},
    {&commands::topActiveFault, &Mount::getTopFault},
    {&commands::timeFormat, &Mount::getTimeFormat},
    {&commands::dateFormat, &Mount::getDateFormat},
    {&commands::clockSetOnce, &Mount::getClockSet},
    {&commands::setTime, &Mount::setTime},
    {&commands::setDate, &Mount::setDate},
    {&commands::time, &Mount::getTime},
    {&commands::date, &Mount::getDate},
    {&commands::siteInUse, &Mount::getSiteInUse},
    {&commands::siteName, &Mount::getSiteName},
    {&commands::siteLongitude, &Mount::getSiteLongitude},
    {&commands::siteLatitude, &Mount::getSiteLatitude},
    {&commands::siteTimeZone, &Mount::getSiteTimezone},
    {&commands::setSiteLongitude, &Mount::setSiteLongitude},
    {&commands::setSiteLatitude, &Mount::setSiteLatitude},
    {&commands::setSiteTimeZone, &Mount::setSiteTimezone},
    {&commands::raPosition, &Mount::getRa},
    {&commands::decPosition, &Mount::getDec},
    {&commands::setTargetRa, &Mount::setTargetRa},
    {&commands::setTargetDec, &Mount::setTargetDec},
    {&commands::gotoTarget, &Mount::startGoto},
    {&commands::gotoRemaining, &Mount::getGotoRemaining},
    {&commands::calibrateOnTargetEpochNow, &Mount::calibrateOnTarget},
    {&commands::calibrateOnTarget, &Mount::calibrateOnTarget},
    {&commands::alignOnTargetEpochNow, &Mount::alignOnTarget},
    {&commands::alignOnTarget, &Mount::alignOnTarget},
    {&commands::alignFromLastPosition, &Mount::alignFromLastPosition},
    {&commands::abortMotion, &Mount::abortMotion},
    {&commands::refraction, &Mount::getRefraction},
    {&commands::setRefraction, &Mount::setRefraction},
    {&commands::setTrackingMode, &Mount::setTracking},
    {&commands::setRaRateOffset, &Mount::setOffsetRa},
    {&commands::setDecRateOffset, &Mount::setOffsetDec},
    {&commands::trackingMode, &Mount::getTracking},
    {&commands::raRateOffset, &Mount::getOffsetRa},
    {&commands::decRateOffset, &Mount::getOffsetDec},
    {&commands::selectSlewRate, &Mount::selectSlewRate},
    {&commands::leaveSlewRate, &Mount::clearSlewRate},
    {&commands::selectViewVelocity, &Mount::selectViewVelocity},
    {&commands::moveNorth, &Mount::moveNorth},
    {&commands::moveSouth, &Mount::moveSouth},
    {&commands::moveEast, &Mount::moveEast},
    {&commands::moveWest, &Mount::moveWest},
    {&commands::stopDecAxis, &Mount::stopDecAxis},
    {&commands::stopRaAxis, &Mount::stopRaAxis},
    {&commands::gotoPark, &Mount::startPark},
    {&commands::markPark, &Mount::markPark},
    {&commands::softLimitEast, &Mount::getSoftLimitEast},
    {&commands::softLimitWest, &Mount::getSoftLimitWest},
};

// Starts with the local clock at midnight on 1 January 2000 and the telescope on the meridian: ra
// equals the sidereal time, so the hour angle is 0.
Mount::Mount(double now) : lastUpdate_(now)
{
    for (int i = 0; i < kSiteCount; ++i)
        sites[i].name = "Site " + std::to_string(i);
    sites[1] = Site{"Greenwich", 0.0, 51.4772, 0.0};
    setClock(static_cast<double>(daysFromCivil(2000, 1, 1)) * 86400.0, now);
    // Needs the site and the clock set above, because the sidereal time is computed from both.
    ra = localSiderealHours(now);
    targetRa = ra;
}

// Turns local clock time into universal time by taking off the zone, then adds the longitude at 15
// degrees an hour: a site 30 degrees east is 2 hours ahead of Greenwich. Changing the clock, the
// zone or the longitude of the site in use therefore shifts the result.
double Mount::localSiderealHours(double now) const
{
    const Site& site = siteInUse();
    double universal = clockSeconds(now) - site.timezone * 3600.0;
    return wrapHours24(greenwichSiderealHours(universal) + site.longitude / 15.0);
}

// Right ascension is sidereal time minus hour angle, so the park direction has a different ra at
// each moment and must be computed for the time in question.
double Mount::parkRa(double now) const
{
    return wrapHours24(localSiderealHours(now) - parkHourAngle);
}

// Releasing clears the parked flag and nothing else. Parking also ends any slew, stops both axes
// and tracking, and puts the pointing exactly on the park position.
void Mount::setParked(bool atPark, double now)
{
    // Settles motion up to now under the old state first. When advance() itself calls this at the
    // end of a park, lastUpdate_ already equals now, so the inner call returns at once and the
    // recursion ends.
    advance(now);
    parked = atPark;
    if (!atPark)
        return;
    slew = SlewKind::None;
    motionDec = motionRa = AxisMotion::Stopped;
    tracking = TrackingMode::Drift;
    ra = parkRa(now);
    dec = parkDec;
}

// Shifts the clock so that it continues from the kept reading, leaving out the time in between.
// With a kept update at 100 and offset 50 the clock read 150; resuming at 130 makes the offset 20,
// and the clock reads 150 again.
void Mount::resumeFrom(const Mount& kept, double now)
{
    *this = kept;
    clockOffset_ -= now - kept.lastUpdate_;
    // Without this the next advance() would move the mount for the whole gap since the state was
    // kept.
    lastUpdate_ = now;
}

// Distances still to go, both in degrees and signed. Returns false and leaves the outputs
// untouched when nothing is slewing. The target is read afresh on each call, so a new target set
// during a goto redirects it, and a park follows its moving right ascension.
bool Mount::slewDistance(double now, double& raDegrees, double& decDegrees) const
{
    if (slew == SlewKind::None)
        return false;
    double toRa = slew == SlewKind::Park ? parkRa(now) : targetRa;
    double toDec = slew == SlewKind::Park ? parkDec : targetDec;
    raDegrees = wrapHours12(toRa - ra) * 15.0;
    decDegrees = toDec - dec;
    return true;
}

void Mount::advance(double now)
{
    double elapsed = now - lastUpdate_;
    // A repeated or earlier time changes nothing, so several commands may arrive at the same
    // instant.
    if (elapsed <= 0)
        return;
    // Must be stored before the motion below, because setParked() calls back into advance().
    lastUpdate_ = now;

    double raDistance = 0;
    double decDistance = 0;
    // A slew takes the whole step: open-loop moves, drift and custom offsets are not applied while
    // it runs.
    if (slewDistance(now, raDistance, decDistance))
    {
        double raStep = slewRateRa * elapsed;
        double decStep = slewRateDec * elapsed;
        // Rates are in degrees and ra is in hours. At 4 degrees per second, 2 seconds cover at
        // most 8 degrees, or about 0.533 hours.
        ra = wrapHours24(ra + stepToward(raDistance, raStep) / 15.0);
        dec = clampDec(dec + stepToward(decDistance, decStep));
        // Each axis runs at its own rate and may arrive first; the slew ends once both distances
        // fit within this step.
        if (std::fabs(raDistance) <= raStep && std::fabs(decDistance) <= decStep)
        {
            // On arrival a park also sets the parked flag and switches tracking to Drift, whereas
            // a goto keeps the tracking mode it had.
            if (slew == SlewKind::Park)
                setParked(true, now);
            slew = SlewKind::None;
        }
        return;
    }

    ra += motionSign(motionRa) * motionRaRate * elapsed / 15.0;
    double decChange = motionSign(motionDec) * motionDecRate * elapsed;
    switch (tracking)
    {
    case TrackingMode::Drift:
        // The axes stand still, so the sky turns under the telescope.
        ra += kSiderealPerSolar * elapsed / 3600.0;
        break;
    case TrackingMode::Sidereal:
        break;
    case TrackingMode::Custom:
        // The offset is in arc-seconds per second, with 15 * 3600 arc-seconds to an hour of ra: an
        // offset of 15 held for 3600 seconds adds exactly 1 hour. The offsets have no effect in
        // the other modes.
        ra += offsetRa * elapsed / (15.0 * 3600.0);
        decChange += offsetDec * elapsed / 3600.0;
        break;
    }
    ra = wrapHours24(ra);
    // One clamp for the whole step: clamping each motion apart would make the
    // position at a pole depend on how often the mount is asked.
    dec = clampDec(dec + decChange);
}

// Expects a framed command: one lead-in character, the code, the argument and one closing
// character, or the single mode-entry byte. Anything shorter would make the argument length below
// wrap around.
Reply Mount::execute(const std::string& command, double now)
{
    // Comes before the handler so that it sees the state as of now; a slew that has just finished,
    // for example, no longer causes a "slewing" refusal.
    advance(now);
    if (command.size() == 1 && command[0] == kModeEntryByte)
        return Reply{std::string(1, static_cast<char>(kModeAcknowledgeByte)), Reply::Kind::Answer};

    std::string code = commandCode(command);
    // The 2 stands for the first and last characters: 12 characters with a four-letter code leave
    // an argument of 6.
    std::string argument = command.substr(1 + code.size(), command.size() - 2 - code.size());
    // Only what allCommands() lists is known: a command declared but left out of that list is
    // refused, so the tests that run the driver against vorksim fail.
    const Command* catalogued = findCommand(code);
    for (const Handling& entry : kHandlings)
    {
        if (catalogued != entry.command)
            continue;
        // Whether an argument is present is settled here from the catalogue, so handlers that take
        // one can count on it being non-empty, and the others can ignore theirs.
        const bool takesArgument = entry.command->argument.kind != ArgumentForm::Kind::None;
        if (!takesArgument && !argument.empty())
            return refuse("unexpected argument");
        if (takesArgument && argument.empty())
            return refuse("missing argument");
        return (this->*entry.handler)(argument, now);
    }
    return Reply{std::string(kRefusalPrefix) + " unknown command;", Reply::Kind::Unknown};
}

Reply Mount::setAsyncUpdates(const std::string& argument, double)
{
    return parseYesNo(argument, asyncUpdates) ? ok() : refuse("bad argument");
}

Reply Mount::disablePacketSequence(const std::string&, double)
{
    packetSequenceChecking = false;
    return ok();
}

Reply Mount::disableStatusNotifications(const std::string&, double)
{
    statusNotifications = false;
    return ok();
}

Reply Mount::setAlignmentType(const std::string& argument, double)
{
    if (argument != "Polar" && argument != "AltAz")
        return refuse("bad argument");
    alignmentType = argument;
    return ok();
}

Reply Mount::getAlignmentType(const std::string&, double)
{
    return answer(alignmentType);
}

Reply Mount::setMeridianAvoidance(const std::string& argument, double)
{
    if (argument != "Lower" && argument != "Full(GEM)")
        return refuse("bad argument");
    meridianAvoidance = argument;
    return ok();
}

Reply Mount::getMeridianAvoidance(const std::string&, double)
{
    return answer(meridianAvoidance);
}

Reply Mount::setEpoch(const std::string& argument, double)
{
    if (argument != "Now" && argument != "J2000")
        return refuse("bad argument");
    epoch = argument;
    return ok();
}

Reply Mount::getAtPark(const std::string&, double)
{
    return yesNo(parked);
}

Reply Mount::getAlignment(const std::string&, double)
{
    return answer(alignmentName(alignment));
}

Reply Mount::getModel(const std::string&, double)
{
    return answer(model);
}

Reply Mount::getFirmware(const std::string&, double)
{
    return answer(firmware);
}

Reply Mount::getTopFault(const std::string&, double)
{
    return answer(activeFault);
}

Reply Mount::getTimeFormat(const std::string&, double)
{
    return answer(timeFormat24h ? "24hr" : "12hr");
}

Reply Mount::getDateFormat(const std::string&, double)
{
    return answer(dateFormatDayFirst ? "dd/mm/yy" : "mm/dd/yy");
}

Reply Mount::getClockSet(const std::string&, double)
{
    return yesNo(clockSet);
}

// Changes the time of day and keeps the date the clock shows now. The accepted form follows the
// format in use: 24-hour, or 12-hour with "AM" or "PM" directly after the seconds.
Reply Mount::setTime(const std::string& argument, double now)
{
    double secondsOfDay = 0;
    if (timeFormat24h)
    {
        if (!parseClockTime(argument, 23, secondsOfDay))
            return refuse("bad time");
    }
    else
    {
        // An argument too short for a suffix gets an empty one, which fails the next test before
        // substr() could be given a negative length.
        std::string suffix = argument.size() > 2 ? argument.substr(argument.size() - 2) : "";
        if ((suffix != "AM" && suffix != "PM") ||
            !parseClockTime(argument.substr(0, argument.size() - 2), 12, secondsOfDay))
            return refuse("bad time");
        // Both "12" and "00" stand for the first hour of the half day.
        secondsOfDay = std::fmod(secondsOfDay, 12.0 * 3600.0) + (suffix == "PM" ? 12.0 * 3600.0 : 0.0);
    }
    double day = std::floor(clockSeconds(now) / 86400.0);
    setClock(day * 86400.0 + secondsOfDay, now);
    clockSet = true;
    return ok();
}

// Accepts two-digit day and month and a year of two or three digits, and keeps the time of day.
// "15/06/24" means 2024 and "15/06/124" means 2124.
Reply Mount::setDate(const std::string& argument, double now)
{
    int first = 0;
    int second = 0;
    int year = 0;
    char extra = 0;
    // The length is tested first so that the indexing is valid. The trailing %c must find nothing,
    // hence exactly 3 conversions.
    if (argument.size() < 8 || argument[2] != '/' || argument[5] != '/' ||
        !isDigits(argument.substr(0, 2) + argument.substr(3, 2) + argument.substr(6)) || argument.size() > 9 ||
        std::sscanf(argument.c_str(), "%2d/%2d/%3d%c", &first, &second, &year, &extra) != 3)
        return refuse("bad date");
    int day = dateFormatDayFirst ? first : second;
    int month = dateFormatDayFirst ? second : first;
    // The year comes as its remainder modulo 1000; this controller lives after 2000.
    year += 2000;
    int checkYear = 0;
    int checkMonth = 0;
    int checkDay = 0;
    // Converts to a day number and back: a day the month does not have, such as 31 February, does
    // not survive the round trip and is refused below.
    civilFromDays(daysFromCivil(year, month, day), checkYear, checkMonth, checkDay);
    if (month < 1 || month > 12 || day < 1 || checkDay != day || checkMonth != month)
        return refuse("bad date");
    // Seconds since local midnight; floor keeps this from going negative for dates before 1970 as
    // well.
    double secondsOfDay = clockSeconds(now) - std::floor(clockSeconds(now) / 86400.0) * 86400.0;
    setClock(static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + secondsOfDay, now);
    clockSet = true;
    return ok();
}

std::string Mount::clockTimeText(double now) const
{
    auto seconds = static_cast<long long>(std::floor(clockSeconds(now)));
    // The remainder of a negative number is negative in C++, so a day is added before taking it
    // again: -1 becomes 86399, or 23:59:59.
    long long ofDay = ((seconds % 86400) + 86400) % 86400;
    int hour = static_cast<int>(ofDay / 3600);
    char text[32];
    if (timeFormat24h)
        std::snprintf(text, sizeof text, "%02d:%02lld:%02lld", hour, ofDay / 60 % 60, ofDay % 60);
    else
        std::snprintf(text, sizeof text, "%02d:%02lld:%02lld%s", hour % 12 == 0 ? 12 : hour % 12, ofDay / 60 % 60,
                      ofDay % 60, hour < 12 ? "AM" : "PM");
    return text;
}

std::string Mount::clockDateText(double now) const
{
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(static_cast<std::int64_t>(std::floor(clockSeconds(now) / 86400.0)), year, month, day);
    char text[32];
    // Prints day and month in the order setDate() reads them, and the last two digits of the year.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", dateFormatDayFirst ? day : month,
                  dateFormatDayFirst ? month : day, ((year % 100) + 100) % 100);
    return text;
}

Reply Mount::getTime(const std::string&, double now)
{
    return answer(clockTimeText(now));
}

Reply Mount::getDate(const std::string&, double now)
{
    return answer(clockDateText(now));
}

Reply Mount::getSiteInUse(const std::string&, double)
{
    return answer(std::to_string(siteNumber));
}

// Site numbers are one digit: the value follows the number with no separator.
Reply Mount::siteText(const std::string& argument, std::string (*format)(const Site&))
{
    // Exactly one digit gives an index of 0 to 9, which fits the ten sites.
    if (argument.size() != 1 || !isDigits(argument))
        return refuse("bad site number");
    return answer(format(sites[argument[0] - '0']));
}

// Splits the argument into a site digit and a value of at least one character. apply should return
// false without touching the site, because a refusal does not restore anything.
Reply Mount::setSiteField(const std::string& argument, bool (*apply)(const std::string& value, Site& site))
{
    if (argument.size() < 2 || !isDigits(argument.substr(0, 1)))
        return refuse("bad site number");
    Site& site = sites[argument[0] - '0'];
    return apply(argument.substr(1), site) ? ok() : refuse("bad argument");
}

Reply Mount::getSiteName(const std::string& argument, double)
{
    return siteText(argument, [](const Site& site) { return site.name; });
}

Reply Mount::getSiteLongitude(const std::string& argument, double)
{
    return siteText(argument, [](const Site& site) { return formatAngleWithLetter(site.longitude, 'E', 'W'); });
}

Reply Mount::getSiteLatitude(const std::string& argument, double)
{
    return siteText(argument, [](const Site& site) { return formatAngleWithLetter(site.latitude, 'N', 'S'); });
}

Reply Mount::getSiteTimezone(const std::string& argument, double)
{
    return siteText(argument, [](const Site& site) { return formatTimezone(site.timezone); });
}

Reply Mount::setSiteLongitude(const std::string& argument, double)
{
    return setSiteField(argument,
                        [](const std::string& value, Site& site)
                        {
                            double longitude = 0;
                            // Parsed into a local so that a value beyond 180 degrees leaves the
                            // stored longitude as it was.
                            if (!parseAngleWithLetter(value, 'E', 'W', longitude) || std::fabs(longitude) > 180.0)
                                return false;
                            site.longitude = longitude;
                            return true;
                        });
}

Reply Mount::setSiteLatitude(const std::string& argument, double)
{
    return setSiteField(argument,
                        [](const std::string& value, Site& site)
                        {
                            double latitude = 0;
                            if (!parseAngleWithLetter(value, 'N', 'S', latitude) || std::fabs(latitude) > 90.0)
                                return false;
                            site.latitude = latitude;
                            return true;
                        });
}

Reply Mount::setSiteTimezone(const std::string& argument, double)
{
    return setSiteField(argument,
                        [](const std::string& value, Site& site) { return parseTimezone(value, site.timezone); });
}

// The pointing is tracked internally from the start, but it is reported only once some alignment
// exists; Preliminary is enough.
Reply Mount::getRa(const std::string&, double)
{
    return answer(alignment == Alignment::NotAligned ? "N/A" : formatRa(ra));
}

Reply Mount::getDec(const std::string&, double)
{
    return answer(alignment == Alignment::NotAligned ? "N/A" : formatDec(dec));
}

Reply Mount::setTargetRa(const std::string& argument, double)
{
    double hours = 0;
    if (!parseSexagesimal(argument, false, hours) || hours > 24.0)
        return refuse("bad coordinate");
    // An input of exactly 24 hours is accepted and wrapped into the range that ra uses.
    targetRa = wrapHours24(hours);
    return ok();
}

Reply Mount::setTargetDec(const std::string& argument, double)
{
    double degrees = 0;
    // The limit matches clampDec(), so the clamp cannot keep a goto from reaching its target.
    if (!parseSexagesimal(argument, true, degrees) || std::fabs(degrees) > 90.0)
        return refuse("bad coordinate");
    targetDec = degrees;
    return ok();
}

// Records the slew; advance() does the moving. A park still under way is replaced by the goto.
Reply Mount::startGoto(const std::string&, double)
{
    if (parked)
        return refuse("parked");
    if (alignment == Alignment::NotAligned)
        return refuse("not aligned");
    // advance() skips open-loop moves during a slew but does not clear them, so a move left
    // running would pick up again on arrival.
    motionDec = motionRa = AxisMotion::Stopped;
    slew = SlewKind::Goto;
    return ok();
}

// Covers a park as well as a goto, since both go through slewDistance().
Reply Mount::getGotoRemaining(const std::string&, double now)
{
    double raDistance = 0;
    double decDistance = 0;
    if (!slewDistance(now, raDistance, decDistance))
        return answer("0");
    // Whole degrees still to go on the longer axis, never 0 while moving.
    double remaining = std::max(std::fabs(raDistance), std::fabs(decDistance));
    // 12.3 degrees reads as 13. A slew that starts on its target has 0 to go and reads 1, until a
    // later advance() ends it.
    return answer(std::to_string(std::max(1L, static_cast<long>(std::ceil(remaining)))));
}

// Declares that the telescope points at the target, by setting ra and dec without any motion.
// Unlike alignOnTarget() it needs an earlier alignment, which may be Preliminary.
Reply Mount::calibrateOnTarget(const std::string&, double)
{
    if (alignment == Alignment::NotAligned)
        return refuse("not aligned");
    if (parked)
        return refuse("parked");
    if (slew != SlewKind::None)
        return refuse("slewing");
    ra = targetRa;
    dec = targetDec;
    alignment = Alignment::Complete;
    return ok();
}

Reply Mount::alignOnTarget(const std::string&, double)
{
    if (parked)
        return refuse("parked");
    if (slew != SlewKind::None)
        return refuse("slewing");
    ra = targetRa;
    dec = targetDec;
    alignment = Alignment::Complete;
    return ok();
}

// Raises NotAligned to Preliminary and never lowers an existing alignment, so repeating it is
// harmless. The pointing stays as it is.
Reply Mount::alignFromLastPosition(const std::string&, double)
{
    if (alignment == Alignment::NotAligned)
        alignment = Alignment::Preliminary;
    return ok();
}

// Ends slews and open-loop moves, but leaves the tracking mode and the parked flag alone.
Reply Mount::abortMotion(const std::string&, double)
{
    slew = SlewKind::None;
    motionDec = motionRa = AxisMotion::Stopped;
    return ok();
}

Reply Mount::getRefraction(const std::string&, double)
{
    return yesNo(refraction);
}

Reply Mount::setRefraction(const std::string& argument, double)
{
    return parseYesNo(argument, refraction) ? ok() : refuse("bad argument");
}

// A change made during a slew is stored at once and shows in the motion after the slew ends.
Reply Mount::setTracking(const std::string& argument, double)
{
    if (argument == "Drift")
        tracking = TrackingMode::Drift;
    else if (argument == "Sidereal")
        tracking = TrackingMode::Sidereal;
    else if (argument == "Custom")
        tracking = TrackingMode::Custom;
    else
        return refuse("bad argument");
    // Tracking sets the axes moving, which takes the mount off its park.
    if (tracking != TrackingMode::Drift)
        parked = false;
    return ok();
}

Reply Mount::setOffset(const std::string& argument, double& offset)
{
    double value = 0;
    // The limit of 36000 arc-seconds per second equals 10 degrees per second. Parsing into a local
    // keeps the old offset when the value is refused.
    if (!parseNumber(argument, value) || std::fabs(value) > 36000.0)
        return refuse("bad rate");
    offset = value;
    return ok();
}

Reply Mount::setOffsetRa(const std::string& argument, double)
{
    return setOffset(argument, offsetRa);
}

Reply Mount::setOffsetDec(const std::string& argument, double)
{
    return setOffset(argument, offsetDec);
}

Reply Mount::getTracking(const std::string&, double)
{
    return answer(trackingName(tracking));
}

Reply Mount::getOffsetRa(const std::string&, double)
{
    return answer(fixed(offsetRa, 2));
}

Reply Mount::getOffsetDec(const std::string&, double)
{
    return answer(fixed(offsetDec, 2));
}

// Affects moves started afterwards: startMove() stores the rate, so a move already running keeps
// its speed.
Reply Mount::selectSlewRate(const std::string&, double)
{
    openLoopRate = OpenLoopRate::Slew;
    return ok();
}

Reply Mount::clearSlewRate(const std::string&, double)
{
    openLoopRate = OpenLoopRate::ViewVelocity;
    return ok();
}

// Stores the step without leaving the slew rate; if that is selected, the step takes effect after
// clearSlewRate().
Reply Mount::selectViewVelocity(const std::string& argument, double)
{
    if (argument.size() != 1 || argument[0] < '1' || argument[0] > '4')
        return refuse("bad rate");
    viewVelocity = argument[0] - '0';
    return ok();
}

// viewVelocity must stay within 1 to 4, as selectViewVelocity() ensures, because it indexes a
// four-entry table from zero: 3 selects 0.5 degrees per second.
double Mount::selectedOpenLoopRate(double axisSlewRate) const
{
    return openLoopRate == OpenLoopRate::Slew ? axisSlewRate : kViewVelocities[viewVelocity - 1];
}

// Shared by the four direction commands, which pass in the axis state to change. The argument is a
// whole percentage of the selected rate; the other axis keeps its motion, and a new move on the
// same axis replaces the old one.
Reply Mount::startMove(const std::string& argument, AxisMotion& axis, double& axisRate, double axisSlewRate,
                       AxisMotion direction)
{
    // The three-digit cap comes before atoi, so the conversion cannot overflow.
    if (!isDigits(argument) || argument.size() > 3 || std::atoi(argument.c_str()) > 100)
        return refuse("bad rate");
    if (parked)
        return refuse("parked");
    if (slew != SlewKind::None)
        return refuse("slewing");
    axis = direction;
    // With the slew rate of 4.0 selected, "50" gives 2.0 degrees per second. "0" is accepted and
    // gives a move that stands still.
    axisRate = selectedOpenLoopRate(axisSlewRate) * std::atoi(argument.c_str()) / 100.0;
    return ok();
}

Reply Mount::moveNorth(const std::string& argument, double)
{
    return startMove(argument, motionDec, motionDecRate, slewRateDec, AxisMotion::Positive);
}

Reply Mount::moveSouth(const std::string& argument, double)
{
    return startMove(argument, motionDec, motionDecRate, slewRateDec, AxisMotion::Negative);
}

Reply Mount::moveEast(const std::string& argument, double)
{
    return startMove(argument, motionRa, motionRaRate, slewRateRa, AxisMotion::Positive);
}

Reply Mount::moveWest(const std::string& argument, double)
{
    return startMove(argument, motionRa, motionRaRate, slewRateRa, AxisMotion::Negative);
}

Reply Mount::stopDecAxis(const std::string&, double)
{
    motionDec = AxisMotion::Stopped;
    return ok();
}

Reply Mount::stopRaAxis(const std::string&, double)
{
    motionRa = AxisMotion::Stopped;
    return ok();
}

// Does nothing but answer OK when already parked. Otherwise it replaces a goto in progress and
// needs no alignment. The parked flag is set later, by advance() on arrival.
Reply Mount::startPark(const std::string&, double)
{
    if (!parked)
    {
        motionDec = motionRa = AxisMotion::Stopped;
        slew = SlewKind::Park;
    }
    return ok();
}

// Stores the current pointing as the park position without parking the mount. It is the inverse of
// parkRa(): at sidereal time 5 h and ra 3 h the hour angle is 2 h, so at sidereal time 7 h the
// park ra is 5 h.
Reply Mount::markPark(const std::string&, double now)
{
    parkHourAngle = wrapHours12(localSiderealHours(now) - ra);
    parkDec = dec;
    return ok();
}

// Reports the limit with one decimal; advance() does not consult it when moving the axes.
Reply Mount::getSoftLimitEast(const std::string&, double)
{
    return answer(fixed(softLimitEast, 1));
}

Reply Mount::getSoftLimitWest(const std::string&, double)
{
    return answer(fixed(softLimitWest, 1));
}

} // namespace vorksim
