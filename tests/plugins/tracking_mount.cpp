#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/plugins/test_mount.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/x2guiinterface.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

namespace
{
// A mount that syncs and tracks, for the host's read-backs, answering as other makers' plug-ins do.
// Words of the selection text: "cached" answers position and tracking as they were 0.5 s before,
// as a plug-in that polls its mount in the background; "offsets unsupported" refuses custom rates
// with ERR_COMMANDNOTSUPPORTED; "offsets ignored" accepts them and tracks at sidereal; "drops dec
// offset" accepts them and keeps only the one in right ascension; "always synced" answers isSynced
// true, linked or not. Its settings dialog closes with plain push buttons for OK and Cancel. With
// "gps" it offers a GPS that it says is absent ("gps linked": and linked all the same). With "slews"
// it goes to a target at 10° a second ("abort ignored": and goes on after an abort). "sync ignored"
// answers syncMount with success and keeps its position.
class TrackingMount : public TestMount,
                      public SyncMountInterface,
                      public TrackingRatesInterface,
                      public ModalSettingsDialogInterface,
                      public X2GUIEventInterface,
                      public GPSInterface,
                      public SlewToInterface
{
public:
    using TestMount::TestMount;

    int queryAbstraction(const char* pszName, void** ppVal) override
    {
        if (!ppVal)
            return ERR_POINTER;
        *ppVal = nullptr;
        if (!pszName)
            return SB_OK;
        if (std::strcmp(pszName, SyncMountInterface_Name) == 0)
            *ppVal = static_cast<SyncMountInterface*>(this);
        else if (std::strcmp(pszName, TrackingRatesInterface_Name) == 0)
            *ppVal = static_cast<TrackingRatesInterface*>(this);
        else if (std::strcmp(pszName, ModalSettingsDialogInterface_Name) == 0)
            *ppVal = static_cast<ModalSettingsDialogInterface*>(this);
        else if (std::strcmp(pszName, X2GUIEventInterface_Name) == 0)
            *ppVal = static_cast<X2GUIEventInterface*>(this);
        else if (std::strcmp(pszName, GPSInterface_Name) == 0 && selected("gps"))
            *ppVal = static_cast<GPSInterface*>(this);
        else if (std::strcmp(pszName, SlewToInterface_Name) == 0 && selected("slews"))
            *ppVal = static_cast<SlewToInterface*>(this);
        return SB_OK;
    }

    int initModalSettingsDialog() override { return SB_OK; }
    int execModalSettingsDialog() override
    {
        X2ModalUIUtil util(this, hostFacade());
        X2GUIInterface* dialog = util.X2UI();
        if (!dialog)
            return ERR_POINTER;
        if (const int loaded = dialog->loadUserInterface("tracking_mount.ui", deviceType(), 0))
            return loaded;
        X2GUIExchangeInterface* controls = util.X2DX();
        if (!controls)
            return ERR_POINTER;
        if (isLinked())
            controls->setText("model", "Tracking test mount");
        bool pressedOK = false;
        return dialog->exec(pressedOK);
    }
    void uiEvent(X2GUIExchangeInterface*, const char*) override {}

    bool gpsExists() override { return false; }
    int isGPSLinked(bool& bIsLinked) override
    {
        bIsLinked = selected("gps linked");
        return SB_OK;
    }
    int gpsLongitude(double& dLong) override { return dLong = 0, ERR_COMMANDNOTSUPPORTED; }
    int gpsLatitude(double& dLat) override { return dLat = 0, ERR_COMMANDNOTSUPPORTED; }
    int gpsDate(int& mm, int& dd) override { return mm = dd = 0, ERR_COMMANDNOTSUPPORTED; }
    int gpsTime(int& hh, int& min, double& s) override { return hh = min = 0, s = 0, ERR_COMMANDNOTSUPPORTED; }
    int gpsYear(int& yy) override { return yy = 0, ERR_COMMANDNOTSUPPORTED; }
    int gpsTimeZone(int& tz) override { return tz = 0, ERR_COMMANDNOTSUPPORTED; }

    int raDec(double& ra, double& dec, const bool&) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        const State& shown = answered();
        const double done = progress(shown);
        ra = shown.ra + (shown.toRa - shown.ra) * done;
        dec = shown.dec + (shown.toDec - shown.dec) * done;
        return SB_OK;
    }

