#ifndef X2SDK_SYMMETRICALEQUATORIALINTERFACE_H
#define X2SDK_SYMMETRICALEQUATORIALINTERFACE_H

#include "../../licensedinterfaces/mount/mounttypeinterface.h"

#define SymmetricalEquatorialInterface_Name "com.bisque.TheSkyX.SymmetricalEquatorialInterface/1.0"

// A fork, horseshoe or yoke mount: the type the host assumes when a driver names none.
class SymmetricalEquatorialInterface
{
public:
    virtual ~SymmetricalEquatorialInterface() {}

    // Deliberately not virtual: it takes no slot.
    MountTypeInterface::Type mountType() { return MountTypeInterface::Symmetrical_Equatorial; }
};

#endif
