/*
 * Splits a slew into a start, a repeatable completion poll and an end call, so that none need
 * block throughout.
 */
#ifndef X2SDK_SLEWTOINTERFACE_H
#define X2SDK_SLEWTOINTERFACE_H

#define SlewToInterface_Name "com.bisque.TheSkyX.SlewToInterface/1.0"

class SlewToInterface
{
public:
    virtual ~SlewToInterface() {}

    virtual int startSlewTo(const double& dRa, const double& dDec) = 0;
    virtual int isCompleteSlewTo(bool& bComplete) const = 0;
    virtual int endSlewTo(void) = 0;
};

#endif
