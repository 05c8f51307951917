/*
 * Exercises a loaded mount plug-in through its X2 interfaces and turns its answers into a
 * ConformReport. runConformance builds a Conformance object, whose run() asks for the interfaces,
 * tries them without a link, links, and then works through one category method after another.
 * Those methods share the driver, the interface pointers filled in by probe(), the current
 * category name and the growing report. Driver calls mostly go through timed(), which records
 * their duration, and verdicts go through result(), notApplicable() or isolated(). Where a
 * simulator is attached, its own status serves as a second witness to what the driver claims. The
 * order matters: probe() must come first, and the later categories need the link that link()
 * leaves open.
 */
#include "conform.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <thread>
#include <type_traits>

#include <cstddef>
#include "astro.h"
#include "check_apart.h"
#include "conform_report.h"
#include "dialog.h"
#include "facade.h"
#include "licensedinterfaces/basiciniutilinterface.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/driverslewstoparkpositioninterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/mutexinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"
#include "licensedinterfaces/tickcountinterface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "asymmetricalequatorialinterface.h"
#include "mounttypeinterface.h"
#include "openloopmoveinterface.h"
#include "options.h"
#include "plugin_library.h"
#include "services.h"
#include "simulator.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"
#include "text.h"
#include "trackingratesinterface.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Direction = MountDriverInterface::MoveDir;

// Short names for the timing classes, because nearly every call to timed() passes one.
constexpr TimingClass fast = TimingClass::fast;
constexpr TimingClass standard = TimingClass::standard;
constexpr TimingClass extended = TimingClass::extended;

// How far from the target a finished goto or sync may be.
constexpr double arrivalToleranceDegrees = 0.01;
// A controller that never answers must have been given up within this.
constexpr double silentLinkLimitSeconds = 10;
// A risky call that has not returned by then counts as hung.
constexpr double isolatedCheckLimitSeconds = 20;

// The order of categories in the report. run() sorts by position in this list, and a category that
// is not found here ranks behind all the others, so the spelling must match what the check methods
// assign to category.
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
    "settings dialog",
    "bad arguments",
    "timing",
};

// The identifiers that answeredInterfaces() asks for, one by one. The names it returns follow this
// order, which lets link() compare the lists from before and after linking with a plain ==.
const char* const allIdentifiers[] = {
    SyncMountInterface_Name,
    SlewToInterface_Name,
    AsymmetricalEquatorialInterface_Name,
    OpenLoopMoveInterface_Name,
    NeedsRefractionInterface_Name,
    ModalSettingsDialogInterface_Name,
    X2GUIEventInterface_Name,
    TrackingRatesInterface_Name,
    ParkInterface_Name,
    UnparkInterface_Name,
    LoggerInterface_Name,
    SerialPortParams2Interface_Name,
    DriverSlewsToParkPositionInterface_Name,
    MountDriverInterface_Name,
    DriverRootInterface_Name,
    LinkInterface_Name,
    HardwareInfoInterface_Name,
    DriverInfoInterface_Name,
    MountTypeInterface_Name,
    X2GUIInterface_Name,
    X2GUIExchangeInterface_Name,
    SerXInterface_Name,
    TheSkyXFacadeForDriversInterface_Name,
    SleeperInterface_Name,
    BasicIniUtilInterface_Name,
    MutexInterface_Name,
    TickCountInterface_Name,
    BasicStringInterface_Name,
};

// Behaviour a generic check flags but that the VORK driver has on purpose; reported as not
// applicable with the reason.
struct DesignedBehaviour
{
    // Must equal the name passed to result() character for character, degree signs included. If a
    // check is renamed without its entry here, it is reported as failed again.
    const char* check;
    // Put in front of the measured reason, so the report shows both the explanation and what was
    // actually observed.
    const char* reason;
};

// Consulted by designed(), and only once probe() has recognised the plug-in. An entry changes the
// outcome of a check that did not pass and is not broken; a check that passes is still reported as
// passed.
const DesignedBehaviour vorkDesign[] = {
    {"not-linked device texts agree",
     "the VORK driver answers \"Not connected1\" for the short name and \"Not connected\" for model and firmware "
     "while not linked, by design"},
    {"goto while parked is refused or never completes",
     "the VORK driver does not examine the controller's answer to the goto command: the controller refuses it "
     "(\"Error: parked\"), startSlewTo returns 0 and isCompleteSlewTo reports it complete once nothing is left to "
     "go; the mount stays parked"},
    {"beyondThePole writes its flag",
     "the VORK driver answers knowsBeyondThePole true, but no controller query gives the pier side: beyondThePole "
     "returns 0 and leaves the flag as passed, by design"},
    {"gemLimits reports usable limits",
     "the VORK driver reads and caches the controller's soft limits but always hands the host 0 and 0 with result "
     "0, by design"},
    {"direction outside N, S, E, W is refused",
     "the VORK driver sends only the rate selection for an unknown direction and returns its result (0); nothing "
     "moves"},
    {"goto to RA 25 h is refused", "the VORK driver passes the coordinates on and does not examine the answer to set "
                                   "commands: the controller refuses them, the mount does not move, result 0"},
    {"goto to RA -1 h is refused", "the VORK driver passes the coordinates on and does not examine the answer to set "
                                   "commands: the controller refuses them, the mount does not move, result 0"},
    {"goto to Dec +95° is refused", "the VORK driver passes the coordinates on and does not examine the answer to set "
                                    "commands: the controller refuses them, the mount does not move, result 0"},
    {"goto to Dec -100° is refused", "the VORK driver passes the coordinates on and does not examine the answer to "
                                     "set commands: the controller refuses them, the mount does not move, result 0"},
    {"goto to a NaN position is refused", "the VORK driver passes the coordinates on and does not examine the answer "
                                          "to set commands: the controller refuses them, the mount does not move, "
                                          "result 0"},
    {"sync on Dec +95° is refused", "the VORK driver passes the coordinates on and does not examine the answer to set "
                                    "commands: the controller refuses them, the position stays, result 0"},
};

// Cuts at the first slash and then keeps what follows the last dot:
// "com.example.NoSuchInterface/1.0" becomes "com.example.NoSuchInterface" and then
// "NoSuchInterface". Without a slash the whole text is kept in the first step, and without a dot
// rfind gives npos, which wraps to 0 when 1 is added, so nothing is cut.
std::string shortName(const std::string& identifier)
{
    const std::string path = identifier.substr(0, identifier.find('/'));
    return path.substr(path.rfind('.') + 1);
}

