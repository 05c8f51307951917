#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/plugins/test_mount.h"
#include "asymmetricalequatorialinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

namespace
{
// A mount as plug-ins of other makers write them, for the host's checks on habits that are not
// ours. Position, tracking and park live in a file named in the selection text ("state=PATH", to
// its end) as "RA Dec parked tracking", so that they outlast the host's checks run apart. It offers
// no DriverSlewsToParkPositionInterface: it parks where it stands. Words in the selection text:
// "stops tracking": terminateLink turns tracking off, as a plug-in that leaves its mount safe;
// "cached position": the first raDec after each link answers 0 h / 0°, its cache not yet filled;
// "pier side": offers AsymmetricalEquatorialInterface that knows the side of the pier ("stuck pier
// side": always west); "own identifiers": answers identifiers outside the SDK's with itself;
// "serial": offers SerialPortParams2Interface and links only when its port answers within 1 s
// ("says linked": it then counts itself linked all the same).
class PeerMount : public TestMount,
                  public SlewToInterface,
                  public SyncMountInterface,
                  public TrackingRatesInterface,
                  public ParkInterface,
                  public UnparkInterface,
                  public AsymmetricalEquatorialInterface,
                  public SerialPortParams2Interface
{
public:
    PeerMount(const char* displayName, HostServices services)
        : TestMount(displayName, std::move(services)), facade(*hostFacade()),
          statePath(stateFile("/nonexistent/peer-mount-state"))
    {
    }

    int queryAbstraction(const char* pszName, void** ppVal) override
    {
        if (!ppVal)
            return ERR_POINTER;
        *ppVal = nullptr;
        if (!pszName)
            return SB_OK;
        const bool serial = selected("serial");
        if (std::strcmp(pszName, SlewToInterface_Name) == 0)
            *ppVal = static_cast<SlewToInterface*>(this);
        else if (std::strcmp(pszName, SyncMountInterface_Name) == 0)
            *ppVal = static_cast<SyncMountInterface*>(this);
        else if (std::strcmp(pszName, TrackingRatesInterface_Name) == 0)
            *ppVal = static_cast<TrackingRatesInterface*>(this);
        else if (std::strcmp(pszName, ParkInterface_Name) == 0)
            *ppVal = static_cast<ParkInterface*>(this);
        else if (std::strcmp(pszName, UnparkInterface_Name) == 0)
            *ppVal = static_cast<UnparkInterface*>(this);
        else if (std::strcmp(pszName, AsymmetricalEquatorialInterface_Name) == 0 && selected("pier side"))
            *ppVal = static_cast<AsymmetricalEquatorialInterface*>(this);
        else if (std::strcmp(pszName, SerialPortParams2Interface_Name) == 0 && serial)
            *ppVal = static_cast<SerialPortParams2Interface*>(this);
        else if (selected("own identifiers") && *pszName && std::strncmp(pszName, "com.bisque.TheSkyX.", 19) != 0)
            *ppVal = this;
        return SB_OK;
    }

    int establishLink() override
    {
        if (selected("serial"))
            return linkThroughPort();
        cacheFilled = false;
        return TestMount::establishLink();
    }
    int terminateLink() override
    {
        State state;
        if (isLinked() && selected("stops tracking") && read(state))
        {
            state.tracking = false;
            write(state);
        }
        if (selected("serial"))
            hostSerialPort()->close();
        return TestMount::terminateLink();
    }

    int raDec(double& ra, double& dec, const bool&) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        if (selected("cached position") && !cacheFilled)
        {
            cacheFilled = true;
            ra = 0;
            dec = 0;
            return SB_OK;
        }
        ra = state.ra;
        dec = state.dec;
        return SB_OK;
    }

