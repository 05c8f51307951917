/*
 * Runs a plug-in driver against a simulated controller and measures the traffic between them. A
 * test starts the simulator first, since creating the driver needs its line path and folder; the
 * driver then owns its services, and the fixture keeps plain pointers to some of them for
 * observation. The serial port numbers each successful write, and the fixture compares that count
 * with the simulator's own to know when the line has settled.
 */
#include "live_host.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <thread>

#include "licensedinterfaces/sberrorx.h"
#include "services.h"
#include "settings_store.h"

// Indexed by position in create, so each entry must stay matched to the service built with it.
const std::vector<std::string> kServiceNames = {"serial port", "facade", "sleeper",   "settings store",
                                                "logger",      "mutex",  "tick count"};

bool LiveDriver::create(const std::string& portName, const std::string& settingsFolder, std::string& error,
                        const std::string& selection)
{
    if (library.path().empty() && !library.open(VORK_PLUGIN, error))
        return false;
    auto* serial = new Recorded<CountingSerialPort>(deletions, kServiceNames[0]);
    auto* hostFacade = new Recorded<HostFacade>(deletions, kServiceNames[1], Site{42.36, -71.06, -5, 43},
                                                settingsFolder + "/", std::vector<std::string>{VORK_UI_DIR});
    auto* sleeper = new Recorded<ThreadSleeper>(deletions, kServiceNames[2]);
    auto* store = new Recorded<SettingsStore>(deletions, kServiceNames[3], settingsFolder + "/settings.ini");
    auto* hostLogger = new Recorded<RecordingLogger>(deletions, kServiceNames[4]);
    auto* hostMutex = new ContendedMutex;
    hostMutex->recordDeletionIn(deletions, kServiceNames[5]);
    auto* tickCount = new Recorded<SteadyTickCount>(deletions, kServiceNames[6]);
    // Written before the factory runs, so the port name is in the store by the time the plug-in is
    // handed it.
    store->writeString("VORKMount", "PortName", portName.c_str());
    const int created =
        library.create(selection, 0, serial, hostFacade, sleeper, store, hostLogger, hostMutex, tickCount, mount);
    if (created != SB_OK || !mount)
    {
        error = "the factory failed with " + std::to_string(created);
        return false;
    }
    // Set only after success, so these stay null when the factory fails; the driver owns the
    // objects.
    port = serial;
    facade = hostFacade;
    mutex = hostMutex;
    logger = hostLogger;
    queryFrom(*mount);
    return true;
}

// May run twice, from TearDown and again from the destructor: deleting a null mount does nothing.
// The observing pointers are cleared because their services go with the driver.
void LiveDriver::destroy()
{
    delete mount;
    mount = nullptr;
    port = nullptr;
    facade = nullptr;
    mutex = nullptr;
    logger = nullptr;
}

// A text search, not a parser: in {"a":12,"b":"x"} the key a gives 12 and b gives x without its
// quotes. The first match wins at any depth, and a missing key gives a readable placeholder.
std::string statusField(const std::string& json, const std::string& key)
{
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = json.find(marker);
    if (at == std::string::npos)
        return "(no " + key + ")";
    const std::size_t start = at + marker.size();
    if (json[start] == '"')
        return json.substr(start + 1, json.find('"', start + 1) - start - 1);
    return json.substr(start, json.find_first_of(",}", start) - start);
}

// A missing or non-numeric member reads as 0.
double statusNumber(const std::string& json, const std::string& key)
{
    return std::atof(statusField(json, key).c_str());
}

int openDescriptorCount()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (const dirent* entry = readdir(folder))
            count += entry->d_name[0] != '.';
        closedir(folder);
        --count; // the folder's own descriptor
    }
    return count;
}

int CountingSerialPort::writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote)
{
    const int result = PosixSerialPort::writeFile(lpBuf, dwTot, Rote);
    if (result != 0)
        return result;
    // Taken before the lock, so waiting for a reader doesn't shift the recorded time.
    const auto at = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(sentMutex);
    // Counting under the lock keeps the kept numbers consecutive; after write 65, number 1 is
    // dropped.
    lastSent.push_back(Sent{++written, std::string(static_cast<const char*>(lpBuf), dwTot), at});
    if (lastSent.size() > kSentKept)
        lastSent.pop_front();
    return result;
}

namespace
{
// Takes an unsigned char because these values would be negative in a signed char and never match.
bool isStatusMessage(unsigned char first)
{
    return first == 0x9A || first == 0x9B || first == 0x9C || first == 0x9D || first == 0x9F;
}
} // namespace

int CountingSerialPort::readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                                 const unsigned long& dwTimeOut)
{
    const int result = PosixSerialPort::readFile(lpBuf, dwTot, Red, dwTimeOut);
    const auto* bytes = static_cast<const unsigned char*>(lpBuf);
    const unsigned long count = std::min(Red, dwTot);
    if (count == 0 || !isStatusMessage(bytes[0]))
        return result;
    // Looks for a ';' followed by a byte that starts no status message. Stopping one byte early
    // keeps the look-ahead inside the data read, and a read counts once at most.
    for (unsigned long i = 0; i + 1 < count; ++i)
        if (bytes[i] == ';' && !isStatusMessage(bytes[i + 1]))
        {
            ++answersReadBehindAStatusMessage;
            break;
        }
    return result;
}

// Copies the record out under the lock, since a later write may drop it; out is untouched when the
// number isn't found.
bool CountingSerialPort::sent(long number, Sent& out) const
{
    std::lock_guard<std::mutex> guard(sentMutex);
    for (const Sent& record : lastSent)
        if (record.number == number)
        {
            out = record;
            return true;
        }
    return false;
}

void LiveTest::TearDown()
{
    // The driver goes first, while the simulator it talks to still exists.
    live.destroy();
    if (HasFailure() && !simulator.logPath().empty())
        std::system(("tail -n 20 '" + simulator.logPath() + "'").c_str());
}

void LiveTest::startController(const std::vector<std::string>& arguments)
{
    std::string error;
    ASSERT_TRUE(simulator.start(VORKSIM_PROGRAM, arguments, "", error)) << error;
}

void LiveTest::createDriver()
{
    std::string error;
    ASSERT_TRUE(live.create(simulator.linkPath(), simulator.folder(), error)) << error;
}

void LiveTest::control(const std::string& line)
{
    std::string answer, error;
    ASSERT_TRUE(simulator.control(line, answer, error)) << error;
    ASSERT_EQ(answer, "OK") << line;
}

std::string LiveTest::status()
{
    std::string answer, error;
    // EXPECT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(simulator.control("status", answer, error)) << error;
    return answer;
}

// On timeout the last status is returned without a failure, leaving the caller's own checks to
// notice the shortfall.
std::string LiveTest::statusOnceReceived(long written)
{
    // A line that lost some commands stops waiting at the bound.
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    std::string state = status();
    while (statusNumber(state, "commandsReceived") < written && Clock::now() < giveUp)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = status();
    }
    return state;
}

std::string LiveTest::settledStatus()
{
    // Without a driver there is no write count to wait for.
    return live.port ? statusOnceReceived(live.port->written) : status();
}

int LiveTest::link(double* seconds)
{
    const auto start = Clock::now();
    const int result = live.driver().establishLink();
    // The time is reported for failed links too.
    if (seconds)
        *seconds = secondsSince(start);
    return result;
}
