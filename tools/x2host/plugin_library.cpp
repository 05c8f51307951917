/*
 * Loads an X2 plug-in as a shared library and reaches it through two exported functions, one
 * giving its name and one creating the driver. open must succeed before name or create, which call
 * the stored function pointers untested. The destructor unloads the library, so a driver from
 * create must not be used after that. The ELF helpers only improve the message when loading fails.
 */
#include "plugin_library.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>

#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/sberrorx.h"

namespace
{
// The machine an ELF file is built for, from its header's e_machine; 0 when it is no ELF file.
unsigned elfMachine(const std::string& path)
{
    // The 20 bytes reach to the end of e_machine, which has the same place in 32-bit and 64-bit
    // files. A shorter file fails the read and gives 0.
    unsigned char header[EI_NIDENT + 4] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return 0;
    // e_type (2 bytes) follows the identification, then e_machine, in the file's byte order.
    const unsigned char* machine = header + EI_NIDENT + 2;
    // Put together by hand, so this host's byte order does not matter: the bytes 3E 00 in a
    // little-endian file give 62, EM_X86_64.
    return header[EI_DATA] == ELFDATA2MSB ? machine[0] << 8 | machine[1] : machine[1] << 8 | machine[0];
}

std::string machineName(unsigned machine)
{
    switch (machine)
    {
    case EM_X86_64:
        return "x86-64";
    case EM_386:
        return "32-bit x86";
    case EM_AARCH64:
        return "ARM64";
    case EM_ARM:
        return "32-bit ARM";
    case EM_RISCV:
        return "RISC-V";
    case EM_PPC64:
        return "64-bit POWER";
    default:
        return "ELF machine " + std::to_string(machine);
    }
}

// "built for ARM64, this machine is x86-64" when the library is for another machine than this program.
std::string otherMachine(const std::string& library)
{
    // /proc/self/exe is the running program. If either file cannot be read as ELF, the result is
    // empty and open falls back on dlerror's reason.
    const unsigned built = elfMachine(library), here = elfMachine("/proc/self/exe");
    if (!built || !here || built == here)
        return "";
    return "built for " + machineName(built) + ", this machine is " + machineName(here);
}
} // namespace

PluginLibrary::~PluginLibrary()
{
    if (handle)
        dlclose(handle);
}

bool PluginLibrary::open(const std::string& path, std::string& error)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
    {
        error = "no plug-in at " + path;
        return false;
    }
    // RTLD_NOW makes missing symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // plug-in's symbols from serving libraries loaded afterwards.
    handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        const std::string machine = otherMachine(resolved);
        error = std::string("cannot load ") + resolved + ": " +
                (!machine.empty() ? machine
                 : reason         ? reason
                                  : "unknown reason");
        return false;
    }
    nameFunction = reinterpret_cast<NameFunction>(dlsym(handle, "sbPlugInName2"));
    factoryFunction = reinterpret_cast<FactoryFunction>(dlsym(handle, "sbPlugInFactory2"));
    if (!nameFunction || !factoryFunction)
    {
        error = std::string(resolved) + " is not an X2 plug-in: sbPlugInName2 or sbPlugInFactory2 is missing";
        dlclose(handle);
        // Cleared, so that the destructor does not close the library a second time.
        handle = nullptr;
        return false;
    }
    libraryPath = resolved;
    // realpath gave an absolute path, so there is a slash to find: "/opt/x/libA.so" gives
    // "/opt/x".
    libraryFolder = libraryPath.substr(0, libraryPath.rfind('/'));
    return true;
}

int PluginLibrary::name(BasicStringInterface& text) const
{
    return nameFunction(text);
}

int PluginLibrary::create(const std::string& selection, int instance, SerXInterface* serial,
                          TheSkyXFacadeForDriversInterface* facade, SleeperInterface* sleeper,
                          BasicIniUtilInterface* settings, LoggerInterface* logger, MutexInterface* mutex,
                          TickCountInterface* tickCount, MountDriverInterface*& driver) const
{
    void* object = nullptr;
    const int result = factoryFunction(selection.c_str(), instance, serial, facade, sleeper, settings, logger, mutex,
                                       tickCount, &object);
    driver = static_cast<MountDriverInterface*>(object);
    // Success without an object becomes an error, so SB_OK from create means that driver is not
    // null.
    if (result == SB_OK && !driver)
        return ERR_POINTER;
    return result;
}
