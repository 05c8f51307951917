/*
 * Splits an unpark into a start, a completion query that answers through bComplete, and an end
 * call.
 */
#ifndef X2SDK_UNPARKINTERFACE_H
#define X2SDK_UNPARKINTERFACE_H

#define UnparkInterface_Name "com.bisque.TheSkyX.UnparkInterface/1.0"

class UnparkInterface
{
public:
    virtual ~UnparkInterface() {}

    virtual int startUnpark(void) = 0;
    virtual int isCompleteUnpark(bool& bComplete) const = 0;
    virtual int endUnpark(void) = 0;
};

#endif
