#ifndef X2HOST_STOP_SIGNALS_H
#define X2HOST_STOP_SIGNALS_H

// Ctrl-C, SIGTERM and SIGHUP. Inside a command that can be interrupted (goto, park, move, wait)
// Ctrl-C stops that command and the session goes on; anywhere else Ctrl-C, and SIGTERM or
// SIGHUP at any time, end the session properly. A plug-in call that does not return cannot
// keep the process alive: a second Ctrl-C or request to end, or a request to end still
// unfinished after a few seconds, restores the terminal and exits at once with 128 + the signal.
namespace stop_signals
{
void install();
// The signal that asked the session to end, or 0.
int endRequested();
// Remembers the terminal's settings, which an exit from the handler restores.
void saveTerminal(int fd);

class InterruptScope
{
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    bool interrupted() const;
};
} // namespace stop_signals

#endif
