/*
 * Derives Julian date, sidereal time, civil time and coordinate conversions from one injected
 * clock and one fixed site, and hands dialogs to the driver. Nothing is cached: julianDate reads
 * the clock anew, lst builds on it, and hourAngle, EqToHz and HzToEq build on lst. Civil times go
 * through siteCivilTime, which borrows the computer's daylight-saving rules when the zones agree.
 * A dialog is created by one doCommand call and released by another, and stays readable by the
 * host afterwards.
 */
#include "facade.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "astro.h"
#include "licensedinterfaces/sberrorx.h"
#include "controller/bounded_copy.h"
#include "text.h"

namespace
{
// Splits with floor, not a cast, so the fraction stays in 0 up to 1 even before 1970: -0.25 gives
// whole -1 and fraction 0.75.
void splitSeconds(double unixSeconds, time_t& whole, double& fraction)
{
    const double floorSeconds = std::floor(unixSeconds);
    whole = static_cast<time_t>(floorSeconds);
    fraction = unixSeconds - floorSeconds;
}
} // namespace

// The clock passed here is the source of the facade's times, so a fixed function in place of
// systemClock makes times and coordinates repeatable.
HostFacade::HostFacade(const Site& site, std::string configFolder, std::vector<std::string> dialogFolders, Clock clock)
    : site(site), configPath(std::move(configFolder)), uiFolders(std::move(dialogFolders)), now(std::move(clock))
{
}

double HostFacade::systemClock()
{
    timeval time;
    gettimeofday(&time, nullptr);
    return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6;
}

void HostFacade::version(char* pszOut, const int& nOutMaxSize) const
{
    copyBounded("x2host 1.0", pszOut, nOutMaxSize);
}

int HostFacade::build() const
{
    return 1;
}

double HostFacade::julianDate() const
{
    return astro::julianDayFromUnixSeconds(now());
}

// The site is held east positive, the sign passed on here; longitude() negates it for the driver.
double HostFacade::lst() const
{
    return astro::localSiderealHours(julianDate(), site.eastLongitude);
}

double HostFacade::hourAngle(const double& dRAIn) const
{
    return astro::hourAngleHours(lst(), dRAIn);
}

// The parts are in the site's civil time, daylight saving included when nIsDST is 1. The fraction
// split off before the calendar conversion is added back to the seconds, so sec can be 59.75.
int HostFacade::localDateTime(int& yy, int& mm, int& dd, int& h, int& min, double& sec, int& nIsDST) const
{
    time_t whole;
    double fraction;
    splitSeconds(now(), whole, fraction);
    bool daylightSaving = false;
    const tm local = siteCivilTime(whole, daylightSaving);
    yy = local.tm_year + 1900;
    mm = local.tm_mon + 1;
    dd = local.tm_mday;
    h = local.tm_hour;
    min = local.tm_min;
    sec = local.tm_sec + fraction;
    nIsDST = daylightSaving ? 1 : 0;
    return SB_OK;
}

// The computer's daylight-saving rules are known only for its own zone; computerOffset is the
// computer's offset from UTC then, daylight saving included.
bool HostFacade::siteZoneIsComputers(time_t utc, long& computerOffset) const
{
    tm computer{};
    localtime_r(&utc, &computer);
    // tm_gmtoff already includes daylight saving, so an hour comes off before the comparison with
    // the site's standard zone. With a site at -5 and a computer at -14400 s in summer, -14400 -
    // 3600 = -18000 = -5 * 3600, so the zones match.
    computerOffset = computer.tm_gmtoff;
    const long computerStandardOffset = computer.tm_gmtoff - (computer.tm_isdst > 0 ? 3600 : 0);
    return std::lround(site.timeZone * 3600) == computerStandardOffset;
}

bool HostFacade::knowsSiteZoneRules() const
{
    long computerOffset = 0;
    return siteZoneIsComputers(static_cast<time_t>(std::floor(now())), computerOffset);
}

// UTC plus the site's zone, and its daylight saving when the site's zone is the computer's.
tm HostFacade::siteCivilTime(time_t utc, bool& daylightSaving) const
{
    long computerOffset = 0;
    const bool computersZone = siteZoneIsComputers(utc, computerOffset);
    const long standardOffset = std::lround(site.timeZone * 3600);
    // When the zones match, an offset other than the standard one can only come from daylight
    // saving. In another zone the flag stays false and plain standard time is used.
    daylightSaving = computersZone && computerOffset != standardOffset;
    // The offset is added first and gmtime_r then breaks the sum down, so the computer's own zone
    // is not applied a second time.
    const time_t shifted = utc + (computersZone ? computerOffset : standardOffset);
    tm civil{};
    gmtime_r(&shifted, &civil);
    return civil;
}

