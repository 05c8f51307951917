/*
 * Checks how the mount driver turns the host's tracking calls into serial commands and how it
 * turns the replies back into host values. The parameterized tests take a case struct, script the
 * fake port where a reply or failure is needed, make one call on the mount, then compare the
 * return code, the outputs and the exact command sequence. Failures must be scripted before the
 * call, because the port is consulted while the call runs. Linked fixtures cover setting, reading
 * back and the two shortcuts; the last test uses an unlinked one and expects 215 with no traffic.
 */
#include <string>
#include <vector>

#include "support/host_call_test.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

struct SetRatesCase
{
    const char* name;
    bool trackingOn;
    // Matters only while trackingOn is true: it then selects the sidereal command and the offsets
    // are not sent.
    bool sidereal;
    // Host units, which are the controller's divided by 3600: 0.5 here goes out as 1800.00, and
    // -0.0125 as -45.00.
    double raRate;
    double decRate;
    std::vector<std::string> commands;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const SetRatesCase& setRatesCase, std::ostream* out)
{
    *out << setRatesCase.name;
}

class HostSetTrackingRatesTest : public LinkedHostCallTestWithParam<SetRatesCase>
{
};

TEST_P(HostSetTrackingRatesTest, SendsTheModeAndOffsetsInControllerUnits)
{
    const SetRatesCase& rates = GetParam();
    EXPECT_EQ(mount().setTrackingRates(rates.trackingOn, rates.sidereal, rates.raRate, rates.decRate), 0);
    EXPECT_EQ(writes(), rates.commands);
    // One lock spans up to three commands, so another caller that takes the same lock cannot slip
    // in between the offsets and the mode.
    EXPECT_EQ(locksTaken(), 1);
}

// Offsets are scaled by 3600, then rounded to two decimals: 0.004178 gives 15.0408 and is sent as
// 15.04. A negative value that rounds to zero keeps its sign, so -0.000001 gives -0.0036 and is
// sent as -0.00. The case names become part of the test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Selections, HostSetTrackingRatesTest,
    ::testing::Values(
        SetRatesCase{"OffSidereal", false, true, 0, 0, {"!RStrDrift;"}},
        SetRatesCase{"OffIgnoresOffsets", false, false, 0.5, -0.0125, {"!RStrDrift;"}},
        SetRatesCase{"SiderealIgnoresOffsets", true, true, 0.5, -0.0125, {"!RStrSidereal;"}},
        SetRatesCase{"CustomWithZeroOffsets", true, false, 0, 0, {"!RSor0.00;", "!RSod0.00;", "!RStrCustom;"}},
        SetRatesCase{
            "CustomOffsetsTimes3600", true, false, 0.5, -0.0125, {"!RSor1800.00;", "!RSod-45.00;", "!RStrCustom;"}},
        SetRatesCase{
            "CustomOffsetsRounded", true, false, 0.004178, -0.000001, {"!RSor15.04;", "!RSod-0.00;", "!RStrCustom;"}},
        SetRatesCase{"CustomTinyOffset", true, false, 0.0000001, 0.0, {"!RSor0.00;", "!RSod0.00;", "!RStrCustom;"}}),
    [](const ::testing::TestParamInfo<SetRatesCase>& info) { return std::string(info.param.name); });

class HostFailingOffsetTest : public LinkedHostCallTestWithParam<std::string>
{
};

// A failed RA offset does not stop the Dec offset from being sent, but either failure holds back
// the custom mode, so that mode is never selected with an offset that did not get through.
TEST_P(HostFailingOffsetTest, SendsBothOffsetsButNotTheModeAndFails)
{
    port().failWrite(GetParam(), 5);
    EXPECT_EQ(mount().setTrackingRates(true, false, 0.5, -0.0125), 206);
    const bool raFailed = GetParam() == "!RSor1800.00;";
    // After a failed command, !TGdf; goes out ahead of the next one. When Dec fails nothing
    // follows it, so the other list has no such entry.
    const std::vector<std::string> afterRaFailure{"!RSor1800.00;", "!TGdf;", "!RSod-45.00;"};
    const std::vector<std::string> afterDecFailure{"!RSor1800.00;", "!RSod-45.00;"};
    EXPECT_EQ(writes(), raFailed ? afterRaFailure : afterDecFailure);
}

INSTANTIATE_TEST_SUITE_P(Offsets, HostFailingOffsetTest, ::testing::Values("!RSor1800.00;", "!RSod-45.00;"));

using HostTrackingTest = LinkedHostCallTest;

TEST_F(HostTrackingTest, FailingModeCommandGives206)
{
    port().failWrite("!RStrCustom;", 5);
    // The port error differs from the 5 above, yet both calls must return 206: the port's own code
    // is not passed on to the host.
    port().failWrite("!RStrDrift;", 209);
    EXPECT_EQ(mount().setTrackingRates(true, false, 0, 0), 206);
    EXPECT_EQ(mount().setTrackingRates(false, true, 0, 0), 206);
}

