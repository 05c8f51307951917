#ifndef VORK_PLUGIN_WINDOWS_FOREIGN_PLUGIN_H
#define VORK_PLUGIN_WINDOWS_FOREIGN_PLUGIN_H

#include <string>
#include <vector>

class BasicStringInterface;
class SerXInterface;
class TheSkyXFacadeForDriversInterface;
class SleeperInterface;
class BasicIniUtilInterface;
class LoggerInterface;
class MutexInterface;
class TickCountInterface;

// A plug-in DLL whose classes are in the Microsoft C++ ABI, called from Itanium-ABI code.
class ForeignPlugin
{
public:
    explicit ForeignPlugin(const char* dllPath); // LoadLibraryA + GetProcAddress of both entry points
    ~ForeignPlugin();                            // FreeLibrary: the plug-in's objects must be gone by then
    ForeignPlugin(const ForeignPlugin&) = delete;
    ForeignPlugin& operator=(const ForeignPlugin&) = delete;

    bool loaded() const;
    const std::string& error() const; // why it did not load
    // Both give ERR_CMDFAILED when the DLL did not load.
    int plugInName2(BasicStringInterface& str);
    // *ppObjectOut gets an Itanium MountDriverInterface* that forwards to the plug-in's object;
    // deleting it deletes the plug-in's object. queryAbstraction on it returns Itanium adapters.
    // The services pass to the plug-in as it keeps them: it deletes them with its object.
    int plugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                       TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                       BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn, MutexInterface* pIOMutexIn,
                       TickCountInterface* pTickCountIn, void** ppObjectOut);

private:
    void* module = nullptr;
    void (*nameEntry)() = nullptr;
    void (*factoryEntry)() = nullptr;
    std::string failure;
};

// Every slot of every interface, as "Interface::method" (overloads told apart by their arguments),
// that no call through an adapter of this library reached yet; the test host's proof that it called them all.
// The interfaces are those of the plug-in's objects that an adapter was made for; destructors are not slots here.
std::vector<std::string> uncalledSlots();

#endif
