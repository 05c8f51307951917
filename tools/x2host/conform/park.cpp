#include "conform/conformance.h"

#include <algorithm>
#include <cmath>

#include "astro.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/unparkinterface.h"
#include "slewtointerface.h"
#include "trackingratesinterface.h"

namespace conform
{
void Conformance::parkChecks()
{
    category = CategoryId::park;
    if (!parkInterface && !unparkInterface)
    {
        notOffered(CheckId::parkOffered, "ParkInterface or UnparkInterface");
        return;
    }
    SimulatorStatus mount;
    if (parkInterface)
    {
        const bool parkedBefore = timed("isParked", standard, [&] { return parkInterface->isParked(); });
        if (status(mount))
            result(CheckId::parkState, parkedBefore == mount.flag("parked"),
                   std::string("isParked ") + (parkedBefore ? "true" : "false") + ", simulator parked " +
                       mount.text("parked"));
    }
    std::string why;
    if (!parkInterface)
        notOffered(CheckId::park, "ParkInterface");
    else if (!unparkInterface && !found.parked && !simulator)
        notApplicable(CheckId::park, "UnparkInterface is not offered: a park could not be undone");
    else if (needsMotion(CheckId::parkCompletes, "parking moves the mount"))
        park();
    if (!unparkInterface)
        notOffered(CheckId::unparkCompletes, "UnparkInterface");
    else if (needsMotion(CheckId::unparkCompletes, "unparking moves the mount"))
        unpark();
}

void Conformance::park()
{
    std::string why;
    SimulatorStatus mount;
    const double azimuth = 180, altitude = 30;
    const int started = timed("startPark", standard, [&] { return parkInterface->startPark(azimuth, altitude); });
    noteChanged("park: parked");
    const auto parkStart = Clock::now();
    const bool completed =
        started == SB_OK &&
        waitUntilComplete(
            "isCompletePark", [&](bool& complete) { return parkInterface->isCompletePark(complete); }, why);
    const double took = secondsSince(parkStart);
    const int ended = timed("endPark", fast, [&] { return parkInterface->endPark(); });
    const bool parked = timed("isParked", standard, [&] { return parkInterface->isParked(); });
    std::string reason = "startPark " + codeText(started) +
                         (completed ? ", complete after " + fixed(took, 1) + " s" : ", " + why) + ", endPark " +
                         codeText(ended) + ", isParked " + (parked ? "true" : "false");
    bool passed = started == SB_OK && completed && ended == SB_OK && parked;
    if (status(mount))
    {
        passed = passed && mount.flag("parked");
        reason += "; simulator parked " + mount.text("parked") + ", tracking " + mount.text("tracking");
    }
    result(CheckId::parkCompletes, passed, reason);

    if (slewTo && parked)
    {
        Position here;
        position(here, why);
        const Position away = {wrapHours(here.ra + 2), here.dec > 0 ? here.dec - 20 : here.dec + 20};
        const int code = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(away.ra, away.dec); });
        bool reportedComplete = false;
        if (code == SB_OK)
        {
            // Long enough for a plug-in that waits before it first asks the controller.
            const auto until = Clock::now() + std::chrono::seconds(4);
            while (!reportedComplete && Clock::now() < until)
            {
                bool complete = false;
                if (timed("isCompleteSlewTo", standard, [&] { return slewTo->isCompleteSlewTo(complete); }) != SB_OK)
                    break;
                reportedComplete = complete;
                sleepSeconds(0.25);
            }
            watched("endSlewTo", [&] { return slewTo->endSlewTo(); });
        }
        const bool stillParked =
            status(mount) ? mount.flag("parked") : watched("isParked", [&] { return parkInterface->isParked(); });
        result(CheckId::slewWhileParkedStays, stillParked,
               std::string("parked afterwards ") + (stillParked ? "yes" : "no"));
        // Complete means arrived: a goto reported complete away from its target is a failure.
        std::string ended;
        Position after;
        if (reportedComplete && position(after, why))
            ended = ", " + fixed(astro::separation(after.ra, after.dec, away.ra, away.dec), 1) +
                    "° from its target (tolerance " + fixed(arrivalToleranceDegrees * 3600, 0) + "\")";
        result(CheckId::slewWhileParkedRefused, code != SB_OK || !reportedComplete,
               "startSlewTo " + codeText(code) +
                   (code == SB_OK ? std::string(", isCompleteSlewTo ") +
                                        (reportedComplete ? "reported it complete" : "never reported it complete")
                                  : "") +
                   ended);
    }
}

void Conformance::unpark()
{
    std::string why;
    SimulatorStatus mount;
    const int unparkStarted = timed("startUnpark", standard, [&] { return unparkInterface->startUnpark(); });
    const auto unparkStart = Clock::now();
    const bool unparked =
        unparkStarted == SB_OK &&
        waitUntilComplete(
            "isCompleteUnpark", [&](bool& complete) { return unparkInterface->isCompleteUnpark(complete); }, why);
    const double unparkTook = secondsSince(unparkStart);
    const int unparkEnded = timed("endUnpark", fast, [&] { return unparkInterface->endUnpark(); });
    noteChanged("park: unparked");
    const bool parkedAfter = parkInterface && timed("isParked", standard, [&] { return parkInterface->isParked(); });
    std::string reason = "startUnpark " + codeText(unparkStarted) +
                         (unparked ? ", complete after " + fixed(unparkTook, 1) + " s" : ", " + why) + ", endUnpark " +
                         codeText(unparkEnded) +
                         (parkInterface ? std::string(", isParked ") + (parkedAfter ? "true" : "false") : "");
    bool passed = unparkStarted == SB_OK && unparked && unparkEnded == SB_OK && !parkedAfter;
    if (status(mount))
    {
        passed = passed && !mount.flag("parked");
        reason += "; simulator parked " + mount.text("parked");
    }
    result(CheckId::unparkCompletes, passed, reason);
    if (trackingRates)
    {
        bool on = false;
        double ra = 0, dec = 0;
        const int read = timed("trackingRates", standard, [&] { return trackingRates->trackingRates(on, ra, dec); });
        reason = std::string("trackingRates ") + codeText(read) + ", tracking " + (on ? "on" : "off");
        passed = read == SB_OK && on;
        if (status(mount))
        {
            passed = passed && mount.text("tracking") != "Drift";
            reason += "; simulator " + mount.text("tracking");
        }
        result(CheckId::trackingAfterUnpark, passed, reason);
    }
}

