/*
 * Abstract life cycle of a device link: establish it, query it, terminate it. Aborting an attempt
 * is refused unless overridden.
 */
#ifndef X2SDK_LINKINTERFACE_H
#define X2SDK_LINKINTERFACE_H

#define LinkInterface_Name "com.bisque.TheSkyX.LinkInterface/1.0"

class LinkInterface
{
public:
    virtual ~LinkInterface() {}

    virtual int establishLink(void) = 0;
    virtual int terminateLink(void) = 0;
    virtual bool isLinked(void) const = 0;
    virtual bool isEstablishLinkAbortable(void) { return false; }
};

#endif
