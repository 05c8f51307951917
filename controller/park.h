#ifndef VORK_CONTROLLER_PARK_H
#define VORK_CONTROLLER_PARK_H

#include "controller/link.h"
#include "controller/tracking.h"
#include "controller/transport.h"

class TheSkyXFacadeForDriversInterface;

// Park, unpark and the soft limits.
namespace area
{
class Park
{
public:
    Park(Transport& line, Link& controllerLink, Tracking& controllerTracking)
        : transport(line), link(controllerLink), tracking(controllerTracking)
    {
    }

    void setFacade(TheSkyXFacadeForDriversInterface* theSkyX) { facade = theSkyX; }
    // The limits are read again from the next link's controller.
    void forgetLimits() { limitsCached = false; }

    int gotoPark(double ra, double dec);
    int markParkPosition();
    int alignFromLastPosition();
    int unPark();
    int isParkComplete(bool& complete);
    int isUnparkComplete(bool& complete);
    int getSoftLimitEastAngle(double& angle);
    int getSoftLimitWestAngle(double& angle);
    int getLimits(double& east, double& west);

private:
    // One reading of whether an unpark has ended.
    int readUnparkDone(bool& complete);

    Transport& transport;
    Link& link;
    Tracking& tracking;
    TheSkyXFacadeForDriversInterface* facade = nullptr;
    bool limitsCached = false;
    double softLimitEast = 0.0;
    double softLimitWest = 0.0;
};

} // namespace area

#endif
