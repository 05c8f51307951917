/*
 * Remembers how the mount was when first linked and puts it back at the end of the run. readMount
 * takes one reading, and confirmedReading repeats it until two in a row agree. takeFound stores
 * that state and whether it was confirmed; noteUnlinkChanges and restore compare the mount with it
 * later, so it must run before them. differences is the common yardstick for what counts as the
 * same state. Restoring goes position, tracking, park, and judges success by what the mount reads
 * back rather than by the code of the command.
 */
#include "conform/conformance.h"

#include <algorithm>
#include <cmath>

#include "astro.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "slewtointerface.h"
#include "trackingratesinterface.h"

namespace
{
// Shared by confirmedReading and the tracking part of restore. With 5 readings there are at most 4
// pauses, so a mount that never settles costs about 2 seconds plus the time of the calls.
constexpr double readingPauseSeconds = 0.5;
constexpr int mostReadings = 5;
} // namespace

namespace conform
{
// Takes a single reading without judging it. An interface that is not offered leaves its part
// false: parked is false without a park interface, and trackingRead is false without tracking
// rates, which keeps later steps from using rates that were never read.
MountState Conformance::readMount()
{
    MountState state;
    state.positionRead = watched("raDec", [&] { return driver.raDec(state.where.ra, state.where.dec); }) == SB_OK;
    state.parked = parkInterface && watched("isParked", [&] { return parkInterface->isParked(); });
    state.trackingRead =
        trackingRates &&
        watched("trackingRates", [&]
                { return trackingRates->trackingRates(state.tracking, state.trackingRa, state.trackingDec); }) == SB_OK;
    return state;
}

// Returns true once two neighbouring readings agree. Each reading is compared with the one just
// before it, not with the first, so a stale first answer does not spoil the rest: for A, B, B it
// returns true after the third. On either outcome state holds the last reading and first the very
// first.
bool Conformance::confirmedReading(MountState& state, MountState& first)
{
    first = state = readMount();
    for (int reading = 1; reading < mostReadings; ++reading)
    {
        sleepSeconds(readingPauseSeconds);
        const MountState next = readMount();
        const bool agree = differences(state, next).empty();
        state = next;
        if (agree)
            return true;
    }
    return false;
}

// Lists what changed from before to after, worded by the later state, and returns an empty string
// when they match. Values are compared only when both readings succeeded; if just one did, the
// change in readability is itself the difference. If neither did, that part counts as equal.
std::string Conformance::differences(const MountState& before, const MountState& after) const
{
    std::string found;
    auto add = [&](const std::string& difference) { found += (found.empty() ? "" : "; ") + difference; };
    if (before.positionRead != after.positionRead)
        add(std::string("position ") + (after.positionRead ? "readable" : "unreadable"));
    else if (before.positionRead)
    {
        // The separation is in degrees, and a move within arrivalToleranceDegrees is not a
        // difference, so small changes between two readings do not keep them from agreeing.
        const double away = astro::separation(before.where.ra, before.where.dec, after.where.ra, after.where.dec);
        if (away > arrivalToleranceDegrees)
            add("position " + fixed(away, 2) + "° away");
    }
    if (before.parked != after.parked)
        add(std::string("park: ") + (after.parked ? "parked" : "not parked"));
    // Offsets are compared with a tolerance of 1e-6 because they are floating-point values. They
    // count even while tracking is off, though the text then leaves them out.
    if (before.trackingRead != after.trackingRead)
        add(std::string("tracking ") + (after.trackingRead ? "readable" : "unreadable"));
    else if (before.trackingRead &&
             (before.tracking != after.tracking || std::fabs(before.trackingRa - after.trackingRa) > 1e-6 ||
              std::fabs(before.trackingDec - after.trackingDec) > 1e-6))
        add(std::string("tracking: ") + (after.tracking ? "on" : "off") +
            (after.tracking ? ", offsets " + fixed(after.trackingRa, 6) + " " + fixed(after.trackingDec, 6) : ""));
    return found;
}

namespace
{
// The two flags say whether the interface is offered at all. They keep "tracking unreadable" or
// "not parked" out of the text for a plug-in that has no such interface.
std::string described(const MountState& state, bool tracks, bool parks)
{
    std::string text = state.positionRead
                           ? "RA " + fixed(state.where.ra, 6) + " h, Dec " + fixed(state.where.dec, 5) + "°"
                           : "position unreadable";
    if (tracks)
        text +=
            state.trackingRead ? std::string(", tracking ") + (state.tracking ? "on" : "off") : ", tracking unreadable";
    if (parks)
        text += state.parked ? ", parked" : ", not parked";
    return text;
}
} // namespace

// Sets the state that the rest of the run is measured against. The report also tells apart a mount
// that agreed at once from one whose first reading was replaced. For the latter, first is compared
// with the confirmed state: readings A, B, B mention A as not the mount's.
void Conformance::takeFound(const MountState& state, const MountState& first, bool confirmed)
{
    found = state;
    foundConfirmed = confirmed;
    const bool tracks = trackingRates != nullptr, parks = parkInterface != nullptr;
    report.found = "at the first link: " + described(state, tracks, parks);
    if (!confirmed)
        report.found +=
            " (readings " + fixed(readingPauseSeconds, 1) + " s apart never agreed: the mount is not put back)";
    else if (!differences(first, state).empty())
        report.found += " (the first reading, " + described(first, tracks, parks) +
                        ", was not the mount's: taken once two readings " + fixed(readingPauseSeconds, 1) +
                        " s apart agreed)";
    else
        report.found += " (two readings " + fixed(readingPauseSeconds, 1) + " s apart agree)";
}

// Must run after takeFound and before a check has moved the mount, or the difference would not be
// terminateLink's doing. It needs a confirmed state on both sides; if either is missing it leaves
// changedByUnlink untouched. restore adds that text to the report again at the end.
void Conformance::noteUnlinkChanges()
{
    MountState now, first;
    if (!foundConfirmed || !confirmedReading(now, first))
        return;
    changedByUnlink = differences(found, now);
    if (!changedByUnlink.empty())
        noteChanged("by the plug-in's own terminateLink, before any check: " + changedByUnlink);
}

// The return value says whether the last position could be read, not whether it is near the
// target, so the caller has to measure the distance itself. The inner test also answers true when
// a read fails, since there is then no position to wait for.
bool Conformance::readBackNear(const Position& target, Position& back, std::string& why)
{
    bool read = false;
    readBack(
        [&]
        {
            read = position(back, why);
            return !read || astro::separation(back.ra, back.dec, target.ra, target.dec) <= arrivalToleranceDegrees;
        });
    return read;
}

// Position, tracking and park as they were found, whatever interfaces the plug-in offers; each
// is read back, and restored only when the read-back agrees.
void Conformance::restore()
{
    std::string why;
    Position now;
    const bool read = foundConfirmed && found.positionRead && position(now, why);
    // Zero stands for a position that was not compared, which keeps the goto below from starting
    // without a reading of both places.
    const double away = read ? astro::separation(now.ra, now.dec, found.where.ra, found.where.dec) : 0;
    // A plug-in that parks where the mount stands is parked again where it was found.
    const bool parksWhereFound = found.parked && !driverSlewsToPark;
    if (found.positionRead && !foundConfirmed)
        noteRestored(false, "position: not known as found, so not put back");
    else if (read && away > arrivalToleranceDegrees && (!found.parked || parksWhereFound))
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
            const bool readBack = readBackNear(found.where, back, why);
            // In degrees, like the tolerance; the text multiplies by 3600 to show arcseconds, so
            // 0.01 degrees appears as 36.0. Arrival alone is not enough: the position read back
            // must also be within the tolerance.
            const double off = readBack ? astro::separation(back.ra, back.dec, found.where.ra, found.where.dec) : 0;
            noteRestored(readBack && off <= arrivalToleranceDegrees,
                         "position: a goto back to where the mount was found (startSlewTo " + codeText(code) +
                             (arrived ? "" : ", " + why) +
                             (readBack ? ", now " + fixed(off * 3600, 1) + "\" from it)" : ", " + why + ")"));
        }
        else
            noteRestored(false, "position: " + fixed(away, 2) + "° from where the mount was found, and " +
                                    (slewTo ? "motion is not allowed" : "SlewToInterface is not offered"));
    }
    if (found.trackingRead)
    {
        // With tracking off on both sides the offsets do not matter. With tracking on, both
        // offsets must match to within 1e-6.
        auto asFound = [&](bool on, double ra, double dec)
        {
            return on == found.tracking &&
                   (!on || (std::fabs(ra - found.trackingRa) < 1e-6 && std::fabs(dec - found.trackingDec) < 1e-6));
        };
        bool on = false;
        double ra = 0, dec = 0;
        auto read = [&] { return watched("trackingRates", [&] { return trackingRates->trackingRates(on, ra, dec); }); };
        // A plug-in may answer from a cache for a while: the state the checks left is the one two
        // readings apart agree on.
        int code = read();
        // Stops at the first error or as soon as two readings in a row match, with at most 5
        // readings in all. Setting the rates on the strength of one cached answer could miss a
        // change or undo one that is not there.
        for (int reading = 1; reading < mostReadings && code == SB_OK; ++reading)
        {
            const bool wasOn = on;
            const double wasRa = ra, wasDec = dec;
            sleepSeconds(readingPauseSeconds);
            code = read();
            if (on == wasOn && std::fabs(ra - wasRa) < 1e-6 && std::fabs(dec - wasDec) < 1e-6)
                break;
        }
        // Only a tracking that differs is set: a parked mount found not tracking is not made to track.
        if (code == SB_OK && !asFound(on, ra, dec))
        {
            const int set =
                found.tracking
                    ? watched(
                          "setTrackingRates", [&]
                          { return trackingRates->setTrackingRates(true, false, found.trackingRa, found.trackingDec); })
                    : watched("trackingOff", [&] { return trackingRates->trackingOff(); });
            // The code of the last read-back, kept outside the callback because the verdict needs
            // it: on, ra and dec only mean something if that read succeeded. The code of the set
            // command is reported but does not decide.
            int readCode = SB_OK;
            const std::string took = readBack(
                [&]
                {
                    readCode = read();
                    return readCode == SB_OK && asFound(on, ra, dec);
                });
            noteRestored(readCode == SB_OK && asFound(on, ra, dec),
                         std::string("tracking: ") + (found.tracking ? "on" : "off") + " as found (" + codeText(set) +
                             "; reads back " + codeText(readCode) + ", tracking " + (on ? "on" : "off") + ", " + took +
                             ")");
        }
        else if (std::find_if(report.changed.begin(), report.changed.end(),
                              [](const std::string& change)
                              { return change.rfind("tracking", 0) == 0; }) != report.changed.end())
            noteRestored(true, std::string("tracking: ") + (found.tracking ? "on" : "off") +
                                   " as found (the checks ended so)");
    }
    // Parking comes last because it has to happen where the goto above left the mount. A mount
    // that still says it is parked is left alone.
    if (found.parked && parkInterface && !watched("isParked", [&] { return parkInterface->isParked(); }))
    {
        const int code = watched("startPark", [&] { return parkInterface->startPark(180, 30); });
        if (code == SB_OK)
            waitUntilComplete(
                "isCompletePark", [&](bool& complete) { return parkInterface->isCompletePark(complete); }, why);
        watched("endPark", [&] { return parkInterface->endPark(); });
        const bool parked = watched("isParked", [&] { return parkInterface->isParked(); });
        noteRestored(parked, std::string("park: parked again as found (startPark ") + codeText(code) + ", isParked " +
                                 (parked ? "true" : "false") + ")");
        // The park may have taken the mount elsewhere than where it was found parked.
        Position parkedAt;
        // Being parked again is not the same as being parked in the same place, so the position is
        // compared too. Too large a distance adds a failed position note beside the one for the
        // park.
        if (foundConfirmed && found.positionRead && position(parkedAt, why))
        {
            const double off = astro::separation(parkedAt.ra, parkedAt.dec, found.where.ra, found.where.dec);
            if (off > arrivalToleranceDegrees)
                noteRestored(false, "position: parked " + fixed(off, 2) + "° from where the mount was found parked");
        }
    }
    if (!changedByUnlink.empty())
        report.differs.push_back("the run ends with a terminateLink, which after the first link changed " +
                                 changedByUnlink);
}
} // namespace conform
