/*
 * Declares the services a host lends to a driver, each a small class behind one of the driver's
 * interfaces. They share no state with one another, and only the lock, the tick counter and the
 * string hold data of their own.
 */
#ifndef X2HOST_SERVICES_H
#define X2HOST_SERVICES_H

#include <chrono>
#include <mutex>
#include <string>

#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/mutexinterface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/tickcountinterface.h"

// "2026-12-22 03:40:05.123", local time.
std::string timestampNow();

class StderrLogger : public LoggerInterface
{
public:
    int out(const char* szLogThis) override;
    void packetsRetriesFailuresChanged(const int& p, const int& r, const int& f) override;
};

// The driver locks again on the thread that holds the lock.
class RecursiveMutex : public MutexInterface
{
public:
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

private:
    // Locking a plain std::mutex twice on one thread is undefined; here each lock() needs its own
    // unlock() before another thread gets in.
    std::recursive_mutex mutex;
};

class ThreadSleeper : public SleeperInterface
{
public:
    void sleep(const int& milliSecondsToSleep) override;
};

// Milliseconds since the counter was made.
class SteadyTickCount : public TickCountInterface
{
public:
    int elapsed() override;

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

class HostString : public BasicStringInterface
{
public:
    BasicStringInterface& operator=(const char* text) override;
    BasicStringInterface& operator+=(const char* text) override;
    // The reference is tied to this object and shows later assignments.
    const std::string& str() const { return value; }

private:
    std::string value;
};

#endif
