/*
 * Holds the constant table that turns a CheckId into everything a report says about that check.
 * Code that runs a check names only the id; check() uses it as an index into registry::checks, and
 * Check::row() fills in the detail for a family of rows. matchesName goes the other way and tells
 * whether a row's text belongs to a name pattern. Enums and arrays are tied together by position
 * alone, so the static assertions at the end stop the build when the table and the ids drift
 * apart.
 */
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
// The values serve as indexes into categoryNames, so a new category goes in at the same place in
// both. current must stay last: its value, 15 with probe at 0, is also the number of named
// categories, which the assertion on categoryNames relies on.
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

// One text for each CategoryId before current, in the same order. The assertion below compares
// only the number of entries, so two texts in the wrong order would still compile and put checks
// under the wrong heading. The text need not resemble the enumerator: slew is shown as "goto".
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

// Must not be called with CategoryId::current, which has no text and would index one past the end.
// A row of such a check first needs the category the run is in. For example, slew has the value 3
// and gives "goto".
inline const char* categoryName(CategoryId category)
{
    return categoryNames[static_cast<std::size_t>(category)];
}

// Each value is the index of the check's entry in registry::checks, so an id added, moved or
// removed here needs the same change there, at the same place. No enumerator may be given a value
// of its own, as that would leave a gap in the indexes.
enum class CheckId
{
    // This id, noCrash and notRunWithoutLink are entered under CategoryId::current, because they
    // can turn up in whichever part of the run is active.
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
    // Has severity note although it stands for checks that did not run: the cause lies with the
    // link or the device and is not held against the check itself.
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
    // Its name is the pattern "move * axis", so one id covers a row for each text put in place of
    // the star, all with the same severity and basis.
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
    // Differs from buttonsAct by its pattern: "* acts" yields a row for each button named, while
    // "buttons act" is a single fixed row.
    buttonActs,
    nullIdentifier,
    nullOutPointer,
    emptyIdentifier,
    rateNameNullBuffer,
    // The bad-argument run passes the size as the detail, which gives rows such as "rate name into
    // a buffer of 1 byte" and "rate name into a buffer of 4 bytes".
    rateNameSmallBuffer,
    rateNameBadIndex,
    moveBadRate,
    moveBadDirection,
    slewOutOfSky,
    syncOutOfSky,
    eventNullName,
    eventEmptyName,
    // The one bad-argument check with severity error: a host does send events that a driver does
    // not handle, whereas the other inputs of that category are ones it does not send.
    eventUnknown,
    eventLongName,
    eventWithoutControls,
    // Must stay the last id, because the table's expected length is worked out from its value. New
    // ids go in above it.
    timing,
};

// A name with "*" is a family of rows, one for each text put in its place.
struct Check
{
    // Repeats the entry's own index, which lets declaredInOrder notice an entry in the wrong
    // place.
    CheckId id;
    // May be CategoryId::current, so test for that before passing it to categoryName.
    CategoryId category;
    // At most one "*" is meaningful: row and matchesName look for the first and treat a later one
    // as ordinary text. The name must not be empty.
    const char* name;
    Severity severity;
    // Says what the severity rests on, and must not be empty. Text that claims a rule of the SDK
    // belongs with a check of that rule; where the SDK says nothing, the entries say so.
    const char* basis;

    // Puts detail in place of the star: "rate name for index *" with "-1" gives "rate name for
    // index -1". A name without a star comes back unchanged and the detail is dropped, so rows of
    // such a check cannot be told apart by their detail.
    std::string row(const std::string& detail) const
    {
        const std::string_view pattern = name;
        const std::size_t star = pattern.find('*');
        if (star == std::string_view::npos)
            return name;
        // Either side of the star may be empty: "opens*" with an empty detail gives "opens", and
        // the timing check's "*" gives the detail alone.
        return std::string(pattern.substr(0, star)) + detail + std::string(pattern.substr(star + 1));
    }
};

