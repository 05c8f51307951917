#ifndef X2SDK_TRACKINGRATESINTERFACE_H
#define X2SDK_TRACKINGRATESINTERFACE_H

#include "../../licensedinterfaces/sberrorx.h"

#define TrackingRatesInterface_Name "com.bisque.TheSkyX.TrackingRatesInterface/1.0"

class TrackingRatesInterface
{
public:
    virtual ~TrackingRatesInterface() {}

    virtual int setTrackingRates(const bool& bSiderealTrackingOn, const bool& bIgnoreRates,
                                 const double& dRaRateArcSecPerSec, const double& dDecRateArcSecPerSec) = 0;
    virtual int trackingOff() { return ERR_COMMANDNOTSUPPORTED; }
    virtual int siderealTrackingOn() { return ERR_COMMANDNOTSUPPORTED; }
    virtual int trackingRates(bool& bSiderialTrackingOn, double& dRaRateArcSecPerSec, double& dDecRateArcSecPerSec) = 0;
};

#endif
