/*
 * Runs the x2host program, mostly its conform command, against small test plug-ins and compares
 * its exit status and printed report with expected text. A test picks a plug-in and usually a
 * behaviour of it with the --select text, builds the expected lines with row() or rowStartingSo(),
 * and looks for them in the captured output. Parameterised suites do the same from tables of
 * cases, often pairing a behaviour with its opposite. The moving and peer mounts keep their state
 * in a file, so those tests write it before the run and read it back afterwards to see how the
 * mount was left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

#include "x2host_run.h"

// x2host with plug-ins of other makers: our two test plug-ins, without a controller.
namespace
{
// The options go between the plug-in and the command word, which comes last: {"--select",
// "nameless"} gives --plugin, the path, --select, nameless, conform. Nothing is asserted here, so
// a test can hold several runs side by side and judge the status and output of each itself.
HostRun conform(const char* plugin, std::vector<std::string> options = {})
{
    std::vector<std::string> arguments = {"--plugin", plugin};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("conform");
    return runX2host(arguments);
}

// The row of a check: outcome, kind ("-" when not judged), name padded to its column, reason (on a
// line of its own, in its column, after a name too long for the column).
std::string row(const char* outcome, const char* kind, const std::string& name, const std::string& reason)
{
    // Outcome fills 5 characters, kind 8 and name 50, so with the indent of 2 the reason starts
    // after 2 + 5 + 8 + 50 = 65, the indent also used after a long name. A name of 49 still gets
    // one space; one of 50 sends the reason to the next line. Outcome and kind must fit their
    // widths, because the unsigned subtraction would otherwise wrap to a huge length. Widths count
    // bytes, so a name holding a character such as ° needs its row written out by hand.
    return "  " + (outcome + std::string(5 - std::string(outcome).size(), ' ')) +
           (kind + std::string(8 - std::string(kind).size(), ' ')) + name +
           (name.size() < 50 ? std::string(50 - name.size(), ' ') : "\n" + std::string(65, ' ')) + reason + "\n";
}

// A row whose reason goes on past the given start (a measured time, a signal).
std::string rowStartingSo(const char* outcome, const char* kind, const std::string& name, const std::string& reason)
{
    const std::string line = row(outcome, kind, name, reason);
    // Only the closing newline is cut, so the text matches any line that begins this way, whatever
    // follows the reason. The reason given must therefore stop just before the part that varies,
    // as in "result 0 " or "after ".
    return line.substr(0, line.size() - 1);
}

// The null identifier crashes the newer mount: a segmentation fault, or an abort where a
// sanitizer catches the null argument first.
std::string crashedOnNullIdentifier()
{
    // The reason stops before the name of the signal, so both ways of crashing match the same
    // text.
    return rowStartingSo("fail", "note", "queryAbstraction with a null identifier", "the plug-in crashed: ");
}

// Operations of interfaces the test plug-ins do not offer: no timing row may show them.
const char* const neverReached[] = {
    "startSlewTo",       "isCompleteSlewTo", "syncMount", "isSynced",    "setTrackingRates", "trackingRates",
    "startOpenLoopMove", "isParked",         "startPark", "startUnpark", "gemLimits",        "execModalSettingsDialog"};
// The assertion inside leaves only this helper when it fails, not the test that called it, so the
// checks after the call still run. ASSERT macros also need a function that returns void.
void expectNoTimingOfUnofferedInterfaces(const HostRun& run)
{
    // Without a timing heading find gives npos, and substr from there would throw. Capping the
    // start at the size gives an empty text instead, which the next line reports as a failure
    // together with the whole output.
    const std::string timing = run.output.substr(std::min(run.output.find("\ntiming\n"), run.output.size()));
    ASSERT_FALSE(timing.empty()) << run.output;
    // The spaces on both sides make this a search for the whole name as it stands in a row, so a
    // longer operation name that contains one of these does not count as a hit.
    for (const char* operation : neverReached)
        EXPECT_EQ(timing.find(" " + std::string(operation) + " "), std::string::npos) << operation << "\n" << timing;
}

// Overlapping hits count too, because the search goes on one character after the last hit and not
// after its end: "aa" is found twice in "aaa". The tests use it where a text must be printed
// exactly once, which a plain search for the text could not show.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(ConformOtherPlugins, AMountOfferingOnlyTheMountDriverPassesWithEveryOtherCategoryNotOffered)
{
    // Neither --select nor --allow-motion is given, so this is the plain case of the smallest
    // plug-in: what it does not offer has to show up as "n/a" rows, and the status still has to be
    // 0.
    const HostRun run = conform(MINIMAL_MOUNT_PLUGIN);

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, row("pass", "error", "the factory creates and deletes the driver",
                           "created and deleted twice, with instance index 0 and 1"));
    // Each pair holds two const char pointers whatever the length of its literals, which gives the
    // list one element type. The second text need not be a single interface: where either of two
    // would do, the reason names both, as in "ParkInterface or UnparkInterface is not offered".
    for (const auto& [name, interfaceName] :
         {std::pair{"goto", "SlewToInterface"}, std::pair{"sync", "SyncMountInterface"},
          std::pair{"tracking", "TrackingRatesInterface"}, std::pair{"open-loop moves", "OpenLoopMoveInterface"},
          std::pair{"park and unpark", "ParkInterface or UnparkInterface"},
          std::pair{"state queries without a link answer no", "ParkInterface or SyncMountInterface"},
          std::pair{"hourAngleLimits, flip hour angle and pier side", "BeyondThePoleInterface"},
          std::pair{"opens", "ModalSettingsDialogInterface"}})
        EXPECT_OUTPUT(run, row("n/a", "-", name, std::string(interfaceName) + " is not offered"));
    // The number of operations is part of the expected reason, so this line has to follow when the
    // set of operations tried without a link changes for this plug-in.
    EXPECT_OUTPUT(
        run, row("pass", "warning", "operations without a link fail at once", "2 operations answered 215 ERR_NOLINK"));
    expectNoTimingOfUnofferedInterfaces(run);
    EXPECT_OUTPUT(run, "mount type   fork (symmetrical equatorial) (no mount-type interface offered)\n");
    // The application links from a worker thread; the plug-in saw it.
    EXPECT_OUTPUT(run, "link thread  establishLink from a worker thread, as the application calls it\n");
    EXPECT_OUTPUT(run, "link abort   establishLink says it cannot be aborted (the SDK's default)\n");
    EXPECT_OUTPUT(run, "mount        model \"linked from another thread\"");
}

TEST(ConformOtherPlugins, AFailedLinkIsStatedOnceAtTheTopAndTheLinkedCategoriesAreNotRun)
{
    // This selection makes establishLink fail in an orderly way, with a result code. Links that
    // crash or hang are tested further down and give another reason in the same two places, the
    // top line and the "links" row.
    const HostRun run = conform(MINIMAL_MOUNT_PLUGIN, {"--select", "unreachable mount"});

    EXPECT_EQ(run.status, 1) << run.output;
    const std::string reason = "establishLink: result 200 ERR_COMMNOLINK";
    EXPECT_OUTPUT(run, "\nnot linked   the checks that need a link did not run; " + reason);
    // The counted text includes the "establishLink: " prefix. The "links" row gives the same
    // result code without that prefix, so it does not add to the count, and exactly one hit means
    // that only the top line states the reason in this form.
    EXPECT_EQ(occurrences(run.output, reason), 1u) << run.output;
    // The time is the machine's: only its form is fixed.
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex(std::regex_replace(row("fail", "error", "links", "result 200 ERR_COMMNOLINK after "),
                                                  std::regex("\n"), "") +
                               R"(\d+\.\d\d s, isLinked false\n)")))
        << run.output;
    // The category heading and its row are searched for as one text, which proves that the row
    // stands directly under that heading. The row alone is the same for these three categories and
    // would be found even if two of them were missing.
    for (const char* category : {"position", "limits and pier side", "bad arguments"})
        EXPECT_OUTPUT(run,
                      std::string(category) + "\n" + row("n/a", "-", "checks with a link", "not run: the link failed"));
    // An interface that is not offered outranks the failed link: this category says so instead of
    // "not run", since a working link would not have changed the answer.
    EXPECT_OUTPUT(run, "goto\n" + row("n/a", "-", "goto", "SlewToInterface is not offered"));
    // A run that did not link may show neither "after link" nor a mount line. The newline and the
    // padding in the second search keep it to a line that begins with that label, as the word
    // mount occurs elsewhere in the report.
    EXPECT_EQ(run.output.find("after link"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\nmount        "), std::string::npos) << run.output;
    expectNoTimingOfUnofferedInterfaces(run);
    EXPECT_OUTPUT(run, "summary: ");
}

// Habits that the SDK does not ask for fail as information and leave the verdict alone.
TEST(ConformOtherPlugins, TheNewerInterfacesAreProbedAndExercisedAndACrashOnANullIdentifierIsInformation)
{
    const HostRun run = conform(NEWER_MOUNT_PLUGIN);

    // Two rows expected below are failures, the crash on the null identifier and the device texts,
    // yet the status is 0 because both are of the kind "note".
    EXPECT_EQ(run.status, 0) << run.output;
    // The count, the names and their order are compared as one text. The info command is expected
    // to print the same six names in the same order, without the count, in a test further down.
    EXPECT_OUTPUT(run, "interfaces   before link (6): AsymmetricalEquatorialInterface2 BeyondThePoleInterface "
                       "LinkFromUIThreadInterface GPSInterface HardwareModelOverrideInterface "
                       "MultiConnectionDeviceInterface\n");
    EXPECT_OUTPUT(run, "mount type   German equatorial (AsymmetricalEquatorialInterface2)\n");
    EXPECT_OUTPUT(run, "link thread  establishLink from the main thread, as LinkFromUIThreadInterface asks\n");
    EXPECT_OUTPUT(run, "mount        model \"linked from the main thread\"");
    // Every entry is a string made by row(), the last with an explaining line added. That line is
    // indented by 15, which is 2 + 5 + 8, so it starts under the name. Values matter as much as
    // outcomes here: 2028-02-29 passes because 2028 is a leap year, and the flip hour angle is set
    // to 0.750 h, read back, and returned to its first 0.250 h.
    for (const std::string& expected :
         {row("pass", "warning", "AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface",
              "BeyondThePoleInterface offered"),
          row("pass", "error", "pier side answer agrees with knowsBeyondThePole",
              "knowsBeyondThePole true; beyondThePole 0/0, west of the pier: yes"),
          row("pass", "warning", "flipHourAngle is within 12 h", "0.250 h"),
          row("pass", "warning", "hourAngleLimits are usable", "result 0, east 2.000 h, west 1.500 h"),
          row("pass", "error", "setFlipHourAngle takes effect", "set 0.750 h, reads back 0.750 h, restored to 0.250 h"),
          crashedOnNullIdentifier(), row("pass", "note", "queryAbstraction with an empty identifier", "result 0, null"),
          row("pass", "warning", "GPS date and time are a calendar date and a time of day",
              "gpsYear/gpsDate/gpsTime 0/0/0: 2028-02-29 23:59:59.5"),
          row("pass", "warning", "GPS position in range", "gpsLongitude 0 -71.05890°, gpsLatitude 0 42.36010°"),
          row("pass", "warning", "model override text is printable",
              "\"Newer GEM\" replaces the hardware list's model"),
          row("pass", "error", "a second instance offers MultiConnectionDeviceInterface",
              "instance index 1: factory 0, offered"),
          row("pass", "warning", "both instances name the same device", "\"newer mount\" and \"newer mount\""),
          row("pass", "error", "two instances share the device",
              "isConnectionPossible 0 (possible), setInstanceCount(2) 0/0, useResource(first) 0, swapResource 0/0, "
              "setInstanceCount(1) 0"),
          row("fail", "note", "not-linked device texts agree",
              "short name \"offline\", model \"not linked\", firmware \"not linked\"") +
              "               why a note: the SDK asks nothing of the device texts while not linked: a matter of "
              "consistency only\n"})
        EXPECT_OUTPUT(run, expected);
    // The side of the pier is the mount's to answer, like its position; the time is the machine's.
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex(R"(\n  (pass|fail) note    beyondThePole {37}2 calls, longest \d+\.\d{3} s \(\w+\), )"
                               R"(allowed standard\n)")))
        << run.output;
    // x2host outlived the crash and finished the report.
    EXPECT_OUTPUT(run, "\ntiming\n");
    EXPECT_OUTPUT(run, "summary: ");
    // Only the form of the verdict is fixed and its numbers are left open, so new checks do not
    // touch this test. The exact counts for the same plug-in are compared in the test of declared
    // deviations.
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex(R"(\nverdict: conforms on (\d+) of (\d+) checks; (\d+) not run \(failed errors count; )"
                               R"(--strict counts warnings too\)\n)")))
        << run.output;
}

// One fault of the newer test mount, chosen by its selection text, with what the report must and
// must not say about it.
struct NewerFaultCase
{
    const char* selection;
    // Follows the kind of the row that fails: 1 for a failed error, 0 where the fault is only a
    // warning or makes a check not applicable. "also fork" expects 1, "bad gps" expects 0.
    int status;
    std::string expected; // a row of the report
    // Has to be a real text, because an empty one is found at position 0 of any output and the
    // case would fail.
    const char* absent;   // a text the report must not have
};

// GoogleTest finds this through the type of its argument, so it must stay in the namespace of the
// struct. A failing case is then shown by its selection text instead of a dump of its bytes.
void PrintTo(const NewerFaultCase& test, std::ostream* out)
{
    *out << test.selection;
}

class ConformNewerFaults : public ::testing::TestWithParam<NewerFaultCase>
{
};

// Each case is a run of its own, with one selection and no --allow-motion. The status, the wanted
// row and the unwanted text are all checked even when one of them fails, and each failure prints
// what is needed to see why.
TEST_P(ConformNewerFaults, AreFoundInTheNewerInterfaces)
{
    const HostRun run = conform(NEWER_MOUNT_PLUGIN, {"--select", GetParam().selection});
    EXPECT_EQ(run.status, GetParam().status) << run.output;
    EXPECT_OUTPUT(run, GetParam().expected);
    EXPECT_EQ(run.output.find(GetParam().absent), std::string::npos) << run.output;
}

// No name function is given, so the cases are called by their position: "also fork" is /0 and "own
// device" is /4. A case put in the middle renumbers those after it. For "own device" the absent
// text "fail error" means that no row of the kind error may fail, not just the one about the
// device names.
INSTANTIATE_TEST_SUITE_P(
    ConformOtherPlugins, ConformNewerFaults,
    ::testing::Values(NewerFaultCase{"also fork", 1,
                                     row("fail", "error", "mount-type interfaces agree",
                                         "AsymmetricalEquatorialInterface2, SymmetricalEquatorialInterface"),
                                     "mount type   fork"},
                      NewerFaultCase{"no pier side", 1,
                                     row("fail", "error", "pier side answer agrees with knowsBeyondThePole",
                                         "knowsBeyondThePole false; beyondThePole 0/0, west of the pier: yes"),
                                     "pass pier side"},
                      // Not settable: never called, so never timed.
                      NewerFaultCase{
                          "fixed flip", 0,
                          row("n/a", "-", "setFlipHourAngle takes effect", "canSetFlipHourAngle false: not called"),
                          " setFlipHourAngle   "},
                      NewerFaultCase{"bad gps", 0,
                                     row("fail", "warning", "GPS date and time are a calendar date and a time of day",
                                         "gpsYear/gpsDate/gpsTime 0/0/0: 2028-02-31 23:59:59.5"),
                                     "pass warning GPS position in range"},
                      NewerFaultCase{"own device", 0,
                                     row("fail", "warning", "both instances name the same device",
                                         "\"newer mount 0\" and \"newer mount 1\""),
                                     "fail error"}));

TEST(ConformOtherPlugins, DeclaredDeviationsAreNotApplicableButACrashStaysAFailure)
{
    const ScratchFile deviations;
    // A line that starts with # is a remark; each other line is the name of a check, a colon and
    // the reason. The name must be spelled as the report prints it. The stream is a temporary that
    // closes at the end of this statement, so the text is in the file before x2host opens it.
    std::ofstream(deviations.path()) << "# the newer test mount\n"
                                        "not-linked device texts agree: it says offline for its short name\n"
                                        "queryAbstraction with a null identifier: it reads the identifier unchecked\n";
    // Both runs use the same plug-in and differ only in the deviations file, which in the second
    // cannot be read.
    const HostRun run = conform(NEWER_MOUNT_PLUGIN, {"--deviations", deviations.path()});
    const HostRun missing = conform(NEWER_MOUNT_PLUGIN, {"--deviations", "/nonexistent/deviations.txt"});

    EXPECT_EQ(run.status, 0) << run.output;
    // The declared reason comes first and what was measured follows in brackets, so a declaration
    // hides nothing. The outcome turns to "n/a" while the kind stays "note".
    EXPECT_OUTPUT(run, row("n/a", "note", "not-linked device texts agree",
                           "it says offline for its short name (short name \"offline\", model \"not linked\", "
                           "firmware \"not linked\")"));
    EXPECT_OUTPUT(run, crashedOnNullIdentifier());
    // Both entries name a real check, but only the one whose check did not crash is applied. The
    // other is listed as not applied, which goes with its row still being a failure above.
    EXPECT_OUTPUT(run, "deviations   " + deviations.path() +
                           ": 2 declared, 1 applied; not applied: queryAbstraction with a null identifier\n");
    // The one failed note is the crash. Without the file the device texts would be a second one;
    // here they count among the 15 not applicable. These totals are exact, so a check added,
    // removed or newly applicable for this plug-in has to be carried over to this line.
    EXPECT_OUTPUT(run, "summary: 71 passed, 1 failed (0 errors, 0 warnings, 1 note), 15 not applicable");

    // An unreadable file ends the run with an error before any report: the missing summary shows
    // that the run does not carry on as if nothing had been declared.
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_OUTPUT(missing, "error: cannot read the deviations file /nonexistent/deviations.txt\n");
    EXPECT_EQ(missing.output.find("summary: "), std::string::npos) << missing.output;
}

TEST(ConformOtherPlugins, AFailedWarningFailsTheRunOnlyWithStrict)
{
    // The two runs differ only in --strict. The row and its kind must be the same in both; what
    // changes is the exit status, 0 against 1, and the verdict line, which says which kinds count.
    const HostRun lenient = conform(MINIMAL_MOUNT_PLUGIN, {"--select", "nameless"});
    const HostRun strict = conform(MINIMAL_MOUNT_PLUGIN, {"--select", "nameless", "--strict"});

    const std::string failed =
        row("fail", "warning", "driver and device texts are present", "driver \"x2host test plug-in\", device \"\"");
    EXPECT_EQ(lenient.status, 0) << lenient.output;
    EXPECT_OUTPUT(lenient, failed);
    EXPECT_OUTPUT(lenient, "(0 errors, 1 warning, 0 notes)");
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_OUTPUT(strict, failed);
    EXPECT_OUTPUT(strict, "verdict: does not conform (failed errors and warnings count)\n");
}

// --only and --skip take the names the report prints: a category, a check or a row.
TEST(ConformOtherPlugins, OnlyAndSkipChooseChecksAndCategoriesByTheirReportNames)
{
    struct Case
    {
        // Given to conform() as they are. An option may occur twice, and its names then add up.
        std::vector<std::string> options;
        // Headings are written with a newline on both sides, so that "\nlink\n" means the heading
        // of the category and not the word link inside some row. The same holds for the unwanted
        // texts.
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    // The first case shows that a check which needs a link is still judged when only its own
    // category is chosen, although the report then has no link category. The second mixes a check
    // name, "links", with a category name, "timing": the heading "link" appears for the sake of
    // that one check, while its neighbour "unlinking twice" stays out. The third does the same
    // kind of mixing with --skip, where the link category remains but loses one check.
    const Case cases[] = {
        {{"--only", "position"},
         {"\nposition\n  pass error   position in range"},
         {"\nprobe\n", "\nlink\n", "\ntiming\n"}},
        {{"--only", "links", "--only", "timing"},
         {"\nlink\n  pass error   links  ", "\ntiming\n"},
         {"\nprobe\n", "\nposition\n", "unlinking twice"}},
        {{"--skip", "probe", "--skip", "links again after unlinking"},
         {"\nlink\n", "\nposition\n", "\ntiming\n"},
         {"\nprobe\n", "links again after unlinking"}},
    };
    for (const Case& test : cases)
    {
        const HostRun run = conform(MINIMAL_MOUNT_PLUGIN, test.options);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& text : test.shown)
            EXPECT_OUTPUT(run, text);
        for (const std::string& text : test.absent)
            EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    }
    // A name that matches nothing is an error and not an empty choice; a mistyped --skip would
    // otherwise go unnoticed while the check still ran.
    const HostRun unknown = conform(MINIMAL_MOUNT_PLUGIN, {"--skip", "no such check"});
    EXPECT_EQ(unknown.status, 1) << unknown.output;
    EXPECT_OUTPUT(unknown, "error: no check or category is named \"no such check\"");
    EXPECT_EQ(unknown.output.find("summary: "), std::string::npos) << unknown.output;
}

// A plug-in that syncs and tracks as other makers' do: what the SDK allows passes, what breaks it
// fails; each check both ways.
struct TrackingMountCase
{
    // Also becomes the name of the test, with spaces turned into underscores, so it must be unique
    // and made of letters, digits and spaces only.
    const char* selection;
    int status;
    // A read-back's measured time stands as "<t>", once it is at least leastReadBackSeconds.
    std::vector<std::string> rows;
    // Cases that leave this out get 0, which lets any measured time pass as "<t>". With 0.5 a
    // read-back after 0.3 s keeps its number, the expected row with "<t>" is then not found, and
    // the case fails, as an answer that early could not come from the behaviour under test.
    double leastReadBackSeconds = 0;
};

// The output with every read-back time of at least least seconds written "<t>": the time a busy
// machine takes differs, the wait a cached answer needs does not.
std::string withReadBackTimes(const std::string& output, double least)
{
    // The first group keeps the wording, the second the seconds. The number needs a decimal point
    // and digits on both sides of it, so other times and counts in the report stay untouched.
    // Being static, the expression is compiled once for all cases.
    static const std::regex time("(read back|still so) after ([0-9]+\\.[0-9]+) s");
    std::string marked;
    auto from = output.cbegin();
    // Walks over the matches from left to right and copies the text between them as it is. With
    // least at 0.5, "read back after 0.62 s" becomes "read back after <t> s", while "read back
    // after 0.31 s" is copied unchanged. The default-made iterator serves as the end mark.
    for (std::sregex_iterator match(output.begin(), output.end(), time), end; match != end; ++match)
    {
        marked.append(from, (*match)[0].first);
        marked += std::stod((*match)[2]) >= least ? (*match)[1].str() + " after <t> s" : match->str();
        // The next copy starts behind this match. Without this step the text before it would be
        // copied again at the following match.
        from = (*match)[0].second;
    }
    // Adds what follows the last match. Where nothing matched, from is still at the beginning and
    // the whole output is returned unchanged.
    return marked.append(from, output.cend());
}

void PrintTo(const TrackingMountCase& test, std::ostream* out)
{
    *out << test.selection;
}

class ConformTrackingMount : public ::testing::TestWithParam<TrackingMountCase>
{
};

TEST_P(ConformTrackingMount, FindsWhatTheSdkForbidsAndPassesWhatItAllows)
{
    // Motion is allowed in each of these runs, since the checks on syncing, tracking offsets and
    // aborted slews act on the mount. Rows are compared with the marked output from
    // withReadBackTimes(), so an expected row writes "<t>" where a read-back time stands.
    const HostRun run = conform(TRACKING_MOUNT_PLUGIN, {"--select", GetParam().selection, "--allow-motion"});
    EXPECT_EQ(run.status, GetParam().status) << run.output;
    const std::string output = withReadBackTimes(run.output, GetParam().leastReadBackSeconds);
    for (const std::string& expected : GetParam().rows)
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

// A time of at least 2.0 s on the "offsets ignored" and "drops dec offset" cases demands that
// x2host keeps reading for that long before it calls an unchanged answer a failure; "cached" shows
// why, as its right answer arrives only after 0.5 s. In "drops dec offset" the first offset is
// kept and the second reads 0.000000, so one wrong value is enough to fail. "gps linked" fails a
// warning and therefore still expects status 0.
INSTANTIATE_TEST_SUITE_P(
    ConformOtherPlugins, ConformTrackingMount,
    ::testing::Values(
        // A dialog's own OK and Cancel as plain push buttons are not its buttons to disable.
        TrackingMountCase{
            "plain",
            0,
            {row("pass", "note", "buttons are disabled without a link", "disabled: none; enabled: none"),
             rowStartingSo("pass", "error", "custom offsets round-trip",
                           "set 0, read 0: tracking on, offsets 0.012500 -0.004000, read back after <t> s")}},
        // Answers 0.5 s old: read again until they hold.
        TrackingMountCase{
            "cached",
            0,
            {rowStartingSo("pass", "error", "position after sync is the sync target",
                           "syncMount 0, raDec 0.0\" from the target, read back after <t> s"),
             rowStartingSo("pass", "error", "custom offsets round-trip",
                           "set 0, read 0: tracking on, offsets 0.012500 -0.004000, read back after <t> s"),
             rowStartingSo("pass", "error", "tracking off (drift)",
                           "set 0, read 0: tracking off, read back after <t> s"),
             "\n  restored  tracking: on as found"},
            0.5},
        // Success answered, the position not changed: the breach.
        TrackingMountCase{
            "sync ignored",
            1,
            {rowStartingSo("fail", "error", "position after sync is the sync target", "syncMount 0, raDec ")}},
        TrackingMountCase{"offsets unsupported",
                          0,
                          {row("pass", "error", "custom offsets round-trip",
                               "set 228 ERR_COMMANDNOTSUPPORTED: refused as the SDK advises for rates not tracked")}},
        // Accepted, then not tracked at: the breach.
        TrackingMountCase{
            "offsets ignored",
            1,
            {rowStartingSo("fail", "error", "custom offsets round-trip",
                           "set 0, read 0: tracking on, offsets 0.000000 0.000000, still so after <t> s")},
            2.0},
        TrackingMountCase{
            "drops dec offset",
            1,
            {rowStartingSo("fail", "error", "custom offsets round-trip",
                           "set 0, read 0: tracking on, offsets 0.012500 0.000000, still so after <t> s")},
            2.0},
        TrackingMountCase{"slews",
                          0,
                          {row("pass", "error", "abort stops a slew",
                               "slewing before the abort yes (isCompleteSlewTo), abort 0, moved 0.0\" in the 0.5 s "
                               "after it")}},
        TrackingMountCase{"slews abort ignored",
                          1,
                          {rowStartingSo("fail", "error", "abort stops a slew",
                                         "slewing before the abort yes (isCompleteSlewTo), abort 0, moved ")}},
        TrackingMountCase{
            "gps",
            0,
            {row("pass", "warning", "GPS answers agree with gpsExists", "gpsExists false, isGPSLinked 0 (not linked)"),
             row("n/a", "-", "GPS position in range", "no linked GPS: gpsExists false, isGPSLinked 0 (not linked)")}},
        TrackingMountCase{
            "gps linked",
            0,
            {row("fail", "warning", "GPS answers agree with gpsExists", "gpsExists false, isGPSLinked 0 (linked)")}},
        // Categories of interfaces offered say they were not run; the others, that they are not offered.
        TrackingMountCase{"unreachable",
                          1,
                          {"tracking\n" + row("n/a", "-", "checks with a link", "not run: the link failed"),
                           "GPS\n" + row("n/a", "-", "GPS", "GPSInterface is not offered")}},
        TrackingMountCase{
            "always synced",
            0,
            {row("pass", "note", "state queries without a link answer no", "isSynced true (either answer holds)"),
             row("pass", "warning", "synced after a sync", "isSynced true")}}),
    [](const testing::TestParamInfo<TrackingMountCase>& info)
    {
        // GoogleTest accepts only letters, digits and underscores in the name of a case, so "sync
        // ignored" turns into sync_ignored.
        std::string name = info.param.selection;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A factory that crashes or never returns is the run's one finding, in the text and the JSON. A
// crash is a segmentation fault, or an abort where a sanitizer catches it first.
struct BrokenFactory
{
    // Used as the name of the test case, so it must be unique and without spaces.
    const char* name;
    const char* plugin;
    std::vector<std::string> options;
    // Only the beginning of the reason. It is searched for unchanged in both the text and the
    // JSON, so it must not contain characters that JSON would write with an escape.
    const char* reason;
};

class ConformBrokenFactory : public testing::TestWithParam<BrokenFactory>
{
};

TEST_P(ConformBrokenFactory, IsAnErrorOfTheFactoryWithAReport)
{
    const ScratchFile json;
    std::vector<std::string> options = GetParam().options;
    // The --json option is added to a copy, because the parameter is shared and constant. The path
    // belongs to the scratch file, which has to live until its text has been read.
    options.insert(options.end(), {"--json", json.path()});
    const HostRun run = conform(GetParam().plugin, options);

    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, rowStartingSo("fail", "error", "the factory creates and deletes the driver", GetParam().reason));
    // All other counts are 0: after a factory that fails, no further check is tried and none is
    // listed as not applicable. The text stops at "in " because the time taken follows.
    EXPECT_OUTPUT(run, "summary: 0 passed, 1 failed (1 error, 0 warnings, 0 notes), 0 not applicable, in ");
    EXPECT_OUTPUT(run, "verdict: does not conform");
    const std::string written = json.text();
    // Matches the keys in their written order and spacing, from name to reason. There is no
    // closing quote after the reason, since the report may go on past the given start. A change in
    // the layout of the JSON shows up here even if the data stays the same.
    EXPECT_NE(written.find(std::string(R"("name": "the factory creates and deletes the driver", "outcome": "fail", )"
                                       R"("severity": "error", "reason": ")") +
                           GetParam().reason),
              std::string::npos)
        << written;
}

// A crash counts in the same way whether the plug-in crashes at once, only for a further instance,
// or only for one selection. For "Hangs" the 1 given to --timeout comes back in the reason as
// "within 1 s", so the two must be changed together.
INSTANTIATE_TEST_SUITE_P(
    ThatCrashesOrHangs, ConformBrokenFactory,
    testing::Values(BrokenFactory{"Crashes", CRASHING_PLUGIN, {}, "the plug-in crashed: "},
                    BrokenFactory{"CrashesForTheNextInstance",
                                  MINIMAL_MOUNT_PLUGIN,
                                  {"--select", "one instance only"},
                                  "the plug-in crashed: "},
                    BrokenFactory{
                        "CrashesForOneSelection", NEWER_MOUNT_PLUGIN, {"--select", "T"}, "the plug-in crashed: "},
                    // It never returns, so a short limit decides nothing about the machine's speed.
                    BrokenFactory{"Hangs", HANGING_PLUGIN, {"--timeout", "1"}, "the call did not return within 1 s"}),
    [](const testing::TestParamInfo<BrokenFactory>& info) { return std::string(info.param.name); });

// Coordinates are checked before the plug-in is asked, with the form they take in the message.
TEST(ConformOtherPlugins, BadCoordinatesAreUsageErrorsThatGiveTheRange)
{
    for (const char* command : {"goto", "sync"})
    {
        // 24 is the first value outside the range, since right ascension runs from 0 h up to but
        // not including 24 h. The declination on the next line lies one degree beyond its limit of
        // -90.
        const HostRun ra = runX2host({"--plugin", MINIMAL_MOUNT_PLUGIN, command, "24", "0"});
        // The three bytes are the Unicode minus sign in UTF-8. The literal is split before 91
        // because a hex escape takes in all hex digits that follow it, so \x92 joined to 91 would
        // be read as one number that is too large. The message must show the argument just as it
        // was typed.
        const HostRun dec = runX2host({"--plugin", MINIMAL_MOUNT_PLUGIN, command, "5",
                                       "\xE2\x88\x92"
                                       "91"});
        EXPECT_OUTPUT(ra, "bad right ascension \"24\" (0 h up to, not including, 24 h, e.g. 5.5832 or 05:34:59.5)");
        EXPECT_OUTPUT(dec, "bad declination \"\xE2\x88\x92"
                           "91\" (-90 to 90, e.g. -12.5 or -12:30:00)");
        EXPECT_NE(ra.status, 0) << ra.output;
        EXPECT_NE(dec.status, 0) << dec.output;
    }
    // A word left over after conform is a usage error with the exact status 2. For the coordinates
    // above any status other than 0 will do.
    const HostRun stray = runX2host({"--plugin", MINIMAL_MOUNT_PLUGIN, "conform", "now"});
    EXPECT_EQ(stray.status, 2) << stray.output;
}

// A link that crashes or never returns is tried apart first: the run reports it and goes on.
TEST(ConformOtherPlugins, ALinkThatCrashesOrHangsIsAnErrorOfTheLinkAndTheRunGoesOn)
{
    // The hang never ends, so its limit decides nothing about the machine's speed; it is long enough
    // for the factory before it, which runs apart within the same limit.
    for (const auto& [selection, timeout, reason] :
         {std::tuple{"crash on link", "120", "the plug-in crashed: "},
          std::tuple{"hang on link", "10", "the call did not return within 10 s"}})
    {
        // The limit comes from the case: 10 s for the hang, which has to be waited out in full,
        // and 120 s for the crash, which ends by itself. The 10 appears again in the expected
        // reason and must match it.
        const HostRun run = conform(MINIMAL_MOUNT_PLUGIN, {"--select", selection, "--timeout", timeout});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_OUTPUT(run, rowStartingSo("fail", "error", "links", std::string("establishLink: ") + reason));
        // The same reason is expected twice, in the row of the "links" check and in the line at
        // the top, each time with the call it belongs to.
        EXPECT_OUTPUT(run,
                      std::string("\nnot linked   the checks that need a link did not run; establishLink: ") + reason);
        // These two lines show that the run went on after the lost link: one category is marked as
        // not run because of the link, the other as not offered by the plug-in at all.
        EXPECT_OUTPUT(run, "position\n" + row("n/a", "-", "checks with a link", "not run: the link failed"));
        EXPECT_OUTPUT(run, "tracking\n" + row("n/a", "-", "tracking", "TrackingRatesInterface is not offered"));
        EXPECT_OUTPUT(run, "verdict: does not conform");
    }
}

// A call of a linked check that never returns or crashes ends the run with the report so far and
// the JSON.
struct EndingCall
{
    const char* name;
    // Chooses the behaviour within the one plug-in that all these cases share.
    const char* selection;
    // The name of the row that reports the ending. It is not the check that was running, but a
    // general one such as "every call returns".
    const char* check;
    // The complete reason up to the end of its line, unlike the openings used for broken
    // factories, so it names the call, the cause and the fact that the run stops.
    const char* reason;
    // Printed on the line below the row, after "why an error:". It says what rule makes this an
    // error.
    const char* basis;
};

class ConformEndingCall : public testing::TestWithParam<EndingCall>
{
};

TEST_P(ConformEndingCall, EndsTheRunWithItsReport)
{
    const ScratchFile json;
    // The call never returns, so its limit decides nothing about the machine's speed.
    const HostRun run =
        conform(MINIMAL_MOUNT_PLUGIN, {"--select", GetParam().selection, "--timeout", "10", "--json", json.path()});

    EXPECT_EQ(run.status, 1) << run.output;
    // Row and explanation are searched for as one text, so the second line must follow the first
    // at once. Its indent of 15 puts it under the name column.
    EXPECT_OUTPUT(run, row("fail", "error", GetParam().check, GetParam().reason) +
                           "               why an error: " + GetParam().basis + "\n");
    // The link itself must have passed first. That places the failure in a later check and shows
    // that rows gathered before the ending are still printed.
    EXPECT_OUTPUT(run, "\n  pass error   links  ");
    EXPECT_OUTPUT(run, "verdict: does not conform");
    // The JSON must be complete enough to hold the failed check although the run was cut short,
    // with the same name and severity as in the text.
    EXPECT_NE(json.text().find(std::string(R"("name": ")") + GetParam().check +
                               R"(", "outcome": "fail", "severity": "error")"),
              std::string::npos)
        << json.text();
}

// The crash and the stack overflow expect the same check, reason and basis: a plug-in that runs
// out of stack must be reported just like one with an ordinary segmentation fault. The 10 s in the
// first reason is the --timeout passed by the test body.
INSTANTIATE_TEST_SUITE_P(
    OfALinkedCheck, ConformEndingCall,
    testing::Values(EndingCall{"Hangs", "hang on position", "every call returns",
                               "raDec did not return within 10 s (see --timeout); the run ends here",
                               "X2 calling contract: the host waits for every call it makes, so one that never "
                               "returns holds it for good"},
                    EndingCall{"Crashes", "crash on position", "no call crashes",
                               "raDec crashed: Segmentation fault; the run ends here",
                               "X2 calling contract: a driver runs in the host's process, so a crash on a call the "
                               "host makes ends the host"},
                    EndingCall{"OverflowsItsStack", "overflow on position", "no call crashes",
                               "raDec crashed: Segmentation fault; the run ends here",
                               "X2 calling contract: a driver runs in the host's process, so a crash on a call the "
                               "host makes ends the host"}),
    [](const testing::TestParamInfo<EndingCall>& info) { return std::string(info.param.name); });

// A link that waits for a device is aborted through the serial port the plug-in was handed; one
// that ignores the abort waits 10 s, against a limit of 5 s after the abort.
TEST(ConformOtherPlugins, AnAbortableLinkIsAbortedWhileItWaits)
{
    // Three runs cover the possible answers: a link that ends on the abort, one that does not, and
    // one that says it cannot be aborted. The second needs --strict, because the failed check is a
    // warning and would leave the status at 0 otherwise.
    const HostRun heeds = conform(MINIMAL_MOUNT_PLUGIN, {"--select", "abortable link waits"});
    const HostRun ignores =
        conform(MINIMAL_MOUNT_PLUGIN, {"--select", "abortable link waits ignores aborts", "--strict"});
    const HostRun notAbortable = conform(MINIMAL_MOUNT_PLUGIN);

    EXPECT_EQ(heeds.status, 0) << heeds.output;
    EXPECT_OUTPUT(heeds, rowStartingSo("pass", "warning", "an aborted establishLink ends",
                                       "abortTimeout after 0.5 s; establishLink returned 212 ERR_ABORTEDPROCESS "));
    // The abort is a trial of its own. The ordinary link afterwards must still succeed with result
    // 0, so the aborted attempt may not leave the plug-in or its port unusable.
    EXPECT_OUTPUT(heeds, rowStartingSo("pass", "error", "links", "result 0 "));
    EXPECT_EQ(ignores.status, 1) << ignores.output;
    // The returned code tells the two apart: 212 means the link ended because of the abort, 200
    // that it ran into its own failure.
    EXPECT_OUTPUT(ignores, rowStartingSo("fail", "warning", "an aborted establishLink ends",
                                         "abortTimeout after 0.5 s; establishLink returned 200 ERR_COMMNOLINK "));
    EXPECT_OUTPUT(notAbortable,
                  row("n/a", "-", "an aborted establishLink ends", "isEstablishLinkAbortable false: not aborted"));
}

TEST(ConformOtherPlugins, InfoListsTheNewerInterfaces)
{
    const HostRun run = runX2host({"--plugin", NEWER_MOUNT_PLUGIN, "info"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "interfaces   AsymmetricalEquatorialInterface2 BeyondThePoleInterface LinkFromUIThreadInterface "
                       "GPSInterface HardwareModelOverrideInterface MultiConnectionDeviceInterface\n");
}

namespace
{
// The moving and the peer test mounts keep "RA Dec parked" (the peer: and tracking) in a file of a
// folder of its own.
struct MovingMount
{
    // Makes a fresh folder for each object, so that tests running at the same time do not share a
    // state file. If that fails, folder stays empty, and each test asserts that it is not before
    // going on.
    MovingMount()
    {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char made[] = "/tmp/x2host-moving-XXXXXX";
        folder = mkdtemp(made) ? made : "";
    }
    // Removes the folder with the state file in it, so the object must outlive the run and the
    // reading of the result. A copy would remove the same folder as well; the tests keep one local
    // object each and do not copy it.
    ~MovingMount() { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string state() const { return folder + "/state"; }
    // The stream closes at the end of the statement, so the plug-in, which runs in another
    // process, finds the whole text.
    void write(const char* text) const { std::ofstream(state()) << text; }
    // True only if all three values could be read, so a missing file or a damaged line gives
    // false. Parked must be written as 0 or 1. A fourth value, as the peer mount writes, is left
    // unread without an error.
    bool read(double& ra, double& dec, bool& parked) const
    {
        std::ifstream in(state());
        return static_cast<bool>(in >> ra >> dec >> parked);
    }

    std::string folder;
};
} // namespace

// With --allow-motion, a mount that knows its side of the pier is pointed to each side of the
// meridian; the side it answers must follow, and the mount is put back.
TEST(ConformOtherPlugins, ThePierSideFollowsGotosToEachSideOfTheMeridian)
{
    const std::string name = "beyondThePole follows the side of the meridian";
    // The two cases differ in the last answer only. At hour angle 2 h a mount that follows says
    // east of the pier, while the stuck one still says west, as it did at -2 h, and the check
    // fails.
    for (const auto& [selection, expected] :
         {std::pair{"pier side", row("pass", "error", name,
                                     "hour angle -2 h (east): OTA west of the pier; hour angle 2 h (west): OTA east "
                                     "of the pier")},
          std::pair{"stuck pier side", row("fail", "error", name,
                                           "hour angle -2 h (east): OTA west of the pier; hour angle 2 h (west): OTA "
                                           "west of the pier")}})
    {
        // Made anew for each case, so the second does not start from what the first one left
        // behind.
        MovingMount mount;
        ASSERT_FALSE(mount.folder.empty());
        mount.write("6.5 20 0\n");
        const HostRun run = conform(MOVING_MOUNT_PLUGIN,
                                    {"--select", std::string(selection) + " state=" + mount.state(), "--allow-motion"});
        // The same selection without --allow-motion, on the state the first run left. The check
        // must then be declined with its reason instead of moving the mount.
        const HostRun still =
            conform(MOVING_MOUNT_PLUGIN, {"--select", std::string(selection) + " state=" + mount.state()});

        EXPECT_OUTPUT(run, expected);
        EXPECT_OUTPUT(still, row("n/a", "-", name,
                                 "a goto to each side of the meridian moves the mount (only with --allow-motion on a "
                                 "real port)"));
        // Read after both runs. The start value of parked is the opposite of the wanted one, so
        // the last check cannot pass by default. The position must be back at 6.5 h and 20° also
        // in the case whose check fails.
        double ra = 0, dec = 0;
        bool parked = true;
        ASSERT_TRUE(mount.read(ra, dec, parked));
        EXPECT_NEAR(ra, 6.5, 1e-6);
        EXPECT_NEAR(dec, 20, 1e-6);
        EXPECT_FALSE(parked);
    }
}

TEST(ConformOtherPlugins, AMountThatMovesIsLeftWhereItWasFoundAndTheReportSaysWhatChangedAndWhatWasRestored)
{
    MovingMount mount;
    ASSERT_FALSE(mount.folder.empty());
    // The three values are right ascension in hours, declination in degrees and parked as 0 or 1.
    // The report below gives them back as RA 6.500000 h, Dec 20.00000°, not parked.
    mount.write("6.5 20 0\n");
    const HostRun run = conform(MOVING_MOUNT_PLUGIN, {"--select", "state=" + mount.state(), "--allow-motion"});

    double ra = 0, dec = 0;
    bool parked = true;
    ASSERT_TRUE(mount.read(ra, dec, parked)) << run.output;
    EXPECT_NEAR(ra, 6.5, 1e-6);
    EXPECT_NEAR(dec, 20, 1e-6);
    EXPECT_FALSE(parked);
    // It takes a declination beyond the pole, which the host never passes: a note; the sync is put back.
    EXPECT_EQ(run.status, 0) << run.output;
    // Written out instead of made by row(), because row() counts bytes. This name has 28
    // characters but 29 bytes, the degree sign taking two, and the report pads by characters: 50 -
    // 28 = 22 spaces, where row() would put 21. The 648000.0" is 180° in arcseconds, 180 x 3600.
    EXPECT_OUTPUT(run, "\n  fail note    goto to Dec -100° is refused" + std::string(22, ' ') +
                           "result 0, the mount moved 648000.0\"\n");
    // Each check compares with the mount just before its own call, not with one taken before them all.
    EXPECT_OUTPUT(run, row("pass", "note", "goto to a NaN position is refused",
                           "result 206 ERR_CMDFAILED, the mount moved 0.0\""));
    EXPECT_OUTPUT(run, "accepted, so synced back on where the mount said it was: 0\n");
    // No slew is ever in progress: an abort has nothing to show.
    EXPECT_OUTPUT(run,
                  row("n/a", "-", "abort stops a slew",
                      "isCompleteSlewTo reported the slew complete before the abort: nothing in progress to stop"));
    // Neighbouring lines are kept in one string where their order matters, such as the finding
    // followed by the changes, or parked before unparked. Strings that stop in the middle of a
    // line leave out measured values. The last one demands that the final goto ends 0.0" from the
    // place where the mount was found.
    for (const char* line :
         {"\nleft as found\n  found     at the first link: RA 6.500000 h, Dec 20.00000°, not parked (two readings 0.5 "
          "s "
          "apart agree)\n  changed   position: gotos\n  changed   alignment: a sync ",
          "\n  changed   park: parked\n  changed   park: unparked\n", "\n  restored  alignment: synced back on RA ",
          "raDec now 0.0\" from it)\n",
          "\n  restored  position: a goto back to where the mount was found (startSlewTo 0, now 0.0\" from it)\n"})
        EXPECT_OUTPUT(run, line);
}

struct LeftAsFoundCase
{
    // Does double duty: it labels the case and is also the selection text handed to the plug-in,
    // so renaming a case changes what the mount does.
    const char* name;
    // The line put into the state file before the run, in the order RA, Dec, parked.
    const char* state;
    std::vector<std::string> options;
    // Compared with the state file after the run and not with the report, so it tests what the
    // mount really did.
    bool parkedAfter;
    std::vector<std::string> expected;
};

void PrintTo(const LeftAsFoundCase& test, std::ostream* out)
{
    *out << test.name;
}

class ConformLeftAsFound : public ::testing::TestWithParam<LeftAsFoundCase>
{
};

TEST_P(ConformLeftAsFound, WhateverTheInterfacesOffered)
{
    MovingMount mount;
    ASSERT_FALSE(mount.folder.empty());
    mount.write(GetParam().state);
    // The selection carries two things in one argument, the behaviour and, after "state=", the
    // path of the file through which the plug-in and this test share the mount.
    std::vector<std::string> options = {"--select", std::string(GetParam().name) + " state=" + mount.state()};
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    const HostRun run = conform(MOVING_MOUNT_PLUGIN, options);

    double ra = 0, dec = 0;
    bool parked = false;
    // A file that cannot be read stops the case here; the comparison of parked below would
    // otherwise work with its start value and could pass for no reason.
    ASSERT_TRUE(mount.read(ra, dec, parked)) << run.output;
    EXPECT_EQ(parked, GetParam().parkedAfter) << run.output;
    for (const std::string& expected : GetParam().expected)
        EXPECT_OUTPUT(run, expected);
}

// Found parked, with no TrackingRatesInterface: unparked for the run and parked again. Without
// UnparkInterface a park could not be undone and is not made; without --allow-motion nothing moves.
INSTANTIATE_TEST_SUITE_P(
    ConformOtherPlugins, ConformLeftAsFound,
    ::testing::Values(
        LeftAsFoundCase{"parked",
                        "6.5 20 1\n",
                        {"--allow-motion"},
                        true,
                        {"\n  changed   park: unparked for the run\n",
                         "\n  restored  park: parked again as found (startPark 0, isParked true)\n"
                         // It parks at a position of its own, not where it stood.
                         "  differs   position: parked 70.00° from where the mount was found parked\n"}},
        LeftAsFoundCase{"park only",
                        "6.5 20 0\n",
                        {"--allow-motion"},
                        false,
                        {row("n/a", "-", "park", "UnparkInterface is not offered: a park could not be undone"),
                         row("n/a", "-", "unpark completes", "UnparkInterface is not offered")}},
        // Parked, and nothing to unpark it with: nothing that needs motion can run.
        LeftAsFoundCase{"parked park only",
                        "6.5 20 1\n",
                        {"--allow-motion"},
                        true,
                        {row("n/a", "-", "goto arrives at the target",
                             "a goto moves the mount, but the mount was found parked and UnparkInterface is not "
                             "offered to unpark it"),
                         "\nleft as found\n  found     at the first link: RA 6.500000 h, Dec 20.00000°, parked (two "
                         "readings 0.5 s apart agree)\n  changed   nothing\n"}},
        LeftAsFoundCase{
            "still",
            "6.5 20 0\n",
            {},
            false,
            {"\nleft as found\n  found     at the first link: RA 6.500000 h, Dec 20.00000°, not parked (two "
             "readings 0.5 s apart agree)\n  changed   nothing\n\nsummary: "}}));

TEST(ConformOtherPlugins, AnotherSerialPlugInWithoutAPortGetsNoSimulatorAndNoSelectionTextOfOurs)
{
    char made[] = "/tmp/x2host-other-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    const std::string other = folder + "/libOther.so";
    {
        // The copy has the same bytes as the original plug-in and differs only in where it lies
        // and what it is called. What x2host must leave out for it therefore cannot depend on the
        // contents. The target stream closes at the end of the next statement, so the library is
        // complete before it is loaded.
        std::ifstream in(VORK_PLUGIN, std::ios::binary);
        std::ofstream(other, std::ios::binary) << in.rdbuf();
    }
    // All three runs have to finish before the folder is deleted, since each of them loads the
    // copy. Their results are kept and judged afterwards, so a failed expectation does not leave
    // the folder behind.
    const HostRun run = conform(other.c_str(), {"--ui-dir", VORK_UI_DIR});
    const HostRun plain = runX2host({"--plugin", other, "info"});
    const HostRun listed = runX2host({"--plugin", other, "--mountlist", VORK_MOUNT_LIST, "info"});
    std::system(("rm -rf '" + folder + "'").c_str());

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("simulator "), std::string::npos) << run.output;
    EXPECT_OUTPUT(run, "controller   none (no motion)\nno device    needs a device: give --port (the checks that "
                       "need one did not run)\n");
    // The advice to give a port belongs at the top and must not be repeated by each check that
    // lacks a device. Those checks say "not run: needs a device" instead.
    EXPECT_EQ(occurrences(run.output, "give --port"), 1u) << run.output;
    EXPECT_EQ(run.output.find("links after a failed link"), std::string::npos) << run.output;
    // A line that never answers needs no device: x2host has one of its own.
    EXPECT_OUTPUT(run, rowStartingSo("pass", "warning", "a silent controller fails the link in time",
                                     "result 215 ERR_NOLINK after "));
    EXPECT_OUTPUT(run, "position\n" + row("n/a", "-", "checks with a link", "not run: needs a device"));
    // Built with row() and cut by one character below, as the measured time follows "after ". This
    // check needs no device, so it is judged even though no port was given.
    const std::string unopenable =
        row("pass", "error", "a port that cannot be opened fails the link", "result 200 ERR_COMMNOLINK after ");
    EXPECT_OUTPUT(run, unopenable.substr(0, unopenable.size() - 1));
    EXPECT_OUTPUT(plain, "selection    \"\", instance 0\n");
    // With a mount list the selection text comes from the list, while the run without one shows an
    // empty selection. Both expect instance 0.
    EXPECT_OUTPUT(listed, "selection    \"VORK Fork Mount\", instance 0\n");
}

// A plug-in without DriverSlewsToParkPositionInterface parks where the mount stands: x2host slews
// to the park position first, and the park holds only when the mount ends there.
TEST(ConformOtherPlugins, ThePromptSlewsToTheParkPositionForAPlugInThatParksWhereItStands)
{
    // The byte pairs \xC2\xB0 are the degree sign in UTF-8. No split of the literal is needed
    // here, because a space follows and ends the escape.
    const std::string said = "park: handing the plug-in azimuth 180.00\xC2\xB0 altitude 30.00\xC2\xB0 (it does not "
                             "offer DriverSlewsToParkPositionInterface: it parks where the mount stands, so x2host "
                             "slews there first)\n";
    for (const auto& [plugin, state, status, expected] :
         {std::tuple{PEER_MOUNT_PLUGIN, "6.5 20 0 1\n", 0, "now at azimuth 180.00\xC2\xB0 altitude 30.00\xC2\xB0\n"},
          // The moving mount goes to a park position of its own without saying so.
          std::tuple{MOVING_MOUNT_PLUGIN, "6.5 20 0\n", 1,
                     "error: park failed: the plug-in reported it complete, but the mount is "}})
    {
        // The state text comes from the case because the two plug-ins read different lines: the
        // peer mount has a fourth value for tracking, the moving mount has three.
        MovingMount mount;
        ASSERT_FALSE(mount.folder.empty());
        mount.write(state);
        // Both commands travel in one argument, separated by a semicolon, so they run in the same
        // session and the park finds the mount connected.
        const HostRun run =
            runX2host({"--plugin", plugin, "--select", "state=" + mount.state(), "connect; park 180 30"});
        EXPECT_EQ(run.status, status) << run.output;
        // The announcement and the start of the goto are joined into one text, which proves that
        // the slew comes straight after it and before the park.
        EXPECT_OUTPUT(run, said + "goto RA ");
        EXPECT_OUTPUT(run, "\nslew complete after ");
        // Expected in both cases, also in the one that ends with status 1. The plug-in's word that
        // it is parked is not enough; the final position decides.
        EXPECT_OUTPUT(run, "\nparked: yes\n");
        EXPECT_OUTPUT(run, expected);
    }
}

// Habits of other makers' plug-ins, each with its rows or "left as found" lines, and the mount as
// the run leaves it ("RA Dec parked tracking"). Each behaviour comes with a case that lacks it.
struct PeerCase
{
    // Only a label for messages. The plug-in gets the selection instead, so several cases can
    // share a selection and differ in their options or state.
    const char* name;
    const char* selection;
    // Four values, RA, Dec, parked and tracking, the last two as 0 or 1.
    const char* state;
    std::vector<std::string> options;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
    // In the same form as state. All four values are needed, since one left out would be compared
    // as 0.
    const char* after;
};

void PrintTo(const PeerCase& test, std::ostream* out)
{
    *out << test.name;
}

class ConformPeerHabits : public ::testing::TestWithParam<PeerCase>
{
};

TEST_P(ConformPeerHabits, AreReportedAsTheyAre)
{
    MovingMount mount;
    ASSERT_FALSE(mount.folder.empty());
    mount.write(GetParam().state);
    std::vector<std::string> options = {"--select", std::string(GetParam().selection) + " state=" + mount.state()};
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    const HostRun run = conform(PEER_MOUNT_PLUGIN, options);

    for (const std::string& expected : GetParam().expected)
        EXPECT_OUTPUT(run, expected);
    for (const std::string& absent : GetParam().absent)
        EXPECT_EQ(run.output.find(absent), std::string::npos) << absent << "\n" << run.output;
    // Read here directly because MovingMount::read() stops after parked, and these cases also care
    // about tracking.
    std::ifstream in(mount.state());
    double ra = 0, dec = 0, wantedRa = 0, wantedDec = 0;
    // The values read start at -1, which is neither of the two valid answers, while the wanted
    // ones are filled from the text of the case below.
    int parked = -1, tracking = -1, wantedParked = 0, wantedTracking = 0;
    ASSERT_TRUE(in >> ra >> dec >> parked >> tracking) << run.output;
    std::istringstream(GetParam().after) >> wantedRa >> wantedDec >> wantedParked >> wantedTracking;
    // The tolerance covers rounding when the position passes through text and through gotos.
    // Parked and tracking are compared exactly.
    EXPECT_NEAR(ra, wantedRa, 1e-6) << run.output;
    EXPECT_NEAR(dec, wantedDec, 1e-6) << run.output;
    EXPECT_EQ(parked, wantedParked) << run.output;
    EXPECT_EQ(tracking, wantedTracking) << run.output;
}

const std::string peerFound = "\nleft as found\n  found     at the first link: RA 6.500000 h, Dec 20.00000°, ";
const std::string twoAgree = " (two readings 0.5 s apart agree)\n";

// In most cases the last text equals the first, because the mount must end as it was found. The
// first case is the exception: it starts with tracking 1 and ends with 0, as the closing
// terminateLink switches it off after the restoring is done. The two serial cases return the same
// code, 209, and are told apart by isLinked alone: true after a failed link is an error, false
// passes.
INSTANTIATE_TEST_SUITE_P(
    ConformOtherPlugins, ConformPeerHabits,
    ::testing::Values(
        // Tracking on when found, turned off by the plug-in's own terminateLink: said so, and the
        // run's last terminateLink does it again.
        PeerCase{"terminateLink stops tracking",
                 "stops tracking",
                 "6.5 20 0 1\n",
                 {"--allow-motion"},
                 {peerFound + "tracking on, not parked" + twoAgree +
                      "  changed   by the plug-in's own terminateLink, before any check: tracking: off\n",
                  "\n  restored  tracking: on as found (the checks ended so)\n",
                  "\n  differs   the run ends with a terminateLink, which after the first link changed tracking: "
                  "off\n"},
                 {"tracking: off as found"},
                 "6.5 20 0 0"},
        PeerCase{"terminateLink leaves the mount alone",
                 "",
                 "6.5 20 0 1\n",
                 {"--allow-motion"},
                 {peerFound + "tracking on, not parked" + twoAgree,
                  row("pass", "error", "unknown identifier gives null", "result 0, null")},
                 {"by the plug-in's own terminateLink", "\n  differs   "},
                 "6.5 20 0 1"},
        // The first position read answers from an empty cache: not taken as found.
        PeerCase{"a cached first position",
                 "cached position",
                 "6.5 20 0 1\n",
                 {"--allow-motion"},
                 {peerFound + "tracking on, not parked (the first reading, RA 0.000000 h, Dec 0.00000°, tracking on, "
                              "not parked, was not the mount's: taken once two readings 0.5 s apart agreed)\n",
                  "\n  restored  position: a goto back to where the mount was found (startSlewTo 0, now 0.0\" from "
                  "it)\n"},
                 {"\n  differs   "},
                 "6.5 20 0 1"},
        // Without DriverSlewsToParkPositionInterface it parks where it stands: slewed to the park
        // position first, and parked again where it was found.
        PeerCase{"parks where it stands",
                 "",
                 "6.5 20 1 0\n",
                 {"--allow-motion"},
                 {rowStartingSo("pass", "error", "park completes at the park position",
                                "slewed to the park position first, as the host does (startSlewTo 0); startPark 0, "
                                "complete after "),
                  ", isParked true, now 0.0\" from the park position\n",
                  peerFound + "tracking off, parked" + twoAgree + "  changed   park: unparked for the run\n",
                  "\n  restored  park: parked again as found (startPark 0, isParked true)\n"},
                 {"\n  differs   "},
                 "6.5 20 1 0"},
        PeerCase{"pier side on AsymmetricalEquatorialInterface",
                 "pier side",
                 "6.5 20 0 1\n",
                 {"--allow-motion"},
                 {row("pass", "error", "beyondThePole follows the side of the meridian",
                      "hour angle -2 h (east): OTA west of the pier; hour angle 2 h (west): OTA east of the pier")},
                 {},
                 "6.5 20 0 1"},
        PeerCase{"a stuck pier side on AsymmetricalEquatorialInterface",
                 "stuck pier side",
                 "6.5 20 0 1\n",
                 {"--allow-motion"},
                 {row("fail", "error", "beyondThePole follows the side of the meridian",
                      "hour angle -2 h (east): OTA west of the pier; hour angle 2 h (west): OTA west of the pier")},
                 {},
                 "6.5 20 0 1"},
        PeerCase{"identifiers of its own",
                 "own identifiers",
                 "6.5 20 0 1\n",
                 {},
                 {row("fail", "error", "unknown identifier gives null",
                      "answers an identifier unknown to this host (result 0, not null)")},
                 {},
                 "6.5 20 0 1"},
        // On x2host's line that never answers, without a device given.
        PeerCase{
            "a serial link that fails yet says linked",
            "serial says linked",
            "6.5 20 0 1\n",
            {},
            {rowStartingSo("pass", "warning", "a silent controller fails the link in time",
                           "result 209 ERR_RXTIMEOUT after "),
             rowStartingSo("fail", "error", "a failed link leaves isLinked false", "result 209 ERR_RXTIMEOUT after "),
             " s (limit 10 s), isLinked true\n               why an error: ", "verdict: does not conform"},
            {},
            "6.5 20 0 1"},
        PeerCase{
            "a serial link that fails",
            "serial",
            "6.5 20 0 1\n",
            {},
            {rowStartingSo("pass", "error", "a failed link leaves isLinked false", "result 209 ERR_RXTIMEOUT after "),
             " s (limit 10 s), isLinked false\n", "verdict: conforms on "},
            {},
            "6.5 20 0 1"}));
