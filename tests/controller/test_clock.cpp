/*
 * Checks the commands that vork.clock writes to a scripted serial port when it copies the host's
 * local time and date to the controller. The forms, 12 or 24 hours and day or month first, are
 * picked up while connecting, so most tests connect through learnFormats before they set the fake
 * host clock and sync. The forms stay in the vork object between calls, and a later connect can
 * replace them. The remaining tests cover the queries: how a reply becomes a flag or a text, and
 * what the caller's variable holds when the port fails.
 */
#include <cmath>
#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "support/comma_locale.h"
#include "support/controller_test.h"

using ::testing::ElementsAre;

namespace
{

using LocalDateTime = FakeFacade::LocalDateTime;

// Fills in the fields without checking them, so tests can also build readings that no clock gives,
// such as month 13.
LocalDateTime at(int year, int month, int day, int hour, int minute, double seconds)
{
    LocalDateTime dateTime;
    dateTime.year = year;
    dateTime.month = month;
    dateTime.day = day;
    dateTime.hour = hour;
    dateTime.minute = minute;
    dateTime.seconds = seconds;
    return dateTime;
}

// The controller's forms are learned only by the connect sequence.
class ClockTest : public ControllerTest
{
protected:
    void SetUp() override { scriptHealthyController(port); }

    // The replies must stand before Connect, which is where the forms are read. A second call in
    // one test connects again and replaces the forms. The events are cleared last so that the
    // commands of the connect sequence don't count as writes of the test. A failed ASSERT leaves
    // just this function, and the calling test runs on.
    void learnFormats(bool twentyFourHours, bool dayFirst)
    {
        port.setStandingReply("!TGlf;", twentyFourHours ? "24hr;" : "12hr;");
        port.setStandingReply("!TGdf;", dayFirst ? "dd/mm/yy;" : "mm/dd/yy;");
        ASSERT_EQ(vork.Connect("/dev/ttyVORK"), 0);
        port.clearEvents();
    }

    // Sets the host clock, syncs once and returns the first command written, which is the one that
    // sets the time. An empty string stands for no write at all, so the caller's comparison fails
    // with a readable message instead of front() being called on an empty vector.
    std::string timeCommandFor(const LocalDateTime& dateTime)
    {
        facade.setLocalDateTime(dateTime);
        port.clearEvents();
        EXPECT_EQ(vork.clock.syncTime(), 0);
        const std::vector<std::string> written = port.writes();
        EXPECT_EQ(written.size(), 2u);
        return written.empty() ? std::string() : written.front();
    }

    // Does for syncDate what timeCommandFor does for syncTime. The form has to be learned
    // beforehand, or the date comes out in whatever order the object holds.
    std::string dateCommandFor(const LocalDateTime& dateTime)
    {
        facade.setLocalDateTime(dateTime);
        port.clearEvents();
        EXPECT_EQ(vork.clock.syncDate(), 0);
        const std::vector<std::string> written = port.writes();
        EXPECT_EQ(written.size(), 2u);
        return written.empty() ? std::string() : written.front();
    }
};

// One host reading with the commands expected for it in both time forms and both date orders.
struct ClockExample
{
    LocalDateTime dateTime;
    std::string time24h;
    std::string time12h;
    std::string dateDayFirst;
    std::string dateMonthFirst;
};

// GoogleTest finds this overload by the argument's type and names a failing case by its 24-hour
// command; without it the struct would be shown as raw bytes.
void PrintTo(const ClockExample& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.time24h);
}

class ClockExampleTest : public ClockTest, public ::testing::WithParamInterface<ClockExample>
{
};

TEST_P(ClockExampleTest, WritesTimeAndDateInTheControllerForm)
{
    const ClockExample& example = GetParam();
    learnFormats(true, true);
    EXPECT_EQ(timeCommandFor(example.dateTime), example.time24h);
    EXPECT_EQ(dateCommandFor(example.dateTime), example.dateDayFirst);

    // The same object connects a second time with the opposite replies, so this half also shows
    // that newly learned forms replace the earlier ones.
    learnFormats(false, false);
    EXPECT_EQ(timeCommandFor(example.dateTime), example.time12h);
    EXPECT_EQ(dateCommandFor(example.dateTime), example.dateMonthFirst);
}

