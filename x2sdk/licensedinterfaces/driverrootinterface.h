/*
 * Root interface of a driver: it reports the kind of device and hands out further interfaces by
 * name.
 */
#ifndef X2SDK_DRIVERROOTINTERFACE_H
#define X2SDK_DRIVERROOTINTERFACE_H

#define DriverRootInterface_Name "com.bisque.TheSkyX.DriverRootInterface/1.0"

#define DRIVER_MAX_STRING 1000

class DriverRootInterface
{
public:
    enum DeviceType
    {
        DT_UNKNOWN = 0,
        DT_MOUNT = 1,
        DT_FOCUSER = 2,
        DT_CAMERA = 3,
        DT_FILTERWHEEL = 4,
        DT_DOME = 5,
        DT_ROTATOR = 6,
        DT_WEATHER = 7,
        DT_GPSTFP = 8,
        DT_VIDEO = 9,
        DT_OTA = 10,
        DT_AO = 11,
        DT_POWERCONTROL = 12,
        DT_PRIVATE_A = 13
    };

    virtual ~DriverRootInterface() {}

    virtual DeviceType deviceType(void) = 0;
    /* The pointer loses its type on the way through void, so an implementation must convert to the
       named interface before storing it, and the caller must cast back to that same type. */
    virtual int queryAbstraction(const char* pszName, void** ppVal) = 0;
};

#endif
