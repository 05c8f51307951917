/*
 * Drives a plug-in through the conformance checks and gathers the findings into one report.
 * runConformance first settles the chosen names, the deviations file and the JSON file;
 * Conformance::run then probes the plug-in, checks it unlinked, links it and hands over to
 * linkedChecks. Meanwhile a second thread watches the call in progress, and on a hang or a crash
 * it completes a copy of the report and ends the process. Both ways out pass through finish, which
 * adds the timing rows, applies the deviations and sorts, and then through writeReport.
 */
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

// SIGABRT is among them because a failed assertion and an uncaught C++ exception both end in
// abort.
const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Written in the signal handler and read by the watching thread; 0 means no crash, as no signal
// has that number.
volatile std::sig_atomic_t crashSignal = 0;
// Set before the handlers are installed. A forked copy inherits the value but has another process
// id, which is how holdCrashedThread tells the two apart.
pid_t runningProcess = 0;

// The crashed thread never goes back into the code that crashed: it waits here while the watching
// thread writes the report. A copy of the process made to run a check apart crashes as it would
// without the handler, so that the check is told a crash.
extern "C" void holdCrashedThread(int signalNumber)
{
    if (getpid() != runningProcess)
    {
        // With the default action back, the raised signal ends the copy, at the latest when this
        // handler returns and the signal is no longer blocked. The parent then sees a death by
        // that very signal.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    // Stored before the wait, since this is all the watching thread learns of the crash. pause
    // returns after a handled signal, hence the endless loop.
    crashSignal = signalNumber;
    for (;;)
        pause();
}

// A stack of its own for the crash handler on the thread that holds it, so that a plug-in that
// overflows its stack is caught too.
class HandlerStack
{
public:
    // SIGSTKSZ may be as small as 8192, so 65536 is the least that is taken. sigaltstack concerns
    // the calling thread alone: the object has to be made, and destroyed, on the thread it
    // protects.
    HandlerStack() : memory(SIGSTKSZ < 65536 ? 65536 : SIGSTKSZ)
    {
        stack_t stack = {};
        stack.ss_sp = memory.data();
        stack.ss_size = memory.size();
        sigaltstack(&stack, nullptr);
    }
    // Members are destroyed after this body, so the stack is switched off before its memory is
    // freed.
    ~HandlerStack()
    {
        stack_t none = {};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    }
    // The destructor of a copy would switch off the stack that the first object still provides.
    HandlerStack(const HandlerStack&) = delete;
    HandlerStack& operator=(const HandlerStack&) = delete;

private:
    std::vector<char> memory;
};

} // namespace

// The part from the slash on is cut first because a version may hold a dot:
// a.b.SlewToInterface/1.0 becomes a.b.SlewToInterface, then SlewToInterface. Without a slash the
// whole text is kept, and without a dot rfind gives npos, which plus 1 is 0, so nothing is cut.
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

// Keeps what describeResult says up to its first colon, or all of it when there is none.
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

// driver, library and facade are dereferenced here and so must be set in the target; the simulator
// may be null. Motion is allowed on the simulator in any case, on a real controller only when the
// options allow it.
Conformance::Conformance(const ConformTarget& target, const Options& options, Deviations& deviations)
    : driver(*target.driver), library(*target.library), facade(*target.facade), simulator(target.simulator),
      port(target.port), options(options), deviations(deviations), selection(options.onlyChecks, options.skippedChecks),
      motion(target.simulator || options.allowMotion), factory(target.factory)
{
}

// Needs no Conformance, so that factoryAnswersApart can make its row before one exists, and endRun
// can pass the category of the watched call instead of the current one.
CheckResult declaredResult(const Row& row, CategoryId current, Outcome outcome, const std::string& reason, bool broken)
{
    const Check& declared = check(row.id);
    CheckResult made;
    // A check declared under CategoryId::current is filed where the run stands at the moment; the
    // others keep their own category.
    made.category = categoryName(declared.category == CategoryId::current ? current : declared.category);
    made.name = row.name();
    made.outcome = outcome;
    made.reason = reason;
    made.broken = broken;
    made.severity = declared.severity;
    made.basis = declared.basis;
    // Refusing a bad argument is advice; moving the mount, crashing or hanging on it is not.
    if (broken && declared.severity == Severity::warning)
    {
        // As an error the row fails the run even without strict. A broken note stays a note.
        made.severity = Severity::error;
        made.basis = "the mount moved, or the plug-in crashed or hung, on a call the host may make";
    }
    return made;
}

void Conformance::result(const Row& row, bool passed, const std::string& reason, bool broken)
{
    add(row, passed ? Outcome::pass : Outcome::fail, reason, broken);
}