// Formats with a set number of decimals and no exponent, rounded: fixed(0.01 * 3600, 0) gives
// "36".
std::string fixed(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

// Gives "0" for success and otherwise the part of describeResult() before its first colon. A
// description without a colon is used whole, since find then returns npos.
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

// A top-level member of vorksim's status object: a number, true/false, or a string without quotes.
class SimulatorStatus
{
public:
    // An object without text answers "" to every key, hence 0 from number() and false from flag().
    // Callers rely on this when a status request has failed and the object was left as it was.
    SimulatorStatus() = default;
    explicit SimulatorStatus(std::string json) : json(std::move(json)) {}

    // Searches for the quoted key directly followed by a colon, so the text must have no blank
    // between them, and takes the first match. In {"ra":5.5,"slewing":false} the key "ra" gives
    // "5.5" and "slewing" gives "false". An absent key gives "".
    std::string text(const std::string& key) const
    {
        const std::string marker = "\"" + key + "\":";
        const std::size_t at = json.find(marker);
        if (at == std::string::npos)
            return "";
        const std::size_t start = at + marker.size();
        // A quoted value runs to the next quote, so commas and braces inside it do not cut it
        // short.
        if (json[start] == '"')
            return json.substr(start + 1, json.find('"', start + 1) - start - 1);
        // Other values end at the next comma or closing brace. If neither follows, the subtraction
        // leaves a huge length and substr stops at the end of the text.
        return json.substr(start, json.find_first_of(",}", start) - start);
    }
    // A missing key or a text that is not a number reads as 0, because atof reports no error. A
    // caller that must tell the two apart has to look at text().
    double number(const std::string& key) const { return std::atof(text(key).c_str()); }
    // Anything but the exact word true counts as false, a missing key included.
    bool flag(const std::string& key) const { return text(key) == "true"; }
    // In hours, like the driver's raDec, so both can be passed to astro::separation side by side.
    double ra() const { return number("ra"); }
    double dec() const { return number("dec"); }

private:
    // Kept as received and searched again at each request.
    std::string json;
};

// A place in the sky as raDec delivers it and startSlewTo takes it.
struct Position
{
    // Right ascension in hours, 0 to below 24 when valid.
    double ra = 0;
    // Declination in degrees, -90 to 90 when valid.
    double dec = 0;
};

// One conformance run over one driver. It holds references to the driver, library, facade and
// options, which must outlive it. Each check method sets category before it records anything and
// tests the interface pointers it needs, because a pointer stays null when the driver does not
// answer that interface. The report accumulates, so one object serves one run.
class Conformance
{
public:
    // Driver, library and facade are dereferenced here and must not be null; the simulator may be.
    // With a simulator motion is allowed regardless of the options, while on a real port it needs
    // allowMotion.
    Conformance(const ConformTarget& target, const Options& options)
        : driver(*target.driver), library(*target.library), facade(*target.facade), simulator(target.simulator),
          options(options), motion(target.simulator || options.allowMotion)
    {
    }

    ConformReport run();

private:
    // Runs the call, records how long it took under the operation's name together with the class
    // it is allowed, and passes its result on. The clock is read immediately before and after the
    // call, so the bookkeeping is not counted. If the call throws, nothing is recorded.
    template <typename Call> auto timed(const std::string& operation, TimingClass allowed, Call&& call)
    {
        const auto start = Clock::now();
        // A void call has no value to store, so it needs a branch of its own; if constexpr keeps
        // the other branch from being compiled for it.
        if constexpr (std::is_void_v<decltype(call())>)
        {
            call();
            report.recordCall(operation, allowed, std::chrono::duration<double>(Clock::now() - start).count());
        }
        else
        {
            auto result = call();
            report.recordCall(operation, allowed, std::chrono::duration<double>(Clock::now() - start).count());
            return result;
        }
    }

    // Records a verdict in the current category. A pass is a pass; a failure becomes "not
    // applicable" if designed() has an explanation for it, unless it is broken. A crash or a
    // moving mount therefore stays a failure even for a check listed in vorkDesign.
    void result(const std::string& name, bool passed, const std::string& reason, bool broken = false)
    {
        if (passed || broken || !designed(name))
            report.add(category, name, passed ? Outcome::pass : Outcome::fail, reason);
        else
            report.add(category, name, Outcome::notApplicable, std::string(designed(name)) + " (" + reason + ")");
    }
    void notApplicable(const std::string& name, const std::string& reason)
    {
        report.add(category, name, Outcome::notApplicable, reason);
    }
    // Returns the explanation for a check name, or null. Until probe() has set vorkPlugin the
    // answer is null, so results recorded before that point cannot be excused.
    const char* designed(const std::string& name) const
    {
        if (!vorkPlugin)
            return nullptr;
        for (const DesignedBehaviour& entry : vorkDesign)
            if (name == entry.check)
                return entry.reason;
        return nullptr;
    }
    // Lets a caller skip a check that would move or realign the mount. If motion is allowed it
    // returns true and records nothing; otherwise it records the named check as not applicable and
    // returns false, so the caller must not record that name again.
    bool needsMotion(const std::string& name, const char* what)
    {
        if (motion)
            return true;
        notApplicable(name, std::string(what) + " (only with --allow-motion on a real port)");
        return false;
    }

    std::vector<std::string> answeredInterfaces(const std::string& operation);
    // The cast from void* cannot be verified, so the identifier passed in must belong to the
    // interface named as the template argument. The result code is not used: an interface counts
    // as answered if the pointer is no longer null.
    template <typename Interface> Interface* lookUp(const char* identifier)
    {
        void* found = nullptr;
        driver.queryAbstraction(identifier, &found);
        return static_cast<Interface*>(found);
    }
    // A driver or device text; one that asks the controller is a standard call while linked.
    template <typename Getter> std::string text(const std::string& operation, Getter get, bool asksController)
    {
        HostString value;
        // The link is queried just for texts that may ask the controller; the others are held to
        // the fast class whether linked or not.
        const bool linked = asksController && driver.isLinked();
        // The suffix keeps the two situations apart in the timings. deviceInfoModel is recorded as
        // "deviceInfoModel (not linked)" with the fast class before linking, and as
        // "deviceInfoModel" with the standard class afterwards.
        timed(operation + (asksController && !linked ? " (not linked)" : ""), linked ? standard : fast,
              [&] { (driver.*get)(value); });
        return value.str();
    }

    bool status(SimulatorStatus& read);
    bool simulatorSays(const std::string& line);
    bool position(Position& where, std::string& why);
    // Polls every 0.2 s until complete; false (with why) on an error or after the run's timeout.
    bool waitUntilComplete(const std::string& operation, const std::function<int(bool&)>& poll, std::string& why);
    // Runs a risky check in a child process, so that a crash or hang is reported rather than ending the run.
    void isolated(const std::string& name, const std::function<Finding()>& check);

    void probe();
    void notLinked();
    bool link();
    void positionChecks();
    void gotoChecks();
    void syncChecks();
    void trackingChecks();
    void moveChecks();
    void parkChecks();
    void limitChecks();
    void dialogChecks(bool linked);
    void badArguments();
    void restore();
    void unparkQuietly();

    MountDriverInterface& driver;
    const PluginLibrary& library;
    HostFacade& facade;
    // Null when the run uses a real port. Checks that compare with the mount's own state then fall
    // back to the driver's answers or are left out.
    Simulator* simulator;
    const Options& options;
    // Fixed for the whole run; needsMotion() turns it into skipped checks.
    const bool motion;
    // Set by probe() from the driver's own description, and the switch that makes designed() look
    // at vorkDesign.
    bool vorkPlugin = false;
    // Whether the mount was parked when the link came up. trackingChecks() uses it to leave a
    // parked mount alone when motion is not allowed, and restore() uses it to park the mount
    // again.
    bool foundParked = false;
    // The heading under which result() and notApplicable() file their entries. It keeps its value
    // until the next assignment, so a method that switches it midway has to switch it back.
    std::string category;
    ConformReport report;

    // These pointers are looked up once in probe(), before any link, and used unchanged through
    // all later linking and unlinking. The driver keeps ownership; nothing here deletes them.
    SyncMountInterface* syncMount = nullptr;
    SlewToInterface* slewTo = nullptr;
    AsymmetricalEquatorialInterface* equatorial = nullptr;
    OpenLoopMoveInterface* openLoopMove = nullptr;
    TrackingRatesInterface* trackingRates = nullptr;
    ParkInterface* parkInterface = nullptr;
    UnparkInterface* unparkInterface = nullptr;
    ModalSettingsDialogInterface* settingsDialog = nullptr;
    X2GUIEventInterface* guiEvents = nullptr;
    SerialPortParams2Interface* serialParams = nullptr;
};

// Asks for each known identifier and returns the short names of those answered, in the order of
// allIdentifiers. Each query is timed individually, so a single slow one shows up.
std::vector<std::string> Conformance::answeredInterfaces(const std::string& operation)
{
    std::vector<std::string> names;
    for (const char* identifier : allIdentifiers)
    {
        // Starts at null for each identifier, so a driver that leaves the pointer untouched counts
        // as not answering, and an earlier hit cannot leak into the next query.
        void* found = nullptr;
        timed(operation, fast, [&] { return driver.queryAbstraction(identifier, &found); });
        if (found)
            names.push_back(shortName(identifier));
    }
    return names;
}

// Fetches a fresh status from the simulator. It returns false and leaves read unchanged when there
// is no simulator or the request fails, so callers use it both to get data and to decide whether a
// comparison with the mount is possible.
bool Conformance::status(SimulatorStatus& read)
{
    std::string answer, error;
    if (!simulator || !simulator->control("status", answer, error))
        return false;
    read = SimulatorStatus(answer);
    return true;
}

// Sends a control line to the simulator and accepts nothing but the exact answer "OK". Without a
// simulator it returns false.
bool Conformance::simulatorSays(const std::string& line)
{
    std::string answer, error;
    return simulator && simulator->control(line, answer, error) && answer == "OK";
}

// Reads the position through the driver as a timed standard call. On failure it fills why and the
// coordinates must not be used; on success why keeps whatever it held before.
bool Conformance::position(Position& where, std::string& why)
{
    const int code = timed("raDec", standard, [&] { return driver.raDec(where.ra, where.dec); });
    if (code != SB_OK)
        why = "raDec answered " + codeText(code);
    return code == SB_OK;
}

// Polls at least once, and tests the time limit only after an incomplete answer, so an operation
// that finishes during the last poll still counts. Every poll is recorded as a standard call of
// its own, which also holds the polling itself to the timing rules.
bool Conformance::waitUntilComplete(const std::string& operation, const std::function<int(bool&)>& poll,
                                    std::string& why)
{
    const auto start = Clock::now();
    for (;;)
    {
        // Reset for each poll, so a driver that returns success without writing the flag is taken
        // as not complete and runs into the timeout.
        bool complete = false;
        const int code = timed(operation, standard, [&] { return poll(complete); });
        if (code != SB_OK)
        {
            why = operation + " answered " + codeText(code);
            return false;
        }
        if (complete)
            return true;
        if (std::chrono::duration<double>(Clock::now() - start).count() > options.timeoutSeconds)
        {
            why = "not complete after " + fixed(options.timeoutSeconds, 0) + " s (see --timeout)";
            return false;
        }
        sleepSeconds(0.2);
    }
}

// Only the Finding comes back from the child. Whatever the check writes to members or locals stays
// in the child process, so a check has to put all it wants reported into its reason. The broken
// mark is passed on, which keeps a crash or hang from being excused as designed behaviour.
void Conformance::isolated(const std::string& name, const std::function<Finding()>& check)
{
    const Finding finding = runApart(check, isolatedCheckLimitSeconds);
    result(name, finding.passed, finding.reason, finding.broken);
}

// Examines what the plug-in offers before any link: its interfaces, its descriptions and its
// serial-port parameters. It also fills the interface pointers, vorkPlugin and
// interfacesBeforeLink, which the later methods depend on, so it has to run first.
void Conformance::probe()
{
    category = "probe";
    report.interfacesBeforeLink = answeredInterfaces("queryAbstraction");
    result("answers X2 interfaces", !report.interfacesBeforeLink.empty(),
           std::to_string(report.interfacesBeforeLink.size()) + " of " + std::to_string(std::size(allIdentifiers)) +
               " identifiers answered");
    // Starts as a non-null address, so the check passes only if the driver itself writes null for
    // an identifier it does not know. The address is never dereferenced.
    void* unknown = reinterpret_cast<void*>(&report);
    const int code = timed("queryAbstraction", fast,
                           [&] { return driver.queryAbstraction("com.example.NoSuchInterface/1.0", &unknown); });
    result("unknown identifier gives null", code == SB_OK && !unknown,
           "result " + codeText(code) + ", " + (unknown ? "not null" : "null"));

    // Each pointer stays null if its interface is not answered; the category methods test for that
    // and report the category as not applicable or skip the check.
    syncMount = lookUp<SyncMountInterface>(SyncMountInterface_Name);
    slewTo = lookUp<SlewToInterface>(SlewToInterface_Name);
    equatorial = lookUp<AsymmetricalEquatorialInterface>(AsymmetricalEquatorialInterface_Name);
    openLoopMove = lookUp<OpenLoopMoveInterface>(OpenLoopMoveInterface_Name);
    trackingRates = lookUp<TrackingRatesInterface>(TrackingRatesInterface_Name);
    parkInterface = lookUp<ParkInterface>(ParkInterface_Name);
    unparkInterface = lookUp<UnparkInterface>(UnparkInterface_Name);
    settingsDialog = lookUp<ModalSettingsDialogInterface>(ModalSettingsDialogInterface_Name);
    guiEvents = lookUp<X2GUIEventInterface>(X2GUIEventInterface_Name);
    serialParams = lookUp<SerialPortParams2Interface>(SerialPortParams2Interface_Name);

    HostString pluginName;
    library.name(pluginName);
    const std::string detailed = text("driverInfoDetailedInfo", &MountDriverInterface::driverInfoDetailedInfo, false);
    const double version = timed("driverInfoVersion", fast, [&] { return driver.driverInfoVersion(); });
    const std::string nameLong = text("deviceInfoNameLong", &MountDriverInterface::deviceInfoNameLong, false);
    const std::string description =
        text("deviceInfoDetailedDescription", &MountDriverInterface::deviceInfoDetailedDescription, false);
    const std::string nameShort = text("deviceInfoNameShort", &MountDriverInterface::deviceInfoNameShort, true);
    const std::string model = text("deviceInfoModel", &MountDriverInterface::deviceInfoModel, true);
    const std::string firmware =
        text("deviceInfoFirmwareVersion", &MountDriverInterface::deviceInfoFirmwareVersion, true);
    // True when the text starts with the prefix, since rfind limited to position 0 can match
    // nowhere else. It has to be set before the comparison of the device texts below, whose
    // failure vorkDesign explains.
    vorkPlugin = detailed.rfind("VORK X2 plugin", 0) == 0;
    report.information = {{"plug-in", pluginName.str()},
                          {"driver", detailed + ", version " + fixed(version, 2)},
                          {"device", nameLong + " - " + description}};
    result("driver and device texts are present", !detailed.empty() && !nameLong.empty(),
           "driver \"" + detailed + "\", device \"" + nameLong + "\"");
    // Without a controller to ask, the three texts are expected to be the same placeholder.
    result("not-linked device texts agree", nameShort == model && model == firmware,
           "short name \"" + nameShort + "\", model \"" + model + "\", firmware \"" + firmware + "\"");

    // The rest of probe() needs this interface and is skipped without it, so checks that do not
    // need it belong above this point.
    if (!serialParams)
    {
        notApplicable("serial-port parameters", "SerialPortParams2Interface is not answered");
        return;
    }
    static const char* const parities[] = {"none", "odd", "even", "mark", "space"};
    // The names are indexed by the numeric parity, with 0 for none up to 4 for space. Any other
    // value gives "?" instead of reading outside the array.
    auto parityName = [](int parity) { return parity >= 0 && parity < 5 ? parities[parity] : "?"; };
    const unsigned int baud = timed("baudRate", fast, [&] { return serialParams->baudRate(); });
    const int parity = timed("parity", fast, [&] { return static_cast<int>(serialParams->parity()); });
    report.serialPort = {{"serial port", std::to_string(baud) + " baud, " + std::to_string(serialParams->dataBits()) +
                                             " data bits, " + "parity " + parityName(parity) + ", " +
                                             std::to_string(serialParams->stopBits()) + " stop bit, flow control " +
                                             std::to_string(serialParams->flowControl())},
                         {"fixed", std::string("baud rate ") + (serialParams->isBaudRateFixed() ? "yes" : "no") +
                                       ", parity " + (serialParams->isParityFixed() ? "yes" : "no") + ", data bits " +
                                       (serialParams->isDataBitsFixed() ? "yes" : "no") + ", stop bits " +
                                       (serialParams->isStopBitsFixed() ? "yes" : "no") + ", flow control " +
                                       (serialParams->isFlowControlFixed() ? "yes" : "no")}};
    // Tested only if the driver claims that the rate cannot change, so a settable rate is not
    // altered here.
    if (serialParams->isBaudRateFixed())
    {
        // Picks a value sure to differ from the current one: 19200 if the rate is 9600, otherwise
        // 9600. Setting the same rate would prove nothing.
        timed("setBaudRate", fast, [&] { serialParams->setBaudRate(baud == 9600 ? 19200 : 9600); });
        result("fixed baud rate stays fixed", serialParams->baudRate() == baud,
               "set another rate, reads back " + std::to_string(serialParams->baudRate()));
    }
    if (serialParams->isParityFixed())
    {
        // Again a value that differs from the present one: odd if there is no parity, none in all
        // other cases.
        timed("setParity", fast,
              [&] { serialParams->setParity(parity == 0 ? SerXInterface::B_ODDPARITY : SerXInterface::B_NOPARITY); });
        result("fixed parity stays fixed", static_cast<int>(serialParams->parity()) == parity,
               std::string("set another parity, reads back ") + parityName(serialParams->parity()));
    }
    // The port name is changed and put back even though the driver may hold the real port there,
    // because link() will open whatever name is left.
    HostString original, changed;
    timed("portName", fast, [&] { serialParams->portName(original); });
    const std::string probeName = original.str() + "-conform-probe";
    timed("setPortName", fast, [&] { serialParams->setPortName(probeName.c_str()); });
    serialParams->portName(changed);
    // Restored before the result is judged, so a failed round trip does not stop the restoring.
    // The name is then read back once more, as the check covers both directions.
    serialParams->setPortName(original.str().c_str());
    HostString restored;
    serialParams->portName(restored);
    result("port name round-trips", changed.str() == probeName && restored.str() == original.str(),
           "\"" + probeName + "\" read back as \"" + changed.str() + "\", restored to \"" + restored.str() + "\"");
}

// Calls the operations that need a controller while there is none, and expects each to fail
// quickly. It must run before link(). An operation whose interface is missing answers ERR_NOLINK
// here and so counts as refused; the number in the report includes it.
void Conformance::notLinked()
{
    category = "link";
    // Plain arguments and outputs for the calls below. The lambdas capture them by reference,
    // which is fine as the list is used up within this method.
    double ra = 0, dec = 0, first = 0, second = 0;
    bool flag = false;
    const double rate = 0;
    const Direction north = MountDriverInterface::MD_NORTH;
    const int rateIndex = 0;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"raDec", [&] { return driver.raDec(ra, dec); }},
        {"abort", [&] { return driver.abort(); }},
        {"startSlewTo", [&] { return slewTo ? slewTo->startSlewTo(ra, dec) : ERR_NOLINK; }},
        {"isCompleteSlewTo", [&] { return slewTo ? slewTo->isCompleteSlewTo(flag) : ERR_NOLINK; }},
        {"syncMount", [&] { return syncMount ? syncMount->syncMount(ra, dec) : ERR_NOLINK; }},
        {"setTrackingRates",
         [&] { return trackingRates ? trackingRates->setTrackingRates(true, true, rate, rate) : ERR_NOLINK; }},
        {"trackingRates",
         [&] { return trackingRates ? trackingRates->trackingRates(flag, first, second) : ERR_NOLINK; }},
        {"startOpenLoopMove",
         [&] { return openLoopMove ? openLoopMove->startOpenLoopMove(north, rateIndex) : ERR_NOLINK; }},
        {"endOpenLoopMove", [&] { return openLoopMove ? openLoopMove->endOpenLoopMove() : ERR_NOLINK; }},
        {"startPark", [&] { return parkInterface ? parkInterface->startPark(first, second) : ERR_NOLINK; }},
        {"isCompletePark", [&] { return parkInterface ? parkInterface->isCompletePark(flag) : ERR_NOLINK; }},
        {"startUnpark", [&] { return unparkInterface ? unparkInterface->startUnpark() : ERR_NOLINK; }},
        {"isCompleteUnpark", [&] { return unparkInterface ? unparkInterface->isCompleteUnpark(flag) : ERR_NOLINK; }},
    };
    std::string succeeded, codes;
    // Collects the names of operations that succeeded, and for the others the result codes. A code
    // is added only if its text is not yet in the list, so thirteen equal refusals read as a
    // single code.
    for (const auto& [operation, call] : calls)
    {
        const int code = timed(std::string(operation) + " (not linked)", fast, call);
        if (code == SB_OK)
            succeeded += std::string(succeeded.empty() ? "" : ", ") + operation;
        else if (codes.find(codeText(code)) == std::string::npos)
            codes += (codes.empty() ? "" : ", ") + codeText(code);
    }
    result("operations without a link fail at once", succeeded.empty(),
           succeeded.empty() ? std::to_string(calls.size()) + " operations answered " + codes
                             : "succeeded without a link: " + succeeded);
    // An interface that is not answered counts as "no": the && skips the call and yields false.
    const bool parked =
        parkInterface && timed("isParked (not linked)", fast, [&] { return parkInterface->isParked(); });
    const bool synced = syncMount && timed("isSynced (not linked)", fast, [&] { return syncMount->isSynced(); });
    result("state queries without a link answer no", !parked && !synced,
           std::string("isParked ") + (parked ? "true" : "false") + ", isSynced " + (synced ? "true" : "false"));
}

