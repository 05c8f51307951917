#include "conform/conformance.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "asymmetricalequatorialinterface.h"
#include "asymmetricalequatorialinterface2.h"
#include "beyondthepoleinterface.h"
#include "licensedinterfaces/basiciniutilinterface.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/driverinfointerface.h"
#include "licensedinterfaces/driverrootinterface.h"
#include "licensedinterfaces/driverslewstoparkpositioninterface.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/hardwaremodeloverride.h"
#include "licensedinterfaces/multiconnectiondeviceinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/linkinterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/mutexinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/serxinterface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"
#include "licensedinterfaces/tickcountinterface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "linkfromuithreadinterface.h"
#include "mounttypeinterface.h"
#include "openloopmoveinterface.h"
#include "options.h"
#include "plugin_library.h"
#include "sdk_identifiers.h"
#include "simulator.h"
#include "slewtointerface.h"
#include "symmetricalequatorialinterface.h"
#include "syncmountinterface.h"
#include "text.h"
#include "trackingratesinterface.h"

namespace conform
{
namespace
{
// A risky call that has not returned by then counts as hung.
constexpr double isolatedCheckLimitSeconds = 20;

const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
volatile std::sig_atomic_t crashSignal = 0;
pid_t runningProcess = 0;

// The crashed thread never goes back into the code that crashed: it waits here while the watching
// thread writes the report. A copy of the process made to run a check apart crashes as it would
// without the handler, so that the check is told a crash.
extern "C" void holdCrashedThread(int signalNumber)
{
    if (getpid() != runningProcess)
    {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    crashSignal = signalNumber;
    for (;;)
        pause();
}

// A stack of its own for the crash handler on the thread that holds it, so that a plug-in that
// overflows its stack is caught too.
class HandlerStack
{
public:
    HandlerStack() : memory(SIGSTKSZ < 65536 ? 65536 : SIGSTKSZ)
    {
        stack_t stack = {};
        stack.ss_sp = memory.data();
        stack.ss_size = memory.size();
        sigaltstack(&stack, nullptr);
    }
    ~HandlerStack()
    {
        stack_t none = {};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    }
    HandlerStack(const HandlerStack&) = delete;
    HandlerStack& operator=(const HandlerStack&) = delete;

private:
    std::vector<char> memory;
};

const char* const categoryOrder[] = {
    "probe",
    "link",
    "position",
    "goto",
    "sync",
    "tracking",
    "open-loop moves",
    "park and unpark",
    "limits and pier side",
    "GPS",
    "hardware model override",
    "shared device",
    "settings dialog",
    "bad arguments",
    "timing",
};
} // namespace

std::string shortName(const std::string& identifier)
{
    const std::string path = identifier.substr(0, identifier.find('/'));
    return path.substr(path.rfind('.') + 1);
}

std::string fixed(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

std::string codeText(int code)
{
    return code == SB_OK ? "0" : describeResult(code).substr(0, describeResult(code).find(':'));
}

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double wrapHours(double hours)
{
    return std::fmod(std::fmod(hours, 24.0) + 24.0, 24.0);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Conformance::Conformance(const ConformTarget& target, const Options& options, Deviations& deviations)
    : driver(*target.driver), library(*target.library), facade(*target.facade), simulator(target.simulator),
      port(target.port), options(options), deviations(deviations), motion(target.simulator || options.allowMotion),
      factory(target.factory)
{
}

void Conformance::result(const std::string& name, bool passed, const std::string& reason, bool broken)
{
    add(name, passed ? Outcome::pass : Outcome::fail, reason, broken);
}

void Conformance::notApplicable(const std::string& name, const std::string& reason)
{
    add(name, Outcome::notApplicable, reason, false);
}

void Conformance::add(const std::string& name, Outcome outcome, const std::string& reason, bool broken)
{
    CheckResult& check = report.add(category, name, outcome, reason, broken);
    const FindingKind kind = findingKind(name);
    check.severity = kind.severity;
    check.basis = kind.basis;
    // Refusing a bad argument is advice; moving the mount, crashing or hanging on it is not.
    if (broken && kind.severity == Severity::issue)
    {
        check.severity = Severity::error;
        check.basis = "the mount moved, or the plug-in crashed or hung, on a call the host may make";
    }
}

void Conformance::sdkDefault(const std::string& name, const std::string& answer)
{
    notApplicable(name, "the SDK's default answer, nothing of the plug-in's own to check (" + answer + ")");
}

void Conformance::notOffered(const std::string& name, const char* interfaceName)
{
    notApplicable(name, std::string(interfaceName) + " is not offered");
}

bool Conformance::needsMotion(const std::string& name, const char* what)
{
    if (motion && found.parked && !unparkInterface)
    {
        notApplicable(name, std::string(what) + ", but the mount was found parked and UnparkInterface is not offered "
                                                "to unpark it");
        return false;
    }
    if (motion)
        return true;
    notApplicable(name, std::string(what) + " (only with --allow-motion on a real port)");
    return false;
}

std::vector<std::string> Conformance::answeredInterfaces(const std::string& operation)
{
    std::vector<std::string> names;
    for (const char* identifier : kSdkIdentifiers)
    {
        void* found = nullptr;
        timed(operation, fast, [&] { return driver.queryAbstraction(identifier, &found); });
        if (found)
            names.push_back(shortName(identifier));
    }
    return names;
}

int Conformance::establishLink(const std::string& operation, TimingClass allowed)
{
    return timed(operation, allowed,
                 [&]
                 {
                     if (linkFromUIThread)
                         return driver.establishLink();
                     int code = ERR_CMDFAILED;
                     std::thread worker(
                         [&]
                         {
                             const HandlerStack stack;
                             code = driver.establishLink();
                         });
                     worker.join();
                     return code;
                 });
}

bool Conformance::status(SimulatorStatus& read)
{
    std::string answer, error;
    if (!simulator || !simulator->control("status", answer, error))
        return false;
    read = SimulatorStatus(answer);
    return true;
}

bool Conformance::simulatorSays(const std::string& line)
{
    std::string answer, error;
    return simulator && simulator->control(line, answer, error) && answer == "OK";
}

bool Conformance::position(Position& where, std::string& why)
{
    const int code = timed("raDec", standard, [&] { return driver.raDec(where.ra, where.dec); });
    if (code != SB_OK)
        why = "raDec answered " + codeText(code);
    return code == SB_OK;
}

bool Conformance::waitUntilComplete(const std::string& operation, const std::function<int(bool&)>& poll,
                                    std::string& why)
{
    const auto start = Clock::now();
    for (;;)
    {
        bool complete = false;
        const int code = timed(operation, standard, [&] { return poll(complete); });
        if (code != SB_OK)
        {
            why = operation + " answered " + codeText(code);
            return false;
        }
        if (complete)
            return true;
        if (secondsSince(start) > options.timeoutSeconds)
        {
            why = "not complete after " + fixed(options.timeoutSeconds, 0) + " s (see --timeout)";
            return false;
        }
        sleepSeconds(0.2);
    }
}

void Conformance::isolated(const std::string& name, const std::function<Finding()>& check)
{
    const Finding finding = runApart(check, isolatedCheckLimitSeconds);
    result(name, finding.passed, finding.reason, finding.broken);
}

void Conformance::callStarts(const std::string& operation)
{
    // A check run apart is a copy of this process without the watching thread, which may have held the lock.
    if (getpid() != watch.process)
        return;
    std::lock_guard<std::mutex> lock(watch.mutex);
    watch.operation = operation;
    watch.category = category;
    watch.since = Clock::now();
    watch.active = true;
}

void Conformance::callEnds()
{
    if (getpid() != watch.process)
        return;
    std::lock_guard<std::mutex> lock(watch.mutex);
    watch.active = false;
}

void Conformance::watchForHangs(Clock::time_point start)
{
    std::unique_lock<std::mutex> lock(watch.mutex);
    while (!watch.stop)
    {
        watch.wake.wait_for(lock, std::chrono::milliseconds(200));
        if (watch.stop)
            break;
        if (crashSignal != 0)
            endRun(start, crashCheck,
                   (watch.active ? watch.operation + " crashed: " : "crashed outside a call of the run: ") +
                       std::string(strsignal(crashSignal)) + "; the run ends here");
        if (watch.active && secondsSince(watch.since) > options.timeoutSeconds)
            endRun(start, hangCheck,
                   watch.operation + " did not return within " + fixed(options.timeoutSeconds, 0) +
                       " s (see --timeout); the run ends here");
    }
}

void Conformance::endRun(Clock::time_point start, const char* check, const std::string& reason)
{
    // The run's thread is held in the plug-in, or in the crash handler, and touches the report no
    // more: finish it from here.
    ConformReport ended = report;
    CheckResult& failed = ended.add(watch.category, check, Outcome::fail, reason, true);
    const FindingKind kind = findingKind(check);
    failed.severity = kind.severity;
    failed.basis = kind.basis;
    finish(ended);
    ended.seconds = secondsSince(start);
    if (onRunEnded)
        onRunEnded(ended);
    if (simulator)
        simulator->stop();
    std::_Exit(1);
}

void Conformance::stopWatching()
{
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        watch.stop = true;
    }
    watch.wake.notify_all();
    if (watcher.joinable())
        watcher.join();
}

void Conformance::noteChanged(const std::string& what)
{
    if (std::find(report.changed.begin(), report.changed.end(), what) == report.changed.end())
        report.changed.push_back(what);
}

void Conformance::noteRestored(const std::string& what)
{
    report.restored.push_back(what);
}

void Conformance::linkedChecks()
{
    takeFound();
    if (found.parked && motion && !simulator)
        unparkQuietly();
    positionChecks();
    gotoChecks();
    syncChecks();
    trackingChecks();
    moveChecks();
    parkChecks();
    limitChecks();
    gpsChecks();
    modelOverrideChecks();
    sharedDeviceChecks();
    dialogChecks(true);
    badArguments();
    restore();
    watched("terminateLink", [&] { return driver.terminateLink(); });
}

void Conformance::notRunWithoutLink(const std::string& why)
{
    // A category of an interface not offered says so, as it would with a link.
    struct Category
    {
        const char* name;
        bool offered;
        const char* check;
        const char* interfaceName;
    };
    const Category categories[] = {
        {"position", true, "", ""},
        {"goto", slewTo != nullptr, "goto", "SlewToInterface"},
        {"sync", syncMount != nullptr, "sync", "SyncMountInterface"},
        {"tracking", trackingRates != nullptr, "tracking", "TrackingRatesInterface"},
        {"open-loop moves", openLoopMove != nullptr, "open-loop moves", "OpenLoopMoveInterface"},
        {"park and unpark", parkInterface || unparkInterface, "park and unpark", "ParkInterface or UnparkInterface"},
        {"limits and pier side", true, "", ""},
        {"GPS", gps != nullptr, "GPS", "GPSInterface"},
        {"hardware model override", modelOverride != nullptr, "hardware model override",
         "HardwareModelOverrideInterface"},
        {"shared device", multiConnection != nullptr, "shared device", "MultiConnectionDeviceInterface"},
        {"settings dialog", settingsDialog != nullptr, "opens", "ModalSettingsDialogInterface"},
        {"bad arguments", true, "", ""},
    };
    for (const Category& linked : categories)
    {
        category = linked.name;
        if (linked.offered)
            notApplicable("checks with a link", "not run: " + why);
        else
            notOffered(linked.check, linked.interfaceName);
    }
}

ConformReport Conformance::run()
{
    const auto start = Clock::now();
    watcher = std::thread([this, start] { watchForHangs(start); });
    runningProcess = getpid();
    const HandlerStack stack;
    struct sigaction hold = {};
    hold.sa_handler = holdCrashedThread;
    hold.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (const int signalNumber : fatalSignals)
        sigaction(signalNumber, &hold, nullptr);
    report.plugin = library.path();
    report.motionAllowed = motion;
    report.strict = options.strict;
    probe();
    if (serialParams && !simulator && !options.port)
        report.motionAllowed = false;
    HostString port;
    if (serialParams)
        watched("portName", [&] { serialParams->portName(port); });
    report.controller = !serialParams  ? "the plug-in's own (it offers no SerialPortParams2Interface to name a port)"
                        : simulator    ? "simulator on " + port.str()
                        : options.port ? port.str()
                                       : "none";
    report.information.push_back(
        {"link thread", linkFromUIThread ? "establishLink from the main thread, as LinkFromUIThreadInterface asks"
                                         : "establishLink from a worker thread, as the application calls it"});
    abortable = timed("isEstablishLinkAbortable", fast, [&] { return driver.isEstablishLinkAbortable(); });
    report.information.push_back({"link abort", abortable
                                                    ? "establishLink says it can be aborted"
                                                    : "establishLink says it cannot be aborted (the SDK's default)"});
    notLinked();
    dialogChecks(false);
    unopenablePort();
    // A plug-in that is told its port needs a device on it: the simulator, or one named.
    if (serialParams && !simulator && !options.port)
    {
        report.noDevice = "needs a device: give --port (the checks that need one did not run)";
        notRunWithoutLink("needs a device");
    }
    else if (link())
        linkedChecks();
    else
        notRunWithoutLink("the link failed");
    stopWatching();
    for (const int signalNumber : fatalSignals)
        std::signal(signalNumber, SIG_DFL);
    finish(report);
    report.seconds = secondsSince(start);
    return report;
}

void Conformance::finish(ConformReport& finished)
{
    finished.addTimingChecks();
    for (CheckResult& check : finished.checks)
        if (check.outcome == Outcome::fail && !check.broken)
            if (const std::string* declared = deviations.reasonFor(check.name))
            {
                check.outcome = Outcome::notApplicable;
                check.excused = true;
                check.reason = *declared + " (" + check.reason + ")";
            }
    if (!options.deviationsFile.empty())
    {
        std::string unapplied;
        for (const std::string& name : deviations.unapplied())
            unapplied += (unapplied.empty() ? "; not applied: " : ", ") + name;
        finished.information.push_back(
            {"deviations", options.deviationsFile + ": " + std::to_string(deviations.size()) + " declared, " +
                               std::to_string(deviations.size() - deviations.unapplied().size()) + " applied" +
                               unapplied});
    }
    std::stable_sort(finished.checks.begin(), finished.checks.end(),
                     [](const CheckResult& a, const CheckResult& b)
                     {
                         auto rank = [](const std::string& name) {
                             return std::find(std::begin(categoryOrder), std::end(categoryOrder), name) -
                                    std::begin(categoryOrder);
                         };
                         return rank(a.category) < rank(b.category);
                     });
}
} // namespace conform

namespace
{
bool openJson(const Options& options, std::ofstream& json, std::ostream& out)
{
    if (options.jsonReport.empty())
        return true;
    json.open(options.jsonReport);
    if (!json)
        out << "error: cannot write the JSON report to " << options.jsonReport << "\n";
    return static_cast<bool>(json);
}

bool writeReport(const ConformReport& report, const Options& options, std::ofstream& json, std::ostream& out)
{
    out << "\n" << renderText(report);
    if (json.is_open())
    {
        json << renderJson(report);
        if (!json.flush())
        {
            out << "error: cannot write the JSON report to " << options.jsonReport << "\n";
            return false;
        }
        out << "JSON report in " << options.jsonReport << "\n";
    }
    return report.passed();
}
} // namespace

bool factoryAnswersApart(const std::string& plugin, const std::function<Finding()>& createAndDelete,
                         const Options& options, Finding& finding, std::ostream& out)
{
    const auto start = conform::Clock::now();
    finding = runApart(createAndDelete, options.timeoutSeconds);
    if (!finding.broken)
        return true;
    ConformReport report;
    report.seconds = conform::secondsSince(start);
    report.plugin = plugin;
    report.strict = options.strict;
    report.controller = "none: the driver could not be created";
    CheckResult& check = report.add("probe", conform::factoryCheck, Outcome::fail, finding.reason, true);
    const conform::FindingKind kind = conform::findingKind(check.name);
    check.severity = kind.severity;
    check.basis = kind.basis;
    std::ofstream json;
    if (openJson(options, json, out))
        writeReport(report, options, json, out);
    return false;
}

bool runConformance(const ConformTarget& target, const Options& options, std::ostream& out)
{
    Deviations deviations;
    std::string error;
    if (!options.deviationsFile.empty() && !deviations.load(options.deviationsFile, error))
    {
        out << "error: " << error << "\n";
        return false;
    }
    // Opened first, so that a report that cannot be written is known before the run.
    std::ofstream json;
    if (!openJson(options, json, out))
        return false;
    out << "conformance run: every category takes a few seconds; the plug-in's log goes to standard error\n";
    conform::Conformance conformance(target, options, deviations);
    conformance.onRunEnded = [&](const ConformReport& report) { writeReport(report, options, json, out); };
    return writeReport(conformance.run(), options, json, out);
}
