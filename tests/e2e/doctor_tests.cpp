/*
 * Runs the x2host program's doctor, connect and ports commands against a simulated controller, and
 * checks the exit status, the report's rows and summary, and what the simulator counted as
 * received. The fixture starts the simulator, runs doctor on its line with a settings and a trace
 * file in the simulator's folder, and looks rows up by name, verdict and a piece of their detail.
 * The environment variable TZ is shared by all the tests in the process, so a test that depends on
 * it sets it before it runs x2host. The replay tests work the other way round: the simulator
 * answers from a recorded trace, --now fixes the time, and the output is compared with recorded
 * reports or README samples.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "doc_samples.h"
#include "held_device.h"
#include "simulator.h"
#include "temp_folder.h"
#include "x2host_run.h"

namespace
{
// The site x2host is given; the simulator's own is Greenwich unless a case gives it this one.
const std::vector<std::string> kBostonSite = {"--latitude", "42.3601", "--longitude", "-71.0589", "--timezone", "-5"};

// The local time TheSkyX would give at zone -5 (x2host runs in UTC, so no daylight saving), shifted.
std::string bostonClock(int shiftSeconds)
{
    // The five hours are taken off before gmtime_r splits the time up, so the result does not
    // depend on TZ. At 12:00:00 UTC a shift of 0 gives 07:00:00 and a shift of 3600 gives
    // 08:00:00, a clock one hour ahead.
    const time_t then = time(nullptr) - 5 * 3600 + shiftSeconds;
    tm civil;
    gmtime_r(&then, &civil);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &civil);
    return text;
}

// A file that cannot be opened reads as an empty string, so a test looking for text in it fails on
// the search and not here.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The line of the report that holds one row: "  differs  park           parked: ...".
std::string rowLine(const std::string& report, const std::string& name)
{
    // The name goes into the pattern as it is, so it must hold no regex special characters. At
    // least two spaces must follow it, so "time" would not find the "time format" row. The pattern
    // starts at the newline before the row, which substr(1) drops again; a row that is not there
    // yields a text no verdict matches.
    const std::regex row("\n  (ok|differs|failed|unjudged) +" + name + "  +[^\n]*");
    std::smatch found;
    return std::regex_search(report, found, row) ? found.str().substr(1) : "(no row " + name + ")";
}

// One expected row: the verdict must be the row's first word, while the detail need only occur
// somewhere in the line.
struct RowCase
{
    std::string name;
    std::string verdict;
    std::string detail;
};

// Base of the tests that need a live simulator. GoogleTest builds a new fixture object for each
// test, so no simulator state carries over from one to the next.
class Doctor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The computer's local time follows the site's zone only where the computer's own zone does not apply.
        setenv("TZ", "UTC", 1);
        // setenv changes only the environment; tzset makes this process's own time functions take
        // the new zone up.
        tzset();
    }

    // On a failure the end of the simulator's log goes to the test output, since the report alone
    // does not show what the controller saw. The path is quoted for the shell.
    void TearDown() override
    {
        if (HasFailure() && !simulator.logPath().empty())
            std::system(("tail -n 30 '" + simulator.logPath() + "'").c_str());
    }

    // Returns void because GoogleTest's ASSERT macros can be used only in functions that do.
    void startController(const std::vector<std::string>& arguments)
    {
        std::string error;
        ASSERT_TRUE(simulator.start(VORKSIM_PROGRAM, arguments, "", error)) << error;
    }

    // Changes the running simulator over its control channel, apart from the serial line; any
    // answer but "OK" fails and shows the line sent.
    void control(const std::string& line)
    {
        std::string answer, error;
        ASSERT_TRUE(simulator.control(line, answer, error)) << error;
        ASSERT_EQ(answer, "OK") << line;
    }

    // Gives the simulator's state as JSON text, which callers search for pieces such as
    // "commandsReceived":0, and do not parse. It uses EXPECT because it returns a value, so after
    // an error callers get whatever answer holds.
    std::string status()
    {
        std::string answer, error;
        EXPECT_TRUE(simulator.control("status", answer, error)) << error;
        return answer;
    }

    // A case's own options come after the fixture's, so a second --port given by a test stands
    // later on the command line and is the one it counts on. Pass an empty site to run without
    // site options. The command itself goes last.
    HostRun doctor(std::vector<std::string> options = {}, const std::vector<std::string>& site = kBostonSite)
    {
        std::vector<std::string> arguments = {"--plugin", VORK_PLUGIN,          "--settings",   settingsPath(),
                                              "--port",   simulator.linkPath(), "--trace-file", tracePath()};
        arguments.insert(arguments.end(), site.begin(), site.end());
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("doctor");
        return runX2host(arguments, nullptr, 60);
    }

    std::string settingsPath() const { return simulator.folder() + "/settings.ini"; }

    std::string tracePath() const { return simulator.folder() + "/doctor.trace"; }

    // Checks with EXPECT so that one run reports every wrong row. The verdict is compared together
    // with the two spaces before it and one after: "ok" must appear as "  ok " at the start of the
    // line.
    void expectRows(const HostRun& run, const std::vector<RowCase>& rows)
    {
        for (const RowCase& row : rows)
        {
            const std::string line = rowLine(run.output, row.name);
            EXPECT_EQ(line.rfind("  " + row.verdict + " ", 0), 0u) << line;
            EXPECT_NE(line.find(row.detail), std::string::npos) << line;
        }
    }

    // Must be started before the paths built from its folder and link are used.
    Simulator simulator;
};
} // namespace

// The faults are set at the start: not aligned, parked, a clock one hour ahead, and a site left at
// the simulator's own while x2host is told Boston. Position and sidereal time differ as a
// consequence, which makes six rows that differ; the other nine are ok, and 9 + 6 gives the 15
// rows listed.
TEST_F(Doctor, ASimulatorSetUpWrongGivesARowForEachFaultAndReceivesOnlyQueries)
{
    startController({"--aligned", "no", "--parked", "yes", "--time-format", "12hr", "--clock", bostonClock(3600)});
    // Taken before doctor runs, so that the unchanged "clockSet" at the end can be told from a
    // value that was different to begin with.
    const std::string before = status();
    const HostRun run = doctor({"--json", simulator.folder() + "/doctor.json"});

    // One row that differs is enough for exit status 1, even with no row failed.
    EXPECT_EQ(run.status, 1) << run.output;
    expectRows(run, {
                        {"port", "ok", "opened at 19200 baud"},
                        {"command mode", "ok", "entered (0x8F)"},
                        {"model", "ok", "\"VORK-SIM\""},
                        {"firmware", "ok", "\"1.0.0\""},
                        {"active fault", "ok", "\"None\""},
                        {"time format", "ok", "12-hour"},
                        {"date format", "ok", "day first (dd/mm/yy)"},
                        {"date and time", "differs", "about +1 h: likely a daylight-saving hour"},
                        {"site", "differs", "latitude, longitude and zone differ"},
                        {"sidereal time", "differs", "from the controller's clock and site"},
                        {"alignment", "differs", "not aligned"},
                        {"park", "differs", "parked"},
                        {"position", "differs", "no position the driver can read"},
                        {"tracking", "ok", "off (drift)"},
                        {"soft limits", "ok", "east 15.0\xC2\xB0, west -15.0\xC2\xB0"},
                    });
    EXPECT_OUTPUT(run, "                            !AGak; Yes;\n");
    EXPECT_OUTPUT(run, "                            !CGra; N/A;\n");
    EXPECT_OUTPUT(run, "summary: 9 ok, 6 differ, 0 failed, 0 unjudged\n");
    EXPECT_OUTPUT(run, "trace of the line: " + tracePath() + " (send it with a bug report)\n");

    // In the trace " -> " marks what was sent to the controller and " <- " what came back.
    const std::string trace = readFile(tracePath());
    EXPECT_NE(trace.find(" -> <B1>\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" <- NotAligned;\n"), std::string::npos) << trace;
    // The JSON report must agree with the printed one: the same verdict for park and the same
    // count of 6.
    const std::string json = readFile(simulator.folder() + "/doctor.json");
    EXPECT_NE(json.find("{\"name\": \"park\", \"verdict\": \"differs\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"differs\": 6,"), std::string::npos) << json;

    // Only queries reached the controller: every code reads (second letter G) or is the mode entry.
    const std::string after = status();
    // 17 is the length of the searched text "commandCounts":{ with its quotes, so counts begins
    // just after the opening brace.
    const std::string counts = after.substr(after.find("\"commandCounts\":{") + 17);
    const std::regex code("\"([A-Za-z0-9]+)\":[0-9]+");
    int codes = 0;
    // The search stops at the first closing brace, which ends the counts; names and numbers
    // further on in the status are not taken for command codes.
    for (std::sregex_iterator it(counts.begin(), counts.begin() + counts.find('}'), code), end; it != end; ++it)
    {
        // A name of one letter is no problem here: name[1] is then the string's terminating null
        // character, which is not 'G', and the check fails.
        const std::string name = (*it)[1];
        EXPECT_TRUE(name == "B1" || name[1] == 'G') << name;
        ++codes;
    }
    // Without a lower bound the loop would pass when it found no codes at all.
    EXPECT_GE(codes, 15) << counts;
    // These are the values the simulator was started with or had from the start; a command that
    // set any of them would show here even if its code looked like a query.
    for (const char* unchanged : {"\"parked\":true", "\"aligned\":\"NotAligned\"", "\"tracking\":\"Drift\"",
                                  "\"clockSet\":false", "\"asyncUpdates\":true", "\"alignmentType\":\"Polar\""})
        EXPECT_NE(after.find(unchanged), std::string::npos) << unchanged << "\n" << after;
    EXPECT_NE(before.find("\"clockSet\":false"), std::string::npos);
}

// Where x2host takes the site from: the options, the settings file's [x2host] section, or nowhere.
struct SiteSource
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // The computer's zone.
    const char* tz;
    // Site options for the command line; empty to give none there.
    std::vector<std::string> options;
    // The whole content of the settings file, written before x2host runs.
    const char* settings;
    const char* summary;
    // Rows whose verdict or detail depends on where the site came from; the position and tracking
    // rows are the same for all sources and are checked in the test itself.
    std::vector<RowCase> rows;
};

// Adds a parameter to the fixture, so SetUp still runs first and sets UTC before the test body
// sets the case's own zone.
class DoctorSiteSource : public Doctor, public ::testing::WithParamInterface<SiteSource>
{
};

TEST_P(DoctorSiteSource, ASimulatorSetUpRightIsJudgedOnlyAgainstASiteGiven)
{
    // 42:21:36 is 42 + 21/60 + 36/3600 = 42.3600 degrees, while x2host is given 42.3601. The site
    // row must still be ok, so the comparison has to allow for a difference of 0.0001 degrees.
    startController({"--aligned", "yes", "--latitude", "42:21:36N", "--longitude", "71:03:32W", "--timezone", "05:00W",
                     "--tracking", "sidereal"});
    control("set clock " + bostonClock(0));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before x2host reads it.
    std::ofstream(settingsPath()) << GetParam().settings;
    // Replaces the UTC from SetUp. bostonClock does not look at TZ, so the controller's clock
    // stays at zone -5 in each case.
    setenv("TZ", GetParam().tz, 1);
    const HostRun run = doctor({}, GetParam().options);

    // Rows left unjudged do not count against the run: the case without a site has two of them and
    // still ends with 0.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, GetParam().summary);
    expectRows(run, GetParam().rows);
    expectRows(run, {{"position", "ok", "RA "}, {"tracking", "ok", "sidereal"}});
}

// Shared by the two cases that give the site. The latitude is split into two literals because a
// hex escape takes in every hex digit after it: joined, \xB0 would go on into the 21 of the
// minutes.
const std::vector<RowCase> kJudgedRows = {
    {"date and time", "ok", "(local time, as TheSkyX gives it; standard time assumed"},
    {"site", "ok",
     "site 1 \"Greenwich\": latitude 42\xC2\xB0"
     "21'36.0\" N"},
    {"sidereal time", "ok", "(gotos land this far off in right ascension)"}};

// The first two cases give the same place in two notations, -71.0589 and 71.0589W, and must be
// judged alike with 15 rows ok. Without a site the clock can still be judged by the computer's
// zone, but site and sidereal time cannot, which leaves 13 ok and 2 unjudged.
INSTANTIATE_TEST_SUITE_P(
    Sources, DoctorSiteSource,
    ::testing::Values(
        SiteSource{"Options", "UTC", kBostonSite, "", "summary: 15 ok, 0 differ, 0 failed, 0 unjudged\n", kJudgedRows},
        SiteSource{"SettingsFile",
                   "UTC",
                   {},
                   "[x2host]\nlatitude=42.3601N\nlongitude=71.0589W\ntimezone=-5\n",
                   "summary: 15 ok, 0 differ, 0 failed, 0 unjudged\n",
                   kJudgedRows},
        // A computer at Boston, as the user had it: its zone is the site's; whether daylight saving is in
        // effect today or not, the controller keeps standard time.
        SiteSource{"None",
                   "America/New_York",
                   {},
                   "",
                   "summary: 13 ok, 0 differ, 0 failed, 2 unjudged\n",
                   {{"date and time", "ok", "in the computer's zone -5.00 h: no --timezone given"},
                    {"site", "unjudged",
                     "zone -5.00 h; no site given: give --latitude, --longitude and --timezone to compare"},
                    {"sidereal time", "unjudged", "not compared: no site given (see the site row)"}}}),
    [](const ::testing::TestParamInfo<SiteSource>& info) { return std::string(info.param.name); });

// The port opens, so the fault shows first when the mode-entry byte gets no reply.
TEST_F(Doctor, ASilentControllerFailsTheModeEntryAndIsNotAskedTheRest)
{
    startController({"--silent"});
    const HostRun run = doctor();

    EXPECT_EQ(run.status, 1) << run.output;
    expectRows(run, {{"port", "ok", "opened"},
                     {"command mode", "failed", "no reply to the mode-entry byte 0xB1 within 1 s"},
                     {"model", "failed", "the controller stays silent"}});
    // The counts add up to three rows instead of 15, which shows that the run stopped after the
    // model row.
    EXPECT_OUTPUT(run, "summary: 1 ok, 0 differ, 2 failed, 0 unjudged\n");
}

TEST_F(Doctor, APortThatCannotBeOpenedFailsItsRowAndNothingElseIsAsked)
{
    startController({});
    // This --port follows the fixture's on the command line; the simulator is there for its folder
    // and is not the port under test.
    const HostRun run = doctor({"--port", simulator.folder() + "/no-such-port"});

    EXPECT_EQ(run.status, 1) << run.output;
    expectRows(run, {{"port", "failed",
                      "cannot open " + simulator.folder() +
                          "/no-such-port: No such file or directory (x2host ports lists the serial ports present)"}});
    // A total of one row shows that nothing was tried after the port.
    EXPECT_OUTPUT(run, "summary: 0 ok, 0 differ, 1 failed, 0 unjudged\n");
}

// A program polling the mount on the same port: a second open succeeds on Linux, and its commands
// and doctor's or the driver's would interleave on the line.
TEST_F(Doctor, APortAnotherProgramHoldsIsNotUsedAndTheHolderIsNamed)
{
    startController({});
    // Holds the simulator's line open as another program would. It must outlive both runs below,
    // as the port counts as held only while it exists.
    HeldDevice poller(simulator.linkPath());
    ASSERT_TRUE(poller.held);
    // Stops at the opening bracket, because what the report adds about the holder after it is not
    // checked here.
    const std::string heldBy = simulator.linkPath() + " is held by PID " + std::to_string(poller.pid) + " (";

    const HostRun doctorRun = doctor();
    EXPECT_EQ(doctorRun.status, 1) << doctorRun.output;
    expectRows(doctorRun, {{"port", "failed", heldBy}});
    EXPECT_OUTPUT(doctorRun, "; nothing was sent\n");
    EXPECT_OUTPUT(doctorRun, "summary: 0 ok, 0 differ, 1 failed, 0 unjudged\n");

    // The driver's own connection must refuse the held port as doctor does, and name the same
    // holder.
    const HostRun connectRun =
        runX2host({"--plugin", VORK_PLUGIN, "--settings", settingsPath(), "--port", simulator.linkPath(), "connect"},
                  nullptr, 30);
    EXPECT_EQ(connectRun.status, 1) << connectRun.output;
    EXPECT_OUTPUT(connectRun, "failed: 200 ERR_COMMNOLINK");
    EXPECT_OUTPUT(connectRun, "       serial port: " + heldBy);
    // Asked after both runs, so it covers doctor and connect together: the simulator received no
    // command from either.
    EXPECT_NE(status().find("\"commandsReceived\":0,"), std::string::npos) << status();
}

// The three connects share one settings file. The first keeps a good port, the second names a
// wrong one, and the third gives no port and so works only if the good one is still kept.
TEST_F(Doctor, AWrongPortInConnectPointsToPortsAndIsNotKept)
{
    startController({});
    const std::vector<std::string> withSettings = {"--plugin", VORK_PLUGIN, "--settings", settingsPath()};
    // Keeps the plug-in and the settings file the same from run to run, so that the port is the
    // only thing that changes.
    auto x2host = [&](const std::vector<std::string>& more)
    {
        std::vector<std::string> arguments = withSettings;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runX2host(arguments, nullptr, 30);
    };
    ASSERT_EQ(x2host({"--port", simulator.linkPath(), "connect"}).status, 0);
    const std::string wrong = simulator.folder() + "/ttyUSB7";

    const HostRun run = x2host({"--port", wrong, "connect"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "serial port: cannot open " + wrong +
                           ": No such file or directory (x2host ports lists the serial ports present)\n");
    EXPECT_OUTPUT(run, "       " + wrong +
                           " is not kept in the settings, as it opens no serial line: the plug-in opens " +
                           simulator.linkPath() + " again\n");
    // Looks in the file as well, since the message alone would not prove that the wrong port was
    // left out.
    EXPECT_EQ(readFile(settingsPath()).find(wrong), std::string::npos) << readFile(settingsPath());
    EXPECT_EQ(x2host({"connect"}).status, 0);
}

// Covers doctor with an argument, before another command and after one. Status 2 marks wrong
// usage, apart from the 1 of a report with faults, and no simulator is needed for it.
TEST(DoctorUsage, RunsAloneAndWithoutArguments)
{
    for (const char* commands : {"doctor now", "doctor; info", "info; doctor"})
    {
        const HostRun run = runX2host({"--plugin", VORK_PLUGIN, commands}, nullptr, 30);
        EXPECT_EQ(run.status, 2) << commands << "\n" << run.output;
        EXPECT_OUTPUT(run, "doctor runs alone");
    }
}

// The simulator's link points to its pseudo-terminal, and the report must show both ends of it.
TEST(Ports, SaysWhichPortThePluginOpensAndWhereItLeads)
{
    Simulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(VORKSIM_PROGRAM, {}, "", error)) << error;
    const HostRun run = runX2host({"--plugin", VORK_PLUGIN, "--settings", simulator.folder() + "/settings.ini",
                                   "--port", simulator.linkPath(), "ports"},
                                  nullptr, 30);

    EXPECT_EQ(run.status, 0) << run.output;
    // A pseudo-terminal is no serial adapter: the list leaves it out, the plug-in's line follows the link.
    EXPECT_OUTPUT(run, "the plug-in opens " + simulator.linkPath() + " -> " + simulator.ptyPath() +
                           " (not among the serial ports listed)\n");
    EXPECT_OUTPUT(run, "give TheSkyX the /dev/serial/by-id/ name");
}

#ifdef __linux__
// Linux only: /dev/cu. names are what macOS gives serial devices, so on Linux the default cannot
// be present.
TEST(Ports, WithNothingStoredTheListingNamesThePluginsDefaultAsNotPresent)
{
    // The settings file is named but not written, so there is no stored port to read.
    TempFolder folder;
    const HostRun run = runX2host({"--plugin", VORK_PLUGIN, "--settings", folder.file("settings.ini"), "ports"});

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "the plug-in opens /dev/cu.KeySerial1 (not present)");
}
#endif

// A trace the simulator cannot answer from ends it at once with the reason, not with a line that serves nothing.
TEST(DoctorReplay, ATraceWithoutCommandsIsRefusedWithItsReason)
{
    TempFolder folder;
    // Three ways to have no commands: an empty file, text and a time-stamped log line without a
    // command, and a path with no file, for which the system's own reason is expected.
    const std::pair<std::string, std::string> cases[] = {
        {folder.write("empty.txt", ""), "no command written to the line in it"},
        {folder.write("notes.txt", "x2host doctor, a note\n2026-12-24 13:05:07.250 x2host: a log line\n"),
         "no command written to the line in it"},
        {folder.file("missing.txt"), "No such file or directory"},
    };
    for (const auto& [trace, reason] : cases)
    {
        // 2>&1 joins standard error to the pipe, as popen passes on standard output only. The
        // quotes keep paths with spaces whole.
        const std::string command = std::string("'") + VORKSIM_PROGRAM + "' --replay '" + trace + "' 2>&1";
        FILE* output = popen(command.c_str(), "r");
        ASSERT_NE(output, nullptr);
        std::string said;
        char buffer[512];
        // Reads until the program closes its output, before pclose, so that a long message can
        // neither fill the pipe nor be cut off.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
            said.append(buffer, got);
        // pclose waits for the program and returns a wait status, not the exit code; WEXITSTATUS
        // means something only once WIFEXITED holds, as a program ended by a signal has no exit
        // code.
        const int status = pclose(output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << trace << ": status " << status << "\n" << said;
        EXPECT_NE(said.find("vorksim: cannot replay " + trace + ": " + reason), std::string::npos) << said;
    }
}

// A user's trace becomes a session a maintainer can run again: the sample trace, replayed by the
// simulator at the computer's time it names, gives the report it was recorded with.
TEST(DoctorReplay, TheSampleTraceReplayedGivesTheSameReport)
{
    // These tests do not use the fixture, so they set the zone themselves and do not rely on what
    // an earlier test left.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string trace = readFile(VORK_DOCS_DIR "/doctor-trace.txt");
    // The match points into trace, so trace must stay alive and unchanged while header is used.
    std::smatch header;
    ASSERT_TRUE(std::regex_search(trace, header, std::regex("computer's time ([0-9TZ:-]+);"))) << trace;
    Simulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(VORKSIM_PROGRAM, {"--replay", VORK_DOCS_DIR "/doctor-trace.txt"}, "", error)) << error;
    // --now gives x2host the time named in the trace, so the clock and sidereal time rows come out
    // as recorded whatever the day of the run.
    std::vector<std::string> arguments = {"--plugin",     VORK_PLUGIN,
                                          "--settings",   simulator.folder() + "/settings.ini",
                                          "--port",       simulator.linkPath(),
                                          "--trace-file", simulator.folder() + "/replayed.trace",
                                          "--now",        header[1]};
    arguments.insert(arguments.end(), kBostonSite.begin(), kBostonSite.end());
    arguments.push_back("doctor");
    const HostRun run = runX2host(arguments, nullptr, 60);

    EXPECT_EQ(run.status, 1) << run.output;
    // find gives npos when the heading is missing, and substr would throw on that; capped at the
    // size, the report becomes empty and the comparison below fails with a readable message.
    std::string report = run.output.substr(std::min(run.output.find("x2host doctor:"), run.output.size()));
    // Puts the recorded paths in place of this run's. The search starts again from the front after
    // each replacement, so a recorded path must not contain the one it replaces, or the loop would
    // not end.
    for (const auto& [path, recorded] : {std::pair{simulator.folder() + "/replayed.trace", "/tmp/vork/doctor.trace"},
                                         std::pair{simulator.linkPath(), "/tmp/vork/line"}})
        for (std::size_t at; (at = report.find(path)) != std::string::npos;)
            report.replace(at, path.size(), recorded);
    // Compared character by character, without the normalising that the README samples go through,
    // so a changed space in the report fails too.
    EXPECT_EQ(report, readFile(VORK_DOCS_DIR "/doctor-report.txt"));

    std::string status, statusError;
    ASSERT_TRUE(simulator.control("status", status, statusError)) << statusError;
    // Counts the commands sent in the recorded trace. The simulator must have received exactly as
    // many, so a query added to or dropped from doctor fails here until the trace is recorded
    // again.
    std::size_t commands = 0;
    for (std::size_t at = trace.find(" -> "); at != std::string::npos; at = trace.find(" -> ", at + 1))
        ++commands;
    // The comma after the number makes it whole: without it, 12 would also match 120.
    EXPECT_NE(status.find("\"commandsReceived\":" + std::to_string(commands) + ","), std::string::npos) << status;
    EXPECT_NE(status.find("\"framingErrors\":0,"), std::string::npos) << status;
}

// The README's daylight-saving samples: a summer's day at Boston, the controller's clock set to the
// local time with its daylight-saving hour, or to standard time, each recorded in a trace. Each runs as
// its first line shows it: "$ TZ=… x2host OPTIONS doctor  # vorksim --replay TRACE".
struct DaylightSavingSample
{
    const char* name;
    // Serves twice: the test takes the zone, options and trace from it, and finds the README's
    // block by it. It must equal the README's line character for character.
    const char* sampleFirstLine;
    // The exit status x2host must end with.
    int status;
};

class DoctorDaylightSaving : public ::testing::TestWithParam<DaylightSavingSample>
{
};

TEST_P(DoctorDaylightSaving, TheReplayedTraceGivesTheReadmeSample)
{
    // Splits at any run of spaces, so the two before "#" do no harm. The words are "$", "TZ=...",
    // "x2host", the options, "doctor", "#", "vorksim", "--replay" and the trace's path.
    std::vector<std::string> words;
    std::istringstream line(GetParam().sampleFirstLine);
    for (std::string word; line >> word;)
        words.push_back(word);
    const auto doctorAt = std::find(words.begin(), words.end(), "doctor");
    // Checks the layout that the fixed positions below depend on, so a sample line in another form
    // fails with its text shown.
    ASSERT_TRUE(words.size() > 6 && words[1].rfind("TZ=", 0) == 0 && words[2] == "x2host" && doctorAt != words.end() &&
                words[words.size() - 2] == "--replay")
        << GetParam().sampleFirstLine;
    // substr(3) drops "TZ=", leaving America/New_York.
    setenv("TZ", words[1].substr(3).c_str(), 1);
    tzset();
    Simulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(VORKSIM_PROGRAM, {"--replay", VORK_SOURCE_DIR "/" + words.back()}, "", error)) << error;
    std::vector<std::string> arguments = {"--plugin",     VORK_PLUGIN,
                                          "--settings",   simulator.folder() + "/settings.ini",
                                          "--trace-file", simulator.folder() + "/replayed.trace"};
    // Takes the words from the first option up to and including doctor and leaves the shell
    // comment out. The sample's line path stands for the simulator's link, which differs from run
    // to run.
    for (auto word = words.begin() + 3; word != doctorAt + 1; ++word)
        arguments.push_back(*word == "/tmp/vork/line" ? simulator.linkPath() : *word);
    const HostRun run = runX2host(arguments, nullptr, 60);

    EXPECT_EQ(run.status, GetParam().status) << run.output;
    // Paths differ between the sample and this run, so the comparison goes through the normalised
    // form.
    expectDocumentSampleMatches(VORK_SOURCE_DIR "/README.md", GetParam().sampleFirstLine, run.output);
}

// The two lines differ only in the trace. 13:30 UTC on that day is 09:30 in New York with daylight
// saving and 08:30 at zone -5, so the controller whose clock has the extra hour ends with status 1
// and the one on standard time with 0.
INSTANTIATE_TEST_SUITE_P(
    Samples, DoctorDaylightSaving,
    ::testing::Values(DaylightSavingSample{"ClockWithTheHour",
                                           "$ TZ=America/New_York x2host --port /tmp/vork/line --latitude 42.3601 "
                                           "--longitude -71.0589 --timezone -5 --now 2026-07-01T13:30:00Z doctor  "
                                           "# vorksim --replay docs/doctor-dst-clock-ahead-trace.txt",
                                           1},
                      DaylightSavingSample{"ClockInStandardTime",
                                           "$ TZ=America/New_York x2host --port /tmp/vork/line --latitude 42.3601 "
                                           "--longitude -71.0589 --timezone -5 --now 2026-07-01T13:30:00Z doctor  "
                                           "# vorksim --replay docs/doctor-dst-clock-standard-trace.txt",
                                           0}),
    [](const ::testing::TestParamInfo<DaylightSavingSample>& info) { return std::string(info.param.name); });
