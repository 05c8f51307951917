#ifndef X2SDK_BEYONDTHEPOLEINTERFACE_H
#define X2SDK_BEYONDTHEPOLEINTERFACE_H

#define BeyondThePoleInterface_Name "com.bisque.TheSkyX.BeyondThePoleInterface/1.0"

class BeyondThePoleInterface
{
public:
    virtual ~BeyondThePoleInterface() {}

    virtual bool knowsBeyondThePole() { return false; }
    // bYes: the OTA end of the declination axis is west of the pier (false: east).
    virtual int beyondThePole(bool& bYes)
    {
        bYes = false;
        return 0;
    }
    virtual double flipHourAngle() { return 0; }
    virtual int hourAngleLimits(double& dHoursEast, double& dHoursWest)
    {
        dHoursEast = 1.0;
        dHoursWest = 1.0;
        return 0;
    }
    virtual bool canSetFlipHourAngle() { return false; }
    virtual void setFlipHourAngle(double dFlipHourAngle) { (void)dFlipHourAngle; }
};

#endif
