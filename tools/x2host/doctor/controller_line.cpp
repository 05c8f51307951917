/*
 * Sends one command over the serial port and gathers the answer by polling, under two time limits
 * kept on a steady clock. ask has drain empty the line first, so that late bytes of an earlier
 * exchange are not taken for the new answer. A failed write, a port error and a timeout all come
 * back as answered being false, with whatever part of a reply had arrived.
 */
#include "doctor/controller_line.h"

#include <chrono>
#include <thread>

#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serxinterface.h"

namespace doctor
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(25);
// Counted from the last byte received, or from the sending while none has come; kDeadline counts
// from the sending and is not extended.
constexpr auto kSilence = std::chrono::milliseconds(1000);
constexpr auto kDeadline = std::chrono::milliseconds(3000);

bool isStatusMessage(const std::string& reply)
{
    // Without the cast, a signed char would hold 0x9A as -102 and match none of these constants.
    const auto first = static_cast<unsigned char>(reply[0]);
    return first == 0x9A || first == 0x9B || first == 0x9C || first == 0x9D || first == 0x9F;
}
} // namespace

void ControllerLine::drain()
{
    int waiting = 0;
    while (port.bytesWaitingRx(waiting) == SB_OK && waiting > 0)
    {
        std::string discarded(static_cast<std::size_t>(waiting), '\0');
        unsigned long read = 0;
        // Giving up here keeps the loop from spinning on bytes that are reported as waiting but
        // cannot be fetched.
        if (port.readFile(discarded.data(), discarded.size(), read, 100) != SB_OK || read == 0)
            return;
    }
}

Exchange ControllerLine::ask(const std::string& command)
{
    Exchange exchange;
    exchange.command = command;
    drain();
    unsigned long written = 0;
    if (port.writeFile(const_cast<char*>(command.data()), command.size(), written) != SB_OK)
        return exchange;
    port.flushTx();
    const auto start = Clock::now();
    auto lastByte = start;
    std::string received;
    while (Clock::now() - lastByte < kSilence && Clock::now() - start < kDeadline)
    {
        int waiting = 0;
        if (port.bytesWaitingRx(waiting) != SB_OK)
            break;
        if (waiting == 0)
        {
            std::this_thread::sleep_for(kPoll);
            continue;
        }
        std::string piece(static_cast<std::size_t>(waiting), '\0');
        unsigned long read = 0;
        if (port.readFile(piece.data(), piece.size(), read, 1000) != SB_OK && read == 0)
            break;
        received.append(piece, 0, read);
        lastByte = Clock::now();
        const auto first = static_cast<unsigned char>(received[0]);
        if (first == 0x8F || first == 0xA5 || received.back() == ';')
        {
            if (first != 0x8F && first != 0xA5 && isStatusMessage(received))
            {
                // The silence limit has just started anew: a status message at 0.9 s leaves the
                // answer until 1.9 s.
                received.clear();
                continue;
            }
            exchange.answered = true;
            break;
        }
    }
    exchange.reply = received;
    return exchange;
}
} // namespace doctor