// Provokes failed links first, then links, unlinks and links again. It returns whether the driver
// is linked at the end, and run() goes on to the remaining categories only in that case. Each
// provoked failure is undone before the next attempt, because the later links need the true port
// and a responsive controller.
bool Conformance::link()
{
    category = "link";
    if (serialParams)
    {
        // Saves the configured name, since the next line replaces it with a path that is not
        // supposed to exist.
        HostString port;
        serialParams->portName(port);
        serialParams->setPortName("/nonexistent/x2host-conform-port");
        const auto start = Clock::now();
        const int code = timed("establishLink (no port)", standard, [&] { return driver.establishLink(); });
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        const bool linked = driver.isLinked();
        // Must happen before the next establishLink; otherwise that one would try the nonexistent
        // port as well.
        serialParams->setPortName(port.str().c_str());
        result("a port that cannot be opened fails the link", code != SB_OK && !linked,
               "result " + codeText(code) + " after " + fixed(took, 2) + " s, linked " + (linked ? "yes" : "no"));
    }
    else
        notApplicable("a port that cannot be opened fails the link", "no SerialPortParams2Interface to name a port");

    // The simulator is told to stop answering, so the port opens but the controller stays silent.
    // If there is no simulator or it does not confirm the fault, the check is not applicable.
    if (simulator && simulatorSays("fault silent on"))
    {
        const auto start = Clock::now();
        const int code = timed("establishLink (silent controller)", extended, [&] { return driver.establishLink(); });
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        const bool linked = driver.isLinked();
        // Lifted before the verdict, so the ordinary link below meets an answering controller.
        simulatorSays("fault clear");
        // Failing is not enough: the driver must also have given up within silentLinkLimitSeconds
        // and must not claim to be linked.
        result("a silent controller fails the link in time", code != SB_OK && !linked && took <= silentLinkLimitSeconds,
               "result " + codeText(code) + " after " + fixed(took, 1) + " s (limit " +
                   fixed(silentLinkLimitSeconds, 0) + " s), linked " + (linked ? "yes" : "no"));
    }
    else
        notApplicable("a silent controller fails the link in time", "needs the simulator to silence the controller");

    const auto start = Clock::now();
    const int code = timed("establishLink", extended, [&] { return driver.establishLink(); });
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    const bool linked = driver.isLinked();
    result(simulator ? "links after a failed link" : "links", code == SB_OK && linked,
           "result " + codeText(code) + " after " + fixed(took, 2) + " s, isLinked " + (linked ? "true" : "false"));
    // The result code and isLinked must agree. Without a link the remaining steps are pointless,
    // and interfacesAfterLink stays empty.
    if (code != SB_OK || !linked)
        return false;

    report.interfacesAfterLink = answeredInterfaces("queryAbstraction");
    // Files the next results with the other interface and text checks; the category is switched
    // back to "link" further down.
    category = "probe";
    // Compares the names and their order, not just the counts.
    result("interfaces unchanged by linking", report.interfacesAfterLink == report.interfacesBeforeLink,
           std::to_string(report.interfacesAfterLink.size()) + " answered after the link, " +
               std::to_string(report.interfacesBeforeLink.size()) + " before");
    const std::string model = text("deviceInfoModel", &MountDriverInterface::deviceInfoModel, true);
    const std::string firmware =
        text("deviceInfoFirmwareVersion", &MountDriverInterface::deviceInfoFirmwareVersion, true);
    const std::string nameShort = text("deviceInfoNameShort", &MountDriverInterface::deviceInfoNameShort, true);
    // Appended here because probe() assigns the whole list and could not know the linked values
    // yet.
    report.information.push_back(
        {"mount", "model \"" + model + "\", firmware \"" + firmware + "\", short name \"" + nameShort + "\""});
    SimulatorStatus now;
    // With the simulator the texts can be compared exactly. On a real port there is nothing to
    // compare with, so a non-empty model has to do.
    if (status(now))
        result("linked device texts are the controller's",
               model == now.text("model") && firmware == now.text("firmware"),
               "model \"" + model + "\", firmware \"" + firmware + "\"; the simulator has \"" + now.text("model") +
                   "\", \"" + now.text("firmware") + "\"");
    else
        result("linked device texts are present", !model.empty(), "model \"" + model + "\"");

    category = "link";
    // Linking while already linked must succeed and leave a working line. The position read that
    // follows shows that commands still get answers, which isLinked alone would not prove.
    const int again = timed("establishLink", extended, [&] { return driver.establishLink(); });
    Position where;
    std::string why;
    const bool readable = position(where, why);
    result("linking twice keeps the link", again == SB_OK && driver.isLinked() && readable,
           "second establishLink " + codeText(again) + ", linked " + (driver.isLinked() ? "yes" : "no") +
               (readable ? ", position readable" : ", " + why));

    // The second call finds nothing left to close and must still report success.
    const int firstEnd = timed("terminateLink", fast, [&] { return driver.terminateLink(); });
    const bool afterFirst = driver.isLinked();
    const int secondEnd = timed("terminateLink", fast, [&] { return driver.terminateLink(); });
    const bool afterSecond = driver.isLinked();
    result("unlinking twice", firstEnd == SB_OK && secondEnd == SB_OK && !afterFirst && !afterSecond,
           "terminateLink " + codeText(firstEnd) + " then " + codeText(secondEnd) + ", linked " +
               (afterSecond ? "yes" : "no"));
    // The unlink checks closed the line, and all later categories need it, so this link stays open
    // until run() ends it.
    const int relink = timed("establishLink", extended, [&] { return driver.establishLink(); });
    result("links again after unlinking", relink == SB_OK && driver.isLinked(), "result " + codeText(relink));
    return relink == SB_OK && driver.isLinked();
}

