/*
 * Checks parking and unparking, each as a start, a wait for completion and an end, after which
 * isParked and, where there is one, the simulator must agree. parkChecks decides which of the two
 * can run and calls park before unpark, so that the unpark has a parked mount to work on. While
 * the mount is parked, park also tries a goto, which must neither unpark it nor be reported
 * complete. unparkQuietly makes the same unpark calls without recording a result.
 */
#include "conform/conformance.h"

#include <algorithm>
#include <cmath>

#include "astro.h"
#include "facade.h"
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
        // Only the simulator can confirm what isParked says, so without it parkState gets no
        // result.
        if (status(mount))
            result(CheckId::parkState, parkedBefore == mount.flag("parked"),
                   std::string("isParked ") + (parkedBefore ? "true" : "false") + ", simulator parked " +
                       mount.text("parked"));
    }
    std::string why;
    // Without UnparkInterface a park is skipped only on a mount that was found unparked and has no
    // simulator. One found parked is merely put back as it was.
    if (!parkInterface)
        notOffered(CheckId::park, "ParkInterface");
    else if (!unparkInterface && !found.parked && !simulator)
        notApplicable(CheckId::park, "UnparkInterface is not offered: a park could not be undone");
    else if (needsMotion(CheckId::parkCompletes, "parking moves the mount"))
        park();
    // Follows the park, whose end state it starts from. It runs even if ParkInterface is missing
    // or the park was skipped.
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
    // Without DriverSlewsToParkPositionInterface a plug-in parks where the mount stands: the host
    // slews it to the park position first.
    std::string slewed;
    Position parkPosition;
    // The terms are tested in order, so HzToEq fills parkPosition only if the host has to slew and
    // can. parkPosition is therefore used below only under hostSlews.
    const bool hostSlews =
        !driverSlewsToPark && slewTo && facade.HzToEq(azimuth, altitude, parkPosition.ra, parkPosition.dec) == SB_OK;
    if (hostSlews)
    {
        const int code =
            timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(parkPosition.ra, parkPosition.dec); });
        if (code == SB_OK)
            noteChanged("position: gotos");
        const bool arrived =
            code == SB_OK &&
            waitUntilComplete(
                "isCompleteSlewTo", [&](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, why);
        // Closes the goto whether it arrived, failed or was refused, before startPark is called.
        watched("endSlewTo", [&] { return slewTo->endSlewTo(); });
        slewed = "slewed to the park position first, as the host does (startSlewTo " + codeText(code) +
                 (arrived || code != SB_OK ? "" : ", " + why) + "); ";
    }
    else if (!driverSlewsToPark)
        slewed = "parked where it stood (SlewToInterface is not offered to slew to the park position); ";
    // Sent even if the slew before it failed; the text in slewed then shows what happened.
    const int started = timed("startPark", standard, [&] { return parkInterface->startPark(azimuth, altitude); });
    noteChanged("park: parked");
    const auto parkStart = Clock::now();
    // A refused startPark is not waited for.
    const bool completed =
        started == SB_OK &&
        waitUntilComplete(
            "isCompletePark", [&](bool& complete) { return parkInterface->isCompletePark(complete); }, why);
    const double took = secondsSince(parkStart);
    const int ended = timed("endPark", fast, [&] { return parkInterface->endPark(); });
    const bool parked = timed("isParked", standard, [&] { return parkInterface->isParked(); });
    std::string reason = slewed + "startPark " + codeText(started) +
                         (completed ? ", complete after " + fixed(took, 1) + " s" : ", " + why) + ", endPark " +
                         codeText(ended) + ", isParked " + (parked ? "true" : "false");
    Position parkedAt;
    // For the report only: the distance does not touch passed. Below 0.1° it is shown in arc
    // seconds, so 0.05° reads 180.0" and 0.25° reads 0.25°.
    if (hostSlews && position(parkedAt, why))
    {
        const double away = astro::separation(parkedAt.ra, parkedAt.dec, parkPosition.ra, parkPosition.dec);
        reason +=
            ", now " + (away < 0.1 ? fixed(away * 3600, 1) + "\"" : fixed(away, 2) + "°") + " from the park position";
    }
    bool passed = started == SB_OK && completed && ended == SB_OK && parked;
    if (status(mount))
    {
        // The simulator can only take the pass away: a plug-in that says it is parked fails if the
        // simulator is not.
        passed = passed && mount.flag("parked");
        reason += "; simulator parked " + mount.text("parked") + ", tracking " + mount.text("tracking");
    }
    result(CheckId::parkCompletes, passed, reason);

    // Needs a mount that says it is parked; otherwise the goto would be an ordinary one and show
    // nothing.
    if (slewTo && parked)
    {
        Position here;
        position(here, why);
        // Two hours and 20° away, far outside any arrival tolerance. The declination goes down
        // from above zero and up from the rest, 80° to 60° and -80° to -60°, so it cannot pass a
        // pole.
        const Position away = {wrapHours(here.ra + 2), here.dec > 0 ? here.dec - 20 : here.dec + 20};
        const int code = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(away.ra, away.dec); });
        bool reportedComplete = false;
        if (code == SB_OK)
        {
            // Long enough for a plug-in that waits before it first asks the controller.
            const auto until = Clock::now() + std::chrono::seconds(4);
            // Asks about every 0.25 s for up to 4 s. An error code ends the loop with
            // reportedComplete still false, which counts as a refusal.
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
        // The simulator's word is taken over the plug-in's where there is one.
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
        // Two answers pass: an error from startSlewTo, or an accepted goto that is not reported
        // complete within the wait.
        result(CheckId::slewWhileParkedRefused, code != SB_OK || !reportedComplete,
               "startSlewTo " + codeText(code) +
                   (code == SB_OK ? std::string(", isCompleteSlewTo ") +
                                        (reportedComplete ? "reported it complete" : "never reported it complete")
                                  : "") +
                   ended);
    }
}

// Expects UnparkInterface to be present, as parkChecks has made sure; ParkInterface and
// TrackingRatesInterface are optional and only add to what is checked.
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
    // Called after a failed start or wait as well, and its own code counts towards the result.
    const int unparkEnded = timed("endUnpark", fast, [&] { return unparkInterface->endUnpark(); });
    noteChanged("park: unparked");
    // False without ParkInterface, so the pass then rests on the three codes and on the simulator.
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
        // Only the on flag is judged; the two rates are read because the call returns them.
        passed = read == SB_OK && on;
        if (status(mount))
        {
            // The simulator names a tracking state, and any but Drift agrees with tracking being
            // on.
            passed = passed && mount.text("tracking") != "Drift";
            reason += "; simulator " + mount.text("tracking");
        }
        result(CheckId::trackingAfterUnpark, passed, reason);
    }
}

// A parked mount found on a real port is unparked for the motion checks and parked again at the end.
void Conformance::unparkQuietly()
{
    // Without UnparkInterface the mount stays as it is, and nothing is noted as changed.
    if (!unparkInterface)
        return;
    std::string why;
    // The change is noted once the start is accepted, before the wait, so it is on record even if
    // the unpark does not complete.
    if (watched("startUnpark", [&] { return unparkInterface->startUnpark(); }) == SB_OK)
    {
        noteChanged("park: unparked for the run");
        waitUntilComplete(
            "isCompleteUnpark", [&](bool& complete) { return unparkInterface->isCompleteUnpark(complete); }, why);
    }
    // Called even if startUnpark was refused, and its code is not looked at.
    watched("endUnpark", [&] { return unparkInterface->endUnpark(); });
}

} // namespace conform
