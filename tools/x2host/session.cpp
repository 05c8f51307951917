/*
 * Loads a plug-in, lends its driver the host's services and turns command words into calls on the
 * driver's interfaces. start has to succeed before run, since handlers use driver and facade
 * without testing them. run finds the handler in the command table and checks the argument count;
 * the handler prints its own messages and returns whether the command succeeded. Goto, park and
 * unpark share waitFor, which polls, shows progress and aborts on Ctrl-C or timeout. A port name
 * given by the user stays provisional until settlePortName learns from an attempt to open it
 * whether it leads to a serial line.
 */
#include "session.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <cstdio>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <cstddef>
#include "astro.h"
#include "conform/conform.h"
#include "facade.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/hardwaremodeloverride.h"
#include "licensedinterfaces/multiconnectiondeviceinterface.h"
#include "licensedinterfaces/driverslewstoparkpositioninterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "asymmetricalequatorialinterface.h"
#include "asymmetricalequatorialinterface2.h"
#include "beyondthepoleinterface.h"
#include "linkfromuithreadinterface.h"
#include "mount_type.h"
#include "doctor/doctor.h"
#include "serial_ports.h"
#include "openloopmoveinterface.h"
#include "serial_port.h"
#include "services.h"
#include "settings_store.h"
#include "simulator.h"
#include "slewtointerface.h"
#include "stop_signals.h"
#include "symmetricalequatorialinterface.h"
#include "syncmountinterface.h"
#include "text.h"
#include "trackingratesinterface.h"

namespace
{
// "com.bisque.TheSkyX.SlewToInterface/1.0" gives "SlewToInterface".
std::string shortName(const std::string& identifier)
{
    // The version goes first, as the dot in "/1.0" would otherwise be the last one found. Without
    // a slash or a dot the whole text remains, because substr accepts npos and npos + 1 is 0.
    const std::string path = identifier.substr(0, identifier.find('/'));
    return path.substr(path.rfind('.') + 1);
}

using stop_signals::InterruptScope;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sleeps for seconds, waking early on Ctrl-C; false when interrupted.
bool pause(const InterruptScope& scope, double seconds)
{
    // The end is fixed before the loop, so the small delays of the single sleeps do not add up.
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
        if (scope.interrupted())
            return false;
        // Slices of at most 0.05 s bound how long a Ctrl-C waits to be noticed. The remaining time
        // caps the last slice; if it has just turned negative, sleep_for returns at once.
        std::this_thread::sleep_for(
            std::min(std::chrono::duration<double>(end - Clock::now()), std::chrono::duration<double>(0.05)));
    }
    // Catches a Ctrl-C during the last slice, and one already pending when seconds is 0.
    return !scope.interrupted();
}

// Formats in a stream of its own, so the precision does not stick to the session's output.
std::string fixed(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

std::string join(const std::vector<std::string>& words, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

// Takes either the letter or the whole word in any case, so "n" and "North" both match but "no"
// does not. On false the direction is left unset.
bool parseDirection(std::string text, MountDriverInterface::MoveDir& direction)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::pair<const char*, MountDriverInterface::MoveDir> names[] = {
        {"N", MountDriverInterface::MD_NORTH}, {"NORTH", MountDriverInterface::MD_NORTH},
        {"S", MountDriverInterface::MD_SOUTH}, {"SOUTH", MountDriverInterface::MD_SOUTH},
        {"E", MountDriverInterface::MD_EAST},  {"EAST", MountDriverInterface::MD_EAST},
        {"W", MountDriverInterface::MD_WEST},  {"WEST", MountDriverInterface::MD_WEST}};
    for (const auto& [name, value] : names)
        if (text == name)
        {
            direction = value;
            return true;
        }
    return false;
}
// Goto and sync share these texts, so both describe the same accepted form.
const char* const rightAscensionForm = " (0 h up to, not including, 24 h, e.g. 5.5832 or 05:34:59.5)";
const char* const declinationForm = " (-90 to 90, e.g. -12.5 or -12:30:00)";
} // namespace

Session::Session(const Options& options, std::ostream& out, Simulator* simulator)
    : options(options), out(out), simulator(simulator)
{
}

Session::~Session()
{
    // The driver disconnects and deletes the services it was given.
    delete driver;
    // Closed after the driver is gone, because the serial port traces into this file for as long
    // as it lives.
    if (traceFile)
        std::fclose(traceFile);
}

