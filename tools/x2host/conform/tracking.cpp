#include "conform/conformance.h"

#include <cmath>

#include "licensedinterfaces/sberrorx.h"
#include "trackingratesinterface.h"

namespace conform
{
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
    // Host offsets are arcseconds per second; the controller keeps them 3600 times larger.
    constexpr double controllerScale = 3600;
    struct Case
    {
        CheckId check;
        std::function<int()> set;
        bool on;
        double ra;
        double dec;
        const char* simulatorMode;
    };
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
        bool on = !test.on;
        double ra = -99, dec = -99;
        const int read = timed("trackingRates", standard, [&] { return trackingRates->trackingRates(on, ra, dec); });
        // Two decimals in controller units, read back in single precision.
        const double tolerance = 0.006 / controllerScale;
        bool passed = set == SB_OK && read == SB_OK && on == test.on;
        if (test.on)
            passed = passed && std::fabs(ra - test.ra) <= tolerance && std::fabs(dec - test.dec) <= tolerance;
        std::string reason = "set " + codeText(set) + ", read " + codeText(read) + ": tracking " + (on ? "on" : "off") +
                             (test.on ? ", offsets " + fixed(ra, 6) + " " + fixed(dec, 6) : "");
        SimulatorStatus mount;
        if (status(mount))
        {
            passed = passed && mount.text("tracking") == test.simulatorMode;
            if (std::string(test.simulatorMode) == "Custom")
                passed = passed && std::fabs(mount.number("offsetRa") - test.ra * controllerScale) < 0.01 &&
                         std::fabs(mount.number("offsetDec") - test.dec * controllerScale) < 0.01;
            reason += "; simulator " + mount.text("tracking") +
                      (std::string(test.simulatorMode) == "Custom"
                           ? " " + mount.text("offsetRa") + " " + mount.text("offsetDec")
                           : "");
        }
        result(test.check, passed, reason);
    }
    watched("siderealTrackingOn", [&] { return trackingRates->siderealTrackingOn(); });
}
} // namespace conform
