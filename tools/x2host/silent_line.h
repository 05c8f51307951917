#ifndef X2HOST_SILENT_LINE_H
#define X2HOST_SILENT_LINE_H

#include <atomic>
#include <string>
#include <thread>

// A pseudo-terminal whose far end takes whatever is written and never answers: a device that is
// switched off, for any plug-in's link. What is written is read and dropped, so that a writer never
// waits on a full line.
class SilentLine
{
public:
    SilentLine() = default;
    SilentLine(const SilentLine&) = delete;
    SilentLine& operator=(const SilentLine&) = delete;
    ~SilentLine();

    bool open(std::string& error);
    // The device name a plug-in opens; empty until open.
    const std::string& path() const { return device; }

private:
    void drain();

    int master = -1;
    std::string device;
    std::atomic<bool> stop{false};
    std::thread drainer;
};

#endif
