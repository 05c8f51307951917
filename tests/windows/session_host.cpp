// The Windows plug-in in a Windows host: loads the DLL, reaches every interface it answers for each
// entry of the hardware list, calls every slot, and runs a session against a controller on a COM
// port. Before going on after each step it prints "STEP <name>\t<key>=<value>..." and waits for a
// line on standard input: "go" goes on, anything else ends the run. The Linux side checks the
// controller's state in between.
#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_facade.h"
#include "fakes/fake_services.h"
#include "hardware_list.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "plugin/windows/foreign_plugin.h"
#include "sdk_identifiers.h"
#include "services.h"
#include "win32_serial_port.h"

namespace
{
// Long enough for any slew of the session on a loaded machine; only there so that nothing hangs.
constexpr int kCompletionLimitMs = 120000;
// With the limit above this gives at most 1200 polls.
constexpr int kCompletionPollMs = 100;

// The host's site, west longitudes positive as the host counts them, and its civil time.
constexpr double kSiteLongitudeWest = -151.2153;
// Like the longitude, it has few enough digits for number() to print it in full, so the other side
// can read the same value from the step.
constexpr double kSiteLatitude = -33.856667;
constexpr double kSiteTimeZone = 10;
// The seconds carry a fraction on purpose or not at all visibly: settingsDialog() cuts 3.25 to 3
// when it writes the time into the "dialog-clock" step.
const FakeFacade::LocalDateTime kHostTime{2024, 3, 5, 21, 7, 3.25, 0};

constexpr double kGotoRa = 2.0;
constexpr double kGotoDec = 25.5;
constexpr double kAbortedGotoRa = 14.0;
constexpr double kAbortedGotoDec = 70.0;
constexpr double kSyncRa = 3.25;
constexpr double kSyncDec = -10.341667;
// At least one of the two rates has to differ from zero, because trackingRates() takes a pair of
// zeros to mean that no rates were given and then skips the comparison.
constexpr double kCustomRaRate = 0.5;
constexpr double kCustomDecRate = -0.0125;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Ten significant digits without trailing zeros: 2.0 becomes "2" and -33.856667 stays as it is.
// The longest result, with sign and exponent, fits well within 32 characters.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string flag(bool value)
{
    return value ? "1" : "0";
}

// Tabs and line breaks would break the line format.
std::string fieldText(std::string text)
{
    // Each offending character is replaced by one space, so the text keeps its length and a value
    // can't be taken for a further field or a new line.
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The line-by-line conversation with the Linux side, together with the failure count that decides
// the exit status. Stopping is final: nothing here clears the stopped flag.
class Protocol
{
public:
    // Takes a function instead of a number because the port being counted changes with each
    // driver; step() asks for the total at the moment it prints.
    explicit Protocol(std::function<long()> writesSoFar) : writes(std::move(writesSoFar)) {}

    // False once the Linux side has said to stop, or has gone.
    bool step(const std::string& name, const Fields& fields = {})
    {
        // After a stop nothing more is printed or read, so code that calls step() again on its way
        // out can't block on standard input.
        if (stopped)
            return false;
        std::string line = "STEP " + name;
        // Only the values are cleaned of tabs and line breaks. The step name and the keys must be
        // free of them already.
        for (const auto& [key, value] : fields)
            line += "\t" + key + "=" + fieldText(value);
        // The count comes from the host's side of the port, so the reader can tell how many writes
        // were made up to this step.
        line += "\twritten=" + std::to_string(writes());
        std::printf("%s\n", line.c_str());
        // Output to a pipe is buffered. Without the flush the other side would wait for this line
        // while this side waits for its answer.
        std::fflush(stdout);
        std::string answer;
        // A closed input becomes a text that is not "go", so it takes the same path as an explicit
        // stop and shows up in the failure message.
        if (!std::getline(std::cin, answer))
            answer = "(end of input)";
        // An answer sent as "go\r\n" can arrive as "go\r"; without this it would count as a stop.
        if (!answer.empty() && answer.back() == '\r')
            answer.pop_back();
        if (answer != "go")
        {
            // A stopped run counts as a failure too, so the program can't end with status 0 after
            // it.
            fail("the Linux side stopped the run after " + name + ": " + answer);
            stopped = true;
        }
        return !stopped;
    }

    // Records a failure but does not end the run. The result is handed back so that the caller can
    // decide whether going on makes sense.
    bool check(bool ok, const std::string& what)
    {
        if (!ok)
            fail(what);
        return ok;
    }

    // Zero is the only result taken as success; any other goes into the failure message as a
    // number.
    bool checkResult(int result, const std::string& call)
    {
        return check(result == 0, call + " returned " + std::to_string(result));
    }

    // An answer of the plug-in that nothing checks, shown for the record.
    void note(const std::string& what)
    {
        std::printf("NOTE %s\n", fieldText(what).c_str());
        std::fflush(stdout);
    }

    // The one place where the count goes up, so each FAIL line it prints matches one failure in
    // the final DONE line.
    void fail(const std::string& what)
    {
        ++failures;
        std::printf("FAIL %s\n", fieldText(what).c_str());
        std::fflush(stdout);
    }

    bool isStopped() const { return stopped; }
    int failureCount() const { return failures; }

private:
    std::function<long()> writes;
    bool stopped = false;
    int failures = 0;
};

// x2host's logger, remembering what reached it.
class SessionLogger : public StderrLogger
{
public:
    // A null line is remembered as empty text, but the original pointer is what goes on to the
    // base class.
    int out(const char* szLogThis) override
    {
        lastLine = szLogThis ? szLogThis : "";
        return StderrLogger::out(szLogThis);
    }
    void packetsRetriesFailuresChanged(const int& p, const int& r, const int& f) override
    {
        // Joined in the order the arguments arrive, so the counts 3, 2 and 1 become "3 2 1", which
        // loggerSlots() compares.
        lastCounts = std::to_string(p) + " " + std::to_string(r) + " " + std::to_string(f);
        StderrLogger::packetsRetriesFailuresChanged(p, r, f);
    }

    std::string lastLine;
    std::string lastCounts;
};

// One driver object of the plug-in and the host services it owns.
struct Driver
{
    // The only pointer that is deleted here. The port, facade and logger belong to the driver
    // object, so they dangle as soon as the mount is deleted.
    MountDriverInterface* mount = nullptr;
    Win32SerialPort* port = nullptr;
    FakeFacade* facade = nullptr;
    SessionLogger* logger = nullptr;
    // Holds just the interfaces that were answered, by identifier. The pointers belong to the
    // driver and are dropped with it in destroy().
    std::map<std::string, void*> answered;

    // Returns null for an interface that was not answered. The cast from void* checks nothing, so
    // the type given must be the one the identifier names.
    template <typename Interface> Interface* get(const char* identifier) const
    {
        const auto found = answered.find(identifier);
        return found == answered.end() ? nullptr : static_cast<Interface*>(found->second);
    }
    bool answers(const char* identifier) const { return answered.count(identifier) != 0; }
};

// Runs one driver at a time through create, reach, link, exercise, terminate and destroy. The
// protocol outlives the single drivers, so failures and write counts add up over all selections.
class Session
{
public:
    // Holds the plug-in by reference, so it must outlive the session; main() declares it first.
    Session(ForeignPlugin& plugin, std::string portName) : plugin(plugin), portName(std::move(portName)) {}

    // The function captures this and reads members declared further down. That works because it is
    // only called from step(), after construction has finished. Between drivers the port is null
    // and only the earlier writes count: 40 from a first driver and 5 so far from a second give
    // 45.
    Protocol protocol{[this] { return earlierWrites + (driver.port ? driver.port->writes() : 0); }};

    // Makes a driver for the selection, reaches its interfaces, links it; the driver that answers
    // the German equatorial interface, which has the most slots, runs the whole session.
    void runSelection(const std::string& selection)
    {
        // After a failed create() there is no driver, so nothing is left to unlink or destroy.
        if (!create(selection))
            return;
        reachInterfaces(selection);
        if (link(selection) && driver.answers(AsymmetricalEquatorialInterface_Name))
            exerciseEverySlot();
        // Also reached when linking failed, so terminateLink() has to succeed on a driver without
        // a link. After a stop these calls are left out, but the driver is still destroyed below.
        if (!protocol.isStopped())
        {
            protocol.checkResult(driver.mount->terminateLink(), selection + ": terminateLink");
            protocol.check(!driver.mount->isLinked(), selection + ": isLinked after terminateLink");
        }
        destroy();
    }

private:
    bool create(const std::string& selection)
    {
        // Plain new, because the driver takes the services over on success; smart pointers here
        // would delete them a second time.
        auto* port = new Win32SerialPort;
        auto* facade = new FakeFacade;
        auto* sleeper = new ThreadSleeper;
        auto* settings = new FakeSettingsStore;
        auto* logger = new SessionLogger;
        auto* mutex = new RecursiveMutex;
        auto* tickCount = new SteadyTickCount;
        void* object = nullptr;
        const int result = plugin.plugInFactory2(selection.c_str(), 0, port, facade, sleeper, settings, logger, mutex,
                                                 tickCount, &object);
        // The driver that would have owned the services was not delivered, so they are deleted
        // here. Both a zero result and an object are needed to count as success.
        if (!protocol.check(result == 0 && object, selection + ": the factory returned " + std::to_string(result)))
        {
            delete port;
            delete facade;
            delete settings;
            delete sleeper;
            delete logger;
            delete mutex;
            delete tickCount;
            return false;
        }
        // The driver owns its services from here on.
        driver = Driver{static_cast<MountDriverInterface*>(object), port, facade, logger, {}};
        return true;
    }

    void destroy()
    {
        // Has to come before the delete: the port belongs to the mount and goes with it, and its
        // writes would be missing from later steps.
        earlierWrites += driver.port->writes();
        delete driver.mount;
        // Clears the pointers to the deleted objects. The write counter tests the port for null,
        // so a stale one would be read at the next step.
        driver = Driver{};
    }

    // Asks for each known identifier and keeps what is answered for get() and answers(), so it
    // must run before link(), which looks up the serial port parameters this way.
    void reachInterfaces(const std::string& selection)
    {
        std::string names;
        for (const char* identifier : kSdkIdentifiers)
        {
            void* found = nullptr;
            // An interface the driver does not have is no error: the call must still return zero
            // and leave the pointer null.
            protocol.checkResult(driver.mount->queryAbstraction(identifier, &found),
                                 selection + ": queryAbstraction " + identifier);
            if (!found)
                continue;
            driver.answered[identifier] = found;
            // Builds a comma-separated list without a leading comma, in the order of
            // kSdkIdentifiers.
            names += (names.empty() ? "" : ",") + std::string(identifier);
        }
        protocol.step("interfaces", {{"selection", selection}, {"answered", names}});
    }

    bool link(const std::string& selection)
    {
        auto* params = driver.get<SerialPortParams2Interface>(SerialPortParams2Interface_Name);
        if (!protocol.check(params, selection + ": no SerialPortParams2Interface to name the port"))
            return false;
        // Must come before establishLink(), since the session's port name reaches the driver only
        // through this call.
        params->setPortName(portName.c_str());
        if (!protocol.checkResult(driver.mount->establishLink(), selection + ": establishLink (port " + portName +
                                                                     ": " + driver.port->lastError() + ")"))
            return false;
        protocol.check(driver.mount->isLinked(), selection + ": isLinked after establishLink");
        // False when the other side stops the run here, which keeps runSelection() from starting
        // the slot calls.
        return protocol.step("link", {{"selection", selection},
                                      {"asymmetrical", flag(driver.answers(AsymmetricalEquatorialInterface_Name))},
                                      {"symmetrical", flag(driver.answers(SymmetricalEquatorialInterface_Name))}});
    }

    // Polls the completion as the host does, until it reports complete or fails.
    bool waitForCompletion(const std::string& what, const std::function<int(bool&)>& isComplete)
    {
        // Its own sleeper, as the one given to the driver is owned there and no pointer to it was
        // kept.
        ThreadSleeper sleeper;
        // Adds up the sleeping time only, not the time spent in the calls, so the real limit can
        // be somewhat longer. The first poll comes before any sleep, so an operation that is
        // already complete costs no delay.
        for (int waited = 0; waited < kCompletionLimitMs; waited += kCompletionPollMs)
        {
            bool complete = false;
            // A failed poll ends the wait at once; checkResult() has already counted it, so the
            // caller only has to return.
            if (!protocol.checkResult(isComplete(complete), what))
                return false;
            if (complete)
                return true;
            sleeper.sleep(kCompletionPollMs);
        }
        // Reached only when no poll reported completion; the limit of 120000 ms is shown as 120 s.
        protocol.fail(what + " did not report completion within " + std::to_string(kCompletionLimitMs / 1000) + " s");
        return false;
    }

    void exerciseEverySlot()
    {
        auto* sync = driver.get<SyncMountInterface>(SyncMountInterface_Name);
        auto* slewTo = driver.get<SlewToInterface>(SlewToInterface_Name);
        auto* equatorial = driver.get<AsymmetricalEquatorialInterface>(AsymmetricalEquatorialInterface_Name);
        auto* openLoop = driver.get<OpenLoopMoveInterface>(OpenLoopMoveInterface_Name);
        auto* tracking = driver.get<TrackingRatesInterface>(TrackingRatesInterface_Name);
        auto* park = driver.get<ParkInterface>(ParkInterface_Name);
        auto* unpark = driver.get<UnparkInterface>(UnparkInterface_Name);
        auto* dialog = driver.get<ModalSettingsDialogInterface>(ModalSettingsDialogInterface_Name);
        auto* events = driver.get<X2GUIEventInterface>(X2GUIEventInterface_Name);
        auto* refraction = driver.get<NeedsRefractionInterface>(NeedsRefractionInterface_Name);
        auto* logger = driver.get<LoggerInterface>(LoggerInterface_Name);
        auto* params = driver.get<SerialPortParams2Interface>(SerialPortParams2Interface_Name);
        // The parts below take references, so one missing interface ends the exercise before any
        // pointer is dereferenced.
        if (!protocol.check(sync && slewTo && equatorial && openLoop && tracking && park && unpark && dialog &&
                                events && refraction && logger && params,
                            "the session needs every interface of a German equatorial mount"))
            return;
        // The order matters, and the first part to return false skips the rest.
        // driverRootAndLink() comes first because it drops the link and makes it again, and the
        // others run on that link.
        if (driverRootAndLink() && information() && position() && gotoAndAbort(*slewTo) && synchronise(*sync) &&
            refractionSlots(*refraction) && trackingRates(*tracking) && openLoopMoves(*openLoop) &&
            equatorialSlots(*equatorial) && parkAndUnpark(*park, *unpark) && settingsDialog(*dialog, *events))
        {
            loggerSlots(*logger);
            serialPortParameters(*params);
        }
    }

    // DriverRootInterface and LinkInterface, on the mount driver and on its bases.
    bool driverRootAndLink()
    {
        MountDriverInterface& mount = *driver.mount;
        // The same object seen through its bases. Calls through these references use the slots as
        // the base lays them out, which a call through the mount alone would not exercise.
        DriverRootInterface& root = mount;
        LinkInterface& link = mount;
        protocol.check(mount.deviceType() == DriverRootInterface::DT_MOUNT, "deviceType is not DT_MOUNT");
        protocol.check(root.deviceType() == DriverRootInterface::DT_MOUNT, "DriverRootInterface::deviceType");
        // Its own address serves as a start value that is not null, so a slot that leaves the
        // pointer untouched fails the check below.
        void* unknown = &unknown;
        protocol.checkResult(root.queryAbstraction("com.example.NoSuchInterface/1.0", &unknown),
                             "DriverRootInterface::queryAbstraction");
        protocol.check(unknown == nullptr, "an unknown interface was answered");
        protocol.check(!mount.isEstablishLinkAbortable(), "isEstablishLinkAbortable");
        protocol.check(!link.isEstablishLinkAbortable(), "LinkInterface::isEstablishLinkAbortable");
        // Drops the link that link() made, so that both terminateLink() and establishLink() are
        // called through the base.
        protocol.checkResult(link.terminateLink(), "LinkInterface::terminateLink");
        protocol.check(!link.isLinked(), "LinkInterface::isLinked after terminateLink");
        // Without a link the remaining parts would only pile up follow-on failures, so this one
        // ends the exercise.
        if (!protocol.checkResult(link.establishLink(), "LinkInterface::establishLink"))
            return false;
        return protocol.check(link.isLinked(), "LinkInterface::isLinked after establishLink");
    }

    bool information()
    {
        MountDriverInterface& mount = *driver.mount;
        HardwareInfoInterface& hardware = mount;
        DriverInfoInterface& driverInfo = mount;
        // Runs parallel to baseTexts and keys: the same index must mean the same text in all
        // three, as the loop pairs them by position.
        const std::function<void(BasicStringInterface&)> mountTexts[] = {
            [&](BasicStringInterface& s) { mount.deviceInfoNameShort(s); },
            [&](BasicStringInterface& s) { mount.deviceInfoNameLong(s); },
            [&](BasicStringInterface& s) { mount.deviceInfoDetailedDescription(s); },
            [&](BasicStringInterface& s) { mount.deviceInfoFirmwareVersion(s); },
            [&](BasicStringInterface& s) { mount.deviceInfoModel(s); },
            [&](BasicStringInterface& s) { mount.driverInfoDetailedInfo(s); },
        };
        const std::function<void(BasicStringInterface&)> baseTexts[] = {
            [&](BasicStringInterface& s) { hardware.deviceInfoNameShort(s); },
            [&](BasicStringInterface& s) { hardware.deviceInfoNameLong(s); },
            [&](BasicStringInterface& s) { hardware.deviceInfoDetailedDescription(s); },
            [&](BasicStringInterface& s) { hardware.deviceInfoFirmwareVersion(s); },
            [&](BasicStringInterface& s) { hardware.deviceInfoModel(s); },
            [&](BasicStringInterface& s) { driverInfo.driverInfoDetailedInfo(s); },
        };
        const char* const keys[] = {"nameShort", "nameLong", "description", "firmware", "model", "driver"};
        Fields fields;
        for (std::size_t i = 0; i < std::size(keys); ++i)
        {
            // Two separate strings, so that the answer through the base can't be covered by what
            // the first call wrote.
            HostString text, throughBase;
            mountTexts[i](text);
            baseTexts[i](throughBase);
            protocol.check(!text.str().empty(), std::string(keys[i]) + " is empty");
            protocol.check(text.str() == throughBase.str(), std::string(keys[i]) +
                                                                " through the base class differs: \"" + text.str() +
                                                                "\", \"" + throughBase.str() + "\"");
            fields.emplace_back(keys[i], text.str());
        }
        const double version = mount.driverInfoVersion();
        // An exact comparison of doubles fits here: both calls ask the same object for the same
        // value, and nothing is calculated in between.
        protocol.check(version > 0 && version == driverInfo.driverInfoVersion(),
                       "driverInfoVersion " + number(version));
        fields.emplace_back("version", number(version));
        return protocol.step("info", fields);
    }

    bool position()
    {
        // The start values lie outside the range of a right ascension or a declination, so a slot
        // that reports success without writing shows up as -1 or -100 in the step.
        double ra = -1, dec = -100, cachedRa = -1, cachedDec = -100;
        protocol.checkResult(driver.mount->raDec(ra, dec), "raDec");
        // The third argument asks for the cached position. Only the result code is checked; the
        // two positions are not compared, and the first one goes into the step.
        protocol.checkResult(driver.mount->raDec(cachedRa, cachedDec, true), "raDec (cached)");
        return protocol.step("position", {{"ra", number(ra)}, {"dec", number(dec)}});
    }

    bool gotoAndAbort(SlewToInterface& slewTo)
    {
        // The || keeps the polling from starting when the slew itself was refused.
        if (!protocol.checkResult(slewTo.startSlewTo(kGotoRa, kGotoDec), "startSlewTo") ||
            !waitForCompletion("isCompleteSlewTo", [&](bool& done) { return slewTo.isCompleteSlewTo(done); }))
            return false;
        // Called once completion has been reported and before the step, so the other side looks at
        // the mount after the slew has been closed.
        protocol.checkResult(slewTo.endSlewTo(), "endSlewTo");
        if (!protocol.step("goto", {{"ra", number(kGotoRa)}, {"dec", number(kGotoDec)}}))
            return false;
        // No waiting here: abort() follows directly on the start. The target lies far from the
        // first one, so that the mount still has a way to go when the abort arrives.
        protocol.checkResult(slewTo.startSlewTo(kAbortedGotoRa, kAbortedGotoDec), "startSlewTo before abort");
        protocol.checkResult(driver.mount->abort(), "abort");
        return protocol.step("abort");
    }

    bool synchronise(SyncMountInterface& sync)
    {
        protocol.checkResult(sync.syncMount(kSyncRa, kSyncDec), "syncMount");
        // The counterpart of a driver that has not been synchronised: the flag must be set as soon
        // as syncMount() has returned.
        protocol.check(sync.isSynced(), "isSynced after syncMount");
        return protocol.step("sync", {{"ra", number(kSyncRa)}, {"dec", number(kSyncDec)}});
    }

    bool refractionSlots(NeedsRefractionInterface& refraction)
    {
        MountDriverInterface& mount = *driver.mount;
        // The same question is put in three ways: through the driver, through its base and through
        // the pointer queryAbstraction() gave. All three must agree, whatever the answer is.
        NeedsRefractionInterface& base = mount;
        const bool needs = mount.needsRefactionAdjustments();
        protocol.check(base.needsRefactionAdjustments() == needs && refraction.needsRefactionAdjustments() == needs,
                       "needsRefactionAdjustments answers differ between the driver and its interface");
        return protocol.step("refraction", {{"needsAdjustments", flag(needs)}});
    }

    bool trackingRates(TrackingRatesInterface& tracking)
    {
        // Each entry pairs a way to set the tracking with the state expected afterwards. Sidereal
        // comes twice because two different slots switch it on, and the last entry leaves the
        // mount tracking for the moves that follow.
        const struct
        {
            const char* mode;
            std::function<int()> set;
            bool on;
            double raRate, decRate;
        } settings[] = {
            {"sidereal", [&] { return tracking.setTrackingRates(true, true, 0, 0); }, true, 0, 0},
            {"custom", [&] { return tracking.setTrackingRates(true, false, kCustomRaRate, kCustomDecRate); }, true,
             kCustomRaRate, kCustomDecRate},
            {"off", [&] { return tracking.trackingOff(); }, false, 0, 0},
            {"sidereal", [&] { return tracking.siderealTrackingOn(); }, true, 0, 0},
        };
        for (const auto& setting : settings)
        {
            protocol.checkResult(setting.set(), std::string("tracking ") + setting.mode);
            // Starts as the opposite of what is expected, so a slot that does not write its answer
            // fails the check.
            bool on = !setting.on;
            double raRate = -1, decRate = -1;
            protocol.checkResult(tracking.trackingRates(on, raRate, decRate), "trackingRates");
            // Rates that were not given stay as the controller keeps them.
            const bool ratesGiven = setting.raRate != 0 || setting.decRate != 0;
            // For "sidereal" and "off" both rates are zero, so only the on flag is compared. For
            // "custom" 0.5 and -0.0125 must come back exactly, without a tolerance.
            protocol.check(on == setting.on &&
                               (!ratesGiven || (raRate == setting.raRate && decRate == setting.decRate)),
                           std::string("tracking ") + setting.mode + " reads back as " + flag(on) + " " +
                               number(raRate) + " " + number(decRate));
            if (!protocol.step(
                    "tracking",
                    {{"mode", setting.mode}, {"raRate", number(setting.raRate)}, {"decRate", number(setting.decRate)}}))
                return false;
        }
        return true;
    }

    bool openLoopMoves(OpenLoopMoveInterface& openLoop)
    {
        const int rates = openLoop.rateCountOpenLoopMove();
        // At least one rate is needed: with none, the start index below would be -1 and the
        // wrap-around would divide by zero.
        if (!protocol.check(rates > 0, "rateCountOpenLoopMove " + std::to_string(rates)))
            return false;
        std::vector<std::string> rateNames;
        for (int index = 0; index < rates; ++index)
        {
            // Starts empty, so the name is a terminated string even if the call writes nothing.
            char name[64] = "";
            protocol.checkResult(openLoop.rateNameFromIndexOpenLoopMove(index, name, sizeof name),
                                 "rateNameFromIndexOpenLoopMove " + std::to_string(index));
            rateNames.push_back(name);
        }
        protocol.note(std::string("diagonal moves ") + (openLoop.allowDiagonalMoves() ? "allowed" : "not allowed"));
        const struct
        {
            MountDriverInterface::MoveDir direction;
            const char* name;
        } moves[] = {{MountDriverInterface::MD_NORTH, "north"},
                     {MountDriverInterface::MD_SOUTH, "south"},
                     {MountDriverInterface::MD_EAST, "east"},
                     {MountDriverInterface::MD_WEST, "west"}};
        // From the fastest rate down, so that both kinds of rate are used.
        int rate = rates - 1;
        for (const auto& move : moves)
        {
            protocol.checkResult(openLoop.startOpenLoopMove(move.direction, rate),
                                 std::string("startOpenLoopMove ") + move.name);
            // Checked while the move is running, against the index that was just passed in.
            protocol.check(openLoop.rateIndexOpenLoopMove() == rate, "rateIndexOpenLoopMove");
            if (!protocol.step("move-start", {{"direction", move.name}, {"rate", rateNames[rate]}}))
                return false;
            protocol.checkResult(openLoop.endOpenLoopMove(), std::string("endOpenLoopMove ") + move.name);
            if (!protocol.step("move-end", {{"direction", move.name}}))
                return false;
            // One rate slower each time, from the slowest back to the fastest. With four rates the
            // moves use 3, 2, 1, 0; with two they use 1, 0, 1, 0. Adding rates first keeps the
            // left side of % from going negative.
            rate = (rate + rates - 1) % rates;
        }
        return true;
    }

    // Nothing of these reaches the controller's state: the answers are only shown.
    bool equatorialSlots(AsymmetricalEquatorialInterface& equatorial)
    {
        bool beyondThePole = false;
        const bool knows = equatorial.knowsBeyondThePole();
        protocol.checkResult(equatorial.beyondThePole(beyondThePole), "beyondThePole");
        const double flip = equatorial.flipHourAngle();
        double east = 0, west = 0;
        const bool limits = protocol.checkResult(equatorial.gemLimits(east, west), "gemLimits");
        protocol.note(std::string("side of the pier ") + (knows ? "known" : "not known") + ", beyond the pole " +
                      flag(beyondThePole) + ", flip hour angle " + number(flip) + ", limits east " + number(east) +
                      " west " + number(west));
        // Only a failed gemLimits() ends the exercise here; a failed beyondThePole() is counted,
        // and the run goes on.
        return limits;
    }

    bool parkAndUnpark(ParkInterface& park, UnparkInterface& unpark)
    {
        // Set before startPark(), so that a conversion the driver asks of the facade while parking
        // meets a prepared answer.
        driver.facade->setHzToEq(0, 12.0, 60.0);
        // The mount has to be unparked on entry, or the check after the park would prove nothing.
        protocol.check(!park.isParked(), "isParked before the park");
        if (!protocol.checkResult(park.startPark(180.0, 30.0), "startPark") ||
            !waitForCompletion("isCompletePark", [&](bool& done) { return park.isCompletePark(done); }))
            return false;
        protocol.checkResult(park.endPark(), "endPark");
        protocol.check(park.isParked(), "isParked after the park");
        if (!protocol.step("park"))
            return false;
        // Undoes the park, so that the parts after this one find the mount unparked, as it was
        // before.
        if (!protocol.checkResult(unpark.startUnpark(), "startUnpark") ||
            !waitForCompletion("isCompleteUnpark", [&](bool& done) { return unpark.isCompleteUnpark(done); }))
            return false;
        protocol.checkResult(unpark.endUnpark(), "endUnpark");
        protocol.check(!park.isParked(), "isParked after the unpark");
        return protocol.step("unpark");
    }

    // The dialog runs through the facade's code 101; while it runs, the host's fake dialog presses
    // the three buttons, each followed by a step.
    bool settingsDialog(ModalSettingsDialogInterface& dialog, X2GUIEventInterface& events)
    {
        FakeFacade& facade = *driver.facade;
        facade.setSite(kSiteLongitudeWest, kSiteLatitude, kSiteTimeZone);
        facade.setLocalDateTime(kHostTime);
        char hostTime[32];
        // The fraction of the seconds is cut off, not rounded: the constant above gives
        // "2024-03-05T21:07:03".
        std::snprintf(hostTime, sizeof hostTime, "%04d-%02d-%02dT%02d:%02d:%02d", kHostTime.year, kHostTime.month,
                      kHostTime.day, kHostTime.hour, kHostTime.minute, static_cast<int>(kHostTime.seconds));
        // Sends the timer event with controls that belong to no running dialog, so uiEvent() is
        // also tested through the interface pointer alone.
        FakeDialogControls outsideTheDialog;
        events.uiEvent(&outsideTheDialog, "on_timer");
        protocol.check(!outsideTheDialog.textOf("time_date").empty(), "uiEvent on_timer set no clock text");

        // The function holds references to local variables such as hostTime, so it must not stay
        // installed after this method returns.
        facade.dialog().onExec(
            [&](FakeDialog& shown)
            {
                shown.sendEvent("on_timer");
                // Returning here only leaves the callback. The dialog then closes in the usual
                // way, and the stop is picked up at the end of the method.
                if (!protocol.step("dialog-timer", {{"activeFault", shown.controls().textOf("activeFault")}}))
                    return;
                shown.sendEvent("on_pushButton_clicked");
                // The sign is turned round because the host counts west as positive: -151.2153
                // west is sent as 151.2153 east.
                if (!protocol.step("dialog-site", {{"eastLongitude", number(-kSiteLongitudeWest)},
                                                   {"latitude", number(kSiteLatitude)},
                                                   {"timeZone", number(kSiteTimeZone)}}))
                    return;
                shown.sendEvent("on_pushButton_2_clicked");
                if (!protocol.step("dialog-clock", {{"local", hostTime}}))
                    return;
                shown.sendEvent("on_pushButton_3_clicked");
                protocol.step("dialog-park-position");
            });
        // Comes before the run, in the order init and then exec; a failure is counted but does not
        // keep the dialog from being run.
        protocol.checkResult(dialog.initModalSettingsDialog(), "initModalSettingsDialog");
        protocol.checkResult(dialog.execModalSettingsDialog(), "execModalSettingsDialog");
        // Removes the callback before the locals it refers to go out of scope.
        facade.dialog().onExec(nullptr);
        // The facade was created for this driver alone, so the count covers just the run above.
        // Both this and the release are checked, as a dialog could be run and never returned.
        protocol.check(facade.dialog().execCount() == 1, "the dialog was not run once");
        protocol.check(facade.releasedDialogs().size() == 1, "the dialog was not given back");
        // The steps inside the callback can't return their result through the dialog, so the
        // stopped flag is asked instead.
        return !protocol.isStopped();
    }

    // Sends through the interface the driver answered and looks at the logger the host supplied,
    // which shows that the calls arrive there.
    void loggerSlots(LoggerInterface& logger)
    {
        const std::string line = "a line from the host through the logger the driver answers";
        protocol.checkResult(logger.out(line.c_str()), "LoggerInterface::out");
        protocol.check(driver.logger->lastLine == line, "the line did not reach the host's logger");
        // Three different numbers, so that a mix-up in their order would show.
        logger.packetsRetriesFailuresChanged(3, 2, 1);
        protocol.check(driver.logger->lastCounts == "3 2 1", "the counts did not reach the host's logger");
    }

    // Each setting is set to what it reads, so that the link goes on as it is; the answers are shown.
    void serialPortParameters(SerialPortParams2Interface& params)
    {
        HostString name;
        params.portName(name);
        // The name read back must be the one link() set.
        protocol.check(name.str() == portName, "portName \"" + name.str() + "\"");
        params.setPortName(name.str().c_str());
        const auto fixed = [](bool isFixed) { return isFixed ? " (fixed)" : " (settable)"; };
        // The pattern for the settings below: read, then write the same value back. This calls
        // both slots without changing the line while the link is open.
        const unsigned int baud = params.baudRate();
        params.setBaudRate(baud);
        const SerXInterface::Parity parity = params.parity();
        params.setParity(parity);
        const int dataBits = params.dataBits();
        params.setDataBits(dataBits);
        const int stopBits = params.stopBits();
        params.setStopBits(stopBits);
        const int flowControl = params.flowControl();
        params.setFlowControl(flowControl);
        // Parity is an enumeration and appears as its number. The last figure comes from the
        // host's own port, so the rate the driver reports can be compared with the one the port
        // was opened at.
        protocol.note("port " + name.str() + ": " + std::to_string(baud) + " baud" + fixed(params.isBaudRateFixed()) +
                      ", parity " + std::to_string(parity) + fixed(params.isParityFixed()) + ", " +
                      std::to_string(dataBits) + " data bits" + fixed(params.isDataBitsFixed()) + ", " +
                      std::to_string(stopBits) + " stop bits" + fixed(params.isStopBitsFixed()) + ", flow control " +
                      std::to_string(flowControl) + fixed(params.isFlowControlFixed()) + "; the link runs at " +
                      std::to_string(driver.port->openedBaudRate()) + " baud");
        // A fresh string, read after all the setters, to show that none of them disturbed the port
        // name.
        HostString after;
        params.portName(after);
        protocol.check(after.str() == portName, "portName after setPortName \"" + after.str() + "\"");
    }

    ForeignPlugin& plugin;
    std::string portName;
    Driver driver;
    // Writes made through ports that are already deleted; destroy() adds to it, so the count in
    // the steps never falls back when a new driver starts.
    long earlierWrites = 0;
};
} // namespace

int main(int argc, char** argv)
{
    // Status 2 means that the run could not be set up from its arguments, here or in the hardware
    // list. Status 1 means a failure in the run itself or a plug-in that would not load.
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s PLUGIN.dll COMPORT HARDWARE-LIST\n", argv[0]);
        return 2;
    }
    std::vector<std::string> selections;
    std::string error;
    if (!modelsOfFile(argv[3], selections, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    ForeignPlugin plugin(argv[1]);
    if (!plugin.loaded())
    {
        // Goes to standard output, where the FAIL lines of the protocol also go, instead of to
        // standard error.
        std::printf("FAIL cannot load %s: %s\n", argv[1], plugin.error().c_str());
        return 1;
    }
    // Declared after the plug-in and therefore destroyed before it, as the session keeps a
    // reference to it.
    Session session(plugin, argv[2]);
    Protocol& protocol = session.protocol;
    HostString name;
    protocol.checkResult(plugin.plugInName2(name), "sbPlugInName2");
    // A wrong result from the name call is counted but does not keep the selections from running;
    // only the answer to this step can do that.
    if (protocol.step("loaded", {{"name", name.str()}}))
        for (const std::string& selection : selections)
            if (!protocol.isStopped())
                session.runSelection(selection);
    // Asked only after a run that was not stopped, since an interrupted one would list slots it
    // simply had not reached yet. Each uncalled slot counts as a failure of its own.
    if (!protocol.isStopped())
        for (const std::string& slot : uncalledSlots())
            protocol.fail("never called: " + slot);
    // Printed on stopped runs as well, so a reader that sees no DONE line knows that the program
    // ended early.
    std::printf("DONE failures=%d\n", protocol.failureCount());
    return protocol.failureCount() == 0 ? 0 : 1;
}
