/*
 * Small services the host lends to a plug-in: stamped log lines on standard error, sleeping,
 * elapsed milliseconds, and a string that takes a null pointer as empty text.
 */
#include "services.h"

#include <cstdio>
#include <thread>

#include "controller/line_trace.h"

std::string timestampNow()
{
    return linetrace::timestamp();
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
    // Zero or a negative time returns at once.
    if (milliSecondsToSleep > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliSecondsToSleep));
}

int SteadyTickCount::elapsed()
{
    // The steady clock ignores changes of the system time; an int holds about 24 days of
    // milliseconds.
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
