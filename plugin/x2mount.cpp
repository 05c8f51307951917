#include "plugin/x2mount.h"
#include "vork_version.h"

#include "controller/number_text.h"
#include "controller/result.h"

#include <cstring>
#include <string>

#include "controller/bounded_copy.h"

namespace
{
constexpr const char* kSettingsSection = "VORKMount";
constexpr const char* kPortNameKey = "PortName";
constexpr const char* kDefaultPortName = "/dev/cu.KeySerial1";
constexpr const char* kTraceKey = "TraceExchanges";
constexpr const char* kTraceFileName = "VORK-trace.txt";
constexpr const char* kPreviousTraceFileName = "VORK-trace-previous.txt";
constexpr const char* kNoConfigFolder = "TheSkyX gives no folder for configuration files";

// "Fork" is tested first, so a name holding both words, such as "Fork Equatorial", is symmetrical,
// while "VORK Equatorial" is asymmetrical. A name with neither word gives AltAz. The search is
// case-sensitive, and null is replaced first because a std::string cannot be built from it.
MountTypeInterface::Type mountTypeFromSelection(const char* selection)
{
    const std::string text = selection ? selection : "";
    if (text.find("Fork") != std::string::npos)
        return MountTypeInterface::Symmetrical_Equatorial;
    if (text.find("Equatorial") != std::string::npos)
        return MountTypeInterface::Asymmetrical_Equatorial;
    return MountTypeInterface::AltAz;
}

} // namespace

X2Mount::X2Mount(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                 TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                 BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn, MutexInterface* pIOMutexIn,
                 TickCountInterface* pTickCountIn)
    : instanceIndex(nInstanceIndex), serialPort(pSerXIn), facade(pTheSkyXIn), sleeper(pSleeperIn),
      settingsStore(pIniUtilIn), logger(pLoggerIn), mutex(pIOMutexIn), tickCount(pTickCountIn)
{
    controller.setSerialPort(serialPort);
    controller.setFacade(facade);
    controller.setSleeper(sleeper);
    controller.link.setMountMode(mountTypeFromSelection(pszDisplayName));
    if (traceChosen())
        startTrace();
}

X2Mount::~X2Mount()
{
    if (linkEstablished)
        controller.Disconnect();
    stopTrace();
    delete serialPort;
    delete facade;
    delete sleeper;
    delete settingsStore;
    delete logger;
    delete mutex;
    delete tickCount;
}

int X2Mount::queryAbstraction(const char* pszName, void** ppVal)
{
    if (!ppVal)
        return SB_OK;
    *ppVal = nullptr;
    if (!pszName)
        return SB_OK;
    const std::string name = pszName;
    if (name == SyncMountInterface_Name)
        *ppVal = static_cast<SyncMountInterface*>(this);
    else if (name == SlewToInterface_Name)
        *ppVal = static_cast<SlewToInterface*>(this);
    // The host infers the mount type from which of these two it finds; an alt-azimuth mount has neither.
    else if (name == AsymmetricalEquatorialInterface_Name &&
             controller.link.mountType() == MountTypeInterface::Asymmetrical_Equatorial)
        *ppVal = static_cast<AsymmetricalEquatorialInterface*>(this);
    else if (name == SymmetricalEquatorialInterface_Name &&
             controller.link.mountType() == MountTypeInterface::Symmetrical_Equatorial)
        *ppVal = static_cast<SymmetricalEquatorialInterface*>(this);
    else if (name == OpenLoopMoveInterface_Name)
        *ppVal = static_cast<OpenLoopMoveInterface*>(this);
    else if (name == NeedsRefractionInterface_Name)
        *ppVal = static_cast<NeedsRefractionInterface*>(this);
    else if (name == ModalSettingsDialogInterface_Name)
        *ppVal = static_cast<ModalSettingsDialogInterface*>(this);
    else if (name == X2GUIEventInterface_Name)
        *ppVal = static_cast<X2GUIEventInterface*>(this);
    else if (name == TrackingRatesInterface_Name)
        *ppVal = static_cast<TrackingRatesInterface*>(this);
    else if (name == ParkInterface_Name)
        *ppVal = static_cast<ParkInterface*>(this);
    else if (name == UnparkInterface_Name)
        *ppVal = static_cast<UnparkInterface*>(this);
    else if (name == LoggerInterface_Name)
        *ppVal = logger;
    else if (name == SerialPortParams2Interface_Name)
        *ppVal = static_cast<SerialPortParams2Interface*>(this);
    else if (name == DriverSlewsToParkPositionInterface_Name)
        *ppVal = static_cast<DriverSlewsToParkPositionInterface*>(this);
    return SB_OK;
}

