/*
 * Abstract queries that describe a device, with the answers written into a string object that the
 * caller passes.
 */
#ifndef X2SDK_DEVICEINFOINTERFACE_H
#define X2SDK_DEVICEINFOINTERFACE_H

#define HardwareInfoInterface_Name "com.bisque.TheSkyX.HardwareInfoInterface/1.0"

class BasicStringInterface;

class HardwareInfoInterface
{
public:
    virtual ~HardwareInfoInterface() {}

    virtual void deviceInfoNameShort(BasicStringInterface& str) const = 0;
    virtual void deviceInfoNameLong(BasicStringInterface& str) const = 0;
    virtual void deviceInfoDetailedDescription(BasicStringInterface& str) const = 0;
    /* Not const, unlike the three queries above, so an implementation may change its own state
       while answering. */
    virtual void deviceInfoFirmwareVersion(BasicStringInterface& str) = 0;
    virtual void deviceInfoModel(BasicStringInterface& str) = 0;
};

#endif
