#include <csignal>
#include <cstring>

#include "tests/plugins/test_mount.h"
#include "asymmetricalequatorialinterface2.h"
#include "beyondthepoleinterface.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/hardwaremodeloverride.h"
#include "licensedinterfaces/multiconnectiondeviceinterface.h"
#include "linkfromuithreadinterface.h"
#include "symmetricalequatorialinterface.h"

namespace
{
// A German equatorial mount on the newer interfaces, with two faults on purpose: its
// not-linked texts disagree, and it reads the identifier it is asked for without a null check.
// Selected as "also fork" it claims the fork type too; as "no pier side" it claims west without
// knowing; as "fixed flip" its flip hour angle cannot be set; as "bad gps" its GPS gives
// 31 February and a latitude of 95°; as "own device" each instance names a device of its own.
// Its GPS, model override and shared device answer soundly otherwise.
class NewerMount : public TestMount,
                   public AsymmetricalEquatorialInterface2,
                   public BeyondThePoleInterface,
                   public LinkFromUIThreadInterface,
                   public SymmetricalEquatorialInterface,
                   public GPSInterface,
                   public HardwareModelOverrideInterface,
                   public MultiConnectionDeviceInterface
{
public:
    NewerMount(const char* displayName, int instance, HostServices services)
        : TestMount(displayName, std::move(services)), instance(instance)
    {
    }

    int queryAbstraction(const char* pszName, void** ppVal) override
    {
        if (!ppVal)
            return ERR_POINTER;
        *ppVal = nullptr;
        if (std::strcmp(pszName, AsymmetricalEquatorialInterface2_Name) == 0)
            *ppVal = static_cast<AsymmetricalEquatorialInterface2*>(this);
        else if (std::strcmp(pszName, BeyondThePoleInterface_Name) == 0)
            *ppVal = static_cast<BeyondThePoleInterface*>(this);
        else if (std::strcmp(pszName, LinkFromUIThreadInterface_Name) == 0)
            *ppVal = static_cast<LinkFromUIThreadInterface*>(this);
        else if (std::strcmp(pszName, SymmetricalEquatorialInterface_Name) == 0 && selected("also fork"))
            *ppVal = static_cast<SymmetricalEquatorialInterface*>(this);
        else if (std::strcmp(pszName, GPSInterface_Name) == 0)
            *ppVal = static_cast<GPSInterface*>(this);
        else if (std::strcmp(pszName, HardwareModelOverrideInterface_Name) == 0)
            *ppVal = static_cast<HardwareModelOverrideInterface*>(this);
        else if (std::strcmp(pszName, MultiConnectionDeviceInterface_Name) == 0)
            *ppVal = static_cast<MultiConnectionDeviceInterface*>(this);
        return SB_OK;
    }

    bool knowsBeyondThePole() override { return !selected("no pier side"); }
    int beyondThePole(bool& bYes) override
    {
        bYes = true;
        return SB_OK;
    }
    double flipHourAngle() override { return flip; }
    int hourAngleLimits(double& dHoursEast, double& dHoursWest) override
    {
        dHoursEast = 2.0;
        dHoursWest = 1.5;
        return SB_OK;
    }
    bool canSetFlipHourAngle() override { return !selected("fixed flip"); }
    void setFlipHourAngle(double dFlipHourAngle) override { flip = dFlipHourAngle; }

    void deviceInfoNameShort(BasicStringInterface& str) const override { str = isLinked() ? "Newer" : "offline"; }

    bool gpsExists() override { return true; }
    int isGPSLinked(bool& bIsLinked) override
    {
        bIsLinked = isLinked();
        return SB_OK;
    }
    int gpsLongitude(double& dLong) override
    {
        dLong = -71.0589;
        return SB_OK;
    }
    int gpsLatitude(double& dLat) override
    {
        dLat = selected("bad gps") ? 95 : 42.3601;
        return SB_OK;
    }
    int gpsDate(int& mm, int& dd) override
    {
        mm = 2;
        dd = selected("bad gps") ? 31 : 29;
        return SB_OK;
    }
    int gpsTime(int& hh, int& min, double& s) override
    {
        hh = 23;
        min = 59;
        s = 59.5;
        return SB_OK;
    }
    int gpsYear(int& yy) override
    {
        yy = 2028;
        return SB_OK;
    }
    int gpsTimeZone(int& tz) override
    {
        tz = -5;
        return SB_OK;
    }

    void hardwareModelOverride(BasicStringInterface& str) override { str = "Newer GEM"; }

    int deviceIdentifier(BasicStringInterface& sIdentifier) override
    {
        sIdentifier = selected("own device") ? ("newer mount " + std::to_string(instance)).c_str() : "newer mount";
        return SB_OK;
    }
    int isConnectionPossible(const int& nPeerArraySize, MultiConnectionDeviceInterface** ppPeerArray,
                             bool& bConnectionPossible) override
    {
        bConnectionPossible = nPeerArraySize >= 0 && (nPeerArraySize == 0 || ppPeerArray);
        return bConnectionPossible ? SB_OK : ERR_POINTER;
    }
    int useResource(MultiConnectionDeviceInterface* pPeer) override { return pPeer ? SB_OK : ERR_POINTER; }
    int swapResource(MultiConnectionDeviceInterface* pPeer) override { return pPeer ? SB_OK : ERR_POINTER; }

private:
    const int instance;
    double flip = 0.25;
};
} // namespace

MountDriverInterface* makeTestMount(const char* displayName, int instance, HostServices services)
{
    // As a plug-in that trusts its selection text to name one of its own models.
    if (displayName && std::strcmp(displayName, "T") == 0)
        std::raise(SIGSEGV);
    return new NewerMount(displayName, instance, std::move(services));
}
