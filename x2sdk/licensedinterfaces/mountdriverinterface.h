/*
 * Joins five interfaces into the one base that a mount driver implements, and adds reading the
 * position and aborting motion. Further abilities, such as slewing or parking, are separate
 * interfaces that a caller asks for by name through queryAbstraction. The order of the bases and
 * of the virtual functions fixes the binary layout on common platforms, so host and driver must be
 * built with the same order.
 */
#ifndef X2SDK_MOUNTDRIVERINTERFACE_H
#define X2SDK_MOUNTDRIVERINTERFACE_H

#include "../../licensedinterfaces/driverrootinterface.h"
#include "../../licensedinterfaces/linkinterface.h"
#include "../../licensedinterfaces/deviceinfointerface.h"
#include "../../licensedinterfaces/driverinfointerface.h"
#include "../../licensedinterfaces/mount/needsrefractioninterface.h"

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
        MKS_MOTOR_HOMING = 0x0100,
        MKS_MOTOR_SERVO = 0x0200,
        MKS_MOTOR_INDEXING = 0x0400,
        MKS_MOTOR_SLEWING = 0x0800,
        MKS_MOTOR_HOMED = 0x1000,
        MKS_MOTOR_JOYSTICKING = 0x2000,
        MKS_MOTOR_OFF = 0x4000,
        // The states are separate bits, so this mask is 0x0100 | 0x0800 | 0x2000 = 0x2900; test it
        // with a bitwise and, not with equality.
        MKS_MOTOR_MOVING = MKS_MOTOR_HOMING | MKS_MOTOR_SLEWING | MKS_MOTOR_JOYSTICKING
    };

    enum Axis
    {
        AXIS_RA = 0,
        AXIS_DEC = 1
    };

    // The values are indices, not multipliers: MR_16X is 5. From MR_1X to MR_256X the factor is 2
    // to the power (value - 1).
    enum MoveRate
    {
        MR_FLASH = -2,
        MR_BASE = -1,
        MR_0R5X = 0,
        MR_1X = 1,
        MR_2X = 2,
        MR_4X = 3,
        MR_8X = 4,
        MR_16X = 5,
        MR_32X = 6,
        MR_64X = 7,
        MR_128X = 8,
        MR_256X = 9,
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

    // Must keep the base's exact spelling, or it would become a new function instead of an
    // override.
    virtual bool needsRefactionAdjustments(void) { return true; }

    // Default arguments follow the static type of the pointer, so an override should repeat false
    // here.
    virtual int raDec(double& dRawRA, double& dRawDec, const bool& bCached = false) = 0;
    virtual int abort(void) = 0;
};

#endif