// On false, error says why and the session has no driver. The library is opened before anything
// else, since its folder heads the list of UI folders and its factory makes the driver.
bool Session::start(const std::string& pluginPath, const Site& site, const std::string& settingsFile,
                    std::vector<std::string> uiFolders, std::string& error)
{
    if (!library.open(pluginPath, error))
        return false;
    uiFolders.insert(uiFolders.begin(), library.folder());
    // Keeps the slash: "/home/u/x2.ini" gives "/home/u/". A bare file name has no slash, npos + 1
    // is 0, and the folder is empty.
    const std::string configFolder = settingsFile.substr(0, settingsFile.rfind('/') + 1);
    if (!options.traceFile.empty() && !(traceFile = std::fopen(options.traceFile.c_str(), "w")))
    {
        error = "cannot write the trace to " + options.traceFile + ": " + std::strerror(errno);
        return false;
    }
    // Line buffering gets each finished line into the file even if the plug-in brings the process
    // down later. setvbuf has to come before the first write to the stream.
    if (traceFile)
        std::setvbuf(traceFile, nullptr, _IOLBF, 0);
    // A trace file turns tracing on by itself, without the trace option. The services are raw
    // pointers because the driver takes them over.
    auto* serial = new PosixSerialPort(options.trace || traceFile, traceFile ? traceFile : stderr);
    // Copied into the clock below, which therefore does not depend on options. With a time given,
    // the clock stands still at that value.
    const std::optional<double> now = options.now;
    auto* hostFacade = new HostFacade(site, configFolder, uiFolders,
                                      now ? HostFacade::Clock([now] { return *now; }) : HostFacade::systemClock);
    auto* store = new SettingsStore(settingsFile);
    auto* sleeper = new ThreadSleeper;
    auto* logger = new StderrLogger;
    auto* mutex = new RecursiveMutex;
    auto* tickCount = new SteadyTickCount;
    // Settings that cannot be loaded are a warning, not a failure: the session goes on without
    // saving.
    if (!store->loadError().empty())
        std::fprintf(stderr, "%s warning: %s; settings will not be saved\n", timestampNow().c_str(),
                     store->loadError().c_str());
    const int created = library.create(options.selection, options.instance, serial, hostFacade, sleeper, store, logger,
                                       mutex, tickCount, driver);
    // A factory that reports success but hands over no driver counts as failed too. No driver has
    // then taken the services over, so they are deleted here; the pointer is cleared first so that
    // the destructor does not delete it.
    if (created != SB_OK || !driver)
    {
        driver = nullptr;
        delete serial;
        delete hostFacade;
        delete store;
        delete sleeper;
        delete logger;
        delete mutex;
        delete tickCount;
        error = "the plug-in's factory failed: " + describeResult(created);
        return false;
    }
    // Borrowed pointers: the driver owns these objects, so they are valid only until it is
    // deleted.
    serialPort = serial;
    facade = hostFacade;
    settingsStore = store;

    queryFrom(*driver);
    for (const char* name : {SyncMountInterface_Name,
                             SlewToInterface_Name,
                             AsymmetricalEquatorialInterface_Name,
                             OpenLoopMoveInterface_Name,
                             TrackingRatesInterface_Name,
                             ParkInterface_Name,
                             UnparkInterface_Name,
                             ModalSettingsDialogInterface_Name,
                             SerialPortParams2Interface_Name,
                             NeedsRefractionInterface_Name,
                             X2GUIEventInterface_Name,
                             LoggerInterface_Name,
                             DriverSlewsToParkPositionInterface_Name,
                             AsymmetricalEquatorialInterface2_Name,
                             SymmetricalEquatorialInterface_Name,
                             BeyondThePoleInterface_Name,
                             LinkFromUIThreadInterface_Name,
                             GPSInterface_Name,
                             HardwareModelOverrideInterface_Name,
                             MultiConnectionDeviceInterface_Name})
    {
        // Starts at null for each name, so an interface the plug-in passes over is not credited
        // with the previous answer. The pointer decides, not the return code.
        void* found = nullptr;
        driver->queryAbstraction(name, &found);
        if (found)
            answered.push_back(shortName(name));
    }
    return true;
}

// Each entry holds the handler, the least and greatest number of arguments and the usage text.
// Handlers rely on these bounds: goto has 2 and 2, so gotoTarget may index both arguments
// unchecked, whereas tracking admits 0 to 3 and has to refuse two words itself.
const std::map<std::string, Session::Command>& Session::commands()
{
    static const std::map<std::string, Command> table = {
        {"info", {&Session::info, 0, 0, "info"}},
        {"connect", {&Session::connect, 0, 0, "connect"}},
        {"disconnect", {&Session::disconnect, 0, 0, "disconnect"}},
        {"position", {&Session::position, 0, 0, "position"}},
        {"goto", {&Session::gotoTarget, 2, 2, "goto RA DEC"}},
        {"sync", {&Session::sync, 2, 2, "sync RA DEC"}},
        {"abort", {&Session::abortMotion, 0, 0, "abort"}},
        {"tracking", {&Session::tracking, 0, 3, "tracking [on | off | rates RA DEC]"}},
        {"park", {&Session::park, 2, 2, "park AZ ALT"}},
        {"unpark", {&Session::unpark, 0, 0, "unpark"}},
        {"move", {&Session::move, 3, 3, "move N|S|E|W RATE SECONDS"}},
        {"rates", {&Session::rates, 0, 0, "rates"}},
        {"settings", {&Session::settings, 0, 32, "settings [BUTTON | on_EVENT | cancel ...]"}},
        {"port", {&Session::port, 0, 1, "port [NAME]"}},
        {"wait", {&Session::wait, 1, 1, "wait SECONDS"}},
        {"sim", {&Session::sim, 1, 32, "sim CONTROL-LINE"}},
        {"conform", {&Session::conform, 0, 0, "conform"}},
        {"doctor", {&Session::doctor, 0, 0, "doctor"}},
        {"ports", {&Session::ports, 0, 0, "ports"}},
        {"help", {&Session::help, 0, 0, "help"}},
        {"quit", {&Session::quitCommand, 0, 0, "quit"}},
        {"exit", {&Session::quitCommand, 0, 0, "exit"}},
    };
    return table;
}

