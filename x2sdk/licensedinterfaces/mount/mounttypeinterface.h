/*
 * Holds the mount type values that the equatorial interfaces return from mountType(); apart from
 * the destructor it has no functions.
 */
#ifndef X2SDK_MOUNTTYPEINTERFACE_H
#define X2SDK_MOUNTTYPEINTERFACE_H

#define MountTypeInterface_Name "com.bisque.TheSkyX.MountTypeInterface/1.0"

class MountTypeInterface
{
public:
    enum Type
    {
        Symmetrical_Equatorial = 0,  // fork, horseshoe, yoke
        Asymmetrical_Equatorial = 1, // German equatorial
        AltAz = 2,
        Unknown = 3
    };

    virtual ~MountTypeInterface() {}
};

#endif
