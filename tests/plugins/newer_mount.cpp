#include <csignal>
#include <cstring>

#include "tests/plugins/test_mount.h"
#include "asymmetricalequatorialinterface2.h"
#include "beyondthepoleinterface.h"
#include "linkfromuithreadinterface.h"
#include "symmetricalequatorialinterface.h"

namespace
{
// A German equatorial mount on the newer interfaces, with two faults on purpose: its
// not-linked texts disagree, and it reads the identifier it is asked for without a null check.
// Selected as "also fork" it claims the fork type too; as "no pier side" it claims west without
// knowing; as "fixed flip" its flip hour angle cannot be set.
class NewerMount : public TestMount,
                   public AsymmetricalEquatorialInterface2,
                   public BeyondThePoleInterface,
                   public LinkFromUIThreadInterface,
                   public SymmetricalEquatorialInterface
{
public:
    using TestMount::TestMount;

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

private:
    double flip = 0.25;
};
} // namespace

MountDriverInterface* makeTestMount(const char* displayName, HostServices services)
{
    // As a plug-in that trusts its selection text to name one of its own models.
    if (displayName && std::strcmp(displayName, "T") == 0)
        std::raise(SIGSEGV);
    return new NewerMount(displayName, std::move(services));
}
