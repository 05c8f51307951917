// How long each host call blocks against vorksim on a pseudo-terminal paced at
// 19200 baud, through the host's real serial port, next to the least time the
// protocol allows.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "fakes/fake_serial_port.h"
#include "facade.h"
#include "plugin/x2mount.h"
#include "serial_port.h"
#include "services.h"
#include "settings_store.h"
#include "simulator.h"
#include "table_reporter.h"

namespace
{
// Ten bits on the wire for each byte give 1920 bytes a second, about 0.52 ms a byte.
constexpr double kBitsPerByte = 10.0;
constexpr double kBaudRate = 19200.0;
constexpr double kPollMs = Transport::kPollIntervalMs;
constexpr double kGotoSettleSeconds = 2.05;

// Each exchange ends at the first poll after its last byte (and the controller's delay); the polls
// come every 25 ms after the write.
double lowerBoundMs(const FakeSerialPort& port, double controllerDelayMs)
{
    double total = 0.0;
    // The polls start afresh with each write, so every exchange is rounded up to whole polls by
    // itself: two of 15 bytes take 7.8 ms each on the wire but cost 25 + 25 ms, not 25.
    for (const unsigned long bytes : port.exchangeBytes())
    {
        const double wireMs = static_cast<double>(bytes) * kBitsPerByte / kBaudRate * 1000.0;
        // The 1e-9 keeps an exact multiple from being pushed to the next poll by rounding error:
        // 48 bytes take 25 ms, one poll. With a delay of 490 ms, 9 bytes (4.7 ms) come to 494.7
        // ms, so 20 polls or 500 ms.
        total += std::ceil((wireMs + controllerDelayMs) / kPollMs - 1e-9) * kPollMs;
    }
    return total;
}

// The driver object with the host's real services, linked to vorksim --pace.
class HostSession
{
public:
    // The session of the run with the trace off, or the one with it on, started on first use; null (and why)
    // when it cannot start.
    static HostSession* get(bool traced, std::string& error)
    {
        static std::string startErrors[2];
        static std::unique_ptr<HostSession> sessions[2];
        static bool tried[2] = {false, false};
        const int which = traced ? 1 : 0;
        // One attempt per session: a failed start is remembered with its reason, and later
        // benchmarks report it again instead of waiting for another try.
        if (!tried[which])
        {
            tried[which] = true;
            // The sessions are static and shared by the benchmarks, so the mount's state carries
            // over from one to the next, and the prepare steps have to set what their calls depend
            // on.
            sessions[which] = start(traced, startErrors[which]);
        }
        error = startErrors[which];
        return sessions[which].get();
    }

    // The body runs before the members are destroyed, so line and simulator are still there while
    // the mount goes. After that line goes before simulator, in reverse order of declaration.
    ~HostSession() { delete mount; }

    bool control(const std::string& line, std::string& error)
    {
        // Anything but "OK" is a refusal, and the error then names the line sent. When the
        // simulator could not be asked, error is what its control call left there.
        std::string answer;
        if (!simulator.control(line, answer, error))
            return false;
        if (answer != "OK")
            error = "vorksim refused \"" + line + "\": " + answer;
        return answer == "OK";
    }

    X2Mount* mount = nullptr;
    // In front of the real port, counting the bytes of each exchange (a write and the reads after it).
    FakeSerialPort* port = nullptr;
    std::chrono::steady_clock::time_point lastGotoStart;

private:
    static std::unique_ptr<HostSession> start(bool traced, std::string& error)
    {
        auto session = std::make_unique<HostSession>();
        if (!session->simulator.start(VORK_BENCH_VORKSIM, {"--pace", "--aligned", "yes", "--clock-set", "yes"}, "",
                                      error))
            return nullptr;
        const std::string folder = session->simulator.folder() + "/";
        session->port = new FakeSerialPort;
        session->port->relayTo(&session->line);
        session->port->recordEvents(false);
        auto* settings = new SettingsStore(folder + "settings.ini");
        // Written before the mount is built, so that the setting is in the store whenever the
        // mount first reads it.
        if (traced)
            settings->writeInt("VORKMount", "TraceExchanges", 1);
        // From here only the mount is deleted by the session, not the objects handed to it;
        // session->port is a plain pointer for reading the counts.
        session->mount =
            new X2Mount("VORK Equatorial Mount", 0, session->port, new HostFacade(Site{}, folder, {}),
                        new ThreadSleeper, settings, new StderrLogger, new RecursiveMutex, new SteadyTickCount);
        session->mount->setPortName(session->simulator.linkPath().c_str());
        // Returning null destroys the session, and with it the mount and the simulator. On success
        // the link stays up for the benchmarks that follow.
        if (const int linked = session->mount->establishLink(); linked != 0)
        {
            error = "establishLink against vorksim returned " + std::to_string(linked);
            return nullptr;
        }
        return session;
    }

