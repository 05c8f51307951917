/*
 * Checks which commands select a tracking mode and set its custom rate offsets, and how both are
 * read back. Drift and sidereal need a single command, while the custom mode sends both offsets
 * first and its mode command last, and only if both offsets went through. Reading back asks for
 * the state and the two offsets, goes on after a failed query, and changes only the outputs whose
 * own reply could be read. Expected commands are compared as exact text, in order.
 */
#include <string>
#include <vector>

#include "support/comma_locale.h"
#include "support/controller_test.h"

using ::testing::ElementsAre;

namespace
{

// The name also becomes part of the test's name, so it has to be unique in the table and free of
// spaces.
struct SelectionCase
{
    const char* name;
    bool trackingOn;
    bool sidereal;
    double raOffset;
    double decOffset;
    std::vector<std::string> commands;
};

void PrintTo(const SelectionCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class TrackingSelectionTest : public ControllerTestWithParam<SelectionCase>
{
};

TEST_P(TrackingSelectionTest, SendsTheCommandsOfTheMode)
{
    const SelectionCase& selection = GetParam();
    EXPECT_EQ(vork.tracking.setTrackingRates(selection.trackingOn, selection.sidereal, selection.raOffset, selection.decOffset),
              0);
    EXPECT_EQ(port.writes(), selection.commands);
}

// Switching off wins over the other arguments, and sidereal wins over the offsets, so neither
// sends an offset. In the custom mode the offsets are sent even when both are zero.
INSTANTIATE_TEST_SUITE_P(
    Modes, TrackingSelectionTest,
    ::testing::Values(
        SelectionCase{"OffSidereal", false, true, 0, 0, {"!RStrDrift;"}},
        SelectionCase{"OffWithOffsets", false, false, 15, -45, {"!RStrDrift;"}},
        SelectionCase{"SiderealIgnoresOffsets", true, true, 15, -45, {"!RStrSidereal;"}},
        SelectionCase{"CustomWithZeroOffsets", true, false, 0, 0, {"!RSor0.00;", "!RSod0.00;", "!RStrCustom;"}},
        SelectionCase{"CustomWithOffsets", true, false, 1800, -45, {"!RSor1800.00;", "!RSod-45.00;", "!RStrCustom;"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

struct OffsetTextCase
{
    double offset;
    std::string text;
};

void PrintTo(const OffsetTextCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.text);
}

class OffsetTextTest : public ControllerTestWithParam<OffsetTextCase>
{
};

// The same value goes to both axes, which must format it alike and differ only in the command
// prefix.
TEST_P(OffsetTextTest, IsFixedPointWithTwoDecimals)
{
    EXPECT_EQ(vork.tracking.setCustomTRateOffsetRA(GetParam().offset), 0);
    EXPECT_EQ(vork.tracking.setCustomTRateOffsetDec(GetParam().offset), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!RSor" + GetParam().text + ";", "!RSod" + GetParam().text + ";"));
}

// Rounding works on the binary value. 0.125 and 0.375 are exact ties and go to the even digit,
// giving 0.12 and 0.38, while 2.675 is stored slightly below its decimal value and gives 2.67. A
// small negative offset keeps its minus as "-0.00".
INSTANTIATE_TEST_SUITE_P(Offsets, OffsetTextTest,
                         ::testing::Values(OffsetTextCase{0.0, "0.00"}, OffsetTextCase{1800.0, "1800.00"},
                                           OffsetTextCase{-45.0, "-45.00"}, OffsetTextCase{15.0408, "15.04"},
                                           OffsetTextCase{-0.0036, "-0.00"}, OffsetTextCase{0.00036, "0.00"},
                                           OffsetTextCase{0.5, "0.50"}, OffsetTextCase{0.125, "0.12"},
                                           OffsetTextCase{0.375, "0.38"}, OffsetTextCase{2.675, "2.67"},
                                           OffsetTextCase{123456.789, "123456.79"}));

using TrackingTest = ControllerTest;

// A failed right ascension offset does not stop the declination offset, but the mode command is
// held back, so the custom mode is not selected with an offset that was not set.
TEST_F(TrackingTest, FailedRaOffsetStillSendsDecOffsetButNotTheMode)
{
    port.failWrite("!RSor15.00;", 42);
    EXPECT_NE(vork.tracking.setTrackingRates(true, false, 15, -45), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!RSor15.00;", "!RSod-45.00;"));
}

TEST_F(TrackingTest, FailedDecOffsetDoesNotSendTheMode)
{
    port.failWrite("!RSod-45.00;", 42);
    EXPECT_NE(vork.tracking.setTrackingRates(true, false, 15, -45), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!RSor15.00;", "!RSod-45.00;"));
}

// Each mode command fails with a code of its own, so the result shows which one was sent and that
// its code is returned unchanged.
TEST_F(TrackingTest, FailedModeCommandIsTheResult)
{
    port.failWrite("!RStrCustom;", 42);
    port.failWrite("!RStrSidereal;", 43);
    port.failWrite("!RStrDrift;", 44);
    EXPECT_EQ(vork.tracking.setTrackingRates(true, false, 0, 0), 42);
    EXPECT_EQ(vork.tracking.setTrackingRates(true, true, 0, 0), 43);
    EXPECT_EQ(vork.tracking.setTrackingRates(false, true, 0, 0), 44);
}

struct TrackReplyCase
{
    std::string reply;
    bool trackingOn;
};

void PrintTo(const TrackReplyCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.reply);
}

class TrackingStateReplyTest : public ControllerTestWithParam<TrackReplyCase>
{
};

// The flag starts as the opposite of the expected value, so a call that never sets it fails for
// either outcome.
TEST_P(TrackingStateReplyTest, IsOffExactlyWhenTheReplySaysDrift)
{
    port.queueReply("!RGtr;", GetParam().reply);
    port.queueReply("!RGor;", "0.00;");
    port.queueReply("!RGod;", "0.00;");
    bool trackingOn = !GetParam().trackingOn;
    double raOffset = 0, decOffset = 0;
    EXPECT_EQ(vork.tracking.getTrackRates(trackingOn, raOffset, decOffset), 0);
    EXPECT_EQ(trackingOn, GetParam().trackingOn);
    EXPECT_THAT(port.writes(), ElementsAre("!RGtr;", "!RGor;", "!RGod;"));
}

// The word may stand anywhere in the reply, but its case matters: "Mode Drift now" is off, while
// "drift" counts as on. So does "%;", which has no text left once the percent sign is removed.
INSTANTIATE_TEST_SUITE_P(Replies, TrackingStateReplyTest,
                         ::testing::Values(TrackReplyCase{"Drift;", false}, TrackReplyCase{"Mode Drift now;", false},
                                           TrackReplyCase{"Sidereal;", true}, TrackReplyCase{"Custom;", true},
                                           TrackReplyCase{"drift;", true}, TrackReplyCase{"%;", true}));

// The reply passes through a float, and 15.04 is not exact in one: widened to double it is
// 15.0399999618530273. The comparisons are exact, so parsing straight to double would fail this
// test.
TEST_F(TrackingTest, OffsetsAreReadInSinglePrecision)
{
    port.queueReply("!RGtr;", "Custom;");
    port.queueReply("!RGor;", "15.04;");
    port.queueReply("!RGod;", "-45.00;");
    bool trackingOn = false;
    double raOffset = 0, decOffset = 0;

    EXPECT_EQ(vork.tracking.getTrackRates(trackingOn, raOffset, decOffset), 0);
    EXPECT_TRUE(trackingOn);
    EXPECT_EQ(raOffset, static_cast<double>(15.04f));
    EXPECT_EQ(raOffset, 15.0399999618530273);
    EXPECT_EQ(decOffset, -45.0);
}

struct OffsetReplyCase
{
    std::string reply;
    double offset;
};

void PrintTo(const OffsetReplyCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.reply);
}

class OffsetReplyTest : public ControllerTestWithParam<OffsetReplyCase>
{
};

// Both offset queries get the same reply and must read it alike: blanks and a plus sign in front
// are accepted, and text behind the number is ignored.
TEST_P(OffsetReplyTest, ReadsTheLeadingNumber)
{
    port.queueReply("!RGor;", GetParam().reply);
    port.queueReply("!RGod;", GetParam().reply);
    double raOffset = 99, decOffset = 99;
    EXPECT_EQ(vork.tracking.getCustomTRateOffsetRA(raOffset), 0);
    EXPECT_EQ(vork.tracking.getCustomTRateOffsetDec(decOffset), 0);
    EXPECT_EQ(raOffset, GetParam().offset);
    EXPECT_EQ(decOffset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Replies, OffsetReplyTest,
                         ::testing::Values(OffsetReplyCase{"0.00;", 0.0}, OffsetReplyCase{" 12.5;", 12.5},
                                           OffsetReplyCase{"12.5 arcsec;", 12.5}, OffsetReplyCase{"+3;", 3.0},
                                           OffsetReplyCase{"-0.25;", -0.25},
                                           OffsetReplyCase{"0.1;", static_cast<double>(0.1f)}));

class OffsetWithoutNumberTest : public ControllerTestWithParam<std::string>
{
};

// The two start values differ, so a reader that wrote to the wrong variable would be noticed as
// well.
TEST_P(OffsetWithoutNumberTest, FailsAndKeepsTheOffsets)
{
    port.queueReply("!RGor;", GetParam());
    port.queueReply("!RGod;", GetParam());
    double raOffset = 7, decOffset = 8;
    EXPECT_NE(vork.tracking.getCustomTRateOffsetRA(raOffset), 0);
    EXPECT_NE(vork.tracking.getCustomTRateOffsetDec(decOffset), 0);
    EXPECT_EQ(raOffset, 7);
    EXPECT_EQ(decOffset, 8);
}

// A number further inside the reply does not count: "abc12;" fails just like a lone sign or point.
INSTANTIATE_TEST_SUITE_P(Replies, OffsetWithoutNumberTest, ::testing::Values("N/A;", "%;", "-;", ".;", "abc12;"));

// The flag goes from true to false because its own reply was read, and the declination offset is
// stored, although the whole call reports a failure.
TEST_F(TrackingTest, FailedOffsetReadKeepsItsOffsetAndFailsTheReadBack)
{
    port.queueReply("!RGtr;", "Drift;");
    port.failWrite("!RGor;", 42);
    port.queueReply("!RGod;", "2.5;");
    bool trackingOn = true;
    double raOffset = 7, decOffset = 8;

    EXPECT_NE(vork.tracking.getTrackRates(trackingOn, raOffset, decOffset), 0);
    EXPECT_FALSE(trackingOn);
    EXPECT_EQ(raOffset, 7);
    EXPECT_EQ(decOffset, 2.5);
}

TEST_F(TrackingTest, FailedStateQueryStillReadsBothOffsets)
{
    port.failWrite("!RGtr;", 42);
    port.queueReply("!RGor;", "1.5;");
    port.queueReply("!RGod;", "2.5;");
    bool trackingOn = false;
    double raOffset = 0, decOffset = 0;

    EXPECT_NE(vork.tracking.getTrackRates(trackingOn, raOffset, decOffset), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!RGtr;", "!RGor;", "!RGod;"));
    // Left as it was: no reply was read.
    EXPECT_FALSE(trackingOn);
    EXPECT_EQ(raOffset, 1.5);
    EXPECT_EQ(decOffset, 2.5);
}

// A reply without a number has the same effect as a failed query: the call fails, that offset
// keeps its 7, and the other one is still read.
TEST_F(TrackingTest, OffsetReplyWithoutNumberFailsTheReadBack)
{
    port.queueReply("!RGtr;", "Custom;");
    port.queueReply("!RGor;", "N/A;");
    port.queueReply("!RGod;", "2.5;");
    bool trackingOn = false;
    double raOffset = 7, decOffset = 8;

    EXPECT_NE(vork.tracking.getTrackRates(trackingOn, raOffset, decOffset), 0);
    EXPECT_EQ(raOffset, 7);
    EXPECT_EQ(decOffset, 2.5);
}

// Both directions must ignore the locale. Formatting that followed it would send "-0,50", and
// parsing that followed it would stop at the point and turn 15.04 into 15.
TEST_F(TrackingTest, OffsetsUseAPointUnderADecimalComma)
{
    CommaDecimalLocale commaLocale;
    if (!commaLocale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    EXPECT_EQ(vork.tracking.setTrackingRates(true, false, 1800, -0.5), 0);
    EXPECT_THAT(port.writes(), ElementsAre("!RSor1800.00;", "!RSod-0.50;", "!RStrCustom;"));

    port.queueReply("!RGor;", "15.04;");
    double raOffset = 0;
    EXPECT_EQ(vork.tracking.getCustomTRateOffsetRA(raOffset), 0);
    EXPECT_EQ(raOffset, static_cast<double>(15.04f));
}

} // namespace
