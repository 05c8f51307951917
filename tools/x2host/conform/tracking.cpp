/*
 * Switches the mount through sidereal tracking, custom offsets and tracking off, and checks after
 * each step that the driver reads back what was set. When a simulator status is available, the
 * simulator's own mode and offsets must agree too, so a driver that merely echoes its last setting
 * is caught. The cases run in table order and leave tracking off, which is why sidereal tracking
 * is turned on again at the end.
 */
#include "conform/conformance.h"

#include <algorithm>
#include <cmath>

#include "licensedinterfaces/sberrorx.h"
#include "trackingratesinterface.h"

namespace conform
{
// Offsets matter only in "Custom" mode. With the values used below, 0.0125 must appear as 45 and
// -0.004 as -14.4, each within 0.01; for other modes the name alone decides.
bool simulatorTracks(const SimulatorStatus& mount, const std::string& mode, double ra, double dec)
{
    // Offsets in controller units, 3600 times the host's, with two decimals.
    constexpr double controllerScale = 3600;
    return mount.text("tracking") == mode &&
           (mode != "Custom" || (std::fabs(mount.number("offsetRa") - ra * controllerScale) < 0.01 &&
                                 std::fabs(mount.number("offsetDec") - dec * controllerScale) < 0.01));
}

void Conformance::trackingChecks()
{
    category = CategoryId::tracking;
    if (!trackingRates)
    {
        notOffered(CheckId::trackingOffered, "TrackingRatesInterface");
        return;
    }
    if (found.parked && !motion)
    {
        notApplicable(CheckId::trackingOffered,
                      "the mount is parked and tracking would take it off its park (only with --allow-motion)");
        return;
    }
    struct Case
    {
        CheckId check;
        std::function<int()> set;
        bool on;
        double ra;
        double dec;
        const char* simulatorMode;
    };
    // The two offsets differ in size and sign, so swapped axes or a lost sign cannot pass the
    // comparison.
    const double customRa = 0.0125, customDec = -0.004;
    const Case cases[] = {
        {CheckId::siderealTracking,
         [&] { return timed("siderealTrackingOn", standard, [&] { return trackingRates->siderealTrackingOn(); }); },
         true, 0, 0, "Sidereal"},
        {CheckId::customOffsets,
         [&]
         {
             return timed("setTrackingRates", standard,
                          [&] { return trackingRates->setTrackingRates(true, false, customRa, customDec); });
         },
         true, customRa, customDec, "Custom"},
        {CheckId::trackingOff,
         [&] { return timed("trackingOff", standard, [&] { return trackingRates->trackingOff(); }); }, false, 0, 0,
         "Drift"},
    };
    noteChanged("tracking: sidereal, custom offsets and off");
    for (const Case& test : cases)
    {
        const int set = test.set();
        // The SDK's own answer for rates a mount cannot track at.
        if (test.check == CheckId::customOffsets && set == ERR_COMMANDNOTSUPPORTED)
        {
            result(test.check, true, "set " + codeText(set) + ": refused as the SDK advises for rates not tracked");
            continue;
        }
        // Each variable starts with a value that the case cannot accept: the opposite on state and
        // offsets of -99. A driver that returns SB_OK without filling them in therefore fails.
        bool on = !test.on;
        double ra = -99, dec = -99;
        int read = SB_OK;
        SimulatorStatus mount;
        bool simulated = false;
        // Works on the variables captured by reference, so each call judges the latest reading.
        // Offsets are compared only when tracking should be on.
        auto holds = [&]
        {
            bool matches = read == SB_OK && on == test.on;
            if (test.on)
            {
                // A mount keeps rates at its own resolution: a small floor for rates near zero, and a
                // part of the rate for one kept in single precision or a coarser unit.
                auto near = [](double got, double wanted)
                { return std::fabs(got - wanted) <= std::max(1e-4, 0.01 * std::fabs(wanted)); };
                // For 0.0125 the margin is 1 percent, or 0.000125. For -0.004 that would be
                // 0.00004, so the floor of 0.0001 applies, as it does for the zero offsets of
                // sidereal tracking.
                matches = matches && near(ra, test.ra) && near(dec, test.dec);
            }
            return matches && (!simulated || simulatorTracks(mount, test.simulatorMode, test.ra, test.dec));
        };
        // The condition also counts as met when the set or the read failed, since more reading
        // could not turn that into a pass. The final verdict tests set and holds() again.
        const std::string took = readBack(
            [&]
            {
                read = timed("trackingRates", standard, [&] { return trackingRates->trackingRates(on, ra, dec); });
                simulated = status(mount);
                return set != SB_OK || read != SB_OK || holds();
            });
        std::string reason = "set " + codeText(set) + ", read " + codeText(read) + ": tracking " + (on ? "on" : "off") +
                             (test.on ? ", offsets " + fixed(ra, 6) + " " + fixed(dec, 6) : "") + ", " + took;
        if (simulated)
            reason += "; simulator " + mount.text("tracking") +
                      (std::string(test.simulatorMode) == "Custom"
                           ? " " + mount.text("offsetRa") + " " + mount.text("offsetDec")
                           : "");
        result(test.check, set == SB_OK && holds(), reason);
    }
    // The last case switched tracking off, so this puts the mount back to sidereal. Its return
    // value is not judged.
    watched("siderealTrackingOn", [&] { return trackingRates->siderealTrackingOn(); });
}
} // namespace conform
