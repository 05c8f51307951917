#include "tests/plugins/test_mount.h"

namespace
{
// Offers nothing beyond the mount driver itself.
class MinimalMount : public TestMount
{
public:
    using TestMount::TestMount;

    int queryAbstraction(const char*, void** ppVal) override
    {
        if (ppVal)
            *ppVal = nullptr;
        return SB_OK;
    }
};
} // namespace

MountDriverInterface* makeTestMount(const char* displayName, int instance, HostServices services)
{
    // A plug-in that indexes a table of its own by the instance index.
    if (instance > 0 && displayName && std::string(displayName).find("one instance only") != std::string::npos)
        std::raise(SIGSEGV);
    return new MinimalMount(displayName, std::move(services));
}
