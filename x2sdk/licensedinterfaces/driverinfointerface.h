/*
 * Abstract queries for a driver's version, returned as a number, and its description, written into
 * the caller's string.
 */
#ifndef X2SDK_DRIVERINFOINTERFACE_H
#define X2SDK_DRIVERINFOINTERFACE_H

#define DriverInfoInterface_Name "com.bisque.TheSkyX.DriverInfoInterface/1.0"

class BasicStringInterface;

class DriverInfoInterface
{
public:
    virtual ~DriverInfoInterface() {}

    virtual double driverInfoVersion(void) const = 0;
    virtual void driverInfoDetailedInfo(BasicStringInterface& str) const = 0;
};

#endif
