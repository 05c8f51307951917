#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "live_host.h"
#include "licensedinterfaces/sberrorx.h"
#include "services.h"

namespace
{
// What one host thread saw: how many calls it made and what was not as expected.
struct ThreadReport
{
    long calls = 0;
    std::vector<std::string> surprises;

    void expect(bool ok, const std::string& what)
    {
        ++calls;
        if (!ok && surprises.size() < 10)
            surprises.push_back(what);
    }
};

using HostThread = std::function<void(ThreadReport&, int round)>;

// However slow the machine: the threads stop trying to get there after this, and the test fails.
constexpr auto kLongestRun = std::chrono::seconds(100);
// Between the rounds of a host thread, as a host polls.
constexpr auto kPause = std::chrono::milliseconds(1);

// Runs each body in a thread of its own, round after round (at least one), for the given time
// and then until what the test needs has happened. A thread that has not come back well after
// that is a hang: the process ends, a join would wait forever.
std::vector<ThreadReport> runTogether(
    const std::vector<HostThread>& bodies, double seconds, const std::function<bool()>& enough = [] { return true; })
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    const auto giveUp = start + kLongestRun;
    std::vector<std::future<ThreadReport>> running;
    for (const HostThread& body : bodies)
        running.push_back(std::async(std::launch::async,
                                     [&body, &enough, end, giveUp]
                                     {
                                         ThreadReport report;
                                         int round = 0;
                                         do
                                         {
                                             body(report, round++);
                                             // A thread that takes the lock again at once would
                                             // keep the others from it for seconds.
                                             std::this_thread::sleep_for(kPause);
                                         } while ((Clock::now() < end || !enough()) && Clock::now() < giveUp);
                                         return report;
                                     }));
    std::vector<ThreadReport> reports;
    for (std::size_t i = 0; i < running.size(); ++i)
    {
        if (running[i].wait_until(giveUp + std::chrono::seconds(30)) != std::future_status::ready)
        {
            std::fprintf(stderr, "host thread %zu did not return: a call hangs\n", i);
            std::_Exit(3);
        }
        reports.push_back(running[i].get());
    }
    return reports;
}

std::string code(int result)
{
    return std::to_string(result);
}

class ConcurrencyTest : public LiveTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startController({"--aligned", "yes", "--slew-rate", "40", "--position", "5", "10"}));
        ASSERT_NO_FATAL_FAILURE(createDriver());
    }

    // The lock is free and every lock had its unlock.
    void expectLockReleased()
    {
        EXPECT_FALSE(live.mutex->isHeld());
        EXPECT_EQ(live.mutex->depth(), 0);
        EXPECT_EQ(live.mutex->lockCount(), live.mutex->unlockCount());
        EXPECT_TRUE(live.mutex->violations().empty());
    }

    // Every command written reached the controller as one whole command.
    void expectEveryCommandWhole(long writtenBefore, double receivedBefore)
    {
        const std::string state = settledStatus();
        EXPECT_EQ(statusNumber(state, "framingErrors"), 0) << statusField(state, "lastFramingErrors");
        EXPECT_EQ(statusNumber(state, "pendingBytes"), 0);
        EXPECT_EQ(statusNumber(state, "commandsReceived") - receivedBefore,
                  static_cast<double>(live.port->written - writtenBefore));
    }
};

void expectNoSurprises(const std::vector<ThreadReport>& reports, const std::vector<const char*>& names)
{
    for (std::size_t i = 0; i < reports.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        testing::Test::RecordProperty(std::string("calls ") + names[i], std::to_string(reports[i].calls));
        EXPECT_GT(reports[i].calls, 0);
        for (const std::string& surprise : reports[i].surprises)
            ADD_FAILURE() << surprise;
    }
}
} // namespace

