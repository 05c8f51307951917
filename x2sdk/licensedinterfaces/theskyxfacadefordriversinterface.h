/*
 * Abstract access to what the host knows: its version, the site, the time and coordinate
 * conversions, plus a general command call. Functions that fill text take a buffer and its size.
 */
#ifndef X2SDK_THESKYXFACADEFORDRIVERSINTERFACE_H
#define X2SDK_THESKYXFACADEFORDRIVERSINTERFACE_H

#define TheSkyXFacadeForDriversInterface_Name "com.bisque.TheSkyX.Components.TheSkyXFacadeForDriversInterface/1.0"

class TheSkyXFacadeForDriversInterface
{
public:
    enum Command
    {
        CURRENT_TARGET = 100,
        GET_X2UI = 101,
        UNGET_X2UI = 102
    };

    virtual ~TheSkyXFacadeForDriversInterface() {}

    virtual void version(char* pszOut, const int& nOutMaxSize) const = 0;
    virtual int build() const = 0;
    virtual double latitude() const = 0;
    virtual double longitude() const = 0;
    virtual double timeZone() const = 0;
    virtual double elevation() const = 0;
    virtual double julianDate() const = 0;
    virtual double lst() const = 0;
    virtual double hourAngle(const double& dRAIn) const = 0;
    virtual int localDateTime(int& yy, int& mm, int& dd, int& h, int& min, double& sec, int& nIsDST) const = 0;
    virtual int utInISO8601(char* pszOut, const int& nOutMaxSize) const = 0;
    virtual int localDateTime(char* pszOut, const int& nOutMaxSize) const = 0;
    /* The coordinates are both input and output here, as in addRefraction and EqNowToJ2K, so copy
       them first if the originals are still needed. EqToHz and HzToEq write to separate outputs. */
    virtual int removeRefraction(double& dRa, double& dDec) const = 0;
    virtual int addRefraction(double& dRa, double& dDec) const = 0;
    virtual int EqNowToJ2K(double& dRa, double& dDec) const = 0;
    virtual int EqToHz(const double& dRa, const double& dDec, double& dAz, double& dAlt) const = 0;
    virtual int HzToEq(const double& dAz, const double& dAlt, double& dRa, double& dDec) const = 0;
    virtual void pathToWriteConfigFilesTo(char* pszOut, const int& nOutMaxSize) const = 0;
    /* The command is a plain int and the pointers are untyped, so the compiler can't check that
       they fit the chosen Command value. */
    virtual int doCommand(const int& command, void* pIn, void* pOut) const = 0;
};

#endif
