// The host's two entry points, in its C++ ABI. VORK.def exports them as sbPlugInName2 and
// sbPlugInFactory2; inside the DLL those names are the Itanium core's (plugin/main.cpp).
#include "plugin/windows/bridge_boundary.h"

class BasicStringInterface;
class SerXInterface;
class TheSkyXFacadeForDriversInterface;
class SleeperInterface;
class BasicIniUtilInterface;
class LoggerInterface;
class MutexInterface;
class TickCountInterface;

extern "C"
{
    int vork_host_sbPlugInName2(BasicStringInterface& str)
    {
        return vork_bridge_plugInName2(&str);
    }

    int vork_host_sbPlugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                                   TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                                   BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn,
                                   MutexInterface* pIOMutexIn, TickCountInterface* pTickCountIn, void** ppObjectOut)
    {
        return vork_bridge_plugInFactory2(pszDisplayName, nInstanceIndex, pSerXIn, pTheSkyXIn, pSleeperIn, pIniUtilIn,
                                          pLoggerIn, pIOMutexIn, pTickCountIn, ppObjectOut);
    }
}
