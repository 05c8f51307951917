#ifndef VORK_CONTROLLER_LINE_TRACE_H
#define VORK_CONTROLLER_LINE_TRACE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// The trace of a serial line, one line an event, in the form vorksim --replay reads:
// "2026-12-24 13:05:07.250 -> !AGas;" (written), "... <- Complete;" (read), "... == a note".
namespace linetrace
{
constexpr const char* kWritten = "->";
constexpr const char* kRead = "<-";
constexpr const char* kNote = "==";

// Printable bytes as they are, every other byte and "<" as <XX>.
std::string text(const unsigned char* bytes, std::size_t count);
// The computer's local time now, "2026-12-24 13:05:07.250".
std::string timestamp();
// One whole line: time stamp, direction, text and line end.
std::string line(const char* direction, const std::string& text);
} // namespace linetrace

// A trace file of bounded size, kept as the file in use and the one before it. Opening it, and a line
// that would take it past its bound, make the file in use the previous one and start a new file.
// A file is only ever created anew, never opened when something of its name exists: a link planted
// under either name is moved or removed, never written through.
class TraceFile
{
public:
    static constexpr std::uintmax_t kBoundBytes = 4 * 1024 * 1024;
    // The first line of every file, made when the file starts.
    using FirstLine = std::function<std::string()>;

    TraceFile(std::string path, std::string previousPath, FirstLine firstLine, std::uintmax_t boundBytes = kBoundBytes);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // False, with the reason, when no file could be started; the trace is then closed.
    bool open(std::string& error);
    bool write(const std::string& line, std::string& error);
    void close();
    bool isOpen() const;

private:
    bool startFile(std::string& error);
    bool put(const std::string& line, std::string& error);

    const std::string filePath;
    const std::string previousFilePath;
    const FirstLine firstLine;
    const std::uintmax_t bound;
    std::FILE* file = nullptr;
    std::uintmax_t written = 0;
};

#endif
