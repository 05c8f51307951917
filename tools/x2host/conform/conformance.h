#ifndef X2HOST_CONFORM_CONFORMANCE_H
#define X2HOST_CONFORM_CONFORMANCE_H

// The conformance run's checks, one source file per group of categories.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <type_traits>
#include <vector>
#include <unistd.h>

#include <cstddef>
#include "check_apart.h"
#include "conform/conform.h"
#include "conform/checks.h"
#include "conform/conform_report.h"
#include "conform/deviations.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "mount_interfaces.h"
#include "services.h"

namespace conform
{
using Clock = std::chrono::steady_clock;
using Direction = MountDriverInterface::MoveDir;

constexpr TimingClass fast = TimingClass::fast;
constexpr TimingClass standard = TimingClass::standard;
constexpr TimingClass extended = TimingClass::extended;

// How long a read-back may take to show what was set.
constexpr double readBackLimitSeconds = 2;

// How far from the target a finished goto or sync may be.
constexpr double arrivalToleranceDegrees = 0.01;

std::string shortName(const std::string& identifier);
std::string fixed(double value, int digits);
std::string codeText(int code);
void sleepSeconds(double seconds);
double wrapHours(double hours);
double secondsSince(Clock::time_point start);

// A top-level member of vorksim's status object: a number, true/false, or a string without quotes.
class SimulatorStatus
{
public:
    SimulatorStatus() = default;
    explicit SimulatorStatus(std::string json) : json(std::move(json)) {}

    std::string text(const std::string& key) const
    {
        const std::string marker = "\"" + key + "\":";
        const std::size_t at = json.find(marker);
        if (at == std::string::npos)
            return "";
        const std::size_t start = at + marker.size();
        if (json[start] == '"')
            return json.substr(start + 1, json.find('"', start + 1) - start - 1);
        return json.substr(start, json.find_first_of(",}", start) - start);
    }
    double number(const std::string& key) const { return std::atof(text(key).c_str()); }
    bool flag(const std::string& key) const { return text(key) == "true"; }
    double ra() const { return number("ra"); }
    double dec() const { return number("dec"); }

private:
    std::string json;
};

// One row of the report: a check, and for a family of rows the text that names this one.
struct Row
{
    Row(CheckId id) : id(id) {}
    Row(CheckId id, std::string detail) : id(id), detail(std::move(detail)) {}
    std::string name() const { return check(id).row(detail); }

    CheckId id;
    std::string detail;
};

// A report row of the check, with its category, severity and basis from the registry.
CheckResult declaredResult(const Row& row, CategoryId current, Outcome outcome, const std::string& reason, bool broken);

// What --only and --skip leave of a run: names of checks, of their rows or of categories.
class Selection
{
public:
    Selection(std::vector<std::string> only, std::vector<std::string> skipped);
    // A name that is neither a check, a row of one nor a category, or empty.
    std::string unknownName() const;
    bool runs(CategoryId category) const;
    bool shows(const CheckResult& row, const Check& declared) const;

private:
    std::vector<std::string> only;
    std::vector<std::string> skipped;
};

// Whether vorksim tracks in the mode given ("Sidereal", "Custom", "Drift") at the host's offsets.
bool simulatorTracks(const SimulatorStatus& mount, const std::string& mode, double ra, double dec);

struct Position
{
    double ra = 0;
    double dec = 0;
};

// What "left as found" compares: copied between processes, so plain data only.
struct MountState
{
    bool positionRead = false;
    Position where;
    bool parked = false;
    bool trackingRead = false;
    bool tracking = false;
    double trackingRa = 0;
    double trackingDec = 0;
};

class Conformance : private MountInterfaces
{
public:
    Conformance(const ConformTarget& target, const Options& options, Deviations& deviations);
    Conformance(const Conformance&) = delete;
    Conformance& operator=(const Conformance&) = delete;
    ~Conformance() { stopWatching(); }

    ConformReport run();
    // Given the report so far when a call has not returned within the run's timeout or the plug-in
    // crashed; the process then ends, as the plug-in holds the run's thread for good.
    std::function<void(const ConformReport&)> onRunEnded;

private:
    // A call watched for hangs and crashes, whose time is no finding: a read that accompanies a
    // check, or what puts the mount back.
    template <typename Call> auto watched(const std::string& operation, Call&& call)
    {
        callStarts(operation);
        struct Ends
        {
            Conformance& run;
            ~Ends() { run.callEnds(); }
        } ends{*this};
        return call();
    }
    template <typename Call> auto timed(const std::string& operation, TimingClass allowed, Call&& call)
    {
        const auto start = Clock::now();
        if constexpr (std::is_void_v<decltype(call())>)
        {
            watched(operation, call);
            report.recordCall(operation, allowed, secondsSince(start));
        }
        else
        {
            auto result = watched(operation, call);
            report.recordCall(operation, allowed, secondsSince(start));
            return result;
        }
    }
    void callStarts(const std::string& operation);
    void callEnds();
    void watchForHangs(Clock::time_point start);
    [[noreturn]] void endRun(Clock::time_point start, CheckId check, const std::string& reason);
    void stopWatching();
    // Declared deviations, the timing checks and the order of the categories.
    void finish(ConformReport& finished);

