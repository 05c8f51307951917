#include <gtest/gtest.h>

#include <string>

#include "licensedinterfaces/sberrorx.h"
#include "serial_port.h"
#include "silent_line.h"

// A plug-in's port on the silent line opens, writes, and waits in vain; it can close and open again.
TEST(SilentLine, TakesWhatIsWrittenAndNeverAnswers)
{
    SilentLine line;
    std::string error;
    ASSERT_TRUE(line.open(error)) << error;
    for (int opened = 0; opened < 2; ++opened)
    {
        PosixSerialPort port(false);
        ASSERT_EQ(port.open(line.path().c_str(), 9600), SB_OK) << port.lastError();
        // More than a pseudo-terminal holds unread: the writer is never held.
        std::string query(256 * 1024, 'Q');
        unsigned long written = 0;
        ASSERT_EQ(port.writeFile(query.data(), query.size(), written), SB_OK);
        EXPECT_EQ(written, query.size());
        EXPECT_NE(port.waitForBytesRx(1, 100), SB_OK);
        int waiting = -1;
        EXPECT_EQ(port.bytesWaitingRx(waiting), SB_OK);
        EXPECT_EQ(waiting, 0);
        port.close();
    }
}