template <typename Operation> int X2Mount::controllerCall(Operation operation, const char* failureLogLine) const
{
    return linkedAnswer(ERR_NOLINK,
                        [&]
                        {
                            controller.transport.forgetFailedCommand();
                            const int result = operation();
                            if (result == 0)
                                return SB_OK;
                            if (failureLogLine)
                                log((failureLogLine + failureText(result)).c_str());
                            return ERR_CMDFAILED;
                        });
}

std::string X2Mount::failureText(int result) const
{
    const std::string commandFailure = controller.transport.failedCommandText();
    return ": " + (commandFailure.empty() ? resultText(result) : commandFailure);
}

void X2Mount::endLinkTheControllerLost() const
{
    const std::string reason = controller.takeLinkLossReason();
    if (reason.empty())
        return;
    linkEstablished = false;
    log(("VORK link lost: " + reason + "; link again to go on").c_str());
}

void X2Mount::log(const char* line) const
{
    if (logger)
        logger->out(line);
}

// Link

int X2Mount::establishLink(void)
{
    return underLock(
        [this]
        {
            // One byte more than a name may have shows a name that was cut to fit.
            char port[DRIVER_MAX_STRING + 1];
            portNameOnToCharPtr(port, sizeof port);
            // A cut name is another path: refuse it, and leave no earlier link open behind the refusal.
            if (std::strlen(port) >= DRIVER_MAX_STRING)
            {
                controller.Disconnect();
                linkEstablished = false;
                return ERR_COMMNOLINK;
            }
            const int result = controller.Connect(port);
            linkEstablished = result == 0;
            return result;
        });
}

int X2Mount::terminateLink(void)
{
    return underLock(
        [this]
        {
            const int result = controller.Disconnect();
            linkEstablished = false;
            return result;
        });
}

bool X2Mount::isLinked(void) const
{
    // Asks the controller and not linkEstablished, the flag that gates the other calls, and takes
    // no lock.
    return controller.isConnected();
}

// Information

void X2Mount::driverInfoDetailedInfo(BasicStringInterface& str) const
{
    str = "VORK X2 plugin by Ostrand";
}

double X2Mount::driverInfoVersion(void) const
{
    return VORK_VERSION;
}

template <typename Operation>
void X2Mount::deviceText(BasicStringInterface& str, const char* notLinkedText, Operation query) const
{
    if (!linkEstablished)
    {
        str = notLinkedText;
        return;
    }
    const std::string text = underLock(
        [&]
        {
            std::string answer;
            query(answer);
            return answer;
        });
    str = text.c_str();
}

void X2Mount::deviceInfoNameShort(BasicStringInterface& str) const
{
    deviceText(str, "Not connected1", [this](std::string& text) { return controller.information.getModel(text); });
}

void X2Mount::deviceInfoNameLong(BasicStringInterface& str) const
{
    str = "VORK Mount";
}

void X2Mount::deviceInfoDetailedDescription(BasicStringInterface& str) const
{
    str = "Brenholt Instruments Telescope Control System";
}

