/*
 * Checks the text helpers: reading angles and coordinates, formatting them, splitting command
 * lines, describing result codes and making outside text printable. Most tests run a table of
 * inputs, with the input or expected text added to a failure so that the case can be found. The
 * parsers report success by their return value and deliver the number through a reference.
 */
#include <gtest/gtest.h>

#include "text.h"

TEST(Text, AnglesInDecimalAndSexagesimalForms)
{
    // Colons, letters and degree signs all separate the fields: -12d30m is -(12 + 30/60) = -12.5.
    // For -0:30 the sign must be kept apart from the zero degrees, or the result would be +0.5.
    // String literals are split after a hex escape because digits that follow would be read as
    // part of it.
    const struct
    {
        const char* text;
        double expected;
    } cases[] = {
        {"5.5832", 5.5832},
        {"05:34:59.5", 5 + 34.0 / 60 + 59.5 / 3600},
        {"5h34m59.5s", 5 + 34.0 / 60 + 59.5 / 3600},
        {"-12:30:00", -12.5},
        {"-12d30m", -12.5},
        {"-12\xC2\xB0"
         "30'00\"",
         -12.5},
        {"+45:15:30", 45.258333333333333},
        // As x2host prints them, and with the prime and double prime.
        {"05h35m17.30s", 5 + 35.0 / 60 + 17.3 / 3600},
        {"-05\xC2\xB0"
         "23'28.0\"",
         -(5 + 23.0 / 60 + 28.0 / 3600)},
        {"-05\xC2\xB0"
         "23\xE2\x80\xB2"
         "28.0\xE2\x80\xB3",
         -(5 + 23.0 / 60 + 28.0 / 3600)},
        {"-0:30", -0.5},
        {"7", 7},
    };
    for (const auto& c : cases)
    {
        double value = 0;
        EXPECT_TRUE(parseSexagesimal(c.text, value)) << c.text;
        EXPECT_NEAR(value, c.expected, 1e-9) << c.text;
    }
}

TEST(Text, MalformedAnglesAreRefused)
{
    // Minutes and seconds must stay below 60, only the last field may have a fraction, and a sign
    // may stand only at the front. Words and forms that the C library would accept as numbers,
    // such as nan, inf and 0x10, are refused, and so are spaces around the number.
    for (const char* text : {"", "abc", "12::30", "12:60:00", "12:30:60", "1:2:3:4", "12.5:30", "12:-30", "--5", "nan",
                             "inf", "0x10", " 5", "5 "})
    {
        // The 99 must survive, since a refused text may not change the caller's value.
        double value = 99;
        EXPECT_FALSE(parseSexagesimal(text, value)) << text;
        EXPECT_EQ(value, 99) << text;
    }
}

TEST(Text, RangesOfTheCoordinateKinds)
{
    // Has no starting value because it is read only after a parser has succeeded.
    double value;
    EXPECT_TRUE(parseHours("23:59:59.9", value));
    // Hours run from 0 up to but not including 24, whereas declination includes its limit of -90.
    EXPECT_FALSE(parseHours("24", value));
    EXPECT_FALSE(parseHours("-1", value));
    EXPECT_TRUE(parseDeclination("-90", value));
    // The Unicode minus sign is a minus.
    ASSERT_TRUE(parseDeclination("\xE2\x88\x92"
                                 "12:30",
                                 value));
    EXPECT_DOUBLE_EQ(value, -12.5);
    EXPECT_FALSE(parseDeclination("\xE2\x88\x92-12", value));
    EXPECT_FALSE(parseDeclination("90.5", value));
    EXPECT_TRUE(parseLatitude("33:51:24S", value));
    EXPECT_NEAR(value, -33.856667, 1e-6);
    // A sign together with a hemisphere letter is refused, since the two could contradict each
    // other.
    EXPECT_FALSE(parseLatitude("-33S", value));
    EXPECT_FALSE(parseLatitude("91N", value));
    EXPECT_TRUE(parseEastLongitude("71.0589W", value));
    EXPECT_DOUBLE_EQ(value, -71.0589);
    EXPECT_TRUE(parseEastLongitude("151.2153e", value));
    EXPECT_DOUBLE_EQ(value, 151.2153);
    EXPECT_FALSE(parseEastLongitude("181E", value));
}