// Checks that the reported position is plausible, matches the simulator if there is one, and can
// be read often at little cost.
void Conformance::positionChecks()
{
    category = "position";
    Position where;
    std::string why;
    if (!position(where, why))
    {
        result("reads the position", false, why);
        return;
    }
    // Each comparison is false for NaN, so a position that is not a number fails as well.
    result("position in range", where.ra >= 0 && where.ra < 24 && where.dec >= -90 && where.dec <= 90,
           "RA " + fixed(where.ra, 6) + " h, Dec " + fixed(where.dec, 5) + "°");
    SimulatorStatus mount;
    if (status(mount))
    {
        // The separation is in degrees, and multiplied by 3600 for the text: the tolerance of
        // 0.01° equals 36 arcseconds.
        const double off = astro::separation(where.ra, where.dec, mount.ra(), mount.dec());
        result("position is the mount's", off <= arrivalToleranceDegrees,
               fixed(off * 3600, 1) + "\" from the simulator's position");
    }
    constexpr int reads = 10;
    double longest = 0, total = 0;
    int failed = 0;
    for (int i = 0; i < reads; ++i)
    {
        const auto start = Clock::now();
        // The negated bool adds 1 for a failed read. Failed reads still count towards the times.
        failed += !position(where, why);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        longest = std::max(longest, took);
        total += took;
    }
    // The slowest read decides, not the mean, so a single long one fails the check. The comparison
    // relies on the timing classes being ordered from quick to slow.
    result("repeated reads are cheap", failed == 0 && classify(longest) <= standard,
           std::to_string(reads) + " reads, " + std::to_string(failed) + " failed, mean " +
               fixed(total / reads * 1000, 0) + " ms, longest " + fixed(longest * 1000, 0) + " ms (" +
               timingClassName(classify(longest)) + ")");
}

// Performs one goto to its end and breaks off a second one with abort. The first is judged by the
// driver's completion report, by the simulator and by the position read back; the second by
// whether the mount really stands still.
void Conformance::gotoChecks()
{
    category = "goto";
    if (!slewTo)
    {
        notApplicable("goto", "SlewToInterface is not answered");
        return;
    }
    if (!needsMotion("goto arrives at the target", "a goto moves the mount") ||
        !needsMotion("abort stops a slew", "a goto moves the mount"))
        return;
    Position start;
    std::string why;
    if (!position(start, why))
    {
        result("goto arrives at the target", false, why);
        return;
    }
    // One hour lower in right ascension and 15° in declination towards or across the equator, so
    // the target cannot pass a pole: RA 0.5 h, Dec 40° leads to 23.5 h, 25°, and Dec -10° leads to
    // 5°.
    const Position target = {wrapHours(start.ra - 1.0), start.dec > 0 ? start.dec - 15 : start.dec + 15};
    const int started = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(target.ra, target.dec); });
    const auto slewStart = Clock::now();
    // If the start was refused, && skips the polling, and why stays empty because the position
    // read before it succeeded.
    const bool completed =
        started == SB_OK &&
        waitUntilComplete(
            "isCompleteSlewTo", [&](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, why);
    const double took = std::chrono::duration<double>(Clock::now() - slewStart).count();
    // Called even if the slew was refused or timed out, so that the driver is not left in the
    // middle of an operation.
    const int ended = timed("endSlewTo", fast, [&] { return slewTo->endSlewTo(); });
    result("goto starts, completes and ends", started == SB_OK && completed && ended == SB_OK,
           "startSlewTo " + codeText(started) + (completed ? ", complete after " + fixed(took, 1) + " s" : ", " + why) +
               ", endSlewTo " + codeText(ended));
    Position arrived;
    SimulatorStatus mount;
    if (status(mount))
    {
        // Takes the simulator's position rather than the driver's, so a driver that merely echoes
        // the target does not pass.
        const double off = astro::separation(mount.ra(), mount.dec(), target.ra, target.dec);
        result("goto arrives at the target", completed && off <= arrivalToleranceDegrees,
               "the simulator is " + fixed(off * 3600, 1) + "\" from the target (tolerance " +
                   fixed(arrivalToleranceDegrees * 3600, 0) + "\")");
    }
    // The same comparison through raDec. The position read here is also where the second slew is
    // planned from.
    if (position(arrived, why))
    {
        const double off = astro::separation(arrived.ra, arrived.dec, target.ra, target.dec);
        result("position after the goto is the target", off <= arrivalToleranceDegrees,
               "raDec is " + fixed(off * 3600, 1) + "\" from the target");
    }

    // A longer way than before, 3 hours and 30°, so that the slew is still under way when it is
    // aborted. From 22 h the target is 1 h.
    const Position far = {wrapHours(arrived.ra + 3.0), arrived.dec > 0 ? arrived.dec - 30 : arrived.dec + 30};
    const int farStart = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(far.ra, far.dec); });
    // Gives the mount time to get moving before the state is sampled and abort is sent.
    sleepSeconds(0.6);
    SimulatorStatus during;
    const bool slewing = status(during) && during.flag("slewing");
    const int aborted = timed("abort", standard, [&] { return driver.abort(); });
    slewTo->endSlewTo();
    sleepSeconds(0.3);
    SimulatorStatus after, later;
    Position first, second;
    if (status(after))
    {
        sleepSeconds(0.5);
        status(later);
        // Two samples half a second apart must lie within 0.001°, or 3.6 arcseconds. The mount
        // must also be more than the arrival tolerance away from the target, because a slew that
        // had finished by itself would stand still too.
        const double drift = astro::separation(after.ra(), after.dec(), later.ra(), later.dec());
        const double short_ = astro::separation(after.ra(), after.dec(), far.ra, far.dec);
        result("abort stops a slew",
               farStart == SB_OK && slewing && aborted == SB_OK && !after.flag("slewing") && drift < 0.001 &&
                   short_ > arrivalToleranceDegrees,
               std::string("slewing before the abort ") + (slewing ? "yes" : "no") + ", abort " + codeText(aborted) +
                   ", slewing after " + (after.flag("slewing") ? "yes" : "no") + ", stopped " + fixed(short_, 1) +
                   "° short of the target");
    }
    else if (position(first, why))
    {
        sleepSeconds(0.5);
        // Without the simulator only the driver's positions are available, so the check settles
        // for little movement within half a second and cannot say whether the mount was slewing
        // before.
        const bool read = position(second, why);
        const double drift = read ? astro::separation(first.ra, first.dec, second.ra, second.dec) : 0;
        result("abort stops a slew", farStart == SB_OK && aborted == SB_OK && read && drift < arrivalToleranceDegrees,
               "abort " + codeText(aborted) + ", moved " + fixed(drift * 3600, 1) + "\" in the 0.5 s after it");
    }
}

