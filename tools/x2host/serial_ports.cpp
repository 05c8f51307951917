/*
 * Finds serial ports from the entries under /dev and /sys, tells which processes have one open by
 * walking /proc, and words the advice for a refused open. No serial line is opened for this: the
 * facts come from stat, link targets and the kernel's text files, and a folder that cannot be read
 * counts as empty. Both holder queries filter one shared scan, usesOf. deviceAccess gathers the
 * facts from which permissionAdvice picks its text, so it has to succeed first.
 */
#include "serial_ports.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

namespace
{
// Names with the same stem in the order of their number: ttyUSB2 before ttyUSB10, PID 99 before 100.
bool numericallyBefore(const std::string& a, const std::string& b)
{
    auto key = [](const std::string& name)
    {
        // For a name of digits alone find_last_not_of gives npos, and npos + 1 wraps to 0: the
        // stem is empty and the whole name is the number. "ttyUSB10" gives the key ("ttyUSB", 10,
        // "ttyUSB10"); the full name at the end settles ties such as tty1 and tty01.
        const std::size_t stem = name.find_last_not_of("0123456789") + 1;
        return std::make_tuple(name.substr(0, stem), std::strtoull(name.c_str() + stem, nullptr, 10), name);
    };
    return key(a) < key(b);
}

// A folder that is missing or may not be read gives an empty list, so callers need no check of
// their own. readdir promises no order, hence the sort.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(directory))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(directory);
    }
    std::sort(names.begin(), names.end(), numericallyBefore);
    return names;
}

// realpath needs the whole path to exist, so a dangling link gives an empty string, which callers
// take as "leads nowhere".
std::string resolved(const std::string& path)
{
    char target[PATH_MAX];
    return realpath(path.c_str(), target) ? target : "";
}

bool exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The kernel's type of a serial_core port; 0 is PORT_UNKNOWN, a slot without a UART.
bool hasUart(const std::string& ttyClassFolder, const std::string& name)
{
    const std::string folder = ttyClassFolder + "/" + name;
    std::ifstream type(folder + "/type");
    int code = 0;
    // A type file that is missing or holds no number fails the extraction and counts as no UART.
    return exists(folder + "/device") && (type >> code) && code != 0;
}

std::string linkTarget(const std::string& path)
{
    const std::string target = resolved(path);
    return target.empty() ? "(leads nowhere)" : target;
}

