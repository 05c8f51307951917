#ifndef X2SDK_MULTICONNECTIONDEVICEINTERFACE_H
#define X2SDK_MULTICONNECTIONDEVICEINTERFACE_H

#define MultiConnectionDeviceInterface_Name "com.bisque.TheSkyX.MultiConnectionDeviceInterface/1.0"

class BasicStringInterface;

class MultiConnectionDeviceInterface
{
public:
    MultiConnectionDeviceInterface() : m_nInstanceCount(1) {}
    virtual ~MultiConnectionDeviceInterface() {}

    // The same text means the same physical device.
    virtual int deviceIdentifier(BasicStringInterface& sIdentifier) = 0;
    // Called right before establishLink and whenever the number of drivers on the device changes; never 0.
    virtual int setInstanceCount(const int& nInstanceCount)
    {
        m_nInstanceCount = nInstanceCount;
        return 0;
    }
    virtual int isConnectionPossible(const int& nPeerArraySize, MultiConnectionDeviceInterface** ppPeerArray,
                                     bool& bConnectionPossible) = 0;
    // pPeer holds the active resource (itself for the first driver).
    virtual int useResource(MultiConnectionDeviceInterface* pPeer) = 0;
    // Called on the active holder right before its link ends, to hand the resource to pPeer.
    virtual int swapResource(MultiConnectionDeviceInterface* pPeer) = 0;

protected:
    int m_nInstanceCount;
};

#endif
