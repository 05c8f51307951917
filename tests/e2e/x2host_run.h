#ifndef TESTS_E2E_X2HOST_RUN_H
#define TESTS_E2E_X2HOST_RUN_H

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

struct HostRun
{
    int status = -1; // exit status, or -1 when x2host did not exit by itself
    std::string output;
    double seconds = 0;
};

// Called with x2host's process and all it printed so far, each time it prints more.
using OutputWatcher = std::function<void(pid_t, const std::string&)>;

// x2host with the given arguments, standard output and error together; killed after limitSeconds.
// Standard input is /dev/null unless a text to pipe in is given.
inline HostRun runX2host(const std::vector<std::string>& arguments, const OutputWatcher& watcher = nullptr,
                         int limitSeconds = 60, const std::optional<std::string>& input = std::nullopt)
{
    std::vector<std::string> words = {X2HOST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int output[2];
    int inputPipe[2] = {-1, -1};
    if (pipe(output) != 0 || (input && pipe(inputPipe) != 0))
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        if (input)
        {
            dup2(inputPipe[0], STDIN_FILENO);
            close(inputPipe[1]);
        }
        else
            dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    if (input)
    {
        close(inputPipe[0]);
        // A few commands fit the pipe's buffer.
        [[maybe_unused]] const ssize_t written = write(inputPipe[1], input->data(), input->size());
        close(inputPipe[1]);
    }
    HostRun run;
    const auto deadline = start + std::chrono::seconds(limitSeconds);
    for (;;)
    {
        pollfd wait = {output[0], POLLIN, 0};
        if (poll(&wait, 1, 100) > 0)
        {
            char buffer[4096];
            const ssize_t got = read(output[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            run.output.append(buffer, static_cast<std::size_t>(got));
            if (watcher)
                watcher(pid, run.output);
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A file of its own for one run's report: tests run in parallel, so a fixed name would let one
// test read or remove another's report.
class ScratchFile
{
public:
    ScratchFile()
    {
        const int fd = mkstemp(path_);
        if (fd >= 0)
            close(fd);
    }
    ~ScratchFile() { unlink(path_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::string path() const { return path_; }
    std::string text() const
    {
        std::ifstream in(path_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    char path_[32] = "/tmp/x2host-scratch-XXXXXX";
};

#define EXPECT_OUTPUT(run, text) EXPECT_NE((run).output.find(text), std::string::npos) << (run).output

#endif
