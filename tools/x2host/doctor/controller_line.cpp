/*
 * Sends commands to the controller through the driver's transport and folds the result code and
 * the received bytes into one Exchange. The port has to be opened before a command can be
 * answered. A failed exchange is reported in words inside the Exchange, so callers never handle
 * transport codes themselves, except the one from open.
 */
#include "doctor/controller_line.h"

#include <utility>

#include "controller/result.h"

namespace doctor
{
ControllerLine::ControllerLine(SerXInterface& port, Transport::Timebase* timebase)
{
    transport.setSerialPort(&port);
    transport.setTimebase(timebase);
}

int ControllerLine::open(const std::string& portName)
{
    return transport.openPort(portName.c_str());
}

void ControllerLine::close()
{
    transport.closePort();
}

Exchange ControllerLine::enterCommandMode()
{
    const std::string command(1, kModeEntryByte);
    std::string reply;
    const int result = transport.VORKSendCommand(command, reply, Transport::kReplyTimeoutMs);
    return outcome(command, result, std::move(reply));
}

Exchange ControllerLine::ask(const Command& command, std::string_view argument)
{
    std::string reply;
    const int result = transport.send(command, reply, argument);
    return outcome(commandText(command, argument), result, std::move(reply));
}

Exchange ControllerLine::outcome(std::string command, int result, std::string reply)
{
    Exchange exchange;
    exchange.command = std::move(command);
    exchange.reply = std::move(reply);
    exchange.answered = result == VORK_OK || result == VORK_REFUSED;
    // An out-of-step answer is not accepted, but it did arrive whole, so it gets its ";" back as
    // well. The mode acknowledgement is a bare byte and gets none.
    const bool tookAnswer = exchange.answered || result == VORK_OUT_OF_STEP;
    if (tookAnswer && !acknowledgesModeEntry(exchange))
        exchange.reply += ';';
    if (exchange.answered)
        return exchange;
    if (result == VORK_TIMEOUT)
        exchange.failure = exchange.reply.empty() ? "no reply within 1 s" : "the reply did not end";
    else
        exchange.failure = "the driver takes no answer: " + exchangeResultText(result);
    return exchange;
}
} // namespace doctor