// An empty line is a success that does nothing. The handler gets the words after the command, so
// its args[0] is the first argument.
bool Session::run(const std::vector<std::string>& words)
{
    if (words.empty())
        return true;
    const auto found = commands().find(words[0]);
    if (found == commands().end())
        return usageError("unknown command \"" + words[0] + "\" (try help)");
    const Command& command = found->second;
    const std::size_t count = words.size() - 1;
    if (count < command.minArguments || count > command.maxArguments)
        return usageError(std::string("usage: ") + command.usage);
    return (this->*command.handler)(std::vector<std::string>(words.begin() + 1, words.end()));
}

// Prints nothing on success; on failure it reports and returns false, so a handler can return the
// result directly.
bool Session::check(const std::string& what, int code)
{
    if (code == SB_OK)
        return true;
    out << "error: " << what << " failed: " << describeResult(code) << "\n";
    // The port's own text is added for these two link errors alone, as it may stem from an earlier
    // failure that has nothing to do with another code.
    if ((code == ERR_COMMNOLINK || code == ERR_COMMOPENING) && serialPort && !serialPort->lastError().empty())
        out << "       serial port: " << serialPort->lastError() << "\n";
    return false;
}

// Returns false in every case, like usageError, so a handler can report and fail in one statement.
bool Session::missing(const char* interfaceName)
{
    out << "error: the plug-in does not offer " << interfaceName << ": " << describeResult(ERR_COMMANDNOTSUPPORTED)
        << "\n";
    return false;
}

bool Session::usageError(const std::string& message)
{
    out << "error: " << message << "\n";
    return false;
}

// A failed reading is printed but not returned: the line is extra information and must not stop
// the move it accompanies.
void Session::printPositionLine(const char* prefix)
{
    double ra = 0, dec = 0;
    const int result = driver->raDec(ra, dec);
    if (result != SB_OK)
    {
        check("reading the position", result);
        return;
    }
    out << prefix << "RA " << formatHours(ra) << "  Dec " << formatDegrees(dec) << "\n";
}

// Works without a link as well; the synced, refraction and parked lines are left out then. Text
// from the plug-in passes through printableText before it is shown.
bool Session::info(const std::vector<std::string>&)
{
    HostString name, detailed, nameLong, description, nameShort, model, firmware, port;
    library.name(name);
    driver->driverInfoDetailedInfo(detailed);
    driver->deviceInfoNameLong(nameLong);
    driver->deviceInfoDetailedDescription(description);
    driver->deviceInfoNameShort(nameShort);
    driver->deviceInfoModel(model);
    driver->deviceInfoFirmwareVersion(firmware);
    out << "plug-in      " << library.path() << " (" << printableText(name.str()) << ")\n";
    out << "selection    \"" << options.selection << "\", instance " << options.instance << "\n";
    out << "driver       " << printableText(detailed.str()) << ", version " << fixed(driver->driverInfoVersion(), 2)
        << "\n";
    out << "device       " << printableText(nameLong.str()) << " - " << printableText(description.str()) << "\n";
    out << "controller   model \"" << printableText(model.str()) << "\", firmware \"" << printableText(firmware.str())
        << "\", short name \"" << printableText(nameShort.str()) << "\"\n";
    if (serialParams)
    {
        serialParams->portName(port);
        static const char* const parities[] = {"none", "odd", "even", "mark", "space"};
        // The enumerator serves as an index into the names, so a value outside 0 to 4 prints "?"
        // instead of reading past the array.
        const int parity = static_cast<int>(serialParams->parity());
        out << "port         " << printableText(port.str()) << " (shown as " << serialParams->baudRate() << " baud, "
            << serialParams->dataBits() << " data bits, parity " << (parity >= 0 && parity < 5 ? parities[parity] : "?")
            << ", " << serialParams->stopBits() << " stop bit)\n";
    }
    out << "linked       " << (driver->isLinked() ? "yes" : "no") << "\n";
    if (driver->isLinked())
    {
        out << "synced       " << (syncMount ? (syncMount->isSynced() ? "yes" : "no") : "?") << "\n";
        out << "refraction   "
            << (driver->needsRefactionAdjustments() ? "the host corrects for it" : "the controller corrects for it")
            << "\n";
        if (parkInterface)
            out << "parked       " << (parkInterface->isParked() ? "yes" : "no") << "\n";
    }
    // The facade counts longitude positive to the west. The letter N, S, W or E carries the
    // direction, so the absolute value is formatted and its first character dropped.
    const double latitude = facade->latitude(), westLongitude = facade->longitude();
    out << "site         latitude " << formatDegrees(std::fabs(latitude)).substr(1) << (latitude < 0 ? " S" : " N")
        << ", longitude " << formatDegrees(std::fabs(westLongitude)).substr(1) << (westLongitude > 0 ? " W" : " E")
        << ", time zone " << fixed(facade->timeZone(), 2) << " h\n";
    // Looks in the list that start collected, so the mount type follows from what the driver
    // answered then and no new query is made.
    auto offered = [this](const char* name) { return std::count(answered.begin(), answered.end(), name) > 0; };
    out << "mount type   "
        << inferredMountType(offered("AsymmetricalEquatorialInterface"), offered("AsymmetricalEquatorialInterface2"),
                             offered("SymmetricalEquatorialInterface"))
        << "\n";
    out << "interfaces  ";
    for (const std::string& interfaceName : answered)
        out << " " << interfaceName;
    out << "\n";
    return true;
}

