#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "facade.h"
#include "options.h"
#include "session.h"
#include "settings_store.h"
#include "simulator.h"
#include "text.h"

namespace
{
constexpr int exitFailed = 1;

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal)
{
    stopSignal = signal;
}

// Ctrl-C at the prompt or between commands, or a request to end, lets the session end
// properly: the driver disconnects and the simulator is stopped.
void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
constexpr int exitUsage = 2;

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    const std::string text = path;
    return text.substr(0, text.rfind('/'));
}

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The first candidate that exists, else the last one (so that the error names it).
std::string firstExisting(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates)
    {
        char resolved[PATH_MAX];
        if (exists(candidate))
            return realpath(candidate.c_str(), resolved) ? resolved : candidate;
    }
    return candidates.back();
}

std::string defaultSettingsFile()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/x2host/settings.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/x2host/settings.ini";
    return "x2host-settings.ini";
}

double systemStandardTimeZone()
{
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return (local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0)) / 3600.0;
}

// Command line first, then the settings file's [x2host] section, then defaults.
Site siteFrom(const Options& options, const std::string& settingsFile, bool demonstration)
{
    Site site;
    site.timeZone = systemStandardTimeZone();
    if (demonstration)
        site = {42.3601, -71.0589, -5, 43};
    SettingsStore store(settingsFile);
    std::string text;
    double value;
    if (store.lookup("x2host", "latitude", text) && parseLatitude(text, value))
        site.latitude = value;
    if (store.lookup("x2host", "longitude", text) && parseEastLongitude(text, value))
        site.eastLongitude = value;
    if (store.lookup("x2host", "timezone", text) && parseNumber(text, value))
        site.timeZone = value;
    if (store.lookup("x2host", "elevation", text) && parseNumber(text, value))
        site.elevation = value;
    site.latitude = options.latitude.value_or(site.latitude);
    site.eastLongitude = options.eastLongitude.value_or(site.eastLongitude);
    site.timeZone = options.timeZone.value_or(site.timeZone);
    site.elevation = options.elevation.value_or(site.elevation);
    return site;
}

const std::vector<std::vector<std::string>>& demonstrationSession()
{
    static const std::vector<std::vector<std::string>> session = {
        {"connect"},
        {"info"},
        {"position"},
        {"goto", "05:35:17.3", "-05:23:28"},
        {"sync", "05:35:17.3", "-05:23:28"},
        {"tracking", "rates", "0.0125", "-0.004"},
        {"tracking", "on"},
        {"rates"},
        {"move", "N", "ViewVel 4", "1.5"},
        {"park", "180", "30"},
        {"unpark"},
        {"settings", "pushButton", "pushButton_2", "pushButton_3"},
        {"settings"},
        {"disconnect"},
    };
    return session;
}

// Runs every command; returns whether all worked.
bool runCommands(Session& session, const std::vector<std::vector<std::string>>& commands, bool echo, bool keepGoing)
{
    bool allWorked = true;
    for (const auto& words : commands)
    {
        if (stopSignal)
            return false;
        if (echo)
        {
            std::cout << "\n>";
            for (const std::string& word : words)
                std::cout << " " << word;
            std::cout << "\n";
        }
        const bool worked = session.run(words);
        std::cout << std::flush;
        allWorked = allWorked && worked;
        if ((!worked && !keepGoing) || session.quitRequested())
            break;
    }
    return allWorked;
}

bool runStream(Session& session, std::istream& in, bool prompt, bool echo, bool keepGoing)
{
    bool allWorked = true;
    bool lastWorked = true;
    std::string line;
    for (int number = 1;; ++number)
    {
        if (prompt)
            std::cout << "x2host> " << std::flush;
        if (!std::getline(in, line) || stopSignal)
            break;
        std::vector<std::vector<std::string>> commands;
        std::string error;
        if (!splitCommands(line, commands, error))
        {
            std::cout << "error: line " << number << ": " << error << "\n";
            lastWorked = false;
        }
        else if (!commands.empty())
            lastWorked = runCommands(session, commands, echo, keepGoing || prompt);
        allWorked = allWorked && lastWorked;
        if ((!lastWorked && !keepGoing && !prompt) || session.quitRequested())
            break;
    }
    if (prompt)
        std::cout << "\n";
    return prompt ? lastWorked : allWorked;
}
} // namespace

