/*
 * Declares the two C functions through which the host names the plug-in and creates its driver
 * object, and picks per platform how they are exported.
 */
#ifndef VORK_PLUGIN_MAIN_H
#define VORK_PLUGIN_MAIN_H

#include <cstddef>

#if defined(_WIN32) && defined(VORK_ENTRY_POINTS_BRIDGED)
// The host calls plugin/windows/entry_points.cpp in its own C++ ABI, which reaches these.
#define PLUGIN_EXPORT
#elif defined(_WIN32)
#define PLUGIN_EXPORT __declspec(dllexport)
#else
// Keeps the entry points visible even when the library is built with hidden symbols by default.
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#define PLUGIN_DISPLAY_NAME "Mount Plug In Version 1.0"

class BasicStringInterface;
class SerXInterface;
class TheSkyXFacadeForDriversInterface;
class SleeperInterface;
class BasicIniUtilInterface;
class LoggerInterface;
class MutexInterface;
class TickCountInterface;

// C linkage leaves the names unmangled, so the host can look them up by plain name.
extern "C"
{
    PLUGIN_EXPORT int sbPlugInName2(BasicStringInterface& str);
    PLUGIN_EXPORT int sbPlugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, SerXInterface* pSerXIn,
                                       TheSkyXFacadeForDriversInterface* pTheSkyXIn, SleeperInterface* pSleeperIn,
                                       BasicIniUtilInterface* pIniUtilIn, LoggerInterface* pLoggerIn,
                                       MutexInterface* pIOMutexIn, TickCountInterface* pTickCountIn,
                                       void** ppObjectOut);
}

#endif
