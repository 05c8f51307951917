/*
 * Write-only view of a string: text can be assigned or appended from a C string, but not read
 * back.
 */
#ifndef X2SDK_BASICSTRINGINTERFACE_H
#define X2SDK_BASICSTRINGINTERFACE_H

#define BasicStringInterface_Name "com.bisque.TheSkyX.Components.BasicStringInterface/1.0"

class BasicStringInterface
{
public:
    virtual ~BasicStringInterface() {}

    virtual BasicStringInterface& operator=(const char*) = 0;
    virtual BasicStringInterface& operator+=(const char*) = 0;
};

#endif
