/*
 * Turns the command line into an Options record and tells which of the given options a run will
 * not use. parseOptions looks each leading word up in two tables: flags, which set a bool through
 * a pointer to member, and valued options, whose setter parses and stores the text. The remaining
 * words are joined to one line and split into commands. Accepted names are collected in
 * Options::given, and ineffectiveOptions later compares that set with the run mode. Parsing ends
 * at the first error.
 */
#include "options.h"

#include <cstdio>
#include <functional>
#include <map>

#include "astro.h"
#include "text.h"

namespace
{
using Setter = std::function<bool(const std::string&, Options&)>;

// "2026-12-24T13:05:07Z", seconds with a fraction allowed, as UTC.
bool parseUtc(const std::string& text, double& unixSeconds)
{
    astro::CivilTime time{};
    // %n stores the number of characters read so far and is not counted in sscanf's result, so the
    // six fields give 6.
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &time.year, &time.month, &time.day, &time.hour,
                    &time.minute, &time.second, &consumed) != 6 ||
        time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23 || time.minute > 59 ||
        time.second < 0 || time.second >= 60)
        return false;
    // After the seconds only nothing or a single Z may follow, and both mean UTC. For
    // "2026-12-24T13:05:07Z" consumed is 19 and the rest is "Z"; an offset such as "+01:00" is
    // refused, not ignored.
    const std::string rest = text.substr(static_cast<std::size_t>(consumed));
    if (!rest.empty() && rest != "Z")
        return false;
    unixSeconds = astro::unixSecondsFromCivilUtc(time);
    return true;
}

// The sign is tested after parseNumber was given value to fill, so on false value may already have
// changed. The caller must then give up, as parseOptions does. Zero is refused too.
bool positiveNumber(const std::string& text, double& value)
{
    return parseNumber(text, value) && value > 0;
}

// The options that take a value, each with a setter that stores the text and returns false to
// refuse it. The table is built at the first call and then shared; the setters keep no state of
// their own.
const std::map<std::string, Setter>& valueOptions()
{
    // Setters of the form !(o.plugin = v).empty() assign first and test afterwards, so "--plugin="
    // is refused although the member is already overwritten. --select ends in ", true" because an
    // empty selection text is allowed.
    static const std::map<std::string, Setter> table = {
        {"--plugin", [](const std::string& v, Options& o) { return !(o.plugin = v).empty(); }},
        {"--select", [](const std::string& v, Options& o) { return (o.selection = v), true; }},
        {"--instance", [](const std::string& v, Options& o) { return parseInteger(v, o.instance); }},
        {"--port", [](const std::string& v, Options& o) { return !(o.port = v)->empty(); }},
        {"--settings", [](const std::string& v, Options& o) { return !(o.settingsFile = v).empty(); }},
        {"--ui-dir",
         [](const std::string& v, Options& o)
         {
             // Appends, so a repeated --ui-dir adds a folder, while repeating a single-valued
             // option such as --plugin replaces the earlier value.
             o.uiFolders.push_back(v);
             return !v.empty();
         }},
        {"--latitude",
         [](const std::string& v, Options& o)
         {
             // Parsed into a local, so that the optional stays unset when the text is bad. The
             // comma expression is true after the assignment whatever the number, so a latitude of
             // 0 is accepted.
             double deg;
             return parseLatitude(v, deg) && (o.latitude = deg, true);
         }},
        {"--longitude",
         [](const std::string& v, Options& o)
         {
             double deg;
             return parseEastLongitude(v, deg) && (o.eastLongitude = deg, true);
         }},
        {"--timezone",
         [](const std::string& v, Options& o)
         {
             double hours;
             // Both ends are allowed: -14 and 14 pass, 14.5 is refused and leaves timeZone unset.
             return parseNumber(v, hours) && hours >= -14 && hours <= 14 && (o.timeZone = hours, true);
         }},
        {"--elevation",
         [](const std::string& v, Options& o)
         {
             double metres;
             // No range is checked here, so this setter does not refuse a site below sea level.
             return parseNumber(v, metres) && (o.elevation = metres, true);
         }},
        {"--script", [](const std::string& v, Options& o) { return !(o.script = v).empty(); }},
        {"--timeout", [](const std::string& v, Options& o) { return positiveNumber(v, o.timeoutSeconds); }},
        {"--vorksim", [](const std::string& v, Options& o) { return !(o.vorksim = v).empty(); }},
        {"--sim-arg",
         [](const std::string& v, Options& o)
         {
             // Takes any text, even an empty one, unlike the folder and check lists, which refuse
             // an empty entry.
             o.simulatorArguments.push_back(v);
             return true;
         }},
        {"--sim-log", [](const std::string& v, Options& o) { return !(o.simulatorLog = v).empty(); }},
        {"--json", [](const std::string& v, Options& o) { return !(o.jsonReport = v).empty(); }},
        {"--trace-file", [](const std::string& v, Options& o) { return !(o.traceFile = v).empty(); }},
        {"--now",
         [](const std::string& v, Options& o)
         {
             double seconds;
             return parseUtc(v, seconds) && (o.now = seconds, true);
         }},
        {"--controller", [](const std::string& v, Options& o) { return !(o.controller = v).empty(); }},
        {"--deviations", [](const std::string& v, Options& o) { return !(o.deviationsFile = v).empty(); }},
        {"--only",
         [](const std::string& v, Options& o)
         {
             // Only an empty name is refused here; whether a check or category of that name exists
             // is not looked up.
             o.onlyChecks.push_back(v);
             return !v.empty();
         }},
        {"--skip",
         [](const std::string& v, Options& o)
         {
             o.skippedChecks.push_back(v);
             return !v.empty();
         }},
        {"--mountlist", [](const std::string& v, Options& o) { return !(o.mountList = v).empty(); }},
    };
    return table;
}

