#ifndef X2HOST_SERIAL_PORTS_H
#define X2HOST_SERIAL_PORTS_H

#include <optional>
#include <string>
#include <vector>

enum class PortKind
{
    usbAdapter, // /dev/ttyUSB*
    usbCdc,     // /dev/ttyACM*: a device that speaks serial over its own USB
    byIdLink,   // /dev/serial/by-id/*: an adapter's name that survives a replug
    builtIn,    // /dev/ttyS* with a UART behind it, /dev/ttyAMA*
    alias,      // /dev/serial0, /dev/serial1: the Raspberry Pi's names for its built-in ports
    macDevice   // /dev/cu.*
};

const char* portKindName(PortKind kind);

// A port a controller may be plugged into; for a link, the device it leads to.
struct SerialPortEntry
{
    std::string path;
    std::string target;
    PortKind kind;
};

// The ports under root (a test's fake /dev and /sys; the system's by default) in the order of
// PortKind, each kind in numeric order. A /dev/ttyS* is listed only where the kernel found a UART
// for it: /sys/class/tty/ttyS*/device exists and its type is not 0 (unknown); PCs have many without.
std::vector<SerialPortEntry> serialPortsPresent(const std::string& root = "");

// What "x2host ports" prints: the ports, the plug-in's marked "*", and where the plug-in's port
// leads (pluginPortDevice: its resolved path, empty when it leads nowhere). Without a plug-in port
// (a plug-in that takes none) that line is left out.
std::string portsReport(const std::vector<SerialPortEntry>& present, const std::optional<std::string>& pluginPort,
                        const std::string& pluginPortDevice);

// Why the path is no serial line, found without opening it: no character device, or one the kernel
// files under another class than tty (/dev/null is "mem"); empty when it may be one.
std::string whyNoSerialLine(const std::string& path, const std::string& sysFolder = "/sys");

struct PortHolder
{
    int pid;
    std::string program;
};

// The processes that have the device open, where the system says (Linux: /proc); empty elsewhere.
std::vector<PortHolder> processesHolding(const std::string& device, const std::string& procFolder = "/proc");

// The processes other than this one that have the device open, leaving out those that hold the
// master of a pseudo-terminal whose slave it is: they are the line's other end (a simulator), not a
// second program talking on it.
std::vector<PortHolder> otherProcessesUsing(const std::string& device, const std::string& procFolder = "/proc");

// "PID 4242 (TheSkyX), PID 17 (cat)".
std::string holdersText(const std::vector<PortHolder>& holders);

// Who asks to open a device, and what its owner, group and mode allow.
struct DeviceAccess
{
    bool root = false;
    bool owner = false;
    bool inGroup = false;
    // The group lists the user, but this login began before it did.
    bool listedInGroup = false;
    std::string group;
    unsigned mode = 0; // st_mode
};

// False when the device cannot be examined.
bool deviceAccess(const std::string& path, DeviceAccess& access);

// Why opening was refused and what to do: join the port's group, log in again, or change its
// mode, whichever applies; for root, that neither is the reason.
std::string permissionAdvice(const std::string& path, const DeviceAccess& access);

// "crw-rw----".
std::string modeText(unsigned mode);

#endif