// Syncs on a point close to the current position and expects both the driver and the simulator to
// report that point afterwards.
void Conformance::syncChecks()
{
    category = "sync";
    if (!syncMount)
    {
        notApplicable("sync", "SyncMountInterface is not answered");
        return;
    }
    if (!needsMotion("position after sync is the sync target", "a sync changes the mount's alignment"))
        return;
    Position start;
    std::string why;
    if (!position(start, why))
    {
        result("position after sync is the sync target", false, why);
        return;
    }
    // The shift is small but well above the tolerance of 0.01°, so an ignored sync is noticed:
    // 0.02 h is 0.3° at the equator, and the declination changes by 0.2°. Above 80° it goes down
    // instead of up, so 89.9° becomes 89.7° and does not pass the pole.
    const Position target = {wrapHours(start.ra + 0.02), start.dec > 80 ? start.dec - 0.2 : start.dec + 0.2};
    const int code = timed("syncMount", standard, [&] { return syncMount->syncMount(target.ra, target.dec); });
    Position after;
    const bool read = position(after, why);
    // The 0 for a failed read is just a filler; the condition below requires read as well, so it
    // cannot pass for a perfect match.
    const double off = read ? astro::separation(after.ra, after.dec, target.ra, target.dec) : 0;
    result("position after sync is the sync target", code == SB_OK && read && off <= arrivalToleranceDegrees,
           "syncMount " + codeText(code) +
               (read ? ", raDec " + fixed(off * 3600, 1) + "\" from the target" : ", " + why));
    SimulatorStatus mount;
    if (status(mount))
    {
        const double mountOff = astro::separation(mount.ra(), mount.dec(), target.ra, target.dec);
        result("the mount is on the sync target", mountOff <= arrivalToleranceDegrees,
               "the simulator is " + fixed(mountOff * 3600, 1) + "\" from the target, alignment " +
                   mount.text("aligned"));
    }
    const bool synced = timed("isSynced", standard, [&] { return syncMount->isSynced(); });
    result("synced after a sync", synced, std::string("isSynced ") + (synced ? "true" : "false"));
}

// Sets three tracking states in turn and reads each back through the driver and, if available,
// from the simulator. The switched-off state comes last, and sidereal tracking is turned on again
// at the end.
void Conformance::trackingChecks()
{
    category = "tracking";
    if (!trackingRates)
    {
        notApplicable("tracking", "TrackingRatesInterface is not answered");
        return;
    }
    // foundParked is set by run() right after linking, so this method must not be called before
    // that.
    if (foundParked && !motion)
    {
        notApplicable("tracking",
                      "the mount is parked and tracking would take it off its park (only with --allow-motion)");
        return;
    }
    // Host offsets are arcseconds per second; the controller keeps them 3600 times larger.
    constexpr double controllerScale = 3600;
    struct Case
    {
        const char* name;
        // Performs the timed driver call and returns its result code.
        std::function<int()> set;
        bool on;
        // The expected offsets in arcseconds per second, compared only when tracking is on.
        double ra;
        double dec;
        // The word the simulator must show as its tracking mode; "Custom" additionally has its
        // offsets compared.
        const char* simulatorMode;
    };
    // Times 3600 these are 45 and -14.4 in the controller's units, so both survive rounding to two
    // decimals. The different signs and sizes would reveal swapped or negated axes.
    const double customRa = 0.0125, customDec = -0.004;
    const Case cases[] = {
        {"sidereal tracking on",
         [&] { return timed("siderealTrackingOn", standard, [&] { return trackingRates->siderealTrackingOn(); }); },
         true, 0, 0, "Sidereal"},
        {"custom offsets round-trip",
         [&]
         {
             return timed("setTrackingRates", standard,
                          [&] { return trackingRates->setTrackingRates(true, false, customRa, customDec); });
         },
         true, customRa, customDec, "Custom"},
        {"tracking off (drift)",
         [&] { return timed("trackingOff", standard, [&] { return trackingRates->trackingOff(); }); }, false, 0, 0,
         "Drift"},
    };
    for (const Case& test : cases)
    {
        const int set = test.set();
        // Preset to the opposite of what is expected, and the offsets to -99, so a trackingRates
        // that returns success without writing its outputs fails.
        bool on = !test.on;
        double ra = -99, dec = -99;
        const int read = timed("trackingRates", standard, [&] { return trackingRates->trackingRates(on, ra, dec); });
        // Two decimals in controller units, read back in single precision.
        const double tolerance = 0.006 / controllerScale;
        bool passed = set == SB_OK && read == SB_OK && on == test.on;
        // With tracking off the offsets have no agreed value, so they are neither compared nor
        // shown.
        if (test.on)
            passed = passed && std::fabs(ra - test.ra) <= tolerance && std::fabs(dec - test.dec) <= tolerance;
        std::string reason = "set " + codeText(set) + ", read " + codeText(read) + ": tracking " + (on ? "on" : "off") +
                             (test.on ? ", offsets " + fixed(ra, 6) + " " + fixed(dec, 6) : "");
        SimulatorStatus mount;
        if (status(mount))
        {
            passed = passed && mount.text("tracking") == test.simulatorMode;
            // Here the simulator's values are in controller units, so the expected ones are scaled
            // up: for right ascension 0.0125 becomes 45, with less than 0.01 allowed difference.
            if (std::string(test.simulatorMode) == "Custom")
                passed = passed && std::fabs(mount.number("offsetRa") - test.ra * controllerScale) < 0.01 &&
                         std::fabs(mount.number("offsetDec") - test.dec * controllerScale) < 0.01;
            reason += "; simulator " + mount.text("tracking") +
                      (std::string(test.simulatorMode) == "Custom"
                           ? " " + mount.text("offsetRa") + " " + mount.text("offsetDec")
                           : "");
        }
        result(test.name, passed, reason);
    }
    // The last case left tracking off; the following categories start from sidereal tracking.
    trackingRates->siderealTrackingOn();
}

// Lists the move rates, then moves the mount briefly in each of the four directions. For each it
// checks that the right axis moved, that the other did not, and that the mount stops when told to.
void Conformance::moveChecks()
{
    category = "open-loop moves";
    if (!openLoopMove)
    {
        notApplicable("open-loop moves", "OpenLoopMoveInterface is not answered");
        return;
    }
    const int count = timed("rateCountOpenLoopMove", fast, [&] { return openLoopMove->rateCountOpenLoopMove(); });
    std::vector<std::string> names;
    std::string problems;
    // Asks for at most 64 names, so an absurd count from the driver cannot keep the loop going.
    for (int i = 0; i < count && i < 64; ++i)
    {
        char name[256];
        // Filled with a visible character, so a terminator found later must have been written by
        // the driver. The driver is told one byte less than the buffer holds.
        std::memset(name, '#', sizeof name);
        const int size = sizeof name - 1;
        const int code = timed("rateNameFromIndexOpenLoopMove", fast,
                               [&] { return openLoopMove->rateNameFromIndexOpenLoopMove(i, name, size); });
        const bool terminated = std::memchr(name, '\0', sizeof name - 1) != nullptr;
        // The terminator is tested before name is used as a string; the search for duplicates in
        // the next branch is reached only for a terminated name.
        if (code != SB_OK || !terminated || !name[0])
            problems += " index " + std::to_string(i) + ": " + codeText(code) + (terminated ? "" : ", unterminated");
        else if (std::find(names.begin(), names.end(), name) != names.end())
            problems += std::string(" \"") + name + "\" twice";
        names.push_back(terminated ? name : "?");
    }
    std::string listed;
    for (const std::string& name : names)
        listed += (listed.empty() ? "" : ", ") + ("\"" + name + "\"");
    result("rates are counted and named", count > 0 && problems.empty(),
           std::to_string(count) + " rates: " + listed + problems);
    const bool diagonal = timed("allowDiagonalMoves", fast, [&] { return openLoopMove->allowDiagonalMoves(); });
    // The last rate but one, for instance index 3 of 5. With one rate or none it falls back to
    // index 0.
    const int rateIndex = count >= 2 ? count - 2 : 0;
    // Read before the first move, so it shows the index the driver starts out with.
    const int started = timed("rateIndexOpenLoopMove", fast, [&] { return openLoopMove->rateIndexOpenLoopMove(); });
    report.information.push_back({"moves", std::to_string(count) + " rates, diagonal moves " +
                                               (diagonal ? "allowed" : "not allowed") + ", rate index " +
                                               std::to_string(started) + " before any move"});
    // One direction together with what it should do to the position and to the simulator's status.
    struct Move
    {
        const char* name;
        Direction direction;
        // The status key of the axis that should move; the other of moveNS and moveEW must then
        // read "none".
        const char* simulatorAxis;
        const char* simulatorWord;
        // True if the move should change the declination, false if the right ascension.
        bool declination;
        // The expected sign of the declination change. It is 0 for east and west, where only the
        // size of the change is judged.
        double sign;
    };
    const Move moves[] = {
        {"north", MountDriverInterface::MD_NORTH, "moveNS", "north", true, 1},
        {"south", MountDriverInterface::MD_SOUTH, "moveNS", "south", true, -1},
        {"east", MountDriverInterface::MD_EAST, "moveEW", "east", false, 0},
        {"west", MountDriverInterface::MD_WEST, "moveEW", "west", false, 0},
    };
    for (const Move& move : moves)
    {
        const std::string moveName = std::string("move ") + move.name + " moves the " +
                                     (move.declination ? "declination" : "right-ascension") + " axis";
        const std::string stopName = std::string("stop after ") + move.name + " stops it";
        if (!needsMotion(moveName, "an open-loop move moves the mount"))
            continue;
        Position before, after, settled, later;
        std::string why;
        position(before, why);
        const int code = timed("startOpenLoopMove", standard,
                               [&] { return openLoopMove->startOpenLoopMove(move.direction, rateIndex); });
        // Lets the mount move for a while; the status is taken before the stop because it has to
        // show the move in progress.
        sleepSeconds(0.6);
        SimulatorStatus during;
        const bool simulated = status(during);
        const int stopped = timed("endOpenLoopMove", standard, [&] { return openLoopMove->endOpenLoopMove(); });
        // Read after the move, when it must name the rate that was passed to startOpenLoopMove.
        const int index = openLoopMove->rateIndexOpenLoopMove();
        sleepSeconds(0.3);
        SimulatorStatus stop, rest;
        status(stop);
        position(after, why);
        sleepSeconds(0.4);
        status(rest);
        position(later, why);
        const double decChange = after.dec - before.dec;
        // remainder brings the difference into -12 to 12 hours, so a step from 23.99 h to 0.01 h
        // counts as 0.02 h and not as -23.98 h. Times 15 that is 0.3°, and the cosine of the
        // declination turns it into distance on the sky, 0.15° at Dec 60°.
        const double raChange = std::remainder(after.ra - before.ra, 24.0) * 15 * std::cos(before.dec * M_PI / 180);
        bool moved = code == SB_OK && index == rateIndex;
        // The intended axis must move by more than 0.05° and the other by less. Multiplying by the
        // sign lets one test serve both directions: -0.3° times -1 is 0.3° for south.
        if (move.declination)
            moved = moved && decChange * move.sign > 0.05 && std::fabs(raChange) < 0.05;
        else
            moved = moved && std::fabs(raChange) > 0.05 && std::fabs(decChange) < 0.05;
        std::string reason = "startOpenLoopMove " + codeText(code) + " at rate " + std::to_string(rateIndex) +
                             " (index read back " + std::to_string(index) + "), Dec " + fixed(decChange, 3) + "°, RA " +
                             fixed(raChange, 3) + "°";
        if (simulated)
        {
            const char* other = std::string(move.simulatorAxis) == "moveNS" ? "moveEW" : "moveNS";
            moved = moved && during.text(move.simulatorAxis) == move.simulatorWord && during.text(other) == "none";
            reason += "; simulator " + std::string(move.simulatorAxis) + " " + during.text(move.simulatorAxis) + ", " +
                      other + " " + during.text(other);
        }
        result(moveName, moved, reason);
        const double drift = astro::separation(after.ra, after.dec, later.ra, later.dec);
        // Less than 0.005°, or 18 arcseconds, within the 0.4 s between the two reads counts as
        // stopped.
        bool halted = stopped == SB_OK && drift < 0.005;
        std::string stopReason =
            "endOpenLoopMove " + codeText(stopped) + ", then moved " + fixed(drift * 3600, 1) + "\" in 0.4 s";
        if (simulated)
        {
            halted = halted && stop.text("moveNS") == "none" && stop.text("moveEW") == "none";
            stopReason += "; simulator moveNS " + stop.text("moveNS") + ", moveEW " + stop.text("moveEW");
        }
        result(stopName, halted, stopReason);
    }
}