void X2Mount::deviceInfoFirmwareVersion(BasicStringInterface& str)
{
    deviceText(str, "Not connected",
               [this](std::string& text) { return controller.information.getFirmwareVersion(text); });
}

void X2Mount::deviceInfoModel(BasicStringInterface& str)
{
    deviceText(str, "Not connected", [this](std::string& text) { return controller.information.getModel(text); });
}

MountTypeInterface::Type X2Mount::mountType()
{
    return controller.link.mountType();
}

// Position, goto and sync

int X2Mount::raDec(double& dRawRA, double& dRawDec, const bool&)
{
    return controllerCall([&] { return controller.pointing.getRaAndDec(dRawRA, dRawDec); });
}

int X2Mount::abort(void)
{
    return controllerCall([&] { return controller.pointing.Abort(); });
}

int X2Mount::startSlewTo(const double& dRa, const double& dDec)
{
    return controllerCall([&] { return controller.pointing.startSlewTo(dRa, dDec); }, "startSlewTo ERROR");
}

int X2Mount::isCompleteSlewTo(bool& bComplete) const
{
    return controllerCall([&] { return controller.pointing.isSlewToComplete(bComplete); });
}

int X2Mount::endSlewTo(void)
{
    return SB_OK;
}

int X2Mount::syncMount(const double& ra, const double& dec)
{
    return controllerCall([&] { return controller.pointing.syncTo(ra, dec); });
}

bool X2Mount::isSynced(void)
{
    return linkedAnswer(false,
                        [this]
                        {
                            controller.link.isAligned(synced);
                            return synced;
                        });
}

bool X2Mount::needsRefactionAdjustments(void)
{
    return linkedAnswer(false,
                        [this]
                        {
                            bool enabled = true;
                            controller.pointing.getRefractionCorrEnabled(enabled);
                            return !enabled;
                        });
}

// Tracking

int X2Mount::setTrackingRates(const bool& bTrackingOn, const bool& bIgnoreRates, const double& dRaRateArcSecPerSec,
                              const double& dDecRateArcSecPerSec)
{
    return controllerCall(
        [&]
        {
            return controller.tracking.setTrackingRates(bTrackingOn, bIgnoreRates, dRaRateArcSecPerSec * 3600.0,
                                                        dDecRateArcSecPerSec * 3600.0);
        });
}

int X2Mount::trackingRates(bool& bTrackingOn, double& dRaRateArcSecPerSec, double& dDecRateArcSecPerSec)
{
    return controllerCall(
        [&]
        {
            double raOffset = 0.0;
            double decOffset = 0.0;
            const int result = controller.tracking.getTrackRates(bTrackingOn, raOffset, decOffset);
            if (result == 0)
            {
                dRaRateArcSecPerSec = raOffset / 3600.0;
                dDecRateArcSecPerSec = decOffset / 3600.0;
            }
            return result;
        });
}

int X2Mount::siderealTrackingOn()
{
    return controllerCall([&] { return setTrackingRates(true, true, 0.0, 0.0); });
}

int X2Mount::trackingOff()
{
    return controllerCall([&] { return setTrackingRates(false, true, 0.0, 0.0); });
}

// Open-loop moves

int X2Mount::startOpenLoopMove(const MountDriverInterface::MoveDir& Dir, const int& nRateIndex)
{
    return controllerCall(
        [&]
        {
            openLoopRateIndex = nRateIndex;
            // The host may hand over a value outside the four directions, which the enumeration cannot
            // hold: read the integer it stores instead of loading it as a MoveDir.
            unsigned int direction = 0;
            static_assert(sizeof direction == sizeof Dir, "MoveDir is stored as an int");
            std::memcpy(&direction, &Dir, sizeof direction);
            return controller.motion.startOpenSlew(direction, static_cast<unsigned int>(nRateIndex));
        },
        "startOpenLoopMove ERROR");
}

