#ifndef X2SDK_DRIVERSLEWSTOPARKPOSITIONINTERFACE_H
#define X2SDK_DRIVERSLEWSTOPARKPOSITIONINTERFACE_H

#define DriverSlewsToParkPositionInterface_Name "com.bisque.TheSkyX.DriverSlewsToParkPositionInterface/1.0"

// Answering this interface tells the host that the driver slews to the park
// position by itself.
class DriverSlewsToParkPositionInterface
{
public:
    virtual ~DriverSlewsToParkPositionInterface() {}
};

#endif
