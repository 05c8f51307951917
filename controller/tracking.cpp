#include "controller/vork.h"

int VORK::setTrackingRates(bool trackingOn, bool sidereal, double raOffset, double decOffset)
{
    std::string reply;
    if (!trackingOn)
        return VORKSendCommand("!RStrDrift;", reply, kReplyTimeoutMs);
    if (sidereal)
        return VORKSendCommand("!RStrSidereal;", reply, kReplyTimeoutMs);

    const int raResult = setCustomTRateOffsetRA(raOffset);
    const int decResult = setCustomTRateOffsetDec(decOffset);
    // Keep the mode as it was unless both offsets reached the controller.
    if (raResult != 0 || decResult != 0)
        return raResult | decResult;
    return VORKSendCommand("!RStrCustom;", reply, kReplyTimeoutMs);
}

int VORK::setCustomTRateOffsetRA(double offset)
{
    std::string reply;
    return VORKSendCommand("!RSor" + fixedText(offset, 2) + ";", reply, kReplyTimeoutMs);
}

int VORK::setCustomTRateOffsetDec(double offset)
{
    std::string reply;
    return VORKSendCommand("!RSod" + fixedText(offset, 2) + ";", reply, kReplyTimeoutMs);
}

int VORK::getTrackRates(bool& trackingOn, double& raOffset, double& decOffset)
{
    std::string reply;
    const int modeResult = VORKSendCommand("!RGtr;", reply, kReplyTimeoutMs);
    trackingOn = reply.find("Drift") == std::string::npos;
    const int raResult = getCustomTRateOffsetRA(raOffset);
    const int decResult = getCustomTRateOffsetDec(decOffset);
    return modeResult | raResult | decResult;
}

int VORK::getCustomTRateOffsetRA(double& offset)
{
    return readOffset("!RGor;", offset);
}

int VORK::getCustomTRateOffsetDec(double& offset)
{
    return readOffset("!RGod;", offset);
}

int VORK::readOffset(const char* command, double& offset)
{
    std::string reply;
    const int result = VORKSendCommand(command, reply, kReplyTimeoutMs);
    if (result != 0)
        return result;
    float value = 0.0f;
    if (!readLeadingFloat(reply, value))
        return VORK_NO_NUMBER;
    offset = value;
    return VORK_OK;
}