    // A failure that the plug-in's declared deviations name is not applicable, with their reason;
    // a broken finding (a crash, a hang, a moving mount) stays a failure.
    void result(const Row& row, bool passed, const std::string& reason, bool broken = false);
    void notApplicable(const Row& row, const std::string& reason);
    void add(const Row& row, Outcome outcome, const std::string& reason, bool broken);
    void notOffered(const Row& row, const char* interfaceName);
    // An answer equal to what the SDK's default body gives shows nothing of the plug-in.
    void sdkDefault(const Row& row, const std::string& answer);
    bool needsMotion(const Row& row, const char* what);

    std::vector<std::string> answeredInterfaces(const std::string& operation);
    bool isLinked()
    {
        return watched("isLinked", [&] { return driver.isLinked(); });
    }
    // A driver or device text; one that asks the controller is a standard call while linked.
    template <typename Getter> std::string text(const std::string& operation, Getter get, bool asksController)
    {
        HostString value;
        const bool linked = asksController && isLinked();
        timed(operation + (asksController && !linked ? " (not linked)" : ""), linked ? standard : fast,
              [&] { (driver.*get)(value); });
        return value.str();
    }

    // establishLink from a worker thread, as the application calls it, or from this thread when the
    // plug-in asks for its user-interface thread.
    int establishLink(const std::string& operation, TimingClass allowed);
    bool status(SimulatorStatus& read);
    bool simulatorSays(const std::string& line);
    bool position(Position& where, std::string& why);
    // Asks again until done() or about 2 s have passed, as a host that polls would, for a plug-in
    // that caches its mount's state; how long it took, as the row says it.
    std::string readBack(const std::function<bool()>& done);
    // Polls every 0.2 s until complete; false (with why) on an error or after the run's timeout.
    bool waitUntilComplete(const std::string& operation, const std::function<int(bool&)>& poll, std::string& why);
    // Runs a risky check in a child process, so that a crash or hang is reported rather than ending the run.
    void isolated(const Row& row, const std::function<Finding()>& check);

    void probe();
    void mountType();
    void notLinked();
    void unopenablePort();
    void silentController();
    void abortedLink();
    bool link();
    void linkedChecks();
    void notRunWithoutLink(const std::string& why);
    void positionChecks();
    void gotoChecks();
    void syncChecks();
    void trackingChecks();
    void moveChecks();
    void parkChecks();
    void limitChecks();
    void pierSideChecks();
    void pierSideFollowsSlews(const std::function<int(bool&)>& westOfThePier);
    void gpsChecks();
    void modelOverrideChecks();
    void sharedDeviceChecks();
    void dialogChecks(bool linked);
    void linkedDialogChecks() { dialogChecks(true); }
    void badArguments();
    void badIdentifiers();
    void badMoveArguments();
    void badPositions();
    void badSettingsEvents();
    void park();
    void unpark();
    MountState readMount();
    // Readings 0.5 s apart until two agree: a plug-in may answer from a cache it has not yet filled.
    // False when none agreed; first is the first reading.
    bool confirmedReading(MountState& state, MountState& first);
    // The differences between two readings, empty when they agree.
    std::string differences(const MountState& before, const MountState& after) const;
    void takeFound(const MountState& state, const MountState& first, bool confirmed);
    // Reads the position again until it is near the target or about 2 s have passed.
    bool readBackNear(const Position& target, Position& back, std::string& why);
    void noteUnlinkChanges();
    void restore();
    void unparkQuietly();
    // What the run changed on the mount and what it put back, for the end of the report.
    void noteChanged(const std::string& what);
    // Restored only when a read-back after the restore agrees with the mount as found.
    void noteRestored(bool agrees, const std::string& what);

    MountDriverInterface& driver;
    const PluginLibrary& library;
    HostFacade& facade;
    Simulator* simulator;
    SerXInterface* port;
    const Options& options;
    Deviations& deviations;
    const Selection selection;
    const bool motion;
    const Finding factory;
    bool abortable = false;
    // The mount as the run found it: read in the first link of all, before any terminateLink of
    // the plug-in's own could change it, and confirmed by readings that agree.
    MountState found;
    bool foundConfirmed = false;
    // What the plug-in's own terminateLink changed on the mount, if anything.
    std::string changedByUnlink;
    CategoryId category = CategoryId::probe;
    ConformReport report;
    // The timed call in progress, watched by a thread of its own.
    struct Watch
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::string operation;
        CategoryId category = CategoryId::probe;
        Clock::time_point since;
        bool active = false;
        bool stop = false;
        const pid_t process = getpid();
    } watch;
    std::thread watcher;
};
} // namespace conform

#endif
