/*
 * Lists serial ports by the names in a device folder, and finds the processes that hold one open
 * by comparing the links in their descriptor folders with the real path of the device. Both
 * searches rest on two helpers: one gives the sorted names in a folder, the other turns a path
 * into its real one. A folder that cannot be opened counts as empty, so a search there finds
 * nothing and reports no error.
 */
#include "serial_ports.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

namespace
{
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
    // Plain text order, since readdir() promises none: ttyUSB10 comes before ttyUSB2.
    std::sort(names.begin(), names.end());
    return names;
}

std::string resolved(const std::string& path)
{
    char target[PATH_MAX];
    return realpath(path.c_str(), target) ? target : "";
}
} // namespace

std::vector<SerialPortEntry> serialPortsPresent(const std::string& devFolder)
{
    std::vector<SerialPortEntry> ports;
    const std::vector<std::string> devices = namesIn(devFolder);
    // One pass for each prefix keeps the kinds together in this order.
    for (const char* prefix : {"ttyUSB", "ttyACM", "cu."})
        for (const std::string& name : devices)
            if (name.rfind(prefix, 0) == 0)
                ports.push_back({devFolder + "/" + name, ""});
    const std::string byId = devFolder + "/serial/by-id";
    for (const std::string& name : namesIn(byId))
    {
        const std::string target = resolved(byId + "/" + name);
        ports.push_back({byId + "/" + name, target.empty() ? "(leads nowhere)" : target});
    }
    return ports;
}

std::vector<PortHolder> processesHolding(const std::string& device, const std::string& procFolder)
{
    std::vector<PortHolder> holders;
    const std::string wanted = resolved(device);
    if (wanted.empty())
        return holders;
    for (const std::string& name : namesIn(procFolder))
    {
        // Process folders are named by their number alone; names such as "self" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string fdFolder = procFolder + "/" + name + "/fd";
        for (const std::string& fd : namesIn(fdFolder))
        {
            char target[PATH_MAX];
            // readlink() adds no terminating zero, so the text is built from the length it
            // returns.
            const ssize_t length = readlink((fdFolder + "/" + fd).c_str(), target, sizeof target - 1);
            if (length <= 0 || std::string(target, static_cast<std::size_t>(length)) != wanted)
                continue;
            std::string program;
            std::ifstream comm(procFolder + "/" + name + "/comm");
            std::getline(comm, program);
            holders.push_back({std::atoi(name.c_str()), program});
            // One entry per process, even when several descriptors lead to the device.
            break;
        }
    }
    return holders;
}
