// The trace the plug-in writes inside the host: turned on in the settings dialog, written for a
// session against vorksim, and replayed by vorksim --replay for x2host, doctor included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "simulator.h"
#include "vork_version.h"
#include "x2host_run.h"

namespace
{
// A file that can't be opened yields an empty string, because the stream iterators meet the end at
// once. A missing trace therefore shows up in the callers' checks, not here.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts after " -> " of a trace: every command written, in order.
std::vector<std::string> commandsIn(const std::string& trace)
{
    std::vector<std::string> commands;
    // A line counts only if a time stamp with milliseconds stands right before the arrow, so the
    // header marked " == " is passed over. The iterator keeps a pointer to this regex, so it needs
    // a name that outlives the loop.
    const std::regex written(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} -> ([^\n]*))");
    for (std::sregex_iterator it(trace.begin(), trace.end(), written), end; it != end; ++it)
        commands.push_back((*it)[1]);
    return commands;
}

// Returns the whole line without its newline. The search includes the newline before the line, so
// the very first line of the output is never found. With output "a\nRA 1\nb" and start "RA ", at
// is 1, the next newline is at 6, and the 4 characters from index 2 give "RA 1".
std::string lineStartingWith(const std::string& output, const std::string& start)
{
    const std::size_t at = output.find("\n" + start);
    return at == std::string::npos ? "(no line " + start + ")"
                                   : output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

// Both the recorded run and the replayed run use this text; their command lists are comparable
// only while it is the same for both.
const char* const kSession = "connect; info; position; tracking; settings; disconnect";

class PluginTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(controller.start(VORKSIM_PROGRAM, {"--aligned", "yes", "--clock-set", "yes"}, "", error)) << error;
    }

    // Settings file and port both come from the given simulator, so a setting saved by one run is
    // read by the next run on that simulator. The commands must stay the last argument, after any
    // options.
    HostRun host(const Simulator& line, const std::string& commands, std::vector<std::string> options = {}) const
    {
        std::vector<std::string> arguments = {"--plugin",  VORK_PLUGIN,    "--ui-dir",
                                              VORK_UI_DIR, "--settings",   line.folder() + "/settings.ini",
                                              "--port",    line.linkPath()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(commands);
        return runX2host(arguments, nullptr, 60);
    }

    std::string tracePath() const { return controller.folder() + "/VORK-trace.txt"; }

    // Ticks the dialog's check box, closes it with OK, and runs the session with the trace on.
    std::string tracedSession()
    {
        // This run only saves the setting. The session below is a separate process and learns of
        // it through settings.ini.
        const HostRun turnedOn = host(controller, "settings traceExchanges");
        // The checks here are EXPECT because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_EQ(turnedOn.status, 0) << turnedOn.output;
        EXPECT_OUTPUT(turnedOn, "| traceExchanges    QCheckBox         enabled   [x] ");
        EXPECT_OUTPUT(turnedOn, "[plug-in] VORK trace: writing every exchange to " + tracePath() + "\n");
        EXPECT_NE(readFile(controller.folder() + "/settings.ini").find("TraceExchanges=1\n"), std::string::npos);

        session = host(controller, kSession);
        EXPECT_EQ(session.status, 0) << session.output;
        EXPECT_OUTPUT(session, "[plug-in] VORK trace: writing every exchange to " + tracePath() + "\n");
        return readFile(tracePath());
    }

    Simulator controller;
    // Output of the traced run, kept for comparison with the replay; its status is -1 until
    // tracedSession() has filled it.
    HostRun session;
};

TEST_F(PluginTrace, TheSessionReplayedThroughVorksimSendsTheSameCommandsAndGetsTheSameAnswers)
{
    const std::string trace = tracedSession();
    // Equal positions mean that the first " == " in the trace is the one that opens this header.
    ASSERT_EQ(trace.find(" == VORK trace of the VORK X2 plugin " VORK_VERSION_TEXT
                         ", German equatorial (asymmetrical) mount; "),
              trace.find(" == "))
        << trace;
    const std::vector<std::string> recorded = commandsIn(trace);
    // Without a lower bound, two empty command lists would compare as equal further down.
    ASSERT_GT(recorded.size(), 20u) << trace;

    Simulator replay;
    std::string error;
    ASSERT_TRUE(replay.start(VORKSIM_PROGRAM, {"--replay", tracePath()}, "", error)) << error;
    const std::string replayTrace = replay.folder() + "/replayed.trace";
    // Here the host writes the trace through its own option, so the check box need not be ticked
    // for the replay.
    const HostRun replayed = host(replay, kSession, {"--trace-file", replayTrace});

    EXPECT_EQ(replayed.status, 0) << replayed.output;
    EXPECT_EQ(commandsIn(readFile(replayTrace)), recorded);
    for (const char* start : {"RA ", "controller   ", "tracking  ", "| siteName ", "| time_date "})
        EXPECT_EQ(lineStartingWith(replayed.output, start), lineStartingWith(session.output, start)) << start;
    std::string status;
    ASSERT_TRUE(replay.control("status", status, error)) << error;
    // The closing comma makes the number match whole: a count of 25 is not satisfied by 250.
    EXPECT_NE(status.find("\"commandsReceived\":" + std::to_string(recorded.size()) + ","), std::string::npos)
        << status;
    EXPECT_NE(status.find("\"framingErrors\":0,"), std::string::npos) << status;
}

// The first line names the host's time and site, which doctor needs to check the clock and the site.
TEST_F(PluginTrace, DoctorOnTheReplayReportsWhatTheSessionRecorded)
{
    // Set before the first run because the host processes inherit this environment.
    setenv("TZ", "UTC", 1);
    const std::string trace = tracedSession();
    std::smatch header;
    ASSERT_TRUE(std::regex_search(trace, header, std::regex("TheSkyX's time ([0-9TZ:-]+);"))) << trace;

    Simulator replay;
    std::string error;
    ASSERT_TRUE(replay.start(VORKSIM_PROGRAM, {"--replay", tracePath()}, "", error)) << error;
    // The recorded time goes in as --now, so the clock is judged against the moment of the session
    // and not the moment of the replay.
    const HostRun doctor =
        runX2host({"--plugin", VORK_PLUGIN, "--settings", replay.folder() + "/settings.ini", "--port",
                   replay.linkPath(), "--trace-file", replay.folder() + "/doctor.trace", "--now", header[1], "doctor"},
                  nullptr, 60);
    unsetenv("TZ");

    // The first two rows pin their values; the others stop after the name, leaving the measured
    // value free.
    for (const char* row : {"  ok       command mode   entered (0x8F)", "  ok       model          \"VORK-SIM\"",
                            "  ok       alignment      ", "  ok       park           ", "  ok       position       ",
                            "  ok       tracking       "})
        EXPECT_OUTPUT(doctor, row);
    // The session asked no soft limits, so the replay has no answer for them.
    EXPECT_OUTPUT(doctor, "  failed   soft limits    ");
}
} // namespace
