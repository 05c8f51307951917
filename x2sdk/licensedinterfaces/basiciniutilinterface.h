/*
 * Abstract store for settings, where a parent key and a child key together address an int, a
 * double or a text value.
 */
#ifndef X2SDK_BASICINIUTILINTERFACE_H
#define X2SDK_BASICINIUTILINTERFACE_H

#define BasicIniUtilInterface_Name "com.bisque.TheSkyX.Components.BasicIniUtilInterface/1.0"

class BasicIniUtilInterface
{
public:
    virtual ~BasicIniUtilInterface() {}

    /* A numeric read returns the value itself, so a failed read has no code of its own. */
    virtual int readInt(const char* szParentKey, const char* szChildKey, const int& nDefault) = 0;
    virtual int writeInt(const char* szParentKey, const char* szChildKey, const int& nValue) = 0;
    virtual double readDouble(const char* szParentKey, const char* szChildKey, const double& dDefault) = 0;
    virtual int writeDouble(const char* szParentKey, const char* szChildKey, const double& dValue) = 0;
    /* Text goes into the caller's buffer, whose size the caller must pass. */
    virtual void readString(const char* szParentKey, const char* szChildKey, const char* szDefault, char* szResult,
                            int nMaxSizeOfResultIn) = 0;
    virtual int writeString(const char* szParentKey, const char* szChildKey, const char* szValue) = 0;
};

#endif
