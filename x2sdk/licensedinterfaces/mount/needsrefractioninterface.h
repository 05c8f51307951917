/*
 * One yes-or-no question about refraction, answered yes unless a driver overrides it.
 */
#ifndef X2SDK_NEEDSREFRACTIONINTERFACE_H
#define X2SDK_NEEDSREFRACTIONINTERFACE_H

#define NeedsRefractionInterface_Name "com.bisque.TheSkyX.NeedsRefractionInterface/1.0"

class NeedsRefractionInterface
{
public:
    virtual ~NeedsRefractionInterface() {}

    virtual bool needsRefactionAdjustments(void) { return true; }
};

#endif
