/*
 * Turns the command line into one session with a plug-in and an exit status. main settles the
 * plug-in, the device and the model first, then starts the simulator if one is wanted, because its
 * folder may supply the settings file from which siteFrom reads the site. Only then is the Session
 * started, told its port and fed commands from one source: the demonstration, the command line, a
 * script, the prompt or standard input. runLines splits text into commands and runCommands
 * executes them, both watching for a stop signal and a quit request.
 */
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "conform/conform.h"
#include "facade.h"
#include "hardware_list.h"
#include "options.h"
#include "prompt.h"
#include "session.h"
#include "settings_store.h"
#include "simulator.h"
#include "stop_signals.h"
#include "text.h"
#include "vork_version.h"

namespace
{
// For a session or command that failed, as against a wrong command line or an unreadable input
// file, which mostly end with exitUsage.
constexpr int exitFailed = 1;

constexpr int exitUsage = 2;

std::string executableFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the one added below. Without a
    // readable link the current folder stands in.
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
    // The list must not be empty, since its last entry is the fallback. A candidate that exists
    // comes back with its symbolic links resolved where possible, so the file name may differ from
    // the one listed.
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
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/x2host/settings.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/x2host/settings.ini";
    return "x2host-settings.ini";
}

// A pipe, a file or a socket on standard input holds commands; a terminal or /dev/null does not.
bool standardInputIsPiped()
{
    struct stat input;
    return fstat(STDIN_FILENO, &input) == 0 &&
           (S_ISFIFO(input.st_mode) || S_ISREG(input.st_mode) || S_ISSOCK(input.st_mode));
}

// Hours east of Greenwich with daylight saving taken out, as Site::timeZone wants it: an offset of
// 7200 s in summer gives (7200 - 3600) / 3600 = 1.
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
    // Each layer below overwrites the one before, so the order is the precedence. The computer's
    // zone and the demonstration site leave the Given flags false, which lets a later comparison
    // tell a chosen value from a default.
    site.timeZone = systemStandardTimeZone();
    if (demonstration)
        site = {42.3601, -71.0589, -5, 43};
    SettingsStore store(settingsFile);
    std::string text;
    double value;
    // A value that is missing or does not parse leaves both the default and its flag alone, so one
    // bad entry does not spoil the others.
    if (store.lookup("x2host", "latitude", text) && parseLatitude(text, value))
    {
        site.latitude = value;
        site.latitudeGiven = true;
    }
    if (store.lookup("x2host", "longitude", text) && parseEastLongitude(text, value))
    {
        site.eastLongitude = value;
        site.longitudeGiven = true;
    }
    if (store.lookup("x2host", "timezone", text) && parseNumber(text, value))
    {
        site.timeZone = value;
        site.timeZoneGiven = true;
    }
    if (store.lookup("x2host", "elevation", text) && parseNumber(text, value))
        site.elevation = value;
    site.latitude = options.latitude.value_or(site.latitude);
    site.eastLongitude = options.eastLongitude.value_or(site.eastLongitude);
    site.timeZone = options.timeZone.value_or(site.timeZone);
    site.elevation = options.elevation.value_or(site.elevation);
    // An option marks its value as given even when it equals the default; the test is whether the
    // option is present, not what it holds.
    site.latitudeGiven = site.latitudeGiven || options.latitude;
    site.longitudeGiven = site.longitudeGiven || options.eastLongitude;
    site.timeZoneGiven = site.timeZoneGiven || options.timeZone;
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
        // Checked before each command, so after a stop signal no further command is started and
        // the run counts as failed, even if the earlier commands worked.
        if (stop_signals::endRequested())
            return false;
        if (echo)
        {
            std::cout << "\n>";
            // Quoted as typed, so that the line shown can be typed again.
            for (const std::string& word : words)
                std::cout << " " << (word.find(' ') == std::string::npos ? word : "\"" + word + "\"");
            std::cout << "\n";
        }
        const bool worked = session.run(words);
        std::cout << std::flush;
        allWorked = allWorked && worked;
        // A quit request ends the list without counting as a failure, while a failed command ends
        // it only when keepGoing is off. An empty list returns true.
        if ((!worked && !keepGoing) || session.quitRequested())
            break;
    }
    return allWorked;
}

