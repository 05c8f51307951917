#ifndef VORK_CONTROLLER_MOTION_H
#define VORK_CONTROLLER_MOTION_H

#include <array>
#include <string>

#include "controller/transport.h"

// Open-loop moves: the rates, and starting and stopping each axis.
namespace area
{
class Motion
{
public:
    static constexpr std::array<const char*, 5> kOpenLoopRateNames{"ViewVel 1", "ViewVel 2", "ViewVel 3", "ViewVel 4",
                                                                   "Slew"};

    explicit Motion(Transport& line) : transport(line) {}

    int getNbSlewRates() const { return static_cast<int>(kOpenLoopRateNames.size()); }
    int getRateName(int index, std::string& name) const;
    // direction: a MountDriverInterface::MoveDir value; any other moves no axis.
    int startOpenSlew(unsigned int direction, unsigned int rateIndex);
    int stopOpenLoopMove();

private:
    Transport& transport;
    // Starts outside the four directions, so a stop before any start sends nothing.
    unsigned int lastMoveDirection = 4;
    // Axes started since the last stop; a stop ends each of them.
    bool raAxisStarted = false;
    bool decAxisStarted = false;
};

} // namespace area

#endif
