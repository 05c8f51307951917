/*
 * Builds a driver on a full set of fake services and scripts a controller that lets it link. The
 * constructor prepares the services, hands them to the driver and keeps plain pointers for the
 * test to look through. Port and driver share one virtual timebase. Destroying the driver sets
 * those pointers to null, so link and any use of the services must come before that.
 */
#include "fakes/fake_host.h"

void scriptHealthyController(FakeSerialPort& port)
{
    port.setStandingReply("\xB1", "\x8F");
    // This is also the port's initial default reply, but setting it for each command keeps a link
    // working after a test changes the default.
    for (const char* command : {"!QDcn;", "!QSauNo;", "!QDps;", "!NSatPolar;", "!NSatAltAz;", "!NSamLower;",
                                "!NSamFull(GEM);", "!PSepNow;", "!RStrSidereal;"})
        port.setStandingReply(command, "OK;");
    port.setStandingReply("!TGlf;", "24hr;");
    port.setStandingReply("!TGdf;", "dd/mm/yy;");
    port.setStandingReply("!ACst;", "Yes;");
    port.setStandingReply("!AGak;", "No;");
    port.setStandingReply("!AGas;", "Complete;");
}

FakeHost::FakeHost(const FakeHostOptions& options)
{
    auto ownedSerialPort = std::make_unique<FakeSerialPort>();
    auto ownedFacade = std::make_unique<FakeFacade>();
    auto ownedSleeper = std::make_unique<FakeSleeper>();
    // An option turned off leaves an empty pointer, so the driver gets null for that service.
    auto ownedSettingsStore = options.withSettingsStore ? std::make_unique<FakeSettingsStore>() : nullptr;
    auto ownedLogger = options.withLogger ? std::make_unique<FakeLogger>() : nullptr;
    auto ownedMutex = options.withMutex ? std::make_unique<FakeMutex>() : nullptr;
    auto ownedTickCount = std::make_unique<FakeTickCount>();

    // All services write to one shared log, which outlives them, so a test can check what the
    // driver deleted and in which order.
    ownedSerialPort->recordDeletionIn(deletions, "serial port");
    ownedFacade->recordDeletionIn(deletions, "facade");
    ownedSleeper->recordDeletionIn(deletions, "sleeper");
    if (ownedSettingsStore)
        ownedSettingsStore->recordDeletionIn(deletions, "settings store");
    if (ownedLogger)
        ownedLogger->recordDeletionIn(deletions, "logger");
    if (ownedMutex)
        ownedMutex->recordDeletionIn(deletions, "mutex");
    ownedTickCount->recordDeletionIn(deletions, "tick count");
    ownedSerialPort->watchMutex(ownedMutex.get());
    ownedFacade->setConfigFolder(options.configFolder);
    // Stored before the driver is built, so the value is there whenever the driver first reads it.
    if (ownedSettingsStore && options.traceExchanges)
        ownedSettingsStore->storeInt("VORKMount", "TraceExchanges", 1);

    driver = std::make_unique<X2Mount>(options.selection, options.instanceIndex, ownedSerialPort.get(),
                                       ownedFacade.get(), ownedSleeper.get(), ownedSettingsStore.get(),
                                       ownedLogger.get(), ownedMutex.get(), ownedTickCount.get());
    driver->setTimebase(&timebase);
    ownedSerialPort->takeLineTimeFrom(&timebase);
    // Ownership passes to the driver only once it has been built; if its constructor throws, the
    // unique_ptrs still free the services. Without the releases they would delete objects the
    // driver goes on using.
    serialPort = ownedSerialPort.release();
    facade = ownedFacade.release();
    sleeper = ownedSleeper.release();
    settingsStore = ownedSettingsStore.release();
    logger = ownedLogger.release();
    mutex = ownedMutex.release();
    tickCount = ownedTickCount.release();
}

FakeHost::~FakeHost()
{
    // May follow an explicit destroyMount, as resetting an empty pointer does nothing.
    destroyMount();
}

void FakeHost::destroyMount()
{
    driver.reset();
    serialPort = nullptr;
    facade = nullptr;
    sleeper = nullptr;
    settingsStore = nullptr;
    logger = nullptr;
    mutex = nullptr;
    tickCount = nullptr;
}

int FakeHost::link()
{
    scriptHealthyController(*serialPort);
    const int result = driver->establishLink();
    // After a failed link the events stay, so the test can see how far it got.
    if (result == 0)
        serialPort->clearEvents();
    return result;
}
