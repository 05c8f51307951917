/*
 * Abstract control of tracking rates, with two shortcuts that both go through the one setter.
 */
#ifndef X2SDK_TRACKINGRATESINTERFACE_H
#define X2SDK_TRACKINGRATESINTERFACE_H

#define TrackingRatesInterface_Name "com.bisque.TheSkyX.TrackingRatesInterface/1.0"

class TrackingRatesInterface
{
public:
    virtual ~TrackingRatesInterface() {}

    virtual int setTrackingRates(const bool& bSiderealTrackingOn, const bool& bIgnoreRates,
                                 const double& dRaRateArcSecPerSec, const double& dDecRateArcSecPerSec) = 0;
    /* The second argument, true, tells the setter to ignore the rates, so the zeros here and in
       siderealTrackingOn are fillers, not requested rates. */
    virtual int trackingOff() { return setTrackingRates(false, true, 0.0, 0.0); }
    virtual int siderealTrackingOn() { return setTrackingRates(true, true, 0.0, 0.0); }
    virtual int trackingRates(bool& bSiderialTrackingOn, double& dRaRateArcSecPerSec, double& dDecRateArcSecPerSec) = 0;
};

#endif
