/*
 * Checks how serial ports are found, described and explained when they cannot be used. Listing
 * runs on a fake root of plain files and links, so the result does not depend on the machine's own
 * ports. The report tests feed ready-made entries to the text that marks the plug-in's port. The
 * rest asks why a name is no serial line, which processes hold a device, and what permission
 * advice follows from an access record; these use temporary files, real devices and
 * pseudo-terminals.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <optional>
#include <stdlib.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "held_device.h"
#include "serial_ports.h"
#include "temp_folder.h"

namespace
{
// Searching backwards from position 0 can match at the start alone, so a root that appears further
// inside a path is left in place.
std::string withoutRoot(const std::string& path, const std::string& root)
{
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

// Removes the temporary root from both paths, so the expected text can be written as if the fake
// files were the real /dev. The order of the entries is kept and is part of what is compared.
std::string listed(const std::vector<SerialPortEntry>& ports, const std::string& root)
{
    std::string text;
    for (const SerialPortEntry& port : ports)
        text += std::string(portKindName(port.kind)) + " " + withoutRoot(port.path, root) +
                (port.target.empty() ? "" : " -> " + withoutRoot(port.target, root)) + "\n";
    return text;
}

// A fake root with /dev and the part of /sys that says which built-in ports have a UART.
struct FakeRoot
{
    FakeRoot()
    {
        // mkdir creates one level at a time, so parents stand before their children in this list.
        for (const char* folder : {"dev", "dev/serial", "dev/serial/by-id", "sys", "sys/class", "sys/class/tty"})
            mkdir(root.file(folder).c_str(), 0755);
    }
    // An empty plain file stands in for the device, as making a real device node needs root. The
    // listing therefore has to go by name and cannot insist on a character device.
    void device(const std::string& name) const { root.write("dev/" + name, ""); }
    void link(const std::string& name, const std::string& target) const
    {
        // The target is stored as given and need not exist, which allows dangling links. A
        // relative one is resolved from the link's own folder.
        EXPECT_EQ(symlink(target.c_str(), root.file("dev/" + name).c_str()), 0) << name;
    }
    // A ttyS slot as the kernel shows it: with or without a device behind it, and of what UART type.
    void builtIn(const std::string& name, bool withDevice, const char* type) const
    {
        // The node in /dev is made in each case; what varies is the evidence in sysfs for a UART
        // behind it.
        device(name);
        const std::string folder = "sys/class/tty/" + name;
        mkdir(root.file(folder).c_str(), 0755);
        if (withDevice)
            mkdir(root.file(folder + "/device").c_str(), 0755);
        // A null type leaves the file out altogether, which is different from a type of 0.
        if (type)
            root.write(folder + "/type", type);
    }

    TempFolder root;
};

// Names are sorted by number within a kind, so ttyUSB2 comes before ttyUSB10, where plain text
// order would put it after. Of the five ttyS slots just ttyS0 has both a device and a type other
// than 0, so it alone is listed. ttyAMA0 needs no such proof and appears without a sysfs entry.
// The consoles tty and tty0 and the null device are left out.
TEST(SerialPortsTest, ListsWhatAControllerMayBePluggedIntoByKindAndInNumericOrder)
{
    FakeRoot fake;
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyAMA0", "cu.usbserial-A1", "tty", "tty0", "null"})
        fake.device(name);
    fake.builtIn("ttyS0", true, "4\n");
    fake.builtIn("ttyS1", true, "0\n"); // a slot the kernel keeps without a UART, as PCs have 32
    fake.builtIn("ttyS2", false, "4\n");
    fake.builtIn("ttyS3", true, nullptr);
    fake.device("ttyS4"); // not in sysfs at all
    fake.link("serial0", "ttyAMA0");
    // From dev/serial/by-id two steps up lead to dev, so this reaches the existing ttyUSB2. The
    // next link has the same shape but its ttyUSB9 was never made; it is still listed, with a note
    // in place of the target.
    fake.link("serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB2");
    fake.link("serial/by-id/usb-gone-if00", "../../ttyUSB9");

    EXPECT_EQ(listed(serialPortsPresent(fake.root.path), fake.root.path),
              "USB adapter /dev/ttyUSB2\n"
              "USB adapter /dev/ttyUSB10\n"
              "USB CDC /dev/ttyACM0\n"
              "by-id link /dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 -> /dev/ttyUSB2\n"
              "by-id link /dev/serial/by-id/usb-gone-if00 -> (leads nowhere)\n"
              "built-in /dev/ttyS0\n"
              "built-in /dev/ttyAMA0\n"
              "alias /dev/serial0 -> /dev/ttyAMA0\n"
              "cu device /dev/cu.usbserial-A1\n");
}

// A missing /dev gives an empty list and no error, so callers need not check for the folder first.
TEST(SerialPortsTest, NoFolderMeansNoPorts)
{
    EXPECT_TRUE(serialPortsPresent("/nonexistent-root").empty());
}

struct PortsReportCase
{
    const char* name;
    std::vector<SerialPortEntry> present;
    // Without a value the plug-in takes no port, and the report then has no sentence about one.
    std::optional<std::string> pluginPort;
    // The device the name finally leads to, equal to the name if it is no link. Empty means that
    // the port is not present.
    std::string pluginPortDevice;
    // Without the closing tip, which the test appends because it ends the report in each of these
    // cases.
    std::string expected;
};

class PortsReportTest : public ::testing::TestWithParam<PortsReportCase>
{
};

const char kTip[] = "give TheSkyX the /dev/serial/by-id/ name of the controller's adapter: it stays the same when "
                    "the adapter is plugged in again or into another socket\n";
const char kNone[] = "no serial port found (USB: /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*; built-in: "
                     "/dev/ttyS* with a UART, /dev/ttyAMA*, /dev/serial0; macOS: /dev/cu.*)\n";
// The first two entries are the same adapter under two names, so a report must be able to mark
// both for one plug-in port.
const std::vector<SerialPortEntry> kAdapterAndPort = {
    {"/dev/ttyUSB0", "", PortKind::usbAdapter},
    {"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/ttyUSB0", PortKind::byIdLink},
    {"/dev/ttyS0", "", PortKind::builtIn}};

TEST_P(PortsReportTest, MarksThePluginsPortAndSaysWhereItLeads)
{
    const PortsReportCase& report = GetParam();
    EXPECT_EQ(portsReport(report.present, report.pluginPort, report.pluginPortDevice), report.expected + kTip);
}

// In TheByIdNameMarksItAndItsDevice the plug-in's name matches the second entry and its device the
// first, so both get a star while ttyS0 does not. A link to /dev/pts/4 matches no entry: nothing
// is starred, but the last line still tells where it leads. With an empty list the note on what
// was searched for takes the place of the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortsReportTest,
    ::testing::Values(
        PortsReportCase{"NothingPresentAndThePluginsDefaultMissing",
                        {},
                        "/dev/ttyUSB0",
                        "",
                        std::string(kNone) + "the plug-in opens /dev/ttyUSB0 (not present)\n"},
        PortsReportCase{"TheByIdNameMarksItAndItsDevice", kAdapterAndPort, "/dev/serial/by-id/usb-FTDI-if00-port0",
                        "/dev/ttyUSB0",
                        "* USB adapter  /dev/ttyUSB0\n"
                        "* by-id link   /dev/serial/by-id/usb-FTDI-if00-port0 -> /dev/ttyUSB0\n"
                        "  built-in     /dev/ttyS0\n"
                        "the plug-in opens /dev/serial/by-id/usb-FTDI-if00-port0 -> /dev/ttyUSB0 (marked *)\n"},
        PortsReportCase{"ALinkToAPseudoTerminal", kAdapterAndPort, "/tmp/line", "/dev/pts/4",
                        "  USB adapter  /dev/ttyUSB0\n"
                        "  by-id link   /dev/serial/by-id/usb-FTDI-if00-port0 -> /dev/ttyUSB0\n"
                        "  built-in     /dev/ttyS0\n"
                        "the plug-in opens /tmp/line -> /dev/pts/4 (not among the serial ports listed)\n"},
        PortsReportCase{"APluginThatTakesNoPort", kAdapterAndPort, std::nullopt, "",
                        "  USB adapter  /dev/ttyUSB0\n"
                        "  by-id link   /dev/serial/by-id/usb-FTDI-if00-port0 -> /dev/ttyUSB0\n"
                        "  built-in     /dev/ttyS0\n"}),
    [](const ::testing::TestParamInfo<PortsReportCase>& info) { return std::string(info.param.name); });

// The kernel files character devices in sysfs by major and minor number, and /dev/null is 1:3. The
// real device is looked up in a fake sysfs, and its class is the last part of the subsystem link's
// target.
TEST(SerialPortsTest, SaysWithoutOpeningItWhatIsNoSerialLine)
{
    TempFolder sys;
    mkdir(sys.file("dev").c_str(), 0755);
    mkdir(sys.file("dev/char").c_str(), 0755);
    mkdir(sys.file("dev/char/1:3").c_str(), 0755);
    // Three steps up from dev/char/1:3 is the fake root, so the link resolves to class/mem created
    // below. It may be made before its target exists.
    ASSERT_EQ(symlink("../../../class/mem", sys.file("dev/char/1:3/subsystem").c_str()), 0);
    mkdir(sys.file("class").c_str(), 0755);
    mkdir(sys.file("class/mem").c_str(), 0755);
    const std::string file = sys.write("file", "");

    EXPECT_EQ(whyNoSerialLine("/dev/null", sys.path), "it is a device of the kernel's class mem");
    EXPECT_EQ(whyNoSerialLine(file, sys.path), "it is no device");
    EXPECT_EQ(whyNoSerialLine(sys.path, sys.path), "it is a folder");
    // An empty answer means that there is no objection known, not that the name is a serial line.
    // A missing file is left for the open itself to report.
    EXPECT_EQ(whyNoSerialLine(sys.file("missing"), sys.path), "");
    // A character device the fake sysfs does not file under any class may be a serial line.
    EXPECT_EQ(whyNoSerialLine("/dev/zero", sys.path), "");
}

// The test process is its own holder: none before the open, exactly one after it.
TEST(SerialPortsTest, NamesTheProcessesThatHoldADeviceOpen)
{
    TempFolder folder;
    const std::string device = folder.write("device", "");
    EXPECT_TRUE(processesHolding(device).empty());

    const int fd = open(device.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string program;
    // The expected name is read from the kernel, which cuts it to 15 characters; a name written
    // out here could be longer than that.
    std::getline(std::ifstream("/proc/self/comm"), program);
    const std::vector<PortHolder> holders = processesHolding(device);
    // Closed before the assertions, so a failing one cannot leave the file open.
    close(fd);

    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, getpid());
    EXPECT_EQ(holders[0].program, program);
    EXPECT_TRUE(processesHolding(folder.file("missing")).empty());
}

// Another program that opened a pseudo-terminal's slave uses the line; one that holds its master
// too is the line's other end, as the simulator is.
TEST(SerialPortsTest, AnotherProgramOnTheLineIsNamedAndTheLinesOtherEndIsNot)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    // This process holds both ends throughout. It must not show up in the results, which are about
    // other processes.
    const int own = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(own, 0);
    {
        // Given the master as well, this process counts as the far end of the line and is left
        // out.
        HeldDevice otherEnd(slave, master);
        ASSERT_TRUE(otherEnd.held);
        EXPECT_TRUE(otherProcessesUsing(slave).empty()) << holdersText(otherProcessesUsing(slave));

        // Holds the slave and no master, so it is the one to be named while the first holder is
        // still running and still ignored.
        HeldDevice poller(slave);
        ASSERT_TRUE(poller.held);
        const std::vector<PortHolder> others = otherProcessesUsing(slave);
        ASSERT_EQ(others.size(), 1u) << holdersText(others);
        EXPECT_EQ(others[0].pid, poller.pid);
        // The program's name is taken from the result, so this checks the form of the text and the
        // PID.
        EXPECT_EQ(holdersText(others), "PID " + std::to_string(poller.pid) + " (" + others[0].program + ")");
    }
    close(own);
    close(master);
}

struct PermissionCase
{
    const char* name;
    DeviceAccess access;
    const char* advice;
};

class PermissionAdviceTest : public ::testing::TestWithParam<PermissionCase>
{
};

// Builds an access record by hand, so every combination can be tried without changing users or
// groups. inGroup is what the running login has and listedInGroup what the group's list says; they
// part when someone was added after logging in.
DeviceAccess access(bool root, bool owner, bool inGroup, bool listedInGroup, unsigned permissions,
                    const char* group = "dialout")
{
    DeviceAccess made;
    made.root = root;
    made.owner = owner;
    made.inGroup = inGroup;
    made.listedInGroup = listedInGroup;
    made.group = group;
    // The character device bit is what puts the c in front of the mode text, as in crw-------.
    made.mode = S_IFCHR | permissions;
    return made;
}

// The advice is compared whole, commands included, because users will copy them into a shell.
TEST_P(PermissionAdviceTest, SaysWhichOfGroupModeAndLoginStandsInTheWay)
{
    EXPECT_EQ(permissionAdvice("/dev/ttyUSB0", GetParam().access), GetParam().advice);
}

// With 0660 the group has its rights and joining it is enough; with 0600 it has none, so the
// advice must cover both steps. Owner with 0060 is told about the owner's bits, since the system
// applies those alone to an owner, even where the group's would allow access. The group root is
// not one to join, so another is suggested. For root neither mode nor group can be the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionAdviceTest,
    ::testing::Values(
        PermissionCase{"NotInTheGroup", access(false, false, false, false, 0660),
                       "it belongs to the group dialout, which you are not in: sudo usermod -aG dialout $USER, then "
                       "log in again"},
        PermissionCase{"AddedToTheGroupAfterLoggingIn", access(false, false, false, true, 0660),
                       "you were added to its group dialout after this login began: log in again"},
        PermissionCase{"InTheGroupButModeZero", access(false, false, true, true, 0),
                       "you are in its group dialout, but its mode c--------- forbids the group to read and write "
                       "it: sudo chmod g+rw /dev/ttyUSB0 (until it is plugged in again; a udev rule makes it last)"},
        PermissionCase{"NeitherGroupNorMode", access(false, false, false, false, 0600),
                       "its mode crw------- forbids its group dialout to read and write it, so joining the group is "
                       "not enough: sudo chmod g+rw /dev/ttyUSB0 (until it is plugged in again; a udev rule makes it "
                       "last), and join dialout"},
        PermissionCase{"GroupRoot", access(false, false, false, false, 0600, "root"),
                       "its group is root (mode crw-------), which no user should join: give the port to the group "
                       "dialout (sudo chgrp dialout /dev/ttyUSB0; sudo chmod g+rw /dev/ttyUSB0; a udev rule makes it "
                       "last) and join that"},
        PermissionCase{"OwnerWithoutRights", access(false, true, false, false, 0060),
                       "you own it, but its mode c---rw---- forbids you to read and write it: sudo chmod u+rw "
                       "/dev/ttyUSB0"},
        PermissionCase{"Root", access(true, false, false, false, 0),
                       "x2host runs as root, so neither the port's mode (c---------) nor its group is the reason; a "
                       "security module (AppArmor, SELinux) or the device's driver refuses it"}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

// The process made the file, so it is both its owner and in its group. 0640 reads as rw- for the
// owner, r-- for the group and nothing for others, with a leading dash because it is a plain file.
TEST(SerialPortsTest, ReadsWhoMayOpenADevice)
{
    TempFolder folder;
    const std::string file = folder.write("device", "");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    DeviceAccess read;
    ASSERT_TRUE(deviceAccess(file, read));
    EXPECT_TRUE(read.owner);
    EXPECT_TRUE(read.inGroup);
    EXPECT_EQ(read.root, geteuid() == 0);
    EXPECT_EQ(modeText(read.mode), "-rw-r-----");
    // A file that cannot be examined is reported by the return value; the record must not be used
    // then.
    EXPECT_FALSE(deviceAccess(folder.file("missing"), read));
}
} // namespace
