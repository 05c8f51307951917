/*
 * Parks and unparks the mount and reads its soft limits. The limits are read once per link, turned
 * into hour angles by the host's facade and then served from the object until Connect or
 * Disconnect clears limitsCached.
 */
#include "controller/vork.h"

#include "licensedinterfaces/theskyxfacadefordriversinterface.h"

int VORK::gotoPark(double, double)
{
    // The controller slews to the park position it stores itself.
    return sendCommand("!GTop;");
}

int VORK::markParkPosition()
{
    return sendCommand("!AMpp;");
}

int VORK::alignFromLastPosition()
{
    return sendCommand("!AFlp;");
}

int VORK::unPark()
{
    bool aligned = false;
    const int result = isAligned(aligned);
    if (result != 0)
        return result;
    if (!aligned)
        alignFromLastPosition();
    // With sidereal true the two offsets are not used.
    return setTrackingRates(true, true, 0.0, 0.0);
}

int VORK::getSoftLimitEastAngle(double& angle)
{
    return sendNumberQuery("!NGle;", angle);
}

int VORK::getSoftLimitWestAngle(double& angle)
{
    return sendNumberQuery("!NGlw;", angle);
}

int VORK::getLimits(double& east, double& west)
{
    // Cached limits are given out even when there is no facade.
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

    // Reached only when both angles were read, so a failure leaves the caller's values and the
    // cache untouched.
    east = facade->hourAngle(eastAngle);
    west = facade->hourAngle(westAngle);
    softLimitEast = east;
    softLimitWest = west;
    limitsCached = true;
    return VORK_OK;
}