// The clock's whole second as text, in UTC or the site's civil time.
void HostFacade::formatNow(bool utc, const char* format, char* pszOut, int nOutMaxSize) const
{
    time_t whole;
    double fraction;
    splitSeconds(now(), whole, fraction);
    tm broken{};
    bool daylightSaving = false;
    if (utc)
        gmtime_r(&whole, &broken);
    else
        broken = siteCivilTime(whole, daylightSaving);
    char text[64];
    std::strftime(text, sizeof text, format, &broken);
    copyBounded(text, pszOut, nOutMaxSize);
}

int HostFacade::utInISO8601(char* pszOut, const int& nOutMaxSize) const
{
    formatNow(true, "%Y-%m-%dT%H:%M:%SZ", pszOut, nOutMaxSize);
    return SB_OK;
}

int HostFacade::localDateTime(char* pszOut, const int& nOutMaxSize) const
{
    formatNow(false, "%Y-%m-%d %H:%M:%S", pszOut, nOutMaxSize);
    return SB_OK;
}

int HostFacade::removeRefraction(double&, double&) const
{
    return ERR_COMMANDNOTSUPPORTED;
}

int HostFacade::addRefraction(double&, double&) const
{
    return ERR_COMMANDNOTSUPPORTED;
}

int HostFacade::EqNowToJ2K(double&, double&) const
{
    return ERR_COMMANDNOTSUPPORTED;
}

int HostFacade::EqToHz(const double& dRa, const double& dDec, double& dAz, double& dAlt) const
{
    const astro::Horizontal horizontal = astro::equatorialToHorizontal({dRa, dDec}, site.latitude, lst());
    dAz = horizontal.azimuth;
    dAlt = horizontal.altitude;
    return SB_OK;
}

int HostFacade::HzToEq(const double& dAz, const double& dAlt, double& dRa, double& dDec) const
{
    // The finite checks are needed besides the range check, because a NaN altitude passes both
    // comparisons. On refusal dRa and dDec keep their old values.
    if (!std::isfinite(dAz) || !std::isfinite(dAlt) || dAlt < -90 || dAlt > 90)
        return ERR_CMDFAILED;
    const astro::Equatorial equatorial = astro::horizontalToEquatorial({dAz, dAlt}, site.latitude, lst());
    dRa = equatorial.rightAscensionHours;
    dDec = equatorial.declination;
    return SB_OK;
}

void HostFacade::pathToWriteConfigFilesTo(char* pszOut, const int& nOutMaxSize) const
{
    copyBounded(configPath, pszOut, nOutMaxSize);
}

// The events and the answer stay in force for later dialogs too, until the next call here replaces
// them; doCommand only reads them.
void HostFacade::setNextDialogEvents(std::vector<std::string> events, bool accept)
{
    nextEvents = std::move(events);
    nextAccept = accept;
}

int HostFacade::doCommand(const int& command, void* pIn, void* pOut) const
{
    switch (command)
    {
    case GET_X2UI:
    {
        if (!pOut)
            return ERR_POINTER;
        // The facade owns the dialog and the driver gets a bare pointer. Asking for another dialog
        // before releasing this one destroys it and leaves the earlier pointer dangling.
        activeDialog = std::make_unique<HeadlessDialog>(uiFolders, static_cast<X2GUIEventInterface*>(pIn));
        activeDialog->queueEvents(nextEvents);
        activeDialog->setAccept(nextAccept);
        *static_cast<X2GUIInterface**>(pOut) = activeDialog.get();
        return SB_OK;
    }
    case UNGET_X2UI:
    {
        if (!pOut)
            return ERR_POINTER;
        X2GUIInterface** dialog = static_cast<X2GUIInterface**>(pOut);
        // Only the dialog now open is kept, replacing the one kept from the run before. The
        // caller's pointer is cleared either way, so it can't be used after release.
        if (*dialog && *dialog == activeDialog.get())
            finishedDialog = std::move(activeDialog);
        *dialog = nullptr;
        return SB_OK;
    }
    default:
        return ERR_COMMANDNOTSUPPORTED;
    }
}