// A parked mount found on a real port is unparked for the motion checks and parked again at the end.
void Conformance::unparkQuietly()
{
    if (!unparkInterface)
        return;
    std::string why;
    if (watched("startUnpark", [&] { return unparkInterface->startUnpark(); }) == SB_OK)
    {
        noteChanged("park: unparked for the run");
        waitUntilComplete(
            "isCompleteUnpark", [&](bool& complete) { return unparkInterface->isCompleteUnpark(complete); }, why);
    }
    watched("endUnpark", [&] { return unparkInterface->endUnpark(); });
}

void Conformance::takeFound()
{
    found.positionRead = watched("raDec", [&] { return driver.raDec(found.where.ra, found.where.dec); }) == SB_OK;
    found.parked = parkInterface && watched("isParked", [&] { return parkInterface->isParked(); });
    found.trackingRead =
        trackingRates &&
        watched("trackingRates", [&]
                { return trackingRates->trackingRates(found.tracking, found.trackingRa, found.trackingDec); }) == SB_OK;
}

// Position, tracking and park as they were found, whatever interfaces the plug-in offers; each
// is read back and reported as it then is.
void Conformance::restore()
{
    std::string why;
    Position now;
    const bool read = found.positionRead && position(now, why);
    const double away = read ? astro::separation(now.ra, now.dec, found.where.ra, found.where.dec) : 0;
    if (read && away > arrivalToleranceDegrees && !found.parked)
    {
        if (slewTo && motion)
        {
            const int code =
                watched("startSlewTo", [&] { return slewTo->startSlewTo(found.where.ra, found.where.dec); });
            const bool arrived =
                code == SB_OK &&
                waitUntilComplete(
                    "isCompleteSlewTo", [&](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, why);
            watched("endSlewTo", [&] { return slewTo->endSlewTo(); });
            Position back;
            const bool readBack = position(back, why);
            noteRestored(
                "position: a goto back to where the mount was found (startSlewTo " + codeText(code) +
                (arrived ? "" : ", " + why) +
                (readBack ? ", now " +
                                fixed(astro::separation(back.ra, back.dec, found.where.ra, found.where.dec) * 3600, 1) +
                                "\" from it)"
                          : ", " + why + ")"));
        }
        else
            noteRestored("position not restored: " + fixed(away, 2) + "° from where the mount was found, and " +
                         (slewTo ? "motion is not allowed" : "SlewToInterface is not offered"));
    }
    if (found.trackingRead)
    {
        auto asFound = [&](bool on, double ra, double dec)
        {
            return on == found.tracking &&
                   (!on || (std::fabs(ra - found.trackingRa) < 1e-9 && std::fabs(dec - found.trackingDec) < 1e-9));
        };
        bool on = false;
        double ra = 0, dec = 0;
        // Only a tracking that differs is set: a parked mount found not tracking is not made to track.
        auto read = [&] { return watched("trackingRates", [&] { return trackingRates->trackingRates(on, ra, dec); }); };
        if (read() == SB_OK && !asFound(on, ra, dec))
        {
            const int code =
                found.tracking
                    ? watched(
                          "setTrackingRates", [&]
                          { return trackingRates->setTrackingRates(true, false, found.trackingRa, found.trackingDec); })
                    : watched("trackingOff", [&] { return trackingRates->trackingOff(); });
            const int readBack = read();
            noteRestored(std::string("tracking: ") + (found.tracking ? "on" : "off") + " as found (" + codeText(code) +
                         "; reads back " + codeText(readBack) + ", " +
                         (asFound(on, ra, dec) ? "as found" : "not as found") + ")");
        }
        else if (std::find_if(report.changed.begin(), report.changed.end(),
                              [](const std::string& change)
                              { return change.rfind("tracking", 0) == 0; }) != report.changed.end())
            noteRestored(std::string("tracking: ") + (found.tracking ? "on" : "off") +
                         " as found (the checks ended so)");
    }
    if (found.parked && parkInterface && !watched("isParked", [&] { return parkInterface->isParked(); }))
    {
        const int code = watched("startPark", [&] { return parkInterface->startPark(180, 30); });
        if (code == SB_OK)
            waitUntilComplete(
                "isCompletePark", [&](bool& complete) { return parkInterface->isCompletePark(complete); }, why);
        watched("endPark", [&] { return parkInterface->endPark(); });
        noteRestored(std::string("park: parked again as found (startPark ") + codeText(code) + ", isParked " +
                     (watched("isParked", [&] { return parkInterface->isParked(); }) ? "true" : "false") + ")");
    }
}
} // namespace conform