    int startSlewTo(const double& dRa, const double& dDec) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        if (state.parked || !(dRa >= 0 && dRa < 24) || !(dDec >= -90 && dDec <= 90))
            return ERR_CMDFAILED;
        state.ra = dRa;
        state.dec = dDec;
        return write(state);
    }
    int isCompleteSlewTo(bool& bComplete) const override
    {
        bComplete = true;
        return isLinked() ? SB_OK : ERR_NOLINK;
    }
    int endSlewTo() override { return SB_OK; }

    int syncMount(const double& ra, const double& dec) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        if (!(ra >= 0 && ra < 24) || !(dec >= -90 && dec <= 90))
            return ERR_CMDFAILED;
        state.ra = ra;
        state.dec = dec;
        return write(state);
    }
    // The SDK's advice for a mount that cannot know.
    bool isSynced() override { return true; }

    int setTrackingRates(const bool& bSiderealTrackingOn, const bool& bIgnoreRates, const double& dRaRateArcSecPerSec,
                         const double& dDecRateArcSecPerSec) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        if (!bIgnoreRates && (dRaRateArcSecPerSec != 0 || dDecRateArcSecPerSec != 0))
            return ERR_COMMANDNOTSUPPORTED;
        state.tracking = bSiderealTrackingOn;
        return write(state);
    }
    int trackingRates(bool& bSiderialTrackingOn, double& dRaRateArcSecPerSec, double& dDecRateArcSecPerSec) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        bSiderialTrackingOn = state.tracking;
        dRaRateArcSecPerSec = 0;
        dDecRateArcSecPerSec = 0;
        return SB_OK;
    }

    bool isParked() override
    {
        State state;
        return isLinked() && read(state) && state.parked;
    }
    // Parks where it stands: the host has slewed it to the park position first.
    int startPark(const double&, const double&) override { return setParked(true); }
    int isCompletePark(bool& bComplete) const override
    {
        bComplete = true;
        return isLinked() ? SB_OK : ERR_NOLINK;
    }
    int endPark() override { return SB_OK; }
    int startUnpark() override { return setParked(false); }
    int isCompleteUnpark(bool& bComplete) const override
    {
        bComplete = true;
        return isLinked() ? SB_OK : ERR_NOLINK;
    }
    int endUnpark() override { return SB_OK; }

    bool knowsBeyondThePole() override { return true; }
    int beyondThePole(bool& bYes) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        bYes = selected("stuck pier side") || std::remainder(facade.lst() - state.ra, 24.0) < 0;
        return SB_OK;
    }

    void portName(BasicStringInterface& str) const override { str = port.c_str(); }
    void setPortName(const char* szPort) override { port = szPort ? szPort : ""; }
    unsigned int baudRate() const override { return 9600; }
    void setBaudRate(unsigned int) override {}
    bool isBaudRateFixed() const override { return true; }
    SerXInterface::Parity parity() const override { return SerXInterface::B_NOPARITY; }
    void setParity(const SerXInterface::Parity&) override {}
    bool isParityFixed() const override { return true; }

private:
    struct State
    {
        double ra = 6.5;
        double dec = 20;
        bool parked = false;
        bool tracking = true;
    };

    bool read(State& state) const
    {
        std::ifstream in(statePath);
        return static_cast<bool>(in >> state.ra >> state.dec >> state.parked >> state.tracking);
    }
    int write(const State& state) const
    {
        std::ofstream out(statePath);
        out.precision(17);
        out << state.ra << " " << state.dec << " " << state.parked << " " << state.tracking << "\n";
        return out.flush() ? SB_OK : ERR_CMDFAILED;
    }
    int setParked(bool parked)
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        state.parked = parked;
        state.tracking = !parked;
        return write(state);
    }
    // Asks the device on its port for its version and waits 1 s for an answer.
    int linkThroughPort()
    {
        SerXInterface& serial = *hostSerialPort();
        if (serial.open(port.c_str(), 9600) != SB_OK)
            return ERR_COMMNOLINK;
        char query[] = "V#";
        unsigned long written = 0;
        serial.writeFile(query, 2, written);
        const bool answered = serial.waitForBytesRx(1, 1000) == SB_OK;
        if (answered)
        {
            setLinked(true);
            return SB_OK;
        }
        if (selected("says linked"))
            setLinked(true);
        else
            serial.close();
        return ERR_RXTIMEOUT;
    }

    TheSkyXFacadeForDriversInterface& facade;
    const std::string statePath;
    std::string port = "/dev/ttyUSB0";
    bool cacheFilled = false;
};
} // namespace

MountDriverInterface* makeTestMount(const char* displayName, int, HostServices services)
{
    return new PeerMount(displayName, std::move(services));
}