    int startSlewTo(const double& dRa, const double& dDec) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        if (!(dRa >= 0 && dRa < 24) || !(std::fabs(dDec) <= 90))
            return ERR_CMDFAILED;
        State next = stopped(history.back().state);
        next.toRa = dRa;
        next.toDec = dDec;
        next.slewSince = Clock::now();
        change(next);
        return SB_OK;
    }
    int isCompleteSlewTo(bool& bComplete) const override
    {
        if (!isLinked())
            return ERR_NOLINK;
        bComplete = progress(history.back().state) >= 1;
        return SB_OK;
    }
    int endSlewTo() override { return SB_OK; }
    int abort() override
    {
        if (!isLinked())
            return ERR_NOLINK;
        if (!selected("abort ignored"))
            change(stopped(history.back().state));
        return SB_OK;
    }

    int syncMount(const double& ra, const double& dec) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        State next = stopped(history.back().state);
        if (!selected("sync ignored"))
        {
            next.ra = next.toRa = ra;
            next.dec = next.toDec = dec;
        }
        change(next);
        synced = true;
        return SB_OK;
    }
    bool isSynced() override { return selected("always synced") || (isLinked() && synced); }

    int setTrackingRates(const bool& bSiderealTrackingOn, const bool& bIgnoreRates, const double& dRaRateArcSecPerSec,
                         const double& dDecRateArcSecPerSec) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        const bool custom = bSiderealTrackingOn && !bIgnoreRates;
        if (custom && selected("offsets unsupported"))
            return ERR_COMMANDNOTSUPPORTED;
        State next = history.back().state;
        next.tracking = bSiderealTrackingOn;
        next.raRate = custom && !selected("offsets ignored") ? dRaRateArcSecPerSec : 0;
        next.decRate =
            custom && !selected("offsets ignored") && !selected("drops dec offset") ? dDecRateArcSecPerSec : 0;
        change(next);
        return SB_OK;
    }
    int trackingRates(bool& bSiderialTrackingOn, double& dRaRateArcSecPerSec, double& dDecRateArcSecPerSec) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        const State& shown = answered();
        bSiderialTrackingOn = shown.tracking;
        dRaRateArcSecPerSec = shown.raRate;
        dDecRateArcSecPerSec = shown.decRate;
        return SB_OK;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct State
    {
        double ra = 6.5;
        double dec = 20;
        bool tracking = true;
        double raRate = 0;
        double decRate = 0;
        // A goto from ra, dec to the target, begun then; none when they are the same.
        double toRa = 6.5;
        double toDec = 20;
        Clock::time_point slewSince;
    };
    struct Change
    {
        Clock::time_point at;
        State state;
    };

    void change(const State& next) { history.push_back({Clock::now(), next}); }
    // How far the goto has come, 0 to 1 (hour angle and declination degrees alike).
    static double progress(const State& state)
    {
        const double degrees = std::hypot((state.toRa - state.ra) * 15, state.toDec - state.dec);
        if (degrees == 0)
            return 1;
        const double seconds = std::chrono::duration<double>(Clock::now() - state.slewSince).count();
        return std::min(1.0, seconds * 10 / degrees);
    }
    // The state with the mount standing where its goto has come to.
    static State stopped(State state)
    {
        const double done = progress(state);
        state.ra += (state.toRa - state.ra) * done;
        state.dec += (state.toDec - state.dec) * done;
        state.toRa = state.ra;
        state.toDec = state.dec;
        return state;
    }
    // The latest state, or with "cached" the latest one at least 0.5 s old.
    const State& answered() const
    {
        const auto seen = Clock::now() - std::chrono::milliseconds(selected("cached") ? 500 : 0);
        for (auto change = history.rbegin(); change != history.rend(); ++change)
            if (change->at <= seen)
                return change->state;
        return history.front().state;
    }

    std::vector<Change> history{{Clock::time_point(), State()}};
    bool synced = false;
};
} // namespace

MountDriverInterface* makeTestMount(const char* displayName, int, HostServices services)
{
    return new TrackingMount(displayName, std::move(services));
}