int main(int argc, char** argv)
{
    // Keeps the account in order with the trace and log lines on standard error.
    std::cout << std::unitbuf;
    // A simulator or reader that went away is reported as an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    catchStopSignals();
    Options options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
    {
        std::cerr << "x2host: " << error << "\n";
        return exitUsage;
    }
    const bool conformance = std::any_of(options.commands.begin(), options.commands.end(),
                                         [](const auto& words) { return words.front() == "conform"; });
    if (conformance && options.commands.size() > 1)
    {
        std::cerr << "x2host: conform runs alone, without other commands\n";
        return exitUsage;
    }
    if (conformance && options.controller == "sim")
        options.simulate = true;
    else if (conformance)
        options.port = options.controller;
    if (options.help)
    {
        std::cout << usage();
        return 0;
    }
    const std::string here = executableFolder();
    const std::string plugin = !options.plugin.empty()
                                   ? options.plugin
                                   : firstExisting({here + "/libVORK.so", here + "/../../libVORK.so",
#ifdef X2HOST_BUILT_PLUGIN
                                                    X2HOST_BUILT_PLUGIN
#endif
                                     });
    std::vector<std::string> uiFolders = options.uiFolders;
#ifdef X2HOST_SOURCE_UI_DIR
    uiFolders.push_back(X2HOST_SOURCE_UI_DIR);
#endif

    Simulator simulator;
    const bool demonstration = options.simulate && options.commands.empty() && options.script.empty();
    std::string settingsFile = options.settingsFile.empty() ? defaultSettingsFile() : options.settingsFile;
    if (options.simulate)
    {
        const std::string program = !options.vorksim.empty()
                                        ? options.vorksim
                                        : firstExisting({here + "/vorksim", here + "/../vorksim/vorksim",
#ifdef X2HOST_BUILT_VORKSIM
                                                         X2HOST_BUILT_VORKSIM,
#endif
                                                         "vorksim"});
        // The demonstration and the conformance run start from an aligned mount that slews briskly.
        std::vector<std::string> simulatorArguments = options.simulatorArguments;
        if (demonstration && simulatorArguments.empty())
            simulatorArguments = {"--aligned", "yes", "--slew-rate", "15"};
        else if (conformance)
            simulatorArguments.insert(simulatorArguments.begin(), {"--aligned", "yes", "--slew-rate", "20"});
        if (!simulator.start(program, simulatorArguments, options.simulatorLog, error))
        {
            std::cerr << "x2host: " << error << "\n";
            return exitFailed;
        }
        if (options.settingsFile.empty())
            settingsFile = simulator.folder() + "/settings.ini";
        std::cout << "simulator " << program << " on " << simulator.ptyPath() << " (line " << simulator.linkPath()
                  << ")\n";
    }
    const Site site = siteFrom(options, settingsFile,
                               options.simulate && !options.latitude && !options.eastLongitude && !options.timeZone);

    bool worked = false;
    {
        Session session(options, std::cout, options.simulate ? &simulator : nullptr);
        if (!session.start(plugin, site, settingsFile, uiFolders, error))
        {
            std::cerr << "x2host: " << error << "\n";
            return exitFailed;
        }
        const std::optional<std::string> port = options.simulate ? simulator.linkPath() : options.port;
        // conform reports a plug-in that cannot be told a port instead of stopping here.
        if (port && (session.namesPort() || !conformance) && !session.run({"port", *port}))
            return exitFailed;
        if (demonstration)
            worked = runCommands(session, demonstrationSession(), true, false);
        else if (!options.commands.empty())
            worked = runCommands(session, options.commands, options.simulate, options.keepGoing);
        else if (!options.script.empty() && options.script != "-")
        {
            std::ifstream script(options.script);
            if (!script)
            {
                std::cerr << "x2host: cannot read " << options.script << "\n";
                return exitUsage;
            }
            worked = runStream(session, script, false, true, options.keepGoing);
        }
        else
        {
            const bool interactive = isatty(STDIN_FILENO);
            worked = runStream(session, std::cin, interactive, !interactive, options.keepGoing);
        }
    }
    if (options.simulate)
        simulator.stop();
    if (stopSignal)
    {
        std::cout << "stopped by signal " << stopSignal << "\n";
        return 128 + stopSignal;
    }
    return worked ? 0 : exitFailed;
}
