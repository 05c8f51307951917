/*
 * Decides how much a check matters, from the check's name alone. findingKind() runs through a
 * constant table of name patterns, tests them with matches() and returns the severity and the
 * reason of the longest pattern that fits. Whether the check passed plays no part here. The link
 * to the checks is plain text: a name they use, such as "abort stops a slew", has to fit an entry,
 * and one that fits none falls back to an error without a reason. Nothing here changes at run
 * time, so calls may come in any order.
 */
#include "conform/conformance.h"

namespace conform
{
namespace
{
// These short names keep the table rows readable, and the unnamed namespace keeps such common
// words out of the rest of the program.
constexpr Severity error = Severity::error;
constexpr Severity issue = Severity::issue;
constexpr Severity information = Severity::information;

// A name ending in "*" stands for every check whose name starts with the rest.
struct KindEntry
{
    // Case, spaces and punctuation count in the match, so "sync" does not fit "synced after a
    // sync". The star works at either end of the pattern; in the middle it is an ordinary
    // character.
    const char* name;
    Severity severity;
    const char* basis;
};

// Renaming a check means renaming its row too, or it turns into an error with an empty reason. The
// order of the rows decides nothing unless two fitting patterns have the same length. Stars serve
// names put together at run time: the dialog checks build "opens without a link" and a button's
// name plus " acts". Bare names such as "goto" and "sync" are recorded when the interface is not
// offered. A severity belongs to a name, so parts of a test that deserve different ones need
// separate names, as the two goto-while-parked rows show.
const KindEntry kinds[] = {
    {"every call returns", error, "a call that never returns holds the host for good"},
    {"no call crashes", error, "a driver runs inside the host: its crash ends the host"},
    // probe
    {"the factory creates and deletes the driver", error,
     "the host creates every driver with sbPlugInFactory2 and deletes it: a crash or a hang there ends the host"},
    {"asking again gives the same interfaces", issue,
     "the host takes the interfaces answered as what the mount is; an answer that changes misleads it"},
    {"unknown identifier gives null", error, "a null answer is how a driver says it does not offer an interface"},
    {"driver and device texts are present", issue, "the host shows these texts to the user; empty ones say nothing"},
    {"not-linked device texts agree", information, "the SDK asks nothing of the device texts while not linked"},
    {"mount-type interfaces agree", error, "the mount-type interfaces are mutually exclusive"},
    {"AsymmetricalEquatorialInterface2 comes with BeyondThePoleInterface", error,
     "a German equatorial driver on AsymmetricalEquatorialInterface2 offers BeyondThePoleInterface beside it"},
    {"serial-port parameters", information, "a plug-in need not offer SerialPortParams2Interface"},
    {"fixed baud rate stays fixed", information, "a fixed baud rate tells the host not to offer a change"},
    {"fixed parity stays fixed", information, "a fixed parity tells the host not to offer a change"},
    {"port name round-trips", error, "the host hands the user's port with setPortName and reads it with portName"},
    {"interfaces unchanged by linking", issue,
     "the host reads the mount type from the interfaces; one that changes with the link misleads it"},
    {"linked device texts are the controller's", issue, "the host shows these texts as the mount's"},
    {"linked device texts are present", issue, "the host shows these texts as the mount's"},
    // link
    {"operations without a link fail at once", error,
     "without a link there is no answer to give: success would hand the host a made-up one"},
    {"state queries without a link answer no", issue,
     "a mount that cannot be asked is not known to be parked or synced"},
    {"a port that cannot be opened fails the link", error, "a link that did not come up reported as success"},
    {"a silent controller fails the link in time", issue,
     "the SDK sets no limit, but a link that waits on a silent controller holds the host"},
    {"an aborted establishLink ends", issue,
     "a driver that says its link can be aborted holds the host until the link ends when it does not stop"},
    {"links after a failed link", error, "the host links again after a failure; the checks need the link"},
    {"links", error, "establishLink is how the host starts every use of the mount"},
    {"linking twice keeps the link", issue, "the host may link a driver that is already linked"},
    {"unlinking twice", issue, "the host may unlink a driver that is already unlinked"},
    {"links again after unlinking", error, "the host connects and disconnects a mount as the user asks"},
    {"checks with a link", information, "not run: the reason is the link's or the device's"},
    // position
    {"reads the position", error, "raDec is the mount driver's main answer"},
    {"position in range", error, "right ascension is in hours 0 to 24 and declination within ±90°"},
    {"position is the mount's", error, "raDec is the mount's position"},
    {"repeated reads are cheap", information, "a measurement: the host reads the position often"},
    // goto
    {"goto", information, "SlewToInterface is optional"},
    {"goto starts, completes and ends", error, "a goto the host starts must be reported complete"},
    {"goto arrives at the target", issue,
     "the SDK defines complete as the end of the slew; a goto that ends far from its target misleads the user"},
    {"position after the goto is the target", issue,
     "the SDK defines complete as the end of the slew; a goto that ends far from its target misleads the user"},
    {"abort stops a slew", error, "abort must stop the mount: a mount that goes on moving is unsafe"},
    // sync
    {"sync", information, "SyncMountInterface is optional"},
    {"position after sync is the sync target", error, "after syncMount the mount's position is the one given"},
    {"the mount is on the sync target", error, "after syncMount the mount's position is the one given"},
    {"synced after a sync", issue, "isSynced tells the host whether a sync was made"},
    // tracking
    {"tracking", information, "TrackingRatesInterface is optional"},
    {"sidereal tracking on", error, "trackingRates reads back what setTrackingRates set"},
    {"custom offsets round-trip", error, "trackingRates reads back what setTrackingRates set"},
    {"tracking off (drift)", error, "trackingRates reads back what setTrackingRates set"},
    // open-loop moves
    {"open-loop moves", information, "OpenLoopMoveInterface is optional"},
    {"rates are counted and named", error, "the host lists the rates by index and name"},
    {"move *", error, "an open-loop move moves the mount in the direction asked"},
    {"stop after *", error, "endOpenLoopMove must stop the mount: a mount that goes on moving is unsafe"},
    // park and unpark
    {"park and unpark", information, "ParkInterface and UnparkInterface are optional"},
    {"park state is the mount's", error, "isParked is the mount's park state"},
    {"park completes at the park position", error, "a park the host starts must end parked"},
    {"park", error, "parking needs a way back"},
    {"goto while parked leaves the mount parked", error, "a parked mount that moves is unsafe"},
    {"goto while parked is refused or never completes", issue,
     "a goto reported complete that never left the park misleads the user"},
    {"unpark completes", error, "an unpark the host starts must end unparked"},
    {"tracking after unpark", issue, "an unparked mount that does not track loses its target"},
    // limits and pier side
    {"gemLimits and pier side", information, "AsymmetricalEquatorialInterface is optional"},
    {"beyondThePole writes its flag", error,
     "with knowsBeyondThePole true the host takes beyondThePole as the side of the pier"},
    {"flip hour angle is a number", error, "flipHourAngle is an hour angle"},
    {"gemLimits reports usable limits", information,
     "0 and 0 is the SDK's own answer; limits are the plug-in's to give or not"},
    {"hourAngleLimits, flip hour angle and pier side", information, "BeyondThePoleInterface is optional"},
    {"pier side answer agrees with knowsBeyondThePole", error,
     "with knowsBeyondThePole true the host takes beyondThePole as the side of the pier; without, it must not "
     "claim west"},
    {"beyondThePole follows the side of the meridian", error,
     "with knowsBeyondThePole true the host takes beyondThePole as the side of the pier, which changes with the side "
     "of the meridian"},
    {"flipHourAngle is within 12 h", error, "flipHourAngle is an hour angle"},
    {"hourAngleLimits are usable", error, "hourAngleLimits are hour angles east and west"},
    {"setFlipHourAngle takes effect", error, "canSetFlipHourAngle true says the flip hour angle can be set"},
    {"refraction answer matches the controller", issue,
     "a mount that corrects for refraction while the host does too points twice corrected"},
    // GPS
    {"GPS", information, "GPSInterface is optional"},
    {"GPS answers agree with gpsExists", error, "a mount without a GPS has no GPS to be linked"},
    {"GPS position in range", error, "gpsLongitude and gpsLatitude are the site's longitude and latitude in degrees"},
    {"GPS date and time are a calendar date and a time of day", error, "the host takes the date and time from the GPS"},
    {"GPS time zone in range", error, "gpsTimeZone is the site's time zone in hours"},
    // hardware model override
    {"hardware model override", information, "HardwareModelOverrideInterface is optional"},
    {"model override text is printable", issue,
     "the text replaces the hardware list's model where the host shows it to the user"},
    // shared device
    {"shared device", information, "MultiConnectionDeviceInterface is optional"},
    {"deviceIdentifier names the device", error, "the same identifier is how the host knows one physical device"},
    {"the first driver uses its own resource", error, "the host calls useResource with the first driver itself"},
    {"a second instance offers MultiConnectionDeviceInterface", error,
     "the host makes a driver for each device on the port, with instance indexes above 0"},
    {"both instances name the same device", issue,
     "drivers on the same device give the same identifier, or the host cannot share it"},
    {"two instances share the device", error,
     "the host calls isConnectionPossible, setInstanceCount, useResource and swapResource on drivers that share a "
     "device"},
    // settings dialog
    {"opens*", error, "a driver that offers ModalSettingsDialogInterface opens its dialog when the host asks"},
    {"buttons are disabled without a link", information, "the SDK asks nothing of the dialog's controls"},
    {"fills its controls", information, "the SDK asks nothing of the dialog's controls"},
    {"buttons act", information, "the SDK asks nothing of the dialog's buttons"},
    {"* acts", information, "the SDK asks nothing of the dialog's buttons"},
    // bad arguments
    {"queryAbstraction with a null identifier", information, "the SDK promises no tolerance of a null identifier"},
    {"queryAbstraction with a null out pointer", information, "the SDK promises no tolerance of a null pointer"},
    {"queryAbstraction with an empty identifier", issue, "an identifier the driver does not know gives null"},
    {"rate name into a null buffer", information, "the SDK promises no tolerance of a null buffer"},
    {"rate name into a buffer of *", error, "nOutMaxSize is the size of the host's buffer: writing past it"},
    {"rate name for index *", issue, "an index outside the rate count names no rate"},
    {"move at rate index *", issue, "an index outside the rate count is no rate to move at"},
    {"direction outside N, S, E, W is refused", issue, "MoveDir has four directions"},
    {"goto to *", issue, "a target outside the sky is no place to go: refusing it tells the user"},
    {"sync on Dec +95° is refused", issue, "a position outside the sky is no place to sync on"},
    {"settings event with a null name", information, "the host never sends a null event name"},
    {"settings event with an empty name", information, "the host never sends an empty event name"},
    {"unknown settings event", error, "the host sends events of every control, and ones a driver does not handle"},
    {"settings event with a 4096-character name", information, "the host sends only event names of its controls"},
    {"settings event without a controls interface", information, "the host always hands its controls"},
};

// Pattern and name are not interchangeable: a star in the name has no special meaning. The cases
// are tested in the order exact, prefix, suffix, so a pattern with a star at both ends is taken as
// a prefix whose first character is a literal star. A lone "*" leaves an empty prefix and fits
// every name.
bool matches(const std::string& pattern, const std::string& name)
{
    // The emptiness test has to come first, because front() and back() are undefined on an empty
    // string. An empty pattern fits just an empty name. Without a star the whole name has to be
    // equal: "park" does not fit "park state is the mount's".
    if (pattern.empty() || (pattern.front() != '*' && pattern.back() != '*'))
        return pattern == name;
    // The star is left out of the comparison, but a space before it counts. "opens*" compares 5
    // characters and fits both "opens" and "opens without a link"; "move *" also compares 5, the
    // space included, and does not fit a plain "move". A name shorter than the prefix simply
    // compares as different, so no length test is needed.
    if (pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    // What gets this far starts with a star, so the rest is the ending to look for. For "* acts"
    // that is " acts", 5 characters with the space; in "save acts", which has 9, the comparison
    // starts at position 4.
    const std::string end = pattern.substr(1);
    // The length test guards an unsigned subtraction: a 3-character name and a 5-character ending
    // would wrap to a huge position, and compare() would throw std::out_of_range.
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}
} // namespace

// The most particular pattern wins: "move at rate index 5 is refused" over "move *".
FindingKind findingKind(const std::string& name)
{
    // This stays null until a row fits, which is how the case of no match is recognised after the
    // loop.
    const KindEntry* best = nullptr;
    // The whole table is read, because a longer pattern may come after a shorter one that fits.
    // "move at rate index 7" fits "move *" with 6 characters and "move at rate index *" with 20,
    // so the second wins. The star counts towards the length, so an exact row "x" beside a row
    // "x*" would lose by one character. With equal lengths the earlier row stays, since the
    // comparison is strict.
    for (const KindEntry& entry : kinds)
        if (matches(entry.name, name) && (!best || std::string(entry.name).size() > std::string(best->name).size()))
            best = &entry;
    // An unlisted name is rated an error rather than information. Every row gives a reason, so an
    // empty one marks a check that has no row.
    if (!best)
        return {Severity::error, ""};
    return {best->severity, best->basis};
}
} // namespace conform
