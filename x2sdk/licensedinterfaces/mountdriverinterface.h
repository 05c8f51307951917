#ifndef X2SDK_MOUNTDRIVERINTERFACE_H
#define X2SDK_MOUNTDRIVERINTERFACE_H

#include "../../licensedinterfaces/driverrootinterface.h"
#include "../../licensedinterfaces/linkinterface.h"
#include "../../licensedinterfaces/deviceinfointerface.h"
#include "../../licensedinterfaces/driverinfointerface.h"
#include "../../licensedinterfaces/mount/needsrefractioninterface.h"

#define MountDriverInterface_Name "com.bisque.TheSkyX.MountDriverInterface/1.0"

class BasicStringInterface;

class MountDriverInterface : public DriverRootInterface,
                             public LinkInterface,
                             public HardwareInfoInterface,
                             public DriverInfoInterface,
                             public NeedsRefractionInterface
{
public:
    enum MoveDir
    {
        MD_NORTH = 0,
        MD_SOUTH = 1,
        MD_EAST = 2,
        MD_WEST = 3
    };

    // Not used by mount drivers that talk to their own controller; kept so that
    // code written against the host's enums compiles.
    enum MotorState
    {
        MS_STOPPED = 0,
        MS_MOVING = 1
    };

    enum Axis
    {
        AXIS_RA = 0,
        AXIS_DEC = 1
    };

    enum MoveRate
    {
        MR_FLASH = -2,
        MR_STOP = -1,
        MR_RATE0 = 0,
        MR_RATE1 = 1,
        MR_RATE2 = 2,
        MR_RATE3 = 3,
        MR_RATE4 = 4,
        MR_RATE5 = 5,
        MR_RATE6 = 6,
        MR_RATE7 = 7,
        MR_RATE8 = 8,
        MR_RATE9 = 9,
        MR_SLEW = 10
    };

    virtual ~MountDriverInterface() {}

    virtual DeviceType deviceType(void) { return DriverRootInterface::DT_MOUNT; }
    virtual int queryAbstraction(const char* pszName, void** ppVal) = 0;

    virtual int establishLink(void) = 0;
    virtual int terminateLink(void) = 0;
    virtual bool isLinked(void) const = 0;
    // Const, unlike the link interface's: a slot of its own that hides the other.
    virtual bool isEstablishLinkAbortable(void) const { return false; }

    virtual void driverInfoDetailedInfo(BasicStringInterface& str) const = 0;
    virtual double driverInfoVersion(void) const = 0;

    virtual void deviceInfoNameShort(BasicStringInterface& str) const = 0;
    virtual void deviceInfoNameLong(BasicStringInterface& str) const = 0;
    virtual void deviceInfoDetailedDescription(BasicStringInterface& str) const = 0;
    virtual void deviceInfoFirmwareVersion(BasicStringInterface& str) = 0;
    virtual void deviceInfoModel(BasicStringInterface& str) = 0;

    virtual bool needsRefactionAdjustments(void) { return true; }

    virtual int raDec(double& dRawRA, double& dRawDec, const bool& bCached = false) = 0;
    virtual int abort(void) = 0;
};

#endif
