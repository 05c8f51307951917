#ifndef VORK_TESTS_FAKES_FAKE_HOST_H
#define VORK_TESTS_FAKES_FAKE_HOST_H

#include <memory>

#include "plugin/x2mount.h"

#include "fakes/deletion_log.h"
#include "fakes/fake_facade.h"
#include "fakes/fake_mutex.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_services.h"
#include "fakes/virtual_timebase.h"

// Scripts the answers of a healthy controller to everything a link sends:
// the mode entry, the set-up commands, a clock already set, a mount that is
// not parked and fully aligned.
void scriptHealthyController(FakeSerialPort& port);

struct FakeHostOptions
{
    const char* selection = "VORK Equatorial";
    int instanceIndex = 0;
    bool withSettingsStore = true;
    bool withLogger = true;
    bool withMutex = true;
    // What the host gives as its folder for configuration files, and whether the settings hold the trace on.
    std::string configFolder = "/tmp";
    bool traceExchanges = false;
};

// An X2Mount built with a full set of fake services, in virtual time. The driver owns and
// deletes the services; the raw pointers here are for looking at them and
// are null once the driver has been destroyed.
class FakeHost
{
public:
    explicit FakeHost(const FakeHostOptions& options = FakeHostOptions());
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    X2Mount& mount() { return *driver; }
    void destroyMount();

    // Links against a healthy controller; after a successful link the port's
    // event log and poll count start afresh. Returns establishLink's result.
    int link();

    std::shared_ptr<DeletionLog> deletions = std::make_shared<DeletionLog>();
    VirtualTimebase timebase;
    FakeSerialPort* serialPort = nullptr;
    FakeFacade* facade = nullptr;
    FakeSleeper* sleeper = nullptr;
    FakeSettingsStore* settingsStore = nullptr;
    FakeLogger* logger = nullptr;
    FakeMutex* mutex = nullptr;
    FakeTickCount* tickCount = nullptr;

private:
    std::unique_ptr<X2Mount> driver;
};

#endif
