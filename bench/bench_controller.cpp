// The transport and the text conversions and reply readers, with a port whose
// reply is already waiting at the first poll: what the driver itself costs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "controller/sexagesimal.h"
#include "controller/vork.h"
#include "fakes/fake_serial_port.h"
#include "plugin/traced_serial_port.h"
#include "facade.h"
#include "licensedinterfaces/serxinterface.h"
#include "table_reporter.h"

namespace
{
// One full receive buffer, with the ";" included. It must stay above answers, whose initializer
// copies it: the two are initialized in the order they are defined.
const std::string longReply = std::string(Transport::kReceiveBufferSize - 1, '#') + ";";

struct Answer
{
    const char* command;
    std::string reply;
};

// The time and date are those of fixedClock (21:07:03 on 5 March 2024, day first), for the
// benchmarks that read them back after setting them.
const Answer answers[] = {
    {"!AGas;", "Complete;"},   {"!HGsm;", longReply},
    {"!CGra;", "05:34:59.5;"}, {"!CGde;", "-12:30:00;"},
    {"!RGtr;", "Custom;"},     {"!RGor;", "15.04;"},
    {"!RGod;", "-45.00;"},     {"!TGst;", "21:07:03;"},
    {"!TGsd;", "05/03/24;"},   {"!HGtf;", "Declination motor stalled at the limit;"},
};

// A fixed instant (5 March 2024, 21:07:03.25 UTC), so that every run writes texts of the same length.
double fixedClock()
{
    return 1709672823.25;
}

// Every write puts the whole reply to that command on the line at once ("OK;" to any other).
struct Controller
{
    Controller() : facade(Site{}, "/tmp/", {}, fixedClock)
    {
        for (const Answer& answer : answers)
            port.setStandingReply(answer.command, answer.reply);
        // The allocation counter covers the whole binary, so anything the fake allocated for
        // recorded events would be counted with the driver's.
        port.recordEvents(false);
        vork.setSerialPort(&port);
        vork.setFacade(&facade);
    }

