#ifndef X2HOST_CONFORM_CONFORM_H
#define X2HOST_CONFORM_CONFORM_H

#include <functional>
#include <ostream>
#include <string>

#include "check_apart.h"

class HostFacade;
class MountDriverInterface;
class PluginLibrary;
class SerXInterface;
class Simulator;
struct Options;

// The loaded plug-in a conformance run exercises; the simulator is null for a real controller.
struct ConformTarget
{
    MountDriverInterface* driver = nullptr;
    const PluginLibrary* library = nullptr;
    HostFacade* facade = nullptr;
    Simulator* simulator = nullptr;
    // The serial port handed to the plug-in, whose timeouts the run aborts as a host may.
    SerXInterface* port = nullptr;
    // How the factory fared when it was first called apart.
    Finding factory{true, ""};
};

// Calls createAndDelete (the plug-in's factory and the driver's deletion) in a child process
// first, so that a factory that crashes or does not return within the run's timeout is reported
// instead of ending x2host. When it did, prints the report (and writes the JSON) and returns false.
bool factoryAnswersApart(const std::string& plugin, const std::function<Finding()>& createAndDelete,
                         const Options& options, Finding& finding, std::ostream& out);

// Runs every check, prints the report to out (and as JSON to options.jsonReport when given);
// true when no check failed.
bool runConformance(const ConformTarget& target, const Options& options, std::ostream& out);

#endif
