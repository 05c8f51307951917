#include "controller/line_trace.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace linetrace
{
std::string text(const unsigned char* bytes, std::size_t count)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7f && bytes[i] != '<')
        {
            out += static_cast<char>(bytes[i]);
            continue;
        }
        out += '<';
        out += hexDigits[bytes[i] >> 4];
        out += hexDigits[bytes[i] & 0x0F];
        out += '>';
    }
    return out;
}

std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long long milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    {
        // std::localtime fills one buffer for the whole process: copy it at once.
        static std::mutex localtimeMutex;
        std::lock_guard<std::mutex> lock(localtimeMutex);
        if (const std::tm* converted = std::localtime(&seconds))
            local = *converted;
    }
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03lld", milliseconds < 0 ? 0 : milliseconds);
    return text;
}

std::string line(const char* direction, const std::string& text)
{
    return timestamp() + " " + direction + " " + text + "\n";
}
} // namespace linetrace

TraceFile::TraceFile(std::string path, std::string previousPath, FirstLine firstLineMaker, std::uintmax_t boundBytes)
    : filePath(std::move(path)), previousFilePath(std::move(previousPath)), firstLine(std::move(firstLineMaker)),
      bound(boundBytes)
{
}

TraceFile::~TraceFile()
{
    close();
}

bool TraceFile::open(std::string& error)
{
    return startFile(error);
}

bool TraceFile::write(const std::string& line, std::string& error)
{
    if (!file)
    {
        error = "the trace is closed";
        return false;
    }
    if (written > 0 && written + line.size() > bound && !startFile(error))
        return false;
    return put(line, error);
}

void TraceFile::close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

bool TraceFile::isOpen() const
{
    return file != nullptr;
}

bool TraceFile::startFile(std::string& error)
{
    if (file)
        std::fclose(file);
    file = nullptr;
    namespace fs = std::filesystem;
    std::error_code code;
    // A link is removed or renamed itself; what it leads to is not touched.
    fs::remove(fs::path(previousFilePath), code);
    if (code)
    {
        error = "cannot remove " + previousFilePath + ": " + code.message();
        return false;
    }
    // Asked first: the error a missing file or folder gives is not the same on every system. What
    // cannot be asked is taken as missing, and creating the file then says why it failed.
    std::error_code unknown;
    if (fs::exists(fs::symlink_status(fs::path(filePath), unknown)))
        fs::rename(fs::path(filePath), fs::path(previousFilePath), code);
    if (code)
    {
        error = "cannot move " + filePath + " to " + previousFilePath + ": " + code.message();
        return false;
    }
    // "x": the file must not exist, so nothing planted in the meantime is opened; "b": the lines'
    // ends as written, on every system.
    file = std::fopen(filePath.c_str(), "wbx");
    if (!file)
    {
        error = "cannot create " + filePath + ": " + std::error_code(errno, std::generic_category()).message();
        return false;
    }
    written = 0;
    return !firstLine || put(linetrace::line(linetrace::kNote, firstLine()), error);
}

bool TraceFile::put(const std::string& line, std::string& error)
{
    const bool done = std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0;
    if (!done)
    {
        error = "cannot write " + filePath + ": " + std::error_code(errno, std::generic_category()).message();
        std::fclose(file);
        file = nullptr;
        return false;
    }
    written += line.size();
    return true;
}
