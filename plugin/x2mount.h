#ifndef VORK_PLUGIN_X2MOUNT_H
#define VORK_PLUGIN_X2MOUNT_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/basiciniutilinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/mutexinterface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/tickcountinterface.h"
#include "licensedinterfaces/serxinterface.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/mount/syncmountinterface.h"
#include "licensedinterfaces/mount/slewtointerface.h"
#include "licensedinterfaces/mount/asymmetricalequatorialinterface.h"
#include "licensedinterfaces/mount/symmetricalequatorialinterface.h"
#include "licensedinterfaces/mount/openloopmoveinterface.h"
#include "licensedinterfaces/mount/trackingratesinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/driverslewstoparkpositioninterface.h"

#include "controller/vork.h"
#include "plugin/traced_serial_port.h"

// The driver object the host talks to: every X2 interface of the mount,
// each call handed to the controller under the host's lock.
class X2Mount : public MountDriverInterface,
                public SyncMountInterface,
                public SlewToInterface,
                public AsymmetricalEquatorialInterface,
                public OpenLoopMoveInterface,
                public TrackingRatesInterface,
                public ParkInterface,
                public UnparkInterface,
                public ModalSettingsDialogInterface,
                public X2GUIEventInterface,
                public SerialPortParams2Interface,
                public DriverSlewsToParkPositionInterface,
                public SymmetricalEquatorialInterface
{
public:
    // The display name is used only during construction, to choose the mount type, and may be
    // null. The pointers must come from new and must not be deleted by the caller afterwards.
    X2Mount(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
            TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
            BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn, MutexInterface* pIOMutexIn,
            TickCountInterface* pTickCountIn);
    ~X2Mount() override;
    // A copy would hold the same host pointers, and both destructors would delete them.
    X2Mount(const X2Mount&) = delete;
    X2Mount& operator=(const X2Mount&) = delete;

    // DriverRootInterface
    DeviceType deviceType(void) override { return DriverRootInterface::DT_MOUNT; }
    int queryAbstraction(const char* pszName, void** ppVal) override;

    // LinkInterface
    int establishLink(void) override;
    int terminateLink(void) override;
    bool isLinked(void) const override;
    bool isEstablishLinkAbortable(void) const override { return false; }

    // DriverInfoInterface
    void driverInfoDetailedInfo(BasicStringInterface& str) const override;
    double driverInfoVersion(void) const override;

    // HardwareInfoInterface
    void deviceInfoNameShort(BasicStringInterface& str) const override;
    void deviceInfoNameLong(BasicStringInterface& str) const override;
    void deviceInfoDetailedDescription(BasicStringInterface& str) const override;
    void deviceInfoFirmwareVersion(BasicStringInterface& str) override;
    void deviceInfoModel(BasicStringInterface& str) override;

    // NeedsRefractionInterface
    bool needsRefactionAdjustments(void) override;

    // MountDriverInterface
    int raDec(double& dRawRA, double& dRawDec, const bool& bCached = false) override;
    // bCached is ignored: each call asks the controller, even if the host would accept an older
    // position.
    int abort(void) override;

    // SyncMountInterface
    int syncMount(const double& ra, const double& dec) override;
    bool isSynced(void) override;

    // SlewToInterface
    int startSlewTo(const double& dRa, const double& dDec) override;
    int isCompleteSlewTo(bool& bComplete) const override;
    // The slew is already over when the host calls this, so it just reports success; endPark and
    // endUnpark do the same.
    int endSlewTo(void) override;

    // AsymmetricalEquatorialInterface
    bool knowsBeyondThePole() override;
    int beyondThePole(bool& bYes) override;
    double flipHourAngle() override;
    int gemLimits(double& dHoursEast, double& dHoursWest) override;
    // Decides which of the two equatorial interfaces queryAbstraction offers. The class inherits
    // both, but the host is given one at most.
    virtual MountTypeInterface::Type mountType();

    // OpenLoopMoveInterface
    int startOpenLoopMove(const MountDriverInterface::MoveDir& Dir, const int& nRateIndex) override;
    int endOpenLoopMove(void) override;
    bool allowDiagonalMoves() override { return true; }
    // Works without a link, so the host can list the rates before it connects; valid indexes are
    // counted from zero.
    int rateCountOpenLoopMove(void) const override;
    int rateNameFromIndexOpenLoopMove(const int& nZeroBasedIndex, char* pszOut, const int& nOutMaxSize) override;
    int rateIndexOpenLoopMove(void) override;

    // TrackingRatesInterface
    int setTrackingRates(const bool& bTrackingOn, const bool& bIgnoreRates, const double& dRaRateArcSecPerSec,
                         const double& dDecRateArcSecPerSec) override;
    int trackingRates(bool& bTrackingOn, double& dRaRateArcSecPerSec, double& dDecRateArcSecPerSec) override;
    // Both shortcuts go through setTrackingRates with bIgnoreRates set and zero rates, and differ
    // only in the on/off flag.
    int siderealTrackingOn() override;
    int trackingOff() override;

    // ParkInterface
    bool isParked(void) override;
    int startPark(const double& dAz, const double& dAlt) override;
    int isCompletePark(bool& bComplete) const override;
    int endPark(void) override;

    // UnparkInterface
    int startUnpark(void) override;
    int isCompleteUnpark(bool& bComplete) const override;
    int endUnpark(void) override;

    // SerialPortParams2Interface
    void portName(BasicStringInterface& str) const override;
    void setPortName(const char* szPort) override;
    // The line settings are fixed: the setters drop what they are given, and the matching "fixed"
    // queries return true so that the host knows it cannot change them.
    unsigned int baudRate() const override { return 115200; }
    void setBaudRate(unsigned int) override {}
    bool isBaudRateFixed() const override { return true; }
    SerXInterface::Parity parity() const override { return SerXInterface::B_NOPARITY; }
    void setParity(const SerXInterface::Parity&) override {}
    bool isParityFixed() const override { return true; }

    // ModalSettingsDialogInterface
    int initModalSettingsDialog(void) override { return SB_OK; }
    int execModalSettingsDialog(void) override;

    // X2GUIEventInterface
    void uiEvent(X2GUIExchangeInterface* uiex, const char* pszEvent) override;

    // The port name as stored, bounded by size and always terminated.
    void portNameOnToCharPtr(char* pszPort, const int& nMaxSize) const;
    // Not called by the host: tests and fuzzers give the controller object a virtual time.
    void setTimebase(VORK::Timebase* timebase) { controller.setTimebase(timebase); }

private:
    // Every host call that uses the controller goes through one of these three.
    // The host lock over operation, whose answer it returns.
    template <typename Operation> auto underLock(Operation operation) const;
    // Without a link, notLinked; else operation under the host lock, for an answer that is no result code.
    template <typename Answer, typename Operation> Answer linkedAnswer(Answer notLinked, Operation operation) const;
    // Link check, host lock, one controller operation, its result mapped to the host's codes; a failure
    // is logged, after failureLogLine, with the command that failed and why, when the call names a line.
    template <typename Operation> int controllerCall(Operation operation, const char* failureLogLine = nullptr) const;
    template <typename Operation>
    void deviceText(BasicStringInterface& str, const char* notLinkedText, Operation query) const;
    // Which command failed and why, after a controller operation gave result.
    std::string failureText(int result) const;
    // The host lock over a use of the controller. A link the controller lost meanwhile ends with it.
    class ControllerLock
    {
    public:
        explicit ControllerLock(const X2Mount& mount) : mount(mount), lock(mount.mutex) {}
        ControllerLock(const ControllerLock&) = delete;
        ControllerLock& operator=(const ControllerLock&) = delete;
        ~ControllerLock() { mount.endLinkTheControllerLost(); }

    private:
        const X2Mount& mount;
        X2MutexLocker lock;
    };
    // Tells the host once why the link ended.
    void endLinkTheControllerLost() const;
    void log(const char* line) const;
    // The controller's "date - time" text; non-zero when either could not be read.
    int readClockText(std::string& text);
    void showTopActiveFault(X2GUIExchangeInterface& dialog);
    void showSite(X2GUIExchangeInterface& dialog);
    void fillSettingsDialog(X2GUIExchangeInterface& dialog);
    std::string helpText() const;

    // The trace of every exchange, on while the setting is; the host's log names the file or why none.
    bool traceChosen() const;
    void chooseTrace(bool on);
    void startTrace();
    void stopTrace();
    // A file of that name in the folder the host gives for configuration files; empty without one.
    std::string traceFilePath(const char* fileName) const;
    std::string traceFirstLine() const;
    std::string traceStateText() const;

    int instanceIndex;
    SerXInterface* serialPort;
    TheSkyXFacadeForDriversInterface* facade;
    SleeperInterface* sleeper;
    BasicIniUtilInterface* settingsStore;
    LoggerInterface* logger;
    MutexInterface* mutex;
    TickCountInterface* tickCount;
    mutable VORK controller;
    std::unique_ptr<TracedSerialPort> tracedPort;
    // Why the trace chosen is not written, or empty.
    std::string traceProblem;
    mutable std::atomic<bool> linkEstablished{false};
    // Last alignment answer, kept between calls to isSynced and accessed only under the lock.
    bool synced = false;
    // Atomic because startOpenLoopMove writes it under the lock, while rateIndexOpenLoopMove reads
    // it without. It is 0 until a move has been requested.
    std::atomic<int> openLoopRateIndex{0};
};

template <typename Operation> auto X2Mount::underLock(Operation operation) const
{
    ControllerLock lock(*this);
    return operation();
}

template <typename Answer, typename Operation> Answer X2Mount::linkedAnswer(Answer notLinked, Operation operation) const
{
    if (!linkEstablished)
        return notLinked;
    return underLock(operation);
}

#endif