// Runs the commands of each line that nextLine gives; at the prompt a failure does not end it.
bool runLines(Session& session, const std::function<bool(std::string&)>& nextLine, bool prompt, bool echo,
              bool keepGoing)
{
    bool allWorked = true;
    bool lastWorked = true;
    std::string line;
    // The number counts blank lines as well, so that an error names the line as an editor shows
    // it.
    for (int number = 1;; ++number)
    {
        // A stop signal that arrives while waiting for input discards the line just read instead
        // of running it.
        if (!nextLine(line) || stop_signals::endRequested())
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
    // At the prompt only the last command line decides the result, since the user has seen and
    // could correct earlier failures. Elsewhere one failure anywhere makes the whole run fail.
    return prompt ? lastWorked : allWorked;
}

bool runScript(Session& session, std::istream& in, bool keepGoing)
{
    return runLines(
        session, [&](std::string& line) { return static_cast<bool>(std::getline(in, line)); }, false, true, keepGoing);
}
} // namespace

int main(int argc, char** argv)
{
    // Keeps the account in order with the trace and log lines on standard error.
    std::cout << std::unitbuf;
    // A simulator or reader that went away is reported as an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    stop_signals::install();
    // Taken before anything reads from the terminal, so the state saved is the one the program was
    // started with.
    stop_signals::saveTerminal(STDIN_FILENO);
    Options options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
    {
        std::cerr << "x2host: " << error << "\n";
        return exitUsage;
    }
    // Looks at the first word of each command, so every command in the list must have at least one
    // word.
    auto given = [&](const char* command)
    {
        return std::any_of(options.commands.begin(), options.commands.end(),
                           [&](const auto& words) { return words.front() == command; });
    };
    const bool conformance = given("conform");
    const bool doctor = given("doctor");
    // This comes before help and version, so "conform" with a second command is refused even when
    // help is asked for too.
    for (const char* alone : {"conform", "doctor"})
        if (given(alone) && (options.commands.size() > 1 || options.commands.front().size() > 1))
        {
            std::cerr << "x2host: " << alone << " runs alone, without other commands or arguments\n";
            return exitUsage;
        }
    if (options.help)
    {
        std::cout << usage();
        return 0;
    }
    if (options.version)
    {
        std::cout << "x2host " << VORK_VERSION_TEXT << "\n";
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
    // Judged by file name alone, whatever the folder. Without a slash rfind gives npos, and npos +
    // 1 wraps to 0, so the whole text is compared.
    const bool ownPlugin = plugin.substr(plugin.rfind('/') + 1) == "libVORK.so";
    // The simulator speaks only our controller's protocol: another plug-in gets a device only when named.
    if (conformance && options.given.count("--controller") && options.controller == "sim")
        options.simulate = true;
    else if (conformance && options.given.count("--controller"))
        options.port = options.controller;
    else if (conformance && !options.port && ownPlugin)
        options.simulate = true;
    // The model comes from --select if given, else from the hardware list, else from the default
    // in Options. That default is cleared for another plug-in.
    if (!options.given.count("--select") && !options.mountList.empty())
    {
        if (!firstModelOfFile(options.mountList, options.selection, error))
        {
            std::cerr << "x2host: " << error << "\n";
            return exitUsage;
        }
    }
    else if (!options.given.count("--select") && !ownPlugin)
        options.selection.clear();
    std::vector<std::string> uiFolders = options.uiFolders;

    // Declared outside the session's block, so that it outlives the Session, which holds a pointer
    // to it.
    Simulator simulator;
    const bool commandsFromStandardInput =
        options.commands.empty() && (options.script.empty() || options.script == "-");
    // "--script -" counts as a script on standard input even at a terminal. A simulated run
    // without commands at a terminal therefore plays the demonstration, while adding "--script -"
    // brings up the prompt instead.
    const bool scriptOnStandardInput = options.script == "-" || standardInputIsPiped();
    RunMode mode;
    mode.conformance = conformance;
    mode.doctor = doctor;
    mode.demonstration = options.simulate && commandsFromStandardInput && !scriptOnStandardInput;
    mode.prompt = commandsFromStandardInput && !mode.demonstration && isatty(STDIN_FILENO);
    for (const std::string& warning : ineffectiveOptions(options, mode))
        std::cerr << "x2host: warning: " << warning << "\n";
    // Only provisional for a simulated run: the simulator's folder is known once it has started,
    // and its settings file then takes over unless one was named.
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
        // Every simulated session starts from an aligned mount that slews briskly; the simulator
        // takes the last of repeated options, so --sim-arg can change that.
        std::vector<std::string> simulatorArguments = {"--aligned", "yes", "--slew-rate", conformance ? "20" : "15"};
        simulatorArguments.insert(simulatorArguments.end(), options.simulatorArguments.begin(),
                                  options.simulatorArguments.end());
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
    // The built-in demonstration site applies only when none of latitude, longitude and zone is on
    // the command line. An elevation option does not prevent it, and values in the settings file
    // still override it.
    const Site site = siteFrom(options, settingsFile,
                               options.simulate && !options.latitude && !options.eastLongitude && !options.timeZone);

    Finding factory{true, ""};
    const auto createAndDeleteTwice = [&]
    {
        std::ostringstream ignored;
        std::string why;
        // The second time with the next instance index, as the host numbers a second device of a kind.
        Options instanceOptions = options;
        // Each pass builds its own Session and destroys it at the closing brace, before the next
        // one starts. From instance index 0 that makes 0 and then 1; the copy of the options keeps
        // the real session's index unchanged.
        for (int time = 0; time < 2; ++time, ++instanceOptions.instance)
        {
            Session apart(instanceOptions, ignored);
            if (!apart.start(plugin, site, settingsFile, uiFolders, why))
                return Finding{false, "instance " + std::to_string(instanceOptions.instance) + ": " + why};
        }
        return Finding{true, "created and deleted twice, with instance index " + std::to_string(options.instance) +
                                 " and " + std::to_string(options.instance + 1)};
    };
    // Tried before the real session exists, and only for conform. If it returns false the run ends
    // here; otherwise the finding is handed to the session below.
    if (conformance && !factoryAnswersApart(plugin, createAndDeleteTwice, options, factory, std::cout))
    {
        if (options.simulate)
            simulator.stop();
        return exitFailed;
    }
    // The block ends the session before the simulator is stopped, so the driver still has its
    // device at the other end while it is being deleted.
    bool worked = false;
    {
        Session session(options, std::cout, options.simulate ? &simulator : nullptr);
        if (!session.start(plugin, site, settingsFile, uiFolders, error))
        {
            std::cerr << "x2host: " << error << "\n";
            return exitFailed;
        }
        session.factoryFoundApart(factory);
        // A simulated run always uses the simulator's link, even if a port was named as well. With
        // neither, no port command is sent.
        const std::optional<std::string> port = options.simulate ? simulator.linkPath() : options.port;
        // conform reports a plug-in that cannot be told a port instead of stopping here.
        if (port && (session.namesPort() || !conformance) && !session.run({"port", *port}))
            return exitFailed;
        // The first source that applies wins, so commands on the command line take precedence over
        // a script. They are echoed only in a simulated run.
        if (mode.demonstration)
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
            worked = runScript(session, script, options.keepGoing);
        }
        else if (mode.prompt)
        {
            Prompt prompt("x2host> ");
            worked = runLines(
                session, [&](std::string& line) { return prompt.read(line); }, true, false, false);
        }
        else
        {
            // Set by the first line read, even a blank one. It is needed because runLines returns
            // true for empty input, just as it does for a script that worked.
            bool gaveLine = false;
            worked = runLines(
                session, [&](std::string& line) { return std::getline(std::cin, line) && (gaveLine = true); }, false,
                true, options.keepGoing);
            // An empty pipe is no session of the user's: the simulated one shows what the plug-in does.
            if (options.simulate && options.script.empty() && !gaveLine && !stop_signals::endRequested())
            {
                std::cout << "no commands on standard input: the demonstration\n";
                worked = runCommands(session, demonstrationSession(), true, false);
            }
        }
    }
    if (options.simulate)
        simulator.stop();
    // A stop signal overrides the session's own result. The status follows the shell's convention
    // of 128 plus the signal number, so SIGINT, number 2, gives 130.
    if (stop_signals::endRequested())
    {
        std::cout << "stopped by signal " << stop_signals::endRequested() << "\n";
        return 128 + stop_signals::endRequested();
    }
    return worked ? 0 : exitFailed;
}
