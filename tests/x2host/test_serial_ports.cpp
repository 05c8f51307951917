/*
 * Checks the listing of serial ports and the search for processes that hold a device open. A
 * temporary folder stands in for the device folder, with plain files and links in place of
 * devices, so the result does not depend on the computer's own ports.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "serial_ports.h"
#include "temp_folder.h"

namespace
{
// Cuts the temporary folder's name off, since it is not known in advance. A target outside the
// folder, such as the note (leads nowhere), is kept whole.
std::string listed(const std::vector<SerialPortEntry>& ports, const std::string& root)
{
    std::string text;
    for (const SerialPortEntry& port : ports)
    {
        std::string path = port.path.substr(root.size());
        std::string target = port.target.rfind(root, 0) == 0 ? port.target.substr(root.size()) : port.target;
        text += path + (target.empty() ? "" : " -> " + target) + "\n";
    }
    return text;
}

TEST(SerialPortsTest, ListsAdaptersAndTheStableNamesWithWhereTheyLead)
{
    TempFolder dev;
    // ttyS0, tty and null must not be listed. USB1 is created before USB0 to show that the result
    // is sorted.
    for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "cu.usbserial-A1", "tty", "null"})
        dev.write(name, "");
    mkdir(dev.file("serial").c_str(), 0755);
    mkdir(dev.file("serial/by-id").c_str(), 0755);
    // Relative links are resolved from by-id, so two steps up reach the device folder.
    ASSERT_EQ(symlink("../../ttyUSB0", dev.file("serial/by-id/usb-FTDI_FT232R_A1-if00-port0").c_str()), 0);
    ASSERT_EQ(symlink("../../ttyUSB9", dev.file("serial/by-id/usb-gone-if00").c_str()), 0);

    EXPECT_EQ(listed(serialPortsPresent(dev.path), dev.path),
              "/ttyUSB0\n/ttyUSB1\n/ttyACM0\n/cu.usbserial-A1\n"
              "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 -> /ttyUSB0\n"
              "/serial/by-id/usb-gone-if00 -> (leads nowhere)\n");
}

TEST(SerialPortsTest, NoFolderMeansNoPorts)
{
    EXPECT_TRUE(serialPortsPresent("/nonexistent-dev").empty());
}

TEST(SerialPortsTest, NamesTheProcessesThatHoldADeviceOpen)
{
    TempFolder folder;
    const std::string device = folder.write("device", "");
    EXPECT_TRUE(processesHolding(device).empty());

    const int fd = open(device.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string program;
    // The kernel's own name for the process is read because it may be shortened.
    std::getline(std::ifstream("/proc/self/comm"), program);
    const std::vector<PortHolder> holders = processesHolding(device);
    // Closed before the assertions, which could leave the test early.
    close(fd);

    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, getpid());
    EXPECT_EQ(holders[0].program, program);
    EXPECT_TRUE(processesHolding(folder.file("missing")).empty());
}
} // namespace