void Conformance::notApplicable(const Row& row, const std::string& reason)
{
    add(row, Outcome::notApplicable, reason, false);
}

// The selection is applied as a row is recorded, so a check need not ask whether its row was
// chosen. Shared checks are filed under the member category, which has to be up to date.
void Conformance::add(const Row& row, Outcome outcome, const std::string& reason, bool broken)
{
    const CheckResult made = declaredResult(row, category, outcome, reason, broken);
    if (selection.shows(made, check(row.id)))
        report.add(made);
}

void Conformance::sdkDefault(const Row& row, const std::string& answer)
{
    notApplicable(row, "the SDK's default answer, nothing of the plug-in's own to check (" + answer + ")");
}

void Conformance::notOffered(const Row& row, const char* interfaceName)
{
    notApplicable(row, std::string(interfaceName) + " is not offered");
}

Selection::Selection(std::vector<std::string> only, std::vector<std::string> skipped)
    : only(std::move(only)), skipped(std::move(skipped))
{
}

namespace
{
bool isCategory(const std::string& name)
{
    return std::find(std::begin(categoryNames), std::end(categoryNames), name) != std::end(categoryNames);
}

// Operations' timing rows are chosen by their category alone: their names are the operations'.
bool namesRowOf(const Check& declared, const std::string& name)
{
    return declared.id != CheckId::timing && matchesName(declared.name, name);
}
} // namespace

// Returns the first name, from the chosen ones and then the skipped ones, that is neither a
// category nor a declared check; an empty string when each is known.
std::string Selection::unknownName() const
{
    for (const std::vector<std::string>* names : {&only, &skipped})
        for (const std::string& name : *names)
            if (!isCategory(name) && std::none_of(std::begin(registry::checks), std::end(registry::checks),
                                                  [&](const Check& declared) { return namesRowOf(declared, name); }))
                return name;
    return "";
}

// Decides whether the body of a category is run at all. Choosing a single check runs its whole
// category, and shows then drops the other rows.
bool Selection::runs(CategoryId category) const
{
    const std::string name = categoryName(category);
    // Skipping wins over choosing. Only a skipped category stops the body: a skipped check still
    // runs with its category and just loses its row.
    if (std::find(skipped.begin(), skipped.end(), name) != skipped.end())
        return false;
    return only.empty() ||
           std::any_of(only.begin(), only.end(),
                       [&](const std::string& wanted)
                       {
                           return wanted == name ||
                                  std::any_of(std::begin(registry::checks), std::end(registry::checks),
                                              [&](const Check& declared) {
                                                  return declared.category == category && namesRowOf(declared, wanted);
                                              });
                       });
}

bool Selection::shows(const CheckResult& row, const Check& declared) const
{
    // A hang or a crash ends the run whatever was chosen.
    if (declared.id == CheckId::returns || declared.id == CheckId::noCrash)
        return true;
    // A name may be the category, the check's declared name or the name of this one row, so a
    // check that makes several rows can be chosen whole or by a single row.
    auto selects = [&](const std::string& name)
    { return name == row.category || name == declared.name || name == row.name; };
    return (only.empty() || std::any_of(only.begin(), only.end(), selects)) &&
           std::none_of(skipped.begin(), skipped.end(), selects);
}

// When it returns false it has already recorded the row as not applicable, so the caller has
// nothing more to report. what opens the sentence that both reasons continue.
bool Conformance::needsMotion(const Row& row, const char* what)
{
    if (motion && found.parked && !unparkInterface)
    {
        notApplicable(row, std::string(what) + ", but the mount was found parked and UnparkInterface is not offered "
                                               "to unpark it");
        return false;
    }
    if (motion)
        return true;
    notApplicable(row, std::string(what) + " (only with --allow-motion on a real port)");
    return false;
}

std::vector<std::string> Conformance::answeredInterfaces(const std::string& operation)
{
    std::vector<std::string> names;
    for (const char* identifier : kSdkIdentifiers)
    {
        // Cleared for each identifier, so that an answer to the one before does not count again.
        // The pointer alone decides, the returned code is not looked at. This found hides the
        // member that holds the state of the mount.
        void* found = nullptr;
        timed(operation, fast, [&] { return driver.queryAbstraction(identifier, &found); });
        if (found)
            names.push_back(shortName(identifier));
    }
    return names;
}

// The worker is joined at once, so the plug-in is called from another thread but not from two at a
// time by this method. The time measured includes starting and joining that thread.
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
                             // An alternate signal stack belongs to one thread, so the one made in
                             // run does not serve this worker.
                             const HandlerStack stack;
                             code = driver.establishLink();
                         });
                     worker.join();
                     return code;
                 });
}

