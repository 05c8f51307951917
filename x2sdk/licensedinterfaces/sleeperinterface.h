/*
 * Abstract delay in milliseconds, so a driver can wait without calling the platform itself.
 */
#ifndef X2SDK_SLEEPERINTERFACE_H
#define X2SDK_SLEEPERINTERFACE_H

#define SleeperInterface_Name "com.bisque.TheSkyX.Components.SleeperInterface/1.0"

class SleeperInterface
{
public:
    virtual ~SleeperInterface() {}

    virtual void sleep(const int& milliSecondsToSleep) = 0;
};

#endif
