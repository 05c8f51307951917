/*
 * Opens the port, brings the controller into command mode, and sets it up for the mount type, with
 * queries for park and alignment. The calls build on each other: openPort, then enterCommandMode,
 * then configure, which uses the mount type stored by then. When command mode is not reached the
 * port is closed, so a new attempt starts again at openPort.
 */
#include "controller/link.h"

namespace
{
constexpr double kModeEntryLimitSeconds = 3.0;
} // namespace

namespace area
{
int Link::openPort(const char* portName)
{
    // A relink opens the port afresh; a failed open must not leave the old one open behind it.
    transport.closePort();
    return transport.openPort(portName) == VORK_OK ? VORK_OK : VORK_PORT_NOT_OPENED;
}

int Link::enterCommandMode()
{
    const Transport::Clock::time_point start = transport.now();
    while (kelmEnter() != 0)
    {
        // The time is checked only after a failed attempt, so there is at least one try, and one
        // failing at 2.9 seconds is followed by another that may end past the limit.
        if (transport.secondsSince(start) > kModeEntryLimitSeconds)
        {
            transport.closePort();
            return VORK_NO_COMMAND_MODE;
        }
    }
    return VORK_OK;
}

void Link::configure()
{
    setAsyncUpdateEnabled(false);
    disablePacketSeqChecking();
    disableStaticStatusChangeNotification();
    // Purged after the updates and notifications are switched off; purged earlier, messages
    // arriving in between could still be on the line.
    transport.purgeLine();

    const MountSetup setup = setupFor(mountMode);
    setAlignementType(setup.alignment);
    setMeridianAvoidMethod(setup.meridianAvoidance);
    setEpochOfEntry("Now");
}

MountSetup Link::setupFor(MountTypeInterface::Type type)
{
    switch (type)
    {
    case MountTypeInterface::Symmetrical_Equatorial:
        return {"polar fork (symmetrical equatorial)", "Polar", "Lower"};
    case MountTypeInterface::Asymmetrical_Equatorial:
        return {"German equatorial (asymmetrical)", "Polar", "Full(GEM)"};
    // Types other than the two equatorial ones, not just AltAz, get the alt-azimuth setup.
    default:
        return {"alt-azimuth", "AltAz", "Lower"};
    }
}

int Link::kelmEnter()
{
    std::string reply;
    // The second command is sent whatever this one returns, and it reuses the reply, so the
    // refusal test below looks at the answer to the second.
    const int modeEntry = transport.VORKSendCommand(std::string(1, kModeEntryByte), reply, Transport::kReplyTimeoutMs);
    const int notificationsOff = transport.send(commands::statusNotificationsOff, reply);
    // A controller that answers, even with a refusal, is in command mode. The reply is asked too: a
    // serial port's own failure code is passed on and may have the same number.
    const bool refused = notificationsOff == VORK_REFUSED && isRefusal(reply);
    return firstFailure({modeEntry, refused ? VORK_OK : notificationsOff});
}

int Link::setAsyncUpdateEnabled(bool enabled)
{
    return transport.sendCommand(commands::asyncUpdates, enabled ? "Yes" : "No");
}

int Link::disablePacketSeqChecking()
{
    return transport.sendCommand(commands::packetSequenceCheckingOff);
}

int Link::disableStaticStatusChangeNotification()
{
    return transport.sendCommand(commands::statusNotificationsOff);
}

int Link::setAlignementType(const std::string& alignmentType)
{
    return transport.sendCommand(commands::setAlignmentType, alignmentType);
}

int Link::getAlignementType(std::string& alignmentType)
{
    return transport.sendQuery(commands::alignmentType, alignmentType);
}

int Link::setMeridianAvoidMethod(const std::string& method)
{
    return transport.sendCommand(commands::setMeridianAvoidance, method);
}

int Link::getMeridianAvoidMethod(std::string& method)
{
    return transport.sendQuery(commands::meridianAvoidance, method);
}

int Link::setEpochOfEntry(const std::string& epoch)
{
    return transport.sendCommand(commands::setEpochOfEntry, epoch);
}

int Link::getAtPark(bool& parked)
{
    // Cleared first, so a failed query reads as not parked; isAligned instead leaves its argument
    // untouched on failure.
    parked = false;
    std::string reply;
    const int result = transport.send(commands::atPark, reply);
    if (result == 0)
        parked = reply.find("Yes") != std::string::npos;
    return result;
}

int Link::isAligned(bool& aligned)
{
    std::string reply;
    const int result = transport.send(commands::alignmentState, reply);
    if (result != 0)
        return result;
    // The word Complete is not enough by itself: a reply holding both Complete and Preliminary
    // gives false.
    aligned = reply.find("Complete") != std::string::npos && reply.find("NotAligned") == std::string::npos &&
              reply.find("Preliminary") == std::string::npos;
    return VORK_OK;
}
} // namespace area
