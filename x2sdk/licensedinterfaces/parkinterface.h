/*
 * Splits parking into a start, a completion poll and an end call. isParked stays false unless a
 * driver overrides it.
 */
#ifndef X2SDK_PARKINTERFACE_H
#define X2SDK_PARKINTERFACE_H

#define ParkInterface_Name "com.bisque.TheSkyX.ParkInterface/1.0"

class ParkInterface
{
public:
    virtual ~ParkInterface() {}

    virtual bool isParked(void) { return false; }
    virtual int startPark(const double& dAz, const double& dAlt) = 0;
    virtual int isCompletePark(bool& bComplete) const = 0;
    virtual int endPark(void) = 0;
};

#endif
