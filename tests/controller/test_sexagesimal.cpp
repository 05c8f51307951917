/*
 * Checks the conversion between decimal angles and colon-separated sexagesimal text, in both
 * directions. Table-driven suites feed one value or text at a time to the codec functions, then
 * two round-trip loops sweep whole ranges and bound the error by half of the last written digit. A
 * final test repeats some conversions under a locale with a decimal comma. The table suites
 * preload each output argument with a value that no case expects, so an output left untouched
 * fails the test.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "controller/number_text.h"
#include "controller/sexagesimal.h"

#include "support/comma_locale.h"

namespace
{

struct RaTextCase
{
    double hours;
    std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the case type. A failing case is then shown by its quoted text instead of its raw bytes.
void PrintTo(const RaTextCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.text);
}

class RaToTextTest : public ::testing::TestWithParam<RaTextCase>
{
};

TEST_P(RaToTextTest, WritesHoursMinutesAndTenthsOfSeconds)
{
    std::string text = "stale";
    codec::convertRaToHHMMSSt(GetParam().hours, text);
    EXPECT_EQ(text, GetParam().text);
}

// 5.5832 h leaves 34.992 minutes, so 34, and 0.992 of a minute is 59.52 s, written as 59.5.
// 0.0000139 h is 0.05004 s, just enough to round up to 00.1.
INSTANTIATE_TEST_SUITE_P(Examples, RaToTextTest,
                         ::testing::Values(RaTextCase{5.5832, "05:34:59.5"}, RaTextCase{18.61565, "18:36:56.3"},
                                           RaTextCase{0.0, "00:00:00.0"}, RaTextCase{12.5, "12:30:00.0"},
                                           RaTextCase{6.0 + 45.0 / 60 + 30.0 / 3600, "06:45:30.0"},
                                           RaTextCase{0.0000139, "00:00:00.1"},
                                           // No carry between fields: such texts still denote the input.
                                           RaTextCase{23.999999, "23:59:60.0"},
                                           RaTextCase{1.0 + 1.0 / 60, "01:00:60.0"}, RaTextCase{24.0, "24:00:00.0"}));

struct DegreesTextCase
{
    double degrees;
    char sign;
    std::string text;
};

void PrintTo(const DegreesTextCase& testCase, std::ostream* out)
{
    *out << testCase.sign << testCase.text;
}

class DegreesToTextTest : public ::testing::TestWithParam<DegreesTextCase>
{
};

// The sign comes back apart from the text, because -0.5 has whole degrees of 00, which could not
// carry a minus.
TEST_P(DegreesToTextTest, WritesSignAndWholeDegreesMinutesSeconds)
{
    std::string text = "stale";
    char sign = '?';
    codec::convertDecDegToDDMMSS(GetParam().degrees, text, sign);
    EXPECT_EQ(sign, GetParam().sign);
    EXPECT_EQ(text, GetParam().text);
}

// 123.456 leaves 27.36 minutes, so 27, and 0.36 of a minute is 21.6 s, rounded to 22. Negative
// zero must give '+', so the sign bit alone does not make an angle negative.
INSTANTIATE_TEST_SUITE_P(
    Examples, DegreesToTextTest,
    ::testing::Values(DegreesTextCase{-12.5, '-', "12:30:00"}, DegreesTextCase{123.456, '+', "123:27:22"},
                      DegreesTextCase{0.0, '+', "00:00:00"}, DegreesTextCase{-0.0, '+', "00:00:00"},
                      DegreesTextCase{-0.5, '-', "00:30:00"}, DegreesTextCase{45.508333333, '+', "45:30:30"},
                      // Halves round away from zero.
                      DegreesTextCase{10.0 + 29.5 / 3600, '+', "10:00:30"},
                      // 29.4999999999998 s in double precision is 29.5 in single.
                      DegreesTextCase{0.5 + 29.5 / 3600, '+', "00:30:30"}, DegreesTextCase{89.9999, '+', "89:59:60"},
                      DegreesTextCase{1.0 + 1.0 / 60, '+', "01:00:60"}, DegreesTextCase{-180.0, '-', "180:00:00"}));

// Shared by the hour and the degree readers. The expected result is 0 on success and 1 when the
// text has fewer than three fields.
struct TextToAngleCase
{
    std::string text;
    int expectedResult;
    double expected;
};

void PrintTo(const TextToAngleCase& testCase, std::ostream* out)
{
    *out << ::testing::PrintToString(testCase.text);
}

class TextToRaTest : public ::testing::TestWithParam<TextToAngleCase>
{
};

// A text with too few fields must set the output to 0 rather than leave the 99 in it.
TEST_P(TextToRaTest, ReadsHoursMinutesSeconds)
{
    double hours = 99.0;
    EXPECT_EQ(codec::convertHHMMSStToRa(GetParam().text, hours), GetParam().expectedResult);
    EXPECT_NEAR(hours, GetParam().expected, 1e-12);
}

// Fields after the third are ignored, and each field is read as a floating-point number, so "1e1"
// is 10 hours. The colon at the end of "12:34:" opens no third field, so that text is too short.
INSTANTIATE_TEST_SUITE_P(Examples, TextToRaTest,
                         ::testing::Values(TextToAngleCase{"05:34:59.5", 0, 5.0 + 34.0 / 60 + 59.5 / 3600},
                                           TextToAngleCase{"12:30:00.0", 0, 12.5},
                                           TextToAngleCase{"01:00:60.0", 0, 1.0 + 1.0 / 60},
                                           TextToAngleCase{"12:34:56.7:99", 0, 12.0 + 34.0 / 60 + 56.7 / 3600},
                                           TextToAngleCase{" 12:30:00", 0, 12.5}, TextToAngleCase{"1e1:00:00", 0, 10.0},
                                           // A field that is not a number counts as 0.
                                           TextToAngleCase{"x:30:00", 0, 0.5}, TextToAngleCase{"12:34:", 1, 0.0},
                                           TextToAngleCase{"12:34", 1, 0.0}, TextToAngleCase{"", 1, 0.0}));

class TextToDegreesTest : public ::testing::TestWithParam<TextToAngleCase>
{
};

TEST_P(TextToDegreesTest, ReadsSignedDegreesMinutesSeconds)
{
    double degrees = 99.0;
    EXPECT_EQ(codec::convertDDMMSSToDecDeg(GetParam().text, degrees), GetParam().expectedResult);
    EXPECT_NEAR(degrees, GetParam().expected, 1e-12);
}

// "-00:30:00" must give -0.5: its degrees field is worth zero, so the minus has to be taken from
// the text and applied to the minutes and seconds as well.
INSTANTIATE_TEST_SUITE_P(Examples, TextToDegreesTest,
                         ::testing::Values(TextToAngleCase{"-12:30:00", 0, -12.5},
                                           TextToAngleCase{"-00:30:00", 0, -0.5}, TextToAngleCase{"-0:30:00", 0, -0.5},
                                           TextToAngleCase{"+45:15:30", 0, 45.0 + 15.0 / 60 + 30.0 / 3600},
                                           TextToAngleCase{"+01:00:60", 0, 1.0 + 1.0 / 60},
                                           TextToAngleCase{"12:30:00", 0, 12.5},
                                           TextToAngleCase{"-12:30:00.5", 0, -(12.5 + 0.5 / 3600)},
                                           TextToAngleCase{"12:34:56:78", 0, 12.0 + 34.0 / 60 + 56.0 / 3600},
                                           TextToAngleCase{"12:34", 1, 0.0}, TextToAngleCase{"", 1, 0.0}));

// The degree reader is stricter than the hour reader: "x:30:00" reads as 0.5 hours there but fails
// here, as does an empty or blank field.
class TextToDegreesWithoutNumberTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(TextToDegreesWithoutNumberTest, FailsAndGivesZero)
{
    double degrees = 99.0;
    EXPECT_NE(codec::convertDDMMSSToDecDeg(GetParam(), degrees), 0);
    EXPECT_EQ(degrees, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToDegreesWithoutNumberTest,
                         ::testing::Values("12::30", "x:30:00", "12:ab:00", "12:30:x", "-:30:00", ":30:00", "12:30: "));

// The step of 0.01379 h is 49.644 s, so the samples fall on many different minutes, seconds and
// tenths. The tolerance is half a tenth of a second in hours, plus a little for floating-point
// error.
TEST(CoordinateTextRoundTrip, RaTextDenotesTheInputToTheTenthOfASecond)
{
    for (double hours = 0.0; hours < 24.0; hours += 0.01379)
    {
        std::string text;
        codec::convertRaToHHMMSSt(hours, text);
        double readBack = -1.0;
        ASSERT_EQ(codec::convertHHMMSStToRa(text, readBack), 0) << text;
        EXPECT_NEAR(readBack, hours, 0.05 / 3600 + 1e-9) << text;
    }
}

TEST(CoordinateTextRoundTrip, DegreesTextDenotesTheInputToTheSecond)
{
    for (double degrees = -90.0; degrees <= 90.0; degrees += 0.0917)
    {
        std::string text;
        char sign = '?';
        codec::convertDecDegToDDMMSS(degrees, text, sign);
        double readBack = 999.0;
        // The writer returns the sign separately and the reader expects it in front, so the two
        // are joined here.
        ASSERT_EQ(codec::convertDDMMSSToDecDeg(std::string(1, sign) + text, readBack), 0) << sign << text;
        EXPECT_NEAR(readBack, degrees, 0.5 / 3600 + 1e-9) << sign << text;
    }
}

// C formatting and parsing follow the decimal character of the locale: printf would write 59,5 and
// strtod would stop at the point and read 59. The codec has to give the same results as in the
// other tests.
TEST(CoordinateTextsUnderDecimalComma, AreWrittenAndReadWithAPoint)
{
    CommaDecimalLocale commaLocale;
    if (!commaLocale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    std::string text;
    codec::convertRaToHHMMSSt(5.5832, text);
    EXPECT_EQ(text, "05:34:59.5");

    double hours = 0.0;
    EXPECT_EQ(codec::convertHHMMSStToRa("05:34:59.5", hours), 0);
    EXPECT_NEAR(hours, 5.0 + 34.0 / 60 + 59.5 / 3600, 1e-12);

    double degrees = 0.0;
    EXPECT_EQ(codec::convertDDMMSSToDecDeg("-12:30:00.5", degrees), 0);
    EXPECT_NEAR(degrees, -(12.5 + 0.5 / 3600), 1e-12);
}

} // namespace
