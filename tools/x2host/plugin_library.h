/*
 * Declares the owner of one loaded X2 plug-in, which keeps the library handle, the two entry
 * points found in it and the place of the file. open() fills these in, and the other calls depend
 * on them.
 */
#ifndef X2HOST_PLUGIN_LIBRARY_H
#define X2HOST_PLUGIN_LIBRARY_H

#include <string>

// Declarations are enough here, because only pointers and references to these types appear; code
// that uses the driver must include its header itself.
class BasicStringInterface;
class SerXInterface;
class TheSkyXFacadeForDriversInterface;
class SleeperInterface;
class BasicIniUtilInterface;
class LoggerInterface;
class MutexInterface;
class TickCountInterface;
class MountDriverInterface;

// An X2 plug-in opened with dlopen; only its two entry points are used.
class PluginLibrary
{
public:
    PluginLibrary() = default;
    // A copy would hold the same handle, and both destructors would close it.
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    bool open(const std::string& path, std::string& error);
    int name(BasicStringInterface& text) const;
    // On success the driver owns the seven services.
    int create(const std::string& selection, int instance, SerXInterface* serial,
               TheSkyXFacadeForDriversInterface* facade, SleeperInterface* sleeper, BasicIniUtilInterface* settings,
               LoggerInterface* logger, MutexInterface* mutex, TickCountInterface* tickCount,
               MountDriverInterface*& driver) const;

    const std::string& path() const { return libraryPath; }
    const std::string& folder() const { return libraryFolder; }

private:
    using NameFunction = int (*)(BasicStringInterface&);
    using FactoryFunction = int (*)(const char*, const int&, SerXInterface*, TheSkyXFacadeForDriversInterface*,
                                    SleeperInterface*, BasicIniUtilInterface*, LoggerInterface*, MutexInterface*,
                                    TickCountInterface*, void**);

    // Null until open() succeeds, which tells the destructor whether there is a library to close.
    void* handle = nullptr;
    NameFunction nameFunction = nullptr;
    FactoryFunction factoryFunction = nullptr;
    std::string libraryPath;
    std::string libraryFolder;
};

#endif
