#ifndef X2HOST_CONFORM_CONFORM_REPORT_H
#define X2HOST_CONFORM_CONFORM_REPORT_H

#include <string>
#include <utility>
#include <vector>

// What a conformance run found, and how it is written out.

enum class Outcome
{
    pass,
    fail,
    notApplicable
};

// The kind of finding a check makes: a breach of a sentence of the SDK or of its calling contract,
// an answer the SDK allows but that a host could really meet to the user's harm, or a matter on
// which the SDK is silent.
enum class Severity
{
    error,
    warning,
    note
};

// How long a call took: fast up to 0.1 s, standard up to 1 s, extended beyond.
enum class TimingClass
{
    fast,
    standard,
    extended
};

TimingClass classify(double seconds);
const char* outcomeName(Outcome outcome);
const char* timingClassName(TimingClass timingClass);
const char* severityName(Severity severity);

struct CheckResult
{
    std::string category;
    std::string name;
    Outcome outcome = Outcome::pass;
    std::string reason;
    Severity severity = Severity::error;
    // Why the check makes that kind of finding.
    std::string basis;
    // A crash, a hang or a mount that moves: no declared deviation excuses it.
    bool broken = false;
    // A failure that the plug-in's declared deviations turned into "not applicable".
    bool excused = false;
};

// Every call of one operation, against the class it is allowed.
struct CallTiming
{
    std::string operation;
    TimingClass allowed = TimingClass::fast;
    int calls = 0;
    double longest = 0;
    double total = 0;
};

using Labelled = std::vector<std::pair<std::string, std::string>>;

struct ConformReport
{
    std::string plugin;
    std::string controller;
    bool motionAllowed = false;
    // Failed warnings fail the run too.
    bool strict = false;
    // Why the checks that need a device did not run, said once at the top.
    std::string noDevice;
    // Whether the link came up at all, and why the checks of a linked mount did not run.
    bool linked = false;
    std::string linkFailure;
    std::vector<std::string> interfacesBeforeLink;
    std::vector<std::string> interfacesAfterLink;
    Labelled information;
    Labelled serialPort;
    std::vector<CheckResult> checks;
    std::vector<CallTiming> timings;
    // The mount as found, what the run changed on it, what it put back as it was found (read back
    // so), and what it tried to put back but still differs.
    std::string found;
    std::vector<std::string> changed;
    std::vector<std::string> restored;
    std::vector<std::string> differs;
    double seconds = 0;

    CheckResult& add(const std::string& category, const std::string& name, Outcome outcome, const std::string& reason,
                     bool broken = false);
    void add(const CheckResult& check) { checks.push_back(check); }
    void recordCall(const std::string& operation, TimingClass allowed, double seconds);
    // One check per timed operation: its longest call within its allowed class.
    void addTimingChecks();
    int count(Outcome outcome) const;
    int failures(Severity severity) const;
    // No failed error (and, when strict, no failed warning).
    bool passed() const { return failures(Severity::error) == 0 && (!strict || failures(Severity::warning) == 0); }
};

std::string renderText(const ConformReport& report);
std::string renderJson(const ConformReport& report);
std::string jsonString(const std::string& text);

#endif
