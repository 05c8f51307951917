#include "controller/pointing.h"

#include <cmath>

#include "controller/number_text.h"
#include "controller/sexagesimal.h"

namespace
{
constexpr double kSlewSettleSeconds = 2.0;

// Right ascension in hours and declination in degrees that a sky position can have.
bool isSkyPosition(double ra, double dec)
{
    return ra >= 0.0 && ra <= 24.0 && dec >= -90.0 && dec <= 90.0;
}
} // namespace

namespace area
{
Pointing::Pointing(Transport& line, Link& controllerLink)
    : transport(line), link(controllerLink), slewStartTime(line.now())
{
}

int Pointing::getRaAndDec(double& ra, double& dec)
{
    std::string reply;
    int result = transport.send(commands::raPosition, reply);
    if (result != 0)
        return result;
    // Before alignment the controller has no position.
    if (reply.find("N/A") != std::string::npos)
    {
        ra = 0.0;
        dec = 0.0;
        return VORK_OK;
    }
    result = codec::convertHHMMSStToRa(reply, ra);
    if (result != 0)
        return transport.markLineOutOfStep(result);
    // Bytes that no position can be are no answer, whatever else they are.
    if (!isSkyPosition(ra, 0.0))
    {
        ra = 0.0;
        return transport.markLineOutOfStep(VORK_OUT_OF_RANGE);
    }

    result = transport.send(commands::decPosition, reply);
    if (result != 0)
        return result;
    if (reply.find("N/A") != std::string::npos)
    {
        dec = 0.0;
        return VORK_OK;
    }
    result = codec::convertDDMMSSToDecDeg(reply, dec);
    if (result != 0)
        return transport.markLineOutOfStep(result);
    if (!isSkyPosition(ra, dec))
    {
        dec = 0.0;
        return transport.markLineOutOfStep(VORK_OUT_OF_RANGE);
    }
    return VORK_OK;
}

int Pointing::setTarget(double ra, double dec)
{
    const int check = checkTarget(ra, dec);
    if (check != 0)
        return check;
    std::string raText;
    codec::convertRaToHHMMSSt(ra, raText);
    const int raResult = transport.sendCommand(commands::setTargetRa, raText);
    // Half a target on a controller that refused the other half would be neither.
    if (raResult == VORK_REFUSED)
        return raResult;

    std::string decText;
    char sign = '+';
    codec::convertDecDegToDDMMSS(dec, decText, sign);
    const int decResult = transport.sendCommand(commands::setTargetDec, sign + decText);
    return raResult != 0 ? raResult : decResult;
}

int Pointing::checkTarget(double ra, double dec)
{
    // "nan" or "inf" must never reach the controller as a coordinate.
    if (!std::isfinite(ra) || !std::isfinite(dec))
        return VORK_NOT_FINITE;
    // The controller takes each half of a target on its own: refuse both rather than set one.
    if (!isSkyPosition(ra, dec))
        return VORK_OUT_OF_RANGE;
    return VORK_OK;
}

int Pointing::startSlewTo(double ra, double dec)
{
    int result = checkTarget(ra, dec);
    if (result != 0)
        return result;
    bool aligned = false;
    result = link.isAligned(aligned);
    if (result != 0)
        return result;
    result = setTarget(ra, dec);
    if (result != 0)
        return result;
    return slewTargetRA_DecEpochNow();
}

int Pointing::slewTargetRA_DecEpochNow()
{
    const int result = transport.sendCommand(commands::gotoTarget);
    slewStartTime = transport.now();
    return result;
}

int Pointing::isSlewToComplete(bool& complete)
{
    complete = false;
    // The controller needs a moment before its goto status means anything.
    if (kSlewSettleSeconds > transport.secondsSince(slewStartTime))
        return VORK_OK;

    int remaining = 1;
    int result = getGotoRemaining(remaining);
    if (result == VORK_OK && remaining == 0)
        result = transport.confirmReading([&] { return getGotoRemaining(remaining); }, [&] { return remaining == 0; });
    complete = result == VORK_OK && remaining == 0;
    return result;
}

int Pointing::getGotoRemaining(int& remaining)
{
    std::string reply;
    const int result = transport.send(commands::gotoRemaining, reply);
    if (result != 0)
        return result;
    codec::rtrim(reply, "%");
    if (!codec::readLeadingNumber(reply, remaining))
        return transport.markLineOutOfStep(VORK_NO_NUMBER);
    return VORK_OK;
}

int Pointing::syncTo(double ra, double dec)
{
    int result = checkTarget(ra, dec);
    if (result != 0)
        return result;
    bool aligned = false;
    result = link.isAligned(aligned);
    if (result != 0)
        return result;
    result = setTarget(ra, dec);
    if (result != 0)
        return result;
    return aligned ? calFromTargetRA_DecEpochNow() : alignFromTargetRA_DecCalcSideEpochNow();
}

int Pointing::calFromTargetRA_DecEpochNow()
{
    return transport.sendCommand(commands::calibrateOnTargetEpochNow);
}

int Pointing::alignFromTargetRA_DecCalcSideEpochNow()
{
    return transport.sendCommand(commands::alignOnTargetEpochNow);
}

int Pointing::calFromTargetRA_Dec()
{
    return transport.sendCommand(commands::calibrateOnTarget);
}

int Pointing::alignFromTargetRA_DecCalcSide()
{
    return transport.sendCommand(commands::alignOnTarget);
}

int Pointing::Abort()
{
    return transport.sendCommand(commands::abortMotion);
}

int Pointing::getRefractionCorrEnabled(bool& enabled)
{
    std::string reply;
    const int result = transport.send(commands::refraction, reply);
    // Only a clear "No" turns the controller's correction off; anything else keeps it on.
    enabled = !(result == 0 && reply.find("No") != std::string::npos && reply.find("Yes") == std::string::npos);
    return result;
}

int Pointing::setRefractionCorrEnabled(bool enabled)
{
    if (!transport.isConnected())
        return VORK_NOT_CONNECTED;
    return transport.sendCommand(commands::setRefraction, enabled ? "Yes" : "No");
}
} // namespace area
