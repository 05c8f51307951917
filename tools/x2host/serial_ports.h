#ifndef X2HOST_SERIAL_PORTS_H
#define X2HOST_SERIAL_PORTS_H

#include <string>
#include <vector>

// A serial port present on the system; for a link such as /dev/serial/by-id/..., the device it leads to.
struct SerialPortEntry
{
    std::string path;
    std::string target;
};

// /dev/ttyUSB*, /dev/ttyACM*, the names in /dev/serial/by-id/ and /dev/cu.* (macOS), each kind sorted.
std::vector<SerialPortEntry> serialPortsPresent(const std::string& devFolder = "/dev");

struct PortHolder
{
    int pid;
    std::string program;
};

// The processes that have the device open, where the system says (Linux: /proc); empty elsewhere.
std::vector<PortHolder> processesHolding(const std::string& device, const std::string& procFolder = "/proc");

#endif
