/*
 * Selects the controller's tracking mode and writes or reads the two rate offsets through the
 * transport. For a custom rate the offsets go first and the mode last, so the controller is
 * switched over only after both were accepted. Reading back takes three separate queries, one for
 * the mode and one for each offset.
 */
#include "controller/tracking.h"

#include <cmath>

#include "controller/number_text.h"

namespace area
{
int Tracking::setTrackingRates(bool trackingOn, bool sidereal, double raOffset, double decOffset)
{
    // Drift and sidereal ignore the offsets, so these may even be non-finite here, and the offsets
    // held by the controller are not rewritten.
    if (!trackingOn)
        return transport.sendCommand(commands::setTrackingMode, "Drift");
    if (sidereal)
        return transport.sendCommand(commands::setTrackingMode, "Sidereal");

    // Both offsets or neither: one sent alone would leave the rates half changed.
    if (!std::isfinite(raOffset) || !std::isfinite(decOffset))
        return VORK_NOT_FINITE;
    const int raResult = setCustomTRateOffsetRA(raOffset);
    if (raResult == VORK_REFUSED)
        return raResult;
    const int decResult = setCustomTRateOffsetDec(decOffset);
    // Keep the mode as it was unless both offsets reached the controller.
    if (raResult != 0 || decResult != 0)
        return firstFailure({raResult, decResult});
    return transport.sendCommand(commands::setTrackingMode, "Custom");
}

int Tracking::setCustomTRateOffsetRA(double offset)
{
    // Checked again because this method can also be called directly, without setTrackingRates.
    if (!std::isfinite(offset))
        return VORK_NOT_FINITE;
    return transport.sendCommand(commands::setRaRateOffset, codec::fixedText(offset, 2));
}

int Tracking::setCustomTRateOffsetDec(double offset)
{
    if (!std::isfinite(offset))
        return VORK_NOT_FINITE;
    return transport.sendCommand(commands::setDecRateOffset, codec::fixedText(offset, 2));
}

int Tracking::getTrackRates(bool& trackingOn, double& raOffset, double& decOffset)
{
    // The queries run regardless of each other's result; one that fails leaves its output
    // unchanged.
    const int modeResult = getTrackingMode(trackingOn);
    const int raResult = getCustomTRateOffsetRA(raOffset);
    const int decResult = getCustomTRateOffsetDec(decOffset);
    return firstFailure({modeResult, raResult, decResult});
}

int Tracking::getTrackingMode(bool& trackingOn)
{
    std::string reply;
    const int result = transport.send(commands::trackingMode, reply);
    // Any mode other than drift counts as tracking, so "Sidereal" and "Custom" both give true.
    if (result == 0)
        trackingOn = reply.find("Drift") == std::string::npos;
    return result;
}

int Tracking::getCustomTRateOffsetRA(double& offset)
{
    // The reply is read in single precision, so 0.1 comes back as about 0.1000000015.
    return transport.sendNumberQuery(commands::raRateOffset, offset);
}

int Tracking::getCustomTRateOffsetDec(double& offset)
{
    return transport.sendNumberQuery(commands::decRateOffset, offset);
}
} // namespace area
