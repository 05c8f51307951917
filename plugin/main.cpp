/*
 * Exports the two C entry points through which the host reads the plug-in's display name and
 * creates its mount driver. The factory passes the host's service objects on to a new X2Mount,
 * which deletes them in its destructor.
 */
#include "plugin/main.h"

#include "plugin/x2mount.h"

extern "C"
{

    PLUGIN_EXPORT int sbPlugInName2(BasicStringInterface& str)
    {
        str = PLUGIN_DISPLAY_NAME;
        return SB_OK;
    }

    PLUGIN_EXPORT int sbPlugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                                       TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                                       BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn,
                                       MutexInterface* pIOMutexIn, TickCountInterface* pTickCountIn, void** ppObjectOut)
    {
        // Checked before anything is allocated, so a null output pointer cannot leave a driver
        // that nobody holds.
        if (!ppObjectOut)
            return ERR_POINTER;
        *ppObjectOut = nullptr;
        X2Mount* mount = new X2Mount(pszDisplayName, nInstanceIndex, pSerXIn, pTheSkyXIn, pSleeperIn, pIniUtilIn,
                                     pLoggerIn, pIOMutexIn, pTickCountIn);
        *ppObjectOut = static_cast<MountDriverInterface*>(mount);
        return SB_OK;
    }
}
