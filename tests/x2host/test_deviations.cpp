/*
 * Checks Deviations, a list of check names with a reason for each, read from lines of the form
 * "name: reason". A table runs read() over texts that are accepted or refused; the other tests
 * look up reasons, ask which entries were not needed and load a missing file.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "conform/deviations.h"

namespace
{
struct ReadCase
{
    // Also used as the name of the test, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    const char* text;
    const char* error; // empty: the text is read
};

void PrintTo(const ReadCase& test, std::ostream* out)
{
    *out << test.name;
}

class DeviationFiles : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(DeviationFiles, AreReadOrRefusedWithTheLine)
{
    Deviations deviations;
    std::istringstream in(GetParam().text);
    std::string error;
    const bool read = deviations.read(in, "ours.txt", error);
    EXPECT_EQ(read, std::string(GetParam().error).empty()) << error;
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Conform, DeviationFiles,
    ::testing::Values(
        ReadCase{"CommentsAndBlankLines", "# ours\n\n   \n  # indented\nlinks: a reason\n", ""},
        ReadCase{"ColonsInTheReason", "goto while parked is refused: the answer (\"Error: parked\") is not read\n", ""},
        ReadCase{"NoColon", "links\n", "ours.txt:1: expected \"check name: reason\""},
        ReadCase{"NoName", "# first\n : a reason\n", "ours.txt:2: no check name"},
        ReadCase{"NoReason", "links:  \r\n", "ours.txt:1: no reason for \"links\""},
        ReadCase{"Twice", "links: one\nunlinks: two\nlinks: three\n", "ours.txt:3: \"links\" is declared twice"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Deviations, GiveTheReasonOfANamedCheckAndKnowWhichWereNotNeeded)
{
    Deviations deviations;
    std::istringstream in("goto to Dec +95° is refused:  passed on, result 0 \r\n"
                          "gemLimits reports usable limits: always 0 and 0\n");
    std::string error;
    ASSERT_TRUE(deviations.read(in, "ours.txt", error)) << error;

    ASSERT_NE(deviations.reasonFor("goto to Dec +95° is refused"), nullptr);
    EXPECT_EQ(*deviations.reasonFor("goto to Dec +95° is refused"), "passed on, result 0");
    // The whole name has to match; its beginning is not enough.
    EXPECT_EQ(deviations.reasonFor("goto to Dec +95°"), nullptr);
    EXPECT_EQ(deviations.reasonFor("links"), nullptr);
    EXPECT_EQ(deviations.size(), 2u);
    // Looking up a reason marks its entry as applied, so this comes after the lookups, and the
    // entry not asked for is left.
    EXPECT_EQ(deviations.unapplied(), std::vector<std::string>{"gemLimits reports usable limits"});
}

TEST(Deviations, AMissingFileIsAnError)
{
    Deviations deviations;
    std::string error;
    EXPECT_FALSE(deviations.load("/nonexistent/deviations.txt", error));
    EXPECT_EQ(error, "cannot read the deviations file /nonexistent/deviations.txt");
}
} // namespace
