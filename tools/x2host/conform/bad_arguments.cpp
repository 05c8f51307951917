/*
 * Hands the plug-in unusual arguments and judges how it answers: odd identifiers, buffers, rate
 * indexes, directions, positions and settings events. badArguments sets the category, then runs
 * the groups, leaving out those whose interface the driver does not offer. Each check is a closure
 * passed to isolated and returns a Finding with the result and its reason. Checks that could move
 * or realign the mount ask needsMotion first and afterwards look at whether the mount stayed as it
 * was.
 */
#include "conform/conformance.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "astro.h"
#include "dialog.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "openloopmoveinterface.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"

namespace conform
{
void Conformance::badArguments()
{
    // Set before the groups run, because rows such as CheckId::returns and CheckId::noCrash have
    // no category of their own and count under the one the run is in.
    category = CategoryId::badArguments;
    badIdentifiers();
    if (openLoopMove)
        badMoveArguments();
    // Needs no guard here: badPositions tests slewTo and syncMount itself, as a driver may offer
    // one without the other.
    badPositions();
    if (guiEvents)
        badSettingsEvents();
}

void Conformance::badIdentifiers()
{
    isolated(CheckId::nullIdentifier,
             [&]
             {
                 // Starts as a non-null address, so that a plug-in which returns without writing
                 // the out pointer fails just like one that hands back an interface.
                 void* found = &report;
                 const int code = driver.queryAbstraction(nullptr, &found);
                 return Finding(!found, "result " + codeText(code) + ", " + (found ? "not null" : "null"));
             });
    isolated(CheckId::nullOutPointer,
             [&]
             {
                 const int code = driver.queryAbstraction(SlewToInterface_Name, nullptr);
                 // Coming back from the call is the whole test; the result code is only reported.
                 return Finding(true, "result " + codeText(code) + ", no crash");
             });
    isolated(CheckId::emptyIdentifier,
             [&]
             {
                 void* found = &report;
                 const int code = driver.queryAbstraction("", &found);
                 return Finding(!found, "result " + codeText(code) + ", " + (found ? "not null" : "null"));
             });
}

void Conformance::badMoveArguments()
{
    // Also the first index past the end, which both index lists below try. With 9 rates, 0 to 8
    // are valid and 9 must be refused.
    const int count = watched("rateCountOpenLoopMove", [&] { return openLoopMove->rateCountOpenLoopMove(); });
    isolated(CheckId::rateNameNullBuffer,
             [&]
             {
                 const int code = openLoopMove->rateNameFromIndexOpenLoopMove(0, nullptr, 16);
                 return Finding(code != SB_OK, "result " + codeText(code));
             });
    for (const int size : {0, 1, 4})
        isolated({CheckId::rateNameSmallBuffer, std::to_string(size) + (size == 1 ? " byte" : " bytes")},
                 [&, size]
                 {
                     // Larger than any size passed, so that a write past that size lands in the
                     // array and shows as a changed '#'. With size 4, bytes 4 to 63 must still be
                     // '#' and a null must stand in bytes 0 to 3; with size 0 all 64 must be
                     // untouched and no terminator is asked for.
                     char buffer[64];
                     std::memset(buffer, '#', sizeof buffer);
                     const int code = openLoopMove->rateNameFromIndexOpenLoopMove(0, buffer, size);
                     const bool untouched =
                         std::all_of(buffer + size, buffer + sizeof buffer, [](char c) { return c == '#'; });
                     const bool terminated = size == 0 || std::memchr(buffer, '\0', size) != nullptr;
                     // The name is quoted only when a terminator was found within the size, since
                     // std::string(buffer) reads up to the first null. The result code does not
                     // decide: refusing the call and cutting the name short can both pass.
                     return Finding(untouched && terminated,
                                    "result " + codeText(code) + (untouched ? "" : ", wrote past the size") +
                                        (terminated ? "" : ", not terminated") +
                                        (size > 0 && terminated ? ", \"" + std::string(buffer) + "\"" : ""));
                 });
    for (const int index : {-1, count, INT_MAX})
        isolated({CheckId::rateNameBadIndex, std::to_string(index)},
                 [&, index]
                 {
                     char buffer[64] = {};
                     const int code = openLoopMove->rateNameFromIndexOpenLoopMove(index, buffer, sizeof buffer);
                     return Finding(code != SB_OK, "result " + codeText(code));
                 });
    // Adds the simulator's two move axes to the reason and tells whether both are idle. When no
    // simulator status can be had it answers true, which leaves the decision to the result code.
    auto stillMount = [&](std::string& reason)
    {
        SimulatorStatus mount;
        if (!status(mount))
            return true;
        reason += "; simulator moveNS " + mount.text("moveNS") + ", moveEW " + mount.text("moveEW");
        return mount.text("moveNS") == "none" && mount.text("moveEW") == "none";
    };
    for (const int index : {-1, count, 1000})
    {
        const Row name(CheckId::moveBadRate, std::to_string(index));
        if (!needsMotion(name, "a bad rate index could start a move"))
            continue;
        isolated(name,
                 [&, index]
                 {
                     const int code = openLoopMove->startOpenLoopMove(MountDriverInterface::MD_NORTH, index);
                     std::string reason = "result " + codeText(code);
                     // Gives a wrongly started move time to show. The state must be read before
                     // endOpenLoopMove, which would remove the evidence, and the end is sent even
                     // after a refusal, in case the mount moves all the same.
                     sleepSeconds(0.2);
                     const bool still = stillMount(reason);
                     openLoopMove->endOpenLoopMove();
                     return Finding(code != SB_OK && still, reason, !still);
                 });
    }
    if (needsMotion(CheckId::moveBadDirection, "a bad direction could start a move"))
        isolated(CheckId::moveBadDirection,
                 [&]
                 {
                     const auto direction = static_cast<Direction>(7);
                     const int code = openLoopMove->startOpenLoopMove(direction, 0);
                     std::string reason = "result " + codeText(code);
                     sleepSeconds(0.2);
                     const bool still = stillMount(reason);
                     openLoopMove->endOpenLoopMove();
                     // Motion makes the finding broken, while a bad direction accepted without
                     // motion is an ordinary failure.
                     if (!still)
                         return Finding(false, reason + ", the mount moves", true);
                     return Finding(code != SB_OK, reason);
                 });
}

void Conformance::badPositions()
{
    // Only one coordinate is bad (NaN stands for the mount's own), so that a plug-in that passes the
    // good one on does not move the mount.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct BadPosition
    {
        const char* name;
        double ra;
        double dec;
        // Tells a NaN sent on purpose from a NaN that stands for the mount's own coordinate.
        bool bothBad;
    };
    const BadPosition gotos[] = {
        {"RA 25 h", 25, nan, false},     {"RA -1 h", -1, nan, false},        {"Dec +95°", nan, 95, false},
        {"Dec -100°", nan, -100, false}, {"a NaN position", nan, nan, true},
    };
    // Each check compares with where the mount was just before its own call, so that an earlier
    // accepted goto is not counted against a later refused one.
    struct Baseline
    {
        Position where;
        bool read = false;
        bool simulated = false;
        Position target;
    };
    auto baseline = [&]
    {
        Baseline before;
        before.read = watched("raDec", [&] { return driver.raDec(before.where.ra, before.where.dec); }) == SB_OK;
        SimulatorStatus mount;
        before.simulated = status(mount);
        before.target = {mount.number("targetRa"), mount.number("targetDec")};
        return before;
    };
    // Needs a good read both before and after: if either fails, still is false, the mount is told
    // to abort and the caller reports a broken finding. A NaN answer ends the same way, because
    // comparisons with NaN are false.
    auto stayed = [&](const Baseline& before, std::string& reason)
    {
        Position after;
        const bool read = before.read && watched("raDec", [&] { return driver.raDec(after.ra, after.dec); }) == SB_OK;
        const double moved = read ? astro::separation(before.where.ra, before.where.dec, after.ra, after.dec) : 0;
        bool still =
            read && after.ra >= 0 && after.ra < 24 && std::fabs(after.dec) <= 90 && moved <= arrivalToleranceDegrees;
        reason += read ? ", the mount moved " + fixed(moved * 3600, 1) + "\"" : std::string(", position unreadable");
        SimulatorStatus mount;
        if (before.simulated && status(mount))
        {
            // Shortly after an accepted goto the mount may have moved by less than the tolerance,
            // so the simulator's target and slewing flag are compared as well.
            const double target = astro::separation(before.target.ra, before.target.dec, mount.number("targetRa"),
                                                    mount.number("targetDec"));
            still = still && target <= arrivalToleranceDegrees && !mount.flag("slewing");
            reason += ", the simulator's target moved " + fixed(target * 3600, 1) + "\"";
        }
        if (!still)
            watched("abort", [&] { return driver.abort(); });
        return still;
    };
    for (const BadPosition& bad : gotos)
    {
        const Row name(CheckId::slewOutOfSky, bad.name);
        if (!slewTo || !needsMotion(name, "bad coordinates could start a slew"))
            continue;
        isolated(name,
                 [&]
                 {
                     const Baseline before = baseline();
                     // For "RA 25 h" this gives 25 with the mount's own declination; for "a NaN
                     // position" bothBad keeps both values NaN.
                     const double ra = std::isnan(bad.ra) && !bad.bothBad ? before.where.ra : bad.ra;
                     const double dec = std::isnan(bad.dec) && !bad.bothBad ? before.where.dec : bad.dec;
                     const int code = slewTo->startSlewTo(ra, dec);
                     sleepSeconds(0.3);
                     std::string reason = "result " + codeText(code);
                     const bool still = stayed(before, reason);
                     return Finding(code != SB_OK && still, reason, !still);
                 });
    }
    if (syncMount && needsMotion(CheckId::syncOutOfSky, "bad coordinates could change the alignment"))
    {
        isolated(CheckId::syncOutOfSky,
                 [&]
                 {
                     const Baseline before = baseline();
                     const int code = syncMount->syncMount(before.where.ra, 95);
                     std::string reason = "result " + codeText(code);
                     const bool still = stayed(before, reason);
                     // An accepted sync moved the mount's idea of its position: put it back.
                     if (code == SB_OK && before.read)
                     {
                         // still is settled before this second sync, so putting the position back
                         // cannot hide that it had jumped.
                         const int back = syncMount->syncMount(before.where.ra, before.where.dec);
                         reason += "; accepted, so synced back on where the mount said it was: " + codeText(back);
                     }
                     return Finding(code != SB_OK && still, reason, !still);
                 });
    }
}

void Conformance::badSettingsEvents()
{
    struct BadEvent
    {
        CheckId check;
        bool withControls;
        std::string event;
        // A std::string cannot stand for a null pointer, so the null name has its own flag and
        // event is then ignored.
        bool null;
    };
    const BadEvent events[] = {
        {CheckId::eventNullName, true, "", true},
        {CheckId::eventEmptyName, true, "", false},
        {CheckId::eventUnknown, true, "on_noSuchButton_clicked", false},
        {CheckId::eventLongName, true, std::string(4096, 'x'), false},
        {CheckId::eventWithoutControls, false, "on_timer", false},
    };
    for (const BadEvent& bad : events)
        isolated(bad.check,
                 [&]
                 {
                     // Made anew for each event, so that what one event does to the controls is
                     // not carried into the next.
                     HeadlessDialog controls({}, nullptr);
                     guiEvents->uiEvent(bad.withControls ? controls.X2DX() : nullptr,
                                        bad.null ? nullptr : bad.event.c_str());
                     return Finding(true, std::string("no crash"));
                 });
}
} // namespace conform
