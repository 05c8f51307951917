#ifndef X2HOST_CONFORM_CHECKS_H
#define X2HOST_CONFORM_CHECKS_H

// Every check of a conformance run: its category, name, severity and basis, stated here once. The
// report takes them from here, and the categories' order is the order of CategoryId.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "conform/conform_report.h"

namespace conform
{
enum class CategoryId
{
    probe,
    link,
    position,
    slew,
    sync,
    tracking,
    moves,
    park,
    limits,
    gps,
    modelOverride,
    sharedDevice,
    settingsDialog,
    badArguments,
    timing,
    // A row of whichever category the run is in.
    current,
};

constexpr const char* categoryNames[] = {
    "probe",
    "link",
    "position",
    "goto",
    "sync",
    "tracking",
    "open-loop moves",
    "park and unpark",
    "limits and pier side",
    "GPS",
    "hardware model override",
    "shared device",
    "settings dialog",
    "bad arguments",
    "timing",
};

inline const char* categoryName(CategoryId category)
{
    return categoryNames[static_cast<std::size_t>(category)];
}

enum class CheckId
{
    returns,
    noCrash,
    factory,
    sameInterfaces,
    unknownIdentifier,
    textsPresent,
    notLinkedTextsAgree,
    mountTypesAgree,
    equatorial2WithBeyondThePole,
    serialParameters,
    fixedBaud,
    fixedParity,
    portNameRoundTrips,
    interfacesUnchangedByLink,
    linkedTextsAreController,
    linkedTextsPresent,
    operationsWithoutLink,
    stateQueriesWithoutLink,
    unopenablePort,
    silentController,
    silentLinkNotLinked,
    abortedLink,
    linksAfterFailure,
    links,
    linkTwice,
    unlinkTwice,
    relinks,
    notRunWithoutLink,
    readsPosition,
    positionInRange,
    positionIsMount,
    repeatedReads,
    slewOffered,
    slewCompletes,
    slewArrives,
    positionAfterSlew,
    abortStopsSlew,
    syncOffered,
    positionAfterSync,
    mountOnSyncTarget,
    syncedAfterSync,
    trackingOffered,
    siderealTracking,
    customOffsets,
    trackingOff,
    movesOffered,
    ratesNamed,
    moveDirection,
    stopAfterMove,
    parkOffered,
    parkState,
    parkCompletes,
    park,
    slewWhileParkedStays,
    slewWhileParkedRefused,
    unparkCompletes,
    trackingAfterUnpark,
    gemLimitsOffered,
    beyondThePoleFlag,
    flipHourAngleNumber,
    gemLimitsUsable,
    beyondThePoleOffered,
    pierSideAgrees,
    pierSideFollowsMeridian,
    flipHourAngleWithin12,
    hourAngleLimitsUsable,
    setFlipHourAngle,
    refraction,
    gpsOffered,
    gpsAgrees,
    gpsPosition,
    gpsDateTime,
    gpsTimeZone,
    modelOverrideOffered,
    modelOverridePrintable,
    sharedDeviceOffered,
    deviceIdentifier,
    firstUsesOwnResource,
    secondInstance,
    sameDevice,
    shareDevice,
    dialogOpens,
    buttonsDisabledWithoutLink,
    fillsControls,
    buttonsAct,
    buttonActs,
    nullIdentifier,
    nullOutPointer,
    emptyIdentifier,
    rateNameNullBuffer,
    rateNameSmallBuffer,
    rateNameBadIndex,
    moveBadRate,
    moveBadDirection,
    slewOutOfSky,
    syncOutOfSky,
    eventNullName,
    eventEmptyName,
    eventUnknown,
    eventLongName,
    eventWithoutControls,
    timing,
};

// A name with "*" is a family of rows, one for each text put in its place.
struct Check
{
    CheckId id;
    CategoryId category;
    const char* name;
    Severity severity;
    const char* basis;

