#include "controller/park.h"

#include "licensedinterfaces/theskyxfacadefordriversinterface.h"

namespace area
{
int Park::gotoPark(double, double)
{
    // The controller slews to the park position it stores itself.
    return transport.sendCommand(commands::gotoPark);
}

int Park::markParkPosition()
{
    return transport.sendCommand(commands::markPark);
}

int Park::alignFromLastPosition()
{
    return transport.sendCommand(commands::alignFromLastPosition);
}

int Park::unPark()
{
    bool aligned = false;
    const int result = link.isAligned(aligned);
    if (result != 0)
        return result;
    // Tracking from a position the controller would not align on would carry the mount off blind.
    if (!aligned && alignFromLastPosition() == VORK_REFUSED)
        return VORK_REFUSED;
    return tracking.setTrackingRates(true, true, 0.0, 0.0);
}

int Park::isParkComplete(bool& complete)
{
    int result = link.getAtPark(complete);
    if (result == VORK_OK && complete)
        result = transport.confirmReading([&] { return link.getAtPark(complete); }, [&] { return complete; });
    complete = complete && result == VORK_OK;
    return result;
}

int Park::isUnparkComplete(bool& complete)
{
    int result = readUnparkDone(complete);
    if (result != VORK_OK || !complete)
        return result;
    result = transport.confirmReading([&] { return readUnparkDone(complete); }, [&] { return complete; });
    complete = complete && result == VORK_OK;
    return result;
}

int Park::readUnparkDone(bool& complete)
{
    bool atPark = false;
    const int result = link.getAtPark(atPark);
    // No longer at park (or no answer to say it still is): unparked.
    complete = !atPark;
    if (!atPark)
        return result;
    // Still at park: unparking is done once tracking has resumed.
    bool trackingOn = false;
    const int trackingResult = tracking.getTrackingMode(trackingOn);
    if (trackingResult != VORK_OK)
        return trackingResult;
    complete = trackingOn;
    return VORK_OK;
}

int Park::getSoftLimitEastAngle(double& angle)
{
    return transport.sendNumberQuery(commands::softLimitEast, angle);
}

int Park::getSoftLimitWestAngle(double& angle)
{
    return transport.sendNumberQuery(commands::softLimitWest, angle);
}

int Park::getLimits(double& east, double& west)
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
} // namespace area
