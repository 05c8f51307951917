/*
 * Abstract interface through which a caller reads an elapsed count as an int.
 */
#ifndef X2SDK_TICKCOUNTINTERFACE_H
#define X2SDK_TICKCOUNTINTERFACE_H

#define TickCountInterface_Name "com.bisque.TheSkyX.Components.TickCountInterface/1.0"

class TickCountInterface
{
public:
    virtual ~TickCountInterface() {}

    virtual int elapsed() = 0;
};

#endif
