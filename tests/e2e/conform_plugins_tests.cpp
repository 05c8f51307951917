#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "x2host_run.h"

// x2host with plug-ins of other makers: our two test plug-ins, without a controller.
namespace
{
HostRun conform(const char* plugin, std::vector<std::string> options = {})
{
    std::vector<std::string> arguments = {"--plugin", plugin};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("conform");
    return runX2host(arguments);
}

// The row of a check: outcome, name padded to its column, reason.
std::string row(const char* outcome, const std::string& name, const std::string& reason)
{
    return "  " + (outcome + std::string(5 - std::string(outcome).size(), ' ')) + name +
           std::string(name.size() < 50 ? 50 - name.size() : 1, ' ') + reason + "\n";
}

// The null identifier crashes the newer mount: a segmentation fault, or an abort where a
// sanitizer catches the null argument first.
std::string crashedOnNullIdentifier()
{
    const std::string line = row("fail", "queryAbstraction with a null identifier", "the plug-in crashed: ");
    return line.substr(0, line.size() - 1);
}

// Operations of interfaces the test plug-ins do not offer: no timing row may show them.
const char* const neverReached[] = {
    "startSlewTo",       "isCompleteSlewTo", "syncMount", "isSynced",    "setTrackingRates", "trackingRates",
    "startOpenLoopMove", "isParked",         "startPark", "startUnpark", "gemLimits",        "execModalSettingsDialog"};
void expectNoTimingOfUnofferedInterfaces(const HostRun& run)
{
    const std::string timing = run.output.substr(std::min(run.output.find("\ntiming\n"), run.output.size()));
    ASSERT_FALSE(timing.empty()) << run.output;
    for (const char* operation : neverReached)
        EXPECT_EQ(timing.find(" " + std::string(operation) + " "), std::string::npos) << operation << "\n" << timing;
}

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
    const HostRun run = conform(MINIMAL_MOUNT_PLUGIN);

    EXPECT_EQ(run.status, 0) << run.output;
    for (const auto& [name, interfaceName] :
         {std::pair{"goto", "SlewToInterface"}, std::pair{"sync", "SyncMountInterface"},
          std::pair{"tracking", "TrackingRatesInterface"}, std::pair{"open-loop moves", "OpenLoopMoveInterface"},
          std::pair{"park and unpark", "ParkInterface or UnparkInterface"},
          std::pair{"state queries without a link answer no", "ParkInterface or SyncMountInterface"},
          std::pair{"hourAngleLimits, flip hour angle and pier side", "BeyondThePoleInterface"},
          std::pair{"opens", "ModalSettingsDialogInterface"}})
        EXPECT_OUTPUT(run, row("n/a", name, std::string(interfaceName) + " is not offered"));
    EXPECT_OUTPUT(run, row("pass", "operations without a link fail at once", "2 operations answered 215 ERR_NOLINK"));
    expectNoTimingOfUnofferedInterfaces(run);
    EXPECT_OUTPUT(run, "mount type   fork (symmetrical equatorial) (no mount-type interface offered)\n");
    // The application links from a worker thread; the plug-in saw it.
    EXPECT_OUTPUT(run, "link thread  establishLink from a worker thread, as the application calls it\n");
    EXPECT_OUTPUT(run, "mount        model \"linked from another thread\"");
}

