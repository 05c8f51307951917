// The Windows session host under Wine, with the Windows plug-in, against vorksim on a COM port that
// Wine maps to the simulator's pseudo-terminal. The host stops after each step; the simulator's
// state is checked here before it is told to go on.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hardware_list.h"
#include "live_host.h"
#include "sdk_identifiers.h"
#include "services.h"

namespace
{
// mapTheComPort creates the matching dosdevices/com7 link, so a change of port has to be made in
// both places.
constexpr const char* kComPort = "COM7";
// The whole run, only so that nothing hangs; the steps themselves wait for the host's lines.
constexpr int kRunLimitSeconds = 600;
// The controller's rate offsets are the host's tracking rates times 3600.
constexpr double kOffsetPerHostRate = 3600;

using Fields = std::map<std::string, std::string>;

// The values stay text until a check asks for them through textOf or numberOf.
struct Step
{
    std::string name;
    Fields fields;
};

// "STEP name\tkey=value\t..."
Step parseStep(const std::string& line)
{
    Step step;
    // Skips "STEP ", which handleLine has already matched. In "STEP link\tselection=A" the tab is
    // at 9, so the name is the 4 characters from 5. With no tab the length is huge and substr
    // stops at the end of the line.
    std::size_t start = 5;
    std::size_t tab = line.find('\t', start);
    step.name = line.substr(start, tab - start);
    while (tab != std::string::npos)
    {
        start = tab + 1;
        tab = line.find('\t', start);
        const std::string item = line.substr(start, tab - start);
        const std::size_t equals = item.find('=');
        // The first equals sign divides, so a value may hold more of them. An item without one
        // becomes a key with an empty value, and a repeated key keeps its last value.
        step.fields[item.substr(0, equals)] = equals == std::string::npos ? "" : item.substr(equals + 1);
    }
    return step;
}

// "a,b,a" gives the set {a, b}, and an empty text gives an empty set. Order and repeats therefore
// do not matter when two lists are compared.
std::set<std::string> splitNames(const std::string& text)
{
    std::set<std::string> names;
    for (std::size_t start = 0; start < text.size();)
    {
        // Without a further comma the end of the text is used, which moves start past the size and
        // ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        names.insert(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// A missing key gives NAN, which fails every EXPECT_NEAR and EXPECT_LT it reaches, so a field the
// host left out cannot pass as zero.
double numberOf(const Fields& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? NAN : std::atof(found->second.c_str());
}

// The substitute text names the missing key, so a failed comparison shows which field was absent.
std::string textOf(const Fields& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? "(no " + key + ")" : found->second;
}

// "151:12:55E", "33:51:24S", "10:00E", "00:00": degrees or hours, east and north positive.
double sexagesimal(const std::string& text)
{
    double whole = 0, minutes = 0, seconds = 0;
    const int fields = std::sscanf(text.c_str(), "%lf:%lf:%lf", &whole, &minutes, &seconds);
    if (fields < 2)
        return NAN;
    // "33:51:24S" gives 33 + 0.85 + 0.00667 = 33.85667 and then -33.85667: the sign is applied to
    // the whole sum, not to the degrees alone.
    const double value = whole + minutes / 60 + (fields == 3 ? seconds / 3600 : 0);
    const char hemisphere = text.empty() ? ' ' : text.back();
    return hemisphere == 'W' || hemisphere == 'S' ? -value : value;
}

// Seconds of "YYYY-MM-DDTHH:MM:SS", counted as if it were UTC.
double isoSeconds(const std::string& text)
{
    tm broken{};
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &broken.tm_year, &broken.tm_mon, &broken.tm_mday,
                    &broken.tm_hour, &broken.tm_min, &broken.tm_sec) != 6)
        return NAN;
    // A tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2. With timegm the
    // time zone of the test machine has no influence.
    broken.tm_year -= 1900;
    broken.tm_mon -= 1;
    return static_cast<double>(timegm(&broken));
}

// Distance around the 24-hour circle: 23.9 and 0.1 are 23.8 apart directly, so the answer is 0.2.
// The fmod also allows values outside 0 to 24, such as a negative hour angle.
double hoursApart(double a, double b)
{
    const double apart = std::fmod(std::fabs(a - b), 24);
    return std::min(apart, 24 - apart);
}

// Windows' view of a Linux path, through Wine's drive Z:.
std::string windowsPath(const std::string& path)
{
    // The path has to be absolute, since it is put straight after the drive: "/tmp/a" becomes
    // "Z:\tmp\a".
    std::string converted = "Z:" + path;
    for (char& c : converted)
        if (c == '/')
            c = '\\';
    return converted;
}

// The Wine environment of every Wine program here: a prefix of its own, no display, no Mono or
// Gecko installer, no debug output.
void setWineEnvironment()
{
    // Called in the forked child just before execl, so the test process keeps its own environment.
    setenv("WINEPREFIX", WINE_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

// Runs the host as a child process and checks the simulator at each step. askTheLinuxPlugin first
// collects the expected name and interfaces; runTheWindowsHost then reads the host's output and
// passes each line to handleLine, which picks a check from the table by step name. The checks note
// what they saw in sets, and the test compares these at the end to find anything left out.
class WindowsSession : public LiveTest
{
protected:
    // What the Linux build of the plug-in answers, for each entry of the hardware list.
    void askTheLinuxPlugin()
    {
        std::string error;
        ASSERT_TRUE(modelsOfFile(VORK_MOUNT_LIST, selections, error)) << error;
        PluginLibrary library;
        ASSERT_TRUE(library.open(VORK_PLUGIN, error)) << error;
        HostString name;
        ASSERT_EQ(library.name(name), 0);
        linuxPluginName = name.str();
        for (const std::string& selection : selections)
        {
            // The driver lives for one turn of the loop, so it is destroyed before the next
            // selection gets its own.
            LiveDriver driver;
            ASSERT_TRUE(driver.create(simulator.linkPath(), simulator.folder(), error, selection)) << error;
            for (const char* identifier : kSdkIdentifiers)
            {
                // Reset for each identifier, because a pointer that is still null is what counts
                // as not answered.
                void* found = nullptr;
                driver.driver().queryAbstraction(identifier, &found);
                if (found)
                    linuxAnswers[selection].insert(identifier);
            }
        }
    }

    // COM7 of the prefix is the simulator's pseudo-terminal itself: Wine does not follow
    // the simulator's link when it opens the port.
    void mapTheComPort()
    {
        comLink = std::string(WINE_PREFIX) + "/dosdevices/com7";
        // symlink fails if the name exists, so a link left by an earlier run is removed first.
        // Having none to remove is normal, hence the ignored result.
        unlink(comLink.c_str());
        ASSERT_EQ(symlink(simulator.ptyPath().c_str(), comLink.c_str()), 0) << comLink;
    }

    void TearDown() override
    {
        // Still empty if the test stopped before the port was mapped; then there is no link to
        // remove.
        if (!comLink.empty())
            unlink(comLink.c_str());
        if (HasFailure())
            std::cout << "--- the Windows host's standard error:\n" << hostErrors << "---\n";
        LiveTest::TearDown();
    }

    // The host's run: each line of its output handled as it comes, until it ends.
    void runTheWindowsHost()
    {
        int input[2], output[2], errors[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        ASSERT_EQ(pipe(errors), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // A process group of its own lets the kill(-pid) below reach the processes Wine starts
            // within that group as well as the host.
            setpgid(0, 0);
            setWineEnvironment();
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            dup2(errors[1], STDERR_FILENO);
            // The child keeps only the three duplicates. If it held on to input[1], it would never
            // see the end of its own input.
            for (int fd : {input[0], input[1], output[0], output[1], errors[0], errors[1]})
                close(fd);
            const std::string plugin = windowsPath(WINDOWS_PLUGIN);
            const std::string list = windowsPath(VORK_MOUNT_LIST);
            execl(WINE_PROGRAM, WINE_PROGRAM, WINDOWS_SESSION_HOST, plugin.c_str(), kComPort, list.c_str(),
                  static_cast<char*>(nullptr));
            // _exit leaves without running the exit handlers and flushing the output buffers
            // copied from the test process. The status 127 then fails the exit check in the
            // parent.
            _exit(127);
        }
        // The parent has to give up the child's ends: as long as it held output[1] or errors[1]
        // open, read would not report the end and the loop would run to the deadline.
        close(input[0]);
        close(output[1]);
        close(errors[1]);
        answers = input[1];
        const auto deadline = Clock::now() + std::chrono::seconds(kRunLimitSeconds);
        std::string pending;
        bool outputOpen = true, errorsOpen = true;
        while ((outputOpen || errorsOpen) && Clock::now() < deadline)
        {
            // poll ignores a negative descriptor. A stream that has ended would otherwise report
            // its hangup at once on every round and keep the loop spinning.
            pollfd waits[2] = {{outputOpen ? output[0] : -1, POLLIN, 0}, {errorsOpen ? errors[0] : -1, POLLIN, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // At least 1 ms is passed, since a negative timeout would wait forever. A timeout and
            // an interrupted call both go back to the loop condition, which looks at the deadline.
            if (poll(waits, 2, static_cast<int>(std::max<long long>(left, 1))) <= 0)
                continue;
            char buffer[4096];
            // Any event leads to a read, not just POLLIN: on a hangup the read returns 0, and that
            // marks the stream as ended.
            if (waits[1].revents)
            {
                const ssize_t got = read(errors[0], buffer, sizeof buffer);
                if (got > 0)
                    hostErrors.append(buffer, static_cast<std::size_t>(got));
                else
                    errorsOpen = false;
            }
            if (waits[0].revents)
            {
                const ssize_t got = read(output[0], buffer, sizeof buffer);
                if (got <= 0)
                {
                    outputOpen = false;
                    continue;
                }
                // A read may stop in the middle of a line, for example after "STEP li", so the
                // rest waits in pending until its newline arrives.
                pending.append(buffer, static_cast<std::size_t>(got));
                for (std::size_t newline = pending.find('\n'); newline != std::string::npos;
                     newline = pending.find('\n'))
                {
                    std::string line = pending.substr(0, newline);
                    pending.erase(0, newline + 1);
                    // A carriage return from a Windows line end would stick to the last field, and
                    // "1\r" does not equal "1".
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    handleLine(line);
                }
            }
        }
        const bool inTime = Clock::now() < deadline;
        if (!inTime)
            kill(-pid, SIGKILL);
        // Closing the host's input before waitpid gives a host that is still reading an end of
        // input instead of a wait without end.
        close(answers);
        close(output[0]);
        close(errors[0]);
        int status = 0;
        // Collects the child and its status. A host killed at the deadline fails both expectations
        // below, as WIFEXITED is false after a signal.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(inTime) << "the Windows host did not end within " << kRunLimitSeconds << " s";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the Windows host ended with status " << status;
    }

    // Lines with none of the three prefixes are only echoed. For a STEP line the order matters:
    // the state is fetched and checked while the host waits, and "go" is sent last.
    void handleLine(const std::string& line)
    {
        std::cout << "[ windows  ] " << line << "\n" << std::flush;
        if (line.rfind("FAIL ", 0) == 0)
            ADD_FAILURE() << "the Windows host: " << line.substr(5);
        if (line.rfind("DONE ", 0) == 0)
            done = true;
        if (line.rfind("STEP ", 0) != 0)
            return;
        const Step step = parseStep(line);
        const auto check = checks().find(step.name);
        // An unknown step is a failure, but the host still gets its "go", so the remaining steps
        // run.
        if (check == checks().end())
            ADD_FAILURE() << "a step with no check: " << step.name;
        else
        {
            SCOPED_TRACE("step " + step.name);
            const std::string state = settled(static_cast<long>(numberOf(step.fields, "written")));
            (this->*check->second)(step.fields, state);
            seen.insert(step.name);
        }
        const std::string go = "go\n";
        EXPECT_EQ(write(answers, go.data(), go.size()), static_cast<ssize_t>(go.size()));
        // Set after the check, so that dialogClock still sees the time of the previous answer.
        lastGo = Clock::now();
    }

    // The status once the controller has received every command the host's ports wrote.
    std::string settled(long written)
    {
        const std::string state = statusOnceReceived(written);
        EXPECT_GE(statusNumber(state, "commandsReceived"), written) << state;
        return state;
    }

    using Check = void (WindowsSession::*)(const Fields&, const std::string&);
    // The table works in both directions: a step the host reports without an entry fails in
    // handleLine, and an entry the host never reports fails at the end of the test.
    static const std::map<std::string, Check>& checks()
    {
        static const std::map<std::string, Check> table = {
            {"loaded", &WindowsSession::loaded},
            {"interfaces", &WindowsSession::interfaces},
            {"link", &WindowsSession::link},
            {"info", &WindowsSession::info},
            {"position", &WindowsSession::position},
            {"goto", &WindowsSession::gotoDone},
            {"abort", &WindowsSession::aborted},
            {"sync", &WindowsSession::synced},
            {"refraction", &WindowsSession::refraction},
            {"tracking", &WindowsSession::tracking},
            {"move-start", &WindowsSession::moveStarted},
            {"move-end", &WindowsSession::moveEnded},
            {"park", &WindowsSession::parked},
            {"unpark", &WindowsSession::unparked},
            {"dialog-timer", &WindowsSession::dialogTimer},
            {"dialog-site", &WindowsSession::dialogSite},
            {"dialog-clock", &WindowsSession::dialogClock},
            {"dialog-park-position", &WindowsSession::dialogParkPosition},
        };
        return table;
    }

    void loaded(const Fields& fields, const std::string&) { EXPECT_EQ(textOf(fields, "name"), linuxPluginName); }

    void interfaces(const Fields& fields, const std::string&)
    {
        const std::string selection = textOf(fields, "selection");
        // A selection for which the Linux build answered nothing has no entry; the index operator
        // then makes an empty set, which equals the split of an empty text.
        EXPECT_EQ(splitNames(textOf(fields, "answered")), linuxAnswers[selection]) << selection;
    }

    // The controller is set up for the mount type the host infers from the interfaces answered.
    void link(const Fields& fields, const std::string& state)
    {
        const bool asymmetrical = textOf(fields, "asymmetrical") == "1";
        const bool symmetrical = textOf(fields, "symmetrical") == "1";
        linked.insert(textOf(fields, "selection"));
        EXPECT_FALSE(asymmetrical && symmetrical);
        // Asymmetrical expects Polar with Full(GEM), symmetrical expects Polar with Lower, and
        // neither expects AltAz with Lower.
        EXPECT_EQ(statusField(state, "alignmentType"), asymmetrical || symmetrical ? "Polar" : "AltAz");
        EXPECT_EQ(statusField(state, "meridianAvoidance"), asymmetrical ? "Full(GEM)" : "Lower");
        EXPECT_EQ(statusField(state, "commandMode"), "true");
        for (const char* flag : {"asyncUpdates", "packetSequenceChecking", "statusNotifications"})
            EXPECT_EQ(statusField(state, flag), "false") << flag;
    }

    void info(const Fields& fields, const std::string& state)
    {
        EXPECT_EQ(textOf(fields, "model"), statusField(state, "model"));
        EXPECT_EQ(textOf(fields, "nameShort"), statusField(state, "model"));
        EXPECT_EQ(textOf(fields, "firmware"), statusField(state, "firmware"));
    }

    void position(const Fields& fields, const std::string& state)
    {
        // Right ascension is compared around the circle, so 23.999 and 0.001 count as close. The
        // tolerance of 0.01 h is 36 s of time.
        EXPECT_LT(hoursApart(numberOf(fields, "ra"), statusNumber(state, "ra")), 0.01) << state;
        EXPECT_NEAR(numberOf(fields, "dec"), statusNumber(state, "dec"), 0.01) << state;
    }

    void gotoDone(const Fields& fields, const std::string& state)
    {
        // Ten times tighter than in the position step: 0.001 h is 3.6 s of time.
        EXPECT_LT(hoursApart(numberOf(fields, "ra"), statusNumber(state, "ra")), 0.001) << state;
        EXPECT_NEAR(numberOf(fields, "dec"), statusNumber(state, "dec"), 0.001) << state;
        EXPECT_EQ(statusField(state, "slewing"), "false");
        EXPECT_EQ(statusField(state, "slew"), "none");
    }

    // Where the slew stopped is not checked, only that none is left running.
    void aborted(const Fields&, const std::string& state)
    {
        EXPECT_EQ(statusField(state, "slewing"), "false");
        EXPECT_EQ(statusField(state, "slew"), "none");
    }

    void synced(const Fields& fields, const std::string& state)
    {
        EXPECT_EQ(statusField(state, "aligned"), "Complete");
        EXPECT_LT(hoursApart(numberOf(fields, "ra"), statusNumber(state, "ra")), 0.001) << state;
        EXPECT_NEAR(numberOf(fields, "dec"), statusNumber(state, "dec"), 0.001) << state;
    }

    // The host corrects for refraction exactly when the controller does not.
    void refraction(const Fields& fields, const std::string& state)
    {
        // Comparing two truth values catches both mistakes: refraction corrected twice and
        // refraction corrected by neither side.
        EXPECT_EQ(textOf(fields, "needsAdjustments") == "1", statusField(state, "refraction") == "false");
    }

    void tracking(const Fields& fields, const std::string& state)
    {
        const std::map<std::string, std::string> modes = {
            {"sidereal", "Sidereal"}, {"custom", "Custom"}, {"off", "Drift"}};
        const std::string mode = textOf(fields, "mode");
        trackingModes.insert(mode);
        // This has to stop the check for an unknown mode, because modes.at below would throw.
        ASSERT_EQ(modes.count(mode), 1u) << mode;
        EXPECT_EQ(statusField(state, "tracking"), modes.at(mode));
        if (mode == "custom")
        {
            // A host rate of 0.001 has to appear as an offset of 3.6 in the controller.
            EXPECT_NEAR(statusNumber(state, "offsetRa"), numberOf(fields, "raRate") * kOffsetPerHostRate, 1e-6);
            EXPECT_NEAR(statusNumber(state, "offsetDec"), numberOf(fields, "decRate") * kOffsetPerHostRate, 1e-6);
        }
    }

    // "Slew" is the slew rate, "ViewVel N" the view velocity N.
    void moveStarted(const Fields& fields, const std::string& state)
    {
        const std::string direction = textOf(fields, "direction");
        const std::string rate = textOf(fields, "rate");
        movedTo.insert(direction);
        // The direction selects the axis that must report it; the other axis has to be at rest.
        const bool northSouth = direction == "north" || direction == "south";
        EXPECT_EQ(statusField(state, northSouth ? "moveNS" : "moveEW"), direction);
        EXPECT_EQ(statusField(state, northSouth ? "moveEW" : "moveNS"), "none");
        if (rate == "Slew")
            EXPECT_EQ(statusField(state, "moveRate"), "slew");
        else
        {
            EXPECT_EQ(statusField(state, "moveRate"), "view");
            // For the rate "ViewVel 3" the controller must report the move rate "view" and the
            // velocity "3".
            EXPECT_EQ("ViewVel " + statusField(state, "viewVelocity"), rate);
        }
    }

    // Both axes are checked, as the fields that could tell which one moved are not used.
    void moveEnded(const Fields&, const std::string& state)
    {
        EXPECT_EQ(statusField(state, "moveNS"), "none");
        EXPECT_EQ(statusField(state, "moveEW"), "none");
    }

    void parked(const Fields&, const std::string& state)
    {
        EXPECT_EQ(statusField(state, "parked"), "true");
        EXPECT_EQ(statusField(state, "slewing"), "false");
        EXPECT_EQ(statusField(state, "tracking"), "Drift");
        // Only the declination is compared: with tracking off the right ascension of a resting
        // mount runs on with sidereal time.
        EXPECT_NEAR(statusNumber(state, "dec"), statusNumber(state, "parkDec"), 0.001) << state;
    }

    void unparked(const Fields&, const std::string& state)
    {
        EXPECT_EQ(statusField(state, "parked"), "false");
        EXPECT_EQ(statusField(state, "tracking"), "Sidereal");
    }

    void dialogTimer(const Fields& fields, const std::string& state)
    {
        EXPECT_EQ(textOf(fields, "activeFault"), statusField(state, "activeFault"));
    }

    // The texts round to whole seconds of arc and minutes of time.
    void dialogSite(const Fields& fields, const std::string& state)
    {
        // Rounding to a whole second of arc is off by at most 0.5 of it, so 0.6 leaves a little
        // room. The time zone gets the same margin in minutes.
        EXPECT_NEAR(sexagesimal(statusField(state, "siteLongitude")), numberOf(fields, "eastLongitude"), 0.6 / 3600)
            << state;
        EXPECT_NEAR(sexagesimal(statusField(state, "siteLatitude")), numberOf(fields, "latitude"), 0.6 / 3600) << state;
        EXPECT_NEAR(sexagesimal(statusField(state, "siteTimezone")), numberOf(fields, "timeZone"), 0.6 / 60) << state;
    }

    // Set after the last answer, the controller's clock has run on since then, at most by the
    // time that has passed (and the second the host's time was cut to).
    void dialogClock(const Fields& fields, const std::string& state)
    {
        // With a host time of 12:00:05 and a controller clock of 12:00:07 this is 2, which passes
        // if at least one second has gone by since the last "go".
        const double ahead = isoSeconds(statusField(state, "clock")) - isoSeconds(textOf(fields, "local"));
        EXPECT_GE(ahead, 0) << state;
        EXPECT_LE(ahead, secondsSince(lastGo) + 1) << state;
    }

    void dialogParkPosition(const Fields&, const std::string& state)
    {
        // Hour angle is sidereal time less right ascension and may come out negative: 2 h less 23
        // h is -21 h, which hoursApart treats as 3 h. Both values come from the same status, so
        // they belong to one moment.
        const double hourAngle = sexagesimal(statusField(state, "localSiderealTime")) - statusNumber(state, "ra");
        EXPECT_NEAR(statusNumber(state, "parkDec"), statusNumber(state, "dec"), 0.01) << state;
        EXPECT_LT(hoursApart(statusNumber(state, "parkHourAngle"), hourAngle), 0.01) << state;
    }

    std::vector<std::string> selections;
    std::string linuxPluginName;
    // The identifiers answered by the Linux build, keyed by selection.
    std::map<std::string, std::set<std::string>> linuxAnswers;
    std::string comLink;
    std::string hostErrors;
    // The write end of the host's standard input, open only while runTheWindowsHost is at work.
    int answers = -1;
    Clock::time_point lastGo = Clock::now();
    bool done = false;
    std::set<std::string> seen, linked, trackingModes, movedTo;
};

TEST_F(WindowsSession, EveryInterfaceAndSlotAndAWholeSessionUnderWine)
{
    for (const char* built : {WINDOWS_SESSION_HOST, WINDOWS_PLUGIN})
        ASSERT_EQ(access(built, R_OK), 0) << built << " is missing: build the Windows build's windows_session_host "
                                          << "and its plug-in first (tests/windows/README.md)";
    startController({"--aligned", "yes", "--tracking", "sidereal", "--slew-rate", "30", "--position", "1", "10"});
    askTheLinuxPlugin();
    mapTheComPort();
    // An ASSERT in a helper leaves only that helper, so the test itself has to stop here before it
    // starts the host.
    if (HasFatalFailure())
        return;
    const auto start = Clock::now();
    runTheWindowsHost();
    std::cout << "[ windows  ] the host ran " << secondsSince(start) << " s\n";

    EXPECT_TRUE(done) << "the Windows host did not finish its run";
    // Names each missing step in a failure of its own. A step that came several times counts once,
    // since seen is a set.
    for (const auto& [name, check] : checks())
        EXPECT_EQ(seen.count(name), 1u) << "no step " << name;
    // Every entry of the hardware list must have been linked, and nothing outside the list.
    EXPECT_EQ(linked, std::set<std::string>(selections.begin(), selections.end()));
    EXPECT_EQ(trackingModes, (std::set<std::string>{"sidereal", "custom", "off"}));
    EXPECT_EQ(movedTo, (std::set<std::string>{"north", "south", "east", "west"}));
}
} // namespace