struct ReadBackCase
{
    const char* name;
    std::string modeReply;
    std::string raReply;
    std::string decReply;
    bool trackingOn;
    double raRate;
    double decRate;
};

void PrintTo(const ReadBackCase& readBackCase, std::ostream* out)
{
    *out << readBackCase.name;
}

class HostTrackingReadBackTest : public LinkedHostCallTestWithParam<ReadBackCase>
{
};

TEST_P(HostTrackingReadBackTest, GivesTheFlagAndTheOffsetsInHostUnits)
{
    const ReadBackCase& readBack = GetParam();
    port().queueReply("!RGtr;", readBack.modeReply);
    port().queueReply("!RGor;", readBack.raReply);
    port().queueReply("!RGod;", readBack.decReply);
    // Starts as the opposite of the expected flag, so a call that never writes it fails the test.
    // The 99.0 values below do the same for the offsets.
    bool trackingOn = !readBack.trackingOn;
    double raRate = 99.0;
    double decRate = 99.0;

    EXPECT_EQ(mount().trackingRates(trackingOn, raRate, decRate), 0);
    EXPECT_EQ(trackingOn, readBack.trackingOn);
    // Compared exactly, not within a tolerance, so the expected value has to be computed with the
    // same precision as the driver's.
    EXPECT_EQ(raRate, readBack.raRate);
    EXPECT_EQ(decRate, readBack.decRate);
    EXPECT_THAT(writes(), ElementsAre("!RGtr;", "!RGor;", "!RGod;"));
}

// Only the exact text "Drift", anywhere in the reply, means not tracking; lower case or an empty
// reply counts as tracking. Offsets are parsed in single precision and divided by 3600 in double,
// hence the float cast for 15.04, which has no exact binary form.
INSTANTIATE_TEST_SUITE_P(Replies, HostTrackingReadBackTest,
                         ::testing::Values(ReadBackCase{"Drift", "Drift;", "0.00;", "0.00;", false, 0.0, 0.0},
                                           ReadBackCase{"DriftInsideText", "Mode:Drift;", "0.00;", "0.00;", false, 0.0,
                                                        0.0},
                                           ReadBackCase{"Sidereal", "Sidereal;", "0.00;", "0.00;", true, 0.0, 0.0},
                                           ReadBackCase{"LowerCaseDrift", "drift;", "0.00;", "0.00;", true, 0.0, 0.0},
                                           ReadBackCase{"EmptyReply", "%;", "0.00;", "0.00;", true, 0.0, 0.0},
                                           ReadBackCase{"CustomOffsets", "Custom;", "15.00;", "-45.00;", true,
                                                        15.0 / 3600.0, -45.0 / 3600.0},
                                           ReadBackCase{"SinglePrecisionOffset", "Custom;", "15.04;", "1800;", true,
                                                        static_cast<double>(15.04f) / 3600.0, 0.5}),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info)
                         { return std::string(info.param.name); });

struct ReadBackFailureCase
{
    const char* name;
    std::string failingCommand;
    // Used for a query that succeeds on the wire but brings back unusable text; each case fills
    // either this pair or failingCommand.
    std::string badReplyCommand;
    std::string badReply;
    bool trackingOn;
    std::vector<std::string> commands;
};

void PrintTo(const ReadBackFailureCase& failureCase, std::ostream* out)
{
    *out << failureCase.name;
}

class HostTrackingReadBackFailureTest : public LinkedHostCallTestWithParam<ReadBackFailureCase>
{
};

// The flag is written only from a tracking reply that was read.
TEST_P(HostTrackingReadBackFailureTest, Gives206AndKeepsTheOffsets)
{
    const ReadBackFailureCase& failure = GetParam();
    // Valid standing replies for all three queries, so that each case spoils just one of them. A
    // reply queued below is used ahead of the standing one.
    port().setStandingReply("!RGtr;", "Drift;");
    port().setStandingReply("!RGor;", "15.00;");
    port().setStandingReply("!RGod;", "-45.00;");
    if (!failure.failingCommand.empty())
        port().failWrite(failure.failingCommand, 5);
    if (!failure.badReplyCommand.empty())
        port().queueReply(failure.badReplyCommand, failure.badReply);
    // A "Drift" reply turns this to false, so a case expecting false shows that the flag is handed
    // out even though a later query fails.
    bool trackingOn = true;
    double raRate = 7.0;
    double decRate = 8.0;

    EXPECT_EQ(mount().trackingRates(trackingOn, raRate, decRate), 206);
    EXPECT_EQ(trackingOn, failure.trackingOn);
    EXPECT_EQ(raRate, 7.0);
    EXPECT_EQ(decRate, 8.0);
    // An unreadable number is treated like a failed query: !TGdf; precedes the next command, and
    // the remaining queries are still sent.
    EXPECT_EQ(writes(), failure.commands);
}