TEST(ConformOtherPlugins, AFailedLinkIsStatedOnceAtTheTopAndTheLinkedCategoriesAreNotRun)
{
    const HostRun run = conform(MINIMAL_MOUNT_PLUGIN, {"--select", "unreachable mount"});

    EXPECT_EQ(run.status, 1) << run.output;
    const std::string reason = "establishLink: result 200 ERR_COMMNOLINK";
    EXPECT_OUTPUT(run, "\nnot linked   the checks that need a link did not run; " + reason);
    EXPECT_EQ(occurrences(run.output, reason), 1u) << run.output;
    // The time is the machine's: only its form is fixed.
    const std::string failedLink = row("fail", "links", "result 200 ERR_COMMNOLINK after ");
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex(failedLink.substr(0, failedLink.size() - 1) + "[0-9]+\\.[0-9]{2} s, isLinked false\n")))
        << run.output;
    for (const char* category : {"position", "limits and pier side", "bad arguments"})
        EXPECT_OUTPUT(run, std::string(category) + "\n" + row("n/a", "checks with a link", "not run: the link failed"));
    EXPECT_OUTPUT(run, "goto\n" + row("n/a", "goto", "SlewToInterface is not offered"));
    EXPECT_EQ(run.output.find("after link"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\nmount        "), std::string::npos) << run.output;
    expectNoTimingOfUnofferedInterfaces(run);
    EXPECT_OUTPUT(run, "summary: ");
}

TEST(ConformOtherPlugins, TheNewerInterfacesAreProbedAndExercisedAndACrashingSlotIsAFailure)
{
    const HostRun run = conform(NEWER_MOUNT_PLUGIN);

    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "interfaces   before link (3): AsymmetricalEquatorialInterface2 BeyondThePoleInterface "
                       "LinkFromUIThreadInterface\n");
    EXPECT_OUTPUT(run, "mount type   German equatorial (AsymmetricalEquatorialInterface2)\n");
    EXPECT_OUTPUT(run, "link thread  establishLink from the main thread, as LinkFromUIThreadInterface asks\n");
    EXPECT_OUTPUT(run, "mount        model \"linked from the main thread\"");
    for (const std::string& expected :
         {row("pass", "AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface",
              "BeyondThePoleInterface offered"),
          row("pass", "pier side answer agrees with knowsBeyondThePole",
              "knowsBeyondThePole true; beyondThePole 0/0, west of the pier: yes"),
          row("pass", "flipHourAngle is within 12 h", "0.250 h"),
          row("pass", "hourAngleLimits are usable", "result 0, east 2.000 h, west 1.500 h"),
          row("pass", "setFlipHourAngle takes effect", "set 0.750 h, reads back 0.750 h, restored to 0.250 h"),
          crashedOnNullIdentifier(), row("pass", "queryAbstraction with an empty identifier", "result 0, null"),
          row("fail", "not-linked device texts agree",
              "short name \"offline\", model \"not linked\", firmware \"not linked\"")})
        EXPECT_OUTPUT(run, expected);
    // x2host outlived the crash and finished the report.
    EXPECT_OUTPUT(run, "\ntiming\n");
    EXPECT_OUTPUT(run, "summary: ");
}

struct NewerFaultCase
{
    const char* selection;
    std::string expected; // a row of the report
    const char* absent;   // a text the report must not have
};

void PrintTo(const NewerFaultCase& test, std::ostream* out)
{
    *out << test.selection;
}

class ConformNewerFaults : public ::testing::TestWithParam<NewerFaultCase>
{
};

TEST_P(ConformNewerFaults, AreFoundInTheNewerInterfaces)
{
    const HostRun run = conform(NEWER_MOUNT_PLUGIN, {"--select", GetParam().selection});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, GetParam().expected);
    EXPECT_EQ(run.output.find(GetParam().absent), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    ConformOtherPlugins, ConformNewerFaults,
    ::testing::Values(NewerFaultCase{"also fork",
                                     row("fail", "mount-type interfaces agree",
                                         "AsymmetricalEquatorialInterface2, SymmetricalEquatorialInterface"),
                                     "mount type   fork"},
                      NewerFaultCase{"no pier side",
                                     row("fail", "pier side answer agrees with knowsBeyondThePole",
                                         "knowsBeyondThePole false; beyondThePole 0/0, west of the pier: yes"),
                                     "pass pier side"},
                      // Not settable: never called, so never timed.
                      NewerFaultCase{
                          "fixed flip",
                          row("n/a", "setFlipHourAngle takes effect", "canSetFlipHourAngle false: not called"),
                          " setFlipHourAngle   "}));

TEST(ConformOtherPlugins, DeclaredDeviationsAreNotApplicableButACrashStaysAFailure)
{
    char path[] = "/tmp/x2host-deviations-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "# the newer test mount\n"
                           "not-linked device texts agree: it says offline for its short name\n"
                           "queryAbstraction with a null identifier: it reads the identifier unchecked\n";
    const HostRun run = conform(NEWER_MOUNT_PLUGIN, {"--deviations", path});
    const HostRun missing = conform(NEWER_MOUNT_PLUGIN, {"--deviations", "/nonexistent/deviations.txt"});
    unlink(path);

    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, row("n/a", "not-linked device texts agree",
                           "it says offline for its short name (short name \"offline\", model \"not linked\", "
                           "firmware \"not linked\")"));
    EXPECT_OUTPUT(run, crashedOnNullIdentifier());
    EXPECT_OUTPUT(run, "deviations   " + std::string(path) +
                           ": 2 declared, 1 applied; not applied: queryAbstraction with a null identifier\n");
    EXPECT_OUTPUT(run, "summary: 43 passed, 1 failed, 13 not applicable");

    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_OUTPUT(missing, "error: cannot read the deviations file /nonexistent/deviations.txt\n");
    EXPECT_EQ(missing.output.find("summary: "), std::string::npos) << missing.output;
}

TEST(ConformOtherPlugins, InfoListsTheNewerInterfaces)
{
    const HostRun run = runX2host({"--plugin", NEWER_MOUNT_PLUGIN, "info"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run,
                  "interfaces   AsymmetricalEquatorialInterface2 BeyondThePoleInterface LinkFromUIThreadInterface\n");
}