// Parks the mount, tries a goto while it is parked, unparks it and looks at tracking afterwards.
// It needs both interfaces, since parking without a way to unpark would block what follows.
void Conformance::parkChecks()
{
    category = "park and unpark";
    if (!parkInterface || !unparkInterface)
    {
        notApplicable("park and unpark", "ParkInterface or UnparkInterface is not answered");
        return;
    }
    const bool parkedBefore = timed("isParked", standard, [&] { return parkInterface->isParked(); });
    SimulatorStatus mount;
    // Compares driver and simulator before anything is moved, so this part also runs without
    // permission to move.
    if (status(mount))
        result("park state is the mount's", parkedBefore == mount.flag("parked"),
               std::string("isParked ") + (parkedBefore ? "true" : "false") + ", simulator parked " +
                   mount.text("parked"));
    if (!needsMotion("park completes at the park position", "parking moves the mount"))
        return;
    std::string why;
    // Degrees of azimuth and altitude; restore() uses the same place when it parks a mount again.
    const double azimuth = 180, altitude = 30;
    const int started = timed("startPark", standard, [&] { return parkInterface->startPark(azimuth, altitude); });
    const auto parkStart = Clock::now();
    const bool completed =
        started == SB_OK &&
        waitUntilComplete(
            "isCompletePark", [&](bool& complete) { return parkInterface->isCompletePark(complete); }, why);
    const double took = std::chrono::duration<double>(Clock::now() - parkStart).count();
    const int ended = timed("endPark", fast, [&] { return parkInterface->endPark(); });
    const bool parked = timed("isParked", standard, [&] { return parkInterface->isParked(); });
    std::string reason = "startPark " + codeText(started) +
                         (completed ? ", complete after " + fixed(took, 1) + " s" : ", " + why) + ", endPark " +
                         codeText(ended) + ", isParked " + (parked ? "true" : "false");
    // Completion alone does not pass: isParked must confirm it after endPark, and below also the
    // simulator.
    bool passed = started == SB_OK && completed && ended == SB_OK && parked;
    if (status(mount))
    {
        passed = passed && mount.flag("parked");
        reason += "; simulator parked " + mount.text("parked") + ", tracking " + mount.text("tracking");
    }
    result("park completes at the park position", passed, reason);

    // Tried only if the driver says the mount is parked; otherwise the goto would be an ordinary
    // slew and tell nothing.
    if (slewTo && parked)
    {
        Position here;
        position(here, why);
        const Position away = {wrapHours(here.ra + 2), here.dec > 0 ? here.dec - 20 : here.dec + 20};
        const int code = timed("startSlewTo", standard, [&] { return slewTo->startSlewTo(away.ra, away.dec); });
        bool reportedComplete = false;
        if (code == SB_OK)
        {
            // Long enough for a plug-in that waits before it first asks the controller.
            const auto until = Clock::now() + std::chrono::seconds(4);
            // Ends on a completion report, on an error or after 4 seconds. An error leaves
            // reportedComplete false, which counts as "never completes".
            while (!reportedComplete && Clock::now() < until)
            {
                bool complete = false;
                if (timed("isCompleteSlewTo", standard, [&] { return slewTo->isCompleteSlewTo(complete); }) != SB_OK)
                    break;
                reportedComplete = complete;
                sleepSeconds(0.25);
            }
            slewTo->endSlewTo();
        }
        // The simulator's flag is preferred; the driver's isParked is the fallback.
        const bool stillParked = status(mount) ? mount.flag("parked") : parkInterface->isParked();
        result("goto while parked leaves the mount parked", stillParked,
               std::string("parked afterwards ") + (stillParked ? "yes" : "no"));
        // Separate from the result above because they answer different questions: whether the
        // mount stayed, and whether the driver admitted that the goto did not happen. vorkDesign
        // has an explanation for this one and none for the other.
        result("goto while parked is refused or never completes", code != SB_OK || !reportedComplete,
               "startSlewTo " + codeText(code) +
                   (code == SB_OK ? std::string(", isCompleteSlewTo ") +
                                        (reportedComplete ? "reported it complete" : "never reported it complete")
                                  : ""));
    }

    // Runs even if parking failed, so the mount is not knowingly left parked for the later
    // categories.
    const int unparkStarted = timed("startUnpark", standard, [&] { return unparkInterface->startUnpark(); });
    const auto unparkStart = Clock::now();
    const bool unparked =
        unparkStarted == SB_OK &&
        waitUntilComplete(
            "isCompleteUnpark", [&](bool& complete) { return unparkInterface->isCompleteUnpark(complete); }, why);
    const double unparkTook = std::chrono::duration<double>(Clock::now() - unparkStart).count();
    const int unparkEnded = timed("endUnpark", fast, [&] { return unparkInterface->endUnpark(); });
    const bool parkedAfter = timed("isParked", standard, [&] { return parkInterface->isParked(); });
    reason = "startUnpark " + codeText(unparkStarted) +
             (unparked ? ", complete after " + fixed(unparkTook, 1) + " s" : ", " + why) + ", endUnpark " +
             codeText(unparkEnded) + ", isParked " + (parkedAfter ? "true" : "false");
    passed = unparkStarted == SB_OK && unparked && unparkEnded == SB_OK && !parkedAfter;
    if (status(mount))
    {
        passed = passed && !mount.flag("parked");
        reason += "; simulator parked " + mount.text("parked");
    }
    result("unpark completes", passed, reason);
    if (trackingRates)
    {
        // Starts as false, so a call that does not write the flag fails the check. With the
        // simulator the mode must also be something other than "Drift".
        bool on = false;
        double ra = 0, dec = 0;
        const int read = timed("trackingRates", standard, [&] { return trackingRates->trackingRates(on, ra, dec); });
        reason = std::string("trackingRates ") + codeText(read) + ", tracking " + (on ? "on" : "off");
        passed = read == SB_OK && on;
        if (status(mount))
        {
            passed = passed && mount.text("tracking") != "Drift";
            reason += "; simulator " + mount.text("tracking");
        }
        result("tracking after unpark", passed, reason);
    }
}

