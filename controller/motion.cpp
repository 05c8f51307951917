#include "controller/motion.h"

#include "licensedinterfaces/mountdriverinterface.h"

namespace
{
// The last rate of the list is the slew rate; the others are view velocities 1 to 4.
constexpr unsigned int kSlewRateIndex = area::Motion::kOpenLoopRateNames.size() - 1;
// Manual moves go at the whole of the rate chosen.
constexpr const char* kFullRate = "100";

bool movesDeclination(unsigned int direction)
{
    return direction == MountDriverInterface::MD_NORTH || direction == MountDriverInterface::MD_SOUTH;
}

bool movesRightAscension(unsigned int direction)
{
    return direction == MountDriverInterface::MD_EAST || direction == MountDriverInterface::MD_WEST;
}
} // namespace

namespace area
{
int Motion::getRateName(int index, std::string& name) const
{
    if (index < 0 || index >= static_cast<int>(kOpenLoopRateNames.size()))
        return VORK_BAD_RATE_INDEX;
    name = kOpenLoopRateNames[static_cast<std::size_t>(index)];
    return VORK_OK;
}

int Motion::startOpenSlew(unsigned int direction, unsigned int rateIndex)
{
    // The controller knows only the rates of the list.
    if (rateIndex > kSlewRateIndex)
        return VORK_BAD_RATE_INDEX;
    lastMoveDirection = direction;

    int result;
    if (rateIndex == kSlewRateIndex)
    {
        result = transport.sendCommand(commands::selectSlewRate);
    }
    else
    {
        result = transport.sendCommand(commands::leaveSlewRate);
        if (result != VORK_REFUSED)
            result = transport.sendCommand(commands::selectViewVelocity, std::to_string(rateIndex + 1));
    }
    // A move at a rate the controller refused would not be the move asked for.
    if (result == VORK_REFUSED)
        return result;

    // Another direction moves no axis, so there is no axis to remember.
    if (movesDeclination(direction))
        decAxisStarted = true;
    else if (movesRightAscension(direction))
        raAxisStarted = true;
    else
        return result;

    switch (direction)
    {
    case MountDriverInterface::MD_NORTH:
        return transport.sendCommand(commands::moveNorth, kFullRate);
    case MountDriverInterface::MD_SOUTH:
        return transport.sendCommand(commands::moveSouth, kFullRate);
    case MountDriverInterface::MD_EAST:
        return transport.sendCommand(commands::moveEast, kFullRate);
    default:
        return transport.sendCommand(commands::moveWest, kFullRate);
    }
}

int Motion::stopOpenLoopMove()
{
    // Moves on both axes at once are allowed: stop each axis started since the last stop.
    if (decAxisStarted || raAxisStarted)
    {
        const int decResult = decAxisStarted ? transport.sendCommand(commands::stopDecAxis) : VORK_OK;
        const int raResult = raAxisStarted ? transport.sendCommand(commands::stopRaAxis) : VORK_OK;
        decAxisStarted = false;
        raAxisStarted = false;
        return decResult != 0 ? decResult : raResult;
    }
    if (movesRightAscension(lastMoveDirection))
        return transport.sendCommand(commands::stopRaAxis);
    if (movesDeclination(lastMoveDirection))
        return transport.sendCommand(commands::stopDecAxis);
    return VORK_OK;
}
} // namespace area
