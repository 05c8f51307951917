#ifndef TEST_PLUGINS_TEST_MOUNT_H
#define TEST_PLUGINS_TEST_MOUNT_H

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include <cstddef>
#include "licensedinterfaces/basiciniutilinterface.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/mutexinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serxinterface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"
#include "licensedinterfaces/tickcountinterface.h"

// The services the factory is handed belong to the plug-in from then on, as to any X2 plug-in.
struct HostServices
{
    std::unique_ptr<SerXInterface> serialPort;
    std::unique_ptr<TheSkyXFacadeForDriversInterface> facade;
    std::unique_ptr<SleeperInterface> sleeper;
    std::unique_ptr<BasicIniUtilInterface> settings;
    std::unique_ptr<LoggerInterface> logger;
    std::unique_ptr<MutexInterface> mutex;
    std::unique_ptr<TickCountInterface> tickCount;
};

// A mount without a controller for the host's own tests: it links at once (or never, when
// its selection text says "unreachable") and stands still at one position. Words in the
// selection text choose the faults a test wants ("nameless": no long device name).
class TestMount : public MountDriverInterface
{
public:
    TestMount(const char* displayName, HostServices services)
        : selection(displayName ? displayName : ""), services(std::move(services))
    {
    }

    int establishLink() override
    {
        if (selected("unreachable"))
            return ERR_COMMNOLINK;
        if (selected("crash on link"))
            std::raise(SIGSEGV);
        while (selected("hang on link"))
            pause();
        // The first link waits on a device that never answers, until the host aborts it or 10 s
        // have passed.
        if (selected("link waits") && !waitedForTheDevice)
        {
            waitedForTheDevice = true;
            for (int waited = 0; waited < 1000; ++waited)
            {
                if (!selected("ignores aborts") && services.serialPort->didAbortTimeout())
                    return ERR_ABORTEDPROCESS;
                usleep(10000);
            }
            return ERR_COMMNOLINK;
        }
        // Which thread the host links from shows in the model text.
        linkedFromFactoryThread = std::this_thread::get_id() == factoryThread;
        linked = true;
        return SB_OK;
    }
    int terminateLink() override
    {
        linked = false;
        return SB_OK;
    }
    bool isLinked() const override { return linked; }
    bool isEstablishLinkAbortable() const override { return selected("abortable"); }

    void driverInfoDetailedInfo(BasicStringInterface& str) const override { str = "x2host test plug-in"; }
    double driverInfoVersion() const override { return 1.0; }
    void deviceInfoNameShort(BasicStringInterface& str) const override { str = linked ? "Test" : "not linked"; }
    void deviceInfoNameLong(BasicStringInterface& str) const override
    {
        str = selected("nameless") ? "" : "Test mount";
    }
    void deviceInfoDetailedDescription(BasicStringInterface& str) const override
    {
        str = "a mount without a controller";
    }
    void deviceInfoFirmwareVersion(BasicStringInterface& str) override { str = linked ? "1.0" : "not linked"; }
    void deviceInfoModel(BasicStringInterface& str) override
    {
        str = !linked                   ? "not linked"
              : linkedFromFactoryThread ? "linked from the main thread"
                                        : "linked from another thread";
    }

    int raDec(double& ra, double& dec, const bool&) override
    {
        if (!linked)
            return ERR_NOLINK;
        while (selected("hang on position"))
            pause();
        if (selected("crash on position"))
            std::raise(SIGSEGV);
        if (selected("overflow on position"))
            ra = deeper(0);
        ra = 6.5;
        dec = 20;
        return SB_OK;
    }
    int abort() override { return linked ? SB_OK : ERR_NOLINK; }

protected:
    void setLinked(bool now) { linked = now; }
    SerXInterface* hostSerialPort() const { return services.serialPort.get(); }
    bool selected(const char* word) const { return selection.find(word) != std::string::npos; }
    // The file named in the selection text ("state=PATH", to its end) where a mount keeps what must
    // outlast the host's checks run apart; orElse without one.
    std::string stateFile(const char* orElse) const
    {
        const std::size_t at = selection.find("state=");
        return at == std::string::npos ? orElse : selection.substr(at + 6);
    }
    // Recursion that ends only in a stack overflow.
    static int deeper(int depth)
    {
        volatile char frame[1024];
        frame[0] = static_cast<char>(depth);
        return depth < 0 ? 0 : deeper(depth + 1) + frame[0];
    }
    TheSkyXFacadeForDriversInterface* hostFacade() const { return services.facade.get(); }

private:
    const std::string selection;
    const HostServices services;
    const std::thread::id factoryThread = std::this_thread::get_id();
    bool linked = false;
    bool linkedFromFactoryThread = false;
    bool waitedForTheDevice = false;
};

// Made by the plug-in's factory; each test plug-in defines it.
MountDriverInterface* makeTestMount(const char* displayName, int instance, HostServices services);

#endif