// Whether name is the check's own or that of one of its rows.
inline bool matchesName(std::string_view pattern, std::string_view name)
{
    // Splits at the first star, as row does, so that a name built by row from a pattern also
    // matches that pattern.
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return pattern == name;
    const std::string_view start = pattern.substr(0, star), end = pattern.substr(star + 1);
    // The length test comes first for two reasons. It keeps the start and end from sharing
    // characters: "move axis" begins with "move " and ends with " axis", but its 9 characters are
    // fewer than the 10 needed for "move * axis". It also keeps name.size() - end.size() from
    // wrapping below zero. The pattern "*" has an empty start and end and so matches every name,
    // which means that a match with it does not identify a check.
    return name == pattern || (name.size() >= start.size() + end.size() && name.substr(0, start.size()) == start &&
                               name.substr(name.size() - end.size()) == end);
}

namespace registry
{
// Entries with this severity base themselves on the X2 calling contract, the SDK or one of its
// headers. The short names stay inside registry, so that words as common as error and note do not
// become names of conform.
constexpr Severity error = Severity::error;
// Used among others where the SDK is silent or gives no range, but the behaviour would mislead a
// host or its user.
constexpr Severity warning = Severity::warning;
// Used among others for optional interfaces, measurements and inputs that the host does not send.
constexpr Severity note = Severity::note;
using C = CategoryId;
using K = CheckId;

// To add a check, put its entry at the place its id has in CheckId. Changing a name changes the
// text of the report's rows and what matchesName accepts, so anything that refers to a check by
// name has to follow. A star makes the entry a family; without one the detail given to row is
// lost.
constexpr Check checks[] = {
    {K::returns, C::current, "every call returns", error,
     "X2 calling contract: the host waits for every call it makes, so one that never returns holds it for good"},
    {K::noCrash, C::current, "no call crashes", error,
     "X2 calling contract: a driver runs in the host's process, so a crash on a call the host makes ends the host"},
    {K::factory, C::probe, "the factory creates and deletes the driver", error,
     "X2 calling contract: the host makes every driver with sbPlugInFactory2 and deletes it"},
    {K::sameInterfaces, C::probe, "asking again gives the same interfaces", warning,
     "the SDK is silent; a host asks queryAbstraction whenever it needs an interface and takes the answers as what the "
     "mount is"},
    {K::unknownIdentifier, C::probe, "unknown identifier gives null", error,
     "X2 calling contract: the host takes a non-null answer of queryAbstraction as the interface and calls it"},
    {K::textsPresent, C::probe, "driver and device texts are present", warning,
     "the SDK is silent; the host shows these texts to the user, and an empty one says nothing"},
    {K::notLinkedTextsAgree, C::probe, "not-linked device texts agree", note,
     "the SDK asks nothing of the device texts while not linked: a matter of consistency only"},
    {K::mountTypesAgree, C::probe, "mount-type interfaces agree", error,
     "SDK: the mount type is dictated by which of the mutually exclusive mount-type interfaces a driver implements"},
    {K::equatorial2WithBeyondThePole, C::probe, "AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface",
     warning,
     "the SDK's asymmetricalequatorialinterface2.h brings in beyondthepoleinterface.h: without BeyondThePoleInterface "
     "a host learns no pier side or limits of the mount"},
    {K::serialParameters, C::probe, "serial-port parameters", note,
     "a plug-in need not offer SerialPortParams2Interface"},
    {K::fixedBaud, C::probe, "fixed baud rate stays fixed", note,
     "a fixed baud rate tells the host not to offer a change"},
    {K::fixedParity, C::probe, "fixed parity stays fixed", note, "a fixed parity tells the host not to offer a change"},
    {K::portNameRoundTrips, C::probe, "port name round-trips", error,
     "X2 calling contract: the host hands the user's port with setPortName and reads it back with portName"},
    {K::interfacesUnchangedByLink, C::probe, "interfaces unchanged by linking", warning,
     "the SDK is silent; a host that reads the mount type from the interfaces before the link is misled when they "
     "change"},
    {K::linkedTextsAreController, C::probe, "linked device texts are the controller's", warning,
     "the SDK is silent; the host shows these texts as the mount's"},
    {K::linkedTextsPresent, C::probe, "linked device texts are present", warning,
     "the SDK is silent; the host shows these texts as the mount's"},
    {K::operationsWithoutLink, C::link, "operations without a link fail at once", warning,
     "the SDK is silent on calls without a link; a host that calls while the link goes down takes a success as a real "
     "answer"},
    {K::stateQueriesWithoutLink, C::link, "state queries without a link answer no", note,
     "the SDK is silent on isParked without a link (its default answer is false); syncmountinterface.h has isSynced "
     "answer true unless the mount can know"},
    {K::unopenablePort, C::link, "a port that cannot be opened fails the link", error,
     "X2 calling contract: establishLink's result tells the host whether the link came up"},
    {K::silentController, C::link, "a silent controller fails the link in time", warning,
     "the SDK sets no limit, but a host meets a controller that is off, and a link that waits on it holds the host"},
    {K::silentLinkNotLinked, C::link, "a failed link leaves isLinked false", error,
     "X2 calling contract: isLinked tells the host whether the link is up; a failed link reported as up"},
    {K::abortedLink, C::link, "an aborted establishLink ends", warning,
     "SDK: isEstablishLinkAbortable true says the link can be aborted; a link that does not stop holds the host until "
     "it ends"},
    {K::linksAfterFailure, C::link, "links after a failed link", error,
     "X2 calling contract: the host links again after a failed link; establishLink starts every use of the mount"},
    {K::links, C::link, "links", error,
     "X2 calling contract: establishLink is how the host starts every use of the mount"},
    {K::linkTwice, C::link, "linking twice keeps the link", warning,
     "the SDK is silent; a host may link a driver that is already linked"},
    {K::unlinkTwice, C::link, "unlinking twice", warning,
     "the SDK is silent; a host may unlink a driver that is already unlinked"},
    {K::relinks, C::link, "links again after unlinking", error,
     "X2 calling contract: the host links and unlinks a driver as often as the user connects and disconnects"},
    {K::notRunWithoutLink, C::current, "checks with a link", note, "not run: the reason is the link's or the device's"},
    {K::readsPosition, C::position, "reads the position", error,
     "SDK: raDec answers the mount's position; the host reads it all the time"},
    {K::positionInRange, C::position, "position in range", error,
     "SDK: raDec answers right ascension in hours and declination in degrees, 0 to 24 and within ±90"},
    {K::positionIsMount, C::position, "position is the mount's", error, "SDK: raDec answers the mount's position"},
    {K::repeatedReads, C::position, "repeated reads are cheap", note,
     "a measurement: the host reads the position often"},
    {K::slewOffered, C::slew, "goto", note, "SlewToInterface is optional"},
    {K::slewCompletes, C::slew, "goto starts, completes and ends", error,
     "SDK: isCompleteSlewTo tells the host when the goto started by startSlewTo has ended"},
    {K::slewArrives, C::slew, "goto arrives at the target", warning,
     "the SDK defines complete as the end of the slew, not where it ends; a goto that ends far from its target "
     "misleads the user"},
    {K::positionAfterSlew, C::slew, "position after the goto is the target", warning,
     "the SDK defines complete as the end of the slew, not where it ends; a goto that ends far from its target "
     "misleads the user"},
    {K::abortStopsSlew, C::slew, "abort stops a slew", error,
     "SDK: abort stops the mount's motion; a mount that goes on moving is unsafe"},
    {K::syncOffered, C::sync, "sync", note, "SyncMountInterface is optional"},
    {K::positionAfterSync, C::sync, "position after sync is the sync target", error,
     "SDK: syncMount makes the position given the mount's, as raDec then answers"},
    {K::mountOnSyncTarget, C::sync, "the mount is on the sync target", error,
     "SDK: syncMount makes the position given the mount's"},
    {K::syncedAfterSync, C::sync, "synced after a sync", warning,
     "syncmountinterface.h: isSynced answers whether the mount is synced (always true where it cannot know)"},
    {K::trackingOffered, C::tracking, "tracking", note, "TrackingRatesInterface is optional"},
    {K::siderealTracking, C::tracking, "sidereal tracking on", error,
     "SDK: trackingRates reads back what setTrackingRates set"},
    {K::customOffsets, C::tracking, "custom offsets round-trip", error,
     "trackingratesinterface.h: a driver that cannot track at the rates given returns ERR_COMMANDNOTSUPPORTED; one "
     "that accepts them tracks at them, as trackingRates reads back"},
    {K::trackingOff, C::tracking, "tracking off (drift)", error,
     "SDK: trackingRates reads back what setTrackingRates set"},
    {K::movesOffered, C::moves, "open-loop moves", note, "OpenLoopMoveInterface is optional"},
    {K::ratesNamed, C::moves, "rates are counted and named", error,
     "SDK: the host lists the rates by rateCountOpenLoopMove and rateNameFromIndexOpenLoopMove"},
    {K::moveDirection, C::moves, "move * axis", error, "SDK: startOpenLoopMove moves the mount in the direction asked"},
    {K::stopAfterMove, C::moves, "stop after *", error,
     "SDK: endOpenLoopMove ends the move; a mount that goes on moving is unsafe"},
    {K::parkOffered, C::park, "park and unpark", note, "ParkInterface and UnparkInterface are optional"},
    {K::parkState, C::park, "park state is the mount's", error, "SDK: isParked answers whether the mount is parked"},
    {K::parkCompletes, C::park, "park completes at the park position", error,
     "SDK: isCompletePark tells the host when the park started by startPark has ended"},
    {K::park, C::park, "park", note, "parking is checked only where it can be undone"},
    {K::slewWhileParkedStays, C::park, "goto while parked leaves the mount parked", warning,
     "the SDK is silent; a host may ask a parked mount to slew, and a parked mount that moves is unsafe"},
    {K::slewWhileParkedRefused, C::park, "goto while parked is refused or never completes", warning,
     "the SDK is silent; a goto reported complete that never left the park misleads the user"},
    {K::unparkCompletes, C::park, "unpark completes", error,
     "SDK: isCompleteUnpark tells the host when the unpark started by startUnpark has ended"},
    {K::trackingAfterUnpark, C::park, "tracking after unpark", warning,
     "the SDK is silent; an unparked mount that does not track loses its target"},
    {K::gemLimitsOffered, C::limits, "gemLimits and pier side", note, "AsymmetricalEquatorialInterface is optional"},
    {K::beyondThePoleFlag, C::limits, "beyondThePole writes its flag", error,
     "SDK: with knowsBeyondThePole true the host takes beyondThePole as the side of the pier"},
    {K::flipHourAngleNumber, C::limits, "flip hour angle is a number", error,
     "SDK: flipHourAngle answers an hour angle"},
    {K::gemLimitsUsable, C::limits, "gemLimits reports usable limits", note,
     "0 and 0 is the SDK's own answer; limits are the plug-in's to give or not"},
    {K::beyondThePoleOffered, C::limits, "hourAngleLimits, flip hour angle and pier side", note,
     "BeyondThePoleInterface is optional"},
    {K::pierSideAgrees, C::limits, "pier side answer agrees with knowsBeyondThePole", error,
     "SDK: with knowsBeyondThePole true the host takes beyondThePole as the side of the pier; with false it assumes "
     "the mount cannot tell"},
    {K::pierSideFollowsMeridian, C::limits, "beyondThePole follows the side of the meridian", error,
     "SDK: with knowsBeyondThePole true the host takes beyondThePole as the side of the pier, which changes with the "
     "side of the meridian"},
    {K::flipHourAngleWithin12, C::limits, "flipHourAngle is within 12 h", warning,
     "the SDK gives no range; an hour angle past 12 h is one the host cannot use"},
    {K::hourAngleLimitsUsable, C::limits, "hourAngleLimits are usable", warning,
     "the SDK gives no range; hour angles past 12 h east or west are limits the host cannot use"},
    {K::setFlipHourAngle, C::limits, "setFlipHourAngle takes effect", error,
     "SDK: canSetFlipHourAngle true says setFlipHourAngle sets the flip hour angle"},
    {K::refraction, C::limits, "refraction answer matches the controller", warning,
     "the SDK is silent; a mount that corrects for refraction while the host does too points twice corrected"},
    {K::gpsOffered, C::gps, "GPS", note, "GPSInterface is optional"},
    {K::gpsAgrees, C::gps, "GPS answers agree with gpsExists", warning,
     "the SDK is silent; a host takes a linked GPS of a mount without one at its word"},
    {K::gpsPosition, C::gps, "GPS position in range", warning,
     "SDK: gpsLongitude and gpsLatitude are the site's in degrees; the SDK gives no range, but one outside the globe "
     "is no site"},
    {K::gpsDateTime, C::gps, "GPS date and time are a calendar date and a time of day", warning,
     "the SDK is silent on the ranges; a host takes the date and time from the GPS"},
    {K::gpsTimeZone, C::gps, "GPS time zone in range", warning,
     "the SDK is silent on the range; a host takes the time zone from the GPS"},
    {K::modelOverrideOffered, C::modelOverride, "hardware model override", note,
     "HardwareModelOverrideInterface is optional"},
    {K::modelOverridePrintable, C::modelOverride, "model override text is printable", warning,
     "the SDK is silent; the text replaces the hardware list's model where the host shows it"},
    {K::sharedDeviceOffered, C::sharedDevice, "shared device", note, "MultiConnectionDeviceInterface is optional"},
    {K::deviceIdentifier, C::sharedDevice, "deviceIdentifier names the device", error,
     "SDK: the same deviceIdentifier text means the same physical device"},
    {K::firstUsesOwnResource, C::sharedDevice, "the first driver uses its own resource", error,
     "SDK: the host calls useResource with the first driver itself"},
    {K::secondInstance, C::sharedDevice, "a second instance offers MultiConnectionDeviceInterface", error,
     "X2 calling contract: the host makes a driver for each device on the port, with instance indexes above 0"},
    {K::sameDevice, C::sharedDevice, "both instances name the same device", warning,
     "SDK: drivers of the same device give the same identifier, or the host cannot share it"},
    {K::shareDevice, C::sharedDevice, "two instances share the device", error,
     "SDK: the host calls isConnectionPossible, setInstanceCount, useResource and swapResource on drivers that share a "
     "device"},
    {K::dialogOpens, C::settingsDialog, "opens*", error,
     "X2 calling contract: a driver that offers ModalSettingsDialogInterface opens its dialog when the host asks"},
    {K::buttonsDisabledWithoutLink, C::settingsDialog, "buttons are disabled without a link", note,
     "the SDK asks nothing of the dialog's controls"},
    {K::fillsControls, C::settingsDialog, "fills its controls", note, "the SDK asks nothing of the dialog's controls"},
    {K::buttonsAct, C::settingsDialog, "buttons act", note, "the SDK asks nothing of the dialog's buttons"},
    {K::buttonActs, C::settingsDialog, "* acts", note, "the SDK asks nothing of the dialog's buttons"},
    {K::nullIdentifier, C::badArguments, "queryAbstraction with a null identifier", note,
     "the SDK promises no tolerance of a null identifier"},
    {K::nullOutPointer, C::badArguments, "queryAbstraction with a null out pointer", note,
     "the SDK promises no tolerance of a null pointer"},
    {K::emptyIdentifier, C::badArguments, "queryAbstraction with an empty identifier", note,
     "the host never asks for an empty identifier"},
    {K::rateNameNullBuffer, C::badArguments, "rate name into a null buffer", note,
     "the SDK promises no tolerance of a null buffer"},
    {K::rateNameSmallBuffer, C::badArguments, "rate name into a buffer of *", note,
     "the host hands a buffer of its own, never of 0, 1 or 4 bytes; the SDK asks nothing of smaller ones"},
    {K::rateNameBadIndex, C::badArguments, "rate name for index *", note,
     "the host asks only for indexes below rateCountOpenLoopMove"},
    {K::moveBadRate, C::badArguments, "move at rate index * is refused", note,
     "the host moves only at indexes below rateCountOpenLoopMove"},
    {K::moveBadDirection, C::badArguments, "direction outside N, S, E, W is refused", note,
     "the host passes only the four directions of MoveDir"},
    {K::slewOutOfSky, C::badArguments, "goto to * is refused", note,
     "the host passes only targets in the sky; the SDK asks nothing of others"},
    {K::syncOutOfSky, C::badArguments, "sync on Dec +95° is refused", note,
     "the host syncs only on positions in the sky; the SDK asks nothing of others"},
    {K::eventNullName, C::badArguments, "settings event with a null name", note,
     "the host never sends a null event name"},
    {K::eventEmptyName, C::badArguments, "settings event with an empty name", note,
     "the host never sends an empty event name"},
    {K::eventUnknown, C::badArguments, "unknown settings event", error,
     "X2 calling contract: the host sends on_timer and the events of every control, also ones a driver does not "
     "handle"},
    {K::eventLongName, C::badArguments, "settings event with a 4096-character name", note,
     "the host sends only event names of its controls"},
    {K::eventWithoutControls, C::badArguments, "settings event without a controls interface", note,
     "the host always hands its controls"},
    {K::timing, C::timing, "*", note, "a measurement: the SDK sets no time limit on a call"},
};

// Each check sits at the place of its id, names its category and states its basis.
constexpr bool declaredInOrder()
{
    // Runs at compile time and stops at the first entry that breaks a rule. If the entries at 4
    // and 5 were swapped, the id at index 4 would be 5 and the result false. The category test
    // lets through the named categories and current; one added between timing and current is
    // refused until the bound C::timing is moved to it.
    for (std::size_t i = 0; i < std::size(checks); ++i)
        if (static_cast<std::size_t>(checks[i].id) != i || !checks[i].name[0] || !checks[i].basis[0] ||
            (checks[i].category > C::timing && checks[i].category != C::current))
            return false;
    // The loop sees only entries that exist, so entries missing at the end show up here. timing
    // has the value 101, which calls for 102 entries; adding an id above it without an entry makes
    // the two sides differ.
    return std::size(checks) == static_cast<std::size_t>(K::timing) + 1;
}
// Makes the lookup in check() sound, since each id then has its own entry at its own index. As it
// stands in a header, a mistake stops the build of each source that includes it.
static_assert(declaredInOrder(), "every CheckId has one entry, in order, with a name and a basis");
// Compares the count only: 15 texts against the value of current. The order of the texts has to be
// kept by hand.
static_assert(std::size(categoryNames) == static_cast<std::size_t>(C::current), "every category has a name");
} // namespace registry

// Looks the entry up directly by index, without a search, so id must be one of the enumerators and
// not a number cast to CheckId. The reference points into the constant table and stays valid for
// the whole run.
constexpr const Check& check(CheckId id)
{
    return registry::checks[static_cast<std::size_t>(id)];
}
} // namespace conform

#endif
