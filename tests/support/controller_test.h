#ifndef VORK_TESTS_SUPPORT_CONTROLLER_TEST_H
#define VORK_TESTS_SUPPORT_CONTROLLER_TEST_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controller/vork.h"

#include "fakes/fake_facade.h"
#include "fakes/fake_serial_port.h"
#include "fakes/virtual_timebase.h"

// A controller object wired to a fake port whose unscripted commands are
// answered "OK;" at once, and to a fake facade, in virtual time.
class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest()
    {
        vork.setSerialPort(&port);
        vork.setFacade(&facade);
        vork.setTimebase(&timebase);
        port.takeLineTimeFrom(&timebase);
    }

    void TearDown() override { EXPECT_THAT(port.violations(), ::testing::IsEmpty()); }

    FakeSerialPort port;
    FakeFacade facade;
    VirtualTimebase timebase;
    VORK vork;
};

// Same, for parameterised cases.
template <typename Param>
class ControllerTestWithParam : public ControllerTest, public ::testing::WithParamInterface<Param>
{
};

#endif