bool Session::connect(const std::vector<std::string>&)
{
    const auto start = Clock::now();
    const int result = driver->establishLink();
    const double took = secondsSince(start);
    HostString port;
    // Without this interface the name stays empty, and the message and the search for other
    // holders below work with an empty name.
    if (serialParams)
        serialParams->portName(port);
    const std::string what = "connect to " + printableText(port.str()) + " (after " + fixed(took, 1) + " s)";
    if (result == SB_OK)
    {
        // A link proves the name good, so a provisional one is kept from here on.
        settlePortName(true, *serialPort);
        out << "linked to " << printableText(port.str()) << " in " << fixed(took, 1) << " s\n";
        return true;
    }
    // 215 usually means "connect first", which is no answer to a connect.
    if (result == ERR_NOLINK)
        usageError(what + " failed: 215 ERR_NOLINK: the link did not come up (the controller did not "
                          "answer, or did not enter command mode)");
    else
        check(what, result);
    // A program that opened the port after the driver did talked on the line too.
    if (serialPort->lastOpenFailure() == PosixSerialPort::OpenFailure::none)
        if (const std::vector<PortHolder> holders = otherProcessesUsing(port.str()); !holders.empty())
            out << "       the port is held by " << printableText(holdersText(holders))
                << " too: its commands and the driver's interleaved on the line; close it there first\n";
    // Comes after the error and the holders, which speak of the name that was tried; this call may
    // put the previous name back.
    settlePortName(false, *serialPort);
    return false;
}

// Decides what becomes of a name set by the port command. A line that opened confirms it, and a
// wrong name brings the previous settings back. Other failures, such as a held port or a missing
// permission, leave it undecided, since the name may still be right and a later attempt can settle
// it.
void Session::settlePortName(bool opened, const PosixSerialPort& line)
{
    // An attempt on another name says nothing about the provisional one.
    if (!unconfirmedPort || line.portName() != unconfirmedPort->name)
        return;
    if (!opened && line.lastOpenFailure() != PosixSerialPort::OpenFailure::wrongName)
        return;
    if (!opened)
    {
        // The settings go back first and the plug-in is asked afterwards, so the message shows the
        // name it answers with now.
        settingsStore->restore(unconfirmedPort->previous);
        HostString name;
        serialParams->portName(name);
        out << "       " << printableText(unconfirmedPort->name)
            << " is not kept in the settings, as it opens no serial line: the plug-in opens "
            << printableText(name.str()) << " again\n";
    }
    // Reached both when the name was confirmed and when it was undone; either way nothing is left
    // to settle.
    unconfirmedPort.reset();
}

bool Session::disconnect(const std::vector<std::string>&)
{
    if (!check("disconnect", driver->terminateLink()))
        return false;
    out << "link closed\n";
    return true;
}

bool Session::position(const std::vector<std::string>&)
{
    double ra = 0, dec = 0;
    if (!check("position", driver->raDec(ra, dec)))
        return false;
    // Altitude and azimuth are worked out by the host from its own site and clock, not read from
    // the mount, so a wrong site shows here while the right ascension and declination stay
    // correct.
    double azimuth = 0, altitude = 0;
    facade->EqToHz(ra, dec, azimuth, altitude);
    out << "RA " << formatHours(ra) << " (" << fixed(ra, 6) << " h)  Dec " << formatDegrees(dec) << " ("
        << fixed(dec, 5) << "\xC2\xB0)\n";
    out << "hour angle " << fixed(facade->hourAngle(ra), 4) << " h  altitude " << fixed(altitude, 2)
        << "\xC2\xB0  azimuth " << fixed(azimuth, 2) << "\xC2\xB0  (local sidereal time " << formatHours(facade->lst())
        << ")\n";
    return true;
}

// Returns true only when poll reports completion. A poll that fails ends the wait without an
// abort; a timeout or Ctrl-C aborts the driver first. The caller still has to make the matching
// end call, whatever the result. The target coordinates matter only with showPosition.
bool Session::waitFor(const std::string& what, const std::function<int(bool&)>& poll, bool showPosition,
                      double targetRa, double targetDec)
{
    // On a terminal one line is rewritten about four times a second; a file or pipe gets a whole
    // line every 2 s.
    const bool live = isatty(STDOUT_FILENO);
    InterruptScope scope;
    const auto start = Clock::now();
    // Far enough in the past that the first pass reports at once: 0 - (-10) is above either
    // interval.
    double lastReport = -10;
    std::size_t lineLength = 0;
    // Ends the rewritten line before other text is printed, which would otherwise continue on it.
    auto endLiveLine = [&]
    {
        if (live && lineLength)
            out << "\n";
        lineLength = 0;
    };
    for (;;)
    {
        // Reset for each poll, so a driver that leaves the flag alone counts as not finished.
        bool complete = false;
        const int result = poll(complete);
        if (result != SB_OK)
        {
            endLiveLine();
            return check(what, result);
        }
        const double elapsed = secondsSince(start);
        if (complete)
        {
            endLiveLine();
            out << what << " complete after " << fixed(elapsed, 1) << " s\n";
            return true;
        }
        if (elapsed - lastReport >= (live ? 0.25 : 2.0))
        {
            lastReport = elapsed;
            std::string line = "  " + what + ": " + fixed(elapsed, 1) + " s";
            double ra = 0, dec = 0;
            // A failed reading only drops the position from this report; the wait itself goes on.
            if (showPosition && driver->raDec(ra, dec) == SB_OK)
                line += "  at RA " + formatHours(ra) + " Dec " + formatDegrees(dec) + ", " +
                        fixed(astro::separation(ra, dec, targetRa, targetDec), 2) + "\xC2\xB0 to go";
            if (live)
            {
                // The carriage return goes back to the start of the line, and blanks cover what a
                // longer one left: after 60 characters a line of 55 gets 5 blanks.
                out << "\r" << line << std::string(lineLength > line.size() ? lineLength - line.size() : 0, ' ')
                    << std::flush;
                lineLength = line.size();
            }
            else
                out << line << "\n" << std::flush;
        }
        // Tested after the poll, so an operation that finishes just past the limit still counts as
        // complete. The pause sets the pace of the polls and returns false on Ctrl-C.
        if (elapsed > options.timeoutSeconds || !pause(scope, 0.25))
        {
            endLiveLine();
            const bool interrupted = scope.interrupted();
            out << what << (interrupted ? " interrupted" : " timed out after " + fixed(elapsed, 0) + " s")
                << ": aborting\n";
            // A failed abort is reported too, but the result is false either way.
            const int aborted = driver->abort();
            if (aborted != SB_OK)
                check("abort", aborted);
            if (interrupted)
                return check(what, ERR_ABORTEDPROCESS);
            out << "error: " << what << " did not finish within " << fixed(options.timeoutSeconds, 0)
                << " s (see --timeout)\n";
            return false;
        }
    }
}

