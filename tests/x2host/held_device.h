#ifndef X2HOST_TESTS_HELD_DEVICE_H
#define X2HOST_TESTS_HELD_DEVICE_H

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Another process that holds a device open, as a program polling the mount on the same port
// would, until this object goes. It keeps no other descriptor but otherEnd, when one is given (a
// pseudo-terminal's master, to play the line's other end).
class HeldDevice
{
public:
    explicit HeldDevice(const std::string& path, int otherEnd = -1)
    {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready[1] && fd != release[0] && fd != otherEnd)
                    close(fd);
            const char answer = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0 ? 'y' : 'n';
            if (write(ready[1], &answer, 1) == 1)
            {
                char ignored;
                // Returns when the parent closes its end.
                while (read(release[0], &ignored, 1) > 0)
                {
                }
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char answer = 'n';
        held = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        releaseEnd = release[1];
    }
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;
    ~HeldDevice()
    {
        close(releaseEnd);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }

    pid_t pid = -1;
    // The device is open in the other process.
    bool held = false;

private:
    int releaseEnd = -1;
};

#endif
