#include "plugin/main.h"
#include "tests/plugins/test_mount.h"

extern "C"
{
    PLUGIN_EXPORT int sbPlugInName2(BasicStringInterface& str)
    {
        str = "x2host test plug-in";
        return SB_OK;
    }

    PLUGIN_EXPORT int sbPlugInFactory2(const char* pszDisplayName, const int&, SerXInterface*,
                                       TheSkyXFacadeForDriversInterface*, SleeperInterface*, BasicIniUtilInterface*,
                                       LoggerInterface*, MutexInterface*, TickCountInterface*, void** ppObjectOut)
    {
        *ppObjectOut = makeTestMount(pszDisplayName);
        return SB_OK;
    }
}
