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

MountDriverInterface* makeTestMount(const char* displayName, int, HostServices services)
{
    return new MinimalMount(displayName, std::move(services));
}