    Simulator simulator;
    PosixSerialPort line{false};
};

// Time spent asleep or blocked in a read doesn't count here, so beside the wall time this shows
// the work the call does itself on its own thread.
double threadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One timed host call per iteration; prepare runs untimed before it. Call returns the host's result
// code; controllerDelayMs is how long the simulator waits before each reply.
template <typename Prepare, typename Call>
void hostCall(benchmark::State& state, Prepare prepare, Call call, double controllerDelayMs = 0.0, bool traced = false)
{
    std::string error;
    HostSession* session = HostSession::get(traced, error);
    if (!session)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        if (!prepare(*session, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        // Drops what prepare put on the line, so that the counts and the lower bound cover the
        // timed call alone.
        session->port->clearEvents();
        const std::uint64_t allocationsBefore = allocationCount();
        const double cpuBefore = threadCpuSeconds();
        // The clock is read last before the call and first after it, so the other two measurements
        // aren't part of the wall time.
        const auto start = std::chrono::steady_clock::now();
        const int result = call(*session);
        const auto end = std::chrono::steady_clock::now();
        const double cpu = threadCpuSeconds() - cpuBefore;
        const std::uint64_t allocations = allocationCount() - allocationsBefore;
        // A failed call may have ended early, and its time would distort the median. The loop has
        // to be left as well, as SkipWithError doesn't end it.
        if (result != 0)
        {
            state.SkipWithError(("the host call returned " + std::to_string(result)).c_str());
            break;
        }
        // UseManualTime takes its times from here, in seconds; the counters are plain values and
        // aren't divided, which fits the single iteration per repetition.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters[counter::exchanges] = session->port->exchangeCount();
        state.counters[counter::bytes] = static_cast<double>(session->port->bytesMoved());
        state.counters[counter::lowerBoundMs] = lowerBoundMs(*session->port, controllerDelayMs);
        state.counters[counter::cpuMs] = cpu * 1e3;
        state.counters[counter::allocations] = static_cast<double>(allocations);
    }
}

// Off its park, tracking, answering at once.
bool unparked(HostSession& session, std::string& error)
{
    // The delay is cleared first, which undoes what the slow-reply benchmark left. The chain stops
    // at the first refusal with its reason in error.
    return session.control("set reply-delay 0", error) && session.control("set parked no", error) &&
           session.control("set tracking sidereal", error);
}

int startGoto(HostSession& session)
{
    const int result = session.mount->startSlewTo(5.5832, -12.5);
    // Taken after the call, so the 2.05 s count from the return of startSlewTo.
    session.lastGotoStart = std::chrono::steady_clock::now();
    return result;
}

void registerAll()
{
    const auto add = [](const char* name, int repetitions, auto function)
    {
        // One iteration per repetition makes each sample a single host call, so the median is over
        // calls and not over averages.
        benchmark::RegisterBenchmark(name, function)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->ReportAggregatesOnly();
    };
    constexpr int repetitions = 15;

    add("raDec", repetitions,
        [](benchmark::State& state)
        {
            hostCall(state, unparked,
                     [](HostSession& session)
                     {
                         double ra = 0.0, dec = 0.0;
                         return session.mount->raDec(ra, dec);
                     });
        });
    add("startSlewTo", repetitions, [](benchmark::State& state) { hostCall(state, unparked, startGoto); });
    add("isCompleteSlewTo, in the first 2 s", repetitions,
        [](benchmark::State& state)
        {
            hostCall(
                state, [](HostSession& session, std::string&) { return startGoto(session) == 0; },
                [](HostSession& session)
                {
                    bool complete = false;
                    return session.mount->isCompleteSlewTo(complete);
                });
        });
    add("isCompleteSlewTo, after 2 s", repetitions,
        [](benchmark::State& state)
        {
            hostCall(
                state,
                [](HostSession& session, std::string&)
                {
                    // Starts no goto of its own: it waits until 2.05 s after the last one, so this
                    // must stay registered after the benchmark above. Once that time has passed,
                    // later repetitions don't wait at all.
                    std::this_thread::sleep_until(session.lastGotoStart +
                                                  std::chrono::duration<double>(kGotoSettleSeconds));
                    return true;
                },
                [](HostSession& session)
                {
                    bool complete = false;
                    return session.mount->isCompleteSlewTo(complete);
                });
        });
    add("setTrackingRates, custom", repetitions,
        [](benchmark::State& state)
        {
            hostCall(state, unparked,
                     [](HostSession& session) { return session.mount->setTrackingRates(true, false, 0.01, -0.002); });
        });
    add("setTrackingRates, sidereal", repetitions,
        [](benchmark::State& state)
        {
            hostCall(state, unparked,
                     [](HostSession& session) { return session.mount->setTrackingRates(true, true, 0.0, 0.0); });
        });
    add("trackingRates", repetitions,
        [](benchmark::State& state)
        {
            hostCall(state, unparked,
                     [](HostSession& session)
                     {
                         bool tracking = false;
                         double ra = 0.0, dec = 0.0;
                         return session.mount->trackingRates(tracking, ra, dec);
                     });
        });
    // Ends the motion the previous sample started. The benchmarks capture it by value, because
    // they run after registerAll has returned.
    const auto stopped = [](HostSession& session, std::string& error)
    { return unparked(session, error) && session.mount->abort() == 0 && session.mount->endOpenLoopMove() == 0; };
    add("startOpenLoopMove, view velocity", repetitions,
        [stopped](benchmark::State& state)
        {
            hostCall(state, stopped,
                     [](HostSession& session)
                     { return session.mount->startOpenLoopMove(MountDriverInterface::MD_NORTH, 0); });
        });
    add("startOpenLoopMove, slew rate", repetitions,
        [stopped](benchmark::State& state)
        {
            hostCall(state, stopped,
                     [](HostSession& session)
                     { return session.mount->startOpenLoopMove(MountDriverInterface::MD_EAST, 4); });
        });
    add("isParked, parked", repetitions,
        [](benchmark::State& state)
        {
            hostCall(
                state,
                [](HostSession& session, std::string& error)
                { return unparked(session, error) && session.control("set parked yes", error); },
                [](HostSession& session) { return session.mount->isParked() ? 0 : 1; });
        });
    // The ternary turns the expected answer into 0, which hostCall takes for success; a wrong
    // answer ends the benchmark.
    add("isParked, not parked", repetitions,
        [](benchmark::State& state)
        { hostCall(state, unparked, [](HostSession& session) { return session.mount->isParked() ? 1 : 0; }); });
    for (const bool clockSet : {true, false})
        add(clockSet ? "establishLink, clock already set" : "establishLink, clock not yet set", 10,
            [clockSet](benchmark::State& state)
            {
                hostCall(
                    state,
                    [clockSet](HostSession& session, std::string& error)
                    {
                        // The session is linked already, so the link is closed first and the timed
                        // call makes it anew.
                        session.mount->terminateLink();
                        return unparked(session, error) &&
                               session.control(clockSet ? "set clock-set yes" : "set clock-set no", error);
                    },
                    [](HostSession& session) { return session.mount->establishLink(); });
            });
    // The same calls with every exchange written to the trace file.
    add("raDec, trace on", repetitions,
        [](benchmark::State& state)
        {
            // The last argument picks the second session, with its own simulator and its own
            // mount; the 0.0 only fills the place of the delay before it.
            hostCall(
                state, unparked,
                [](HostSession& session)
                {
                    double ra = 0.0, dec = 0.0;
                    return session.mount->raDec(ra, dec);
                },
                0.0, true);
        });
    add("isParked, not parked, trace on", repetitions,
        [](benchmark::State& state)
        {
            hostCall(
                state, unparked, [](HostSession& session) { return session.mount->isParked() ? 1 : 0; }, 0.0, true);
        });
    add("establishLink, clock already set, trace on", 10,
        [](benchmark::State& state)
        {
            hostCall(
                state,
                [](HostSession& session, std::string& error)
                {
                    session.mount->terminateLink();
                    return unparked(session, error) && session.control("set clock-set yes", error);
                },
                [](HostSession& session) { return session.mount->establishLink(); }, 0.0, true);
        });
    constexpr double slowReplyMs = 490.0;
    add("isParked, reply after 490 ms", 5,
        [](benchmark::State& state)
        {
            hostCall(
                state,
                [](HostSession& session, std::string& error)
                {
                    // The delay is set last, since unparked puts it back to 0, and so only the
                    // timed call waits. The cast makes the text "490" and not "490.000000".
                    return unparked(session, error) &&
                           session.control("set reply-delay " + std::to_string(static_cast<int>(slowReplyMs)), error);
                },
                [](HostSession& session) { return session.mount->isParked() ? 1 : 0; }, slowReplyMs);
        });
}

[[maybe_unused]] const bool registered = (registerAll(), true);
} // namespace