int X2Mount::endOpenLoopMove(void)
{
    return controllerCall([&] { return controller.motion.stopOpenLoopMove(); }, "endOpenLoopMove ERROR");
}

int X2Mount::rateCountOpenLoopMove(void) const
{
    return underLock([this] { return controller.motion.getNbSlewRates(); });
}

int X2Mount::rateNameFromIndexOpenLoopMove(const int& nZeroBasedIndex, char* pszOut, const int& nOutMaxSize)
{
    std::string name;
    if (!pszOut || nOutMaxSize < 1 || controller.motion.getRateName(nZeroBasedIndex, name) != 0)
    {
        log("rateNameFromIndexOpenLoopMove ERROR");
        return ERR_CMDFAILED;
    }
    // Zero bytes fill the rest, as a bounded copy of the whole size would.
    std::memset(pszOut, 0, static_cast<std::size_t>(nOutMaxSize));
    copyBounded(name, pszOut, nOutMaxSize);
    return SB_OK;
}

int X2Mount::rateIndexOpenLoopMove(void)
{
    return openLoopRateIndex;
}

// Park and unpark

bool X2Mount::isParked(void)
{
    return linkedAnswer(false,
                        [this]
                        {
                            bool atPark = false;
                            if (controller.link.getAtPark(atPark) != 0 || !atPark)
                                return false;
                            bool tracking = false;
                            double raOffset = 0.0;
                            double decOffset = 0.0;
                            if (controller.tracking.getTrackRates(tracking, raOffset, decOffset) != 0)
                                return false;
                            return !tracking;
                        });
}

int X2Mount::startPark(const double& dAz, const double& dAlt)
{
    return linkedAnswer(ERR_NOLINK,
                        [&]
                        {
                            if (!facade)
                                return ERR_CMDFAILED;
                            double ra = 0.0;
                            double dec = 0.0;
                            // The host's own conversion code goes back to it unchanged.
                            const int conversion = facade->HzToEq(dAz, dAlt, ra, dec);
                            if (conversion != 0)
                                return conversion;
                            return controller.park.gotoPark(ra, dec) == 0 ? SB_OK : ERR_CMDFAILED;
                        });
}

int X2Mount::isCompletePark(bool& bComplete) const
{
    return controllerCall([&] { return controller.park.isParkComplete(bComplete); });
}

int X2Mount::endPark(void)
{
    return SB_OK;
}

int X2Mount::startUnpark(void)
{
    return controllerCall([&] { return controller.park.unPark(); });
}

int X2Mount::isCompleteUnpark(bool& bComplete) const
{
    return controllerCall([&] { return controller.park.isUnparkComplete(bComplete); });
}

int X2Mount::endUnpark(void)
{
    return SB_OK;
}

// Equatorial specifics

// No controller query gives the side of the pier, so the host must not take beyondThePole as it.
bool X2Mount::knowsBeyondThePole()
{
    return false;
}

// Leaves its argument unwritten, which is acceptable only because knowsBeyondThePole returns
// false.
int X2Mount::beyondThePole(bool&)
{
    return SB_OK;
}

double X2Mount::flipHourAngle()
{
    return 0.0;
}

int X2Mount::gemLimits(double& dHoursEast, double& dHoursWest)
{
    return linkedAnswer(ERR_NOLINK,
                        [&]
                        {
                            controller.park.getLimits(dHoursEast, dHoursWest);
                            dHoursEast = 0.0;
                            dHoursWest = 0.0;
                            return SB_OK;
                        });
}

// Serial port

void X2Mount::portName(BasicStringInterface& str) const
{
    char port[DRIVER_MAX_STRING];
    portNameOnToCharPtr(port, DRIVER_MAX_STRING);
    str = port;
}

void X2Mount::setPortName(const char* szPort)
{
    // Only stores the name. A link that is already open keeps its port, and the new name is used
    // by the next establishLink.
    if (settingsStore && szPort)
        settingsStore->writeString(kSettingsSection, kPortNameKey, szPort);
}

