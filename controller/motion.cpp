#include "controller/vork.h"

namespace
{
// The last rate of the list is the slew rate; the others are view velocities 1 to 4.
constexpr unsigned int kSlewRateIndex = 4;
} // namespace

int VORK::getRateName(int index, std::string& name) const
{
    if (index < 0 || index >= static_cast<int>(rateNames.size()))
        return VORK_BAD_RATE_INDEX;
    name = rateNames[static_cast<std::size_t>(index)];
    return VORK_OK;
}

int VORK::startOpenSlew(unsigned int direction, unsigned int rateIndex)
{
    // The controller knows only the rates of the list.
    if (rateIndex > kSlewRateIndex)
        return VORK_BAD_RATE_INDEX;
    lastMoveDirection = direction;

    int result;
    if (rateIndex == kSlewRateIndex)
    {
        result = sendCommand("!KSsl;");
    }
    else
    {
        sendCommand("!KCsl;");
        result = sendCommand("!KScv" + std::to_string(rateIndex + 1) + ";");
    }

    switch (lastMoveDirection)
    {
    case MountDriverInterface::MD_NORTH:
        result = sendCommand("!KSpu100;");
        break;
    case MountDriverInterface::MD_SOUTH:
        result = sendCommand("!KSpd100;");
        break;
    case MountDriverInterface::MD_EAST:
        result = sendCommand("!KSpl100;");
        break;
    case MountDriverInterface::MD_WEST:
        result = sendCommand("!KSsr100;");
        break;
    default:
        break;
    }
    return result;
}

int VORK::stopOpenLoopMove()
{
    if (lastMoveDirection == MountDriverInterface::MD_EAST || lastMoveDirection == MountDriverInterface::MD_WEST)
        return sendCommand("!XXlr;");
    if (lastMoveDirection == MountDriverInterface::MD_NORTH || lastMoveDirection == MountDriverInterface::MD_SOUTH)
        return sendCommand("!XXud;");
    return VORK_OK;
}