// Maps a flag to the bool it sets, so a new long flag needs only a member in Options and a row
// here. Another short one would also need the test in parseOptions changed, which lets no
// single-dash word but -h through.
const std::map<std::string, bool Options::*>& flagOptions()
{
    static const std::map<std::string, bool Options::*> table = {
        {"--trace", &Options::trace},
        {"--keep-going", &Options::keepGoing},
        {"--simulate", &Options::simulate},
        {"--allow-motion", &Options::allowMotion},
        {"--strict", &Options::strict},
        {"--help", &Options::help},
        {"-h", &Options::help},
        {"--version", &Options::version},
    };
    return table;
}
} // namespace

// Options must come before the commands: in "connect --trace" the loop ends at connect, and
// --trace becomes a command word. On false, error holds the reason and options may hold the values
// read up to that point.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error)
{
    std::string commandLine;
    std::size_t i = 0;
    for (; i < arguments.size(); ++i)
    {
        std::string name = arguments[i];
        if (name == "--")
        {
            // Steps over the "--" itself, so that the words after it are commands even when they
            // begin with dashes.
            ++i;
            break;
        }
        // An option begins with two dashes or is exactly -h. A lone "-" or a word such as "-5"
        // therefore ends the options and starts the commands, and is not reported as an unknown
        // option.
        if (name.size() < 2 || name[0] != '-' || (name[1] != '-' && name != "-h"))
            break;
        std::optional<std::string> inlineValue;
        if (const std::size_t equals = name.find('='); equals != std::string::npos)
        {
            // Only the first "=" splits, so "--sim-arg=--rate=5" gives the name --sim-arg and the
            // value "--rate=5". The value has to be cut out before name is shortened.
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (const auto flag = flagOptions().find(name); flag != flagOptions().end())
        {
            // An inline value is refused even if it is empty or says "yes": a flag can only be
            // switched on.
            if (inlineValue)
            {
                error = name + " takes no value";
                return false;
            }
            options.*(flag->second) = true;
            options.given.insert(name);
            continue;
        }
        const auto setter = valueOptions().find(name);
        if (setter == valueOptions().end())
        {
            error = "unknown option " + name + " (see --help)";
            return false;
        }
        // i + 1 is where the value would stand, and an option that is the last word has none. An
        // empty inline value counts as present and is left to the setter, so "--select=" passes
        // and "--port=" does not.
        if (!inlineValue && i + 1 == arguments.size())
        {
            error = name + " needs a value";
            return false;
        }
        // The next word is the value whatever it looks like, so "--timezone -5" works, and "--port
        // --trace" takes "--trace" as the port. The ++i consumes it, so the loop does not read it
        // again as an option.
        const std::string value = inlineValue ? *inlineValue : arguments[++i];
        if (!setter->second(value, options))
        {
            error = "bad value for " + name + ": \"" + value + "\"";
            return false;
        }
        // Recorded only once the setter has accepted the value, and without "=value", because
        // ineffectiveOptions looks up the bare name.
        options.given.insert(name);
    }
    // The words are read as one command line, so "connect; position" and connect ";" position both work.
    for (; i < arguments.size(); ++i)
        commandLine += " " + arguments[i];
    if (!splitCommands(commandLine, options.commands, error))
        return false;
    // Tested after the split, so it is the commands found that clash with --script, not the mere
    // presence of further words.
    if (!options.script.empty() && !options.commands.empty())
    {
        error = "give either --script or commands, not both";
        return false;
    }
    return true;
}

// Each rule's condition is worked out for this run, and a rule gives a warning only if its option
// was also given. Defaults therefore never warn. An option may have several rows, each with its
// own reason.
std::vector<std::string> ineffectiveOptions(const Options& options, const RunMode& mode)
{
    // Uses options.simulate as it stands at the call, so a caller that turns the simulator on by
    // other means than --simulate must set it beforehand.
    const bool realConformance = mode.conformance && !options.simulate;
    const struct
    {
        const char* name;
        bool unused;
        const char* reason;
    } rules[] = {
        {"--vorksim", !options.simulate, "without --simulate"},
        {"--sim-arg", !options.simulate, "without --simulate"},
        {"--sim-log", !options.simulate, "without --simulate"},
        {"--port", options.simulate, "with the simulator: the plug-in gets the simulator's line"},
        {"--port", mode.conformance && options.given.count("--controller") > 0,
         "in conform: --controller names the port"},
        {"--json", !mode.conformance && !mode.doctor, "outside conform and doctor"},
        {"--now", !mode.doctor, "outside doctor"},
        {"--controller", !mode.conformance, "outside conform"},
        {"--strict", !mode.conformance, "outside conform"},
        {"--only", !mode.conformance, "outside conform"},
        {"--skip", !mode.conformance, "outside conform"},
        {"--mountlist", options.given.count("--select") > 0, "with --select, which names the selection text"},
        {"--allow-motion", !realConformance, "outside conform on a real port (the simulator may always move)"},
        {"--keep-going", mode.conformance, "in conform, which runs every check anyway"},
        {"--keep-going", mode.demonstration, "in the demonstration, which stops at the first failure"},
        {"--keep-going", mode.prompt, "at the prompt, which always goes on"},
    };
    std::vector<std::string> warnings;
    // Warnings come in the order of the table, not in the order typed. Every row is tried: in
    // conform with --port, --controller and --simulate, both --port rows hold and give two
    // warnings.
    for (const auto& rule : rules)
        if (rule.unused && options.given.count(rule.name))
            warnings.push_back(std::string(rule.name) + " has no effect " + rule.reason);
    return warnings;
}

std::string usage()
{
    // A raw string, so the line breaks and columns here are the output. It is not built from the
    // option tables: a new option or a changed default has to be entered here as well.
    return R"(Usage: x2host [OPTIONS] [COMMAND [ARGS...] [; COMMAND ...]]

Loads an X2 mount plug-in and drives it like the host application would.
Without commands it reads commands from standard input (a prompt on a terminal).

Options:
  --plugin PATH       the plug-in library (default: libVORK.so of the build tree)
  --select TEXT       selection text given to the plug-in (default: the first model of --mountlist;
                      for the VORK plug-in without it "VORK German Equatorial Mount", for others "")
  --mountlist FILE    a hardware list ("mountlist NAME.txt") whose first model is the selection text
  --instance N        instance index (default 0)
  --port NAME         serial port, stored in the settings file (e.g. /dev/ttyUSB0)
  --settings FILE     settings file (default ~/.config/x2host/settings.ini)
  --ui-dir DIR        where to look for the dialog file after the plug-in's folder
  --latitude DEG      site latitude, north positive or with N/S (e.g. 42.3601N)
  --longitude DEG     site longitude, east positive or with E/W (e.g. 71.0589W)
  --timezone HOURS    site time zone, hours east of Greenwich (e.g. -5)
  --elevation M       site elevation in metres
  --script FILE       run the commands of FILE ("-" for standard input; piped input is read anyway)
  --keep-going        go on after a failed command
  --timeout SECONDS   limit for goto, park and unpark (default 120)
  --trace             print every byte on the line, with timestamps, to standard error
  --trace-file FILE   write that trace to FILE instead (doctor: instead of the file it names)
  --simulate          run against vorksim on an aligned mount (without commands: a demonstration)
  --vorksim PATH      the simulator program (default: found next to x2host)
  --sim-arg ARG       pass ARG to the simulator after "--aligned yes --slew-rate 15" (repeatable)
  --sim-log FILE      write the simulator's log to FILE
  --json FILE         conform, doctor: also write the report as JSON to FILE
  --now UTC           doctor: the computer's time, fixed (e.g. 2026-12-24T13:05:07Z, to replay a trace)
  --controller C      conform: "sim" (starts vorksim) or a serial port, like --simulate or --port;
                      without either, the VORK plug-in runs on the simulator and others on no device
  --allow-motion      conform on a real port: allow gotos, syncs, moves and park
  --strict            conform: failed warnings fail the run too, not only errors
  --only NAME         conform: run only this check or category, as the report names it (repeatable);
                      a check runs with the steps of its category before it, but only its rows are shown
  --skip NAME         conform: leave this check or category out (repeatable); a skipped category is not
                      run, a skipped check's rows are not shown (the steps of its category still run)
  --deviations FILE   conform: the plug-in's declared deviations ("check name: reason" a line)
  -h, --help          this text
  --version           the version of x2host

Commands:
  info                          plug-in, driver and controller information
  connect | disconnect          establish or end the link
  position                      right ascension, declination, hour angle, altitude and azimuth
  goto RA DEC                   slew and wait for the end (Ctrl-C aborts the slew)
  sync RA DEC                   sync the mount on a position
  abort                         stop any motion
  tracking                      show the tracking mode and rate offsets
  tracking on|off               sidereal tracking, or none
  tracking rates RA DEC         custom tracking with rate offsets (arcsec per second)
  park AZ ALT                   park and wait until parked
  unpark                        unpark and wait until done
  move N|S|E|W RATE SECONDS     open-loop move; RATE is an index or name from "rates"
  rates                         the open-loop move rates
  settings [BUTTON|on_EVENT ...]  run the settings dialog, deliver the events, show it
  port [NAME]                   show or set the serial port name
  wait SECONDS                  pause
  sim LINE                      (with --simulate) send LINE to the simulator's control socket
  conform                       conformance run of the plug-in, alone on the command line
  doctor                        read-only check of a VORK controller on the port, alone on the command line
  ports                         the serial ports present, and the one the plug-in opens
  help | quit

RA as 5.5832 or 05:34:59.5 or 5h34m59.5s; DEC as -12.5 or -12:30:00 or -12d30m00s or -12°30'00".
Exit status: 0 when every command worked, 1 when one failed (for conform: an error, or with --strict a
warning; for doctor: a row differs or failed), 2 for bad usage,
128 + the signal number when a signal ended the session.
)";
}
