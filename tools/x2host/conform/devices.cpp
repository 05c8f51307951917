/*
 * Checks three optional interfaces of a plug-in: the GPS, the override of the hardware model and
 * the sharing of one device between two instances. Each check method sets the category first, then
 * records the interface as not offered and returns early when its pointer is null. Otherwise it
 * calls the plug-in through timed or watched and turns the codes and values into results. The
 * sharing checks go further: they build a second driver, let it use the first one's resource, undo
 * the sharing and delete the driver again. The small helpers above them judge text and dates.
 */
#include "conform/conformance.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "facade.h"
#include "licensedinterfaces/gpsinterface.h"
#include "licensedinterfaces/hardwaremodeloverride.h"
#include "licensedinterfaces/multiconnectiondeviceinterface.h"
#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/serialportparams2interface.h"
#include "options.h"
#include "plugin_library.h"
#include "serial_port.h"
#include "settings_store.h"
#include "text.h"

namespace conform
{
namespace
{
// Text passes only if it is not empty and printableText gives it back unchanged, so one character
// that printableText would alter is enough to fail it.
bool printable(const std::string& text)
{
    return !text.empty() && printableText(text) == text;
}

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not, 2024 is one
// by the first half of the test.
bool leapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month is tested before it indexes the table, so month 0, 13 or the preset -1 ends the
// expression without reading outside the array. February gains its extra day here: 29 February
// passes for 2024 and fails for 2023.
bool calendarDate(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
}

// Pads to at least two characters, so 7 gives "07". A value left at its preset of -1 shows as "-1"
// in the report, which tells it apart from a real answer.
std::string twoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}
} // namespace

// Goes from existence to link to data. The position, date and zone are asked for only when the GPS
// exists and says it is linked; otherwise those three checks are recorded as not applicable,
// together with the state that ruled them out.
void Conformance::gpsChecks()
{
    category = CategoryId::gps;
    if (!gps)
    {
        notOffered(CheckId::gpsOffered, "GPSInterface");
        return;
    }
    const bool exists = timed("gpsExists", fast, [&] { return gps->gpsExists(); });
    bool linked = false;
    const int linkCode = timed("isGPSLinked", standard, [&] { return gps->isGPSLinked(linked); });
    // The linked flag is put in the text only when the call succeeded, since after an error it may
    // just be the preset false.
    const std::string state = std::string("gpsExists ") + (exists ? "true" : "false") + ", isGPSLinked " +
                              codeText(linkCode) + (linkCode == SB_OK ? linked ? " (linked)" : " (not linked)" : "");
    // The one contradiction that fails is a successful isGPSLinked saying linked while gpsExists
    // says false. A GPS that exists but is not linked passes, and so does an isGPSLinked that
    // returns an error.
    result(CheckId::gpsAgrees, exists || linkCode != SB_OK || !linked, state);
    if (!exists || linkCode != SB_OK || !linked)
    {
        notApplicable(CheckId::gpsPosition, "no linked GPS: " + state);
        notApplicable(CheckId::gpsDateTime, "no linked GPS: " + state);
        notApplicable(CheckId::gpsTimeZone, "no linked GPS: " + state);
        return;
    }
    // Both presets lie outside the accepted ranges, so a plug-in that returns SB_OK without
    // writing a value fails. Longitude is accepted up to 360 either way, which admits both the
    // -180 to 180 and the 0 to 360 convention.
    double longitude = 999, latitude = 999;
    const int longitudeCode = timed("gpsLongitude", standard, [&] { return gps->gpsLongitude(longitude); });
    const int latitudeCode = timed("gpsLatitude", standard, [&] { return gps->gpsLatitude(latitude); });
    result(CheckId::gpsPosition,
           longitudeCode == SB_OK && latitudeCode == SB_OK && std::fabs(longitude) <= 360 && std::fabs(latitude) <= 90,
           "gpsLongitude " + codeText(longitudeCode) + " " + fixed(longitude, 5) + "°, gpsLatitude " +
               codeText(latitudeCode) + " " + fixed(latitude, 5) + "°");
    // The presets of -1 fail the range tests below unless the plug-in overwrites them. The seconds
    // may go up to, but not reach, 61, which leaves room for a leap second such as 23:59:60.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1;
    double second = -1;
    const int yearCode = timed("gpsYear", standard, [&] { return gps->gpsYear(year); });
    const int dateCode = timed("gpsDate", standard, [&] { return gps->gpsDate(month, day); });
    const int timeCode = timed("gpsTime", standard, [&] { return gps->gpsTime(hour, minute, second); });
    result(CheckId::gpsDateTime,
           yearCode == SB_OK && dateCode == SB_OK && timeCode == SB_OK && year > 0 && calendarDate(year, month, day) &&
               hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 61,
           "gpsYear/gpsDate/gpsTime " + codeText(yearCode) + "/" + codeText(dateCode) + "/" + codeText(timeCode) +
               ": " + std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day) + " " + twoDigits(hour) +
               ":" + twoDigits(minute) + ":" + fixed(second, 1));
    // 99 is outside the accepted -12 to 14 hours, so an answer that was never written cannot pass.
    int zone = 99;
    const int zoneCode = timed("gpsTimeZone", standard, [&] { return gps->gpsTimeZone(zone); });
    result(CheckId::gpsTimeZone, zoneCode == SB_OK && zone >= -12 && zone <= 14,
           "gpsTimeZone " + codeText(zoneCode) + ", " + std::to_string(zone) + " h");
}