TEST(Text, FormatsRoundAndCarry)
{
    // 0.5832 h is 34.992 minutes, and 0.992 minutes is 59.52 s.
    EXPECT_EQ(formatHours(5.5832), "05h34m59.52s");
    // This is 0.00036 s short of 24 h, so it rounds up, carries through all the fields and wraps
    // to zero.
    EXPECT_EQ(formatHours(23.9999999), "00h00m00.00s");
    EXPECT_EQ(formatHours(-1), "23h00m00.00s");
    EXPECT_EQ(formatDegrees(-12.5), "-12\xC2\xB0"
                                    "30'00.0\"");
    // A value that rounds to zero gets a plus sign, so -00 is never shown for it.
    EXPECT_EQ(formatDegrees(-0.00000001), "+00\xC2\xB0"
                                          "00'00.0\"");
    // The seconds come to 29.99988 and round to 30.0.
    EXPECT_EQ(formatDegrees(45.2583333), "+45\xC2\xB0"
                                         "15'30.0\"");
}

TEST(Text, CommandLinesSplitIntoCommandsAndWords)
{
    std::vector<std::vector<std::string>> commands;
    std::string error;
    // The empty command between the two semicolons is dropped, and the semicolon after the # does
    // not split because the comment runs to the end of the line.
    ASSERT_TRUE(splitCommands(" connect;position ;; goto 5:34 -12  # a comment; not a command", commands, error));
    EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"connect"}, {"position"}, {"goto", "5:34", "-12"}}));
    // Quotes that open a word, single or double, keep its spaces and are removed from the result.
    ASSERT_TRUE(splitCommands("port \"/dev/my port\" ; move N 'ViewVel 4' 1", commands, error));
    EXPECT_EQ(commands,
              (std::vector<std::vector<std::string>>{{"port", "/dev/my port"}, {"move", "N", "ViewVel 4", "1"}}));
    // A quote inside a word is a mark of the coordinate, not quoting.
    ASSERT_TRUE(splitCommands("goto 05h35m17.30s -05\xC2\xB0"
                              "23'28.0\"; sync 1 +10'30\"",
                              commands, error))
        << error;
    EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"goto", "05h35m17.30s",
                                                                "-05\xC2\xB0"
                                                                "23'28.0\""},
                                                               {"sync", "1", "+10'30\""}}));
    // An empty line is a success and must clear the commands left from the call before.
    ASSERT_TRUE(splitCommands("", commands, error));
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(splitCommands("port \"/dev/ttyUSB0", commands, error));
    EXPECT_NE(error.find("unterminated"), std::string::npos);
}

TEST(Text, EveryHostCodeHasItsNameAndMeaning)
{
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // wording of the meaning open.
    EXPECT_EQ(describeResult(215).rfind("215 ERR_NOLINK: ", 0), 0u);
    EXPECT_EQ(describeResult(206).rfind("206 ERR_CMDFAILED: ", 0), 0u);
    EXPECT_EQ(describeResult(200).rfind("200 ERR_COMMNOLINK: ", 0), 0u);
    EXPECT_EQ(describeResult(0), "0 SB_OK: success");
    EXPECT_NE(describeResult(12345).find("does not know"), std::string::npos);
}

TEST(Text, TextsFromOutsideAreMadePrintable)
{
    const struct
    {
        // A std::string with an explicit length is needed for the case with a null byte inside,
        // which a plain C string would cut off after three characters.
        std::string text;
        const char* printable;
    } cases[] = {
        {"VORK-SIM 1.0", "VORK-SIM 1.0"},
        {"+12\xC2\xB0"
         "30'",
         "+12\xC2\xB0"
         "30'"},
        {"a\x1b[2Jb", "a<1B>[2Jb"},
        {"line\r\n\t", "line<0D><0A><09>"},
        {std::string("nul\0byte", 8), "nul<00>byte"},
        {"\x7f", "<7F>"},
        {"\xC2\x9B", "<C2><9B>"},         // a C1 control
        {"\xB0 alone", "<B0> alone"},     // a continuation byte without its lead
        {"cut \xE2\x80", "cut <E2><80>"}, // a character cut short
        {"\xC0\xAF", "<C0><AF>"},         // an overlong form
        {"\xED\xA0\x80", "<ED><A0><80>"}, // a surrogate
        {"\xF0\x9F\x94\xAD", "\xF0\x9F\x94\xAD"},
    };
    // Well-formed UTF-8 such as the degree sign passes unchanged, while control characters and
    // malformed sequences are written byte by byte in hex.
    for (const auto& example : cases)
        EXPECT_EQ(printableText(example.text), example.printable) << example.printable;
}
