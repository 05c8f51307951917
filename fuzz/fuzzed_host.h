#ifndef VORK_FUZZ_FUZZED_HOST_H
#define VORK_FUZZ_FUZZED_HOST_H

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "controller/catalogue.h"
#include "plugin/x2mount.h"

#include "fakes/fake_facade.h"
#include "fakes/fake_host.h"
#include "fakes/fake_mutex.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_services.h"
#include "fakes/virtual_timebase.h"

// Stops the run with a message libFuzzer reports as a crash.
inline void fuzzCheck(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A controller whose replies come from the fuzzer. Every command written is
// answered at once with the next piece of input, ended by ";", and with more
// pieces while a piece is none the driver takes for an answer (a status
// message, an empty reply), so no exchange waits for silence; once the input
// is used up every piece is "0;". Between answers the line is quiet.
// The mode entry is always acknowledged, so a link does not retry it for seconds.
class FuzzedReplyPort : public FakeSerialPort
{
public:
    explicit FuzzedReplyPort(FuzzedDataProvider& input) : input(input) {}

    void startFuzzing() { fuzzing = true; }

    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override
    {
        if (!fuzzing)
            return FakeSerialPort::writeFile(lpBuf, dwTot, Rote);
        const std::string command(static_cast<const char*>(lpBuf), dwTot);
        Rote = dwTot;
        if (command == "\xB1")
        {
            deliver("\x8F");
            modeEntered = true;
        }
        else if (command == "!QDcn;" && modeEntered)
        {
            deliver("OK;");
            modeEntered = false;
        }
        else
        {
            std::string piece;
            do
            {
                piece = input.remaining_bytes() == 0 ? std::string("0;") : input.ConsumeRandomLengthString(64) + ";";
                deliver(piece);
            } while (!takenForAnAnswer(piece));
        }
        return 0;
    }

private:
    static bool takenForAnAnswer(const std::string& piece)
    {
        const unsigned char first = static_cast<unsigned char>(piece[0]);
        return first != ';' && first != 0 && !isStatusMessage(first);
    }

    FuzzedDataProvider& input;
    bool fuzzing = false;
    bool modeEntered = false;
};

// A driver with the fake host services and the fuzzed controller, linked
// against a healthy controller before the fuzzed replies begin. Its waits
// pass in virtual time, and bytes take their time on the line, so that every
// exchange still ends at its deadline.
class FuzzedHost
{
public:
    explicit FuzzedHost(FuzzedDataProvider& input)
        : port(new FuzzedReplyPort(input)), facade(new FakeFacade), mutex(new FakeMutex),
          mount("VORK Equatorial", 0, port, facade, new FakeSleeper, new FakeSettingsStore, new FakeLogger, mutex,
                new FakeTickCount)
    {
        mount.setTimebase(&timebase);
        port->takeLineTimeFrom(&timebase);
        scriptHealthyController(*port);
        fuzzCheck(mount.establishLink() == 0, "link against a healthy controller");
        port->startFuzzing();
    }

    // After every host call: the lock is free again and the port was never
    // asked for more than was waiting.
    void checkAfterCall() const
    {
        fuzzCheck(!mutex->isHeld(), "host lock released");
        fuzzCheck(mutex->violations().empty(), "lock released only by its holder");
        fuzzCheck(port->violations().empty(), "no read past the bytes waiting");
    }

    VirtualTimebase timebase{VirtualTimebase::Users::OneThread};
    // Owned and deleted by the driver.
    FuzzedReplyPort* port;
    FakeFacade* facade;
    FakeMutex* mutex;
    X2Mount mount;
};

#endif