// Also false with a real controller; read is then left as it was.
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

// Gives a phrase for the report, not a verdict. done is asked at least once and before the limit
// is looked at, so a value that is right at once costs no sleep; one that is right at the third
// look takes about 0.10 s.
std::string Conformance::readBack(const std::function<bool()>& done)
{
    const auto start = Clock::now();
    while (!done())
    {
        if (secondsSince(start) > readBackLimitSeconds)
            return "still so after " + fixed(secondsSince(start), 2) + " s";
        sleepSeconds(0.05);
    }
    return "read back after " + fixed(secondsSince(start), 2) + " s";
}

// Any code but SB_OK ends the wait at once. Completion is tested before the timeout, so a last
// poll that reports it late still succeeds. Each poll is timed as a standard call of its own,
// while the timeout covers the whole wait.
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

// The check runs in a copy of this process, so only its Finding comes back: whatever it sets in
// memory is lost with the copy.
void Conformance::isolated(const Row& row, const std::function<Finding()>& check)
{
    const Finding finding = runApart(check, isolatedCheckLimitSeconds);
    result(row, finding.passed, finding.reason, finding.broken);
}

// There is one slot for the call in progress, so calls must not nest: the end of an inner one
// would take the outer one out of the watch. The category is copied under the lock because endRun
// needs it on the watching thread.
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

// Only active is cleared. The category of the last call stays, and a crash between two calls is
// filed under it.
void Conformance::callEnds()
{
    if (getpid() != watch.process)
        return;
    std::lock_guard<std::mutex> lock(watch.mutex);
    watch.active = false;
}

// Holds the lock except while waiting, when callStarts and callEnds can take it. Waking every 200
// ms means that a crash or an exceeded limit is noticed about 0.2 s late at most.
void Conformance::watchForHangs(Clock::time_point start)
{
    std::unique_lock<std::mutex> lock(watch.mutex);
    while (!watch.stop)
    {
        // A signal handler may not notify a condition variable, so crashSignal has to be polled.
        watch.wake.wait_for(lock, std::chrono::milliseconds(200));
        if (watch.stop)
            break;
        // Looked at before the time limit, because a crashed thread does not reach callEnds: its
        // call stays active and would later be taken for a hang.
        if (crashSignal != 0)
            endRun(start, CheckId::noCrash,
                   (watch.active ? watch.operation + " crashed: " : "crashed outside a call of the run: ") +
                       std::string(strsignal(crashSignal)) + "; the run ends here");
        // endRun is entered with the lock held and does not return. Should the call come back
        // after all, its thread stops at the lock in callEnds.
        if (watch.active && secondsSince(watch.since) > options.timeoutSeconds)
            endRun(start, CheckId::returns,
                   watch.operation + " did not return within " + fixed(options.timeoutSeconds, 0) +
                       " s (see --timeout); the run ends here");
    }
}

void Conformance::endRun(Clock::time_point start, CheckId check, const std::string& reason)
{
    // The run's thread is held in the plug-in, or in the crash handler, and touches the report no
    // more: finish it from here.
    ConformReport ended = report;
    // Marked broken, so that finish lets no deviation excuse it.
    ended.add(declaredResult(check, watch.category, Outcome::fail, reason, true));
    finish(ended);
    ended.seconds = secondsSince(start);
    // Has to write the report out completely, since the process ends a few lines below.
    if (onRunEnded)
        onRunEnded(ended);
    if (simulator)
        simulator->stop();
    // An ordinary exit would run destructors and exit handlers while the other thread may still be
    // inside the plug-in. _Exit runs none, which is why the simulator is stopped by hand first.
    std::_Exit(1);
}

// stop is set under the lock so that the watcher cannot miss it between its test and its wait. The
// lock is released before join: the watcher needs it to wake, and join would otherwise wait for
// ever.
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

// Several checks may change the same thing; it is listed once, where it was first noted.
void Conformance::noteChanged(const std::string& what)
{
    if (std::find(report.changed.begin(), report.changed.end(), what) == report.changed.end())
        report.changed.push_back(what);
}

void Conformance::noteRestored(bool agrees, const std::string& what)
{
    (agrees ? report.restored : report.differs).push_back(what);
}

