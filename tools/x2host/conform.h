#ifndef X2HOST_CONFORM_H
#define X2HOST_CONFORM_H

#include <ostream>
#include <string>

class HostFacade;
class MountDriverInterface;
class PluginLibrary;
class Simulator;
struct Options;

// The loaded plug-in a conformance run exercises; the simulator is null for a real controller.
struct ConformTarget
{
    MountDriverInterface* driver = nullptr;
    const PluginLibrary* library = nullptr;
    HostFacade* facade = nullptr;
    Simulator* simulator = nullptr;
};

// Runs every check, prints the report to out (and as JSON to options.jsonReport when given);
// true when no check failed.
bool runConformance(const ConformTarget& target, const Options& options, std::ostream& out);

#endif