// Trace

bool X2Mount::traceChosen() const
{
    return settingsStore && settingsStore->readInt(kSettingsSection, kTraceKey, 0) != 0;
}

void X2Mount::chooseTrace(bool on)
{
    if (!settingsStore || on == traceChosen())
        return;
    settingsStore->writeInt(kSettingsSection, kTraceKey, on ? 1 : 0);
    if (on)
        startTrace();
    else
        stopTrace();
}

void X2Mount::startTrace()
{
    stopTrace();
    const std::string path = traceFilePath(kTraceFileName);
    if (!serialPort)
        traceProblem = "TheSkyX gives the driver no serial port";
    else if (path.empty())
        traceProblem = kNoConfigFolder;
    else
    {
        auto port = std::make_unique<TracedSerialPort>(
            *serialPort, path, traceFilePath(kPreviousTraceFileName), [this] { return traceFirstLine(); }, logger);
        if (port->start(traceProblem))
            tracedPort = std::move(port);
    }
    if (!tracedPort)
    {
        log(("VORK trace: " + traceProblem + "; the driver goes on without the trace").c_str());
        return;
    }
    controller.setSerialPort(tracedPort.get());
    log(("VORK trace: writing every exchange to " + path).c_str());
}

void X2Mount::stopTrace()
{
    controller.setSerialPort(serialPort);
    tracedPort.reset();
    traceProblem.clear();
}

std::string X2Mount::traceFilePath(const char* fileName) const
{
    if (!facade)
        return "";
    char folder[DRIVER_MAX_STRING] = {};
    facade->pathToWriteConfigFilesTo(folder, DRIVER_MAX_STRING);
    folder[DRIVER_MAX_STRING - 1] = '\0';
    std::string path = folder;
    if (path.empty())
        return "";
    if (path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + fileName;
}

// What a replay of the trace needs besides the exchanges.
std::string X2Mount::traceFirstLine() const
{
    std::string line = std::string("VORK trace of the VORK X2 plugin ") + VORK_VERSION_TEXT + ", " +
                       area::Link::setupFor(controller.link.mountType()).name + " mount";
    if (facade)
    {
        char utc[64] = {};
        facade->utInISO8601(utc, sizeof utc);
        utc[sizeof utc - 1] = '\0';
        line += std::string("; TheSkyX's time ") + utc + "; TheSkyX's site latitude " +
                codec::fixedText(facade->latitude(), 6) + ", longitude " + codec::fixedText(-facade->longitude(), 6) +
                " (east), time zone " + codec::fixedText(facade->timeZone(), 2) + " h";
    }
    return line;
}

std::string X2Mount::traceStateText() const
{
    const std::string path = traceFilePath(kTraceFileName);
    if (tracedPort && tracedPort->isTracing())
        return "On: writing every exchange to " + path + " (" + std::to_string(TraceFile::kBoundBytes / (1024 * 1024)) +
               " MiB at most, then it becomes " + kPreviousTraceFileName + " beside it and a new file starts)";
    if (tracedPort)
        return "Stopped: " + tracedPort->failure();
    if (!traceProblem.empty())
        return "Not written: " + traceProblem;
    if (path.empty())
        return std::string(kNoConfigFolder) + ": no trace can be written";
    return "Off. When on, every exchange with the controller is written to " + path;
}

void X2Mount::portNameOnToCharPtr(char* pszPort, const int& nMaxSize) const
{
    if (!pszPort || nMaxSize < 1)
        return;
    copyBounded(kDefaultPortName, pszPort, nMaxSize);
    if (settingsStore)
    {
        const std::string fallback = pszPort;
        settingsStore->readString(kSettingsSection, kPortNameKey, fallback.c_str(), pszPort, nMaxSize);
        // The store is the host's; make sure its answer ends inside the buffer.
        pszPort[nMaxSize - 1] = '\0';
    }
}
