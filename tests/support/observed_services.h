#ifndef VORK_TESTS_SUPPORT_OBSERVED_SERVICES_H
#define VORK_TESTS_SUPPORT_OBSERVED_SERVICES_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/x2mount.h"

#include "fakes/deletion_log.h"
#include "fakes/fake_facade.h"
#include "fakes/fake_host.h"
#include "fakes/fake_mutex.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_services.h"
#include "fakes/virtual_timebase.h"

// A fake port that also tells the test about each call as it happens:
// "open", "write <bytes>", "flush", "purge", "close".
class ObservedSerialPort : public FakeSerialPort
{
public:
    std::function<void(const std::string&)> onCall;

    int open(const char* pszPort, const unsigned long& dwBaudRate, const Parity& parity,
             const char* pszSession) override
    {
        notify("open");
        return FakeSerialPort::open(pszPort, dwBaudRate, parity, pszSession);
    }
    int close() override
    {
        notify("close");
        return FakeSerialPort::close();
    }
    int flushTx(void) override
    {
        notify("flush");
        return FakeSerialPort::flushTx();
    }
    int purgeTxRx(void) override
    {
        notify("purge");
        return FakeSerialPort::purgeTxRx();
    }
    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override
    {
        notify("write " + std::string(static_cast<const char*>(lpBuf), dwTot));
        return FakeSerialPort::writeFile(lpBuf, dwTot, Rote);
    }

private:
    void notify(const std::string& call)
    {
        if (onCall)
            onCall(call);
    }
};

// A fake host lock that also tells the test when it is taken.
class ObservedMutex : public FakeMutex
{
public:
    std::function<void()> onLock;

    void lock() override
    {
        if (onLock)
            onLock();
        FakeMutex::lock();
    }
};

// The seven services of a driver the test builds itself (through the factory,
// or with a port of its own), each recording its deletion in one shared log.
// Hand them to exactly one driver, which then owns them.
struct HandBuiltServices
{
    struct Options
    {
        bool withSerialPort = true;
        bool withFacade = true;
    };

    HandBuiltServices() : HandBuiltServices(Options()) {}
    explicit HandBuiltServices(const Options& options)
    {
        if (options.withSerialPort)
        {
            serialPort = new ObservedSerialPort;
            serialPort->recordDeletionIn(deletions, "serial port");
        }
        if (options.withFacade)
        {
            facade = new FakeFacade;
            facade->recordDeletionIn(deletions, "facade");
        }
        sleeper->recordDeletionIn(deletions, "sleeper");
        settingsStore->recordDeletionIn(deletions, "settings store");
        logger->recordDeletionIn(deletions, "logger");
        mutex->recordDeletionIn(deletions, "mutex");
        tickCount->recordDeletionIn(deletions, "tick count");
        if (serialPort)
        {
            serialPort->watchMutex(mutex);
            serialPort->takeLineTimeFrom(&timebase);
        }
    }

    // A driver in this virtual time, which must outlive it.
    std::unique_ptr<X2Mount> buildMount(const char* selection = "VORK Equatorial", int instanceIndex = 0)
    {
        auto mount = std::make_unique<X2Mount>(selection, instanceIndex, serialPort, facade, sleeper, settingsStore,
                                               logger, mutex, tickCount);
        mount->setTimebase(&timebase);
        return mount;
    }

    VirtualTimebase timebase;
    std::shared_ptr<DeletionLog> deletions = std::make_shared<DeletionLog>();
    ObservedSerialPort* serialPort = nullptr;
    FakeFacade* facade = nullptr;
    FakeSleeper* sleeper = new FakeSleeper;
    FakeSettingsStore* settingsStore = new FakeSettingsStore;
    FakeLogger* logger = new FakeLogger;
    ObservedMutex* mutex = new ObservedMutex;
    FakeTickCount* tickCount = new FakeTickCount;
};

// The commands that reached the line while the host lock was not held by the writer.
inline std::vector<std::string> writesWithoutLock(const FakeSerialPort& port)
{
    std::vector<std::string> unlocked;
    for (const FakeSerialPort::Event& event : port.events())
        if (event.kind == FakeSerialPort::EventKind::Write && !event.mutexHeld)
            unlocked.push_back(event.bytes);
    return unlocked;
}

// The port's calls without the flush that follows every write.
inline std::vector<std::string> callsWithoutFlushes(const FakeSerialPort& port)
{
    std::vector<std::string> calls;
    for (const std::string& call : port.eventSummary())
        if (call != "flush")
            calls.push_back(call);
    return calls;
}

inline void expectLockReleased(const FakeMutex& mutex)
{
    EXPECT_EQ(mutex.depth(), 0);
    EXPECT_EQ(mutex.lockCount(), mutex.unlockCount());
    EXPECT_THAT(mutex.violations(), ::testing::IsEmpty());
}

// Every command written under the host lock, the lock released, the port read properly.
inline void expectLockDiscipline(const FakeHost& host)
{
    EXPECT_THAT(writesWithoutLock(*host.serialPort), ::testing::IsEmpty());
    EXPECT_THAT(host.serialPort->violations(), ::testing::IsEmpty());
    expectLockReleased(*host.mutex);
}

#endif
