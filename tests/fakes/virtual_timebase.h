#ifndef VORK_TESTS_FAKES_VIRTUAL_TIMEBASE_H
#define VORK_TESTS_FAKES_VIRTUAL_TIMEBASE_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "controller/vork.h"

// A time for the controller object that passes only when the driver sleeps or
// the test advances it, so that waits of seconds take no real time. Several
// threads may share one; a sleep yields, so that they still take turns.
class VirtualTimebase final : public VORK::Timebase
{
public:
    using Clock = VORK::Clock;

    // A time only one thread uses need not yield: on a busy machine a yield may give the core away.
    enum class Users
    {
        SeveralThreads,
        OneThread
    };

    explicit VirtualTimebase(Users users = Users::SeveralThreads) : yieldOnSleep(users == Users::SeveralThreads) {}

    Clock::time_point now() override { return start + elapsed(); }

    void sleepFor(std::chrono::milliseconds duration) override
    {
        advance(duration);
        if (yieldOnSleep)
            std::this_thread::yield();
    }

    // A byte's time on the line: ten bits at the driver's 19200 baud.
    static constexpr std::chrono::microseconds kByteTime{521};

    // Lets time pass without the driver sleeping, e.g. between two host calls.
    void advance(Clock::duration duration) { ticks.fetch_add(duration.count()); }

    // Lets the time pass that the line takes to carry this many bytes.
    void carryBytes(std::size_t count) { advance(static_cast<Clock::rep>(count) * kByteTime); }

    Clock::duration elapsed() const { return Clock::duration(ticks.load()); }

    // Virtual seconds since a time read from this timebase.
    double secondsSince(Clock::time_point earlier) { return std::chrono::duration<double>(now() - earlier).count(); }

private:
    const bool yieldOnSleep;
    const Clock::time_point start = Clock::now();
    std::atomic<Clock::rep> ticks{0};
};

#endif
