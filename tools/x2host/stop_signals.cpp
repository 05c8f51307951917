/*
 * Turns signals into flags that the program polls, or into an immediate exit. One handler serves
 * all the signals and decides from the shared flags below; an InterruptScope marks the stretch in
 * which Ctrl-C concerns only the current command. Scopes must not be nested, as the inner one
 * clears the flags of the outer.
 */
#include "stop_signals.h"

#include <csignal>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

namespace stop_signals
{
namespace
{
constexpr unsigned graceSeconds = 5;

// volatile sig_atomic_t is the type that a handler and the code it interrupts may share.
volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t interruptSignal = 0;
volatile std::sig_atomic_t inInterruptibleCommand = 0;
volatile std::sig_atomic_t terminalFd = -1;
termios savedTerminal;

// Only async-signal-safe calls from here on.
[[noreturn]] void exitAtOnce(int signal)
{
    if (terminalFd >= 0)
        tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    static const char message[] = "\nx2host: ended without waiting for the plug-in's call in progress\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(128 + signal);
}

void onSignal(int signal)
{
    // The alarm has run out, so the exit code comes from the first request: SIGTERM, 15, gives
    // 143.
    if (signal == SIGALRM)
        exitAtOnce(endSignal);
    if (endSignal || (signal == SIGINT && interruptSignal))
        exitAtOnce(signal);
    // SIGTERM or SIGHUP inside a command sets both flags, so it stops the command and then ends
    // the session.
    if (inInterruptibleCommand)
        interruptSignal = signal;
    if (signal == SIGINT && inInterruptibleCommand)
        return;
    endSignal = signal;
    // Ctrl-C starts no countdown; a second press forces the exit.
    if (signal != SIGINT)
        alarm(graceSeconds);
}
} // namespace

void install()
{
    // SA_RESTART is not set, so a blocking read returns with EINTR when a signal arrives.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
        sigaction(signal, &action, nullptr);
}

int endRequested()
{
    return endSignal;
}

void saveTerminal(int fd)
{
    // terminalFd is set last, so the handler never restores settings that are not filled in yet.
    if (isatty(fd) && tcgetattr(fd, &savedTerminal) == 0)
        terminalFd = fd;
}

InterruptScope::InterruptScope()
{
    // Cleared before the scope opens; the other order could lose a Ctrl-C that arrives between the
    // two lines.
    interruptSignal = 0;
    inInterruptibleCommand = 1;
}

InterruptScope::~InterruptScope()
{
    inInterruptibleCommand = 0;
    interruptSignal = 0;
}

bool InterruptScope::interrupted() const
{
    return interruptSignal != 0 || endSignal != 0;
}
} // namespace stop_signals
