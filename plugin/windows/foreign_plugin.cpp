/*
 * Loads a plug-in DLL and calls its two exported entry points as though it shared this program's
 * C++ ABI. The constructor either finds both exports or leaves the object unloaded with a text in
 * failure, and the calls then return ERR_CMDFAILED. Each call goes through the bridge with
 * Abi::microsoft as the plug-in's side, which wraps the arguments before a lambda makes the real
 * call. Mounts obtained here must be deleted before the ForeignPlugin, since its destructor
 * unloads their code.
 */
#include "plugin/windows/foreign_plugin.h"

#include <windows.h>

#include "plugin/windows/bridge.h"

#include "licensedinterfaces/sberrorx.h"

using vork::bridge::Abi;

namespace
{
// The entry points in the C calling convention, which both ABIs share; references are pointers there.
using NameEntry = int (*)(void* str);
using FactoryEntry = int (*)(const char* pszDisplayName, const int* nInstanceIndex, void* pSerXIn, void* pTheSkyXIn,
                             void* pSleeperIn, void* pIniUtilIn, void* pLoggerIn, void* pIOMutexIn, void* pTickCountIn,
                             void** ppObjectOut);

using AnyEntry = void (*)();

AnyEntry entryPoint(HMODULE module, const char* name)
{
    // GetProcAddress gives null for a missing export, and the cast keeps it null for the
    // constructor's test.
    return reinterpret_cast<AnyEntry>(GetProcAddress(module, name));
}
} // namespace

ForeignPlugin::ForeignPlugin(const char* dllPath)
{
    HMODULE library = LoadLibraryA(dllPath ? dllPath : "");
    if (!library)
    {
        failure = std::string("LoadLibrary of ") + (dllPath ? dllPath : "(null)") + " failed with Windows error " +
                  std::to_string(GetLastError());
        return;
    }
    nameEntry = entryPoint(library, "sbPlugInName2");
    factoryEntry = entryPoint(library, "sbPlugInFactory2");
    if (!nameEntry || !factoryEntry)
    {
        // When both are missing, only sbPlugInName2 is named.
        failure = std::string(dllPath) + " does not export " + (nameEntry ? "sbPlugInFactory2" : "sbPlugInName2");
        FreeLibrary(library);
        nameEntry = factoryEntry = nullptr;
        return;
    }
    // Set last, as loaded() looks at nothing else: a library without both exports never counts as
    // loaded.
    module = library;
}

ForeignPlugin::~ForeignPlugin()
{
    if (module)
        FreeLibrary(static_cast<HMODULE>(module));
}

bool ForeignPlugin::loaded() const
{
    return module != nullptr;
}

const std::string& ForeignPlugin::error() const
{
    return failure;
}

int ForeignPlugin::plugInName2(BasicStringInterface& str)
{
    if (!loaded())
        return ERR_CMDFAILED;
    const auto entry = reinterpret_cast<NameEntry>(nameEntry);
    return vork::bridge::crossPlugInName(Abi::microsoft, &str, [entry](void* crossed) { return entry(crossed); });
}

int ForeignPlugin::plugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                                  TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                                  BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn,
                                  MutexInterface* pIOMutexIn, TickCountInterface* pTickCountIn, void** ppObjectOut)
{
    if (!loaded())
        return ERR_CMDFAILED;
    const auto entry = reinterpret_cast<FactoryEntry>(factoryEntry);
    // The order has to match serviceIds in crossPlugInFactory, which picks the wrapper type by
    // position: index 4 is the logger in both.
    void* const services[vork::bridge::serviceCount] = {pSerXIn,   pTheSkyXIn, pSleeperIn,  pIniUtilIn,
                                                        pLoggerIn, pIOMutexIn, pTickCountIn};
    return vork::bridge::crossPlugInFactory(Abi::microsoft, services, ppObjectOut,
                                            [&](void* const(&crossed)[vork::bridge::serviceCount], void** objectOut)
                                            {
                                                // A reference parameter travels as an address, hence
                                                // &nInstanceIndex. Capturing by reference is enough,
                                                // because the bridge makes the call before it
                                                // returns.
                                                return entry(pszDisplayName, &nInstanceIndex, crossed[0], crossed[1],
                                                             crossed[2], crossed[3], crossed[4], crossed[5], crossed[6],
                                                             objectOut);
                                            });
}

std::vector<std::string> uncalledSlots()
{
    return vork::bridge::uncalledAdapterSlots();
}
