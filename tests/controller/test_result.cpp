// Result codes: each failure tells its name and why, and the first failure of an operation that
// sends several commands is the one it reports, with that command.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controller/result.h"
#include "support/controller_test.h"

using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace
{
struct TextCase
{
    int result;
    bool fromExchange;
    const char* text;
};

class ResultTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ResultTextTest, NamesTheFailureOrThePortsCode)
{
    const TextCase& c = GetParam();
    EXPECT_THAT(c.fromExchange ? exchangeResultText(c.result) : resultText(c.result), StartsWith(c.text));
}

// An exchange passes the port's own codes on, whatever their number.
INSTANTIATE_TEST_SUITE_P(Codes, ResultTextTest,
                         ::testing::Values(TextCase{VORK_FEW_FIELDS, false, "VORK_NOT_CONNECTED or VORK_FEW_FIELDS: "},
                                           TextCase{1, true, "serial port error 1"},
                                           TextCase{VORK_TIMEOUT, true, "VORK_TIMEOUT: "},
                                           TextCase{VORK_REFUSED, true, "VORK_REFUSED: "},
                                           TextCase{-4, false, "serial port error -4"}));

TEST(FirstFailureTest, IsTheFirstCodeThatIsNotSuccess)
{
    EXPECT_EQ(firstFailure({VORK_OK, VORK_TIMEOUT, VORK_REFUSED}), VORK_TIMEOUT);
    EXPECT_EQ(firstFailure({VORK_OK, VORK_OK}), VORK_OK);
}

using FailedCommandTest = ControllerTest;

TEST_F(FailedCommandTest, IsTheFirstCommandThatFailedSinceItWasForgotten)
{
    port.setStandingReply("!RGtr;", "Sidereal;");
    port.failWrite("!RGor;", 5);
    port.failWrite("!RGod;", 7);
    bool tracking = false;
    double raOffset = 0.0;
    double decOffset = 0.0;
    vork.transport.forgetFailedCommand();
    EXPECT_EQ(vork.tracking.getTrackRates(tracking, raOffset, decOffset), 5);
    EXPECT_THAT(vork.transport.failedCommandText(), StartsWith("RGor ("));

    vork.transport.forgetFailedCommand();
    EXPECT_EQ(vork.tracking.getTrackingMode(tracking), VORK_OK);
    EXPECT_THAT(vork.transport.failedCommandText(), IsEmpty());
}
} // namespace
