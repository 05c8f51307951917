#ifndef X2HOST_OPTIONS_H
#define X2HOST_OPTIONS_H

#include <optional>
#include <set>
#include <string>
#include <vector>

struct Options
{
    std::string plugin;
    std::string selection = "VORK German Equatorial Mount";
    int instance = 0;
    std::optional<std::string> port;
    std::string settingsFile;
    std::vector<std::string> uiFolders;
    std::optional<double> latitude;
    std::optional<double> eastLongitude;
    std::optional<double> timeZone;
    std::optional<double> elevation;
    std::string script;
    bool trace = false;
    // Where the trace goes instead of standard error (x2host doctor: instead of a file it names).
    std::string traceFile;
    // The computer's time for this run, fixed, in seconds since 1970 UTC (to replay a doctor trace).
    std::optional<double> now;
    bool keepGoing = false;
    double timeoutSeconds = 120;
    bool simulate = false;
    std::string vorksim;
    std::vector<std::string> simulatorArguments;
    std::string simulatorLog;
    bool help = false;
    bool version = false;
    // x2host conform: where the JSON report goes, "sim" or a port, and whether a real mount may move.
    std::string jsonReport;
    std::string controller = "sim";
    bool allowMotion = false;
    // x2host conform: the plug-in's declared deviations, "check name: reason" a line.
    std::string deviationsFile;
    // x2host conform: failed warnings fail the run too.
    bool strict = false;
    // x2host conform: the checks or categories to run, and those to leave out (names as the report gives them).
    std::vector<std::string> onlyChecks;
    std::vector<std::string> skippedChecks;
    // A hardware list whose first model is the selection text when --select is not given.
    std::string mountList;
    // The commands given on the command line, split at ";".
    std::vector<std::vector<std::string>> commands;
    // The names of the options given, "--port" for "--port=x" too.
    std::set<std::string> given;
};

// How this run goes, as main() decides it from the options and standard input.
struct RunMode
{
    bool conformance = false;
    bool doctor = false;
    bool demonstration = false;
    bool prompt = false;
};

// "--json has no effect: ..." for each option given that this run does not use.
std::vector<std::string> ineffectiveOptions(const Options& options, const RunMode& mode);

bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);
std::string usage();

#endif
