/*
 * Wraps a recursive mutex and keeps atomic books on it, so that a thread can ask who holds the
 * lock and how deeply without taking it. The owner and the depth change only while the mutex is
 * held.
 */
#ifndef VORK_TESTS_FAKES_FAKE_MUTEX_H
#define VORK_TESTS_FAKES_FAKE_MUTEX_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "licensedinterfaces/mutexinterface.h"

#include "fakes/deletion_log.h"

// The host's lock: re-entrant for its owning thread, like the host's own.
class FakeMutex : public MutexInterface, public RecordsDeletion
{
public:
    void lock() override
    {
        // Taken first, so that the books below have one writer at a time.
        mutex.lock();
        owner = std::this_thread::get_id();
        const int newDepth = ++currentDepth;
        if (newDepth > deepest)
            deepest = newDepth;
        ++locks;
    }

    void unlock() override
    {
        // Unlocking a recursive_mutex that the calling thread does not own is undefined behaviour,
        // so such a call is recorded and goes no further.
        if (!isHeldByCurrentThread())
        {
            std::lock_guard<std::mutex> guard(violationsMutex);
            unlockViolations.push_back("unlock by a thread that does not hold the lock");
            return;
        }
        ++unlocks;
        // The owner is cleared before the release; afterwards another thread may already have
        // written its own id.
        if (--currentDepth == 0)
            owner = std::thread::id();
        mutex.unlock();
    }

    int lockCount() const { return locks; }
    int unlockCount() const { return unlocks; }
    int depth() const { return currentDepth; }
    int maxDepth() const { return deepest; }
    bool isHeld() const { return currentDepth > 0; }
    bool isHeldByCurrentThread() const { return currentDepth > 0 && owner.load() == std::this_thread::get_id(); }

    std::vector<std::string> violations() const
    {
        std::lock_guard<std::mutex> guard(violationsMutex);
        return unlockViolations;
    }

private:
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    std::atomic<int> currentDepth{0};
    std::atomic<int> deepest{0};
    std::atomic<int> locks{0};
    std::atomic<int> unlocks{0};
    mutable std::mutex violationsMutex;
    std::vector<std::string> unlockViolations;
};

#endif