// Both coordinates are parsed before the driver is called, so a typing error moves nothing.
// Success needs more than a finished slew: the position read afterwards has to lie within the
// tolerance of arrived.
bool Session::gotoTarget(const std::vector<std::string>& args)
{
    double ra, dec;
    if (!parseHours(args[0], ra))
        return usageError("bad right ascension \"" + args[0] + "\"" + rightAscensionForm);
    if (!parseDeclination(args[1], dec))
        return usageError("bad declination \"" + args[1] + "\"" + declinationForm);
    if (!slewToTarget(ra, dec))
        return false;
    // A controller may refuse a goto (not aligned, parked) while the plug-in reports it done.
    double nowRa = 0, nowDec = 0;
    if (!check("reading the position after the goto", driver->raDec(nowRa, nowDec)))
        return false;
    out << "now at RA " << formatHours(nowRa) << "  Dec " << formatDegrees(nowDec) << "\n";
    return arrived("goto", astro::separation(nowRa, nowDec, ra, dec));
}

// Serves the goto command and the slew before a park. It returns whether the slew completed; where
// the mount ended up is for the caller to check.
bool Session::slewToTarget(double ra, double dec)
{
    if (!slewTo)
        return missing("SlewToInterface");
    out << "goto RA " << formatHours(ra) << " Dec " << formatDegrees(dec) << "\n";
    if (!check("goto", slewTo->startSlewTo(ra, dec)))
        return false;
    const bool done = waitFor(
        "slew", [this](bool& complete) { return slewTo->isCompleteSlewTo(complete); }, true, ra, dec);
    // Called after an aborted or failed wait too, so each slew that was started is also ended.
    slewTo->endSlewTo();
    return done;
}

// A distance equal to the tolerance still counts as arrived.
bool Session::arrived(const std::string& what, double degreesFromTarget)
{
    if (degreesFromTarget <= arrivalTolerance)
        return true;
    out << "error: " << what << " failed: the plug-in reported it complete, but the mount is "
        << fixed(degreesFromTarget, 2) << "\xC2\xB0 from the target (tolerance " << fixed(arrivalTolerance, 1)
        << "\xC2\xB0)\n";
    return false;
}

bool Session::sync(const std::vector<std::string>& args)
{
    double ra, dec;
    if (!parseHours(args[0], ra))
        return usageError("bad right ascension \"" + args[0] + "\"" + rightAscensionForm);
    if (!parseDeclination(args[1], dec))
        return usageError("bad declination \"" + args[1] + "\"" + declinationForm);
    if (!syncMount)
        return missing("SyncMountInterface");
    if (!check("sync", syncMount->syncMount(ra, dec)))
        return false;
    // Asks the driver again after the sync, so the line shows its state and not merely that the
    // call succeeded.
    out << "synced on RA " << formatHours(ra) << " Dec " << formatDegrees(dec)
        << "; mount aligned: " << (syncMount->isSynced() ? "yes" : "no") << "\n";
    return true;
}

bool Session::abortMotion(const std::vector<std::string>&)
{
    if (!check("abort", driver->abort()))
        return false;
    out << "motion stopped\n";
    return true;
}

// Needs trackingRates to be set; tracking tests that before it calls here.
bool Session::printTracking()
{
    bool on = false;
    double raRate = 0, decRate = 0;
    if (!check("reading the tracking rates", trackingRates->trackingRates(on, raRate, decRate)))
        return false;
    out << "tracking " << (on ? "on" : "off") << ", rate offsets RA " << fixed(raRate, 6) << " Dec "
        << fixed(decRate, 6) << " arcsec/s\n";
    return true;
}

// Without arguments it only shows the state. After a change it reads the state back, so the user
// sees what the driver reports instead of the values typed in.
bool Session::tracking(const std::vector<std::string>& args)
{
    if (!trackingRates)
        return missing("TrackingRatesInterface");
    if (args.empty())
        return printTracking();
    // The count is tested together with the word, so "on 5" or "rates 1" falls through to the
    // usage message.
    if (args[0] == "on" && args.size() == 1)
    {
        if (!check("tracking on", trackingRates->siderealTrackingOn()))
            return false;
    }
    else if (args[0] == "off" && args.size() == 1)
    {
        if (!check("tracking off", trackingRates->trackingOff()))
            return false;
    }
    else if (args[0] == "rates" && args.size() == 3)
    {
        // Both numbers are parsed before the driver is called, so one bad number changes neither
        // rate.
        double raRate, decRate;
        if (!parseNumber(args[1], raRate) || !parseNumber(args[2], decRate))
            return usageError("rate offsets are numbers in arcsec per second");
        if (!check("tracking rates", trackingRates->setTrackingRates(true, false, raRate, decRate)))
            return false;
    }
    else
        return usageError("usage: tracking [on | off | rates RA DEC]");
    return printTracking();
}

