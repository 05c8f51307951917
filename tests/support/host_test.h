#ifndef VORK_TESTS_SUPPORT_HOST_TEST_H
#define VORK_TESTS_SUPPORT_HOST_TEST_H

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_host.h"

// A driver built with a full set of fake services, not linked.
class HostTest : public ::testing::Test
{
protected:
    X2Mount& mount() { return host.mount(); }
    FakeSerialPort& port() { return *host.serialPort; }
    std::vector<std::string> writes() const { return host.serialPort->writes(); }
    // Locks taken since the case began (after the link, for a linked case).
    int locksTaken() const { return host.mutex->lockCount() - locksBefore; }

    FakeHost host;
    int locksBefore = 0;
};

// The same driver, linked against a healthy controller; the port's log starts afresh.
class LinkedHostTest : public HostTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.link(), 0);
        locksBefore = host.mutex->lockCount();
    }
};

template <typename Param>
class LinkedHostTestWithParam : public LinkedHostTest, public ::testing::WithParamInterface<Param>
{
};

#endif
