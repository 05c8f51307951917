#ifndef X2HOST_DOCTOR_DOCTOR_H
#define X2HOST_DOCTOR_DOCTOR_H

#include <string>
#include <vector>

#include "astro.h"
#include "doctor/controller_line.h"

class HostFacade;
class PosixSerialPort;
struct Site;

// x2host doctor: a read-only look at a VORK controller for a user whose mount does not behave.
namespace doctor
{
enum class Verdict
{
    ok,
    differs,
    failed,
    // Nothing to compare with: the row shows what the controller holds.
    unjudged
};

const char* verdictName(Verdict verdict);

// The settings dialog's buttons a row may point to (ui/VORK.ui).
constexpr const char* kSendSiteButton = "Send TheSkyX site to controller";
constexpr const char* kSetClockButton = "Set controller clock from computer";

struct Row
{
    std::string name;
    Verdict verdict = Verdict::ok;
    std::string detail;
    std::vector<Exchange> exchanges;
};

struct Report
{
    std::string port;
    std::string traceFile;
    std::vector<Row> rows;

    int count(Verdict verdict) const;
    // Nothing differs and nothing failed; unjudged rows do not count against it.
    bool passes() const { return count(Verdict::differs) == 0 && count(Verdict::failed) == 0; }
};

struct Judgement
{
    Verdict verdict = Verdict::ok;
    std::string detail;
};

// The local time TheSkyX gives the driver, and what is known of daylight saving at the site.
struct ComputerTime
{
    astro::CivilTime local;
    double zoneHours;
    bool zoneGiven;
    // The site's zone is the computer's, so its daylight-saving rules are known.
    bool zoneRulesKnown;
    // Those rules put the site in daylight saving now: local is an hour ahead of standard time.
    bool daylightSaving;
};

// The controller keeps standard time: ok when its clock is the site's standard time.
Judgement judgeClock(const astro::CivilTime& controller, const ComputerTime& computer);

struct ControllerSite
{
    int number;
    std::string name;
    double latitude;
    double eastLongitude;
    double timeZone;
};

struct SiteJudgement : Judgement
{
    // The longitude or the zone differs, so the sidereal time does too.
    bool affectsSiderealTime = false;
};

// Compared only with a site someone gave: latitude, longitude and time zone, each from an option
// or the settings file.
SiteJudgement judgeSite(const ControllerSite& controller, const Site& given);
bool siteGiven(const Site& site);

// The sidereal times of the controller's clock and site and of the computer's clock and the site given.
Judgement judgeSiderealTime(double controllerHours, double computerHours, const Site& given, bool clockDiffers,
                            bool siteAffectsSiderealTime);

// Opens the port as the driver does, enters the command mode and sends queries only: nothing
// that sets, moves, parks or tracks, and not the link's configuration. The computer's time and
// the site to compare with come from the facade. A port another program holds is not opened.
Report examine(PosixSerialPort& port, const std::string& portName, const HostFacade& facade);

std::string renderText(const Report& report);
std::string renderJson(const Report& report);
} // namespace doctor

#endif