    std::string row(const std::string& detail) const
    {
        const std::string_view pattern = name;
        const std::size_t star = pattern.find('*');
        if (star == std::string_view::npos)
            return name;
        return std::string(pattern.substr(0, star)) + detail + std::string(pattern.substr(star + 1));
    }
};

// Whether name is the check's own or that of one of its rows.
inline bool matchesName(std::string_view pattern, std::string_view name)
{
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return pattern == name;
    const std::string_view start = pattern.substr(0, star), end = pattern.substr(star + 1);
    return name == pattern || (name.size() > start.size() + end.size() && name.substr(0, start.size()) == start &&
                               name.substr(name.size() - end.size()) == end);
}

namespace registry
{
constexpr Severity error = Severity::error;
constexpr Severity warning = Severity::warning;
constexpr Severity note = Severity::note;
using C = CategoryId;
using K = CheckId;

constexpr Check checks[] = {
    {K::returns, C::current, "every call returns", error, "a call that never returns holds the host for good"},
    {K::noCrash, C::current, "no call crashes", error, "a driver runs inside the host: its crash ends the host"},
    {K::factory, C::probe, "the factory creates and deletes the driver", error,
     "the host creates every driver with sbPlugInFactory2 and deletes it: a crash or a hang there ends the host"},
    {K::sameInterfaces, C::probe, "asking again gives the same interfaces", warning,
     "the host takes the interfaces answered as what the mount is; an answer that changes misleads it"},
    {K::unknownIdentifier, C::probe, "unknown identifier gives null", error,
     "a null answer is how a driver says it does not offer an interface"},
    {K::textsPresent, C::probe, "driver and device texts are present", warning,
     "the host shows these texts to the user; empty ones say nothing"},
    {K::notLinkedTextsAgree, C::probe, "not-linked device texts agree", note,
     "the SDK asks nothing of the device texts while not linked"},
    {K::mountTypesAgree, C::probe, "mount-type interfaces agree", error,
     "the mount-type interfaces are mutually exclusive"},
    {K::equatorial2WithBeyondThePole, C::probe, "AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface",
     error, "a German equatorial driver on AsymmetricalEquatorialInterface2 offers BeyondThePoleInterface beside it"},
    {K::serialParameters, C::probe, "serial-port parameters", note,
     "a plug-in need not offer SerialPortParams2Interface"},
    {K::fixedBaud, C::probe, "fixed baud rate stays fixed", note,
     "a fixed baud rate tells the host not to offer a change"},
    {K::fixedParity, C::probe, "fixed parity stays fixed", note, "a fixed parity tells the host not to offer a change"},
    {K::portNameRoundTrips, C::probe, "port name round-trips", error,
     "the host hands the user's port with setPortName and reads it with portName"},
    {K::interfacesUnchangedByLink, C::probe, "interfaces unchanged by linking", warning,
     "the host reads the mount type from the interfaces; one that changes with the link misleads it"},
    {K::linkedTextsAreController, C::probe, "linked device texts are the controller's", warning,
     "the host shows these texts as the mount's"},
    {K::linkedTextsPresent, C::probe, "linked device texts are present", warning,
     "the host shows these texts as the mount's"},
    {K::operationsWithoutLink, C::link, "operations without a link fail at once", error,
     "without a link there is no answer to give: success would hand the host a made-up one"},
    {K::stateQueriesWithoutLink, C::link, "state queries without a link answer no", warning,
     "a mount that cannot be asked is not known to be parked or synced"},
    {K::unopenablePort, C::link, "a port that cannot be opened fails the link", error,
     "a link that did not come up reported as success"},
    {K::silentController, C::link, "a silent controller fails the link in time", warning,
     "the SDK sets no limit, but a link that waits on a silent controller holds the host"},
    {K::silentLinkNotLinked, C::link, "a failed link leaves isLinked false", error,
     "isLinked tells the host whether the link is up: a link that failed reported as up"},
    {K::abortedLink, C::link, "an aborted establishLink ends", warning,
     "a driver that says its link can be aborted holds the host until the link ends when it does not stop"},
    {K::linksAfterFailure, C::link, "links after a failed link", error,
     "the host links again after a failure; the checks need the link"},
    {K::links, C::link, "links", error, "establishLink is how the host starts every use of the mount"},
    {K::linkTwice, C::link, "linking twice keeps the link", warning,
     "the host may link a driver that is already linked"},
    {K::unlinkTwice, C::link, "unlinking twice", warning, "the host may unlink a driver that is already unlinked"},
    {K::relinks, C::link, "links again after unlinking", error,
     "the host connects and disconnects a mount as the user asks"},
    {K::notRunWithoutLink, C::current, "checks with a link", note, "not run: the reason is the link's or the device's"},
    {K::readsPosition, C::position, "reads the position", error, "raDec is the mount driver's main answer"},
    {K::positionInRange, C::position, "position in range", error,
     "right ascension is in hours 0 to 24 and declination within ±90°"},
    {K::positionIsMount, C::position, "position is the mount's", error, "raDec is the mount's position"},
    {K::repeatedReads, C::position, "repeated reads are cheap", note,
     "a measurement: the host reads the position often"},
    {K::slewOffered, C::slew, "goto", note, "SlewToInterface is optional"},
    {K::slewCompletes, C::slew, "goto starts, completes and ends", error,
     "a goto the host starts must be reported complete"},
    {K::slewArrives, C::slew, "goto arrives at the target", warning,
     "the SDK defines complete as the end of the slew; a goto that ends far from its target misleads the user"},
    {K::positionAfterSlew, C::slew, "position after the goto is the target", warning,
     "the SDK defines complete as the end of the slew; a goto that ends far from its target misleads the user"},
    {K::abortStopsSlew, C::slew, "abort stops a slew", error,
     "abort must stop the mount: a mount that goes on moving is unsafe"},
    {K::syncOffered, C::sync, "sync", note, "SyncMountInterface is optional"},
    {K::positionAfterSync, C::sync, "position after sync is the sync target", error,
     "after syncMount the mount's position is the one given"},
    {K::mountOnSyncTarget, C::sync, "the mount is on the sync target", error,
     "after syncMount the mount's position is the one given"},
    {K::syncedAfterSync, C::sync, "synced after a sync", warning, "isSynced tells the host whether a sync was made"},
    {K::trackingOffered, C::tracking, "tracking", note, "TrackingRatesInterface is optional"},
    {K::siderealTracking, C::tracking, "sidereal tracking on", error,
     "trackingRates reads back what setTrackingRates set"},
    {K::customOffsets, C::tracking, "custom offsets round-trip", error,
     "trackingRates reads back what setTrackingRates set"},
    {K::trackingOff, C::tracking, "tracking off (drift)", error, "trackingRates reads back what setTrackingRates set"},
    {K::movesOffered, C::moves, "open-loop moves", note, "OpenLoopMoveInterface is optional"},
    {K::ratesNamed, C::moves, "rates are counted and named", error, "the host lists the rates by index and name"},
    {K::moveDirection, C::moves, "move * axis", error, "an open-loop move moves the mount in the direction asked"},
    {K::stopAfterMove, C::moves, "stop after *", error,
     "endOpenLoopMove must stop the mount: a mount that goes on moving is unsafe"},
    {K::parkOffered, C::park, "park and unpark", note, "ParkInterface and UnparkInterface are optional"},
    {K::parkState, C::park, "park state is the mount's", error, "isParked is the mount's park state"},
    {K::parkCompletes, C::park, "park completes at the park position", error, "a park the host starts must end parked"},
    {K::park, C::park, "park", error, "parking needs a way back"},
    {K::slewWhileParkedStays, C::park, "goto while parked leaves the mount parked", error,
     "a parked mount that moves is unsafe"},
    {K::slewWhileParkedRefused, C::park, "goto while parked is refused or never completes", warning,
     "a goto reported complete that never left the park misleads the user"},
    {K::unparkCompletes, C::park, "unpark completes", error, "an unpark the host starts must end unparked"},
    {K::trackingAfterUnpark, C::park, "tracking after unpark", warning,
     "an unparked mount that does not track loses its target"},
    {K::gemLimitsOffered, C::limits, "gemLimits and pier side", note, "AsymmetricalEquatorialInterface is optional"},
    {K::beyondThePoleFlag, C::limits, "beyondThePole writes its flag", error,
     "with knowsBeyondThePole true the host takes beyondThePole as the side of the pier"},
    {K::flipHourAngleNumber, C::limits, "flip hour angle is a number", error, "flipHourAngle is an hour angle"},
    {K::gemLimitsUsable, C::limits, "gemLimits reports usable limits", note,
     "0 and 0 is the SDK's own answer; limits are the plug-in's to give or not"},
    {K::beyondThePoleOffered, C::limits, "hourAngleLimits, flip hour angle and pier side", note,
     "BeyondThePoleInterface is optional"},
    {K::pierSideAgrees, C::limits, "pier side answer agrees with knowsBeyondThePole", error,
     "with knowsBeyondThePole true the host takes beyondThePole as the side of the pier; without, it must not "
     "claim west"},
    {K::pierSideFollowsMeridian, C::limits, "beyondThePole follows the side of the meridian", error,
     "with knowsBeyondThePole true the host takes beyondThePole as the side of the pier, which changes with the side "
     "of the meridian"},
    {K::flipHourAngleWithin12, C::limits, "flipHourAngle is within 12 h", error, "flipHourAngle is an hour angle"},
    {K::hourAngleLimitsUsable, C::limits, "hourAngleLimits are usable", error,
     "hourAngleLimits are hour angles east and west"},
    {K::setFlipHourAngle, C::limits, "setFlipHourAngle takes effect", error,
     "canSetFlipHourAngle true says the flip hour angle can be set"},
    {K::refraction, C::limits, "refraction answer matches the controller", warning,
     "a mount that corrects for refraction while the host does too points twice corrected"},
    {K::gpsOffered, C::gps, "GPS", note, "GPSInterface is optional"},
    {K::gpsAgrees, C::gps, "GPS answers agree with gpsExists", error, "a mount without a GPS has no GPS to be linked"},
    {K::gpsPosition, C::gps, "GPS position in range", error,
     "gpsLongitude and gpsLatitude are the site's longitude and latitude in degrees"},
    {K::gpsDateTime, C::gps, "GPS date and time are a calendar date and a time of day", error,
     "the host takes the date and time from the GPS"},
    {K::gpsTimeZone, C::gps, "GPS time zone in range", error, "gpsTimeZone is the site's time zone in hours"},
    {K::modelOverrideOffered, C::modelOverride, "hardware model override", note,
     "HardwareModelOverrideInterface is optional"},
    {K::modelOverridePrintable, C::modelOverride, "model override text is printable", warning,
     "the text replaces the hardware list's model where the host shows it to the user"},
    {K::sharedDeviceOffered, C::sharedDevice, "shared device", note, "MultiConnectionDeviceInterface is optional"},
    {K::deviceIdentifier, C::sharedDevice, "deviceIdentifier names the device", error,
     "the same identifier is how the host knows one physical device"},
    {K::firstUsesOwnResource, C::sharedDevice, "the first driver uses its own resource", error,
     "the host calls useResource with the first driver itself"},
    {K::secondInstance, C::sharedDevice, "a second instance offers MultiConnectionDeviceInterface", error,
     "the host makes a driver for each device on the port, with instance indexes above 0"},
    {K::sameDevice, C::sharedDevice, "both instances name the same device", warning,
     "drivers on the same device give the same identifier, or the host cannot share it"},
    {K::shareDevice, C::sharedDevice, "two instances share the device", error,
     "the host calls isConnectionPossible, setInstanceCount, useResource and swapResource on drivers that share a "
     "device"},
    {K::dialogOpens, C::settingsDialog, "opens*", error,
     "a driver that offers ModalSettingsDialogInterface opens its dialog when the host asks"},
    {K::buttonsDisabledWithoutLink, C::settingsDialog, "buttons are disabled without a link", note,
     "the SDK asks nothing of the dialog's controls"},
    {K::fillsControls, C::settingsDialog, "fills its controls", note, "the SDK asks nothing of the dialog's controls"},
    {K::buttonsAct, C::settingsDialog, "buttons act", note, "the SDK asks nothing of the dialog's buttons"},
    {K::buttonActs, C::settingsDialog, "* acts", note, "the SDK asks nothing of the dialog's buttons"},
    {K::nullIdentifier, C::badArguments, "queryAbstraction with a null identifier", note,
     "the SDK promises no tolerance of a null identifier"},
    {K::nullOutPointer, C::badArguments, "queryAbstraction with a null out pointer", note,
     "the SDK promises no tolerance of a null pointer"},
    {K::emptyIdentifier, C::badArguments, "queryAbstraction with an empty identifier", warning,
     "an identifier the driver does not know gives null"},
    {K::rateNameNullBuffer, C::badArguments, "rate name into a null buffer", note,
     "the SDK promises no tolerance of a null buffer"},
    {K::rateNameSmallBuffer, C::badArguments, "rate name into a buffer of *", error,
     "nOutMaxSize is the size of the host's buffer: writing past it"},
    {K::rateNameBadIndex, C::badArguments, "rate name for index *", warning,
     "an index outside the rate count names no rate"},
    {K::moveBadRate, C::badArguments, "move at rate index * is refused", warning,
     "an index outside the rate count is no rate to move at"},
    {K::moveBadDirection, C::badArguments, "direction outside N, S, E, W is refused", warning,
     "MoveDir has four directions"},
    {K::slewOutOfSky, C::badArguments, "goto to * is refused", warning,
     "a target outside the sky is no place to go: refusing it tells the user"},
    {K::syncOutOfSky, C::badArguments, "sync on Dec +95° is refused", warning,
     "a position outside the sky is no place to sync on"},
    {K::eventNullName, C::badArguments, "settings event with a null name", note,
     "the host never sends a null event name"},
    {K::eventEmptyName, C::badArguments, "settings event with an empty name", note,
     "the host never sends an empty event name"},
    {K::eventUnknown, C::badArguments, "unknown settings event", error,
     "the host sends events of every control, and ones a driver does not handle"},
    {K::eventLongName, C::badArguments, "settings event with a 4096-character name", note,
     "the host sends only event names of its controls"},
    {K::eventWithoutControls, C::badArguments, "settings event without a controls interface", note,
     "the host always hands its controls"},
    {K::timing, C::timing, "*", note, "a measurement: the SDK sets no time limit on a call"},
};

// Each check sits at the place of its id, names its category and states its basis.
constexpr bool declaredInOrder()
{
    for (std::size_t i = 0; i < std::size(checks); ++i)
        if (static_cast<std::size_t>(checks[i].id) != i || !checks[i].name[0] || !checks[i].basis[0] ||
            (checks[i].category > C::timing && checks[i].category != C::current))
            return false;
    return std::size(checks) == static_cast<std::size_t>(K::timing) + 1;
}
static_assert(declaredInOrder(), "every CheckId has one entry, in order, with a name and a basis");
static_assert(std::size(categoryNames) == static_cast<std::size_t>(C::current), "every category has a name");
} // namespace registry

constexpr const Check& check(CheckId id)
{
    return registry::checks[static_cast<std::size_t>(id)];
}
} // namespace conform

#endif
