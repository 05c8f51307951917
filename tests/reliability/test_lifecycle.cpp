#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include "live_host.h"
#include "licensedinterfaces/sberrorx.h"
#include "services.h"

namespace
{
bool pluginMapped()
{
    return dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void*)
               {
                   const std::string name = info->dlpi_name ? info->dlpi_name : "";
                   const std::string file = "/libVORK.so";
                   return static_cast<int>(name.size() >= file.size() &&
                                           name.compare(name.size() - file.size(), file.size(), file) == 0);
               },
               nullptr) != 0;
}

class Lifecycle : public LiveTest
{
};

// Many drivers, one after the other in one process, each linked, used and let go in a
// different way; each gives back every service once and every descriptor it opened.
TEST_F(Lifecycle, ManyDriversInOneProcessLeaveNoDescriptorAndDeleteEachServiceOnce)
{
    ASSERT_NO_FATAL_FAILURE(startController({"--aligned", "yes", "--position", "5", "10"}));
    const int descriptorsBefore = openDescriptorCount();
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        LiveDriver driver;
        std::string error;
        ASSERT_TRUE(driver.create(simulator.linkPath(), simulator.folder(), error)) << error;
        MountDriverInterface& mount = driver.driver();
        switch (round % 4)
        {
        case 0: // linked, used, unlinked, destroyed
        case 1: // linked, used, destroyed while linked
        {
            ASSERT_EQ(mount.establishLink(), 0);
            double ra = 0, dec = 0;
            EXPECT_EQ(mount.raDec(ra, dec), 0);
            EXPECT_EQ(driver.trackingRates->siderealTrackingOn(), 0);
            driver.facade->setNextDialogEvents({"on_timer"});
            EXPECT_EQ(driver.settingsDialog->execModalSettingsDialog(), 0);
            if (round % 4 == 0)
            {
                EXPECT_EQ(mount.terminateLink(), 0);
            }
            break;
        }
        case 2: // a link that fails after the port was opened
        {
            control("fault abort-piece !ACst; 1");
            EXPECT_EQ(mount.establishLink(), ERR_CMDFAILED);
            break;
        }
        default: // never linked
            break;
        }
        driver.destroy();
        EXPECT_EQ(*driver.deletions, kServiceNames);
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    }
}

// The plug-in loaded and unloaded again and again, with a driver made and linked each time.
TEST_F(Lifecycle, LoadingAndUnloadingThePluginRepeatedlyLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(startController({"--aligned", "yes"}));
    ASSERT_FALSE(pluginMapped());
    const int descriptorsBefore = openDescriptorCount();
    constexpr int kLoads = 20;
    for (int load = 0; load < kLoads; ++load)
    {
        SCOPED_TRACE("load " + std::to_string(load));
        {
            LiveDriver driver;
            std::string error;
            ASSERT_TRUE(driver.create(simulator.linkPath(), simulator.folder(), error)) << error;
            EXPECT_TRUE(pluginMapped());
            if (load % 5 == 0)
            {
                EXPECT_EQ(driver.driver().establishLink(), 0);
            }
            HostString name;
            driver.driver().deviceInfoNameLong(name);
            EXPECT_EQ(name.str(), "VORK Mount");
        }
        EXPECT_FALSE(pluginMapped()) << "dlclose left the plug-in loaded";
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    }
}
} // namespace
