/*
 * Checks how conformance results are judged and written out. Checks go into a ConformReport
 * directly, or as timing rows that addTimingChecks makes from recorded calls; passed() and
 * failures() then judge them by outcome and severity, and renderText and renderJson write the same
 * report for people and for programs. Many text expectations are exact to the column, so a change
 * of layout must be made here as well. The last part checks findingKind, which gives a check name
 * its severity and the basis for it.
 */
#include <gtest/gtest.h>

#include "conform/conformance.h"
#include "conform_report.h"

namespace
{
struct ClassCase
{
    double seconds;
    TimingClass expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// ClassCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ClassCase& test, std::ostream* out)
{
    *out << test.seconds << " s";
}

class TimingClasses : public ::testing::TestWithParam<ClassCase>
{
};

TEST_P(TimingClasses, BoundariesBelongToTheFasterClass)
{
    EXPECT_EQ(classify(GetParam().seconds), GetParam().expected) << GetParam().seconds;
}

// Each limit is tried at its value and just above it: 0.1 s is still fast and 0.1001 s is
// standard, 1.0 s is still standard and 1.0001 s is extended.
INSTANTIATE_TEST_SUITE_P(Conform, TimingClasses,
                         ::testing::Values(ClassCase{0, TimingClass::fast}, ClassCase{0.1, TimingClass::fast},
                                           ClassCase{0.1001, TimingClass::standard},
                                           ClassCase{1.0, TimingClass::standard},
                                           ClassCase{1.0001, TimingClass::extended},
                                           ClassCase{30, TimingClass::extended}));

TEST(ConformReport, TimingChecksJudgeTheLongestCallOfEachOperationAgainstItsAllowance)
{
    ConformReport report;
    report.recordCall("raDec", TimingClass::standard, 0.05);
    report.recordCall("raDec", TimingClass::standard, 0.9);
    report.recordCall("baudRate", TimingClass::fast, 0.02);
    report.recordCall("baudRate", TimingClass::fast, 0.3);
    // Calls are grouped by the whole name, so this one gets a row of its own and does not count as
    // a third raDec call.
    report.recordCall("raDec (not linked)", TimingClass::fast, 0.001);
    report.addTimingChecks();

    // Rows keep the order in which each name was first recorded: raDec, baudRate, raDec (not
    // linked).
    ASSERT_EQ(report.timings.size(), 3u);
    EXPECT_EQ(report.timings[0].calls, 2);
    EXPECT_DOUBLE_EQ(report.timings[0].longest, 0.9);
    EXPECT_DOUBLE_EQ(report.timings[0].total, 0.95);
    ASSERT_EQ(report.checks.size(), 3u);
    // The longest call, 0.9 s, is standard and standard is allowed, so the row passes.
    EXPECT_EQ(report.checks[0].outcome, Outcome::pass);
    EXPECT_EQ(report.checks[1].name, "baudRate");
    // One slow call is enough: 0.02 s is fast, but 0.3 s lies above 0.1 s and makes the operation
    // standard where fast is allowed.
    EXPECT_EQ(report.checks[1].outcome, Outcome::fail);
    EXPECT_EQ(report.checks[1].reason, "2 calls, longest 0.300 s (standard), allowed fast");
    EXPECT_EQ(report.checks[2].outcome, Outcome::pass);
    // The failed baudRate row is filed under information, so it is counted with that severity.
    EXPECT_EQ(report.failures(Severity::information), 1);
}

TEST(ConformReport, NotApplicableChecksDoNotFailTheRun)
{
    ConformReport report;
    report.add("limits", "gemLimits reports usable limits", Outcome::notApplicable, "0 and 0 by design");
    report.add("link", "links", Outcome::pass, "");
    EXPECT_TRUE(report.passed());
    EXPECT_EQ(report.count(Outcome::notApplicable), 1);
    // No severity is given here and the check counts as an error, so this one failure turns the
    // verdict even without strict.
    report.add("link", "unlinks", Outcome::fail, "");
    EXPECT_FALSE(report.passed());
}

// Makes a failed check named after its severity. Reason and basis are not set, so a test that
// looks at them in the output fills them in itself.
CheckResult failed(Severity severity)
{
    CheckResult check;
    check.category = "probe";
    check.name = severityName(severity);
    check.outcome = Outcome::fail;
    check.severity = severity;
    return check;
}

TEST(ConformReport, OnlyFailedErrorsFailTheRunAndStrictCountsIssuesToo)
{
    struct Case
    {
        std::vector<Severity> failures;
        bool strict;
        bool passed;
    };
    // Strict changes the verdict for issues alone: information passes with and without it, while
    // an issue passes without it and fails with it. In the last row, information beside an issue
    // does not soften the result.
    const Case cases[] = {
        {{Severity::information}, false, true}, {{Severity::information}, true, true},
        {{Severity::issue}, false, true},       {{Severity::issue}, true, false},
        {{Severity::error}, false, false},      {{Severity::issue, Severity::information}, true, false},
    };
    for (const Case& test : cases)
    {
        ConformReport report;
        report.strict = test.strict;
        for (const Severity severity : test.failures)
            report.add(failed(severity));
        // front() labels the case in the output, so a case must list at least one severity.
        EXPECT_EQ(report.passed(), test.passed) << severityName(test.failures.front()) << " strict " << test.strict;
    }
}

TEST(ConformReport, TimingRowsAreMeasurements)
{
    ConformReport report;
    // 0.5 s is standard where fast is allowed, so the row fails. Being information, it still
    // leaves the run passed, because times depend on the machine and the line as well as on the
    // driver.
    report.recordCall("raDec", TimingClass::fast, 0.5);
    report.addTimingChecks();
    ASSERT_EQ(report.checks.size(), 1u);
    EXPECT_EQ(report.checks[0].outcome, Outcome::fail);
    EXPECT_EQ(report.checks[0].severity, Severity::information);
    EXPECT_TRUE(report.passed());
}

TEST(ConformReport, FailuresSayTheirKindAndWhyAndTheEndSaysWhatWasChangedAndRestored)
{
    ConformReport report;
    // The section "left as found" belongs to linked runs, so the flag must be set for the changed
    // and restored lists to show.
    report.linked = true;
    CheckResult check = failed(Severity::issue);
    check.name = "goto to RA 25 h is refused";
    check.reason = "result 0";
    check.basis = "a target outside the sky";
    report.add(check);
    report.add("goto", "goto", Outcome::notApplicable, "SlewToInterface is not offered");
    report.changed = {"position: gotos"};
    report.restored = {"position: a goto back"};
    const std::string text = renderText(report);
    const std::string json = renderJson(report);

    // The reason starts 63 columns into the line: 13 for indent, outcome and severity, 26 for this
    // name and 24 spaces. The basis goes on a line of its own, indented by 13 to stand under the
    // name.
    EXPECT_NE(text.find("\n  fail issue goto to RA 25 h is refused" + std::string(24, ' ') +
                        "result 0\n             why an issue: a target outside the sky\n"),
              std::string::npos)
        << text;
    // A check that was not judged shows no kind.
    EXPECT_NE(text.find("\n  n/a  -     goto "), std::string::npos) << text;
    EXPECT_NE(text.find("\nleft as found\n  changed   position: gotos\n  restored  position: a goto back\n"),
              std::string::npos)
        << text;
    // The counts by severity cover failed checks, so the goto that was not applicable appears in
    // the last number alone.
    EXPECT_NE(text.find("summary: 0 passed, 1 failed (0 errors, 1 issue, 0 information), 1 not applicable"),
              std::string::npos)
        << text;
    // The one failure is an issue and strict is not set, so the verdict is still "conforms", and
    // the line itself says what strict would change.
    EXPECT_NE(text.find("verdict: conforms (failed errors count; --strict counts issues too)\n"), std::string::npos)
        << text;
    // Each piece is searched for by itself: the order and spacing within a piece are fixed, the
    // order of the pieces is not.
    for (const char* expected :
         {"\"severity\": \"issue\", \"reason\": \"result 0\", \"basis\": \"a target outside the sky\"}",
          "\"changed\": [\"position: gotos\"]", "\"restored\": [\"position: a goto back\"]",
          "\"errors\": 0, \"issues\": 1, \"information\": 0", "\"conforms\": true"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

TEST(ConformReport, ALinkedRunThatChangedNothingSaysSo)
{
    ConformReport report;
    report.linked = true;
    // An empty list is written out as "nothing", so a reader can tell that the run was linked and
    // changed nothing. Without a link the whole section is left out.
    EXPECT_NE(renderText(report).find("\nleft as found\n  changed   nothing\n"), std::string::npos);
    report.linked = false;
    EXPECT_EQ(renderText(report).find("left as found"), std::string::npos);
}

TEST(ConformReport, TextGroupsChecksByCategoryAndEndsWithTheSummary)
{
    ConformReport report;
    report.plugin = "/x/libVORK.so";
    report.controller = "simulator";
    report.add("link", "links", Outcome::pass, "result 0");
    report.add("link", "unlinks", Outcome::fail, "result 206");
    report.add("goto", "goto to Dec +95° is refused", Outcome::notApplicable, "by design");
    report.add("probe", "AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface", Outcome::pass, "offered");
    // The text rounds to one decimal, 12.3 s, while the JSON test below expects two, as in 3.50.
    report.seconds = 12.34;
    const std::string text = renderText(report);

    // A category is a heading on its own line, and its checks follow it, indented by two spaces. A
    // passed check shows its severity too.
    EXPECT_NE(text.find("\nlink\n  pass error links"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  fail error unlinks"), std::string::npos) << text;
    // The degree sign counts as one column.
    EXPECT_NE(text.find("\n  n/a  -     goto to Dec +95° is refused" + std::string(23, ' ') + "by design\n"),
              std::string::npos)
        << text;
    // A name longer than its column does not run into its reason.
    EXPECT_NE(text.find("\n  pass error AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface\n" +
                        std::string(63, ' ') + "offered\n"),
              std::string::npos)
        << text;
    // The words follow the numbers: "1 error" but "0 issues". The two passes are "links" and the
    // long interface name.
    EXPECT_NE(text.find("\nsummary: 2 passed, 1 failed (1 error, 0 issues, 0 information), 1 not applicable, in "
                        "12.3 s\nverdict: does not conform"),
              std::string::npos)
        << text;
}

TEST(ConformReport, JsonHoldsEveryCheckTimingAndTheSummary)
{
    ConformReport report;
    // The quotes in the path, the tab in the driver text and the newline in a reason show that
    // values from different fields are all escaped.
    report.plugin = "/x/lib\"VORK\".so";
    report.controller = "simulator";
    report.linked = true;
    report.interfacesBeforeLink = {"SlewToInterface", "ParkInterface"};
    report.interfacesAfterLink = {"SlewToInterface"};
    report.information = {{"driver", "VORK\tX2"}};
    report.add("link", "links", Outcome::pass, "line 1\nline 2");
    report.add("limits", "gemLimits", Outcome::notApplicable, "0 and 0");
    // "class" is what was measured and "allowed" is what was declared: 0.4567 s lies between 0.1
    // and 1 s, hence standard under an allowance of extended. As addTimingChecks is not called,
    // the call is listed among the timings but adds no check, and "passed" stays 1.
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
          "\"summary\": {\"passed\": 1, \"failed\": 0, \"errors\": 0, \"issues\": 0, \"information\": 0, "
          "\"notApplicable\": 1, \"seconds\": 3.50, \"conforms\": true}"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

TEST(ConformReport, AFailedLinkIsStatedOnceAtTheTopAndNoInterfacesAreShownAfterIt)
{
    ConformReport report;
    report.plugin = "/x/libOther.so";
    report.controller = "/dev/ttyUSB0";
    // This text goes in the line at the top. The failed check below repeats the result code
    // without the words "establishLink:", which lets the test count how often the full statement
    // appears.
    report.linkFailure = "establishLink: result 200 ERR_COMMNOLINK";
    report.interfacesBeforeLink = {"SlewToInterface"};
    report.add("link", "links", Outcome::fail, "result 200 ERR_COMMNOLINK");
    report.add("position", "checks with a link", Outcome::notApplicable, "not run: the link failed");
    const std::string text = renderText(report);
    const std::string json = renderJson(report);

    const std::size_t top =
        text.find("not linked   the checks that need a link did not run; establishLink: result 200");
    // Were the statement missing, top would be npos, the largest value, and the comparison would
    // fail as well.
    EXPECT_LT(top, text.find("\nlink\n")) << text;
    // The second search starts one character after the first hit, so it finds a repeat if there is
    // one.
    EXPECT_EQ(text.find("establishLink: result 200", text.find("establishLink: result 200") + 1), std::string::npos)
        << text;
    EXPECT_EQ(text.find("after link"), std::string::npos) << text;
    EXPECT_NE(json.find("\"linkFailure\": \"establishLink: result 200 ERR_COMMNOLINK\""), std::string::npos) << json;
    // null says that there was no list to read after the link. An empty array would say that the
    // driver offered no interface.
    EXPECT_NE(json.find("\"afterLink\": null"), std::string::npos) << json;
}

TEST(ConformReport, JsonStringsEscapeQuotesBackslashesAndControlBytes)
{
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // z is not a hexadecimal digit, so the escape \x01 ends before it and the string has three
    // bytes. The byte 7F is escaped as well, although JSON demands this just for those below 20
    // hexadecimal.
    EXPECT_EQ(jsonString(std::string("\x01z\x7F", 3)), "\"\\u0001z\\u007f\"");
    // The degree sign is two bytes in UTF-8, both above 7F, and passes through unchanged.
    EXPECT_EQ(jsonString("°"), "\"°\"");
}
struct KindCase
{
    const char* name;
    Severity expected;
};

void PrintTo(const KindCase& test, std::ostream* out)
{
    *out << test.name;
}

class FindingKinds : public ::testing::TestWithParam<KindCase>
{
};

// The most particular pattern wins, and habits of one driver are not errors for another.
TEST_P(FindingKinds, FollowTheSdk)
{
    const conform::FindingKind kind = conform::findingKind(GetParam().name);
    EXPECT_EQ(kind.severity, GetParam().expected) << severityName(kind.severity);
    // An unknown name also yields error, so for the cases that expect an error the severity alone
    // would not show that the name was found. The basis does, since it is empty for an unknown
    // name.
    EXPECT_FALSE(kind.basis.empty());
}

// Names that start alike get different kinds: "move at rate index 5 is refused" is an issue, while
// "move north moves the declination axis" is an error. The first word therefore does not settle
// the kind.
INSTANTIATE_TEST_SUITE_P(Conform, FindingKinds,
                         ::testing::Values(KindCase{"move at rate index 5 is refused", Severity::issue},
                                           KindCase{"move north moves the declination axis", Severity::error},
                                           KindCase{"stop after west stops it", Severity::error},
                                           KindCase{"rate name into a buffer of 4 bytes", Severity::error},
                                           KindCase{"pushButton_4 acts", Severity::information},
                                           KindCase{"opens without a link", Severity::error},
                                           KindCase{"not-linked device texts agree", Severity::information},
                                           KindCase{"queryAbstraction with a null identifier", Severity::information},
                                           KindCase{"goto to Dec +95° is refused", Severity::issue},
                                           KindCase{"goto arrives at the target", Severity::issue},
                                           KindCase{"abort stops a slew", Severity::error}));

// The fallback is the strictest kind, so a failed check that nobody has declared still fails the
// run. The cases above run as Conform/FindingKinds, apart from this plain test.
TEST(FindingKinds, AnUndeclaredCheckIsAnErrorWithoutAReason)
{
    const conform::FindingKind kind = conform::findingKind("no such check");
    EXPECT_EQ(kind.severity, Severity::error);
    EXPECT_TRUE(kind.basis.empty());
}
} // namespace
