#ifndef VORK_TESTS_RELIABILITY_LIVE_HOST_H
#define VORK_TESTS_RELIABILITY_LIVE_HOST_H

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "facade.h"
#include "fakes/deletion_log.h"
#include "fakes/fake_mutex.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/parkinterface.h"
#include "licensedinterfaces/unparkinterface.h"
#include "asymmetricalequatorialinterface.h"
#include "openloopmoveinterface.h"
#include "mount_interfaces.h"
#include "plugin_library.h"
#include "serial_port.h"
#include "simulator.h"
#include "slewtointerface.h"
#include "syncmountinterface.h"
#include "trackingratesinterface.h"

// The order in which the driver deletes the seven services it was given.
extern const std::vector<std::string> kServiceNames;

// A host service that writes its name into a deletion log when it is deleted.
template <typename Service> class Recorded : public Service, public RecordsDeletion
{
public:
    template <typename... Arguments>
    Recorded(std::shared_ptr<DeletionLog> log, std::string name, Arguments&&... arguments)
        : Service(std::forward<Arguments>(arguments)...)
    {
        recordDeletionIn(std::move(log), std::move(name));
    }
};

// x2host's serial port, counting the commands written to the line and keeping when the last ones
// went out, and counting the answers read in one piece behind a status message.
class CountingSerialPort : public PosixSerialPort
{
public:
    struct Sent
    {
        long number; // of the write, counting from 1
        std::string command;
        std::chrono::steady_clock::time_point at;
    };

    CountingSerialPort() : PosixSerialPort(false) {}
    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override;
    int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                 const unsigned long& dwTimeOut = 1000) override;
    // The write of that number, if it is among the last ones kept.
    bool sent(long number, Sent& out) const;

    std::atomic<long> written{0};
    // A status message and an answer read together: the answer is discarded with the status
    // message. It happens only when the reader did not poll in the pause between them.
    std::atomic<long> answersReadBehindAStatusMessage{0};

private:
    static constexpr std::size_t kSentKept = 64;
    mutable std::mutex sentMutex;
    std::deque<Sent> lastSent;
};

// The host's re-entrant lock, also counting how often a thread had to wait for another.
class ContendedMutex : public FakeMutex
{
public:
    void lock() override
    {
        if (isHeld() && !isHeldByCurrentThread())
            ++waits;
        FakeMutex::lock();
    }
    std::atomic<int> waits{0};
};

// Log lines of the plug-in, from any thread.
class RecordingLogger : public LoggerInterface
{
public:
    int out(const char* szLogThis) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        logLines.push_back(szLogThis ? szLogThis : "");
        return 0;
    }
    void packetsRetriesFailuresChanged(const int&, const int&, const int&) override {}
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return logLines;
    }
    // The lines logged so far, which are then forgotten.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return std::exchange(logLines, {});
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> logLines;
};

// The built plug-in, opened with dlopen, and one driver object made by its factory with
// x2host's real host services; the port name points at the simulator's line.
class LiveDriver : public MountInterfaces
{
public:
    LiveDriver() = default;
    LiveDriver(const LiveDriver&) = delete;
    LiveDriver& operator=(const LiveDriver&) = delete;
    ~LiveDriver() { destroy(); }

    // Opens the plug-in (once) and creates a driver; false with a reason on failure.
    bool create(const std::string& portName, const std::string& settingsFolder, std::string& error,
                const std::string& selection = "VORK Equatorial Mount");
    // Deletes the driver, which deletes its services.
    void destroy();

    MountDriverInterface& driver() { return *mount; }
    bool exists() const { return mount != nullptr; }

    std::shared_ptr<DeletionLog> deletions = std::make_shared<DeletionLog>();
    CountingSerialPort* port = nullptr;
    HostFacade* facade = nullptr;
    ContendedMutex* mutex = nullptr;
    RecordingLogger* logger = nullptr;

private:
    PluginLibrary library;
    MountDriverInterface* mount = nullptr;
};

// The raw text of a top-level member of vorksim's status object.
std::string statusField(const std::string& json, const std::string& key);
double statusNumber(const std::string& json, const std::string& key);

// Open file descriptors of this process.
int openDescriptorCount();

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One vorksim per test, and a driver of the real plug-in against it.
class LiveTest : public ::testing::Test
{
protected:
    void TearDown() override;

    void startController(const std::vector<std::string>& arguments = {});
    void createDriver();
    // The controller's answer to one control line, which must be "OK".
    void control(const std::string& line);
    std::string status();
    // The status once the controller has received every command written to it.
    std::string settledStatus();
    // vorksim's status once it has received `written` commands.
    std::string statusOnceReceived(long written);
    // establishLink, timed.
    int link(double* seconds = nullptr);

    Simulator simulator;
    LiveDriver live;
};

#endif
