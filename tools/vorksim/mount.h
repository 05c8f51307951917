#ifndef VORKSIM_MOUNT_H
#define VORKSIM_MOUNT_H

#include <array>
#include <string>

#include "controller/catalogue.h"

namespace vorksim
{

enum class Alignment
{
    NotAligned,
    Preliminary,
    Complete,
};

enum class TrackingMode
{
    Drift,
    Sidereal,
    Custom,
};

enum class SlewKind
{
    None,
    Goto,
    Park,
};

// Open-loop motion of one axis: declination positive to the north, right ascension positive to the east.
enum class AxisMotion
{
    Stopped,
    Positive,
    Negative,
};

enum class OpenLoopRate
{
    ViewVelocity,
    Slew,
};

struct Site
{
    std::string name;
    double longitude = 0; // degrees, east positive
    double latitude = 0;  // degrees, north positive
    double timezone = 0;  // hours, east of Greenwich positive
};

struct Reply
{
    enum class Kind
    {
        Answer,
        Error,   // a known command the controller refuses
        Unknown, // a command the controller does not know
    };
    std::string bytes; // terminator included
    Kind kind = Kind::Answer;
};

// The letter code of a well-formed command ("AGas", "SSo"), or "B1" for the mode-entry byte.
std::string commandCode(const std::string& command);

const char* alignmentName(Alignment alignment);
const char* trackingName(TrackingMode mode);
const char* slewName(SlewKind kind);

// The controller and the mount it drives. Time is passed in as seconds of a
// steady clock, so the motion can be checked without waiting.
class Mount
{
public:
    static constexpr int kSiteCount = 10;
    static constexpr std::array<double, 4> kViewVelocities{0.0083, 0.0667, 0.5, 1.0}; // degrees per second

    explicit Mount(double now);

    // Answers one well-formed command (see Framer) received at the given time.
    Reply execute(const std::string& command, double now);
    // Moves the mount on to the given time.
    void advance(double now);

    // Local time of the controller's clock, as seconds since 1970 on the local calendar.
    double clockSeconds(double now) const { return now + clockOffset_; }
    void setClock(double localSeconds, double now) { clockOffset_ = localSeconds - now; }
    double localSiderealHours(double now) const;

    std::string clockTimeText(double now) const;
    std::string clockDateText(double now) const;

    // Puts the mount at its park position, parked and not tracking (or releases it).
    void setParked(bool parked, double now);

    // Takes on a state kept earlier as it stood then: its clock and motion go on from there at now.
    void resumeFrom(const Mount& kept, double now);

    const Site& siteInUse() const { return sites[siteNumber]; }

    // Pointing, in hours and degrees.
    double ra = 0;
    double dec = 0;
    double targetRa = 0;
    double targetDec = 0;
    SlewKind slew = SlewKind::None;
    bool parked = false;
    double parkHourAngle = 0;
    double parkDec = 90;

    Alignment alignment = Alignment::NotAligned;
    std::string alignmentType = "Polar";
    std::string meridianAvoidance = "Lower";
    std::string epoch = "Now";

    TrackingMode tracking = TrackingMode::Drift;
    double offsetRa = 0;  // arc-seconds per second
    double offsetDec = 0; // arc-seconds per second

    OpenLoopRate openLoopRate = OpenLoopRate::ViewVelocity;
    int viewVelocity = 1;
    AxisMotion motionDec = AxisMotion::Stopped;
    AxisMotion motionRa = AxisMotion::Stopped;
    double motionDecRate = 0; // degrees per second of the moves in progress
    double motionRaRate = 0;

    double slewRateRa = 4.0; // degrees per second of each axis
    double slewRateDec = 4.0;

    std::array<Site, kSiteCount> sites;
    int siteNumber = 1;

    bool timeFormat24h = true;
    bool dateFormatDayFirst = true;
    bool clockSet = false;

    bool refraction = false;
    bool asyncUpdates = true;
    bool packetSequenceChecking = true;
    bool statusNotifications = true;

