// Values from the host that are not finite numbers never reach the controller
// as text such as "nan" or "inf".
#include <cmath>
#include <limits>

#include "support/host_call_test.h"

using ::testing::ElementsAre;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Coordinates
{
    double ra;
    double dec;
};

class NonFiniteTargetTest : public LinkedHostCallTestWithParam<Coordinates>
{
};

TEST_P(NonFiniteTargetTest, GotoAndSyncFailBeforeAnyTargetCommand)
{
    const Coordinates target = GetParam();
    EXPECT_EQ(mount().startSlewTo(target.ra, target.dec), ERR_CMDFAILED);
    EXPECT_EQ(mount().syncMount(target.ra, target.dec), ERR_CMDFAILED);
    EXPECT_THAT(writes(), ElementsAre("!AGas;", "!AGas;"));
    EXPECT_THAT(logLines(), ElementsAre("startSlewTo ERROR"));
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteTargetTest,
                         ::testing::Values(Coordinates{kNaN, 10.0}, Coordinates{5.0, kNaN},
                                           Coordinates{kInfinity, 10.0}, Coordinates{5.0, -kInfinity}));

class NonFiniteHostValueTest : public LinkedHostCallTest
{
};

TEST_F(NonFiniteHostValueTest, CustomRatesAreRefusedAndTheModeIsKept)
{
    EXPECT_EQ(mount().setTrackingRates(true, false, kNaN, 0.0), ERR_CMDFAILED);
    // 1e306 arcsec/s times 3600 is no longer a finite number.
    EXPECT_EQ(mount().setTrackingRates(true, false, 0.0, 1e306), ERR_CMDFAILED);
    // The other offset is still sent, as after any failed offset; "!RStrCustom;" is not.
    EXPECT_THAT(writes(), ElementsAre("!RSod0.00;", "!RSor0.00;"));
}

TEST_F(NonFiniteHostValueTest, ASiteThatIsNotANumberIsNotWritten)
{
    host.facade->setSite(kNaN, 42.3601, -5.0);
    port().setStandingReply("!SGuu;", "1;");
    host.facade->dialog().onExec([](FakeDialog& dialog) { dialog.sendEvent("on_pushButton_clicked"); });
    EXPECT_EQ(mount().execModalSettingsDialog(), 0);
    for (const std::string& command : writes())
        EXPECT_EQ(command.rfind("!SS", 0), std::string::npos) << command;
}
} // namespace
