/*
 * Opens the master side of a pseudo-terminal and runs a thread that reads and discards what
 * arrives there. The thread uses the descriptor until it is joined, so the destructor sets the
 * stop flag, joins, and only then closes it.
 */
#include "silent_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

SilentLine::~SilentLine()
{
    stop = true;
    if (drainer.joinable())
        drainer.join();
    if (master >= 0)
        ::close(master);
}

bool SilentLine::open(std::string& error)
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    const char* name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (!name)
    {
        error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0)
            ::close(master);
        master = -1;
        return false;
    }
    device = name;
    // Raw, so that nothing written comes back as an echo.
    termios mode = {};
    if (tcgetattr(master, &mode) == 0)
    {
        cfmakeraw(&mode);
        tcsetattr(master, TCSANOW, &mode);
    }
    drainer = std::thread([this] { drain(); });
    return true;
}

void SilentLine::drain()
{
    char dropped[256];
    while (!stop)
    {
        pollfd waiting = {master, POLLIN, 0};
        // The 100 ms timeout lets the loop look at stop again while nothing is written; without it
        // the join could wait forever.
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        // No end open on the far side (EIO): wait for the next opener.
        if (::read(master, dropped, sizeof dropped) <= 0)
            usleep(20000);
    }
}
