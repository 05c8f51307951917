#include <chrono>
#include <cstring>
#include <vector>

#include "tests/plugins/test_mount.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

namespace
{
// A mount that syncs and tracks, for the host's read-backs, answering as other makers' plug-ins do.
// Words of the selection text: "cached" answers position and tracking as they were 0.5 s before,
// as a plug-in that polls its mount in the background; "offsets unsupported" refuses custom rates
// with ERR_COMMANDNOTSUPPORTED; "offsets ignored" accepts them and tracks at sidereal; "drops dec
// offset" accepts them and keeps only the one in right ascension; "always synced" answers isSynced
// true, linked or not.
class TrackingMount : public TestMount, public SyncMountInterface, public TrackingRatesInterface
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
        return SB_OK;
    }

    int raDec(double& ra, double& dec, const bool&) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        const State& shown = answered();
        ra = shown.ra;
        dec = shown.dec;
        return SB_OK;
    }

    int syncMount(const double& ra, const double& dec) override
    {
        if (!isLinked())
            return ERR_NOLINK;
        State next = history.back().state;
        next.ra = ra;
        next.dec = dec;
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
    };
    struct Change
    {
        Clock::time_point at;
        State state;
    };

    void change(const State& next) { history.push_back({Clock::now(), next}); }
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