void Conformance::linkedChecks()
{
    if (found.parked && motion && !simulator)
        unparkQuietly();
    // In the order of the report's categories.
    const std::pair<CategoryId, void (Conformance::*)()> bodies[] = {
        {CategoryId::position, &Conformance::positionChecks},
        {CategoryId::slew, &Conformance::gotoChecks},
        {CategoryId::sync, &Conformance::syncChecks},
        {CategoryId::tracking, &Conformance::trackingChecks},
        {CategoryId::moves, &Conformance::moveChecks},
        {CategoryId::park, &Conformance::parkChecks},
        {CategoryId::limits, &Conformance::limitChecks},
        {CategoryId::gps, &Conformance::gpsChecks},
        {CategoryId::modelOverride, &Conformance::modelOverrideChecks},
        {CategoryId::sharedDevice, &Conformance::sharedDeviceChecks},
        {CategoryId::settingsDialog, &Conformance::linkedDialogChecks},
        {CategoryId::badArguments, &Conformance::badArguments},
    };
    for (const auto& [id, body] : bodies)
        if (selection.runs(id))
            (this->*body)();
    // Comes after the last check and before terminateLink, as putting the mount back needs the
    // link. It is called whichever categories were chosen.
    restore();
    watched("terminateLink", [&] { return driver.terminateLink(); });
}

void Conformance::notRunWithoutLink(const std::string& why)
{
    // A category of an interface not offered says so, as it would with a link.
    struct Category
    {
        CategoryId id;
        bool offered;
        CheckId check;
        const char* interfaceName;
    };
    // Holds the same categories as the list in linkedChecks: one added there needs an entry here,
    // or a run without a link would not mention it. offered is read from the interface pointers,
    // so these have to be looked up before.
    const Category categories[] = {
        {CategoryId::position, true, CheckId::notRunWithoutLink, ""},
        {CategoryId::slew, slewTo != nullptr, CheckId::slewOffered, "SlewToInterface"},
        {CategoryId::sync, syncMount != nullptr, CheckId::syncOffered, "SyncMountInterface"},
        {CategoryId::tracking, trackingRates != nullptr, CheckId::trackingOffered, "TrackingRatesInterface"},
        {CategoryId::moves, openLoopMove != nullptr, CheckId::movesOffered, "OpenLoopMoveInterface"},
        {CategoryId::park, parkInterface || unparkInterface, CheckId::parkOffered, "ParkInterface or UnparkInterface"},
        {CategoryId::limits, true, CheckId::notRunWithoutLink, ""},
        {CategoryId::gps, gps != nullptr, CheckId::gpsOffered, "GPSInterface"},
        {CategoryId::modelOverride, modelOverride != nullptr, CheckId::modelOverrideOffered,
         "HardwareModelOverrideInterface"},
        {CategoryId::sharedDevice, multiConnection != nullptr, CheckId::sharedDeviceOffered,
         "MultiConnectionDeviceInterface"},
        {CategoryId::settingsDialog, settingsDialog != nullptr, CheckId::dialogOpens, "ModalSettingsDialogInterface"},
        {CategoryId::badArguments, true, CheckId::notRunWithoutLink, ""},
    };
    for (const Category& linked : categories)
    {
        if (!selection.runs(linked.id))
            continue;
        // Set by hand because no category body runs here, and add files the shared rows under it.
        category = linked.id;
        if (linked.offered)
            notApplicable(CheckId::notRunWithoutLink, "not run: " + why);
        else
            notOffered(linked.check, linked.interfaceName);
    }
}

// The order matters: the watcher and the crash handlers are in place before probe makes the first
// calls, the checks of an unlinked plug-in come before link, and watching ends before the report
// is finished.
ConformReport Conformance::run()
{
    const auto start = Clock::now();
    watcher = std::thread([this, start] { watchForHangs(start); });
    // Must precede the sigaction calls, or the handler would take this process for a copy and let
    // it die without a report.
    runningProcess = getpid();
    const HandlerStack stack;
    struct sigaction hold = {};
    hold.sa_handler = holdCrashedThread;
    // SA_ONSTACK makes the handler use the HandlerStack of the crashed thread. SA_RESETHAND gives
    // the signal back its default action, so a second one of the same kind ends the process.
    hold.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (const int signalNumber : fatalSignals)
        sigaction(signalNumber, &hold, nullptr);
    report.plugin = library.path();
    report.motionAllowed = motion;
    report.strict = options.strict;
    probe();
    // A plug-in that is told its port has been given none, so the linked checks will not run and
    // the report says no motion, even if the options allow it.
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
    // The rows of the link category are made in two places, here and after the dialog checks; the
    // sort in finish brings them together.
    if (selection.runs(CategoryId::link))
        notLinked();
    if (selection.runs(CategoryId::settingsDialog))
        dialogChecks(false);
    if (selection.runs(CategoryId::link))
    {
        unopenablePort();
        silentController();
    }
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
    // From here on only this thread uses the report, so finish can change it without the watcher
    // copying it midway.
    stopWatching();
    // Without the watcher a thread held in the handler would wait for ever, and the alternate
    // stack goes away when run returns. A later crash therefore ends the process in the usual way.
    for (const int signalNumber : fatalSignals)
        std::signal(signalNumber, SIG_DFL);
    finish(report);
    report.seconds = secondsSince(start);
    return report;
}

