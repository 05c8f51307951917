#ifndef VORK_CONTROLLER_LINK_H
#define VORK_CONTROLLER_LINK_H

#include <string>

#include "controller/transport.h"
#include "licensedinterfaces/mount/mounttypeinterface.h"

// What the link configures on the controller for a mount type, and what the type is called.
struct MountSetup
{
    const char* name;
    const char* alignment;         // the argument of commands::setAlignmentType
    const char* meridianAvoidance; // the argument of commands::setMeridianAvoidance
};

// The controller's command mode and its setup for the mount, and the park and alignment states
// that the other areas ask.
namespace area
{
class Link
{
public:
    explicit Link(Transport& line) : transport(line) {}

    // Opens the port afresh: 0, or VORK_PORT_NOT_OPENED.
    int openPort(const char* portName);
    // Enters command mode, trying again for a few seconds: 0, or VORK_NO_COMMAND_MODE with the port closed.
    int enterCommandMode();
    // Sets the controller up for the mount type; the results of its commands are not asked.
    void configure();

    int kelmEnter();
    int setAsyncUpdateEnabled(bool enabled);
    int disablePacketSeqChecking();
    int disableStaticStatusChangeNotification();
    int setAlignementType(const std::string& alignmentType);
    int getAlignementType(std::string& alignmentType);
    int setMeridianAvoidMethod(const std::string& method);
    int getMeridianAvoidMethod(std::string& method);
    int setEpochOfEntry(const std::string& epoch);
    int getAtPark(bool& parked);
    int isAligned(bool& aligned);
    void setMountMode(MountTypeInterface::Type mode) { mountMode = mode; }
    MountTypeInterface::Type mountType() const { return mountMode; }
    static MountSetup setupFor(MountTypeInterface::Type type);

private:
    Transport& transport;
    MountTypeInterface::Type mountMode = MountTypeInterface::AltAz;
};

} // namespace area

#endif
