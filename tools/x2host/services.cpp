#include "services.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <thread>

std::string timestampNow()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // Windows' timeval holds a long, narrower than its time_t.
    const std::time_t seconds = now.tv_sec;
    tm local;
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03ld", static_cast<long>(now.tv_usec / 1000));
    return text;
}

int StderrLogger::out(const char* szLogThis)
{
    std::fprintf(stderr, "%s [plug-in] %s\n", timestampNow().c_str(), szLogThis ? szLogThis : "");
    return 0;
}

void StderrLogger::packetsRetriesFailuresChanged(const int& p, const int& r, const int& f)
{
    std::fprintf(stderr, "%s [plug-in] packets %d, retries %d, failures %d\n", timestampNow().c_str(), p, r, f);
}

void ThreadSleeper::sleep(const int& milliSecondsToSleep)
{
    if (milliSecondsToSleep > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliSecondsToSleep));
}

int SteadyTickCount::elapsed()
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

BasicStringInterface& HostString::operator=(const char* text)
{
    value = text ? text : "";
    return *this;
}

BasicStringInterface& HostString::operator+=(const char* text)
{
    value += text ? text : "";
    return *this;
}