// Host threads polling, slewing, tracking, moving, reading park state and running the dialog at once.
TEST_F(ConcurrencyTest, EveryCallReturnsItsOwnAnswerAndEveryCommandReachesTheLineWhole)
{
    ASSERT_EQ(link(), 0);
    const long writtenBefore = live.port->written;
    const double receivedBefore = statusNumber(settledStatus(), "commandsReceived");
    MountDriverInterface& mount = live.driver();
    std::atomic<bool> polledPastTheGate{false};
    std::atomic<int> refusedMoves{0};

    const std::vector<const char*> names = {"position",   "goto",   "tracking", "open loop",
                                            "park state", "dialog", "isLinked"};
    const std::vector<HostThread> bodies = {
        [&](ThreadReport& report, int)
        {
            double ra = -1, dec = -100;
            const int result = mount.raDec(ra, dec);
            // A reply that belonged to another command would not read as a position.
            report.expect(result == 0 && ra >= 0 && ra < 24 && dec >= -90 && dec <= 90,
                          "raDec " + code(result) + " " + std::to_string(ra) + " " + std::to_string(dec));
        },
        // A goto, then its polling: the first 2 s answer without asking, later polls ask. The next
        // goto waits for a poll that asked, however long the other threads keep the lock.
        [&, lastGoto = Clock::time_point(), askedSinceGoto = true](ThreadReport& report, int round) mutable
        {
            if (askedSinceGoto)
            {
                const int started = live.slewTo->startSlewTo(4 + (round % 3) * 0.5, 5 + round % 7);
                report.expect(started == 0, "startSlewTo " + code(started));
                lastGoto = Clock::now();
                askedSinceGoto = false;
                return;
            }
            const bool asks = secondsSince(lastGoto) > 2.1;
            bool complete = false;
            const int polled = live.slewTo->isCompleteSlewTo(complete);
            report.expect(polled == 0, "isCompleteSlewTo " + code(polled));
            report.expect(live.slewTo->endSlewTo() == 0, "endSlewTo");
            askedSinceGoto = asks;
            polledPastTheGate = polledPastTheGate || asks;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        },
        [&](ThreadReport& report, int round)
        {
            TrackingRatesInterface& tracking = *live.trackingRates;
            int result = round % 3 == 0   ? tracking.setTrackingRates(true, false, 0.01, -0.02)
                         : round % 3 == 1 ? tracking.siderealTrackingOn()
                                          : tracking.trackingOff();
            report.expect(result == 0, "set tracking " + code(result));
            bool on = false;
            double raRate = 99, decRate = 99;
            result = tracking.trackingRates(on, raRate, decRate);
            // Offsets are read as numbers: any other reply would fail the call.
            report.expect(result == 0 && raRate != 99 && decRate != 99, "trackingRates " + code(result));
        },
        [&](ThreadReport& report, int round)
        {
            OpenLoopMoveInterface& move = *live.openLoopMove;
            const double refusalsBefore = statusNumber(status(), "errorReplies");
            const int started =
                move.startOpenLoopMove(static_cast<MountDriverInterface::MoveDir>(round % 4), round % 5);
            // The controller refuses a move while the other thread's goto runs: that start fails.
            const bool refused = started == 206 && statusNumber(status(), "errorReplies") > refusalsBefore;
            refusedMoves += refused;
            report.expect(started == 0 || refused, "startOpenLoopMove " + code(started));
            report.expect(move.rateIndexOpenLoopMove() >= 0 && move.rateIndexOpenLoopMove() < 5, "rate index");
            const int stopped = move.endOpenLoopMove();
            report.expect(stopped == 0, "endOpenLoopMove " + code(stopped));
        },
        [&](ThreadReport& report, int)
        {
            report.expect(!live.parkInterface->isParked(), "isParked");
            bool complete = true;
            const int result = live.parkInterface->isCompletePark(complete);
            report.expect(result == 0 && !complete, "isCompletePark " + code(result));
            double east = 1, west = 1;
            report.expect(live.equatorial->gemLimits(east, west) == 0 && east == 0 && west == 0, "gemLimits");
            report.expect(live.syncMount->isSynced(), "isSynced");
            HostString model;
            mount.deviceInfoModel(model);
            report.expect(model.str() == "VORK-SIM", "deviceInfoModel \"" + model.str() + "\"");
        },
        [&](ThreadReport& report, int)
        {
            live.facade->setNextDialogEvents({"on_timer", "pushButton_2", "pushButton_3", "on_timer"});
            const int result = live.settingsDialog->execModalSettingsDialog();
            const UiControl* siteName = live.facade->lastDialog()->control("siteName");
            report.expect(result == 0 && siteName && siteName->text == "Greenwich",
                          "execModalSettingsDialog " + code(result));
        },
        [&](ThreadReport& report, int)
        {
            report.expect(mount.isLinked(), "isLinked");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
    };
    // On until the goto thread has polled past the first 2 s and two threads have met at the lock,
    // however long a busy machine takes for that.
    const std::vector<ThreadReport> reports =
        runTogether(bodies, 3.0, [&] { return polledPastTheGate && live.mutex->waits > 0; });

    expectNoSurprises(reports, names);
    RecordProperty("lock waits", std::to_string(live.mutex->waits));
    EXPECT_GT(live.mutex->waits, 0) << "the threads never met at the lock";
    expectLockReleased();
    expectEveryCommandWhole(writtenBefore, receivedBefore);
    EXPECT_GT(statusNumber(status(), "GGgr"), 0);
    // Each refused move, and nothing else, is logged.
    EXPECT_EQ(live.logger->lines(), std::vector<std::string>(refusedMoves, "startOpenLoopMove ERROR"));
}

// A link that takes seconds holds the lock all along; isLinked and the calls that check the
// link first answer meanwhile, the calls that wait for the lock go on once it is up.
TEST_F(ConcurrencyTest, IsLinkedAnswersWithoutTheLockWhileALinkIsBeingEstablished)
{
    control("fault silent-for !TGlf;");
    control("fault silent-for !TGdf;");
    MountDriverInterface& mount = live.driver();
    auto linking = std::async(std::launch::async, [&] { return mount.establishLink(); });

    // Only this thread and the link's use the lock: a wait counted during one of its calls is that call's.
    double longestIsLinked = 0, longestRefusal = 0;
    int refusals = 0, isLinkedWaits = 0, refusalWaits = 0;
    bool sawLinkedWhileLockHeld = false;
    while (linking.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
    {
        int waitsBefore = live.mutex->waits;
        auto start = Clock::now();
        const bool linked = mount.isLinked();
        longestIsLinked = std::max(longestIsLinked, secondsSince(start));
        isLinkedWaits += live.mutex->waits - waitsBefore;
        if (linked && live.mutex->isHeld())
            sawLinkedWhileLockHeld = true;
        double ra = 0, dec = 0;
        waitsBefore = live.mutex->waits;
        start = Clock::now();
        const int result = mount.raDec(ra, dec);
        // Until establishLink returns, the link check refuses without waiting for the lock.
        if (result == ERR_NOLINK)
        {
            ++refusals;
            longestRefusal = std::max(longestRefusal, secondsSince(start));
            refusalWaits += live.mutex->waits - waitsBefore;
        }
        else
            EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(linking.get(), 0);
    EXPECT_TRUE(sawLinkedWhileLockHeld);
    EXPECT_GT(refusals, 0);
    EXPECT_EQ(isLinkedWaits, 0);
    EXPECT_EQ(refusalWaits, 0);
    RecordProperty("longest isLinked, s", std::to_string(longestIsLinked));
    RecordProperty("longest refusal, s", std::to_string(longestRefusal));
    // A call that does not check the link waits for the lock and goes on once the link is up.
    EXPECT_EQ(live.openLoopMove->rateCountOpenLoopMove(), 5);
    double ra = 0, dec = 0;
    EXPECT_EQ(mount.raDec(ra, dec), 0);
    EXPECT_NEAR(ra, 5, 0.01);
    expectLockReleased();
}

// Unlinking and relinking under running host threads: each call still returns, with its answer,
// "not linked", or a failure of the closed line; nothing stays locked and the next link works.
TEST_F(ConcurrencyTest, UnlinkAndRelinkUnderPollingThreadsLeaveNothingHeld)
{
    ASSERT_EQ(link(), 0);
    MountDriverInterface& mount = live.driver();
    // As a host polls; refused calls would otherwise spin.
    const auto pollInterval = std::chrono::milliseconds(2);
    auto acceptable = [](int result) { return result == 0 || result == ERR_NOLINK || result == ERR_CMDFAILED; };
    const std::vector<const char*> names = {"position", "tracking", "park state", "unlink and relink"};
    const std::vector<HostThread> bodies = {
        [&](ThreadReport& report, int)
        {
            double ra = 0, dec = 0;
            const int result = mount.raDec(ra, dec);
            report.expect(acceptable(result), "raDec " + code(result));
            std::this_thread::sleep_for(pollInterval);
        },
        [&](ThreadReport& report, int)
        {
            bool on = false;
            double raRate = 0, decRate = 0;
            const int result = live.trackingRates->trackingRates(on, raRate, decRate);
            report.expect(acceptable(result), "trackingRates " + code(result));
            std::this_thread::sleep_for(pollInterval);
        },
        [&](ThreadReport& report, int)
        {
            live.parkInterface->isParked();
            bool complete = false;
            const int result = live.unparkInterface->isCompleteUnpark(complete);
            report.expect(acceptable(result), "isCompleteUnpark " + code(result));
            std::this_thread::sleep_for(pollInterval);
        },
        [&](ThreadReport& report, int)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            report.expect(mount.terminateLink() == 0, "terminateLink");
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const int linked = mount.establishLink();
            report.expect(linked == 0, "establishLink " + code(linked));
        },
    };
    const std::vector<ThreadReport> reports = runTogether(bodies, 2.5);

    expectNoSurprises(reports, names);
    expectLockReleased();
    ASSERT_TRUE(mount.isLinked());
    double ra = 0, dec = 0;
    EXPECT_EQ(mount.raDec(ra, dec), 0);
    EXPECT_NEAR(dec, 10, 0.01);
    const std::string state = settledStatus();
    EXPECT_EQ(statusNumber(state, "framingErrors"), 0) << statusField(state, "lastFramingErrors");
}