// Parking is start, poll and end, preceded by a slew of the host's own when the driver does not
// move to the position itself. Angles outside their ranges are refused before the mount moves.
bool Session::park(const std::vector<std::string>& args)
{
    double azimuth, altitude;
    if (!parseSexagesimal(args[0], azimuth) || azimuth < 0 || azimuth >= 360)
        return usageError("bad azimuth \"" + args[0] + "\" (0 to 360, from north through east)");
    if (!parseSexagesimal(args[1], altitude) || altitude < -90 || altitude > 90)
        return usageError("bad altitude \"" + args[1] + "\" (-90 to 90)");
    if (!parkInterface)
        return missing("ParkInterface");
    // Without DriverSlewsToParkPositionInterface a plug-in parks where the mount stands: the host
    // slews it to the park position first.
    out << "park: handing the plug-in azimuth " << fixed(azimuth, 2) << "\xC2\xB0 altitude " << fixed(altitude, 2)
        << "\xC2\xB0 "
        << (driverSlewsToPark ? "(it offers DriverSlewsToParkPositionInterface: it slews to the park position "
                                "itself)"
                              : "(it does not offer DriverSlewsToParkPositionInterface: it parks where the "
                                "mount stands, so x2host slews there first)")
        << "\n";
    // If this slew fails or does not complete, the park is not started, since it would park the
    // mount at a wrong place.
    if (!driverSlewsToPark && !slewToParkPosition(azimuth, altitude))
        return false;
    if (!check("park", parkInterface->startPark(azimuth, altitude)))
        return false;
    const bool done = waitFor(
        "park", [this](bool& complete) { return parkInterface->isCompletePark(complete); }, false);
    // Ends the park even when the wait failed, as slewToTarget does for a slew.
    parkInterface->endPark();
    if (!done)
        return false;
    const bool parked = parkInterface->isParked();
    out << "parked: " << (parked ? "yes" : "no") << "\n";
    // A driver that does the slewing is judged by its own parked state. With the others the host
    // chose the target, so the distance from that target decides below and the parked state is
    // only shown.
    if (driverSlewsToPark)
        return parked || usageError("park failed: the plug-in reported it complete, but it does not count the "
                                    "mount as parked");
    double ra = 0, dec = 0;
    if (!check("reading the position after the park", driver->raDec(ra, dec)))
        return false;
    double nowAzimuth = 0, nowAltitude = 0;
    // astro::separation takes its first coordinate in hours, hence the division by 15 below:
    // azimuth 180 becomes 12.
    facade->EqToHz(ra, dec, nowAzimuth, nowAltitude);
    out << "now at azimuth " << fixed(nowAzimuth, 2) << "\xC2\xB0 altitude " << fixed(nowAltitude, 2) << "\xC2\xB0\n";
    // Azimuth and altitude are a longitude and latitude on the sky like right ascension and declination.
    return arrived("park", astro::separation(nowAzimuth / 15, nowAltitude, azimuth / 15, altitude));
}

// The conversion holds for the moment of the call, as the sky turns over a fixed azimuth and
// altitude. If it fails, no slew is started.
bool Session::slewToParkPosition(double azimuth, double altitude)
{
    double ra = 0, dec = 0;
    return check("converting the park position", facade->HzToEq(azimuth, altitude, ra, dec)) && slewToTarget(ra, dec);
}

bool Session::unpark(const std::vector<std::string>&)
{
    if (!unparkInterface)
        return missing("UnparkInterface");
    if (!check("unpark", unparkInterface->startUnpark()))
        return false;
    const bool done = waitFor(
        "unpark", [this](bool& complete) { return unparkInterface->isCompleteUnpark(complete); }, false);
    unparkInterface->endUnpark();
    // Shown for information; the result depends on the wait alone.
    if (done && parkInterface)
        out << "parked: " << (parkInterface->isParked() ? "yes" : "no") << "\n";
    return done;
}

bool Session::rates(const std::vector<std::string>&)
{
    if (!openLoopMove)
        return missing("OpenLoopMoveInterface");
    const int count = openLoopMove->rateCountOpenLoopMove();
    out << count << " move rates (current index " << openLoopMove->rateIndexOpenLoopMove() << "):\n";
    for (int i = 0; i < count; ++i)
    {
        // Zeroed and one byte longer than the size handed over, so the text stays terminated even
        // if the plug-in fills all 127 bytes.
        char name[128] = {};
        // A name that cannot be read puts its error in that line, and the list goes on.
        const int result = openLoopMove->rateNameFromIndexOpenLoopMove(i, name, sizeof name - 1);
        out << "  " << i << "  " << (result == SB_OK ? printableText(name) : "(" + describeResult(result) + ")")
            << "\n";
    }
    return true;
}