// The override has no result code to judge, so the text alone decides: an empty or unprintable
// model fails.
void Conformance::modelOverrideChecks()
{
    category = CategoryId::modelOverride;
    if (!modelOverride)
    {
        notOffered(CheckId::modelOverrideOffered, "HardwareModelOverrideInterface");
        return;
    }
    HostString model;
    timed("hardwareModelOverride", fast, [&] { modelOverride->hardwareModelOverride(model); });
    result(CheckId::modelOverridePrintable, printable(model.str()),
           "\"" + printableText(model.str()) + "\" replaces the hardware list's model");
}

// Works in three stages: the first instance identifies itself and uses its own resource, a second
// instance is created and asked for the same interface, and the two then share and unshare the
// device. The last stage runs only if the second instance offers the interface. The clean-up at
// the end is reached whether or not the second instance could be made.
void Conformance::sharedDeviceChecks()
{
    category = CategoryId::sharedDevice;
    if (!multiConnection)
    {
        notOffered(CheckId::sharedDeviceOffered, "MultiConnectionDeviceInterface");
        return;
    }
    HostString identifier;
    const int identified =
        timed("deviceIdentifier", fast, [&] { return multiConnection->deviceIdentifier(identifier); });
    result(CheckId::deviceIdentifier, identified == SB_OK && printable(identifier.str()),
           "result " + codeText(identified) + ", \"" + printableText(identifier.str()) + "\"");
    // The interface is passed to itself here, and the same pointer later stands for the first
    // instance when the second one shares with it and hands the resource back.
    MultiConnectionDeviceInterface* self = multiConnection;
    const int used = timed("useResource", fast, [&] { return multiConnection->useResource(self); });
    result(CheckId::firstUsesOwnResource, used == SB_OK, "useResource(itself) " + codeText(used));

    // A second instance, as the host makes for a second device on the same port.
    char settingsPath[] = "/tmp/x2host-conform-settings-XXXXXX";
    // mkstemp fills in the XXXXXX of the path and creates the file. Only the name is needed
    // afterwards, so the descriptor is closed at once.
    const int settingsFile = mkstemp(settingsPath);
    if (settingsFile >= 0)
        close(settingsFile);
    MountDriverInterface* second = nullptr;
    const int instance = options.instance + 1;
    // The second driver gets the next instance index, for example 1 beside 0, and a settings file
    // of its own, so that it does not work on the first one's settings.
    const int created =
        timed("sbPlugInFactory2", extended,
              [&]
              {
                  return library.create(options.selection, instance, new PosixSerialPort(false), facade.another(),
                                        new ThreadSleeper, new SettingsStore(settingsPath), new StderrLogger,
                                        new RecursiveMutex, new SteadyTickCount, second);
              });
    // Stays null if the factory fails, gives no driver or the driver does not offer the interface.
    // The cast below must name the same interface as the string in the query, because a void
    // pointer carries no type to check.
    void* found = nullptr;
    if (created == SB_OK && second)
        watched("queryAbstraction",
                [&] { return second->queryAbstraction(MultiConnectionDeviceInterface_Name, &found); });
    auto* peer = static_cast<MultiConnectionDeviceInterface*>(found);
    result(CheckId::secondInstance, created == SB_OK && peer,
           "instance index " + std::to_string(instance) + ": factory " + codeText(created) +
               (created == SB_OK ? peer ? ", offered" : ", not offered" : ""));
    if (peer)
    {
        void* secondPort = nullptr;
        watched("queryAbstraction",
                [&] { return second->queryAbstraction(SerialPortParams2Interface_Name, &secondPort); });
        HostString portName;
        // The port name is copied only when both instances offer the serial port interface.
        // Without that the name stays empty and is left out of the result's text.
        if (serialParams && secondPort)
        {
            watched("portName", [&] { serialParams->portName(portName); });
            watched("setPortName",
                    [&] { static_cast<SerialPortParams2Interface*>(secondPort)->setPortName(portName.str().c_str()); });
        }
        HostString peerIdentifier;
        const int peerIdentified =
            timed("deviceIdentifier", fast, [&] { return peer->deviceIdentifier(peerIdentifier); });
        // Two instances on one port must give the same identifier, compared exactly and including
        // case; for the second one the result code must be SB_OK as well.
        result(CheckId::sameDevice, peerIdentified == SB_OK && peerIdentifier.str() == identifier.str(),
               "\"" + printableText(identifier.str()) + "\" and \"" + printableText(peerIdentifier.str()) + "\"" +
                   (portName.str().empty() ? "" : " on " + printableText(portName.str())));
        // In the order the host calls them: is a second connection possible, the counts, the resource.
        bool possible = false;
        // The second instance is asked about a list of one peer, the first instance. Its answer is
        // only reported: the check needs SB_OK from the call, not that a connection is possible.
        MultiConnectionDeviceInterface* peers[] = {multiConnection};
        const int asked =
            timed("isConnectionPossible", fast, [&] { return peer->isConnectionPossible(1, peers, possible); });
        const int countFirst = timed("setInstanceCount", fast, [&] { return multiConnection->setInstanceCount(2); });
        const int countSecond = timed("setInstanceCount", fast, [&] { return peer->setInstanceCount(2); });
        const int shared = timed("useResource", fast, [&] { return peer->useResource(self); });
        // The resource goes from the first instance to the second and back again, and the first
        // one's count returns to 1. This has to come before the second driver is deleted, so that
        // the first is left holding the resource for the checks that follow.
        const int handed = timed("swapResource", fast, [&] { return multiConnection->swapResource(peer); });
        const int handedBack = timed("swapResource", fast, [&] { return peer->swapResource(self); });
        const int countBack = timed("setInstanceCount", fast, [&] { return multiConnection->setInstanceCount(1); });
        result(CheckId::shareDevice,
               asked == SB_OK && countFirst == SB_OK && countSecond == SB_OK && shared == SB_OK && handed == SB_OK &&
                   handedBack == SB_OK && countBack == SB_OK,
               "isConnectionPossible " + codeText(asked) + (possible ? " (possible)" : " (not possible)") +
                   ", setInstanceCount(2) " + codeText(countFirst) + "/" + codeText(countSecond) +
                   ", useResource(first) " + codeText(shared) + ", swapResource " + codeText(handed) + "/" +
                   codeText(handedBack) + ", setInstanceCount(1) " + codeText(countBack));
    }
    // Deleting a null pointer does nothing, so this also covers a factory that made no driver. The
    // driver goes before its settings file is removed, and peer and secondPort, which were
    // obtained from it, must not be used after this.
    timed("delete the driver", extended, [&] { delete second; });
    std::remove(settingsPath);
}
} // namespace conform