    // The order matters: members are destroyed in reverse, so vork, which is given pointers to
    // port and facade, goes before either of them.
    FakeSerialPort port;
    HostFacade facade;
    VORK vork;
};

// Runs call once per iteration and reports the heap allocations and the exchanges on the port (if any) per call.
template <typename Call> void measure(benchmark::State& state, const FakeSerialPort* port, Call call)
{
    // Both counts run on from earlier work, including the setup of Controller, so only the
    // difference over the loop is reported.
    const int exchangesBefore = port ? port->exchangeCount() : 0;
    const std::uint64_t before = allocationCount();
    for (auto _ : state)
        call();
    // kAvgIterations divides the total by the iterations: 3000 allocations in 1000 calls show as
    // 3.
    state.counters[counter::allocations] =
        benchmark::Counter(static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
    // Conversions pass a null port and so get no exchange counter at all, rather than a zero.
    if (port)
        state.counters[counter::exchanges] = benchmark::Counter(
            static_cast<double>(port->exchangeCount() - exchangesBefore), benchmark::Counter::kAvgIterations);
}

void sendCommand(benchmark::State& state, const char* command)
{
    Controller controller;
    measure(state, &controller.port,
            [&]
            {
                // A fresh string for each call, so that the memory a long reply needs is
                // allocated, and counted, every time; one kept outside would reuse its buffer.
                std::string reply;
                benchmark::DoNotOptimize(
                    controller.vork.transport.VORKSendCommand(command, reply, Transport::kReplyTimeoutMs));
                benchmark::DoNotOptimize(reply.data());
            });
}

// The same exchange through the port that writes the trace, into a file in a temporary folder.
void sendTracedCommand(benchmark::State& state, const char* command)
{
    Controller controller;
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vork-bench-XXXXXX";
    if (!mkdtemp(folder))
    {
        state.SkipWithError("no temporary folder for the trace");
        return;
    }
    const std::string path = std::string(folder) + "/VORK-trace.txt";
    const std::string previous = std::string(folder) + "/VORK-trace-previous.txt";
    {
        // Lives in a block of its own so that it is gone before its files are removed below. It
        // wraps controller.port, which therefore still counts the exchanges.
        TracedSerialPort traced(controller.port, path, previous, nullptr, nullptr);
        std::string error;
        if (!traced.start(error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        controller.vork.setSerialPort(&traced);
        measure(state, &controller.port,
                [&]
                {
                    std::string reply;
                    benchmark::DoNotOptimize(
                        controller.vork.transport.VORKSendCommand(command, reply, Transport::kReplyTimeoutMs));
                    benchmark::DoNotOptimize(reply.data());
                });
        // Takes the driver off traced before the block ends and destroys it; controller outlives
        // the block and would keep a dangling pointer.
        controller.vork.setSerialPort(&controller.port);
    }
    std::remove(path.c_str());
    std::remove(previous.c_str());
    // The folder goes last, since only an empty one can be removed. A file that was never created
    // just makes its remove fail, which is ignored.
    std::remove(folder);
}

void registerAll()
{
    // Five repetitions of at least 0.1 s each, of which only the aggregates, such as the median,
    // are reported.
    const auto add = [](const char* name, auto function)
    { benchmark::RegisterBenchmark(name, function)->Repetitions(5)->MinTime(0.1)->ReportAggregatesOnly(); };

    add("VORKSendCommand, short reply (fake port)", [](benchmark::State& state) { sendCommand(state, "!AGas;"); });
    add("VORKSendCommand, 1024-byte reply (fake port)", [](benchmark::State& state) { sendCommand(state, "!HGsm;"); });
    add("VORKSendCommand, short reply, trace on (fake port)",
        [](benchmark::State& state) { sendTracedCommand(state, "!AGas;"); });
    add("VORKSendCommand, 1024-byte reply, trace on (fake port)",
        [](benchmark::State& state) { sendTracedCommand(state, "!HGsm;"); });

    add("getTopActiveFault: 38-byte text reply (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            measure(state, &controller.port,
                    [&]
                    {
                        std::string fault;
                        benchmark::DoNotOptimize(controller.vork.information.getTopActiveFault(fault));
                        benchmark::DoNotOptimize(fault.data());
                    });
        });
    // The command lengths are "!", a four-letter code, the argument and ";": 1 + 4 + 10 + 1 = 16
    // for "05:34:59.5" and 1 + 4 + 9 + 1 = 15 for "-12:30:00".
    add("setTarget: 16- and 15-byte commands (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            double ra = 5.5832;
            measure(state, &controller.port,
                    [&]
                    {
                        // Makes the compiler treat ra as unknown, so that it can't work out the
                        // conversion ahead of the loop from the constant.
                        benchmark::DoNotOptimize(ra);
                        benchmark::DoNotOptimize(controller.vork.pointing.setTarget(ra, -12.5));
                    });
        });

    add("convertRaToHHMMSSt",
        [](benchmark::State& state)
        {
            // Kept across iterations, unlike the reply strings above: a buffer it has grown once
            // stays available to the later calls.
            std::string text;
            double ra = 5.5832;
            measure(state, nullptr,
                    [&]
                    {
                        benchmark::DoNotOptimize(ra);
                        // 5.5832 h is 5 h and 2099.52 s, that is 34 min 59.52 s, the position that
                        // the text "05:34:59.5" below stands for to a tenth of a second.
                        codec::convertRaToHHMMSSt(ra, text);
                        benchmark::DoNotOptimize(text.data());
                    });
        });
    add("convertDecDegToDDMMSS",
        [](benchmark::State& state)
        {
            std::string text;
            char sign = '+';
            double dec = -12.5;
            measure(state, nullptr,
                    [&]
                    {
                        benchmark::DoNotOptimize(dec);
                        codec::convertDecDegToDDMMSS(dec, text, sign);
                        benchmark::DoNotOptimize(text.data());
                    });
        });
    add("convertHHMMSStToRa",
        [](benchmark::State& state)
        {
            const std::string text = "05:34:59.5";
            double ra = 0.0;
            measure(state, nullptr,
                    [&]
                    {
                        benchmark::DoNotOptimize(codec::convertHHMMSStToRa(text, ra));
                        benchmark::DoNotOptimize(ra);
                    });
        });
    add("convertDDMMSSToDecDeg",
        [](benchmark::State& state)
        {
            const std::string text = "-12:30:00";
            double dec = 0.0;
            measure(state, nullptr,
                    [&]
                    {
                        benchmark::DoNotOptimize(codec::convertDDMMSSToDecDeg(text, dec));
                        benchmark::DoNotOptimize(dec);
                    });
        });

    add("getRaAndDec (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            double ra = 0.0, dec = 0.0;
            measure(state, &controller.port,
                    [&]
                    {
                        benchmark::DoNotOptimize(controller.vork.pointing.getRaAndDec(ra, dec));
                        benchmark::DoNotOptimize(dec);
                    });
        });
    add("syncTime: time text and read-back (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            measure(state, &controller.port, [&] { benchmark::DoNotOptimize(controller.vork.clock.syncTime()); });
        });
    add("syncDate: date text and read-back (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            measure(state, &controller.port, [&] { benchmark::DoNotOptimize(controller.vork.clock.syncDate()); });
        });
    add("setCustomTRateOffsetRA: offset text (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            double offset = 54.144;
            measure(state, &controller.port,
                    [&]
                    {
                        benchmark::DoNotOptimize(offset);
                        benchmark::DoNotOptimize(controller.vork.tracking.setCustomTRateOffsetRA(offset));
                    });
        });
    // The canned replies are "Custom", 15.04 and -45.00, one for each of the three queries.
    add("getTrackRates: mode and two offsets (fake port)",
        [](benchmark::State& state)
        {
            Controller controller;
            bool tracking = false;
            double ra = 0.0, dec = 0.0;
            measure(state, &controller.port,
                    [&]
                    {
                        benchmark::DoNotOptimize(controller.vork.tracking.getTrackRates(tracking, ra, dec));
                        benchmark::DoNotOptimize(dec);
                    });
        });
}

// The initializer registers the benchmarks before main begins; the comma operator turns the void
// call into a value for the constant.
const bool registered = (registerAll(), true);
} // namespace
