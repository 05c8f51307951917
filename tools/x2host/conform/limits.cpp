/*
 * Checks what an equatorial mount says about its limits, the side of the pier and refraction.
 * limitChecks runs the whole category: it questions AsymmetricalEquatorialInterface if offered,
 * passes on to pierSideChecks for BeyondThePoleInterface and ends with refraction. Both can hand
 * their beyondThePole call to pierSideFollowsSlews, which moves the mount to test the answer
 * against the sky. Answers equal to the SDK's own defaults are recorded through sdkDefault instead
 * of being passed or failed.
 */
#include "conform/conformance.h"

#include <cmath>

#include "asymmetricalequatorialinterface.h"
#include "beyondthepoleinterface.h"
#include "facade.h"
#include "licensedinterfaces/sberrorx.h"
#include "slewtointerface.h"

namespace conform
{
void Conformance::limitChecks()
{
    category = CategoryId::limits;
    if (equatorial)
    {
        const bool knows = timed("knowsBeyondThePole", fast, [&] { return equatorial->knowsBeyondThePole(); });
        // The flag is asked for twice from opposite starting values. A plug-in that writes it
        // leaves both equal; one that returns SB_OK without writing leaves false and true, which
        // shows the flag was merely passed through. Nothing moves the mount between the two calls.
        bool cleared = false, set = true;
        const int first = timed("beyondThePole", standard, [&] { return equatorial->beyondThePole(cleared); });
        const int second = timed("beyondThePole", standard, [&] { return equatorial->beyondThePole(set); });
        if (knows)
            result(CheckId::beyondThePoleFlag, first == SB_OK && second == SB_OK && cleared == set,
                   "knowsBeyondThePole true; beyondThePole " + codeText(first) + "/" + codeText(second) +
                       (cleared == set ? std::string(", answers ") + (set ? "true" : "false")
                                       : ", the flag stays as passed (false stays false, true stays true)"));
        else
            result(CheckId::beyondThePoleFlag, true, "knowsBeyondThePole false: the pier side is not claimed");
        // A plug-in that offers both interfaces is followed through BeyondThePoleInterface.
        if (knows && !beyondThePole)
            pierSideFollowsSlews([&](bool& west) { return equatorial->beyondThePole(west); });
        // The test for zero comes first because zero is what the SDK's default gives. Any other
        // number passes here if it is finite.
        const double flip = timed("flipHourAngle", standard, [&] { return equatorial->flipHourAngle(); });
        if (flip == 0)
            sdkDefault(CheckId::flipHourAngleNumber, "0.000 h");
        else
            result(CheckId::flipHourAngleNumber, std::isfinite(flip), fixed(flip, 3) + " h");
        // 99 is beyond the 12 hours accepted below, so limits that were never written fail. A NaN
        // fails too, since a comparison with it is false.
        double east = 99, west = 99;
        const int code = timed("gemLimits", standard, [&] { return equatorial->gemLimits(east, west); });
        // The controller's own limits are added to the text for comparison when its status can be
        // had. They do not affect the result.
        SimulatorStatus mount;
        std::string controller;
        if (status(mount))
            controller = "; the controller's soft limits are " + mount.text("softLimitEast") + "° and " +
                         mount.text("softLimitWest") + "°";
        const std::string answer =
            "result " + codeText(code) + ", east " + fixed(east, 3) + " h, west " + fixed(west, 3) + " h" + controller;
        if (code == SB_OK && east == 0 && west == 0)
            sdkDefault(CheckId::gemLimitsUsable, answer);
        else
            result(CheckId::gemLimitsUsable,
                   code == SB_OK && std::fabs(east) <= 12 && std::fabs(west) <= 12 && (east != 0 || west != 0), answer);
    }
    else
        notOffered(CheckId::gemLimitsOffered, "AsymmetricalEquatorialInterface");
    pierSideChecks();
    // Refraction must be corrected in exactly one place. If the controller's flag is on, the host
    // must not correct, and if it is off, the host must; both on or both off fails. Without a
    // status there is nothing to compare with, so the answer is only listed as information.
    const bool hostCorrects =
        timed("needsRefactionAdjustments", standard, [&] { return driver.needsRefactionAdjustments(); });
    SimulatorStatus mount;
    if (status(mount))
        result(CheckId::refraction, hostCorrects == !mount.flag("refraction"),
               std::string("host corrects: ") + (hostCorrects ? "yes" : "no") + "; the controller's refraction flag " +
                   mount.text("refraction"));
    else
        report.information.push_back(
            {"refraction", hostCorrects ? "the host corrects for it" : "the controller corrects for it"});
}

// The order matters towards the end: the flip hour angle read in the middle is the value that the
// set test changes and then puts back. The early returns skip only what depends on the missing
// ability.
void Conformance::pierSideChecks()
{
    if (!beyondThePole)
    {
        notOffered(CheckId::beyondThePoleOffered, "BeyondThePoleInterface");
        return;
    }
    const bool knows = timed("knowsBeyondThePole", fast, [&] { return beyondThePole->knowsBeyondThePole(); });
    // Opposite starting values again reveal a flag that is never written: the two stay different.
    // For a plug-in that does not claim to know the side this still passes, because only two
    // successful answers of west count as a claim.
    bool cleared = false, set = true;
    // The side of the pier comes from the mount: an exchange, like raDec.
    const int first = timed("beyondThePole", standard, [&] { return beyondThePole->beyondThePole(cleared); });
    const int second = timed("beyondThePole", standard, [&] { return beyondThePole->beyondThePole(set); });
    const bool answered = first == SB_OK && second == SB_OK;
    std::string answer = "beyondThePole " + codeText(first) + "/" + codeText(second);
    if (answered)
        answer +=
            cleared == set ? std::string(", west of the pier: ") + (set ? "yes" : "no") : ", the flag stays as passed";
    // Without knowing, a plug-in may say east (the SDK's own answer) or fail, but not claim west.
    result(CheckId::pierSideAgrees, knows ? answered && cleared == set : !(answered && cleared && set),
           std::string("knowsBeyondThePole ") + (knows ? "true" : "false") + "; " + answer);
    if (knows)
        pierSideFollowsSlews([&](bool& west) { return beyondThePole->beyondThePole(west); });

    const double flip = timed("flipHourAngle", standard, [&] { return beyondThePole->flipHourAngle(); });
    if (flip == 0)
        sdkDefault(CheckId::flipHourAngleWithin12, "0.000 h");
    else
        result(CheckId::flipHourAngleWithin12, std::isfinite(flip) && std::fabs(flip) <= 12, fixed(flip, 3) + " h");
    // The presets are out of range, so unwritten limits fail. An answer of exactly 1.0 and 1.0 is
    // set apart as the SDK's default before the range is judged.
    double east = 99, west = 99;
    const int limits = timed("hourAngleLimits", standard, [&] { return beyondThePole->hourAngleLimits(east, west); });
    const std::string limitsAnswer =
        "result " + codeText(limits) + ", east " + fixed(east, 3) + " h, west " + fixed(west, 3) + " h";
    if (limits == SB_OK && east == 1.0 && west == 1.0)
        sdkDefault(CheckId::hourAngleLimitsUsable, limitsAnswer);
    else
        result(CheckId::hourAngleLimitsUsable,
               limits == SB_OK && std::isfinite(east) && std::isfinite(west) && std::fabs(east) <= 12 &&
                   std::fabs(west) <= 12,
               limitsAnswer);

    const bool settable = timed("canSetFlipHourAngle", fast, [&] { return beyondThePole->canSetFlipHourAngle(); });
    // A value that is not finite could neither be stepped from nor put back and compared, so
    // nothing is set in that case.
    if (!settable || !std::isfinite(flip))
    {
        notApplicable(CheckId::setFlipHourAngle,
                      settable ? "flipHourAngle is not a number" : "canSetFlipHourAngle false: not called");
        return;
    }
    // Moves half an hour, downwards when the value is above 11, so that a value within 12 hours
    // stays within them: 3.0 becomes 3.5 and 11.8 becomes 11.3.
    const double wanted = flip + (flip > 11 ? -0.5 : 0.5);
    timed("setFlipHourAngle", standard, [&] { beyondThePole->setFlipHourAngle(wanted); });
    const double readBack = watched("flipHourAngle", [&] { return beyondThePole->flipHourAngle(); });
    // The old value is written back before the verdict, so a failed check does not leave the
    // changed one behind. Passing needs both the new value and the restored one to read back
    // within 1e-6.
    watched("setFlipHourAngle", [&] { beyondThePole->setFlipHourAngle(flip); });
    const double restored = watched("flipHourAngle", [&] { return beyondThePole->flipHourAngle(); });
    result(CheckId::setFlipHourAngle, std::fabs(readBack - wanted) < 1e-6 && std::fabs(restored - flip) < 1e-6,
           "set " + fixed(wanted, 3) + " h, reads back " + fixed(readBack, 3) + " h, restored to " +
               fixed(restored, 3) + " h");
}
// A German mount pointing east of the meridian has its OTA west of the pier, and the other way round.
void Conformance::pierSideFollowsSlews(const std::function<int(bool&)>& westOfThePier)
{
    const CheckId name = CheckId::pierSideFollowsMeridian;
    if (!slewTo)
    {
        notApplicable(name, "SlewToInterface is not offered to point to either side");
        return;
    }
    if (!needsMotion(name, "a goto to each side of the meridian moves the mount"))
        return;
    std::string answers;
    bool followed = true;
    for (const double hourAngle : {-2.0, 2.0})
    {
        // Right ascension is sidereal time minus hour angle. At a sidereal time of 1 h, the hour
        // angle of -2 gives 3 h and that of 2 gives -1 h, which has to be wrapped to 23 h. Half
        // the latitude is a declination between the equator and the zenith in either hemisphere.
        const double ra = wrapHours(facade.lst() - hourAngle), dec = facade.latitude() / 2;
        std::string why;
        const int started = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(ra, dec); });
        // Noted as soon as the mount accepts the goto, whether or not it arrives, because it may
        // have moved by then.
        if (started == SB_OK)
            noteChanged("position: gotos");
        const bool arrived =
            started == SB_OK &&
            waitUntilComplete(
                "isCompleteSlewTo", [&](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, why);
        watched("endSlewTo", [&] { return slewTo->endSlewTo(); });
        // Starts at the wrong answer for this side: false when pointing east, where west is
        // expected, and true when pointing west. A plug-in that never writes the flag therefore
        // fails on both sides.
        bool west = hourAngle > 0;
        // The side is asked for only after arrival, as during a slew it could still be the old
        // one. Without arrival the error code stands in, and the text gives the reason for the
        // failed goto instead.
        const int code =
            arrived ? timed("beyondThePole", standard, [&] { return westOfThePier(west); }) : ERR_CMDFAILED;
        const std::string side = hourAngle < 0 ? "east" : "west";
        answers += (answers.empty() ? "" : "; ") + std::string("hour angle ") + fixed(hourAngle, 0) + " h (" + side +
                   "): " +
                   (!arrived    ? started == SB_OK ? why : "startSlewTo " + codeText(started)
                       : code != 0 ? "beyondThePole " + codeText(code)
                                : std::string("OTA ") + (west ? "west" : "east") + " of the pier");
        // One miss on either side fails the whole check, and a later success cannot bring it back.
        followed = followed && arrived && code == SB_OK && west == (hourAngle < 0);
    }
    result(name, followed, answers);
}
} // namespace conform