// Queries pier side, flip angle, limits and refraction. Nothing here moves the mount, so it runs
// in the same way on a real port.
void Conformance::limitChecks()
{
    category = "limits and pier side";
    if (equatorial)
    {
        const bool knows = timed("knowsBeyondThePole", fast, [&] { return equatorial->knowsBeyondThePole(); });
        // The same question is asked with the flag preset to false and then to true. A driver that
        // writes its answer makes both equal; if they still differ, neither was written.
        bool cleared = false, set = true;
        const int first = timed("beyondThePole", fast, [&] { return equatorial->beyondThePole(cleared); });
        const int second = timed("beyondThePole", fast, [&] { return equatorial->beyondThePole(set); });
        // A driver that does not claim to know the pier side is not held to an answer, and the
        // check passes.
        if (knows)
            result("beyondThePole writes its flag", first == SB_OK && second == SB_OK && cleared == set,
                   "knowsBeyondThePole true; beyondThePole " + codeText(first) + "/" + codeText(second) +
                       (cleared == set ? std::string(", answers ") + (set ? "true" : "false")
                                       : ", the flag stays as passed (false stays false, true stays true)"));
        else
            result("beyondThePole writes its flag", true, "knowsBeyondThePole false: the pier side is not claimed");
        const double flip = timed("flipHourAngle", fast, [&] { return equatorial->flipHourAngle(); });
        result("flip hour angle is a number", std::isfinite(flip), fixed(flip, 3) + " h");
        // 99 lies outside the accepted range of 12 hours, so limits that are never written fail
        // the check below.
        double east = 99, west = 99;
        const int code = timed("gemLimits", standard, [&] { return equatorial->gemLimits(east, west); });
        SimulatorStatus mount;
        std::string controller;
        if (status(mount))
            controller = "; the controller's soft limits are " + mount.text("softLimitEast") + "° and " +
                         mount.text("softLimitWest") + "°";
        // Both limits at 0 would leave no room on either side and count as unusable; a single 0 is
        // accepted. The driver's limits are in hours and the simulator's in degrees, so they are
        // shown together but not compared.
        result("gemLimits reports usable limits",
               code == SB_OK && std::fabs(east) <= 12 && std::fabs(west) <= 12 && (east != 0 || west != 0),
               "result " + codeText(code) + ", east " + fixed(east, 3) + " h, west " + fixed(west, 3) + " h" +
                   controller);
    }
    else
        notApplicable("limits and pier side", "AsymmetricalEquatorialInterface is not answered");
    const bool hostCorrects =
        timed("needsRefactionAdjustments", standard, [&] { return driver.needsRefactionAdjustments(); });
    SimulatorStatus mount;
    // Exactly one side should correct for refraction: the host if the controller's flag is off,
    // the controller if it is on. Equal answers would mean a double correction or none.
    if (status(mount))
        result("refraction answer matches the controller", hostCorrects == !mount.flag("refraction"),
               std::string("host corrects: ") + (hostCorrects ? "yes" : "no") + "; the controller's refraction flag " +
                   mount.text("refraction"));
    else
        result("refraction answer", true, std::string("host corrects: ") + (hostCorrects ? "yes" : "no"));
}

// Opens the settings dialog without a screen and examines its controls. run() calls it once before
// and once after linking; without a link the buttons must be disabled, and with one the controls
// must be filled and, on the simulator, each enabled button is pressed.
void Conformance::dialogChecks(bool linked)
{
    category = "settings dialog";
    // Part of the check names, so the results of the two calls can be told apart.
    const std::string state = linked ? "" : " without a link";
    if (!settingsDialog)
    {
        notApplicable("opens" + state, "ModalSettingsDialogInterface is not answered");
        return;
    }
    // Opens the dialog once with a list of scripted events. The events must be handed to the
    // facade before the driver is called, because the dialog runs to its end inside
    // execModalSettingsDialog. The returned pointer belongs to the facade, so it is fetched anew
    // after each opening.
    auto open = [&](std::vector<std::string> events, int& code) -> const HeadlessDialog*
    {
        facade.setNextDialogEvents(std::move(events));
        timed("initModalSettingsDialog", fast, [&] { return settingsDialog->initModalSettingsDialog(); });
        code = timed("execModalSettingsDialog", extended, [&] { return settingsDialog->execModalSettingsDialog(); });
        return facade.lastDialog();
    };
    int code = 0;
    const HeadlessDialog* dialog = open({"on_timer"}, code);
    if (code != SB_OK || !dialog || !dialog->loadError().empty())
    {
        result("opens" + state, false,
               "execModalSettingsDialog " + codeText(code) + (dialog ? " " + dialog->loadError() : ", no dialog"));
        return;
    }
    // Reads the form file a second time to get the texts as designed; a control whose text differs
    // in the dialog was filled by the driver.
    UiForm described;
    std::string error;
    parseUiFile(dialog->loadedPath(), described, error);
    std::vector<std::string> buttons, disabled, filled;
    for (const UiControl& control : dialog->form().controls)
    {
        // Sorts the push buttons by whether they are enabled. The names are copied, so the loop
        // over buttons further down does not depend on this dialog once others have been opened.
        if (control.className == "QPushButton")
            (control.enabled ? buttons : disabled).push_back(control.name);
        for (const UiControl& original : described.controls)
            if (original.name == control.name && original.text != control.text)
                filled.push_back(control.name);
    }
    auto list = [](const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : " ") + name;
        return text.empty() ? std::string("none") : text;
    };
    // Shows the file name alone; without a slash npos plus 1 is 0 and the whole path is shown.
    result("opens" + state, true,
           "loads " + dialog->loadedPath().substr(dialog->loadedPath().rfind('/') + 1) + " with " +
               std::to_string(dialog->form().controls.size()) + " controls");
    if (!linked)
    {
        result("buttons are disabled without a link", buttons.empty(),
               "disabled: " + list(disabled) + "; enabled: " + list(buttons));
        return;
    }
    result("fills its controls", !filled.empty(), "set: " + list(filled));
    if (!simulator)
    {
        notApplicable("buttons act", "the buttons change the controller's settings: pressed only on the simulator");
        return;
    }
    // The simulator's running count of commands; only differences between two readings are used.
    auto commandsReceived = [&]
    {
        SimulatorStatus mount;
        return status(mount) ? mount.number("commandsReceived") : 0.0;
    };
    double before = commandsReceived();
    open({}, code);
    // Opening the dialog can itself cause traffic, so this is measured once without a click and
    // subtracted later. If opening adds 4 to the count and opening with a click adds 5, the click
    // sent 1 command.
    const double opening = commandsReceived() - before;
    for (const std::string& button : buttons)
    {
        before = commandsReceived();
        dialog = open({button}, code);
        const double sent = commandsReceived() - before - opening;
        // A click that the dialog refused means the button was not usable after all, so it counts
        // as a failure.
        const bool clicked = code == SB_OK && dialog && dialog->refusedClicks() == 0;
        // An accepted click without traffic is no fault, as a button may act within the dialog
        // alone; it is reported as not applicable.
        if (clicked && sent <= 0)
            notApplicable(button + " acts", "clicked; it sends nothing to the controller");
        else
            result(button + " acts", clicked,
                   "execModalSettingsDialog " + codeText(code) + ", " + fixed(sent, 0) + " commands sent by the click");
    }
}