bool Session::move(const std::vector<std::string>& args)
{
    MountDriverInterface::MoveDir direction;
    if (!parseDirection(args[0], direction))
        return usageError("bad direction \"" + args[0] + "\" (N, S, E or W)");
    if (!openLoopMove)
        return missing("OpenLoopMoveInterface");
    const int count = openLoopMove->rateCountOpenLoopMove();
    // Stays below 0 when no name matches, which the range test refuses together with an index that
    // is too large.
    int rate = -1;
    // A whole number is taken as an index, so names are searched only for other words. The
    // comparison is exact, including case, and of two equal names the later one wins.
    if (!parseInteger(args[1], rate))
        for (int i = 0; i < count; ++i)
        {
            char name[128] = {};
            if (openLoopMove->rateNameFromIndexOpenLoopMove(i, name, sizeof name - 1) == SB_OK && args[1] == name)
                rate = i;
        }
    if (rate < 0 || rate >= count)
        return usageError("bad rate \"" + args[1] + "\": give an index from 0 to " + std::to_string(count - 1) +
                          " or a name (see rates)");
    double seconds;
    if (!parseNumber(args[2], seconds) || seconds <= 0 || seconds > 3600)
        return usageError("bad duration \"" + args[2] + "\" (seconds, up to 3600)");
    char rateName[128] = {};
    openLoopMove->rateNameFromIndexOpenLoopMove(rate, rateName, sizeof rateName - 1);
    // Without a link the reading would only add an error of its own ahead of the one from the
    // start of the move.
    if (driver->isLinked())
        printPositionLine("from ");
    out << "moving " << args[0] << " at \"" << printableText(rateName) << "\" for " << fixed(seconds, 1) << " s\n";
    if (!check("move", openLoopMove->startOpenLoopMove(direction, rate)))
        return false;
    InterruptScope scope;
    const bool completed = pause(scope, seconds);
    if (!completed)
        out << "move interrupted\n";
    // Sent whether the time ran out or Ctrl-C cut it short, because an open-loop move goes on
    // until it is told to end. No return may come between the successful start and this call.
    if (!check("stopping the move", openLoopMove->endOpenLoopMove()))
        return false;
    printPositionLine("to   ");
    // An interrupted move was stopped properly but still fails the command, with
    // ERR_ABORTEDPROCESS as the reason.
    return completed || check("move", ERR_ABORTEDPROCESS);
}

// Plays a settings dialog without a screen: the events are queued in the facade, the plug-in runs
// its dialog, and the facade's last dialog is printed. Of several "ok" and "cancel" words the last
// one counts.
bool Session::settings(const std::vector<std::string>& args)
{
    if (!settingsDialog)
        return missing("ModalSettingsDialogInterface");
    std::vector<std::string> events = {"on_timer"};
    bool accept = true;
    for (const std::string& word : args)
    {
        if (word == "cancel")
            accept = false;
        else if (word == "ok")
            accept = true;
        else
            events.push_back(word);
    }
    // Another timer event after the user's own lets a dialog that refreshes on its timer show
    // their effect: "settings X" plays on_timer, X, on_timer. Without events the first one is
    // enough.
    if (events.size() > 1)
        events.push_back("on_timer");
    // Has to come before the dialog runs, since the plug-in is in control from then until it
    // closes.
    facade->setNextDialogEvents(events, accept);
    const int initialised = settingsDialog->initModalSettingsDialog();
    if (!check("preparing the settings dialog", initialised))
        return false;
    const int result = settingsDialog->execModalSettingsDialog();
    const HeadlessDialog* dialog = facade->lastDialog();
    if (result != SB_OK)
    {
        // The dialog's own load error is printed ahead of the plug-in's code, as it is usually
        // more exact.
        if (dialog && !dialog->loadError().empty())
            out << "error: " << dialog->loadError() << "\n";
        return check("settings dialog", result);
    }
    // Success without a dialog leaves nothing to show and is treated as a failure.
    if (!dialog)
        return usageError("the plug-in closed no dialog");
    out << dialog->render() << "closed with " << (accept ? "OK" : "Cancel") << "\n";
    // The dialog did close and has been printed, but a click that was not carried out still fails
    // the command.
    if (dialog->refusedClicks())
        return usageError("not every requested button could be clicked");
    return true;
}

// Without an argument it shows the name in use. With one it sets the name and remembers the
// settings this replaced, so that connect or doctor can undo a name that leads to no serial line.
bool Session::port(const std::vector<std::string>& args)
{
    if (!serialParams)
        return missing("SerialPortParams2Interface");
    if (!args.empty())
    {
        // Taken before the plug-in writes, because the entries to restore are found by comparing
        // with this copy.
        const SettingsStore::Sections before = settingsStore->contents();
        serialParams->setPortName(args[0].c_str());
        if (!settingsStore->lastWriteError().empty())
            out << "warning: " << settingsStore->lastWriteError() << "\n";
        // An older provisional name is dropped in any case. If the new one changed no setting,
        // there is nothing to undo and none is pending.
        unconfirmedPort.reset();
        if (std::vector<SettingsStore::Entry> previous = settingsStore->changedSince(before); !previous.empty())
            unconfirmedPort = UnconfirmedPort{args[0], std::move(previous)};
    }
    HostString name;
    serialParams->portName(name);
    // A plug-in may cut a long name short. If 40 bytes were given and it reads back the first 31
    // of them, the message says "its first 31"; a name that differs otherwise is quoted.
    if (!args.empty() && name.str() != args[0])
        return usageError("the plug-in did not keep the port name given (" + std::to_string(args[0].size()) +
                          " bytes): it reads back " +
                          (args[0].rfind(name.str(), 0) == 0 ? "its first " + std::to_string(name.str().size())
                                                             : "\"" + printableText(name.str()) + "\""));
    out << "port " << printableText(name.str()) << " (settings file " << settingsStore->path() << ")\n";
    return true;
}

