#ifndef X2SDK_ASYMMETRICALEQUATORIALINTERFACE2_H
#define X2SDK_ASYMMETRICALEQUATORIALINTERFACE2_H

#include "../../licensedinterfaces/mount/mounttypeinterface.h"
#include "../../licensedinterfaces/mount/beyondthepoleinterface.h"

#define AsymmetricalEquatorialInterface2_Name "com.bisque.TheSkyX.AsymmetricalEquatorialInterface2/1.0"

// A German equatorial mount; its pier side and limits come through BeyondThePoleInterface.
class AsymmetricalEquatorialInterface2
{
public:
    virtual ~AsymmetricalEquatorialInterface2() {}

    // Deliberately not virtual: it takes no slot.
    MountTypeInterface::Type mountType() { return MountTypeInterface::Asymmetrical_Equatorial; }
};

#endif
