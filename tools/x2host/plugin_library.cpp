/*
 * Loads an X2 plug-in library and calls its two exported functions. open() must succeed before
 * name() or create(), which call through the pointers it looks up. Drivers run code inside the
 * library, so they have to be destroyed before the PluginLibrary, whose destructor may unload it.
 */
#include "plugin_library.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/sberrorx.h"

PluginLibrary::~PluginLibrary()
{
    if (handle)
        dlclose(handle);
}

bool PluginLibrary::open(const std::string& path, std::string& error)
{
    char resolved[PATH_MAX];
    // dlopen searches the library path for a name without a slash; an absolute path makes it load
    // exactly this file.
    if (!realpath(path.c_str(), resolved))
    {
        error = "no plug-in at " + path;
        return false;
    }
    handle = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        error = std::string("cannot load ") + resolved + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    nameFunction = reinterpret_cast<NameFunction>(dlsym(handle, "sbPlugInName2"));
    factoryFunction = reinterpret_cast<FactoryFunction>(dlsym(handle, "sbPlugInFactory2"));
    if (!nameFunction || !factoryFunction)
    {
        error = std::string(resolved) + " is not an X2 plug-in: sbPlugInName2 or sbPlugInFactory2 is missing";
        // handle goes back to null after this, or the destructor would close the library a second
        // time.
        dlclose(handle);
        handle = nullptr;
        return false;
    }
    libraryPath = resolved;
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
    // A factory may report success without giving a driver; with this check SB_OK always comes
    // with one.
    if (result == SB_OK && !driver)
        return ERR_POINTER;
    return result;
}
