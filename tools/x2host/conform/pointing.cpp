/*
 * Checks where the plug-in says the mount is, and whether gotos, aborts and syncs bring it where
 * they should. Positions are RA in hours and Dec in degrees, compared as an angular separation
 * against arrivalToleranceDegrees. Where a simulator answers, its own position is compared too,
 * which tells a mount that is in the wrong place from a plug-in that misreports it; without one
 * the plug-in's answers must serve. gotoChecks and syncChecks move the mount or its alignment, so
 * they ask needsMotion first and note what they changed. syncChecks also syncs back to the
 * position it started from.
 */
#include "conform/conformance.h"

#include <algorithm>
#include <cmath>

#include "astro.h"
#include "licensedinterfaces/sberrorx.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"

namespace conform
{
void Conformance::positionChecks()
{
    category = CategoryId::position;
    Position where;
    std::string why;
    // One failed read ends the method, since the range, the comparison and the timing below all
    // need a position.
    if (!position(where, why))
    {
        result(CheckId::readsPosition, false, why);
        return;
    }
    // RA runs up to but not including 24, so a plug-in that returns 24 h in place of 0 fails. Both
    // poles are allowed for Dec.
    result(CheckId::positionInRange, where.ra >= 0 && where.ra < 24 && where.dec >= -90 && where.dec <= 90,
           "RA " + fixed(where.ra, 6) + " h, Dec " + fixed(where.dec, 5) + "°");
    SimulatorStatus mount;
    if (status(mount))
    {
        const double off = astro::separation(where.ra, where.dec, mount.ra(), mount.dec());
        result(CheckId::positionIsMount, off <= arrivalToleranceDegrees,
               fixed(off * 3600, 1) + "\" from the simulator's position");
    }
    constexpr int reads = 10;
    double longest = 0, total = 0;
    int failed = 0;
    for (int i = 0; i < reads; ++i)
    {
        const auto start = Clock::now();
        // A failed read adds 1 and is timed like the others, so a read that fails slowly shows in
        // both numbers.
        failed += !position(where, why);
        const double took = secondsSince(start);
        longest = std::max(longest, took);
        total += took;
    }
    // Judged by the longest read and not the mean: nine fast reads do not make up for one slow
    // one. A total of 0.5 s over the 10 reads is shown as a mean of 50 ms.
    result(CheckId::repeatedReads, failed == 0 && classify(longest) <= standard,
           std::to_string(reads) + " reads, " + std::to_string(failed) + " failed, mean " +
               fixed(total / reads * 1000, 0) + " ms, longest " + fixed(longest * 1000, 0) + " ms (" +
               timingClassName(classify(longest)) + ")");
}

void Conformance::gotoChecks()
{
    category = CategoryId::slew;
    if (!slewTo)
    {
        notOffered(CheckId::slewOffered, "SlewToInterface");
        return;
    }
    // Both are asked before anything moves, because one run serves both checks. If the first
    // refuses, the second is not asked.
    if (!needsMotion(CheckId::slewArrives, "a goto moves the mount") ||
        !needsMotion(CheckId::abortStopsSlew, "a goto moves the mount"))
        return;
    Position start;
    std::string why;
    if (!position(start, why))
    {
        result(CheckId::slewArrives, false, why);
        return;
    }
    // One hour lower in RA and 15° in Dec, down from above zero and up from the rest: 80° becomes
    // 65° and -80° becomes -65°, so the target cannot pass a pole.
    const Position target = {wrapHours(start.ra - 1.0), start.dec > 0 ? start.dec - 15 : start.dec + 15};
    const int started = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(target.ra, target.dec); });
    if (started == SB_OK)
        noteChanged("position: gotos");
    const auto slewStart = Clock::now();
    // A refused start is not waited for, so why can still be empty; the text below then leaves it
    // out.
    const bool completed =
        started == SB_OK &&
        waitUntilComplete(
            "isCompleteSlewTo", [&](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, why);
    const double took = secondsSince(slewStart);
    const int ended = timed("endSlewTo", fast, [&] { return slewTo->endSlewTo(); });
    result(CheckId::slewCompletes, started == SB_OK && completed && ended == SB_OK,
           "startSlewTo " + codeText(started) +
               (completed     ? ", complete after " + fixed(took, 1) + " s"
                : why.empty() ? ""
                              : ", " + why) +
               ", endSlewTo " + codeText(ended));
    Position arrived;
    SimulatorStatus mount;
    // Judges the simulated mount itself. Without a simulator slewArrives gets no result at this
    // point, and raDec alone is judged, as positionAfterSlew.
    if (status(mount))
    {
        const double off = astro::separation(mount.ra(), mount.dec(), target.ra, target.dec);
        result(CheckId::slewArrives, completed && off <= arrivalToleranceDegrees,
               "the simulator is " + fixed(off * 3600, 1) + "\" from the target (tolerance " +
                   fixed(arrivalToleranceDegrees * 3600, 0) + "\")");
    }
    if (position(arrived, why))
    {
        const double off = astro::separation(arrived.ra, arrived.dec, target.ra, target.dec);
        result(CheckId::positionAfterSlew, off <= arrivalToleranceDegrees,
               "raDec is " + fixed(off * 3600, 1) + "\" from the target");
    }
    else
        result(CheckId::positionAfterSlew, false, why);

    // Three hours and 30° away, farther than the first goto, because the mount must still be on
    // its way when the abort comes after 0.6 s.
    const Position far = {wrapHours(arrived.ra + 3.0), arrived.dec > 0 ? arrived.dec - 30 : arrived.dec + 30};
    const int farStart = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(far.ra, far.dec); });
    sleepSeconds(0.6);
    SimulatorStatus during;
    const bool slewing = status(during) && during.flag("slewing");
    // Without the simulator, the plug-in's own word says whether the slew is still going.
    bool slewingBefore = false;
    if (farStart == SB_OK && !simulator)
    {
        // Starts as true, so a plug-in that returns SB_OK without writing it counts as having no
        // slew in progress.
        bool complete = true;
        slewingBefore =
            timed("isCompleteSlewTo", standard, [&] { return slewTo->isCompleteSlewTo(complete); }) == SB_OK &&
            !complete;
    }
    const int aborted = timed("abort", standard, [&] { return driver.abort(); });
    // Closes the goto after the abort too; its code is not judged.
    watched("endSlewTo", [&] { return slewTo->endSlewTo(); });
    sleepSeconds(0.3);
    SimulatorStatus after, later;
    Position first, second;
    if (status(after))
    {
        sleepSeconds(0.5);
        status(later);
        const double drift = astro::separation(after.ra(), after.dec(), later.ra(), later.dec());
        // How far from the target the mount stopped. Within the tolerance the slew had simply
        // finished, and the abort would have proved nothing.
        const double short_ = astro::separation(after.ra(), after.dec(), far.ra, far.dec);
        // The limit of 0.001° is 3.6" between two simulator readings 0.5 s apart, so a mount that
        // is still slewing exceeds it.
        result(CheckId::abortStopsSlew,
               farStart == SB_OK && slewing && aborted == SB_OK && !after.flag("slewing") && drift < 0.001 &&
                   short_ > arrivalToleranceDegrees,
               std::string("slewing before the abort ") + (slewing ? "yes" : "no") + ", abort " + codeText(aborted) +
                   ", slewing after " + (after.flag("slewing") ? "yes" : "no") + ", stopped " + fixed(short_, 1) +
                   "° short of the target");
    }
    else if (farStart != SB_OK)
        result(CheckId::abortStopsSlew, false, "startSlewTo " + codeText(farStart) + ": no slew to abort");
    else if (!slewingBefore)
        notApplicable(CheckId::abortStopsSlew, "isCompleteSlewTo reported the slew complete before the abort: "
                                               "nothing in progress to stop");
    else if (position(first, why))
    {
        // With only raDec to go by, the two readings are held to the arrival tolerance and not to
        // the finer limit used with the simulator.
        sleepSeconds(0.5);
        const bool read = position(second, why);
        // The 0 for a failed second read is only a filler: read is false then and fails the check.
        const double drift = read ? astro::separation(first.ra, first.dec, second.ra, second.dec) : 0;
        result(CheckId::abortStopsSlew,
               farStart == SB_OK && aborted == SB_OK && read && drift < arrivalToleranceDegrees,
               "slewing before the abort yes (isCompleteSlewTo), abort " + codeText(aborted) + ", moved " +
                   fixed(drift * 3600, 1) + "\" in the 0.5 s after it");
    }
    else
        result(CheckId::abortStopsSlew, false, why);
}

