#ifndef X2HOST_SIMULATOR_H
#define X2HOST_SIMULATOR_H

#include <string>
#include <sys/types.h>
#include <vector>

// vorksim on a pseudo-terminal, in a folder of its own that goes away with it.
class Simulator
{
public:
    Simulator() = default;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    ~Simulator();

    bool start(const std::string& program, const std::vector<std::string>& extraArguments, std::string logFile,
               std::string& error);
    void stop();
    // One line to the control socket, one line back.
    bool control(const std::string& line, std::string& answer, std::string& error) const;

    const std::string& folder() const { return workFolder; }
    const std::string& linkPath() const { return link; }
    const std::string& ptyPath() const { return pty; }
    const std::string& logPath() const { return log; }
    pid_t processId() const { return pid; }

private:
    pid_t pid = -1;
    std::string workFolder;
    std::string link;
    std::string socket;
    std::string state;
    std::string log;
    std::string pty;
};

#endif
