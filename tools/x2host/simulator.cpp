/*
 * Runs the simulator program as a child process and talks to it over a Unix socket. start makes a
 * temporary folder, forks, and waits for a first output line that names the pseudo-terminal;
 * control then opens a fresh connection for each request. stop ends the child and removes the
 * folder. It runs from the destructor and also when start gets no proper first line, so it copes
 * with a start that got only part of the way.
 */
#include "simulator.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int startTimeoutMs = 10000;
constexpr int controlTimeoutMs = 5000;
#ifdef MSG_NOSIGNAL
constexpr int sendFlags = MSG_NOSIGNAL; // a simulator that went away is an error, not a signal
#else
constexpr int sendFlags = 0;
#endif

// A line from fd, waiting at most timeoutMs in all.
bool readLine(int fd, std::string& line, int timeoutMs)
{
    // Reads byte by byte so that nothing after the line break is consumed. On failure the text
    // received so far stays in line, and start quotes it in its error.
    line.clear();
    // A fixed end time on a steady clock: bytes that trickle in do not extend the wait, and
    // setting the system clock does not change it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wait = {fd, POLLIN, 0};
        // A timeout and a call broken off by a signal both come here; the loop then works out the
        // time left and decides.
        if (poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        char c;
        const ssize_t got = read(fd, &c, 1);
        // End of stream fails at once, even with part of a line read.
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

std::string tail(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}
} // namespace

Simulator::~Simulator()
{
    stop();
}

bool Simulator::start(const std::string& program, const std::vector<std::string>& extraArguments, std::string logFile,
                      std::string& error)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folderTemplate[] = "/tmp/x2host-sim-XXXXXX";
    if (!mkdtemp(folderTemplate))
    {
        error = std::string("cannot make a folder for the simulator: ") + std::strerror(errno);
        return false;
    }
    workFolder = folderTemplate;
    link = workFolder + "/line";
    socket = workFolder + "/control";
    state = workFolder + "/state.json";
    log = logFile.empty() ? workFolder + "/vorksim.log" : logFile;

    std::vector<std::string> arguments = {program, "--pty", "--link", link, "--control", socket, "--state-file", state};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    int output[2];
    // The read end closes by itself when the child runs the program, so only the parent holds it.
    if (pipe(output) != 0 || fcntl(output[0], F_SETFD, FD_CLOEXEC) != 0)
    {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    pid = fork();
    if (pid < 0)
    {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0)
    {
        // Ctrl-C at the terminal is for x2host, which aborts the motion and goes on; the
        // simulator ends with x2host however it ends.
        setpgid(0, 0);
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        dup2(output[1], STDOUT_FILENO);
        // If the log cannot be opened, the child keeps the stderr it inherited.
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (logFd >= 0)
            dup2(logFd, STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            dup2(nothing, STDIN_FILENO);
        // execvp wants a null-terminated array of writable strings. The pointers refer into
        // arguments, which must not change before the call.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        // _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
        // exit would run and flush a second time. 127 is the shell's code for a command that
        // cannot be found.
        _exit(127);
    }
    // With the parent's copy closed, a child that dies early gives end of stream, and readLine
    // returns without waiting out its ten seconds.
    close(output[1]);
    std::string line;
    const bool gotLine = readLine(output[0], line, startTimeoutMs);
    close(output[0]);
    // rfind with position 0 tests only the start of the line.
    if (!gotLine || line.rfind("PTY ", 0) != 0)
    {
        stop();
        error = "the simulator " + program + " did not report its pseudo-terminal" +
                (line.empty() ? std::string() : " (it said \"" + line + "\")") + "; its log:\n" + tail(log);
        return false;
    }
    // Drops the four characters of the prefix: "PTY /dev/pts/3" gives /dev/pts/3.
    pty = line.substr(4);
    // The link and the control socket may appear just after the first line.
    for (int tries = 0; tries < 100 && (access(link.c_str(), F_OK) != 0 || access(socket.c_str(), F_OK) != 0); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above waits about 2 seconds at most (100 times 20 ms). Without a link the
    // terminal's own path serves instead. A missing socket does not fail the start; control
    // reports it when used.
    if (access(link.c_str(), F_OK) != 0)
        link = pty;
    return true;
}

// Can be called again: the process and the folder are each handled only if present, and both are
// reset afterwards.
void Simulator::stop()
{
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        int status = 0;
        bool ended = false;
        // Allows about 3 seconds (150 times 20 ms) for an orderly end. waitpid also collects the
        // child, so no zombie remains.
        for (int tries = 0; tries < 150 && !ended; ++tries)
        {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        // Forgets the number, since the system may give it to another process that a later kill
        // would hit.
        pid = -1;
    }
    if (!workFolder.empty())
    {
        // Only paths inside the folder are deleted. This matters for link, which start may have
        // set to the terminal device itself.
        for (const std::string& file : {link, socket, state, workFolder + "/vorksim.log", workFolder + "/settings.ini"})
            if (file.rfind(workFolder + "/", 0) == 0)
                unlink(file.c_str());
        // rmdir removes only an empty folder, so one with other files in it stays.
        rmdir(workFolder.c_str());
        workFolder.clear();
    }
}

bool Simulator::control(const std::string& line, std::string& answer, std::string& error) const
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // >= keeps one byte for the terminating null, so the strcpy below fits.
    if (socket.size() >= sizeof address.sun_path)
    {
        error = "control socket path too long";
        return false;
    }
    std::strcpy(address.sun_path, socket.c_str());
    // The :: is needed because the member named socket hides the system call.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        // The text is built before close, which could change errno.
        error = "cannot reach the simulator's control socket " + socket + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    const std::string request = line + "\n";
    // A request sent only in part counts as not sent.
    const bool sent = send(fd, request.data(), request.size(), sendFlags) == static_cast<ssize_t>(request.size());
    const bool answered = sent && readLine(fd, answer, controlTimeoutMs);
    close(fd);
    if (!answered)
        error = "the simulator did not answer \"" + line + "\"";
    return answered;
}