// A failed mode query leaves no reply text, and a text without "Drift" reads as tracking.
INSTANTIATE_TEST_SUITE_P(
    Failures, HostTrackingReadBackFailureTest,
    ::testing::Values(
        ReadBackFailureCase{"ModeQueryFails", "!RGtr;", "", "", true, {"!RGtr;", "!TGdf;", "!RGor;", "!RGod;"}},
        ReadBackFailureCase{"RaQueryFails", "!RGor;", "", "", false, {"!RGtr;", "!RGor;", "!TGdf;", "!RGod;"}},
        ReadBackFailureCase{"DecQueryFails", "!RGod;", "", "", false, {"!RGtr;", "!RGor;", "!RGod;"}},
        ReadBackFailureCase{"RaReplyNotANumber", "", "!RGor;", "N/A;", false, {"!RGtr;", "!RGor;", "!TGdf;", "!RGod;"}},
        ReadBackFailureCase{"DecReplyEmpty", "", "!RGod;", "%;", false, {"!RGtr;", "!RGor;", "!RGod;"}}),
    [](const ::testing::TestParamInfo<ReadBackFailureCase>& info) { return std::string(info.param.name); });

TEST_F(HostTrackingTest, DecQueryTimingOutGives206AndKeepsTheOffsets)
{
    port().queueReply("!RGtr;", "Sidereal;");
    port().queueReply("!RGor;", "15.00;");
    // The RA reply has already been read by now, yet raRate must stay 7.0: the offsets are written
    // together or not at all.
    port().queueReply("!RGod;", FakeSerialPort::Response::silence());
    bool trackingOn = false;
    double raRate = 7.0;
    double decRate = 8.0;

    EXPECT_EQ(mount().trackingRates(trackingOn, raRate, decRate), 206);
    EXPECT_TRUE(trackingOn);
    EXPECT_EQ(raRate, 7.0);
    EXPECT_EQ(decRate, 8.0);
}

struct ShortcutCase
{
    const char* name;
    // A pointer to member lets one test body drive both shortcuts; each must take no arguments and
    // return the host's error code.
    int (X2Mount::*operation)();
    std::string command;
};

void PrintTo(const ShortcutCase& shortcut, std::ostream* out)
{
    *out << shortcut.name;
}

class HostTrackingShortcutTest : public LinkedHostCallTestWithParam<ShortcutCase>
{
};

TEST_P(HostTrackingShortcutTest, SendsItsOneCommandAndReleasesTheNestedLock)
{
    // The outer parentheses are required, because a call binds tighter than the .* operator.
    EXPECT_EQ((mount().*GetParam().operation)(), 0);
    EXPECT_THAT(writes(), ElementsAre(GetParam().command));
    // A lower bound only, since a shortcut may lock again inside its own lock; a direct
    // setTrackingRates call is held to exactly one.
    EXPECT_GE(locksTaken(), 1);
}

TEST_P(HostTrackingShortcutTest, FailingCommandGives206AndReleasesTheLock)
{
    port().failWrite(GetParam().command, 5);
    EXPECT_EQ((mount().*GetParam().operation)(), 206);
    EXPECT_THAT(writes(), ElementsAre(GetParam().command));
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, HostTrackingShortcutTest,
                         ::testing::Values(ShortcutCase{"SiderealTrackingOn", &X2Mount::siderealTrackingOn,
                                                        "!RStrSidereal;"},
                                           ShortcutCase{"TrackingOff", &X2Mount::trackingOff, "!RStrDrift;"}),
                         [](const ::testing::TestParamInfo<ShortcutCase>& info)
                         { return std::string(info.param.name); });

using HostUnlinkedTrackingTest = HostCallTest;

// The link is checked before anything else, so the outputs keep their starting values and the lock
// count stays at zero across all four calls.
TEST_F(HostUnlinkedTrackingTest, EveryOperationGives215WithoutLockOrCommand)
{
    bool trackingOn = true;
    double raRate = 7.0;
    double decRate = 8.0;

    EXPECT_EQ(mount().setTrackingRates(true, false, 0.5, 0.5), 215);
    EXPECT_EQ(mount().trackingRates(trackingOn, raRate, decRate), 215);
    EXPECT_EQ(mount().siderealTrackingOn(), 215);
    EXPECT_EQ(mount().trackingOff(), 215);

    EXPECT_TRUE(trackingOn);
    EXPECT_EQ(raRate, 7.0);
    EXPECT_EQ(decRate, 8.0);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(locksTaken(), 0);
}

} // namespace
