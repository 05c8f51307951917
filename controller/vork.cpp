#include "controller/vork.h"

#include "licensedinterfaces/sberrorx.h"

VORK::VORK() = default;

void VORK::setFacade(TheSkyXFacadeForDriversInterface* theSkyX)
{
    clock.setFacade(theSkyX);
    park.setFacade(theSkyX);
}

void VORK::setTimebase(Timebase* source)
{
    transport.setTimebase(source);
    pointing.restartGotoGate();
}

namespace
{
// What the link's sequence ended with, in the host's codes that Connect gives: the port, the
// controller's command mode, or anything after.
int linkResult(int result)
{
    switch (result)
    {
    case VORK_OK:
        return SB_OK;
    case VORK_PORT_NOT_OPENED:
        return ERR_COMMNOLINK;
    case VORK_NO_COMMAND_MODE:
        return ERR_NOLINK;
    default:
        return ERR_CMDFAILED;
    }
}
} // namespace

int VORK::Connect(const char* portName)
{
    return linkResult(connectSequence(portName));
}

int VORK::connectSequence(const char* portName)
{
    int result = link.openPort(portName);
    if (result != VORK_OK)
        return result;
    pointing.restartGotoGate();
    result = link.enterCommandMode();
    if (result != VORK_OK)
        return result;
    link.configure();
    if (clock.setUpOnLink() != VORK_OK)
    {
        transport.closePort();
        return VORK_CLOCK_STATE_UNKNOWN;
    }

    // Unknown park state: no tracking that could move the mount off its park position.
    bool parked = false;
    const auto readParked = [&] { return link.getAtPark(parked); };
    const auto notParked = [&] { return !parked; };
    if (readParked() == 0 && !parked && transport.confirmReading(readParked, notParked) == 0 && !parked)
    {
        bool aligned = false;
        link.isAligned(aligned);
        if (aligned)
            tracking.setTrackingRates(true, true, 0.0, 0.0);
    }

    // The controller restarted or went away during the link: the port is closed already.
    if (transport.linkLost())
        return VORK_LINK_LOST;
    park.forgetLimits();
    return VORK_OK;
}

int VORK::Disconnect()
{
    transport.closePort();
    park.forgetLimits();
    return VORK_OK;
}
