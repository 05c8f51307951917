/*
 * Checks runApart, which runs a callable in a process of its own with a limit in seconds and
 * returns its Finding. A normal finding must arrive unchanged, while a crash, an early exit or a
 * call that takes too long must come back as a broken finding that says what happened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "check_apart.h"

TEST(CheckApart, TheChildsFindingComesBackWhole)
{
    const Finding passed = runApart([] { return Finding(true, "result 0, \"Vie\""); }, 10);
    EXPECT_TRUE(passed.passed);
    EXPECT_FALSE(passed.broken);
    EXPECT_EQ(passed.reason, "result 0, \"Vie\"");

    const Finding failed = runApart([] { return Finding(false, "result 0"); }, 10);
    EXPECT_FALSE(failed.passed);
    EXPECT_FALSE(failed.broken);

    // The third argument marks the finding as broken, and that mark has to cross between the
    // processes too.
    const Finding broken = runApart([] { return Finding(false, "the mount moved", true); }, 10);
    EXPECT_FALSE(broken.passed);
    EXPECT_TRUE(broken.broken);
    EXPECT_EQ(broken.reason, "the mount moved");
}

TEST(CheckApart, ACrashInTheCheckIsABrokenFindingAndTheCallerGoesOn)
{
    const Finding crashed = runApart(
        []
        {
            // Run in this process, the signal would end the whole test program before the
            // expectations below.
            std::raise(SIGSEGV);
            return Finding(true, "");
        },
        10);
    EXPECT_FALSE(crashed.passed);
    EXPECT_TRUE(crashed.broken);
    EXPECT_NE(crashed.reason.find("crashed"), std::string::npos) << crashed.reason;
}

TEST(CheckApart, ACheckThatDoesNotReturnIsKilledAfterTheLimit)
{
    const auto start = std::chrono::steady_clock::now();
    const Finding hung = runApart(
        []
        {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            return Finding(true, "");
        },
        0.5);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(hung.passed);
    EXPECT_TRUE(hung.broken);
    EXPECT_EQ(hung.reason, "the call did not return within 0.5 s");
    EXPECT_GE(took, 0.5);
    EXPECT_LT(took, 20); // the check itself would sleep 30 s
}

TEST(CheckApart, AChildThatExitsWithoutAFindingIsBroken)
{
    const Finding gone = runApart(
        []
        {
            // This ends the process before any finding is handed back. The return after it is not
            // reached, but it gives the lambda its Finding return type.
            _exit(3);
            return Finding(true, "");
        },
        10);
    EXPECT_TRUE(gone.broken);
    EXPECT_EQ(gone.reason, "the check ended without a result (exit status 3)");
}