    std::string model = "VORK-SIM";
    std::string firmware = "1.0.0";
    std::string activeFault = "None";
    double softLimitEast = 15.0;
    double softLimitWest = -15.0;

private:
    using Handler = Reply (Mount::*)(const std::string& argument, double now);
    // The catalogue says what a command is and whether it takes an argument; the handler, what
    // this controller does with it.
    struct Handling
    {
        const Command* command;
        Handler handler;
    };
    static const Handling kHandlings[];

    double selectedOpenLoopRate(double axisSlewRate) const;
    double parkRa(double now) const;
    bool slewDistance(double now, double& raDegrees, double& decDegrees) const;

    Reply setAsyncUpdates(const std::string& argument, double);
    Reply disablePacketSequence(const std::string&, double);
    Reply disableStatusNotifications(const std::string&, double);
    Reply setAlignmentType(const std::string& argument, double);
    Reply getAlignmentType(const std::string&, double);
    Reply setMeridianAvoidance(const std::string& argument, double);
    Reply getMeridianAvoidance(const std::string&, double);
    Reply setEpoch(const std::string& argument, double);
    Reply getAtPark(const std::string&, double);
    Reply getAlignment(const std::string&, double);
    Reply getModel(const std::string&, double);
    Reply getFirmware(const std::string&, double);
    Reply getTopFault(const std::string&, double);
    Reply getTimeFormat(const std::string&, double);
    Reply getDateFormat(const std::string&, double);
    Reply getClockSet(const std::string&, double);
    Reply setTime(const std::string& argument, double now);
    Reply setDate(const std::string& argument, double now);
    Reply getTime(const std::string&, double now);
    Reply getDate(const std::string&, double now);
    Reply getSiteInUse(const std::string&, double);
    Reply getSiteName(const std::string& argument, double);
    Reply getSiteLongitude(const std::string& argument, double);
    Reply getSiteLatitude(const std::string& argument, double);
    Reply getSiteTimezone(const std::string& argument, double);
    Reply setSiteLongitude(const std::string& argument, double);
    Reply setSiteLatitude(const std::string& argument, double);
    Reply setSiteTimezone(const std::string& argument, double);
    Reply getRa(const std::string&, double);
    Reply getDec(const std::string&, double);
    Reply setTargetRa(const std::string& argument, double);
    Reply setTargetDec(const std::string& argument, double);
    Reply startGoto(const std::string&, double);
    Reply getGotoRemaining(const std::string&, double now);
    Reply calibrateOnTarget(const std::string&, double);
    Reply alignOnTarget(const std::string&, double);
    Reply alignFromLastPosition(const std::string&, double);
    Reply abortMotion(const std::string&, double);
    Reply getRefraction(const std::string&, double);
    Reply setRefraction(const std::string& argument, double);
    Reply setTracking(const std::string& argument, double);
    Reply setOffsetRa(const std::string& argument, double);
    Reply setOffsetDec(const std::string& argument, double);
    Reply getTracking(const std::string&, double);
    Reply getOffsetRa(const std::string&, double);
    Reply getOffsetDec(const std::string&, double);
    Reply selectSlewRate(const std::string&, double);
    Reply clearSlewRate(const std::string&, double);
    Reply selectViewVelocity(const std::string& argument, double);
    Reply moveNorth(const std::string& argument, double);
    Reply moveSouth(const std::string& argument, double);
    Reply moveEast(const std::string& argument, double);
    Reply moveWest(const std::string& argument, double);
    Reply stopDecAxis(const std::string&, double);
    Reply stopRaAxis(const std::string&, double);
    Reply startPark(const std::string&, double);
    Reply markPark(const std::string&, double now);
    Reply getSoftLimitEast(const std::string&, double);
    Reply getSoftLimitWest(const std::string&, double);

    Reply startMove(const std::string& argument, AxisMotion& axis, double& axisRate, double axisSlewRate,
                    AxisMotion direction);
    Reply siteText(const std::string& argument, std::string (*format)(const Site&));
    Reply setSiteField(const std::string& argument, bool (*apply)(const std::string& value, Site& site));
    Reply setOffset(const std::string& argument, double& offset);

    double clockOffset_ = 0;
    double lastUpdate_ = 0;
};

} // namespace vorksim

#endif
