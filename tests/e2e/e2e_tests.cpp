/*
 * Runs the x2host program against a simulated mount controller and checks both ends: the text and
 * exit status of x2host, and what the simulator reports of its own state. In the fixture tests,
 * startController launches the simulator, host assembles a command line and runs x2host to its
 * end, and state fetches the simulator's status text, from which field and number pick values. The
 * simulator outlives each such run, so what one run leaves in the controller is what the next one
 * finds. Other tests pass --simulate or run conform, and x2host then starts the simulator itself.
 * Tests that take long sit in suites with Slow or Conform in their names, so that they can be
 * filtered out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "doc_samples.h"
#include "simulator.h"
#include "x2host_run.h"

namespace
{
// The raw text of a top-level member of vorksim's status object: a number, true/false, or a string unquoted.
std::string field(const std::string& json, const std::string& key)
{
    // The key is matched with both quotes and the colon directly after it, so a longer name that
    // contains the key does not match. The first match in the whole text wins, at whatever depth
    // it stands.
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = json.find(marker);
    // A missing member gives a readable text instead of an empty one, so a failed comparison names
    // the key that was not there.
    if (at == std::string::npos)
        return "(no " + key + ")";
    std::size_t start = at + marker.size();
    // A string ends at the next quote; escapes inside it are not interpreted.
    if (json[start] == '"')
        return json.substr(start + 1, json.find('"', start + 1) - start - 1);
    // A bare value ends at the next comma or closing brace: from "ra":2.5,"dec":10 the key ra
    // gives 2.5.
    return json.substr(start, json.find_first_of(",}", start) - start);
}

// The conversion stops at the first character that is not part of a number and gives 0 when there
// is none, so a member that is missing reads as 0 too.
double number(const std::string& json, const std::string& key)
{
    return std::atof(field(json, key).c_str());
}

// The process exists and has not yet ended (a process that ended stays a zombie until reaped).
bool isRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // last closing one is sought. The state letter comes two characters later: in "42 (x2host) S
    // 1" that is S. If the process is gone the file does not open, the line stays empty and the
    // answer is false.
    const std::size_t state = line.rfind(')');
    return state != std::string::npos && state + 2 < line.size() && line[state + 2] != 'Z';
}

// The year in the test process's own time zone. tm_year counts from 1900, so 125 stands for 2025.
int currentYear()
{
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// One simulated controller per test; x2host runs against it as often as the test likes.
class EndToEnd : public ::testing::Test
{
protected:
    // Shows the end of the simulator's log for a failed test. It has to happen here, while the
    // simulator member still exists; the path is empty in tests that did not start one.
    void TearDown() override
    {
        if (HasFailure() && !simulator.logPath().empty())
            std::system(("tail -n 30 '" + simulator.logPath() + "'").c_str());
    }

    // A failed assertion in here returns from this helper, not from the test that called it: the
    // failure is recorded and the test body goes on.
    void startController(const std::vector<std::string>& arguments = {})
    {
        std::string error;
        ASSERT_TRUE(simulator.start(VORKSIM_PROGRAM, arguments, "", error)) << error;
    }

    // Runs x2host on the simulator's link with the given command script. The settings file is
    // named in the simulator's folder, so tests do not touch a user's own settings, and runs
    // within one test name the same file.
    HostRun host(const std::string& commands, std::vector<std::string> options = {},
                 const OutputWatcher& watcher = nullptr, int limitSeconds = 60)
    {
        std::vector<std::string> arguments = {"--plugin",  VORK_PLUGIN,          "--ui-dir",
                                              VORK_UI_DIR, "--settings",         simulator.folder() + "/settings.ini",
                                              "--port",    simulator.linkPath(), "--timeout",
                                              "30"};
        // The test's options follow the defaults, so a test can give --port a second time and rely
        // on the later one. The command script stays the last argument.
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(commands);
        return runX2host(arguments, watcher, limitSeconds);
    }

    // For simulator commands that are answered with a plain OK. The status query answers with data
    // and goes through state instead.
    void control(const std::string& line)
    {
        std::string answer, error;
        ASSERT_TRUE(simulator.control(line, answer, error)) << error;
        ASSERT_EQ(answer, "OK") << line;
    }

    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failed query the text may lack the members asked for.
    std::string state()
    {
        std::string answer, error;
        EXPECT_TRUE(simulator.control("status", answer, error)) << error;
        return answer;
    }

    Simulator simulator;
};
} // namespace

TEST_F(EndToEnd, LinkUpAndDown)
{
    startController();
    // The two info commands stand on either side of the disconnect, so the one output holds both
    // the linked and the unlinked report.
    const HostRun run = host("connect; info; disconnect; info; position");
    EXPECT_EQ(run.status, 1) << run.output; // the last command needs the link
    EXPECT_OUTPUT(run, "linked to " + simulator.linkPath());
    EXPECT_OUTPUT(run, "controller   model \"VORK-SIM\", firmware \"1.0.0\", short name \"VORK-SIM\"");
    EXPECT_OUTPUT(run, "linked       yes");
    EXPECT_OUTPUT(run, "link closed");
    EXPECT_OUTPUT(run, "linked       no");
    EXPECT_OUTPUT(run, "controller   model \"Not connected\"");
    EXPECT_OUTPUT(run, "error: position failed: 215 ERR_NOLINK");

    // The simulator is still running after x2host has ended, so this reads what the connect and
    // disconnect left set in the controller.
    const std::string status = state();
    EXPECT_EQ(field(status, "asyncUpdates"), "false");
    EXPECT_EQ(field(status, "packetSequenceChecking"), "false");
    EXPECT_EQ(field(status, "statusNotifications"), "false");
    EXPECT_EQ(field(status, "epoch"), "Now");
}

TEST_F(EndToEnd, TraceShowsEveryByteWithATimestamp)
{
    startController();
    const HostRun run = host("connect", {"--trace"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Each text begins with the space that ends the timestamp, so the place where it is found is
    // also the length of the stamp once the start of the line is taken off.
    for (const char* line : {" == open ", " -> <B1>\n", " <- <8F>\n", " -> !QDcn;\n", " -> !PSepNow;\n"})
    {
        const std::size_t at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
        // Each line starts with "YYYY-MM-DD HH:MM:SS.mmm".
        const std::size_t start = run.output.rfind('\n', at) + 1;
        // Ten characters of date, a space and twelve of time make 23; the first dash is at index 4
        // and the point before the milliseconds at index 19. For a match on the very first line
        // rfind gives npos, and adding 1 wraps round to 0, the right start.
        EXPECT_EQ(at - start, 23u) << run.output.substr(start, 40);
        EXPECT_EQ(run.output[start + 4], '-');
        EXPECT_EQ(run.output[start + 19], '.');
    }
}

// A controller is running, but x2host is pointed at a path beside it that does not exist. The
// count of zero at the end shows that nothing fell back to the working link.
TEST_F(EndToEnd, NoPortNoLink)
{
    startController();
    const HostRun run = runX2host({"--plugin", VORK_PLUGIN, "--settings", simulator.folder() + "/settings.ini",
                                   "--port", simulator.folder() + "/absent", "connect"});
    EXPECT_EQ(run.status, 1);
    EXPECT_OUTPUT(run, "200 ERR_COMMNOLINK");
    EXPECT_OUTPUT(run, "No such file or directory");
    EXPECT_EQ(number(state(), "commandsReceived"), 0);
}

// A controller text with control bytes is no model and never reaches the terminal; a port name too
// long for the plug-in is refused with the reason.
TEST_F(EndToEnd, ControllerTextsWithControlBytesAreRefusedAndAnOverLongPortIsExplained)
{
    // The model name carries the terminal sequence that clears the screen, followed by a bell.
    startController({"--model", "VORK\x1b[2J\x07"});
    HostRun run = host("connect; info");
    ASSERT_EQ(run.status, 0) << run.output;
    // Both the printable tail and the escape byte are looked for, so dropping the escape byte
    // alone and printing the rest would fail as well.
    EXPECT_EQ(run.output.find("[2J"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;

    // The five characters of "/dev/" and 1200 more make the 1205 bytes the message has to name.
    run = host("info", {"--port", "/dev/" + std::string(1200, 'p')});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "error: the plug-in did not keep the port name given (1205 bytes): it reads back its first 999");
}

// One entry of the hardware list as given to --select, with the two settings the simulator must
// report after a connect.
struct MountTypeCase
{
    const char* selection;
    const char* alignmentType;
    const char* meridianAvoidance;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the struct as raw bytes.
void PrintTo(const MountTypeCase& mountType, std::ostream* out)
{
    *out << mountType.selection;
}

// Joins the fixture's helpers with GetParam, so each selection gets a fresh simulator of its own.
class ConnectSequence : public EndToEnd, public ::testing::WithParamInterface<MountTypeCase>
{
};

TEST_P(ConnectSequence, ConfiguresTheControllerForTheMountTypeAndSetsANeverSetClock)
{
    // The clock starts in 2001 and marked as not set, so both the mark and the year must change if
    // the connect sets it.
    startController({"--clock-set", "no", "--clock", "2001-01-01T00:00:00"});
    const HostRun run = host("connect", {"--select", GetParam().selection});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string status = state();
    EXPECT_EQ(field(status, "alignmentType"), GetParam().alignmentType);
    EXPECT_EQ(field(status, "meridianAvoidance"), GetParam().meridianAvoidance);
    EXPECT_EQ(field(status, "clockSet"), "true");
    // The first four characters are the year, enough to tell the computer's time from the 2001 the
    // clock began with.
    EXPECT_EQ(field(status, "clock").substr(0, 4), std::to_string(currentYear())) << status;
}

// The four selections lead to three combinations of settings: the first and the last, named
// differently, must configure the controller alike.
INSTANTIATE_TEST_SUITE_P(MountTypes, ConnectSequence,
                         ::testing::Values(MountTypeCase{"VORK Fork Mount", "Polar", "Lower"},
                                           MountTypeCase{"VORK Equatorial Mount", "Polar", "Full(GEM)"},
                                           MountTypeCase{"VORK AltAz Mount", "AltAz", "Lower"},
                                           MountTypeCase{"Fork Equatorial", "Polar", "Lower"}),
                         [](const ::testing::TestParamInfo<MountTypeCase>& info)
                         {
                             // GoogleTest takes no spaces in a parameter's name, so "VORK Fork
                             // Mount" becomes VORK_Fork_Mount. Two selections that differ only in
                             // punctuation would collide, as names must be unique within the
                             // suite. The cast is needed because isalnum is undefined for negative
                             // char values.
                             std::string name = info.param.selection;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The name becomes the suffix of the test's name. The expected line is a whole output line with
// its line end, so trailing text on it would not match. The flag says whether the asymmetrical
// interface must be among those listed.
struct HostMountTypeCase
{
    const char* name;
    const char* selection;
    const char* mountTypeLine;
    bool germanEquatorial;
};

void PrintTo(const HostMountTypeCase& mountType, std::ostream* out)
{
    *out << mountType.selection;
}

// The conform tests further down pick entries by index: 1 has to stay the German equatorial mount,
// and 0 and 2 the others. Add new entries at the end.
const HostMountTypeCase kHostMountTypes[] = {
    {"Fork", "VORK Fork Mount", "mount type   fork (symmetrical equatorial) (SymmetricalEquatorialInterface)\n", false},
    {"GermanEquatorial", "VORK German Equatorial Mount",
     "mount type   German equatorial (AsymmetricalEquatorialInterface)\n", true},
    {"AltAzimuth", "VORK Alt-Azimuth Mount",
     "mount type   fork (symmetrical equatorial) (no mount-type interface offered)\n", false},
};

// The names in the table consist of letters alone, so they need no replacing of characters.
std::string hostMountTypeName(const ::testing::TestParamInfo<HostMountTypeCase>& info)
{
    return info.param.name;
}

// What the application infers from the interfaces answered, for each entry of the hardware list.
class HostMountType : public EndToEnd, public ::testing::WithParamInterface<HostMountTypeCase>
{
};

TEST_P(HostMountType, InfoShowsTheMountTypeTheApplicationInfers)
{
    startController();
    const HostRun run = host("info", {"--select", GetParam().selection});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, GetParam().mountTypeLine);
    // The text is cut from the interfaces heading on, and the name is asked for with a space
    // before it, because the mount type line also names the interface, in parentheses. The
    // comparison works both ways: the interface must be listed for the German mount and absent for
    // the others. If the heading were missing, substr would throw and the test would fail.
    const std::string interfaces = run.output.substr(run.output.find("interfaces "));
    EXPECT_EQ(interfaces.find(" AsymmetricalEquatorialInterface") != std::string::npos, GetParam().germanEquatorial)
        << interfaces;
}

INSTANTIATE_TEST_SUITE_P(Selections, HostMountType, ::testing::ValuesIn(kHostMountTypes), hostMountTypeName);

// The counterpart of ConnectSequence: the same 2001 clock, but marked as set, so the year must
// still be 2001 after the connect.
TEST_F(EndToEnd, AClockSetBeforeIsLeftAlone)
{
    startController({"--clock-set", "yes", "--clock", "2001-01-01T00:00:00"});
    ASSERT_EQ(host("connect").status, 0);
    EXPECT_EQ(field(state(), "clock").substr(0, 4), "2001");
}

TEST_F(EndToEnd, GotoRunsToTheTargetAndCompletes)
{
    // From 1 h and +10 degrees to the target is one hour, or 15 degrees, in right ascension and
    // 15.5 degrees in declination, so the mount really has to move.
    startController({"--aligned", "yes", "--slew-rate", "30", "--position", "1", "10"});
    const HostRun run = host("connect; goto 02:00:00 +25:30:00; position");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "slew complete after");
    EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
    // The literal is broken after the degree sign because a hex escape takes in every hex digit
    // that follows, and the 3 and 0 of the minutes would become part of it.
    EXPECT_OUTPUT(run, "RA 02h00m00.00s (2.000000 h)  Dec +25\xC2\xB0"
                       "30'00.0\"");
    // The simulator's own position is checked beside the printed one, so a goto that x2host merely
    // reports as done would not pass.
    const std::string status = state();
    EXPECT_NEAR(number(status, "ra"), 2.0, 0.001);
    EXPECT_NEAR(number(status, "dec"), 25.5, 0.001);
    EXPECT_EQ(field(status, "slewing"), "false");
}

// The controller refuses the goto of a parked mount: the goto fails at once, in a one-shot run
// and in a script alike, and the mount stays parked.
TEST_F(EndToEnd, AGotoTheControllerRefusesFailsTheRun)
{
    startController({"--aligned", "yes", "--parked", "yes"});
    const HostRun run = host("connect; goto 05:00:00 +10:00:00; position");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "error: goto failed: 206 ERR_CMDFAILED");
    EXPECT_OUTPUT(run, "[plug-in] startSlewTo ERROR");
    // Neither text may appear: the first would mean that the refused slew was waited for, and the
    // second is printed with a position, so its absence shows that the script stopped at the goto.
    EXPECT_EQ(run.output.find("slew complete after"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("local sidereal time"), std::string::npos) << run.output;
    EXPECT_EQ(field(state(), "parked"), "true");

    const std::string script = simulator.folder() + "/goto.x2h";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before x2host opens it.
    std::ofstream(script) << "connect\ngoto 05:00:00 +10:00:00\n";
    const HostRun scripted = runX2host({"--plugin", VORK_PLUGIN, "--settings", simulator.folder() + "/settings.ini",
                                        "--port", simulator.linkPath(), "--script", script});
    EXPECT_EQ(scripted.status, 1) << scripted.output;
    EXPECT_OUTPUT(scripted, "error: goto failed: 206 ERR_CMDFAILED");
}

TEST_F(EndToEnd, CtrlCAbortsASlewInProgress)
{
    // The target is 12 hours and 60 degrees away and the slew rate is set low, so the slew is
    // still running when the signal comes.
    startController({"--aligned", "yes", "--slew-rate", "1", "--position", "1", "0"});
    // The watcher is called repeatedly with the output so far. While there is no progress line at
    // all, the inner find gives npos, adding 1 wraps to 0, and the outer find comes back empty as
    // well.
    bool interrupted = false;
    const HostRun run =
        host("connect; goto 13:00:00 +60:00:00; position", {},
             [&](pid_t pid, const std::string& out)
             {
                 // The second progress line comes once the slew is under way.
                 if (!interrupted && out.find("  slew: ", out.find("  slew: ") + 1) != std::string::npos)
                 {
                     // One signal is enough here; a second Ctrl-C makes x2host end at once instead
                     // of aborting the slew in an orderly way, as the stuck plug-in test shows.
                     interrupted = true;
                     kill(pid, SIGINT);
                 }
             });
    // Without the signal having been sent, the checks below would say nothing about an abort.
    ASSERT_TRUE(interrupted) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "slew interrupted: aborting");
    EXPECT_OUTPUT(run, "error: slew failed: 212 ERR_ABORTEDPROCESS");
    const std::string status = state();
    EXPECT_EQ(field(status, "slewing"), "false");
    // The declination set out from 0 for 60, so a value below 10 shows that the mount stopped
    // early on the way.
    EXPECT_LT(number(status, "dec"), 10);
}

TEST_F(EndToEnd, SyncAlignsAnUnalignedMountAndCalibratesAnAlignedOne)
{
    // Each case pairs the state the mount starts in with the controller command the sync must then
    // use, by the name under which the simulator counts it.
    const struct
    {
        const char* aligned;
        const char* command;
    } cases[] = {{"no", "AFcn"}, {"yes", "ACrn"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.aligned);
        // Each pass needs a controller in a known alignment, so the previous simulator is stopped
        // before a new one starts. On the first pass there is none yet.
        simulator.stop();
        startController({"--aligned", c.aligned});
        const HostRun run = host("connect; sync 03:15:00 -10:20:30; position");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_OUTPUT(run, "mount aligned: yes");
        const std::string status = state();
        EXPECT_EQ(field(status, "aligned"), "Complete");
        EXPECT_NEAR(number(status, "ra"), 3.25, 0.001);
        // The sign belongs to the whole angle, so the parts are added first: 10 + 20/60 + 30/3600
        // is 10.341667, then negated. The right ascension 03:15:00 is 3.25 hours.
        EXPECT_NEAR(number(status, "dec"), -(10 + 20.0 / 60 + 30.0 / 3600), 0.001);
        // The counts are in a nested object of the status, but field searches the whole text and
        // finds them there.
        EXPECT_EQ(field(status, c.command), "1") << status;
    }
}

TEST_F(EndToEnd, TrackingModesAndOffsetsAreSetAndReadBack)
{
    startController({"--aligned", "yes"});
    // The steps run in this order on one controller, each in an x2host of its own. The simulator's
    // offsets are 3600 times the host's: 0.5 gives 1800 and -0.0125 gives -45. The last step
    // expects those same numbers, so switching tracking on must leave the offsets of the step
    // before in place.
    const struct
    {
        const char* command;
        const char* mode;
        double raOffset, decOffset;
        const char* shown;
    } steps[] = {
        {"tracking off", "Drift", 0, 0, "tracking off, rate offsets RA 0.000000 Dec 0.000000"},
        {"tracking rates 0.5 -0.0125", "Custom", 1800, -45, "tracking on, rate offsets RA 0.500000 Dec -0.012500"},
        {"tracking on", "Sidereal", 1800, -45, "tracking on"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.command);
        const HostRun run = host(std::string("connect; ") + step.command);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_OUTPUT(run, step.shown);
        const std::string status = state();
        EXPECT_EQ(field(status, "tracking"), step.mode);
        EXPECT_DOUBLE_EQ(number(status, "offsetRa"), step.raOffset);
        EXPECT_DOUBLE_EQ(number(status, "offsetDec"), step.decOffset);
    }
}

TEST_F(EndToEnd, ParkGoesToTheParkPositionAndUnparkResumesTracking)
{
    startController({"--aligned", "yes", "--slew-rate", "90"});
    HostRun run = host("connect; park 180 30; info");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "park complete after");
    EXPECT_OUTPUT(run, "parked       yes");
    std::string status = state();
    EXPECT_EQ(field(status, "parked"), "true");
    EXPECT_EQ(field(status, "tracking"), "Drift");
    // The target is the park position the simulator holds, not the 180 and 30 on the command line.
    EXPECT_NEAR(number(status, "dec"), number(status, "parkDec"), 0.001);

    // A new x2host connects to the same simulator, so the mount it finds is still parked from the
    // first run.
    run = host("connect; unpark");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "parked: no");
    status = state();
    EXPECT_EQ(field(status, "parked"), "false");
    EXPECT_EQ(field(status, "tracking"), "Sidereal");
}

// The VORK plug-in slews to the controller's park position itself, whatever position it is handed;
// a park it reports complete but does not then count as parked fails the run. Here the tracking
// query, which its isParked needs, gets a malformed reply.
TEST_F(EndToEnd, AParkThatEndsNotParkedFailsTheRun)
{
    startController({"--aligned", "yes", "--slew-rate", "90", "--malformed", "!RGtr;"});
    const HostRun run = host("connect; park 180 30");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "park: handing the plug-in azimuth 180.00\xC2\xB0 altitude 30.00\xC2\xB0 (it offers "
                       "DriverSlewsToParkPositionInterface: it slews to the park position itself)\n"
                       "  park: ");
    // Both this line and the error are required: the slew itself ends normally, and the failure
    // comes from the check made after it.
    EXPECT_OUTPUT(run, "park complete after");
    EXPECT_OUTPUT(run,
                  "error: park failed: the plug-in reported it complete, but it does not count the mount as parked");
}

TEST_F(EndToEnd, OpenLoopMovesGoTheWayAskedAndStop)
{
    startController({"--aligned", "yes", "--slew-rate", "5", "--position", "6", "0"});
    // The signs give the direction in which each coordinate must change, and 0 marks the axis that
    // must stay still. Rates are given both by name and by number, to cover both spellings.
    const struct
    {
        const char* command;
        double raSign, decSign;
    } moves[] = {
        {"move N Slew 0.6", 0, 1}, {"move S 4 0.6", 0, -1}, {"move E Slew 0.6", 1, 0}, {"move W 3 0.6", -1, 0}};
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.command);
        // Read afresh before each move, because the moves follow one another on the same
        // controller and each starts where the last one ended.
        const std::string before = state();
        const HostRun run = host(std::string("connect; ") + move.command);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string after = state();
        // Hours become degrees, so both changes are compared in one unit: 0.02 h is 0.3 degrees.
        // Starting at 6 h keeps these short moves far from the wrap at 24 h.
        const double raChange = (number(after, "ra") - number(before, "ra")) * 15;
        const double decChange = number(after, "dec") - number(before, "dec");
        EXPECT_EQ(field(after, "moveNS"), "none");
        EXPECT_EQ(field(after, "moveEW"), "none");
        if (move.decSign != 0)
        {
            EXPECT_GT(decChange * move.decSign, 0.1) << after;
            EXPECT_NEAR(raChange, 0, 0.01);
        }
        else
        {
            EXPECT_GT(raChange * move.raSign, 0.1) << after;
            EXPECT_NEAR(decChange, 0, 0.01);
        }
    }
}

TEST_F(EndToEnd, SettingsDialogButtonsChangeTheControllersSiteClockAndParkPosition)
{
    startController(
        {"--aligned", "yes", "--clock-set", "yes", "--clock", "2001-01-01T00:00:00", "--position", "4", "33.5"});
    // The buttons are clicked in the order written, in a single opening of the dialog that is then
    // closed with OK.
    const HostRun run = host("connect; settings pushButton pushButton_2 pushButton_3",
                             {"--latitude", "33:51:24S", "--longitude", "151.2153E", "--timezone", "10"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "(event on_pushButton_clicked)");
    EXPECT_OUTPUT(run, "closed with OK");
    const std::string status = state();
    // 151.2153 degrees is 151 whole degrees, 0.2153 x 60 = 12.918 minutes, and 0.918 x 60 = 55.08
    // seconds, hence 151:12:55. The zone 10 likewise comes back as hours and minutes with a letter
    // for the side.
    EXPECT_EQ(field(status, "siteLongitude"), "151:12:55E");
    EXPECT_EQ(field(status, "siteLatitude"), "33:51:24S");
    EXPECT_EQ(field(status, "siteTimezone"), "10:00E");
    EXPECT_EQ(field(status, "clock").substr(0, 4), std::to_string(currentYear())) << status;
    // 33.5 is the declination the simulator was started at, so the third button must have made the
    // mount's present position its park position.
    EXPECT_NEAR(number(status, "parkDec"), 33.5, 0.01);

    // This run gets no site options, so the values in the dialog have to come from what the first
    // run left behind.
    const HostRun again = host("connect; settings");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_OUTPUT(again, "\"151:12:55E\"");
    EXPECT_OUTPUT(again, "\"33:51:24S\"");
    EXPECT_OUTPUT(again, "\"10:00E\"");
}

// Hours from a "05h16m22.13s" or "05:16:22.1" text.
double hoursFrom(const std::string& text)
{
    // The skipped single characters stand for whichever separator is used, so both spellings
    // parse: 05h16m22.13s gives 5 + 16/60 + 22.13/3600, about 5.2728. Text without three numbers
    // gives -1, which is no valid hour.
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(text.c_str(), "%d%*c%d%*c%lf", &hours, &minutes, &seconds) != 3)
        return -1;
    return hours + minutes / 60.0 + seconds / 3600;
}

// "Send site" and "Set controller clock" give the controller the site's zone and civil time, so
// its sidereal time is the one x2host computes, whatever the computer's own zone.
TEST_F(EndToEnd, TheControllersClockSetFromTheDialogAgreesWithTheHostsSiderealTime)
{
    startController({"--aligned", "yes", "--clock-set", "yes", "--clock", "2001-01-01T00:00:00"});
    // POSIX zone texts count westward, so JST-9 is nine hours ahead of UTC. The same site zone of
    // -5 is given in both passes, and the result must not depend on the computer's.
    for (const char* zone : {"UTC0", "JST-9"})
    {
        SCOPED_TRACE(zone);
        // The x2host started below inherits the variable, while the simulator is already running
        // and keeps the environment it began with. It is removed again before the first assertion,
        // so a failure does not carry the zone into later tests.
        setenv("TZ", zone, 1);
        const HostRun run = host("connect; settings pushButton pushButton_2; position",
                                 {"--latitude", "42.3601N", "--longitude", "71.0589W", "--timezone", "-5"});
        unsetenv("TZ");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string marker = "(local sidereal time ";
        const std::size_t at = run.output.find(marker);
        ASSERT_NE(at, std::string::npos) << run.output;
        const double hostSidereal = hoursFrom(run.output.substr(at + marker.size()));
        const std::string status = state();
        EXPECT_EQ(field(status, "siteTimezone"), "05:00W");
        double apart = std::fabs(hoursFrom(field(status, "localSiderealTime")) - hostSidereal);
        // Sidereal time wraps at 24 h, so the shorter way round counts: 23.999 against 0.001 is
        // 23.998 apart and becomes 0.002 h, or 7.2 s. The limit of 20 s leaves room for the time
        // between x2host's reading and the status query.
        apart = std::min(apart, 24 - apart);
        EXPECT_LT(apart * 3600, 20) << status << "\n" << run.output;
    }
}

TEST_F(EndToEnd, SettingsDialogWithTheLinkDownDisablesTheControllerButtonsAndKeepsHelp)
{
    startController();
    // The help button is clicked first and must work; the second click is refused, and that is
    // what makes the exit status 1.
    const HostRun run = host("settings pushButton_4 pushButton");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "(cannot click pushButton: it is disabled)");
    EXPECT_OUTPUT(run, "(message box \"VORK Mount Settings: help\": Send TheSkyX site to controller: ");
    // The space after each name keeps "pushButton " from matching the rows of pushButton_2 and the
    // others.
    for (const auto& [button, enabled] : {std::pair{"pushButton ", false}, std::pair{"pushButton_2 ", false},
                                          std::pair{"pushButton_3 ", false}, std::pair{"pushButton_4 ", true}})
    {
        const std::size_t line = run.output.find(std::string("| ") + button);
        ASSERT_NE(line, std::string::npos) << button;
        const std::string text = run.output.substr(line, run.output.find('\n', line) - line);
        EXPECT_NE(text.find(enabled ? " enabled " : " disabled "), std::string::npos) << text;
    }
    // The dialog must open, show its help and close without sending the controller anything.
    EXPECT_EQ(number(state(), "commandsReceived"), 0);
}

TEST_F(EndToEnd, RepliesInPiecesAndAfterStatusMessagesAreRead)
{
    // Each entry holds the extra simulator arguments for one awkward way of delivering replies.
    // The commands and the expected output are the same for both.
    for (const std::vector<std::string>& fault :
         {std::vector<std::string>{"--split"}, std::vector<std::string>{"--status-messages", "3"}})
    {
        SCOPED_TRACE(fault[0]);
        simulator.stop();
        std::vector<std::string> arguments = {"--aligned", "yes", "--position", "5.5", "-20"};
        arguments.insert(arguments.end(), fault.begin(), fault.end());
        startController(arguments);
        const HostRun run = host("connect; info; position; tracking");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_OUTPUT(run, "model \"VORK-SIM\"");
        // Untracked until the link switches tracking on, the right ascension creeps up.
        EXPECT_OUTPUT(run, "RA 05h30m0");
        EXPECT_OUTPUT(run, "Dec -20\xC2\xB0"
                           "00'00.0\"");
    }
}

TEST_F(EndToEnd, AFailedReplyFailsThatCommandOnly)
{
    for (const char* fault : {"abort-piece", "malformed"})
    {
        SCOPED_TRACE(fault);
        simulator.stop();
        startController({"--aligned", "yes", "--position", "5.5", "-20"});
        // The disturbance is set up before x2host starts and must be used up by the first
        // position, so the second can succeed.
        control(std::string("fault ") + fault + " !CGra; 1");
        // Without --keep-going the script would stop at the first error, and the second position
        // would not be tried.
        const HostRun run = host("connect; position; position", {"--keep-going"});
        EXPECT_EQ(run.status, 1) << run.output;
        const std::size_t failure = run.output.find("error: position failed: 206 ERR_CMDFAILED");
        ASSERT_NE(failure, std::string::npos) << run.output;
        // The search starts at the error, so a position counts if it was printed after the
        // failure.
        EXPECT_NE(run.output.find("RA 05h30m0", failure), std::string::npos) << run.output;
    }
}

// The positions x2host printed, each checked to begin with these texts.
static std::size_t positionsPrinted(const HostRun& run, const std::string& ra, const std::string& dec)
{
    // The search text includes the line break before "RA ", so the same letters in the middle of a
    // line do not count as a position.
    std::size_t positions = 0;
    for (std::size_t at = run.output.find("\nRA "); at != std::string::npos; at = run.output.find("\nRA ", at + 1))
    {
        ++positions;
        EXPECT_EQ(run.output.substr(at + 1, ra.size()), ra) << run.output.substr(at, 60);
        // The first place with the expected declination must be the first place with any
        // declination after this RA. Otherwise a later position that is right could hide a wrong
        // one here.
        EXPECT_EQ(run.output.find(dec, at), run.output.find("Dec ", at)) << run.output.substr(at, 60);
    }
    // The caller has to check this count: with no position printed the loop compares nothing and
    // reports no failure.
    return positions;
}

TEST(EndToEndLateReply, AReplyLaterThanItsTimeoutIsNoLaterPosition)
{
    // The first position is asked for with the long delay in force, and its reply comes after
    // x2host has given up on it. That stale reply must not be taken for the answer to a later
    // query, so of the four positions exactly one fails and three are right.
    const HostRun run =
        runX2host({"--simulate", "--sim-arg=--aligned", "--sim-arg=yes", "--sim-arg=--position", "--sim-arg=3.5",
                   "--sim-arg=45", "--sim-arg=--tracking", "--sim-arg=sidereal", "--keep-going",
                   "connect; sim set reply-delay 30; sim set reply-delay 1100; position; "
                   "sim set reply-delay 30; position; position; position"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "error: position failed: 206 ERR_CMDFAILED");
    EXPECT_EQ(positionsPrinted(run, "RA 03h30m00.00s", "Dec +45"), 3u) << run.output;
}

// At 3.5 h and +12.25° a right ascension read as a declination and the reverse are both in range:
// whatever the line does, each position printed is the mount's, or the call fails.
TEST(EndToEndReplyFaults, EveryPositionPrintedIsTheMounts)
{
    // Eleven positions are asked for, most of them with one disturbance of the line set up just
    // before. The exit status is left unchecked because a failed call is an accepted outcome; a
    // wrong position is not.
    const HostRun run = runX2host(
        {"--simulate", "--sim-arg=--aligned", "--sim-arg=yes", "--sim-arg=--position", "--sim-arg=3.5",
         "--sim-arg=12.25", "--sim-arg=--tracking", "--sim-arg=sidereal", "--keep-going",
         "connect; position; sim fault late-reply !CGde 1150 1; position; sim fault late-reply !CGra 300 1; position; "
         "sim fault echo !CGra 1; position; sim fault corrupt-byte !CGde 1; position; sim fault status-before !CGra 1; "
         "position; sim fault status-after !CGde 1; position; sim fault unprompted !CGra 1; position; "
         "sim fault other-reply !CGde !GGgr 1; position; sim fault other-reply !CGra !CGde 1; position; position"});
    // The echo and the glued status messages are read through; the first and last positions too.
    EXPECT_GE(positionsPrinted(run, "RA 03h30m", "Dec +12"), 5u) << run.output;
    // A declination beginning with +03 would be the 3.5 of the right ascension taken for the other
    // coordinate.
    EXPECT_EQ(run.output.find("Dec +03"), std::string::npos) << run.output;
}

TEST_F(EndToEnd, ADroppedLineGivesErrorsAndALaterLinkWorksOnceItIsBack)
{
    // Mid-session control of the simulator needs x2host's own --simulate.
    const HostRun run = runX2host({"--plugin", VORK_PLUGIN, "--ui-dir", VORK_UI_DIR, "--simulate", "--vorksim",
                                   VORKSIM_PROGRAM, "--sim-arg=--aligned", "--sim-arg=yes", "--keep-going",
                                   "connect; sim drop; position; tracking off; sim restore; wait 0.3; connect; "
                                   "position; disconnect"});
    EXPECT_EQ(run.status, 1) << run.output;
    // x2host echoes each command after "> ", and these echoes cut the output into the time with
    // the line down and the time after it. Errors are then looked for in the first part, and the
    // new link and position in the second.
    const std::size_t dropped = run.output.find("> sim drop");
    const std::size_t restored = run.output.find("> sim restore");
    ASSERT_NE(dropped, std::string::npos) << run.output;
    ASSERT_NE(restored, std::string::npos) << run.output;
    const std::string whileDown = run.output.substr(dropped, restored - dropped);
    EXPECT_NE(whileDown.find("error: position failed: 206"), std::string::npos) << run.output;
    EXPECT_NE(whileDown.find("error: tracking off failed: 206"), std::string::npos) << run.output;
    const std::string afterwards = run.output.substr(restored);
    EXPECT_NE(afterwards.find("linked to"), std::string::npos) << run.output;
    EXPECT_NE(afterwards.find("RA 06h"), std::string::npos) << run.output;
    EXPECT_NE(afterwards.find("link closed"), std::string::npos) << run.output;
}

// The slow cases, apart so that "ctest -E Slow" leaves them out: each waits out the driver's own timeouts.
class EndToEndSlow : public EndToEnd
{
};

TEST_F(EndToEndSlow, SilentControllerGives215AfterAboutFourSecondsAndTheHostGoesOn)
{
    startController({"--silent"});
    const HostRun run = host("connect; info", {"--keep-going"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "failed: 215 ERR_NOLINK: the link did not come up (the controller did not answer");
    EXPECT_EQ(run.output.find("connect first"), std::string::npos) << run.output;
    EXPECT_OUTPUT(run, "linked       no");
    const std::size_t after = run.output.find("(after ");
    ASSERT_NE(after, std::string::npos) << run.output;
    // The text "(after " is seven characters long, so the conversion starts at the number of
    // seconds that follows it.
    const double seconds = std::atof(run.output.c_str() + after + 7);
    EXPECT_GE(seconds, 3.0);
    // Each attempt waits out a silence of 1 s and none begins once 3 s have passed, however slow
    // the machine: the attempts, not the time, show that the driver gave up.
    const double attempts = number(state(), "B1");
    // Attempts that last 1 s start at about 0, 1 and 2 s, and a fourth can begin at most just
    // before 3 s, hence the upper bound. On a slow machine fewer fit in, but one alone would mean
    // that the driver did not try again.
    EXPECT_GE(attempts, 2);
    EXPECT_LE(attempts, 4);
}

// Each command fails after its timeout; once the line could not be shown in step for three calls
// in a row the plug-in ends the link, says why in the log, and later calls fail at once as unlinked.
TEST_F(EndToEndSlow, ControllerFallingSilentMidSessionFailsEachCommandThenEndsTheLink)
{
    startController({"--aligned", "yes"});
    // The number has to follow the connect sequence: if connecting comes to take more commands the
    // connect itself runs into the silence, and if fewer, the first position is still answered.
    control("fault silent-after 19"); // the commands of a connect
    // The position command is expected with two different errors: 206 while the plug-in still
    // holds the link, and 215 once it has ended it. The closing info shows that the host goes on
    // and knows the link is down.
    const HostRun run = host("connect; position; position; position; goto 1 1; position; info", {"--keep-going"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_OUTPUT(run, "linked to");
    EXPECT_OUTPUT(run, "error: position failed: 206 ERR_CMDFAILED");
    EXPECT_OUTPUT(run, "error: goto failed: 206 ERR_CMDFAILED");
    EXPECT_OUTPUT(run, "[plug-in] VORK link lost: the controller has not answered in step for 3 calls in a row");
    EXPECT_OUTPUT(run, "error: position failed: 215 ERR_NOLINK");
    EXPECT_OUTPUT(run, "linked       no");
    EXPECT_LT(run.seconds, 30);
}

// The README's main job: everything found from the build tree, nothing given; an empty pipe on
// standard input, as a task runner may leave it, gives the same session and says why.
TEST(EndToEndSlowDemonstration, SimulatedSessionRunsEveryStep)
{
    // An input with no value leaves standard input at /dev/null, while one with a value is piped
    // in, even when it has no characters. The two are different cases for x2host.
    for (const std::optional<std::string>& input : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        SCOPED_TRACE(input ? "an empty pipe on standard input" : "/dev/null on standard input");
        const HostRun run = runX2host({"--simulate"}, nullptr, 60, input);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const char* step : {"> connect\nlinked to", "> goto", "slew complete after", "> sync",
                                 "mount aligned: yes", "> tracking rates", "> move N \"ViewVel 4\" 1.5\n", "> park",
                                 "park complete after", "parked: yes", "> unpark", "parked: no",
                                 "(event on_pushButton_3_clicked)", "\"71:03:32W\"", "> disconnect\nlink closed"})
            EXPECT_OUTPUT(run, step);
        EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
        // Compared as two truth values, so the notice must appear with the pipe and must not
        // appear without it.
        EXPECT_EQ(run.output.find("no commands on standard input: the demonstration\n") != std::string::npos,
                  input.has_value())
            << run.output;
        // The README samples show the run without a pipe; the other output has the extra notice
        // and would not match.
        if (!input)
            for (const char* readme : {VORK_SOURCE_DIR "/README.md", VORK_SOURCE_DIR "/tools/x2host/README.md"})
                expectDocumentSampleMatches(readme, "$ build/tools/x2host/x2host --simulate", run.output);
    }
}

// A plug-in call that never returns cannot keep x2host alive: SIGTERM ends it after a short grace,
// a second Ctrl-C at once, each with 128 + the signal.
TEST(EndToEndStuckPlugin, SigtermOrASecondCtrlCEndsTheHost)
{
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(strsignal(signal));
        bool sent = false;
        const HostRun run =
            runX2host({"--plugin", HANGING_PLUGIN, "--simulate", "--vorksim", VORKSIM_PROGRAM, "connect"},
                      [&](pid_t pid, const std::string& out)
                      {
                          // Waits until x2host has announced its simulator, and acts once, though
                          // the watcher is called again with each new piece of output.
                          if (sent || out.find("simulator ") == std::string::npos)
                              return;
                          sent = true;
                          kill(pid, signal);
                          // Two signals sent at once may arrive as one, as two Ctrl-C typed never do:
                          // Ctrl-C again until x2host has ended (it is not reaped while this runs).
                          for (int tries = 0; signal == SIGINT && tries < 200 && isRunning(pid); ++tries)
                          {
                              // At most 200 rounds of 100 ms, so a host that does not react holds
                              // the test up for about 20 s here.
                              std::this_thread::sleep_for(std::chrono::milliseconds(100));
                              kill(pid, SIGINT);
                          }
                      });
        ASSERT_TRUE(sent) << run.output;
        // SIGTERM is 15 and SIGINT is 2 on Linux, so the expected values are 143 and 130.
        EXPECT_EQ(run.status, 128 + signal) << run.output;
        EXPECT_OUTPUT(run, "x2host: ended without waiting for the plug-in's call in progress");
    }
}

// A user's own simulated session starts from an aligned mount like the demonstration; --sim-arg
// adds to that and can undo it; commands piped in are a script, not a cue for the demonstration.
TEST(EndToEndSimulatedSession, StartsAlignedUnlessToldOtherwiseAndReadsPipedCommands)
{
    const std::vector<std::string> simulate = {"--plugin", VORK_PLUGIN, "--simulate", "--vorksim", VORKSIM_PROGRAM};
    auto with = [&](std::vector<std::string> more)
    {
        // The common arguments go in front, so the extra options come after them and the command
        // script stays last.
        more.insert(more.begin(), simulate.begin(), simulate.end());
        return more;
    };
    HostRun run = runX2host(with({"connect; info; goto 02:00:00 +25:30:00"}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "synced       yes");

    run = runX2host(with({"--sim-arg=--position", "--sim-arg=3", "--sim-arg=20", "connect; info; position"}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "synced       yes");
    EXPECT_OUTPUT(run, "Dec +20\xC2\xB0"
                       "00'00.0\"");

    // Here the test's own --sim-arg has to win over the aligned start x2host gives its simulated
    // sessions.
    run = runX2host(with({"--sim-arg=--aligned", "--sim-arg=no", "connect; info"}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "synced       no");

    // There is no command argument, so the script comes from standard input; the missing goto at
    // the end shows that the demonstration did not run in its place.
    run = runX2host(simulate, nullptr, 60, "connect\ninfo\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "> connect\nlinked to");
    EXPECT_OUTPUT(run, "synced       yes");
    EXPECT_EQ(run.output.find("> goto"), std::string::npos) << run.output;
}

// At a terminal the prompt edits lines and recalls them: Ctrl-A goes to the start of the line,
// the up arrow brings back the line before; Ctrl-D ends the session.
TEST(EndToEndPrompt, EditsLinesAndKeepsAHistoryAtATerminal)
{
#ifndef X2HOST_LINE_EDITING
    GTEST_SKIP() << "x2host was built without libedit";
#endif
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters.
    char folder[] = "/tmp/x2host-prompt-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; the parent talks to
    // it through the descriptor in terminal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const std::string settings = std::string(folder) + "/settings.ini";
        execl(X2HOST_PROGRAM, X2HOST_PROGRAM, "--plugin", VORK_PLUGIN, "--settings", settings.c_str(), nullptr);
        // Reached when execl fails, as it does not return otherwise. _exit leaves without running
        // the exit handlers or flushing the buffers the child copied from the test program; 127 is
        // what shells use for a program that could not be run.
        _exit(127);
    }
    // Collects everything shown from the start. Nothing is removed, so positions in it stay valid
    // and can serve as starting points for later searches.
    std::string screen;
    // Reads what the terminal shows for up to 100 ms; false once it is closed.
    auto readSome = [&]
    {
        pollfd wait = {terminal, POLLIN, 0};
        char buffer[1024];
        // A quiet 100 ms is not the end, so it returns true and the caller tries again. Once the
        // child's side is closed, read gives 0 or an error, and that ends the reading.
        if (poll(&wait, 1, 100) <= 0)
            return true;
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0)
            screen.append(buffer, static_cast<std::size_t>(got));
        return got > 0;
    };
    // Reads until text appears after from, for at most 20 s.
    auto readUntil = [&](const std::string& text, std::size_t from)
    {
        for (int tries = 0; tries < 200 && screen.find(text, from) == std::string::npos; ++tries)
            if (!readSome())
                break;
        return screen.find(text, from) != std::string::npos;
    };
    // Keys typed before the line editor has put the terminal into its own mode can be lost: wait
    // until it has (the terminal's settings show it on both sides), for at most 20 s.
    auto type = [&](const std::string& keys)
    {
        termios mode{};
        for (int tries = 0; tries < 2000 && tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    };

    ASSERT_TRUE(readUntil("x2host> ", 0)) << screen;
    // The command is typed without its first letter, then \x01 (Ctrl-A) moves to the start of the
    // line, where the p is put in. x2host sees "port /tmp/first" if line editing works.
    type("ort /tmp/first\x01p\r");
    ASSERT_TRUE(readUntil("port /tmp/first (settings file", 0)) << screen;
    // Searching from the answer on finds the prompt that follows it, not the first one, so the
    // keys below are typed when x2host is ready for them.
    ASSERT_TRUE(readUntil("x2host> ", screen.find("port /tmp/first (settings file"))) << screen;
    // The recalled command prints the same text as the first, so the next search has to begin
    // behind what is already on the screen.
    const std::size_t afterFirst = screen.size();
    type("\x1b[A\r");
    EXPECT_TRUE(readUntil("port /tmp/first (settings file", afterFirst)) << screen;
    EXPECT_TRUE(readUntil("x2host> ", screen.find("port /tmp/first (settings file", afterFirst))) << screen;
    // Ctrl-D on an empty line, the end of input.
    type("\x04");
    int status = 0;
    pid_t ended = 0;
    // Reading goes on while waiting, because a child that writes its last output to a full
    // terminal would block and not end. It also paces the loop, at up to 100 ms a round, until
    // waitpid returns something other than 0.
    for (int tries = 0; tries < 200 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++tries)
        readSome();
    if (ended == 0)
    {
        // Still running after all the tries: it is killed and reaped so that no process is left
        // behind. A death by signal is no normal exit, so the check below then fails.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << screen;
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

// The conformance run takes about half a minute: in a suite of its own.
class EndToEndConform : public EndToEnd
{
};

TEST_F(EndToEndConform, RunAgainstTheSimulatorFailsNothingAndWritesItsJsonReport)
{
    const ScratchFile report;
    // x2host starts its own simulator here, so the fixture's is not used and the fixture serves to
    // place the test in this suite. The limit is raised from the usual 60 s to 110.
    const HostRun run = runX2host({"--plugin", VORK_PLUGIN, "--ui-dir", VORK_UI_DIR, "--vorksim", VORKSIM_PROGRAM,
                                   "--deviations", VORK_CONFORM_DEVIATIONS, "--json", report.path(), "conform"},
                                  nullptr, 110);
    const std::string json = report.text();

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "(motion allowed)");
    EXPECT_OUTPUT(run, " 0 failed, ");
    // The report is searched as plain text: it has a space after each colon, unlike the status
    // text that field reads.
    EXPECT_EQ(json.find("\"outcome\": \"fail\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"failed\": 0,"), std::string::npos) << json;
    // Each category must have at least one entry, so a group of checks that silently dropped out
    // would be noticed.
    for (const char* category :
         {"probe", "link", "position", "goto", "sync", "tracking", "open-loop moves", "park and unpark",
          "limits and pier side", "settings dialog", "bad arguments", "timing"})
        EXPECT_NE(json.find("{\"category\": \"" + std::string(category) + "\", "), std::string::npos) << category;
    // What the driver decides on purpose is reported as not applicable, not hidden.
    EXPECT_NE(json.find("\"name\": \"gemLimits reports usable limits\", \"outcome\": \"n/a\""), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"goto arrives at the target\", \"outcome\": \"pass\""), std::string::npos);
    // Every check says what kind of finding it makes, and why.
    EXPECT_EQ(json.find("\"basis\": \"\""), std::string::npos) << json;
    EXPECT_OUTPUT(run, "\nleft as found\n");
    EXPECT_OUTPUT(run, "\n  restored  position: a goto back to where the mount was found (startSlewTo 0, now ");
    // No --select is given, so this also confirms that the default is the German equatorial entry.
    EXPECT_OUTPUT(run, kHostMountTypes[1].mountTypeLine);
    // No controller query gives the side of the pier, so the plug-in does not claim to know it.
    EXPECT_OUTPUT(
        run, "  pass error   beyondThePole writes its flag                     knowsBeyondThePole false: the pier side "
             "is not claimed\n");
    // The run is compared with the README sample and with the complete report under docs, so
    // changing the wording or layout of the output means updating both documents.
    expectDocumentSampleMatches(VORK_SOURCE_DIR "/tools/x2host/README.md",
                                "$ build/tools/x2host/x2host --deviations docs/conform-deviations.txt conform",
                                run.output);
    std::vector<std::string> wholeReport = textLines(readDocument(VORK_DOCS_DIR "/conform-report.txt"));
    expectSampleMatches(wholeReport, run.output, "docs/conform-report.txt");
}

// The simulator's own word decides "abort stops a slew": a controller that refuses the abort goes on
// slewing, and the check says so.
TEST_F(EndToEndConform, AnAbortTheControllerRefusesFailsTheAbortCheck)
{
    // The simulator is told to refuse one command, and --only keeps the run to the goto checks,
    // where the abort is tried.
    const HostRun run = runX2host({"--plugin", VORK_PLUGIN, "--vorksim", VORKSIM_PROGRAM, "--sim-arg", "--refuse",
                                   "--sim-arg", "!XXxx;", "--only", "goto", "conform"},
                                  nullptr, 110);
    EXPECT_EQ(run.status, 1) << run.output;
    // Rows are matched with their padding, so a change to the column widths needs a change here as
    // well.
    EXPECT_OUTPUT(run, "  fail error   abort stops a slew                                slewing before the abort "
                       "yes, abort 206 ERR_CMDFAILED, slewing after yes, stopped ");
}

// Shares the table with HostMountType. The germanEquatorial flag is not read in this suite, as its
// entries are those where it is false.
class EndToEndConformMountType : public EndToEnd, public ::testing::WithParamInterface<HostMountTypeCase>
{
};

TEST_P(EndToEndConformMountType, ReportsTheMountTypeAndClaimsNoPierSide)
{
    const HostRun run =
        runX2host({"--plugin", VORK_PLUGIN, "--ui-dir", VORK_UI_DIR, "--vorksim", VORKSIM_PROGRAM, "--select",
                   GetParam().selection, "--deviations", VORK_CONFORM_DEVIATIONS, "conform"},
                  nullptr, 110);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, GetParam().mountTypeLine);
    EXPECT_OUTPUT(run, " 0 failed, ");
    // With the asymmetrical interface absent, the pier side check must be listed as not applicable
    // rather than be left out.
    EXPECT_OUTPUT(run,
                  "  n/a  -       gemLimits and pier side                           AsymmetricalEquatorialInterface "
                  "is not offered\n");
}

// The German equatorial entry is conform's default selection, run by the case above.
INSTANTIATE_TEST_SUITE_P(Selections, EndToEndConformMountType,
                         ::testing::Values(kHostMountTypes[0], kHostMountTypes[2]), hostMountTypeName);

TEST_F(EndToEndConform, OnARealPortWithoutAllowMotionTheParkedMountIsNeitherMovedNorUnparked)
{
    // The mount starts parked, so both a slew and an unpark would show in the status at the end.
    startController({"--aligned", "yes", "--parked", "yes"});
    // The simulator's link is handed over with --controller and so is treated as a real port,
    // where motion needs --allow-motion. That option is left out on purpose.
    const HostRun run =
        host("conform", {"--controller", simulator.linkPath(), "--deviations", VORK_CONFORM_DEVIATIONS}, nullptr, 110);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_OUTPUT(run, "(no motion)");
    EXPECT_OUTPUT(run, "a goto moves the mount (only with --allow-motion on a real port)");
    EXPECT_OUTPUT(run, ", tracking off, parked (two readings 0.5 s apart agree)\n  changed   nothing\n");

    // The simulator is asked as well, so the promise to change nothing does not rest on x2host's
    // own report.
    const std::string status = state();
    EXPECT_EQ(field(status, "parked"), "true");
    EXPECT_EQ(field(status, "tracking"), "Drift");
    // Cut from the counts on, so that a name elsewhere in the status cannot match. A command that
    // is absent from the counts is taken as not received.
    const std::string counts = status.substr(status.find("\"commandCounts\""));
    // The list includes AFcn and ACrn, the two commands the sync test expects, so a sync counts as
    // forbidden here too. The quotes around each name keep it from matching part of a longer one.
    for (const char* motion : {"GTrn", "GTop", "KSpu", "KSpd", "KSpl", "KSsr", "ACrn", "AFcn", "AMpp"})
        EXPECT_EQ(counts.find(std::string("\"") + motion + "\""), std::string::npos) << motion << "\n" << counts;
}
