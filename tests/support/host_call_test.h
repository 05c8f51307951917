#ifndef VORK_TESTS_SUPPORT_HOST_CALL_TEST_H
#define VORK_TESTS_SUPPORT_HOST_CALL_TEST_H

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_host.h"

// A driver on fake host services, called the way the host calls it. Every
// case ends by checking the lock discipline: each write made with the host
// mutex held, and the mutex released as often as it was taken.
class HostCallTest : public ::testing::Test
{
protected:
    explicit HostCallTest(const FakeHostOptions& options = FakeHostOptions()) : host(options) {}

    void TearDown() override
    {
        EXPECT_FALSE(host.mutex->isHeld());
        EXPECT_EQ(host.mutex->lockCount(), host.mutex->unlockCount());
        EXPECT_THAT(host.mutex->violations(), ::testing::IsEmpty());
        for (const FakeSerialPort::Event& event : host.serialPort->events())
        {
            if (event.kind == FakeSerialPort::EventKind::Write)
            {
                EXPECT_TRUE(event.mutexHeld) << event.bytes << " was written without the host lock";
            }
        }
        EXPECT_THAT(host.serialPort->violations(), ::testing::IsEmpty());
    }

    X2Mount& mount() { return host.mount(); }
    FakeSerialPort& port() { return *host.serialPort; }
    std::vector<std::string> writes() const { return host.serialPort->writes(); }
    const std::vector<std::string>& logLines() const { return host.logger->lines(); }
    int locksTaken() const { return host.mutex->lockCount() - locksBefore; }

    // Forgets the traffic and locks so far, e.g. those of a link.
    void startAfresh()
    {
        host.serialPort->clearEvents();
        locksBefore = host.mutex->lockCount();
    }

    FakeHost host;

private:
    int locksBefore = 0;
};

// The same driver, linked against a healthy controller before each case.
class LinkedHostCallTest : public HostCallTest
{
protected:
    using HostCallTest::HostCallTest;

    void SetUp() override
    {
        ASSERT_EQ(host.link(), 0);
        startAfresh();
    }
};

template <typename Param>
class LinkedHostCallTestWithParam : public LinkedHostCallTest, public ::testing::WithParamInterface<Param>
{
protected:
    using LinkedHostCallTest::LinkedHostCallTest;
};

// A driver the host gave no facade; the other services are fakes it owns.
struct DriverWithoutFacade
{
    DriverWithoutFacade()
    {
        serialPort->watchMutex(mutex);
        serialPort->takeLineTimeFrom(&timebase);
        mount.setTimebase(&timebase);
    }

    int link()
    {
        scriptHealthyController(*serialPort);
        const int result = mount.establishLink();
        serialPort->clearEvents();
        return result;
    }

    VirtualTimebase timebase;
    FakeSerialPort* serialPort = new FakeSerialPort;
    FakeMutex* mutex = new FakeMutex;
    X2Mount mount{"VORK Equatorial", 0,     serialPort,       nullptr, new FakeSleeper, new FakeSettingsStore,
                  new FakeLogger,    mutex, new FakeTickCount};
};

#endif
