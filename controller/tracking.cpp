#include "controller/vork.h"

#include <cmath>

int VORK::setTrackingRates(bool trackingOn, bool sidereal, double raOffset, double decOffset)
{
    if (!trackingOn)
        return sendCommand(commands::setTrackingMode, "Drift");
    if (sidereal)
        return sendCommand(commands::setTrackingMode, "Sidereal");

    // Both offsets or neither: one sent alone would leave the rates half changed.
    if (!std::isfinite(raOffset) || !std::isfinite(decOffset))
        return VORK_NOT_FINITE;
    const int raResult = setCustomTRateOffsetRA(raOffset);
    if (raResult == VORK_REFUSED)
        return raResult;
    const int decResult = setCustomTRateOffsetDec(decOffset);
    // Keep the mode as it was unless both offsets reached the controller.
    if (raResult != 0 || decResult != 0)
        return raResult | decResult;
    return sendCommand(commands::setTrackingMode, "Custom");
}

int VORK::setCustomTRateOffsetRA(double offset)
{
    if (!std::isfinite(offset))
        return VORK_NOT_FINITE;
    return sendCommand(commands::setRaRateOffset, fixedText(offset, 2));
}

int VORK::setCustomTRateOffsetDec(double offset)
{
    if (!std::isfinite(offset))
        return VORK_NOT_FINITE;
    return sendCommand(commands::setDecRateOffset, fixedText(offset, 2));
}

int VORK::getTrackRates(bool& trackingOn, double& raOffset, double& decOffset)
{
    const int modeResult = getTrackingMode(trackingOn);
    const int raResult = getCustomTRateOffsetRA(raOffset);
    const int decResult = getCustomTRateOffsetDec(decOffset);
    return modeResult | raResult | decResult;
}

int VORK::getTrackingMode(bool& trackingOn)
{
    std::string reply;
    const int result = send(commands::trackingMode, reply);
    if (result == 0)
        trackingOn = reply.find("Drift") == std::string::npos;
    return result;
}

int VORK::getCustomTRateOffsetRA(double& offset)
{
    return sendNumberQuery(commands::raRateOffset, offset);
}

int VORK::getCustomTRateOffsetDec(double& offset)
{
    return sendNumberQuery(commands::decRateOffset, offset);
}