// In the 12-hour form hour 21 gives 21 - 12 = 9 with PM, midnight is 00 with AM and half past noon
// is 00:30 with PM, not 12:30. The year keeps its last two digits, zero-padded: 2009 gives 09 and
// 2000 gives 00.
INSTANTIATE_TEST_SUITE_P(Examples, ClockExampleTest,
                         ::testing::Values(ClockExample{at(2024, 3, 5, 21, 7, 3.25), "!TSst21:07:03.25;",
                                                        "!TSst09:07:03.25PM;", "!TSsd05/03/24;", "!TSsd03/05/24;"},
                                           ClockExample{at(2009, 11, 30, 0, 4, 9.5), "!TSst00:04:09.50;",
                                                        "!TSst00:04:09.50AM;", "!TSsd30/11/09;", "!TSsd11/30/09;"},
                                           ClockExample{at(2000, 1, 1, 12, 30, 0.0), "!TSst12:30:00.00;",
                                                        "!TSst00:30:00.00PM;", "!TSsd01/01/00;", "!TSsd01/01/00;"},
                                           ClockExample{at(2005, 7, 14, 9, 59, 7.5), "!TSst09:59:07.50;",
                                                        "!TSst09:59:07.50AM;", "!TSsd14/07/05;", "!TSsd07/14/05;"}));

struct TwelveHourCase
{
    int hour;
    std::string command;
};

void PrintTo(const TwelveHourCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.command);
}

class TwelveHourTest : public ClockTest, public ::testing::WithParamInterface<TwelveHourCase>
{
};

TEST_P(TwelveHourTest, WritesTheHourModuloTwelveWithItsSuffix)
{
    learnFormats(false, false);
    EXPECT_EQ(timeCommandFor(at(2024, 3, 5, GetParam().hour, 4, 9.5)), GetParam().command);
}

// The cases sit on both sides of each change of the hour: 11 is still AM, 12 gives 12 mod 12 = 00
// with PM, and 23 gives 11 with PM.
INSTANTIATE_TEST_SUITE_P(
    Hours, TwelveHourTest,
    ::testing::Values(TwelveHourCase{0, "!TSst00:04:09.50AM;"}, TwelveHourCase{1, "!TSst01:04:09.50AM;"},
                      TwelveHourCase{11, "!TSst11:04:09.50AM;"}, TwelveHourCase{12, "!TSst00:04:09.50PM;"},
                      TwelveHourCase{13, "!TSst01:04:09.50PM;"}, TwelveHourCase{23, "!TSst11:04:09.50PM;"}));

struct SecondsCase
{
    double seconds;
    std::string command;
};

void PrintTo(const SecondsCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.command);
}

class SecondsTest : public ClockTest, public ::testing::WithParamInterface<SecondsCase>
{
};

TEST_P(SecondsTest, WritesSecondsWithTwoDecimalsAndTwoIntegerDigits)
{
    learnFormats(true, true);
    EXPECT_EQ(timeCommandFor(at(2024, 3, 5, 8, 5, GetParam().seconds)), GetParam().command);
}

// Seconds are rounded to two decimals, not cut: 3.256 becomes 03.26. 59.994 goes down to 59.99, so
// the minute stays as it is. Values below ten keep a leading zero.
INSTANTIATE_TEST_SUITE_P(Seconds, SecondsTest,
                         ::testing::Values(SecondsCase{0.0, "!TSst08:05:00.00;"}, SecondsCase{7.5, "!TSst08:05:07.50;"},
                                           SecondsCase{3.256, "!TSst08:05:03.26;"},
                                           SecondsCase{59.994, "!TSst08:05:59.99;"}));

// A host clock reading with a field out of its range is no time to give the controller.
TEST_F(ClockTest, AnImpossibleHostClockIsNotWritten)
{
    learnFormats(true, true);
    // Each reading has one field out of range and the rest valid, so a refusal can be traced to
    // that field. NaN needs its own case because every ordered comparison with it is false: a test
    // for "below 0 or too large" would let it pass.
    for (const LocalDateTime& reading :
         {at(2024, 3, 5, 21, -30, 3.25), at(2024, 3, 5, 24, 7, 3.25), at(2024, 13, 5, 21, 7, 3.25),
          at(2024, 3, 0, 21, 7, 3.25), at(-1050, 3, 5, 21, 7, 3.25), at(2024, 3, 5, 21, 7, 61.0),
          at(2024, 3, 5, 21, 7, std::nan(""))})
    {
        facade.setLocalDateTime(reading);
        port.clearEvents();
        // Both calls check the whole reading, not just the fields they send: month 13 also stops
        // syncTime, and minute -30 also stops syncDate. The refusal comes before anything is
        // written.
        EXPECT_EQ(vork.clock.syncTime(), VORK_OUT_OF_RANGE);
        EXPECT_EQ(vork.clock.syncDate(), VORK_OUT_OF_RANGE);
        EXPECT_THAT(port.writes(), ::testing::IsEmpty());
    }
}