void Conformance::syncChecks()
{
    category = CategoryId::sync;
    if (!syncMount)
    {
        notOffered(CheckId::syncOffered, "SyncMountInterface");
        return;
    }
    // Asked because a sync shifts the mount's alignment, even though the mount itself need not
    // move.
    if (!needsMotion(CheckId::positionAfterSync, "a sync changes the mount's alignment"))
        return;
    Position start;
    std::string why;
    if (!position(start, why))
    {
        result(CheckId::positionAfterSync, false, why);
        return;
    }
    // A small offset: 0.02 h is 0.3° of RA at the equator, with 0.2° in Dec. Above 80° the Dec
    // goes down, so that 89.9° becomes 89.7° and not 90.1°.
    const Position target = {wrapHours(start.ra + 0.02), start.dec > 80 ? start.dec - 0.2 : start.dec + 0.2};
    const int code = timed("syncMount", standard, [&] { return syncMount->syncMount(target.ra, target.dec); });
    if (code == SB_OK)
        noteChanged("alignment: a sync " + fixed(astro::separation(start.ra, start.dec, target.ra, target.dec), 2) +
                    "° from where the mount said it was");
    Position after;
    bool read = false;
    double off = 0;
    // The lambda returns true when there is nothing left to wait for: the sync was refused, the
    // position could not be read, or it is within tolerance. It leaves the last reading in read
    // and off, which the result below uses.
    const std::string took = readBack(
        [&]
        {
            read = position(after, why);
            off = read ? astro::separation(after.ra, after.dec, target.ra, target.dec) : 0;
            return code != SB_OK || !read || off <= arrivalToleranceDegrees;
        });
    result(CheckId::positionAfterSync, code == SB_OK && read && off <= arrivalToleranceDegrees,
           "syncMount " + codeText(code) +
               (read ? ", raDec " + fixed(off * 3600, 1) + "\" from the target, " + took : ", " + why));
    SimulatorStatus mount;
    // Shows that the sync reached the mount: a plug-in that only shifted its own numbers would
    // pass the check above and fail here.
    if (status(mount))
    {
        const double mountOff = astro::separation(mount.ra(), mount.dec(), target.ra, target.dec);
        result(CheckId::mountOnSyncTarget, mountOff <= arrivalToleranceDegrees,
               "the simulator is " + fixed(mountOff * 3600, 1) + "\" from the target, alignment " +
                   mount.text("aligned"));
    }
    // Asked before the sync back below, so that it answers for the sync under test.
    const bool synced = timed("isSynced", standard, [&] { return syncMount->isSynced(); });
    result(CheckId::syncedAfterSync, synced, std::string("isSynced ") + (synced ? "true" : "false"));
    // The mount's idea of its position goes back to what it said before the sync.
    if (code == SB_OK)
    {
        // Skipped if the first sync was refused, as there is then nothing to undo.
        const int back = timed("syncMount", standard, [&] { return syncMount->syncMount(start.ra, start.dec); });
        Position now;
        // This local bool hides the readBack called above until the end of the block.
        const bool readBack = readBackNear(start, now, why);
        const double off = readBack ? astro::separation(now.ra, now.dec, start.ra, start.dec) : 0;
        // Goes on record as a restoration and not as a check. It counts as restored only if raDec
        // is again within tolerance of the start, whatever code the second sync returned.
        noteRestored(readBack && off <= arrivalToleranceDegrees,
                     "alignment: synced back on RA " + fixed(start.ra, 6) + " h, Dec " + fixed(start.dec, 5) +
                         "° (syncMount " + codeText(back) +
                         (readBack ? ", raDec now " + fixed(off * 3600, 1) + "\" from it)" : ", " + why + ")"));
    }
}
} // namespace conform