std::string readLink(const std::string& path)
{
    char target[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. Unlike
    // resolved, this reads one link as it stands, which suits /proc descriptors whose target need
    // not be a path, such as a socket.
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

// The index of the pseudo-terminal whose master this descriptor is, or -1.
int ptyMasterIndex(const std::string& processFolder, const std::string& fd, const std::string& target)
{
    // Every master opened through ptmx shows the same link target, so the target alone cannot tell
    // which terminal it belongs to; the index stands in the descriptor's fdinfo.
    if (target != "/dev/ptmx" && target != "/dev/pts/ptmx")
        return -1;
    std::ifstream info(processFolder + "/fdinfo/" + fd);
    for (std::string line; std::getline(info, line);)
        if (startsWith(line, "tty-index:"))
            return std::atoi(line.c_str() + 10);
    return -1;
}

struct Use
{
    PortHolder holder;
    bool holdsPtyMaster;
};

std::vector<Use> usesOf(const std::string& device, const std::string& procFolder)
{
    std::vector<Use> uses;
    // Descriptor links name the device itself, so a by-id link must be resolved before it can
    // match /dev/ttyUSB0. An unresolved name has to end here: readLink also answers empty on
    // failure, and every unreadable descriptor would match.
    const std::string wanted = resolved(device);
    if (wanted.empty())
        return uses;
    // The prefix has 9 characters, so "/dev/pts/3" gives 3; -1 spares other devices the search for
    // a master.
    const int ptyIndex = startsWith(wanted, "/dev/pts/") ? std::atoi(wanted.c_str() + 9) : -1;
    for (const std::string& name : namesIn(procFolder))
    {
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string processFolder = procFolder + "/" + name;
        bool holds = false, holdsMaster = false;
        for (const std::string& fd : namesIn(processFolder + "/fd"))
        {
            const std::string target = readLink(processFolder + "/fd/" + fd);
            // Both flags gather over all descriptors, because one process may hold the slave on
            // one and the master on another. Holding the master alone does not make a process a
            // user of the device.
            holds = holds || target == wanted;
            holdsMaster = holdsMaster || (ptyIndex >= 0 && ptyMasterIndex(processFolder, fd, target) == ptyIndex);
        }
        if (!holds)
            continue;
        std::string program;
        std::ifstream comm(processFolder + "/comm");
        // The name is read for holders alone; it stays empty when the process has ended in the
        // meantime.
        std::getline(comm, program);
        uses.push_back({{std::atoi(name.c_str()), program}, holdsMaster});
    }
    return uses;
}

bool canReadAndWrite(unsigned modeBits)
{
    // Read is 4 and write is 2, and the caller shifts the wanted class down to the lowest bits:
    // mode 0640 shifted by 3 ends in 4, so the group may read but not write.
    return (modeBits & 6) == 6;
}
} // namespace

const char* portKindName(PortKind kind)
{
    switch (kind)
    {
    case PortKind::usbAdapter:
        return "USB adapter";
    case PortKind::usbCdc:
        return "USB CDC";
    case PortKind::byIdLink:
        return "by-id link";
    case PortKind::builtIn:
        return "built-in";
    case PortKind::alias:
        return "alias";
    case PortKind::macDevice:
        return "cu device";
    }
    return "?";
}

std::vector<SerialPortEntry> serialPortsPresent(const std::string& root)
{
    const std::string dev = root + "/dev";
    const std::string ttyClass = root + "/sys/class/tty";
    // Read once and sorted; each pass below filters this same list, which keeps the numeric order
    // within a kind.
    const std::vector<std::string> devices = namesIn(dev);
    std::vector<SerialPortEntry> ports;
    auto add = [&](const char* prefix, PortKind kind)
    {
        for (const std::string& name : devices)
            if (startsWith(name, prefix) &&
                (kind != PortKind::builtIn || !startsWith(name, "ttyS") || hasUart(ttyClass, name)))
                ports.push_back({dev + "/" + name, kind == PortKind::alias ? linkTarget(dev + "/" + name) : "", kind});
    };
    // The order of these passes is the order of the report, so a new kind belongs at its place in
    // PortKind.
    add("ttyUSB", PortKind::usbAdapter);
    add("ttyACM", PortKind::usbCdc);
    const std::string byId = dev + "/serial/by-id";
    for (const std::string& name : namesIn(byId))
        ports.push_back({byId + "/" + name, linkTarget(byId + "/" + name), PortKind::byIdLink});
    add("ttyS", PortKind::builtIn);
    add("ttyAMA", PortKind::builtIn);
    // The digit at index 6 keeps the folder /dev/serial out while serial0 passes; the size test
    // has to come first, as it guards that index.
    for (const std::string& name : devices)
        if (startsWith(name, "serial") && name.size() > 6 && std::isdigit(static_cast<unsigned char>(name[6])))
            ports.push_back({dev + "/" + name, linkTarget(dev + "/" + name), PortKind::alias});
    add("cu.", PortKind::macDevice);
    return ports;
}

std::string portsReport(const std::vector<SerialPortEntry>& present, const std::optional<std::string>& pluginPort,
                        const std::string& pluginPortDevice)
{
    std::string text;
    if (present.empty())
        text += "no serial port found (USB: /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*; built-in: /dev/ttyS* with "
                "a UART, /dev/ttyAMA*, /dev/serial0; macOS: /dev/cu.*)\n";
    bool pluginPortListed = false;
    for (const SerialPortEntry& entry : present)
    {
        // The port counts by its own name or by the device it leads to: with a by-id link to
        // /dev/ttyUSB0 configured, both lines get the star.
        const bool isPluginPort =
            pluginPort && (entry.path == *pluginPort || (!pluginPortDevice.empty() && entry.path == pluginPortDevice));
        pluginPortListed = pluginPortListed || isPluginPort;
        std::string kind = portKindName(entry.kind);
        // Pads to 13 columns but leaves at least two blanks, so a longer kind name would shift its
        // line instead of touching the path.
        kind.resize(std::max<std::size_t>(kind.size() + 2, 13), ' ');
        text += (isPluginPort ? "* " : "  ") + kind + entry.path + (entry.target.empty() ? "" : " -> " + entry.target) +
                "\n";
    }
    if (pluginPort)
        text += "the plug-in opens " + *pluginPort +
                (pluginPortDevice.empty() || pluginPortDevice == *pluginPort ? "" : " -> " + pluginPortDevice) +
                (pluginPortListed           ? " (marked *)"
                 : pluginPortDevice.empty() ? " (not present)"
                                            : " (not among the serial ports listed)") +
                "\n";
    text += "give TheSkyX the /dev/serial/by-id/ name of the controller's adapter: it stays the same when the adapter "
            "is plugged in again or into another socket\n";
    return text;
}

// An empty answer means that nothing speaks against the path. That includes a path stat cannot
// examine and a device whose class /sys does not tell.
std::string whyNoSerialLine(const std::string& path, const std::string& sysFolder)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return "";
    if (!S_ISCHR(status.st_mode))
        return S_ISDIR(status.st_mode) ? "it is a folder" : "it is no device";
    // st_rdev is the number of the device itself, not of the file system it lies on; for 4:64 the
    // folder is /sys/dev/char/4:64, whose subsystem link ends in the class name.
    const std::string device =
        sysFolder + "/dev/char/" + std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
    const std::string subsystem = resolved(device + "/subsystem");
    const std::string kernelClass = subsystem.substr(subsystem.rfind('/') + 1);
    return subsystem.empty() || kernelClass == "tty" ? "" : "it is a device of the kernel's class " + kernelClass;
}