// Connect succeeds although both format queries fail, and the object then works with its initial
// forms: 21:07 goes out as 09:07 PM and 5 March as 03/05.
TEST_F(ClockTest, NeverLearnedFormatsGiveTwelveHoursAndMonthFirst)
{
    port.failWrite("!TGlf;", 42);
    port.failWrite("!TGdf;", 43);
    ASSERT_EQ(vork.Connect("/dev/ttyVORK"), 0);
    EXPECT_EQ(timeCommandFor(at(2024, 3, 5, 21, 7, 3.25)), "!TSst09:07:03.25PM;");
    EXPECT_EQ(dateCommandFor(at(2024, 3, 5, 21, 7, 3.25)), "!TSsd03/05/24;");
}

// The first connect learns 24 hours and day first. The second one fails both queries and must not
// fall back to the initial forms, which would give 09:07 PM and 03/05/24 at the end.
TEST_F(ClockTest, FailedFormatQueriesKeepTheFormsLearnedBefore)
{
    learnFormats(true, true);
    port.failWrite("!TGlf;", 42);
    port.failWrite("!TGdf;", 43);
    ASSERT_EQ(vork.Connect("/dev/ttyVORK"), 0);

    bool twentyFourHours = true;
    bool dayFirst = true;
    EXPECT_EQ(vork.clock.getLocalTimeFormat(twentyFourHours), 42);
    EXPECT_EQ(vork.clock.getDateFormat(dayFirst), 43);
    EXPECT_TRUE(twentyFourHours);
    EXPECT_TRUE(dayFirst);

    EXPECT_EQ(timeCommandFor(at(2024, 3, 5, 21, 7, 3.25)), "!TSst21:07:03.25;");
    EXPECT_EQ(dateCommandFor(at(2024, 3, 5, 21, 7, 3.25)), "!TSsd05/03/24;");
}

// Shared by the three reply suites below: the controller's reply and the flag it must produce.
struct FormatReplyCase
{
    std::string reply;
    bool expected;
};

void PrintTo(const FormatReplyCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.reply);
}

class TimeFormatReplyTest : public ControllerTestWithParam<FormatReplyCase>
{
};

TEST_P(TimeFormatReplyTest, IsTwentyFourHoursWhenTheReplyNamesIt)
{
    port.queueReply("!TGlf;", GetParam().reply);
    // The flag starts as the opposite of the expected value, so a query that left it untouched
    // would fail the test.
    bool twentyFourHours = !GetParam().expected;
    EXPECT_EQ(vork.clock.getLocalTimeFormat(twentyFourHours), 0);
    EXPECT_EQ(twentyFourHours, GetParam().expected);
    EXPECT_THAT(port.writes(), ElementsAre("!TGlf;"));
}

// The reply is searched for "24hr" anywhere in it, and case counts: "Format 24hr;" is true,
// "24HR;" is false. A reply that names neither form still returns 0 and gives false.
INSTANTIATE_TEST_SUITE_P(Replies, TimeFormatReplyTest,
                         ::testing::Values(FormatReplyCase{"24hr;", true}, FormatReplyCase{"Format 24hr;", true},
                                           FormatReplyCase{"12hr;", false}, FormatReplyCase{"24HR;", false},
                                           FormatReplyCase{"%;", false}));

class DateFormatReplyTest : public ControllerTestWithParam<FormatReplyCase>
{
};

TEST_P(DateFormatReplyTest, IsDayFirstWhenTheReplyNamesIt)
{
    port.queueReply("!TGdf;", GetParam().reply);
    bool dayFirst = !GetParam().expected;
    EXPECT_EQ(vork.clock.getDateFormat(dayFirst), 0);
    EXPECT_EQ(dayFirst, GetParam().expected);
    EXPECT_THAT(port.writes(), ElementsAre("!TGdf;"));
}

// A four-digit year doesn't matter, since the day and month order decides. As with the time form,
// capitals don't match and an unrelated reply means month first.
INSTANTIATE_TEST_SUITE_P(Replies, DateFormatReplyTest,
                         ::testing::Values(FormatReplyCase{"dd/mm/yy;", true}, FormatReplyCase{"dd/mm/yyyy;", true},
                                           FormatReplyCase{"mm/dd/yy;", false}, FormatReplyCase{"DD/MM/YY;", false},
                                           FormatReplyCase{"%;", false}));

class SetOnceReplyTest : public ControllerTestWithParam<FormatReplyCase>
{
};

