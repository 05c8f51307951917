/*
 * Abstract call to sync a mount on given coordinates, with a query for whether it is synced.
 */
#ifndef X2SDK_SYNCMOUNTINTERFACE_H
#define X2SDK_SYNCMOUNTINTERFACE_H

#define SyncMountInterface_Name "com.bisque.TheSkyX.SyncMountInterface/1.0"

class SyncMountInterface
{
public:
    virtual ~SyncMountInterface() {}

    virtual int syncMount(const double& ra, const double& dec) = 0;
    virtual bool isSynced() = 0;
};

#endif
