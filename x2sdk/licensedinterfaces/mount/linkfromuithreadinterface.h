#ifndef X2SDK_LINKFROMUITHREADINTERFACE_H
#define X2SDK_LINKFROMUITHREADINTERFACE_H

#define LinkFromUIThreadInterface_Name "com.bisque.TheSkyX.LinkFromUIThreadInterface/1.0"

// A driver that answers this asks the host to call establishLink from its user-interface thread.
class LinkFromUIThreadInterface
{
public:
    virtual ~LinkFromUIThreadInterface() {}
};

#endif
