#include "controller/vork.h"

#include "licensedinterfaces/theskyxfacadefordriversinterface.h"

int VORK::gotoPark(double, double)
{
    // The controller slews to the park position it stores itself.
    return sendCommand(commands::gotoPark);
}

int VORK::markParkPosition()
{
    return sendCommand(commands::markPark);
}

int VORK::alignFromLastPosition()
{
    return sendCommand(commands::alignFromLastPosition);
}

int VORK::unPark()
{
    bool aligned = false;
    const int result = isAligned(aligned);
    if (result != 0)
        return result;
    // Tracking from a position the controller would not align on would carry the mount off blind.
    if (!aligned && alignFromLastPosition() == VORK_REFUSED)
        return VORK_REFUSED;
    return setTrackingRates(true, true, 0.0, 0.0);
}

int VORK::isParkComplete(bool& complete)
{
    int result = getAtPark(complete);
    if (result == VORK_OK && complete)
        result = confirmReading([&] { return getAtPark(complete); }, [&] { return complete; });
    complete = complete && result == VORK_OK;
    return result;
}

int VORK::isUnparkComplete(bool& complete)
{
    int result = readUnparkDone(complete);
    if (result != VORK_OK || !complete)
        return result;
    result = confirmReading([&] { return readUnparkDone(complete); }, [&] { return complete; });
    complete = complete && result == VORK_OK;
    return result;
}

int VORK::readUnparkDone(bool& complete)
{
    bool atPark = false;
    const int result = getAtPark(atPark);
    // No longer at park (or no answer to say it still is): unparked.
    complete = !atPark;
    if (!atPark)
        return result;
    // Still at park: unparking is done once tracking has resumed.
    bool tracking = false;
    const int trackingResult = getTrackingMode(tracking);
    if (trackingResult != VORK_OK)
        return trackingResult;
    complete = tracking;
    return VORK_OK;
}

int VORK::getSoftLimitEastAngle(double& angle)
{
    return sendNumberQuery(commands::softLimitEast, angle);
}

int VORK::getSoftLimitWestAngle(double& angle)
{
    return sendNumberQuery(commands::softLimitWest, angle);
}

int VORK::getLimits(double& east, double& west)
{
    if (limitsCached)
    {
        east = softLimitEast;
        west = softLimitWest;
        return VORK_OK;
    }
    if (!facade)
        return VORK_NO_HOST_SERVICE;
    double eastAngle = 0.0;
    double westAngle = 0.0;
    int result = getSoftLimitEastAngle(eastAngle);
    if (result != 0)
        return result;
    result = getSoftLimitWestAngle(westAngle);
    if (result != 0)
        return result;

    east = facade->hourAngle(eastAngle);
    west = facade->hourAngle(westAngle);
    softLimitEast = east;
    softLimitWest = west;
    limitsCached = true;
    return VORK_OK;
}
