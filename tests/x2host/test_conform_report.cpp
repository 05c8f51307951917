/*
 * Checks how conformance results are classed, judged and printed, and that the check registry
 * agrees with itself. A typical report test fills its own ConformReport through add, recordCall
 * and plain fields, then asserts on counts, on passed() or on pieces of the rendered text and
 * JSON, so no state passes from one test to the next. Calls recorded with recordCall become check
 * rows only when addTimingChecks runs, which therefore follows the recordings. The registry tests
 * run tables of cases through declaredResult, matchesName and simulatorTracks.
 */
#include <gtest/gtest.h>

#include "conform/conformance.h"
#include "conform/conform_report.h"

namespace
{
struct ClassCase
{
    // Duration of one call; the cases sit on a limit or just past it, so a limit that moves or
    // changes side fails a case.
    double seconds;
    TimingClass expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ClassCase& test, std::ostream* out)
{
    *out << test.seconds << " s";
}

class TimingClasses : public ::testing::TestWithParam<ClassCase>
{
};

// The limits are inclusive: 0.1 s is still fast and 0.1001 s is standard, 1.0 s is still standard
// and 1.0001 s is extended.
TEST_P(TimingClasses, BoundariesBelongToTheFasterClass)
{
    EXPECT_EQ(classify(GetParam().seconds), GetParam().expected) << GetParam().seconds;
}

INSTANTIATE_TEST_SUITE_P(Conform, TimingClasses,
                         ::testing::Values(ClassCase{0, TimingClass::fast}, ClassCase{0.1, TimingClass::fast},
                                           ClassCase{0.1001, TimingClass::standard},
                                           ClassCase{1.0, TimingClass::standard},
                                           ClassCase{1.0001, TimingClass::extended},
                                           ClassCase{30, TimingClass::extended}));

// Calls are grouped by operation name, and one row per operation compares the class of its longest
// call with the class allowed. For raDec the longest is 0.9 s, which is standard as allowed, so it
// passes; for baudRate it is 0.3 s, which is standard where only fast is allowed, so it fails.
TEST(ConformReport, TimingChecksJudgeTheLongestCallOfEachOperationAgainstItsAllowance)
{
    ConformReport report;
    report.recordCall("raDec", TimingClass::standard, 0.05);
    report.recordCall("raDec", TimingClass::standard, 0.9);
    report.recordCall("baudRate", TimingClass::fast, 0.02);
    report.recordCall("baudRate", TimingClass::fast, 0.3);
    // The suffix makes this a separate operation: its fast allowance and its 0.001 s don't mix
    // with the two raDec calls, which is why three timings are expected.
    report.recordCall("raDec (not linked)", TimingClass::fast, 0.001);
    report.addTimingChecks();

    // ASSERT stops the test here when the size is wrong, since the lines below index into the
    // vector.
    ASSERT_EQ(report.timings.size(), 3u);
    EXPECT_EQ(report.timings[0].calls, 2);
    EXPECT_DOUBLE_EQ(report.timings[0].longest, 0.9);
    // The sum of both calls, 0.05 + 0.9; the judgement uses the longest call, not this total.
    EXPECT_DOUBLE_EQ(report.timings[0].total, 0.95);
    ASSERT_EQ(report.checks.size(), 3u);
    EXPECT_EQ(report.checks[0].outcome, Outcome::pass);
    EXPECT_EQ(report.checks[1].name, "baudRate");
    EXPECT_EQ(report.checks[1].outcome, Outcome::fail);
    EXPECT_EQ(report.checks[1].reason, "2 calls, longest 0.300 s (standard), allowed fast");
    EXPECT_EQ(report.checks[2].outcome, Outcome::pass);
    // The failed timing row is counted under note, the severity that timing rows carry.
    EXPECT_EQ(report.failures(Severity::note), 1);
}

TEST(ConformReport, NotApplicableChecksDoNotFailTheRun)
{
    ConformReport report;
    report.add("limits", "gemLimits reports usable limits", Outcome::notApplicable, "0 and 0 by design");
    report.add("link", "links", Outcome::pass, "");
    EXPECT_TRUE(report.passed());
    EXPECT_EQ(report.count(Outcome::notApplicable), 1);
    // The same report turns from passed to failed by this one row: add without a severity makes an
    // error, and a failed error fails the run.
    report.add("link", "unlinks", Outcome::fail, "");
    EXPECT_FALSE(report.passed());
}

// Builds a failed row of the given severity, named after that severity. Callers may overwrite the
// name, reason and basis before adding it.
CheckResult failed(Severity severity)
{
    CheckResult check;
    check.category = "probe";
    check.name = severityName(severity);
    check.outcome = Outcome::fail;
    check.severity = severity;
    return check;
}

// A failed note never fails the run, a failed warning does so only under strict, and a failed
// error does so without strict. In the last case the warning decides, and the note beside it
// changes nothing.
TEST(ConformReport, OnlyFailedErrorsFailTheRunAndStrictCountsWarningsToo)
{
    struct Case
    {
        std::vector<Severity> failures;
        bool strict;
        bool passed;
    };
    const Case cases[] = {
        {{Severity::note}, false, true},    {{Severity::note}, true, true},
        {{Severity::warning}, false, true}, {{Severity::warning}, true, false},
        {{Severity::error}, false, false},  {{Severity::warning, Severity::note}, true, false},
    };
    for (const Case& test : cases)
    {
        ConformReport report;
        report.strict = test.strict;
        for (const Severity severity : test.failures)
            report.add(failed(severity));
        // front() needs at least one severity in each case; for a case with several, the message
        // names only the first.
        EXPECT_EQ(report.passed(), test.passed) << severityName(test.failures.front()) << " strict " << test.strict;
    }
}

// The 0.5 s call is standard where fast is allowed, so its row fails, yet the row is a note and
// the report still passes.
TEST(ConformReport, TimingRowsAreMeasurements)
{
    ConformReport report;
    report.recordCall("raDec", TimingClass::fast, 0.5);
    report.addTimingChecks();
    ASSERT_EQ(report.checks.size(), 1u);
    EXPECT_EQ(report.checks[0].outcome, Outcome::fail);
    EXPECT_EQ(report.checks[0].severity, Severity::note);
    EXPECT_TRUE(report.passed());
}

TEST(ConformReport, FailuresSayTheirKindAndWhyAndTheEndSaysWhatWasChangedAndRestored)
{
    ConformReport report;
    // The "left as found" section is printed only for a linked report, so the expectations on it
    // below depend on this flag.
    report.linked = true;
    CheckResult check = failed(Severity::warning);
    check.name = "goto to RA 25 h is refused";
    check.reason = "result 0";
    check.basis = "a target outside the sky";
    report.add(check);
    report.add("goto", "goto", Outcome::notApplicable, "SlewToInterface is not offered");
    report.found = "at the first link: RA 6.500000 h, Dec 20.00000°";
    report.changed = {"position: gotos"};
    report.restored = {"position: a goto back"};
    // An entry here is reported but does not fail the run: the JSON below still says that the
    // report conforms.
    report.differs = {"tracking: on as found (0; reads back 0, tracking off)"};
    const std::string text = renderText(report);
    const std::string json = renderJson(report);

    // Outcome and severity take the first 15 columns and the name the next 50: this name has 26
    // characters, so 24 spaces follow it. The basis goes on a line of its own, indented by the
    // same 15 columns.
    EXPECT_NE(text.find("\n  fail warning goto to RA 25 h is refused" + std::string(24, ' ') +
                        "result 0\n               why a warning: a target outside the sky\n"),
              std::string::npos)
        << text;
    // A check that was not judged shows no kind.
    EXPECT_NE(text.find("\n  n/a  -       goto "), std::string::npos) << text;
    EXPECT_NE(text.find("\nleft as found\n  found     at the first link: RA 6.500000 h, Dec 20.00000°\n  changed   "
                        "position: gotos\n  restored  position: a goto back\n  differs   tracking: on as found (0; "
                        "reads back 0, tracking off)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("summary: 0 passed, 1 failed (0 errors, 1 warning, 0 notes), 1 not applicable"),
              std::string::npos)
        << text;
    // The verdict is as wide as the checks judged: failed warnings count among them.
    EXPECT_NE(text.find("verdict: conforms on 0 of 1 checks; 1 not run (failed errors count; --strict counts warnings "
                        "too)\n"),
              std::string::npos)
        << text;
    // With strict off, one failed warning leaves "conforms" true, matching the verdict in the
    // text.
    for (const char* expected :
         {"\"severity\": \"warning\", \"reason\": \"result 0\", \"basis\": \"a target outside the sky\"}",
          "\"changed\": [\"position: gotos\"]", "\"restored\": [\"position: a goto back\"]",
          "\"differs\": [\"tracking: on as found (0; reads back 0, tracking off)\"]",
          "\"found\": \"at the first link: RA 6.500000 h, Dec 20.00000°\"",
          "\"errors\": 0, \"warnings\": 1, \"notes\": 0", "\"conforms\": true"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

// With no found state set, that line is left out, while an empty list of changes is spelled out as
// "nothing". Without a link the whole section goes.
TEST(ConformReport, ALinkedRunThatChangedNothingSaysSo)
{
    ConformReport report;
    report.linked = true;
    EXPECT_NE(renderText(report).find("\nleft as found\n  changed   nothing\n"), std::string::npos);
    report.linked = false;
    EXPECT_EQ(renderText(report).find("left as found"), std::string::npos);
}

// Rows stand under a heading for their category. The one failed row is an error by default, so the
// verdict is that the run does not conform.
TEST(ConformReport, TextGroupsChecksByCategoryAndEndsWithTheSummary)
{
    ConformReport report;
    report.plugin = "/x/libVORK.so";
    report.controller = "simulator";
    report.add("link", "links", Outcome::pass, "result 0");
    report.add("link", "unlinks", Outcome::fail, "result 206");
    report.add("goto", "goto to Dec +95° is refused", Outcome::notApplicable, "by design");
    report.add("probe", "AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface", Outcome::pass, "offered");
    report.seconds = 12.34;
    const std::string text = renderText(report);

    EXPECT_NE(text.find("\nlink\n  pass error   links"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  fail error   unlinks"), std::string::npos) << text;
    // The degree sign counts as one column.
    EXPECT_NE(text.find("\n  n/a  -       goto to Dec +95° is refused" + std::string(23, ' ') + "by design\n"),
              std::string::npos)
        << text;
    // A name longer than its column does not run into its reason.
    EXPECT_NE(text.find("\n  pass error   AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface\n" +
                        std::string(65, ' ') + "offered\n"),
              std::string::npos)
        << text;
    // The text rounds the duration to one decimal, 12.34 to 12.3, whereas the JSON summary prints
    // two.
    EXPECT_NE(text.find("\nsummary: 2 passed, 1 failed (1 error, 0 warnings, 0 notes), 1 not applicable, in "
                        "12.3 s\nverdict: does not conform"),
              std::string::npos)
        << text;
}

TEST(ConformReport, JsonHoldsEveryCheckTimingAndTheSummary)
{
    ConformReport report;
    // The quotes here, the tab in the driver value and the newline in the first reason check that
    // escaping reaches fields of different kinds.
    report.plugin = "/x/lib\"VORK\".so";
    report.controller = "simulator";
    report.linked = true;
    report.interfacesBeforeLink = {"SlewToInterface", "ParkInterface"};
    report.interfacesAfterLink = {"SlewToInterface"};
    report.information = {{"driver", "VORK\tX2"}};
    report.add("link", "links", Outcome::pass, "line 1\nline 2");
    report.add("limits", "gemLimits", Outcome::notApplicable, "0 and 0");
    // addTimingChecks is not called in this test, so the timing appears in the JSON without
    // becoming a check, and the summary still counts one passed. At 0.4567 s the call is classed
    // standard, within the extended allowance.
    report.recordCall("establishLink", TimingClass::extended, 0.4567);
    report.seconds = 3.5;
    const std::string json = renderJson(report);

    for (const char* expected :
         {"\"plugin\": \"/x/lib\\\"VORK\\\".so\"", "\"motionAllowed\": false", "\"driver\": \"VORK\\tX2\"",
          "\"interfaces\": {\"beforeLink\": [\"SlewToInterface\",\"ParkInterface\"], \"afterLink\": "
          "[\"SlewToInterface\"]}",
          "{\"category\": \"link\", \"name\": \"links\", \"outcome\": \"pass\", \"severity\": \"error\", "
          "\"reason\": \"line 1\\nline 2\", \"basis\": \"\"}",
          "\"outcome\": \"n/a\"",
          "{\"operation\": \"establishLink\", \"calls\": 1, \"longestSeconds\": 0.4567, \"totalSeconds\": 0.4567, "
          "\"class\": \"standard\", \"allowed\": \"extended\"}",
          "\"summary\": {\"passed\": 1, \"failed\": 0, \"errors\": 0, \"warnings\": 0, \"notes\": 0, "
          "\"notApplicable\": 1, \"seconds\": 3.50, \"conforms\": true}"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

// linked keeps its default of false here, and linkFailure supplies the line at the top of the
// text.
TEST(ConformReport, AFailedLinkIsStatedOnceAtTheTopAndNoInterfacesAreShownAfterIt)
{
    ConformReport report;
    report.plugin = "/x/libOther.so";
    report.controller = "/dev/ttyUSB0";
    report.linkFailure = "establishLink: result 200 ERR_COMMNOLINK";
    report.interfacesBeforeLink = {"SlewToInterface"};
    report.add("link", "links", Outcome::fail, "result 200 ERR_COMMNOLINK");
    report.add("position", "checks with a link", Outcome::notApplicable, "not run: the link failed");
    const std::string text = renderText(report);
    const std::string json = renderJson(report);

    const std::size_t top =
        text.find("not linked   the checks that need a link did not run; establishLink: result 200");
    // find returns npos, the largest size_t, when the text is absent, so this also fails if the
    // line at the top is missing.
    EXPECT_LT(top, text.find("\nlink\n")) << text;
    // The second search starts one past the first hit. The row's own reason has no "establishLink:
    // " prefix, so only a repeat of the link failure itself would be found.
    EXPECT_EQ(text.find("establishLink: result 200", text.find("establishLink: result 200") + 1), std::string::npos)
        << text;
    EXPECT_EQ(text.find("after link"), std::string::npos) << text;
    EXPECT_NE(json.find("\"linkFailure\": \"establishLink: result 200 ERR_COMMNOLINK\""), std::string::npos) << json;
    // null tells a list that was never taken from an empty one.
    EXPECT_NE(json.find("\"afterLink\": null"), std::string::npos) << json;
}

TEST(ConformReport, JsonStringsEscapeQuotesBackslashesAndControlBytes)
{
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString(std::string("\x01z\x7F", 3)), "\"\\u0001z\\u007f\"");
    EXPECT_EQ(jsonString("°"), "\"°\"");
}
// The registry states each check once: its rows take their names, category, severity and basis from it.
TEST(CheckRegistry, EveryRowNameBelongsToOneCheck)
{
    // Entries are told apart by address. Each pair is met in both orders, so every pattern is
    // tried against every other name. The timing check is left out; timing rows are named after
    // their operation, as baudRate is above.
    for (const conform::Check& first : conform::registry::checks)
        for (const conform::Check& second : conform::registry::checks)
            if (&first != &second && first.id != conform::CheckId::timing && second.id != conform::CheckId::timing)
            {
                // Making one side a std::string compares the characters, even if the names are
                // plain pointers.
                EXPECT_NE(std::string(first.name), second.name);
                // Only a name with a star stands for a family of rows. It must not match another
                // check's name, or a row could belong to two checks.
                if (std::string(second.name).find('*') != std::string::npos)
                {
                    EXPECT_FALSE(conform::matchesName(second.name, first.name)) << first.name << " / " << second.name;
                }
            }
}

// The row's detail takes the place of the star in the check's name: "opens*" with the detail "
// without a link" gives "opens without a link", and with no detail just "opens". The leading space
// is therefore part of the detail.
TEST(CheckRegistry, RowsTakeTheirCheckKindAndCategory)
{
    struct Case
    {
        conform::Row row;
        // The category the run is in; it shows up in the result only for a check that declares
        // none, such as notRunWithoutLink, which gets "GPS" from it.
        conform::CategoryId current;
        bool broken;
        const char* name;
        const char* category;
        Severity severity;
    };
    using conform::CategoryId;
    using conform::CheckId;
    const Case cases[] = {
        // clang-format off
        {{CheckId::moveBadRate, "5"}, CategoryId::probe, false, "move at rate index 5 is refused", "bad arguments", Severity::note},
        {{CheckId::moveDirection, "north moves the declination"}, CategoryId::probe, false, "move north moves the declination axis", "open-loop moves", Severity::error},
        {{CheckId::rateNameSmallBuffer, "4 bytes"}, CategoryId::probe, false, "rate name into a buffer of 4 bytes", "bad arguments", Severity::note},
        {{CheckId::buttonActs, "pushButton_4"}, CategoryId::probe, false, "pushButton_4 acts", "settings dialog", Severity::note},
        {{CheckId::dialogOpens, " without a link"}, CategoryId::probe, false, "opens without a link", "settings dialog", Severity::error},
        {CheckId::dialogOpens, CategoryId::probe, false, "opens", "settings dialog", Severity::error},
        {CheckId::abortStopsSlew, CategoryId::link, false, "abort stops a slew", "goto", Severity::error},
        // A row of no category of its own is in the category of the run.
        {CheckId::notRunWithoutLink, CategoryId::gps, false, "checks with a link", "GPS", Severity::note},
        {CheckId::returns, CategoryId::tracking, true, "every call returns", "tracking", Severity::error},
        // Crashing or hanging on a call the host may make is an error; on an argument it never passes, a note.
        {CheckId::linkTwice, CategoryId::link, true, "linking twice keeps the link", "link", Severity::error},
        {{CheckId::slewOutOfSky, "RA 25 h"}, CategoryId::badArguments, true, "goto to RA 25 h is refused", "bad arguments", Severity::note},
        // clang-format on
    };
    for (const Case& test : cases)
    {
        const CheckResult made = conform::declaredResult(test.row, test.current, Outcome::fail, "why", test.broken);
        EXPECT_EQ(made.name, test.name);
        EXPECT_EQ(made.category, test.category) << test.name;
        EXPECT_EQ(made.severity, test.severity) << test.name;
        // Every row here has to carry the grounds for its severity, since the reports print them.
        EXPECT_FALSE(made.basis.empty()) << test.name;
    }
}
// A star matches any run of characters, including none, so "opens*" accepts "opens" itself. The
// text around it must fit at both ends, so "* acts" rejects "buttons act", and a pattern without a
// star matches only the identical name.
TEST(CheckRegistry, AFamilyNamesItsRowsOnly)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"move * axis", "move north moves the declination axis", true},
        {"move * axis", "move at rate index 5 is refused", false},
        {"move * axis", "move * axis", true},
        {"opens*", "opens", true},
        {"opens*", "opens without a link", true},
        {"opens*", "open", false},
        {"* acts", "pushButton_4 acts", true},
        {"* acts", "buttons act", false},
        {"links", "links", true},
        {"links", "links again after unlinking", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(conform::matchesName(test.pattern, test.name), test.matches) << test.pattern << " / " << test.name;
}

// Both offsets, and the mode, must be the simulator's.
TEST(CheckRegistry, TheSimulatorTracksAtBothOffsetsOrNot)
{
    struct Case
    {
        const char* status;
        const char* mode;
        bool tracks;
    };
    const Case cases[] = {
        {R"({"tracking":"Custom","offsetRa":45.00,"offsetDec":-14.40})", "Custom", true},
        {R"({"tracking":"Custom","offsetRa":45.00,"offsetDec":0.00})", "Custom", false},
        {R"({"tracking":"Custom","offsetRa":0.00,"offsetDec":-14.40})", "Custom", false},
        {R"({"tracking":"Sidereal","offsetRa":45.00,"offsetDec":-14.40})", "Custom", false},
        {R"({"tracking":"Sidereal","offsetRa":0.00,"offsetDec":0.00})", "Sidereal", true},
    };
    // The status gives the offsets as 3600 times the numbers passed here: 0.0125 becomes 45.00 and
    // -0.004 becomes -14.40. The Sidereal case gets the same two numbers yet matches a status with
    // zero offsets, so in that mode they are not asked for.
    for (const Case& test : cases)
        EXPECT_EQ(conform::simulatorTracks(conform::SimulatorStatus(test.status), test.mode, 0.0125, -0.004),
                  test.tracks)
            << test.status;
}
} // namespace