TEST_P(SetOnceReplyTest, IsSetWhenTheReplySaysYes)
{
    port.queueReply("!ACst;", GetParam().reply);
    bool setOnce = !GetParam().expected;
    EXPECT_EQ(vork.clock.checkSiteTimeDateSetOnce(setOnce), 0);
    EXPECT_EQ(setOnce, GetParam().expected);
    EXPECT_THAT(port.writes(), ElementsAre("!ACst;"));
}

// "Yes" with a capital is what counts, and text may follow it; "yes;" is taken as not set.
INSTANTIATE_TEST_SUITE_P(Replies, SetOnceReplyTest,
                         ::testing::Values(FormatReplyCase{"Yes;", true}, FormatReplyCase{"Yes, once;", true},
                                           FormatReplyCase{"No;", false}, FormatReplyCase{"yes;", false},
                                           FormatReplyCase{"%;", false}));

// The flag starts true to show that a failure clears it, so a caller who ignores the result code
// sees "not set" and not an old value.
TEST_F(ClockTest, FailedSetOnceQueryReportsNotSet)
{
    port.failWrite("!ACst;", 42);
    bool setOnce = true;
    EXPECT_EQ(vork.clock.checkSiteTimeDateSetOnce(setOnce), 42);
    EXPECT_FALSE(setOnce);
}

// The code of the failed setting, 42, is the result even though a successful read-back follows it.
// The host clock is read once per sync.
TEST_F(ClockTest, TimeIsReadBackEvenWhenSettingItFailed)
{
    learnFormats(true, true);
    facade.setLocalDateTime(at(2024, 3, 5, 21, 7, 3.25));
    port.failWrite("!TSst21:07:03.25;", 42);

    EXPECT_EQ(vork.clock.syncTime(), 42);
    EXPECT_THAT(port.writes(), ElementsAre("!TSst21:07:03.25;", "!TGdf;", "!TGst;"));
    EXPECT_EQ(facade.callCount("localDateTime"), 1);
}

// The date follows the same rule: the read-back still goes out, and its success doesn't hide the
// 42.
TEST_F(ClockTest, DateIsReadBackEvenWhenSettingItFailed)
{
    learnFormats(true, true);
    facade.setLocalDateTime(at(2024, 3, 5, 21, 7, 3.25));
    port.failWrite("!TSsd05/03/24;", 42);

    EXPECT_EQ(vork.clock.syncDate(), 42);
    EXPECT_THAT(port.writes(), ElementsAre("!TSsd05/03/24;", "!TGdf;", "!TGsd;"));
    EXPECT_EQ(facade.callCount("localDateTime"), 1);
}

// The read-back after a setting doesn't decide the result: its codes 42 and 43 are dropped and
// both syncs return 0.
TEST_F(ClockTest, FailedReadBackDoesNotFailTheSetting)
{
    port.failWrite("!TGst;", 42);
    port.failWrite("!TGsd;", 43);
    EXPECT_EQ(vork.clock.syncTime(), 0);
    EXPECT_EQ(vork.clock.syncDate(), 0);
}

// The texts are the replies without their closing semicolon, and they replace what the strings
// held before.
TEST_F(ClockTest, StandardTimeAndDateAreTheReplies)
{
    port.queueReply("!TGst;", "21:07:03;");
    port.queueReply("!TGsd;", "03/05/24;");
    std::string timeText = "stale";
    std::string dateText = "stale";
    EXPECT_EQ(vork.clock.getStandardTime(timeText), 0);
    EXPECT_EQ(vork.clock.getStandardDate(dateText), 0);
    EXPECT_EQ(timeText, "21:07:03");
    EXPECT_EQ(dateText, "03/05/24");
}

// A failed query returns the port's code and leaves the caller's string as it was, unlike the
// set-once flag, which is cleared.
TEST_F(ClockTest, FailedStandardTimeAndDateQueriesLeaveTheTexts)
{
    port.failWrite("!TGst;", 42);
    port.failWrite("!TGsd;", 43);
    std::string timeText = "before";
    std::string dateText = "before";
    EXPECT_EQ(vork.clock.getStandardTime(timeText), 42);
    EXPECT_EQ(vork.clock.getStandardDate(dateText), 43);
    EXPECT_EQ(timeText, "before");
    EXPECT_EQ(dateText, "before");
}

// Number formatting in the C library follows the current locale, so a decimal comma would turn
// 03.25 into 03,25 inside the command. The test is skipped where no such locale is installed.
TEST_F(ClockTest, SecondsAreWrittenWithAPointUnderADecimalComma)
{
    CommaDecimalLocale commaLocale;
    if (!commaLocale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    learnFormats(true, true);
    EXPECT_EQ(timeCommandFor(at(2024, 3, 5, 21, 7, 3.25)), "!TSst21:07:03.25;");
}

} // namespace
