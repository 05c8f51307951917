/*
 * Lets a driver supply one text by writing it into the caller's string; the void return leaves no
 * way to report an error.
 */
#ifndef X2SDK_HARDWAREMODELOVERRIDE_H
#define X2SDK_HARDWAREMODELOVERRIDE_H

#define HardwareModelOverrideInterface_Name "com.bisque.TheSkyX.HardwareModelOverrideInterface/1.0"

class BasicStringInterface;

class HardwareModelOverrideInterface
{
public:
    virtual ~HardwareModelOverrideInterface() {}

    // Replaces the hardware list's model text.
    virtual void hardwareModelOverride(BasicStringInterface& str) = 0;
};

#endif
