#ifndef VORK_CONTROLLER_VORK_H
#define VORK_CONTROLLER_VORK_H

#include <string>

#include "controller/clock.h"
#include "controller/information.h"
#include "controller/link.h"
#include "controller/motion.h"
#include "controller/park.h"
#include "controller/pointing.h"
#include "controller/site.h"
#include "controller/tracking.h"
#include "controller/transport.h"

class SerXInterface;
class TheSkyXFacadeForDriversInterface;
class SleeperInterface;

// The VORK telescope controller at the other end of the serial line: the transport, each area's
// operations on top of it, and the link's sequence that goes through several areas.
// Operation names that look odd (VORKSendCommand, Connect, Abort, setAlignementType, getSiteTZ) are
// the driver's documented interface, kept letter for letter.
class VORK
{
public:
    using Clock = Transport::Clock;
    using Timebase = Transport::Timebase;

    VORK();
    VORK(const VORK&) = delete;
    VORK& operator=(const VORK&) = delete;

    void setSerialPort(SerXInterface* port) { transport.setSerialPort(port); }
    void setFacade(TheSkyXFacadeForDriversInterface* theSkyX);
    void setSleeper(SleeperInterface* sleepService) { sleeper = sleepService; }
    // Null restores the steady clock. The goto and mode-entry timers start again in the new time.
    void setTimebase(Timebase* source);
    bool isConnected() const { return transport.isConnected(); }
    // Why the controller object ended the link itself since the last call, or empty.
    std::string takeLinkLossReason() { return transport.takeLinkLossReason(); }

    // Opens the port, enters command mode, sets the controller up for the mount and its clock,
    // and tracks when the mount is aligned and not parked: 0, or the host's code of what failed
    // (200 the port, 215 the command mode, 206 anything after).
    int Connect(const char* portName);
    int Disconnect();

    Transport transport;
    area::Information information{transport};
    area::Link link{transport};
    area::Clock clock{transport};
    area::Site site{transport};
    area::Tracking tracking{transport};
    area::Pointing pointing{transport, link};
    area::Motion motion{transport};
    area::Park park{transport, link, tracking};

private:
    // Connect's steps, ending with the controller's own code.
    int connectSequence(const char* portName);

    SleeperInterface* sleeper = nullptr;
};

#endif