// Passes null pointers, short buffers, indexes out of range and impossible coordinates to the
// driver, each through isolated() so that a crash ends only a child process. The checks use the
// driver directly instead of timed(), as a time recorded in the child would not reach this report.
void Conformance::badArguments()
{
    category = "bad arguments";
    isolated("queryAbstraction with a null identifier",
             [&]
             {
                 // Preset to a non-null address, so the driver must write null itself. The result
                 // code is reported but not judged.
                 void* found = &report;
                 const int code = driver.queryAbstraction(nullptr, &found);
                 return Finding(!found, "result " + codeText(code) + ", " + (found ? "not null" : "null"));
             });
    isolated("queryAbstraction with a null out pointer",
             [&]
             {
                 const int code = driver.queryAbstraction(SlewToInterface_Name, nullptr);
                 // Returning at all is the whole test here; a crash or hang never gets this far
                 // and becomes a broken finding.
                 return Finding(true, "result " + codeText(code) + ", no crash");
             });
    isolated("queryAbstraction with an empty identifier",
             [&]
             {
                 void* found = &report;
                 const int code = driver.queryAbstraction("", &found);
                 return Finding(!found, "result " + codeText(code) + ", " + (found ? "not null" : "null"));
             });
    if (openLoopMove)
    {
        const int count = openLoopMove->rateCountOpenLoopMove();
        isolated("rate name into a null buffer",
                 [&]
                 {
                     // Claims room for 16 bytes at a null address, so the size cannot warn the
                     // driver; it has to check the pointer.
                     const int code = openLoopMove->rateNameFromIndexOpenLoopMove(0, nullptr, 16);
                     return Finding(code != SB_OK, "result " + codeText(code));
                 });
        // Sizes with no room, room for just the terminator, and room for three characters and the
        // terminator.
        for (const int size : {0, 1, 4})
            isolated("rate name into a buffer of " + std::to_string(size) + (size == 1 ? " byte" : " bytes"),
                     [&, size]
                     {
                         char buffer[64];
                         std::memset(buffer, '#', sizeof buffer);
                         const int code = openLoopMove->rateNameFromIndexOpenLoopMove(0, buffer, size);
                         // With size 4 the bytes 4 to 63 must still hold '#', and a terminator
                         // must stand among bytes 0 to 3. With size 0 no terminator can be asked
                         // for, and any byte written is an error.
                         const bool untouched =
                             std::all_of(buffer + size, buffer + sizeof buffer, [](char c) { return c == '#'; });
                         const bool terminated = size == 0 || std::memchr(buffer, '\0', size) != nullptr;
                         return Finding(untouched && terminated,
                                        "result " + codeText(code) + (untouched ? "" : ", wrote past the size") +
                                            (terminated ? "" : ", not terminated") +
                                            (size > 0 && terminated ? ", \"" + std::string(buffer) + "\"" : ""));
                     });
        // Valid indexes run from 0 to count - 1, so these are the nearest one on either side and
        // the largest int.
        for (const int index : {-1, count, INT_MAX})
            isolated("rate name for index " + std::to_string(index),
                     [&, index]
                     {
                         char buffer[64] = {};
                         const int code = openLoopMove->rateNameFromIndexOpenLoopMove(index, buffer, sizeof buffer);
                         return Finding(code != SB_OK, "result " + codeText(code));
                     });
        // Adds the simulator's move state to the reason and tells whether both axes are at rest.
        // Without a simulator there is no such evidence; it then returns true and leaves the
        // verdict to the result code.
        auto stillMount = [&](std::string& reason)
        {
            SimulatorStatus mount;
            if (!status(mount))
                return true;
            reason += "; simulator moveNS " + mount.text("moveNS") + ", moveEW " + mount.text("moveEW");
            return mount.text("moveNS") == "none" && mount.text("moveEW") == "none";
        };
        for (const int index : {-1, count, 1000})
        {
            const std::string name = "move at rate index " + std::to_string(index) + " is refused";
            if (!needsMotion(name, "a bad rate index could start a move"))
                continue;
            isolated(name,
                     [&, index]
                     {
                         const int code = openLoopMove->startOpenLoopMove(MountDriverInterface::MD_NORTH, index);
                         std::string reason = "result " + codeText(code);
                         sleepSeconds(0.2);
                         const bool still = stillMount(reason);
                         // Sent whether or not the move was accepted, so that a move started by a
                         // bad index does not run on into the next check.
                         openLoopMove->endOpenLoopMove();
                         // Refusal by result code and a mount at rest are both required. A moving
                         // mount is marked broken, which no entry in vorkDesign can excuse.
                         return Finding(code != SB_OK && still, reason, !still);
                     });
        }
        if (needsMotion("direction outside N, S, E, W is refused", "a bad direction could start a move"))
            isolated("direction outside N, S, E, W is refused",
                     [&]
                     {
                         const auto direction = static_cast<Direction>(7);
                         const int code = openLoopMove->startOpenLoopMove(direction, 0);
                         std::string reason = "result " + codeText(code);
                         sleepSeconds(0.2);
                         const bool still = stillMount(reason);
                         openLoopMove->endOpenLoopMove();
                         // Movement is the serious case and is returned as broken; a mere success
                         // code without movement is an ordinary failure that vorkDesign may
                         // explain.
                         if (!still)
                             return Finding(false, reason + ", the mount moves", true);
                         return Finding(code != SB_OK, reason);
                     });
    }
    struct BadPosition
    {
        const char* name;
        double ra;
        double dec;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Position here;
    std::string why;
    // The reference that the bad gotos and the bad sync are measured against.
    position(here, why);
    // A controller that keeps its last target for a coordinate it refuses must keep this one.
    if (slewTo && motion && slewTo->startSlewTo(here.ra, here.dec) == SB_OK)
    {
        waitUntilComplete(
            "isCompleteSlewTo", [&](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, why);
        slewTo->endSlewTo();
        // Read again, because the mount may have settled slightly off the earlier reading.
        position(here, why);
    }
    // Only one coordinate is bad, so that a plug-in that passes the good one on does not move the mount.
    const BadPosition gotos[] = {
        {"goto to RA 25 h is refused", 25, here.dec},    {"goto to RA -1 h is refused", -1, here.dec},
        {"goto to Dec +95° is refused", here.ra, 95},    {"goto to Dec -100° is refused", here.ra, -100},
        {"goto to a NaN position is refused", nan, nan},
    };
    // The mount must stay where it is.
    auto stayed = [&](std::string& reason)
    {
        Position after;
        const bool read = driver.raDec(after.ra, after.dec) == SB_OK;
        const double moved = read ? astro::separation(here.ra, here.dec, after.ra, after.dec) : 0;
        bool still =
            read && after.ra >= 0 && after.ra < 24 && std::fabs(after.dec) <= 90 && moved <= arrivalToleranceDegrees;
        reason += read ? ", the mount moved " + fixed(moved * 3600, 1) + "\"" : std::string(", position unreadable");
        SimulatorStatus mount;
        if (status(mount))
        {
            // A target that has moved shows that the controller accepted part of the bad
            // coordinates, even if the mount has hardly left its place after 0.3 s.
            const double target =
                astro::separation(here.ra, here.dec, mount.number("targetRa"), mount.number("targetDec"));
            still = still && target <= arrivalToleranceDegrees && !mount.flag("slewing");
            reason += ", the simulator's target moved " + fixed(target * 3600, 1) + "\"";
        }
        // Stops a slew that the bad coordinates may have started, before the next check begins.
        if (!still)
            driver.abort();
        return still;
    };
    for (const BadPosition& bad : gotos)
    {
        if (!slewTo || !needsMotion(bad.name, "bad coordinates could start a slew"))
            continue;
        isolated(bad.name,
                 [&]
                 {
                     const int code = slewTo->startSlewTo(bad.ra, bad.dec);
                     // Gives an accepted goto time to show itself in the position or in the
                     // simulator's status.
                     sleepSeconds(0.3);
                     std::string reason = "result " + codeText(code);
                     const bool still = stayed(reason);
                     // If the mount stayed but the driver returned success, the finding fails
                     // without being broken, and vorkDesign may explain it. If the mount did not
                     // stay, it is broken.
                     return Finding(code != SB_OK && still, reason, !still);
                 });
    }
    if (syncMount && needsMotion("sync on Dec +95° is refused", "bad coordinates could change the alignment"))
    {
        isolated("sync on Dec +95° is refused",
                 [&]
                 {
                     // The right ascension is the current one, so the declination is the only bad
                     // value.
                     const int code = syncMount->syncMount(here.ra, 95);
                     std::string reason = "result " + codeText(code);
                     const bool still = stayed(reason);
                     return Finding(code != SB_OK && still, reason, !still);
                 });
    }
    if (guiEvents)
    {
        // One odd call of the event handler. The checks below ask no more than that it returns.
        struct BadEvent
        {
            const char* name;
            // False passes a null pointer where the handler expects the interface to its controls.
            bool withControls;
            std::string event;
            // Distinguishes a null event name from an empty one, which event alone cannot express.
            bool null;
        };
        const BadEvent events[] = {
            {"settings event with a null name", true, "", true},
            {"settings event with an empty name", true, "", false},
            {"unknown settings event", true, "on_noSuchButton_clicked", false},
            {"settings event with a 4096-character name", true, std::string(4096, 'x'), false},
            {"settings event without a controls interface", false, "on_timer", false},
        };
        for (const BadEvent& bad : events)
            isolated(bad.name,
                     [&]
                     {
                         // Built inside the check, so each event meets fresh controls in its own
                         // child process.
                         HeadlessDialog controls({}, nullptr);
                         guiEvents->uiEvent(bad.withControls ? controls.X2DX() : nullptr,
                                            bad.null ? nullptr : bad.event.c_str());
                         return Finding(true, std::string("no crash"));
                     });
    }
}

// A parked mount found on a real port is unparked for the motion checks and parked again at the end.
void Conformance::unparkQuietly()
{
    // Receives the reason for a failure but is not reported: this is preparation, not a check. The
    // polls are still timed like any others.
    std::string why;
    if (unparkInterface && unparkInterface->startUnpark() == SB_OK)
        waitUntilComplete(
            "isCompleteUnpark", [&](bool& complete) { return unparkInterface->isCompleteUnpark(complete); }, why);
    // Follows even a failed start, as with the other operations, so that none is left unfinished.
    if (unparkInterface)
        unparkInterface->endUnpark();
}

// Ends a run on a real port. It returns at once with a simulator or without the tracking
// interface; otherwise it parks the mount again if it was found parked and has since been
// unparked, and switches tracking off. It needs the link, so run() calls it before terminateLink.
void Conformance::restore()
{
    if (simulator || !trackingRates)
        return;
    if (foundParked && motion && parkInterface && !parkInterface->isParked())
    {
        std::string why;
        parkInterface->startPark(180, 30);
        waitUntilComplete(
            "isCompletePark", [&](bool& complete) { return parkInterface->isCompletePark(complete); }, why);
        parkInterface->endPark();
    }
    trackingRates->trackingOff();
}

// Carries out the whole run once and returns the report. Checks for the unlinked state come before
// link(), and the categories that follow are entered only if it succeeds. The report is completed
// at the end with the timing checks, the sort and the total time.
ConformReport Conformance::run()
{
    const auto start = Clock::now();
    report.plugin = library.path();
    report.controller = simulator ? "simulator " + simulator->linkPath() : "serial port";
    report.motionAllowed = motion;
    probe();
    // Once probe() has found the serial interface, the actual port name replaces the general text
    // set above.
    if (serialParams)
    {
        HostString port;
        serialParams->portName(port);
        report.controller = simulator ? "simulator on " + port.str() : port.str();
    }
    notLinked();
    dialogChecks(false);
    if (link())
    {
        // Taken directly after linking, before any category can change the state it is meant to
        // remember.
        foundParked = parkInterface && parkInterface->isParked();
        // On the simulator the mount is left as found, and the parking category deals with it.
        if (foundParked && motion && !simulator)
            unparkQuietly();
        positionChecks();
        gotoChecks();
        syncChecks();
        trackingChecks();
        moveChecks();
        parkChecks();
        limitChecks();
        dialogChecks(true);
        badArguments();
        restore();
        driver.terminateLink();
    }
    else
        report.add("link", "the remaining categories", Outcome::notApplicable, "not linked");
    // Comes after the last driver call, so that all recorded times are in, and before the sort, so
    // that these checks are put in order too.
    report.addTimingChecks();
    // A stable sort keeps the checks of one category in the order they were run. It is needed
    // because link() also files results under "probe", and the first dialog checks run before the
    // link.
    std::stable_sort(report.checks.begin(), report.checks.end(),
                     [](const CheckResult& a, const CheckResult& b)
                     {
                         auto rank = [](const std::string& name) {
                             return std::find(std::begin(categoryOrder), std::end(categoryOrder), name) -
                                    std::begin(categoryOrder);
                         };
                         return rank(a.category) < rank(b.category);
                     });
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return report;
}
} // namespace

// Runs the checks, prints the text report and, if a name is given, writes the JSON report. It
// returns true only if the report passed and the JSON file, if requested, could be written.
bool runConformance(const ConformTarget& target, const Options& options, std::ostream& out)
{
    // Opened first, so that a report that cannot be written is known before the run.
    std::ofstream json;
    if (!options.jsonReport.empty())
    {
        json.open(options.jsonReport);
        if (!json)
        {
            out << "error: cannot write the JSON report to " << options.jsonReport << "\n";
            return false;
        }
    }
    out << "conformance run: every category takes a few seconds; the plug-in's log goes to standard error\n";
    Conformance conformance(target, options);
    const ConformReport report = conformance.run();
    // Printed before the JSON is written, so the result is visible even if writing the file fails.
    out << "\n" << renderText(report);
    if (json.is_open())
    {
        json << renderJson(report);
        // Writing to the stream is buffered, so an error such as a full disk may show only when it
        // is flushed.
        if (!json.flush())
        {
            out << "error: cannot write the JSON report to " << options.jsonReport << "\n";
            return false;
        }
        out << "JSON report in " << options.jsonReport << "\n";
    }
    return report.passed();
}