bool Session::wait(const std::vector<std::string>& args)
{
    double seconds;
    // Zero is allowed and ends at once, unlike the duration of a move.
    if (!parseNumber(args[0], seconds) || seconds < 0 || seconds > 3600)
        return usageError("bad duration \"" + args[0] + "\"");
    InterruptScope scope;
    return pause(scope, seconds) || check("wait", ERR_ABORTEDPROCESS);
}

bool Session::sim(const std::vector<std::string>& args)
{
    if (!simulator)
        return usageError("sim works only with --simulate");
    std::string answer, error;
    if (!simulator->control(join(args, 0), answer, error))
        return usageError(error);
    out << "simulator: " << printableText(answer) << "\n";
    // The control call can succeed while the simulator refuses the line; an answer that begins
    // with "ERR" or "error" therefore fails the command.
    return answer.rfind("ERR", 0) != 0 && answer.rfind("error", 0) != 0;
}

bool Session::conform(const std::vector<std::string>&)
{
    // The simulator is the plug-in's controller only when the plug-in could be given its port.
    return runConformance({driver, &library, facade, serialParams ? simulator : nullptr, serialPort, factory}, options,
                          out);
}

// Examines the line through a serial port object of its own, not through the driver. Everything is
// traced, into the session's trace file or a new one, and the outcome also settles a provisional
// port name.
bool Session::doctor(const std::vector<std::string>&)
{
    HostString name;
    if (serialParams)
        serialParams->portName(name);
    // The plug-in's own setting wins; the port option counts only for a plug-in that takes no port
    // name.
    const std::string portName = serialParams ? name.str() : options.port.value_or("");
    if (portName.empty())
        return usageError("doctor needs a port: give --port NAME");
    std::string tracePath = options.traceFile;
    std::FILE* trace = traceFile;
    // Without a session trace a file named after the local time, to the second, is created in the
    // current folder.
    if (!trace)
    {
        const time_t now = time(nullptr);
        tm local;
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        tracePath = std::string("x2host-doctor-") + stamp + ".trace";
        if (!(trace = std::fopen(tracePath.c_str(), "w")))
            return usageError("cannot write the trace to " + tracePath + ": " + std::strerror(errno));
    }
    char utc[64] = {};
    facade->utInISO8601(utc, sizeof utc);
    // What a replay of the trace needs to give the same report.
    char site[160];
    // The sign of the longitude is turned because the trace states it positive to the east: 70.5
    // from the facade, which is west, is written as -70.5.
    if (doctor::siteGiven(facade->siteInUse()))
        std::snprintf(site, sizeof site, "x2host's site latitude %.6f, longitude %.6f (east), time zone %.2f h",
                      facade->latitude(), -facade->longitude(), facade->timeZone());
    else
        std::snprintf(site, sizeof site, "no site given (time zone %.2f h%s)", facade->timeZone(),
                      facade->siteInUse().timeZoneGiven ? "" : ", the computer's");
    std::fprintf(trace, "%s == x2host doctor on %s; computer's time %s; %s\n", timestampNow().c_str(),
                 printableText(portName).c_str(), utc, site);
    doctor::Report report;
    PosixSerialPort port(true, trace);
    report = doctor::examine(port, portName, *facade);
    // Closes only a file opened here; the session's own trace stays open for the driver.
    if (trace != traceFile)
        std::fclose(trace);
    report.traceFile = tracePath;
    out << doctor::renderText(report);
    // This attempt to open the line counts like a connect: it confirms the provisional name or
    // takes it back.
    settlePortName(port.lastOpenFailure() == PosixSerialPort::OpenFailure::none, port);
    if (!options.jsonReport.empty())
    {
        std::ofstream json(options.jsonReport);
        json << doctor::renderJson(report);
        // Flushing brings out a file that could not be opened as well as a failed write. The text
        // report has been printed by then and is not lost.
        if (!json.flush())
            return usageError("cannot write the JSON report to " + options.jsonReport);
    }
    return report.passes();
}

bool Session::ports(const std::vector<std::string>&)
{
    // Stays without a value for a plug-in that takes no port name, which leaves the plug-in's line
    // out of the report.
    std::optional<std::string> pluginPort;
    std::string pluginPortDevice;
    if (serialParams)
    {
        HostString name;
        serialParams->portName(name);
        pluginPort = printableText(name.str());
        char resolved[PATH_MAX];
        // The raw name is resolved here, while the report shows the printable form; a name that
        // leads nowhere gives an empty device.
        pluginPortDevice = realpath(name.str().c_str(), resolved) ? resolved : "";
    }
    out << portsReport(serialPortsPresent(), pluginPort, pluginPortDevice);
    return true;
}

bool Session::help(const std::vector<std::string>&)
{
    // The usage text has to contain "Commands:"; if it did not, find would give npos and substr
    // would throw.
    const std::string text = usage();
    out << text.substr(text.find("Commands:"));
    return true;
}

bool Session::quitCommand(const std::vector<std::string>&)
{
    // Sets a flag and nothing more; the driver stays linked until the session is destroyed or
    // disconnect is called.
    quit = true;
    return true;
}
