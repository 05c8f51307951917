#ifndef X2HOST_CHECK_APART_H
#define X2HOST_CHECK_APART_H

#include <functional>
#include <string>
#include <utility>

// What a check found; a broken finding is a failure that no explanation turns into "not applicable".
struct Finding
{
    Finding(bool passed, std::string reason, bool broken = false)
        : passed(passed), reason(std::move(reason)), broken(broken)
    {
    }
    bool passed;
    std::string reason;
    bool broken;
};

// Runs the check in a child process, so that a crash or a hang of the code it calls is a broken
// finding instead of the end of the caller; a check still running after limitSeconds is killed.
Finding runApart(const std::function<Finding()>& check, double limitSeconds);

#endif
