#ifndef X2HOST_FACADE_H
#define X2HOST_FACADE_H

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"

struct Site
{
    double latitude = 0;      // degrees, north positive
    double eastLongitude = 0; // degrees, east positive
    double timeZone = 0;      // hours east of Greenwich, without daylight saving
    double elevation = 0;     // metres
    // Which were given (options or the settings file); the others are defaults nobody chose.
    bool latitudeGiven = false;
    bool longitudeGiven = false;
    bool timeZoneGiven = false;
};

// Time, site and coordinates for the driver. The host's longitude is counted positive to the
// west, as the application itself does; Site keeps it east positive.
class HostFacade : public TheSkyXFacadeForDriversInterface
{
public:
    using Clock = std::function<double()>; // seconds since 1970-01-01 UTC

    HostFacade(const Site& site, std::string configFolder, std::vector<std::string> dialogFolders,
               Clock clock = systemClock);

    static double systemClock();
    // A facade of the same site, folders and clock, for another driver.
    HostFacade* another() const { return new HostFacade(site, configPath, uiFolders, now); }

    void version(char* pszOut, const int& nOutMaxSize) const override;
    int build() const override;
    double latitude() const override { return site.latitude; }
    double longitude() const override { return -site.eastLongitude; }
    double timeZone() const override { return site.timeZone; }
    double elevation() const override { return site.elevation; }
    double julianDate() const override;
    double lst() const override;
    double hourAngle(const double& dRAIn) const override;
    int localDateTime(int& yy, int& mm, int& dd, int& h, int& min, double& sec, int& nIsDST) const override;
    int utInISO8601(char* pszOut, const int& nOutMaxSize) const override;
    int localDateTime(char* pszOut, const int& nOutMaxSize) const override;
    int removeRefraction(double& dRa, double& dDec) const override;
    int addRefraction(double& dRa, double& dDec) const override;
    int EqNowToJ2K(double& dRa, double& dDec) const override;
    int EqToHz(const double& dRa, const double& dDec, double& dAz, double& dAlt) const override;
    int HzToEq(const double& dAz, const double& dAlt, double& dRa, double& dDec) const override;
    void pathToWriteConfigFilesTo(char* pszOut, const int& nOutMaxSize) const override;
    int doCommand(const int& command, void* pIn, void* pOut) const override;

    const Site& siteInUse() const { return site; }
    // Whether the site's zone is the computer's now, the only zone whose daylight-saving rules are known.
    bool knowsSiteZoneRules() const;

    // What the next dialog delivers while it runs, and whether it is closed with OK.
    void setNextDialogEvents(std::vector<std::string> events, bool accept = true);
    // The dialog of the last run, kept after the driver released it.
    const HeadlessDialog* lastDialog() const { return finishedDialog.get(); }
    const HeadlessDialog* openDialog() const { return activeDialog.get(); }

private:
    tm siteCivilTime(time_t utc, bool& daylightSaving) const;
    bool siteZoneIsComputers(time_t utc, long& computerOffset) const;
    void formatNow(bool utc, const char* format, char* pszOut, int nOutMaxSize) const;

    Site site;
    std::string configPath;
    std::vector<std::string> uiFolders;
    Clock now;
    std::vector<std::string> nextEvents;
    bool nextAccept = true;
    mutable std::unique_ptr<HeadlessDialog> activeDialog;
    mutable std::unique_ptr<HeadlessDialog> finishedDialog;
};

#endif
