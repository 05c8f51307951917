// The Itanium side of the host's entry points: the plug-in's own (plugin/main.cpp), reached
// through the bridge.
#include "plugin/main.h"
#include "plugin/windows/bridge.h"
#include "plugin/windows/bridge_boundary.h"

#include "licensedinterfaces/sberrorx.h"

using vork::bridge::Abi;

extern "C"
{
    int vork_bridge_plugInName2(void* str) noexcept
    {
        try
        {
            // The plug-in is the Itanium side here, so the host's string is wrapped in an adapter
            // that is gone again when the call returns.
            return vork::bridge::crossPlugInName(
                Abi::itanium, str,
                [](void* crossed) { return sbPlugInName2(*static_cast<BasicStringInterface*>(crossed)); });
        }
        catch (...)
        {
            // An exception leaving a noexcept function would end the host's process, so the host
            // gets an error code instead.
            return ERR_CMDFAILED;
        }
    }

    int vork_bridge_plugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, void* pSerXIn,
                                   void* pTheSkyXIn, void* pSleeperIn, void* pIniUtilIn, void* pLoggerIn,
                                   void* pIOMutexIn, void* pTickCountIn, void** ppObjectOut) noexcept
    {
        try
        {
            // Same order as serviceIds in crossPlugInFactory; the casts below rely on it too.
            void* const services[vork::bridge::serviceCount] = {pSerXIn,   pTheSkyXIn, pSleeperIn,  pIniUtilIn,
                                                                pLoggerIn, pIOMutexIn, pTickCountIn};
            return vork::bridge::crossPlugInFactory(
                Abi::itanium, services, ppObjectOut,
                [&](void* const(&crossed)[vork::bridge::serviceCount], void** objectOut)
                {
                    // Each non-null pointer is of exactly the interface named at its position. A
                    // static_cast from void* checks nothing, so a swapped index would go
                    // unnoticed.
                    return sbPlugInFactory2(
                        pszDisplayName, nInstanceIndex, static_cast<SerXInterface*>(crossed[0]),
                        static_cast<TheSkyXFacadeForDriversInterface*>(crossed[1]),
                        static_cast<SleeperInterface*>(crossed[2]), static_cast<BasicIniUtilInterface*>(crossed[3]),
                        static_cast<LoggerInterface*>(crossed[4]), static_cast<MutexInterface*>(crossed[5]),
                        static_cast<TickCountInterface*>(crossed[6]), objectOut);
                });
        }
        catch (...)
        {
            // crossPlugInFactory writes *ppObjectOut only after everything that can throw, so
            // after an exception it still has the host's value.
            return ERR_CMDFAILED;
        }
    }
}
