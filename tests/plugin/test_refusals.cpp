/*
 * Makes the controller refuse one chosen command with an "Error:" reply and checks that the
 * operation fails and sends nothing further. The first table goes through the host's mount calls,
 * where a refusal comes back as 206; the second sets site data directly on the controller object,
 * where it comes back as VORK_REFUSED. In both, a case pairs the refused command with the commands
 * expected up to and including it. This differs from a failed write, after which a goto still
 * sends its second target coordinate.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/controller_test.h"
#include "support/host_call_test.h"

namespace
{

// The controller's refusal of one command fails the host call, and nothing that depends on the
// refused command is sent after it.
struct RefusalCase
{
    const char* name;
    std::string refused;
    std::function<int(X2Mount&)> call;
    std::vector<std::string> commands;
    // The default lets a case leave this out unless it needs a mount that is not aligned. It has
    // to stay the last member for that to work with the brace lists below.
    const char* alignment = "Complete;";
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class RefusalTest : public LinkedHostCallTestWithParam<RefusalCase>
{
};

TEST_P(RefusalTest, FailsTheCallAndStopsTheOperation)
{
    const RefusalCase& refusal = GetParam();
    port().setStandingReply("!AGas;", refusal.alignment);
    port().setStandingReply(refusal.refused, "Error: refused;");

    EXPECT_EQ(refusal.call(mount()), 206);
    EXPECT_EQ(writes(), refusal.commands);
}

int gotoTarget(X2Mount& mount)
{
    return mount.startSlewTo(5.5, 10.0);
}

int syncOnTarget(X2Mount& mount)
{
    return mount.syncMount(5.5, 10.0);
}

// The offsets go out multiplied by 3600: 0.1 becomes 360.00 in !RSor and 0.2 becomes 720.00 in
// !RSod.
int customRates(X2Mount& mount)
{
    return mount.setTrackingRates(true, false, 0.1, 0.2);
}

// The rate index counts from 0 and the command from 1, so index 0 has to send !KScv1;.
int moveNorthAtViewVelocity1(X2Mount& mount)
{
    return mount.startOpenLoopMove(MountDriverInterface::MD_NORTH, 0);
}

int park(X2Mount& mount)
{
    return mount.startPark(0.0, 0.0);
}

// The commands for the 5.5 h and 10.0 degrees used by the goto and sync helpers above; they have
// to change together.
const char* const kTargetRa = "!CStr05:30:00.0;";
const char* const kTargetDec = "!CStd+10:00:00;";

// Each command list ends with the refused command. A new case should keep to that, as it is what
// shows that the operation stopped there.
INSTANTIATE_TEST_SUITE_P(
    Operations, RefusalTest,
    ::testing::Values(
        RefusalCase{"TargetRightAscension", kTargetRa, gotoTarget, {"!AGas;", kTargetRa}},
        RefusalCase{"TargetDeclination", kTargetDec, gotoTarget, {"!AGas;", kTargetRa, kTargetDec}},
        RefusalCase{"Goto", "!GTrn;", gotoTarget, {"!AGas;", kTargetRa, kTargetDec, "!GTrn;"}},
        RefusalCase{"SyncTarget", kTargetRa, syncOnTarget, {"!AGas;", kTargetRa}},
        RefusalCase{"SyncOnAnAlignedMount", "!ACrn;", syncOnTarget, {"!AGas;", kTargetRa, kTargetDec, "!ACrn;"}},
        RefusalCase{"AlignOnAMountNotAligned",
                    "!AFcn;",
                    syncOnTarget,
                    {"!AGas;", kTargetRa, kTargetDec, "!AFcn;"},
                    "NotAligned;"},
        RefusalCase{"RightAscensionRateOffset", "!RSor360.00;", customRates, {"!RSor360.00;"}},
        RefusalCase{
            "CustomTrackingMode", "!RStrCustom;", customRates, {"!RSor360.00;", "!RSod720.00;", "!RStrCustom;"}},
        RefusalCase{"SiderealTracking",
                    "!RStrSidereal;",
                    [](X2Mount& mount) { return mount.siderealTrackingOn(); },
                    {"!RStrSidereal;"}},
        RefusalCase{"TrackingOff", "!RStrDrift;", [](X2Mount& mount) { return mount.trackingOff(); }, {"!RStrDrift;"}},
        RefusalCase{"MoveRateKind", "!KCsl;", moveNorthAtViewVelocity1, {"!KCsl;"}},
        RefusalCase{"MoveViewVelocity", "!KScv1;", moveNorthAtViewVelocity1, {"!KCsl;", "!KScv1;"}},
        RefusalCase{"Move", "!KSpu100;", moveNorthAtViewVelocity1, {"!KCsl;", "!KScv1;", "!KSpu100;"}},
        RefusalCase{"Park", "!GTop;", park, {"!GTop;"}},
        RefusalCase{"AlignFromTheParkPosition",
                    "!AFlp;",
                    [](X2Mount& mount) { return mount.startUnpark(); },
                    {"!AGas;", "!AFlp;"},
                    "NotAligned;"},
        RefusalCase{"Abort", "!XXxx;", [](X2Mount& mount) { return mount.abort(); }, {"!XXxx;"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(LinkedHostCallTest, ARefusedGotoIsLoggedAndNotReportedArrived)
{
    port().setStandingReply("!GTrn;", "Error: parked;");
    EXPECT_EQ(mount().startSlewTo(5.5, 10.0), 206);
    // The end of the line names the refusal, where a failed write would name the serial port
    // error.
    EXPECT_THAT(logLines(), ::testing::ElementsAre(::testing::AllOf(
                                ::testing::StartsWith("startSlewTo ERROR: GTrn ("),
                                ::testing::EndsWith(" failed: VORK_REFUSED: the controller refused the command"))));
}

struct SiteRefusalCase
{
    const char* name;
    std::string refusedPrefix;
    // Counts the refused command as well, so a refusal of the first value gives 1.
    std::size_t commandsSent;
};

void PrintTo(const SiteRefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class SiteRefusalTest : public ControllerTestWithParam<SiteRefusalCase>
{
};

// A site the controller refused a value of gets none of the values after it.
TEST_P(SiteRefusalTest, StopsAtTheRefusedValue)
{
    // The site number is read first because the commands below carry it: the 1 after the three
    // letters is the site, followed by the value. -71.059 degrees becomes 71:03:32W, 42.36 becomes
    // 42:21:36N and -5 hours becomes 05:00W.
    port.queueReply("!SGuu;", "1;");
    int site = 0;
    ASSERT_EQ(vork.site.getUsingSiteNumber(site), 0);
    const std::string longitude = "!SSo171:03:32W;";
    const std::string latitude = "!SSa142:21:36N;";
    const std::string timeZone = "!SSz105:00W;";
    // Matches by prefix, so that exactly one of the three commands is refused in each case.
    for (const std::string& command : {longitude, latitude, timeZone})
        if (command.rfind(GetParam().refusedPrefix, 0) == 0)
            port.setStandingReply(command, "Error: bad argument;");
    // Removes the site number query from the record; setSiteData must not ask for it again.
    port.clearEvents();

    EXPECT_EQ(vork.site.setSiteData(-71.059, 42.36, -5.0), VORK_REFUSED);
    const std::vector<std::string> all{longitude, latitude, timeZone};
    EXPECT_EQ(port.writes(), std::vector<std::string>(all.begin(), all.begin() + GetParam().commandsSent));
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteRefusalTest,
                         ::testing::Values(SiteRefusalCase{"Longitude", "!SSo", 1},
                                           SiteRefusalCase{"Latitude", "!SSa", 2},
                                           SiteRefusalCase{"TimeZone", "!SSz", 3}),
                         [](const ::testing::TestParamInfo<SiteRefusalCase>& info)
                         { return std::string(info.param.name); });

} // namespace
