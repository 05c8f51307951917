/*
 * Abstract access to a GPS receiver, with readings returned through references and the int return
 * left for a result code.
 */
#ifndef X2SDK_GPSINTERFACE_H
#define X2SDK_GPSINTERFACE_H

#define GPSInterface_Name "com.bisque.TheSkyX.GPSInterface/1.0"

class GPSInterface
{
public:
    virtual ~GPSInterface() {}

    virtual bool gpsExists(void) = 0;
    virtual int isGPSLinked(bool& bIsLinked) = 0;
    // Degrees.
    virtual int gpsLongitude(double& dLong) = 0;
    virtual int gpsLatitude(double& dLat) = 0;
    // The year comes from gpsYear, so a full date takes two calls.
    virtual int gpsDate(int& mm, int& dd) = 0;
    virtual int gpsTime(int& hh, int& min, double& s) = 0;
    virtual int gpsYear(int& yy) = 0;
    virtual int gpsTimeZone(int& tz) = 0;
};

#endif
