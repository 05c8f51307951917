/*
 * Runs a check in a forked child, so that a crash or hang there leaves the caller running, and
 * brings its Finding back through a pipe. The parent reads until the pipe ends or the limit
 * passes, kills a late child, and reaps it either way. Failures to get a result are reported with
 * the third field true.
 */
#include "check_apart.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

Finding runApart(const std::function<Finding()>& check, double limitSeconds)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {false, std::string("cannot run the check apart: ") + std::strerror(errno), true};
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        const Finding finding = check();
        // The leading letter makes even a finding without a reason non-empty, so an empty message
        // means no result.
        const std::string message = (finding.passed ? "P" : finding.broken ? "B" : "F") + finding.reason;
        const ssize_t written = write(channel[1], message.data(), message.size());
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent.
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    // While the parent held this end open, read would not report the end of the pipe.
    close(channel[1]);
    if (child < 0)
    {
        close(channel[0]);
        return {false, std::string("cannot run the check apart: ") + std::strerror(errno), true};
    }
    std::string message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    bool hung = false;
    for (;;)
    {
        pollfd wait = {channel[0], POLLIN, 0};
        if (poll(&wait, 1, 50) > 0)
        {
            char buffer[512];
            const ssize_t got = read(channel[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            message.append(buffer, static_cast<std::size_t>(got));
        }
        else if (std::chrono::steady_clock::now() > deadline)
        {
            hung = true;
            kill(child, SIGKILL);
            break;
        }
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Tested before the signal, since the SIGKILL sent above would otherwise read as a crash.
    if (hung)
    {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", limitSeconds);
        return {false, std::string("the call did not return within ") + limit + " s", true};
    }
    if (WIFSIGNALED(status))
        return {false, std::string("the plug-in crashed: ") + strsignal(WTERMSIG(status)), true};
    if (message.empty())
        return {false, "the check ended without a result (exit status " + std::to_string(WEXITSTATUS(status)) + ")",
                true};
    return {message[0] == 'P', message.substr(1), message[0] == 'B'};
}
