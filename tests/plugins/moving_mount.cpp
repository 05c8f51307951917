#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/plugins/test_mount.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "beyondthepoleinterface.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"

namespace
{
// A mount that moves, for the host's checks that the mount is left as found. Its position and park
// state live in a file named in the selection text ("state=PATH", to its end), so that they outlast
// the host's checks that run in a process of their own and can be read by a test. Gotos arrive at
// once; right ascension outside 0 to 24 h is refused, but a declination beyond the pole is taken
// and clamped (a goto) or kept as given (a sync). It offers no TrackingRatesInterface; "parked"
// starts it parked, "park only" offers no UnparkInterface. "pier side" offers BeyondThePoleInterface
// with the side of the pier from the hour angle; "stuck pier side" answers west wherever it points.
class MovingMount : public TestMount,
                    public SlewToInterface,
                    public SyncMountInterface,
                    public ParkInterface,
                    public UnparkInterface,
                    public BeyondThePoleInterface
{
public:
    MovingMount(const char* displayName, HostServices services)
        : TestMount(displayName, std::move(services)), facade(*hostFacade()),
          statePath(stateFile("/nonexistent/moving-mount-state"))
    {
        State state;
        if (!read(state))
        {
            state.parked = selected("parked");
            write(state);
        }
    }

    int queryAbstraction(const char* pszName, void** ppVal) override
    {
        if (!ppVal)
            return ERR_POINTER;
        *ppVal = nullptr;
        if (!pszName)
            return SB_OK;
        if (std::strcmp(pszName, SlewToInterface_Name) == 0)
            *ppVal = static_cast<SlewToInterface*>(this);
        else if (std::strcmp(pszName, SyncMountInterface_Name) == 0)
            *ppVal = static_cast<SyncMountInterface*>(this);
        else if (std::strcmp(pszName, ParkInterface_Name) == 0)
            *ppVal = static_cast<ParkInterface*>(this);
        else if (std::strcmp(pszName, UnparkInterface_Name) == 0 && !selected("park only"))
            *ppVal = static_cast<UnparkInterface*>(this);
        else if (std::strcmp(pszName, BeyondThePoleInterface_Name) == 0 && selected("pier side"))
            *ppVal = static_cast<BeyondThePoleInterface*>(this);
        return SB_OK;
    }

    int raDec(double& ra, double& dec, const bool&) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        ra = state.ra;
        dec = state.dec;
        return SB_OK;
    }

    int startSlewTo(const double& dRa, const double& dDec) override
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        if (state.parked || !(dRa >= 0 && dRa < 24) || std::isnan(dDec))
            return ERR_CMDFAILED;
        state.ra = dRa;
        state.dec = std::clamp(dDec, -90.0, 90.0);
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
        state.ra = ra;
        state.dec = dec;
        synced = true;
        return write(state);
    }
    bool isSynced() override { return isLinked() && synced; }

    bool isParked() override
    {
        State state;
        return isLinked() && read(state) && state.parked;
    }
    int startPark(const double&, const double&) override { return setParked(true, 0, 90); }
    int isCompletePark(bool& bComplete) const override
    {
        bComplete = true;
        return isLinked() ? SB_OK : ERR_NOLINK;
    }
    int endPark() override { return SB_OK; }

    int startUnpark() override { return setParked(false, -1, -1); }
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
        const double hourAngle = std::remainder(facade.lst() - state.ra, 24.0);
        bYes = selected("stuck pier side") || hourAngle < 0;
        return SB_OK;
    }

private:
    struct State
    {
        double ra = 6.5;
        double dec = 20;
        bool parked = false;
    };

    bool read(State& state) const
    {
        std::ifstream in(statePath);
        return static_cast<bool>(in >> state.ra >> state.dec >> state.parked);
    }
    int write(const State& state) const
    {
        std::ofstream out(statePath);
        out.precision(17);
        out << state.ra << " " << state.dec << " " << state.parked << "\n";
        return out.flush() ? SB_OK : ERR_CMDFAILED;
    }
    // A park goes to its own position; an unpark stays where the park left it (negative: stay).
    int setParked(bool parked, double ra, double dec)
    {
        State state;
        if (!isLinked() || !read(state))
            return ERR_NOLINK;
        state.parked = parked;
        if (ra >= 0)
        {
            state.ra = ra;
            state.dec = dec;
        }
        return write(state);
    }

    TheSkyXFacadeForDriversInterface& facade;
    const std::string statePath;
    bool synced = false;
};
} // namespace

MountDriverInterface* makeTestMount(const char* displayName, int, HostServices services)
{
    return new MovingMount(displayName, std::move(services));
}
