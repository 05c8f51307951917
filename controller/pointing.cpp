#include "controller/vork.h"

namespace
{
constexpr float kSlewSettleSeconds = 2.0f;
} // namespace

int VORK::getRaAndDec(double& ra, double& dec)
{
    std::string reply;
    int result = VORKSendCommand("!CGra;", reply, kReplyTimeoutMs);
    if (result != 0)
        return result;
    // Before alignment the controller has no position.
    if (reply.find("N/A") != std::string::npos)
    {
        ra = 0.0;
        dec = 0.0;
        return VORK_OK;
    }
    result = convertHHMMSStToRa(reply, ra);
    if (result != 0)
        return result;

    result = VORKSendCommand("!CGde;", reply, kReplyTimeoutMs);
    if (result != 0)
        return result;
    if (reply.find("N/A") != std::string::npos)
    {
        dec = 0.0;
        return VORK_OK;
    }
    return convertDDMMSSToDecDeg(reply, dec);
}

int VORK::setTarget(double ra, double dec)
{
    std::string raText;
    convertRaToHHMMSSt(ra, raText);
    std::string reply;
    const int raResult = VORKSendCommand("!CStr" + raText + ";", reply, kReplyTimeoutMs);

    std::string decText;
    char sign = '+';
    convertDecDegToDDMMSS(dec, decText, sign);
    const int decResult = VORKSendCommand("!CStd" + std::string(1, sign) + decText + ";", reply, kReplyTimeoutMs);
    return raResult != 0 ? raResult : decResult;
}

int VORK::startSlewTo(double ra, double dec)
{
    bool aligned = false;
    int result = isAligned(aligned);
    if (result != 0)
        return result;
    result = setTarget(ra, dec);
    if (result != 0)
        return result;
    return slewTargetRA_DecEpochNow();
}

int VORK::slewTargetRA_DecEpochNow()
{
    std::string reply;
    const int result = VORKSendCommand("!GTrn;", reply, kReplyTimeoutMs);
    slewStartTime = timeOfDay();
    return result;
}

int VORK::isSlewToComplete(bool& complete)
{
    complete = false;
    // The controller needs a moment before its goto status means anything.
    if (kSlewSettleSeconds > secondsSince(slewStartTime))
        return VORK_OK;

    std::string reply;
    const int result = VORKSendCommand("!GGgr;", reply, kReplyTimeoutMs);
    if (result != 0)
        return result;
    rtrim(reply, "%");
    int remaining = 0;
    if (!readLeadingInt(reply, remaining))
        return VORK_NO_NUMBER;
    complete = remaining == 0;
    return VORK_OK;
}

int VORK::syncTo(double ra, double dec)
{
    bool aligned = false;
    int result = isAligned(aligned);
    if (result != 0)
        return result;
    result = setTarget(ra, dec);
    if (result != 0)
        return result;
    return aligned ? calFromTargetRA_DecEpochNow() : alignFromTargetRA_DecCalcSideEpochNow();
}

int VORK::calFromTargetRA_DecEpochNow()
{
    std::string reply;
    return VORKSendCommand("!ACrn;", reply, kReplyTimeoutMs);
}

int VORK::alignFromTargetRA_DecCalcSideEpochNow()
{
    std::string reply;
    return VORKSendCommand("!AFcn;", reply, kReplyTimeoutMs);
}

int VORK::calFromTargetRA_Dec()
{
    std::string reply;
    return VORKSendCommand("!ACrd;", reply, kReplyTimeoutMs);
}

int VORK::alignFromTargetRA_DecCalcSide()
{
    std::string reply;
    return VORKSendCommand("!AFcs;", reply, kReplyTimeoutMs);
}

int VORK::Abort()
{
    std::string reply;
    return VORKSendCommand("!XXxx;", reply, kReplyTimeoutMs);
}

int VORK::getRefractionCorrEnabled(bool& enabled)
{
    std::string reply;
    const int result = VORKSendCommand("!PGre;", reply, kReplyTimeoutMs);
    // Only a clear "No" turns the controller's correction off; anything else keeps it on.
    enabled = !(result == 0 && reply.find("No") != std::string::npos && reply.find("Yes") == std::string::npos);
    return result;
}

int VORK::setRefractionCorrEnabled(bool enabled)
{
    if (!connected)
        return VORK_NOT_CONNECTED;
    std::string reply;
    return VORKSendCommand(enabled ? "!PSreYes;" : "!PSreNo;", reply, kReplyTimeoutMs);
}
