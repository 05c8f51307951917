/*
 * Exercises the real serial port class on pseudo-terminals, so the system calls are genuine while
 * the test writes and reads the far end itself. One fixture opens the port on the slave side and
 * covers transfer, time-outs, purging, hang-up and aborting. The other leaves the slave unopened,
 * to see how opening fails when another process holds it or its mode forbids it. Bytes cross the
 * pseudo-terminal with a delay, so tests that count them wait for their arrival first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "held_device.h"
#include "licensedinterfaces/sberrorx.h"
#include "serial_port.h"
#include "temp_folder.h"

namespace
{
// A pseudo-terminal: the port opens its far end by name, the test plays the controller.
class SerialPortTest : public ::testing::Test
{
protected:
    // The slave can be opened once grantpt and unlockpt have succeeded on the master, so the order
    // is fixed. If an assertion here fails, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        controller = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(controller, 0);
        ASSERT_EQ(grantpt(controller), 0);
        ASSERT_EQ(unlockpt(controller), 0);
        // ptsname returns a buffer that a later call may overwrite; the string keeps a copy.
        name = ptsname(controller);
        ASSERT_EQ(port.open(name.c_str(), 19200, SerXInterface::B_NOPARITY, "-DTR_CONTROL 1"), SB_OK)
            << port.lastError();
    }
    void TearDown() override
    {
        // The hang-up test closes the master itself and sets it to -1, and SetUp may fail before
        // it is open.
        if (controller >= 0)
            close(controller);
    }

    void controllerSends(const std::string& bytes)
    {
        ASSERT_EQ(write(controller, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Collects until the line has been quiet for 200 ms, so a message arriving in pieces is
    // returned whole. The wait is paid on each call that ends by silence.
    std::string controllerReceives()
    {
        std::string got;
        pollfd wait = {controller, POLLIN, 0};
        while (poll(&wait, 1, 200) > 0)
        {
            char buffer[256];
            const ssize_t count = read(controller, buffer, sizeof buffer);
            // A read fails once no slave is open any more; without this exit the loop would spin,
            // as poll keeps reporting the hang-up.
            if (count <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(count));
        }
        return got;
    }
    // Returns the first count that is not zero, or 0 after 5000 tries of 2 ms. Callers compare it
    // with the full length of what they sent in one write.
    int waitingAfterSettling()
    {
        int waiting = 0;
        // The bytes are on their way through the pseudo-terminal; only a lost write takes 10 s.
        for (int tries = 0; tries < 5000 && waiting == 0; ++tries)
        {
            port.bytesWaitingRx(waiting);
            if (!waiting)
                usleep(2000);
        }
        return waiting;
    }

    int controller = -1;
    std::string name;
    PosixSerialPort port{false};
};

// The steady clock is not moved by changes to the system time, which could otherwise break the
// bounds.
double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// The command holds a byte above 0x7F and a bare newline, and the reply a carriage return: a line
// not in raw mode could translate or hold back such bytes. All 8 must arrive unchanged, and the
// reply counts 9 characters plus 2 for the line end, 11 in all.
TEST_F(SerialPortTest, BytesGoOutRawAndComeBackCounted)
{
    unsigned char command[] = {0xB1, '!', 'A', 'G', 'a', 's', ';', '\n'};
    unsigned long written = 0;
    ASSERT_EQ(port.writeFile(command, sizeof command, written), SB_OK);
    EXPECT_EQ(written, sizeof command);
    EXPECT_EQ(port.flushTx(), SB_OK);
    EXPECT_EQ(controllerReceives(), std::string(reinterpret_cast<char*>(command), sizeof command));

    controllerSends("Complete;\r\n");
    ASSERT_EQ(waitingAfterSettling(), 11);
    char reply[16] = {};
    unsigned long read = 0;
    ASSERT_EQ(port.readFile(reply, 11, read, 1000), SB_OK);
    EXPECT_EQ(read, 11u);
    EXPECT_EQ(std::string(reply, read), "Complete;\r\n");
}

// A read that times out still hands over what it got: 4 are asked for, 2 are there, and the count
// says 2. The lower bound of 0.25 s leaves slack under the 300 ms time-out; the upper one allows
// for a busy machine.
TEST_F(SerialPortTest, ReadWaitsForTheRestUntilItsTimeout)
{
    controllerSends("Ye");
    char reply[8] = {};
    unsigned long read = 0;
    double took = secondsOf([&] { EXPECT_EQ(port.readFile(reply, 4, read, 300), ERR_RXTIMEOUT); });
    EXPECT_EQ(read, 2u);
    EXPECT_GE(took, 0.25);
    EXPECT_LT(took, 10.0);

    // The timed-out read has consumed both bytes, so nothing is left to satisfy this wait.
    EXPECT_EQ(port.waitForBytesRx(1, 100), ERR_RXTIMEOUT);
    controllerSends("s;");
    EXPECT_EQ(port.waitForBytesRx(2, 1000), SB_OK);
}

TEST_F(SerialPortTest, PurgeDropsWhatWasWaiting)
{
    controllerSends("stale;");
    // The bytes must have arrived before the purge; otherwise they could turn up after it and the
    // count below would not be 0.
    ASSERT_EQ(waitingAfterSettling(), 6);
    EXPECT_EQ(port.purgeTxRx(), SB_OK);
    // Starts at -1 so that the 0 has to come from the call.
    int waiting = -1;
    EXPECT_EQ(port.bytesWaitingRx(waiting), SB_OK);
    EXPECT_EQ(waiting, 0);
}

TEST_F(SerialPortTest, OpeningAgainReplacesTheOpenLine)
{
    // The same line is already open in this object from SetUp. Its own hold on the device must not
    // be taken for that of another program.
    ASSERT_EQ(port.open(name.c_str(), 19200, SerXInterface::B_NOPARITY, "-DTR_CONTROL 1"), SB_OK);
    EXPECT_TRUE(port.isConnected());
    EXPECT_EQ(port.close(), SB_OK);
    EXPECT_FALSE(port.isConnected());
    unsigned long count = 0;
    char byte = 'x';
    // After close() the calls report the missing link, even the read, which does not wait for its
    // time-out first.
    EXPECT_EQ(port.writeFile(&byte, 1, count), ERR_COMMNOLINK);
    EXPECT_EQ(port.readFile(&byte, 1, count, 10), ERR_COMMNOLINK);
    int waiting = 0;
    EXPECT_EQ(port.bytesWaitingRx(waiting), ERR_COMMNOLINK);
}

TEST_F(SerialPortTest, AHungUpLineFailsInsteadOfWaiting)
{
    // Closing the master is what hangs up the slave. The -1 keeps TearDown from closing the number
    // a second time, when it might belong to another file.
    close(controller);
    controller = -1;
    char byte = 'x';
    unsigned long count = 0;
    // Far less than the read's own timeout, which a read that waited would take.
    double took = secondsOf([&] { EXPECT_EQ(port.readFile(&byte, 1, count, 60000), ERR_COMMNOLINK); });
    EXPECT_LT(took, 20.0);
    EXPECT_EQ(port.writeFile(&byte, 1, count), ERR_COMMNOLINK);
    EXPECT_FALSE(port.lastError().empty());
}

// An abort from another thread ends a wait far shorter than its own timeout, and every later wait
// until it is cleared; what was read before stays counted.
TEST_F(SerialPortTest, AnAbortEndsTheWaitsUntilItIsCleared)
{
    controllerSends("Ye");
    ASSERT_EQ(waitingAfterSettling(), 2);
    char reply[8] = {};
    unsigned long read = 0;
    // Before the read waits or while it does: it takes what is waiting either way, then ends.
    std::thread aborter([&] { port.abortTimeout(); });
    // The abort stays set until it is cleared, so it does not matter which thread gets there
    // first. The 60 s time-out is far above the 30 s bound, which tells an aborted wait from one
    // that ran out.
    double took = secondsOf([&] { EXPECT_EQ(port.readFile(reply, 4, read, 60000), ERR_ABORTEDPROCESS); });
    aborter.join();
    EXPECT_EQ(read, 2u);
    EXPECT_LT(took, 30.0);
    EXPECT_TRUE(port.didAbortTimeout());
    EXPECT_EQ(port.waitForBytesRx(1, 60000), ERR_ABORTEDPROCESS);

    // Clearing brings back normal waiting: the next wait ends by its own time-out, and the read
    // after it sets the count afresh to 2.
    port.setAbortTimeout(false);
    EXPECT_EQ(port.waitForBytesRx(1, 100), ERR_RXTIMEOUT);
    controllerSends("s;");
    EXPECT_EQ(port.readFile(reply, 2, read, 1000), SB_OK);
    EXPECT_EQ(std::string(reply, read), "s;");
}

// Five ways for a name to be wrong: missing, a device that is no terminal, a plain file, a folder
// and an empty name. The empty one gets its own message, because there is no name to show.
TEST(SerialPort, ANameThatOpensNoSerialLineSaysSoAndPointsToThePortsPresent)
{
    TempFolder folder;
    const std::string file = folder.write("file", "");
    for (const std::string& name :
         {std::string("/nonexistent/ttyUSB9"), std::string("/dev/null"), file, folder.path, std::string()})
    {
        PosixSerialPort port(false);
        EXPECT_EQ(port.open(name.c_str(), 19200), ERR_COMMOPENING) << name;
        EXPECT_EQ(port.lastOpenFailure(), PosixSerialPort::OpenFailure::wrongName) << name;
        EXPECT_NE(port.lastError().find(name.empty() ? "no port name" : "x2host ports lists the serial ports present"),
                  std::string::npos)
            << port.lastError();
        EXPECT_FALSE(port.isConnected());
    }
}

// A pseudo-terminal whose slave another process holds, as a program polling the mount would.
class HeldSerialPortTest : public ::testing::Test
{
protected:
    // The port is not opened here, since the tests differ in what must happen to the slave before
    // that.
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        name = ptsname(master);
    }
    void TearDown() override { close(master); }

    int master = -1;
    std::string name;
};

TEST_F(HeldSerialPortTest, IsNotOpenedAndTheHolderIsNamed)
{
    PosixSerialPort port(false);
    {
        // The holder lives until the end of this block. The same port object must then open the
        // line, and the earlier failure must be reset to none.
        HeldDevice holder(name);
        ASSERT_TRUE(holder.held);
        EXPECT_EQ(port.open(name.c_str(), 19200), ERR_COMMOPENING);
        EXPECT_EQ(port.lastOpenFailure(), PosixSerialPort::OpenFailure::held);
        EXPECT_NE(port.lastError().find(name + " is held by PID " + std::to_string(holder.pid) + " ("),
                  std::string::npos)
            << port.lastError();
        EXPECT_FALSE(port.isConnected());
    }
    EXPECT_EQ(port.open(name.c_str(), 19200), SB_OK) << port.lastError();
    EXPECT_EQ(port.lastOpenFailure(), PosixSerialPort::OpenFailure::none);
}

TEST_F(HeldSerialPortTest, APortItsModeForbidsSaysSo)
{
    // Root passes the permission check whatever the mode, so the refusal could not be provoked.
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens a port whatever its mode";
    // Takes away even the owner's rights. The user owns the slave, so the advice must speak of the
    // mode and not of a group.
    ASSERT_EQ(chmod(name.c_str(), 0), 0);
    PosixSerialPort port(false);
    EXPECT_EQ(port.open(name.c_str(), 19200), ERR_COMMOPENING);
    EXPECT_EQ(port.lastOpenFailure(), PosixSerialPort::OpenFailure::permission);
    EXPECT_NE(port.lastError().find("you own it, but its mode c--------- forbids you to read and write it"),
              std::string::npos)
        << port.lastError();
}
