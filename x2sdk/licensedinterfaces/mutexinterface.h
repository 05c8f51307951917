/*
 * Abstract lock of the host, plus a guard that ties lock and unlock to a scope, so an early return
 * or an exception still releases it.
 */
#ifndef X2SDK_MUTEXINTERFACE_H
#define X2SDK_MUTEXINTERFACE_H

#define MutexInterface_Name "com.bisque.TheSkyX.Components.MutexInterface/1.0"

class MutexInterface
{
public:
    virtual ~MutexInterface() {}

    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Holds the host's lock for one scope; a null mutex locks nothing.
class X2MutexLocker
{
public:
    explicit X2MutexLocker(MutexInterface* pMutex) : mutex(pMutex)
    {
        if (mutex)
            mutex->lock();
    }
    ~X2MutexLocker()
    {
        if (mutex)
            mutex->unlock();
    }

private:
    // Private to prevent copying: two lockers on one mutex would unlock it twice.
    X2MutexLocker(const X2MutexLocker&);
    X2MutexLocker& operator=(const X2MutexLocker&);

    MutexInterface* mutex;
};

#endif
