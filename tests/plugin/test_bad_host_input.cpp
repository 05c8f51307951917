// Host values the controller cannot be given whole are refused before anything
// is sent: no "nan" or "inf" text, no half of a target, no half of a rate.
#include <cmath>
#include <limits>

#include "support/host_call_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A target as the host passes it: right ascension in hours, declination in degrees.
struct Coordinates
{
    double ra;
    double dec;
};

class UnsendableTargetTest : public LinkedHostCallTestWithParam<Coordinates>
{
};

TEST_P(UnsendableTargetTest, GotoAndSyncFailBeforeAnyCommand)
{
    const Coordinates target = GetParam();
    EXPECT_EQ(mount().startSlewTo(target.ra, target.dec), ERR_CMDFAILED);
    // The sync is refused like the goto, yet the log checked below holds a single line, the one of
    // the goto.
    EXPECT_EQ(mount().syncMount(target.ra, target.dec), ERR_CMDFAILED);
    EXPECT_THAT(writes(), IsEmpty());
    // Nothing went out: the log tells why the target was not sent.
    EXPECT_THAT(logLines(),
                ElementsAre(::testing::AnyOf(::testing::StartsWith("startSlewTo ERROR: VORK_NOT_FINITE: "),
                                             ::testing::StartsWith("startSlewTo ERROR: VORK_OUT_OF_RANGE: "))));
}

// NaN compares false with every number, so a plain "below the minimum or above the maximum" check
// would let it through. Each coordinate gets a turn with NaN and with an infinity, beside a valid
// partner.
INSTANTIATE_TEST_SUITE_P(NotFinite, UnsendableTargetTest,
                         ::testing::Values(Coordinates{kNaN, 10.0}, Coordinates{5.0, kNaN},
                                           Coordinates{kInfinity, 10.0}, Coordinates{5.0, -kInfinity}));
// One coordinate is off in each pair: 25.0 hours and -0.01 hours, then 90.5 and -91.0 degrees. The
// 25.0 degrees in the first pair is a valid declination.
INSTANTIATE_TEST_SUITE_P(OffTheSky, UnsendableTargetTest,
                         ::testing::Values(Coordinates{25.0, 25.0}, Coordinates{-0.01, 10.0}, Coordinates{5.0, 90.5},
                                           Coordinates{5.0, -91.0}));

// The limits belong to the valid range: 0 and 24 hours and both poles are accepted, so a check
// written with "at or beyond" would fail here.
class TargetAtTheEdgeTest : public LinkedHostCallTestWithParam<Coordinates>
{
};

TEST_P(TargetAtTheEdgeTest, IsSent)
{
    const Coordinates target = GetParam();
    EXPECT_EQ(mount().startSlewTo(target.ra, target.dec), SB_OK);
    // Counts the commands of a goto that goes out whole, without looking at their text.
    EXPECT_EQ(writes().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Values, TargetAtTheEdgeTest,
                         ::testing::Values(Coordinates{0.0, 90.0}, Coordinates{24.0, -90.0}));

class UnsendableHostValueTest : public LinkedHostCallTest
{
};

// The first call hands in NaN itself, the second a finite rate that overflows on conversion: 1e306
// times 3600 is 3.6e309, above the largest double of about 1.8e308. A check of the input alone
// would miss the second.
TEST_F(UnsendableHostValueTest, CustomRatesWithAnOffsetThatIsNotANumberSendNothing)
{
    EXPECT_EQ(mount().setTrackingRates(true, false, kNaN, 0.0), ERR_CMDFAILED);
    // 1e306 arcsec/s times 3600 is no longer a finite number.
    EXPECT_EQ(mount().setTrackingRates(true, false, 0.0, 1e306), ERR_CMDFAILED);
    EXPECT_THAT(writes(), IsEmpty());
}

struct SiteCase
{
    const char* name;
    double longitude;
    double latitude;
    double timeZone;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const SiteCase& site, std::ostream* out)
{
    *out << site.name;
}

class UnsendableSiteTest : public LinkedHostCallTestWithParam<SiteCase>
{
};

TEST_P(UnsendableSiteTest, NoSiteCommandIsSent)
{
    const SiteCase& site = GetParam();
    host.facade->setSite(site.longitude, site.latitude, site.timeZone);
    port().setStandingReply("!SGuu;", "1;");
    // Registered before the dialog runs, since execModalSettingsDialog below is the call during
    // which the button press has to arrive.
    host.facade->dialog().onExec([](FakeDialog& dialog) { dialog.sendEvent("on_pushButton_clicked"); });
    EXPECT_EQ(mount().execModalSettingsDialog(), 0);
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // command begins with "!SS". Other commands may be written.
    for (const std::string& command : writes())
        EXPECT_EQ(command.rfind("!SS", 0), std::string::npos) << command;
}

// Each row spoils one value and leaves the other two valid, so a failure points at the check for
// that value.
INSTANTIATE_TEST_SUITE_P(Values, UnsendableSiteTest,
                         ::testing::Values(SiteCase{"longitude not a number", kNaN, 42.3601, -5.0},
                                           SiteCase{"latitude beyond the pole", 71.0589, 90.5, -5.0},
                                           SiteCase{"latitude beyond the south pole", 71.0589, -91.0, -5.0},
                                           SiteCase{"zone of a whole day", 71.0589, 42.3601, 24.0},
                                           SiteCase{"huge zone", 71.0589, 42.3601, -1e300}));
} // namespace
