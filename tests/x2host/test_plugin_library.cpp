/*
 * Gives the plug-in loader two files it must refuse and checks that the error names the real
 * cause: a wrong machine for a library built elsewhere, the loader's own message for a file that
 * is no library.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <string>

#include "plugin_library.h"
#include "temp_folder.h"

namespace
{
// The start of a 64-bit little-endian ELF shared library for a machine: enough for its header to be read.
std::string elfHeader(unsigned machine)
{
    // 64 bytes is the size of a 64-bit ELF header; the fields not set below stay zero.
    std::string header(64, '\0');
    header.replace(0, 4, ELFMAG);
    header[EI_CLASS] = ELFCLASS64;
    header[EI_DATA] = ELFDATA2LSB;
    header[EI_VERSION] = EV_CURRENT;
    header[16] = ET_DYN;
    // The machine number is two bytes, low byte first as EI_DATA declares. EM_AARCH64 is 183,
    // giving 0xB7 and 0.
    header[18] = static_cast<char>(machine & 0xFF);
    header[19] = static_cast<char>(machine >> 8);
    return header;
}

#if defined(__aarch64__)
// Must differ from the machine the test runs on, or the refusal would have another cause.
constexpr unsigned kOtherMachine = EM_X86_64;
constexpr const char* kOtherMachineName = "x86-64";
#else
constexpr unsigned kOtherMachine = EM_AARCH64;
constexpr const char* kOtherMachineName = "ARM64";
#endif

TEST(PluginLibrary, ALibraryForAnotherMachineSaysWhichMachines)
{
    TempFolder folder;
    const std::string path = folder.write("libOther.so", elfHeader(kOtherMachine));
    PluginLibrary library;
    std::string error;

    EXPECT_FALSE(library.open(path, error));
    EXPECT_NE(error.find(std::string(": built for ") + kOtherMachineName + ", this machine is "), std::string::npos)
        << error;
    // The file exists, so a message saying otherwise would mislead.
    EXPECT_EQ(error.find("No such file"), std::string::npos) << error;
}

TEST(PluginLibrary, AFileThatIsNoLibraryKeepsTheLoadersReason)
{
    TempFolder folder;
    const std::string path = folder.write("libText.so", "not a library at all, but long enough to be read\n");
    PluginLibrary library;
    std::string error;

    EXPECT_FALSE(library.open(path, error));
    // Without an ELF header no machine can be named.
    EXPECT_EQ(error.find("built for"), std::string::npos) << error;
    EXPECT_NE(error.find("cannot load " + path + ": "), std::string::npos) << error;
}
} // namespace
