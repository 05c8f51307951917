/*
 * Describes a German equatorial mount by pier side, flip hour angle and hour limits, with defaults
 * so that a driver overrides just what it knows.
 */
#ifndef X2SDK_ASYMMETRICALEQUATORIALINTERFACE_H
#define X2SDK_ASYMMETRICALEQUATORIALINTERFACE_H

#include "../../licensedinterfaces/mount/mounttypeinterface.h"

#define AsymmetricalEquatorialInterface_Name "com.bisque.TheSkyX.AsymmetricalEquatorialInterface/1.0"

class AsymmetricalEquatorialInterface
{
public:
    virtual ~AsymmetricalEquatorialInterface() {}

    // Deliberately not virtual: it takes no slot.
    MountTypeInterface::Type mountType() { return MountTypeInterface::Asymmetrical_Equatorial; }

    // Needed to read beyondThePole correctly: its default also gives false with result 0, which
    // looks like a real answer.
    virtual bool knowsBeyondThePole() { return false; }
    virtual int beyondThePole(bool& bYes)
    {
        bYes = false;
        return 0;
    }
    virtual double flipHourAngle() { return 0; }
    virtual int gemLimits(double& dHoursEast, double& dHoursWest)
    {
        dHoursEast = 0;
        dHoursWest = 0;
        return 0;
    }
};

#endif
