#ifndef X2HOST_DOCTOR_CONTROLLER_LINE_H
#define X2HOST_DOCTOR_CONTROLLER_LINE_H

#include <string>
#include <string_view>

#include "controller/catalogue.h"
#include "controller/transport.h"

class SerXInterface;

namespace doctor
{
// One command and what the controller answered to it.
struct Exchange
{
    std::string command;
    // The answer as the driver takes it, with its final ";" (the mode entry's is the single byte 0x8F);
    // when the driver took no answer, what was received of one.
    std::string reply;
    // The driver took an answer (a refusal among them).
    bool answered = false;
    // When it took none, why: for the row.
    std::string failure;
};

inline bool acknowledgesModeEntry(const Exchange& exchange)
{
    return !exchange.reply.empty() && static_cast<unsigned char>(exchange.reply[0]) == kModeAcknowledgeByte;
}

// Talks to a VORK controller through the driver's own transport, one command at a time, each
// answer checked against the form the catalogue gives its command.
class ControllerLine
{
public:
    // Null keeps the steady clock.
    explicit ControllerLine(SerXInterface& port, Transport::Timebase* timebase = nullptr);
    // Opens the port as the driver does: 0, or the port's code.
    int open(const std::string& portName);
    void close();
    Exchange enterCommandMode();
    Exchange ask(const Command& command, std::string_view argument = {});

private:
    Exchange outcome(std::string command, int result, std::string reply);
    Transport transport;
};
} // namespace doctor

#endif
