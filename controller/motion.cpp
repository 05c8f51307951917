#include "controller/vork.h"

int VORK::getRateName(int index, std::string& name) const
{
    if (index < 0 || index >= static_cast<int>(rateNames.size()))
        return VORK_BAD_RATE_INDEX;
    name = rateNames[static_cast<std::size_t>(index)];
    return VORK_OK;
}

int VORK::startOpenSlew(MountDriverInterface::MoveDir direction, unsigned int rateIndex)
{
    // The controller knows only the rates of the list.
    if (rateIndex >= rateNames.size())
        return VORK_BAD_RATE_INDEX;
    lastMoveDirection = static_cast<unsigned int>(direction);

    std::string reply;
    int result;
    if (rateIndex == rateNames.size() - 1)
    {
        result = VORKSendCommand("!KSsl;", reply, kReplyTimeoutMs);
    }
    else
    {
        VORKSendCommand("!KCsl;", reply, kReplyTimeoutMs);
        result = VORKSendCommand("!KScv" + std::to_string(rateIndex + 1) + ";", reply, kReplyTimeoutMs);
    }

    switch (lastMoveDirection)
    {
    case MountDriverInterface::MD_NORTH:
        result = VORKSendCommand("!KSpu100;", reply, kReplyTimeoutMs);
        break;
    case MountDriverInterface::MD_SOUTH:
        result = VORKSendCommand("!KSpd100;", reply, kReplyTimeoutMs);
        break;
    case MountDriverInterface::MD_EAST:
        result = VORKSendCommand("!KSpl100;", reply, kReplyTimeoutMs);
        break;
    case MountDriverInterface::MD_WEST:
        result = VORKSendCommand("!KSsr100;", reply, kReplyTimeoutMs);
        break;
    default:
        break;
    }
    return result;
}

int VORK::stopOpenLoopMove()
{
    std::string reply;
    if (lastMoveDirection == MountDriverInterface::MD_EAST || lastMoveDirection == MountDriverInterface::MD_WEST)
        return VORKSendCommand("!XXlr;", reply, kReplyTimeoutMs);
    if (lastMoveDirection == MountDriverInterface::MD_NORTH || lastMoveDirection == MountDriverInterface::MD_SOUTH)
        return VORKSendCommand("!XXud;", reply, kReplyTimeoutMs);
    return VORK_OK;
}
