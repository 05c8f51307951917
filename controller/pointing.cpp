#include "controller/vork.h"

#include <cmath>

namespace
{
constexpr double kSlewSettleSeconds = 2.0;
} // namespace

int VORK::getRaAndDec(double& ra, double& dec)
{
    std::string reply;
    int result = send(commands::raPosition, reply);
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
        return markLineOutOfStep(result);
    // Bytes that no position can be are no answer, whatever else they are.
    if (!isSkyPosition(ra, 0.0))
    {
        ra = 0.0;
        return markLineOutOfStep(VORK_OUT_OF_RANGE);
    }

    result = send(commands::decPosition, reply);
    if (result != 0)
        return result;
    if (reply.find("N/A") != std::string::npos)
    {
        dec = 0.0;
        return VORK_OK;
    }
    result = convertDDMMSSToDecDeg(reply, dec);
    if (result != 0)
        return markLineOutOfStep(result);
    if (!isSkyPosition(ra, dec))
    {
        dec = 0.0;
        return markLineOutOfStep(VORK_OUT_OF_RANGE);
    }
    return VORK_OK;
}

int VORK::setTarget(double ra, double dec)
{
    const int check = checkTarget(ra, dec);
    if (check != 0)
        return check;
    std::string raText;
    convertRaToHHMMSSt(ra, raText);
    const int raResult = sendCommand(commands::setTargetRa, raText);
    // Half a target on a controller that refused the other half would be neither.
    if (raResult == VORK_REFUSED)
        return raResult;

    std::string decText;
    char sign = '+';
    convertDecDegToDDMMSS(dec, decText, sign);
    const int decResult = sendCommand(commands::setTargetDec, sign + decText);
    return raResult != 0 ? raResult : decResult;
}

int VORK::checkTarget(double ra, double dec)
{
    // "nan" or "inf" must never reach the controller as a coordinate.
    if (!std::isfinite(ra) || !std::isfinite(dec))
        return VORK_NOT_FINITE;
    // The controller takes each half of a target on its own: refuse both rather than set one.
    if (!isSkyPosition(ra, dec))
        return VORK_OUT_OF_RANGE;
    return VORK_OK;
}

int VORK::startSlewTo(double ra, double dec)
{
    int result = checkTarget(ra, dec);
    if (result != 0)
        return result;
    bool aligned = false;
    result = isAligned(aligned);
    if (result != 0)
        return result;
    result = setTarget(ra, dec);
    if (result != 0)
        return result;
    return slewTargetRA_DecEpochNow();
}

int VORK::slewTargetRA_DecEpochNow()
{
    const int result = sendCommand(commands::gotoTarget);
    slewStartTime = now();
    return result;
}

int VORK::isSlewToComplete(bool& complete)
{
    complete = false;
    // The controller needs a moment before its goto status means anything.
    if (kSlewSettleSeconds > secondsSince(slewStartTime))
        return VORK_OK;

    int remaining = 1;
    int result = getGotoRemaining(remaining);
    if (result == VORK_OK && remaining == 0)
        result = confirmReading([&] { return getGotoRemaining(remaining); }, [&] { return remaining == 0; });
    complete = result == VORK_OK && remaining == 0;
    return result;
}

int VORK::getGotoRemaining(int& remaining)
{
    std::string reply;
    const int result = send(commands::gotoRemaining, reply);
    if (result != 0)
        return result;
    rtrim(reply, "%");
    if (!readLeadingNumber(reply, remaining))
        return markLineOutOfStep(VORK_NO_NUMBER);
    return VORK_OK;
}

int VORK::syncTo(double ra, double dec)
{
    int result = checkTarget(ra, dec);
    if (result != 0)
        return result;
    bool aligned = false;
    result = isAligned(aligned);
    if (result != 0)
        return result;
    result = setTarget(ra, dec);
    if (result != 0)
        return result;
    return aligned ? calFromTargetRA_DecEpochNow() : alignFromTargetRA_DecCalcSideEpochNow();
}

int VORK::calFromTargetRA_DecEpochNow()
{
    return sendCommand(commands::calibrateOnTargetEpochNow);
}

int VORK::alignFromTargetRA_DecCalcSideEpochNow()
{
    return sendCommand(commands::alignOnTargetEpochNow);
}

int VORK::calFromTargetRA_Dec()
{
    return sendCommand(commands::calibrateOnTarget);
}

int VORK::alignFromTargetRA_DecCalcSide()
{
    return sendCommand(commands::alignOnTarget);
}

int VORK::Abort()
{
    return sendCommand(commands::abortMotion);
}

int VORK::getRefractionCorrEnabled(bool& enabled)
{
    std::string reply;
    const int result = send(commands::refraction, reply);
    // Only a clear "No" turns the controller's correction off; anything else keeps it on.
    enabled = !(result == 0 && reply.find("No") != std::string::npos && reply.find("Yes") == std::string::npos);
    return result;
}

int VORK::setRefractionCorrEnabled(bool enabled)
{
    if (!connected)
        return VORK_NOT_CONNECTED;
    return sendCommand(commands::setRefraction, enabled ? "Yes" : "No");
}
