#ifndef X2HOST_DOCTOR_CONTROLLER_LINE_H
#define X2HOST_DOCTOR_CONTROLLER_LINE_H

#include <string>

class SerXInterface;

namespace doctor
{
// One command and what the controller answered to it.
struct Exchange
{
    std::string command;
    // The answer as received, its final ";" included; status messages before it are left out.
    std::string reply;
    // A whole answer came: one ending in ";", or the single byte of the mode entry.
    bool answered = false;
};

// Talks to a VORK controller the way the driver does, one command at a time: the answer ends in
// ";" (the mode entry's may be the single byte 0x8F), status messages before it are skipped, and
// a second of silence or three seconds in all end the wait.
class ControllerLine
{
public:
    explicit ControllerLine(SerXInterface& port) : port(port) {}
    Exchange ask(const std::string& command);

private:
    // What waits on the line before a command belongs to no answer of it.
    void drain();
    SerXInterface& port;
};
} // namespace doctor

#endif
