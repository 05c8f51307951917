/*
 * Exports the two C functions of an X2 plug-in: one gives its name, the other gathers the host's
 * raw service pointers into a HostServices and hands that to makeTestMount, which builds the
 * mount.
 */
#include "plugin/main.h"
#include "tests/plugins/test_mount.h"

extern "C"
{
    PLUGIN_EXPORT int sbPlugInName2(BasicStringInterface& str)
    {
        str = "x2host test plug-in";
        return SB_OK;
    }

    PLUGIN_EXPORT int sbPlugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                                       TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                                       BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn,
                                       MutexInterface* pIOMutexIn, TickCountInterface* pTickCountIn, void** ppObjectOut)
    {
        // Checked before any pointer is taken over, so on this error the services still belong to
        // the caller.
        if (!ppObjectOut)
            return ERR_POINTER;
        HostServices services;
        services.serialPort.reset(pSerXIn);
        services.facade.reset(pTheSkyXIn);
        services.sleeper.reset(pSleeperIn);
        services.settings.reset(pIniUtilIn);
        services.logger.reset(pLoggerIn);
        services.mutex.reset(pIOMutexIn);
        services.tickCount.reset(pTickCountIn);
        *ppObjectOut = makeTestMount(pszDisplayName, nInstanceIndex, std::move(services));
        return SB_OK;
    }
}