std::vector<PortHolder> processesHolding(const std::string& device, const std::string& procFolder)
{
    std::vector<PortHolder> holders;
    for (const Use& use : usesOf(device, procFolder))
        holders.push_back(use.holder);
    return holders;
}

std::vector<PortHolder> otherProcessesUsing(const std::string& device, const std::string& procFolder)
{
    std::vector<PortHolder> holders;
    for (const Use& use : usesOf(device, procFolder))
        if (use.holder.pid != getpid() && !use.holdsPtyMaster)
            holders.push_back(use.holder);
    return holders;
}

std::string holdersText(const std::vector<PortHolder>& holders)
{
    std::string text;
    for (const PortHolder& holder : holders)
        text += (text.empty() ? "PID " : ", PID ") + std::to_string(holder.pid) + " (" + holder.program + ")";
    return text;
}

bool deviceAccess(const std::string& path, DeviceAccess& access)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    // Reset after stat has succeeded, so a false return leaves the caller's record as it was.
    access = {};
    access.mode = status.st_mode;
    access.root = geteuid() == 0;
    access.owner = geteuid() == status.st_uid;
    // The first call asks for the count, the second fills the list; a failure of either, -1,
    // becomes an empty list.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    // The effective group is compared separately, since getgroups need not include it.
    access.inGroup =
        getegid() == status.st_gid || std::find(groups.begin(), groups.end(), status.st_gid) != groups.end();
    const group* entry = getgrgid(status.st_gid);
    access.group = entry ? entry->gr_name : std::to_string(status.st_gid);
    const passwd* user = getpwuid(geteuid());
    // This list comes from the group database, while inGroup comes from the running process; a
    // user found here but not there joined after the login.
    if (entry && user)
        for (char** member = entry->gr_mem; *member; ++member)
            access.listedInGroup = access.listedInGroup || std::string(*member) == user->pw_name;
    return true;
}

// The kernel applies one class of mode bits: the owner's to the owner, else the group's to
// members, else the others'. The tests follow that order and each relies on the earlier ones
// having returned.
std::string permissionAdvice(const std::string& path, const DeviceAccess& access)
{
    const std::string mode = modeText(access.mode);
    const std::string groupMayUseIt =
        "sudo chmod g+rw " + path + " (until it is plugged in again; a udev rule makes it last)";
    if (access.root)
        return "x2host runs as root, so neither the port's mode (" + mode +
               ") nor its group is the reason; a "
               "security module (AppArmor, SELinux) or the device's driver refuses it";
    if (access.owner && !canReadAndWrite(access.mode >> 6))
        return "you own it, but its mode " + mode + " forbids you to read and write it: sudo chmod u+rw " + path;
    if (!access.owner && access.inGroup && !canReadAndWrite(access.mode >> 3))
        return "you are in its group " + access.group + ", but its mode " + mode +
               " forbids the group to read and write it: " + groupMayUseIt;
    // Has to precede the branches below, which would otherwise advise joining the group root.
    if (!access.owner && !access.inGroup && access.group == "root")
        return "its group is root (mode " + mode + "), which no user should join: give the port to the group " +
               "dialout (sudo chgrp dialout " + path + "; sudo chmod g+rw " + path +
               "; a udev rule makes it last) and join that";
    if (!access.owner && !access.inGroup && !canReadAndWrite(access.mode >> 3))
        return "its mode " + mode + " forbids its group " + access.group +
               " to read and write it, so joining the group is not enough: " + groupMayUseIt + ", and join " +
               access.group;
    // Tested before the usermod advice, which would send a user who is already listed to join once
    // more.
    if (!access.owner && !access.inGroup && access.listedInGroup)
        return "you were added to its group " + access.group + " after this login began: log in again";
    if (!access.owner && !access.inGroup)
        return "it belongs to the group " + access.group + ", which you are not in: sudo usermod -aG " + access.group +
               " $USER, then log in again";
    return "its mode " + mode + " and group " + access.group +
           " allow it, so a security module (AppArmor, SELinux) or the device's driver refuses it";
}

std::string modeText(unsigned mode)
{
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : S_ISBLK(mode) ? "b" : "-";
    // Shifts of 6, 3 and 0 bring the owner's, group's and others' bits down in turn: 0660 gives
    // "rw-rw----".
    for (int shift = 6; shift >= 0; shift -= 3)
    {
        text += (mode >> shift) & 4 ? 'r' : '-';
        text += (mode >> shift) & 2 ? 'w' : '-';
        text += (mode >> shift) & 1 ? 'x' : '-';
    }
    return text;
}