// Timing rows come first, so that they too can be left out, excused and sorted. To be called once
// for a report, as each call adds the timing rows; endRun passes a copy for its own use.
void Conformance::finish(ConformReport& finished)
{
    finished.addTimingChecks();
    // addTimingChecks puts its rows straight into the report, past the selection in
    // Conformance::add, so it is applied to them here.
    finished.checks.erase(std::remove_if(finished.checks.begin(), finished.checks.end(),
                                         [&](const CheckResult& row) {
                                             return row.category == categoryName(CategoryId::timing) &&
                                                    !selection.shows(row, check(CheckId::timing));
                                         }),
                          finished.checks.end());
    for (CheckResult& check : finished.checks)
        if (check.outcome == Outcome::fail && !check.broken)
            if (const std::string* declared = deviations.reasonFor(check.name))
            {
                // The measured reason is kept behind the declared one: a deviation d on a failure
                // r reads "d (r)". The excused flag lets renderText still show the severity.
                check.outcome = Outcome::notApplicable;
                check.excused = true;
                check.reason = *declared + " (" + check.reason + ")";
            }
    if (!options.deviationsFile.empty())
    {
        // Written after the loop above, which is where deviations are applied. With 3 declared and
        // x left over it reads "3 declared, 2 applied; not applied: x".
        std::string unapplied;
        for (const std::string& name : deviations.unapplied())
            unapplied += (unapplied.empty() ? "; not applied: " : ", ") + name;
        finished.information.push_back(
            {"deviations", options.deviationsFile + ": " + std::to_string(deviations.size()) + " declared, " +
                               std::to_string(deviations.size() - deviations.unapplied().size()) + " applied" +
                               unapplied});
    }
    // A stable sort keeps the rows of one category in the order they were made. A category missing
    // from categoryNames gets the rank of the end and comes last.
    std::stable_sort(finished.checks.begin(), finished.checks.end(),
                     [](const CheckResult& a, const CheckResult& b)
                     {
                         auto rank = [](const std::string& name) {
                             return std::find(std::begin(categoryNames), std::end(categoryNames), name) -
                                    std::begin(categoryNames);
                         };
                         return rank(a.category) < rank(b.category);
                     });
}
} // namespace conform

namespace
{
// True also when no JSON is wanted; the stream then stays closed, which is what writeReport goes
// by. Opening empties a file that already has that name.
bool openJson(const Options& options, std::ofstream& json, std::ostream& out)
{
    if (options.jsonReport.empty())
        return true;
    json.open(options.jsonReport);
    if (!json)
        out << "error: cannot write the JSON report to " << options.jsonReport << "\n";
    return static_cast<bool>(json);
}

// False means either that the run does not conform or that the JSON could not be written.
bool writeReport(const ConformReport& report, const Options& options, std::ofstream& json, std::ostream& out)
{
    out << "\n" << renderText(report);
    if (json.is_open())
    {
        json << renderJson(report);
        // A full disk may show only when the buffer is written out. When endRun ends the process,
        // the destructor of the stream does not run either, so this flush is what gets the JSON to
        // the file.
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

// Only a broken factory ends here, with a report of a single row. One that failed without crashing
// or hanging returns true, and finding carries that failure to the caller.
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
    report.add(conform::declaredResult(conform::CheckId::factory, conform::CategoryId::probe, Outcome::fail,
                                       finding.reason, true));
    std::ofstream json;
    if (openJson(options, json, out))
        writeReport(report, options, json, out);
    return false;
}

// False also stands for an unknown name, a deviations file that does not load or a JSON file that
// cannot be opened; the reason is then printed and no check runs.
bool runConformance(const ConformTarget& target, const Options& options, std::ostream& out)
{
    const std::string unknown = conform::Selection(options.onlyChecks, options.skippedChecks).unknownName();
    if (!unknown.empty())
    {
        out << "error: no check or category is named \"" << unknown << "\" (see the report's names)\n";
        return false;
    }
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
    // Called on the watching thread when a hang or a crash ends the run, so it has to be set
    // before run. The verdict is dropped, as endRun exits with 1 in any case.
    conformance.onRunEnded = [&](const ConformReport& report) { writeReport(report, options, json, out); };
    return writeReport(conformance.run(), options, json, out);
}
