/*
 * Describes the controller's serial protocol as constant data: each command has its code, the form
 * of its argument, the form of its reply and a note of who sends it. The text sent is put together
 * by commandText from the code and an argument the caller has already formatted, while findCommand
 * goes from a code back to its entry. Beside the table stand the bytes and the refusal prefix that
 * let a reader of the line tell answers from other traffic. The entries hold no state; an order of
 * sending, such as target before goto, is up to the sender.
 */
#ifndef VORK_CONTROLLER_CATALOGUE_H
#define VORK_CONTROLLER_CATALOGUE_H

#include <string>
#include <string_view>
#include <vector>

#include "controller/reply_form.h"

// What follows a command's code before its ";".
struct ArgumentForm
{
    enum class Kind
    {
        None,          // nothing
        Words,         // one of words
        Number,        // a decimal number
        Hours,         // "HH:MM:SS.s"
        SignedDegrees, // "+DD:MM:SS" or "-DD:MM:SS"
        Time,          // "HH:MM:SS.ss", with "AM" or "PM" in the 12-hour form
        Date,          // "dd/mm/yy" or "mm/dd/yy", in the controller's date format
        SiteNumber,    // a site number
        SiteLongitude, // a site number, then "DDD:MM:SS" and "E" or "W"
        SiteLatitude,  // a site number, then "DD:MM:SS" and "N" or "S"
        SiteTimeZone,  // a site number, then "HH:MM" and "E" or "W"
    };
    Kind kind = Kind::None;
    // For Words: the words, separated by "|".
    const char* words = "";

    static constexpr ArgumentForm none() { return {Kind::None}; }
    // Only the pointer is kept, so the text must outlive the form, as a string literal does.
    // "Yes|No" allows Yes or No, and the separator can't be part of a word.
    static constexpr ArgumentForm oneOf(const char* words) { return {Kind::Words, words}; }
    static constexpr ArgumentForm number() { return {Kind::Number}; }
    static constexpr ArgumentForm hours() { return {Kind::Hours}; }
    static constexpr ArgumentForm signedDegrees() { return {Kind::SignedDegrees}; }
    static constexpr ArgumentForm time() { return {Kind::Time}; }
    static constexpr ArgumentForm date() { return {Kind::Date}; }
    static constexpr ArgumentForm siteNumber() { return {Kind::SiteNumber}; }
    static constexpr ArgumentForm siteLongitude() { return {Kind::SiteLongitude}; }
    static constexpr ArgumentForm siteLatitude() { return {Kind::SiteLatitude}; }
    static constexpr ArgumentForm siteTimeZone() { return {Kind::SiteTimeZone}; }
};

// One command of the controller's serial protocol: sent as "!", code, argument, ";".
struct Command
{
    // Views, not copies: the texts must live as long as the command. The code stands without "!"
    // and ";", which commandText adds.
    std::string_view code;
    ArgumentForm argument;
    ReplyForm reply;
    std::string_view meaning;
    // The driver operations that send it.
    std::string_view sentBy;
};

// The bytes of the line besides commands and their replies.
// The byte that puts the controller into command mode; it answers with its mode acknowledgement.
inline constexpr char kModeEntryByte = '\xB1';
// Unsigned, as are the bytes below: where char is signed, 0x8F in a char is -113 and would never
// equal 143, so a received char has to be converted before it is compared.
inline constexpr unsigned char kModeAcknowledgeByte = 0x8F;
// A reply piece beginning with it says the command was aborted.
inline constexpr unsigned char kAbortPieceByte = 0xA5;
// The first bytes of the status messages the controller sends unasked; they are no answer.
inline constexpr unsigned char kStatusMessageBytes[] = {0x9A, 0x9B, 0x9C, 0x9D, 0x9F};
// How the controller answers a command it will not carry out ("Error: not aligned;").
inline constexpr std::string_view kRefusalPrefix = "Error:";
// substr cuts at the end of a shorter reply, so an empty or partial one such as "Err" is simply no
// refusal. The case and the colon have to match.
inline bool isRefusal(std::string_view reply)
{
    return reply.substr(0, kRefusalPrefix.size()) == kRefusalPrefix;
}
// Looks at the first byte of a piece only. The listed bytes have a gap at 0x9E, so a test for the
// range 0x9A to 0x9F would take in one byte too many. A plain char argument is converted to
// unsigned on the way in.
inline constexpr bool isStatusMessage(unsigned char first)
{
    for (const unsigned char statusByte : kStatusMessageBytes)
        if (first == statusByte)
            return true;
    return false;
}

namespace commands
{
using A = ArgumentForm;
using R = ReplyForm;

// Link and line.
inline constexpr Command asyncUpdates{"QSau", A::oneOf("Yes|No"), R::any(),
                                      "turns the controller's asynchronous updates on or off", "setAsyncUpdateEnabled"};
inline constexpr Command packetSequenceCheckingOff{
    "QDps", A::none(), R::any(), "turns the checking of packet sequence numbers off", "disablePacketSeqChecking"};
inline constexpr Command statusNotificationsOff{"QDcn", A::none(), R::any(),
                                                "turns the notification of status changes off",
                                                "kelmEnter, disableStaticStatusChangeNotification"};
inline constexpr Command setAlignmentType{"NSat", A::oneOf("Polar|AltAz"), R::any(), "sets the mount's alignment type",
                                          "setAlignementType"};
inline constexpr Command alignmentType{"NGat", A::none(), R::text(), "the mount's alignment type", "getAlignementType"};
inline constexpr Command setMeridianAvoidance{"NSam", A::oneOf("Lower|Full(GEM)"), R::any(),
                                              "sets how the mount avoids the meridian", "setMeridianAvoidMethod"};
inline constexpr Command meridianAvoidance{"NGam", A::none(), R::text(), "how the mount avoids the meridian",
                                           "getMeridianAvoidMethod"};
// This changes how the controller reads coordinates sent later, so it has to come before the
// target it is meant for.
inline constexpr Command setEpochOfEntry{"PSep", A::oneOf("Now|J2000"), R::any(),
                                         "sets the epoch of the coordinates given to the controller",
                                         "setEpochOfEntry"};
inline constexpr Command atPark{"AGak", A::none(), R::oneOf("Yes|No"), "whether the mount is at its park position",
                                "getAtPark"};
inline constexpr Command alignmentState{"AGas", A::none(), R::oneOf("NotAligned|Preliminary|Complete"),
                                        "how far the controller's alignment has come", "isAligned"};

// Device information.
inline constexpr Command model{"HGsm", A::none(), R::text(), "the controller's model", "getModel"};
inline constexpr Command firmwareVersion{"HGfv", A::none(), R::text(), "the controller's firmware version",
                                         "getFirmwareVersion"};
inline constexpr Command topActiveFault{"HGtf", A::none(), R::text(), "the most severe fault active now",
                                        "getTopActiveFault"};

// Clock.
inline constexpr Command timeFormat{"TGlf", A::none(), R::oneOf("24hr|12hr"),
                                    "whether the controller's clock runs in 24 or 12 hours", "getLocalTimeFormat"};
// setDate depends on this answer: 5 March 2024 is "05/03/24" with the day first and "03/05/24"
// with the month first. Both are valid dates, so the text alone can't show a wrong order.
inline constexpr Command dateFormat{"TGdf", A::none(), R::oneOf("dd/mm/yy|mm/dd/yy"),
                                    "the order of day and month in the controller's dates; also the line check",
                                    "getDateFormat, the line check"};
inline constexpr Command clockSetOnce{"ACst", A::none(), R::oneOf("Yes|No"),
                                      "whether the site's time and date were set since the controller started",
                                      "checkSiteTimeDateSetOnce"};
// The text has to follow the format timeFormat reports: 21:07 is sent as such in the 24-hour form,
// as 09:07 with "PM" in the 12-hour form.
inline constexpr Command setTime{"TSst", A::time(), R::any(), "sets the controller's standard time", "syncTime"};
inline constexpr Command setDate{"TSsd", A::date(), R::any(), "sets the controller's date", "syncDate"};
inline constexpr Command time{"TGst", A::none(), R::text(), "the controller's standard time", "getStandardTime"};
inline constexpr Command date{"TGsd", A::none(), R::text(), "the controller's date", "getStandardDate"};

// Site.
inline constexpr Command siteInUse{"SGuu", A::none(), R::number(), "the number of the site in use",
                                   "getUsingSiteNumber"};
inline constexpr Command siteName{"SGun", A::siteNumber(), R::text(), "a site's name", "getUsingSiteName"};
// This code and the five others for a site's place and time zone have three letters; the site
// number follows at once, so site 1 is asked with "!SGo1;". Code that splits a received command
// can't assume four letters.
inline constexpr Command siteLongitude{"SGo", A::siteNumber(), R::text(), "a site's longitude", "getSiteLongitude"};
inline constexpr Command siteLatitude{"SGa", A::siteNumber(), R::text(), "a site's latitude", "getSiteLatitude"};
inline constexpr Command siteTimeZone{"SGz", A::siteNumber(), R::text(), "a site's time zone", "getSiteTZ"};
// The site number comes first in the argument, before the angle. The degrees have three digits
// here and two for the latitude: 71 degrees is "071".
inline constexpr Command setSiteLongitude{"SSo", A::siteLongitude(), R::any(), "sets a site's longitude",
                                          "setSiteLongitude"};
inline constexpr Command setSiteLatitude{"SSa", A::siteLatitude(), R::any(), "sets a site's latitude",
                                         "setSiteLatitude"};
inline constexpr Command setSiteTimeZone{"SSz", A::siteTimeZone(), R::any(), "sets a site's time zone",
                                         "setSiteTimezone"};

// Pointing.
inline constexpr Command raPosition{"CGra", A::none(), R::hours(), "the right ascension the mount points at",
                                    "getRaAndDec"};
// The declination is a query of its own, so a position takes two exchanges, and a moving mount can
// have moved between them.
inline constexpr Command decPosition{"CGde", A::none(), R::signedDegrees(), "the declination the mount points at",
                                     "getRaAndDec"};
// Goto, calibration and alignment on the target carry no coordinates: they act on the target set
// last. Both halves therefore have to be sent first. Right ascension is in hours, so 5.5832 goes
// out as "05:34:59.5".
inline constexpr Command setTargetRa{"CStr", A::hours(), R::any(), "sets the target's right ascension", "setTarget"};
// The sign is part of the form even when positive: 12.5 degrees is "+12:30:00".
inline constexpr Command setTargetDec{"CStd", A::signedDegrees(), R::any(), "sets the target's declination",
                                      "setTarget"};
inline constexpr Command gotoTarget{"GTrn", A::none(), R::any(), "starts the goto to the target",
                                    "slewTargetRA_DecEpochNow"};
// gotoTarget only starts the motion, so arrival has to be found by asking this repeatedly until it
// gives 0.
inline constexpr Command gotoRemaining{"GGgr", A::none(), R::number(), "how much of the goto remains, 0 once arrived",
                                       "isSlewToComplete"};
// The commands that calibrate or align on the target come in pairs that differ in the epoch of its
// coordinates; the same numbers read in the other epoch are a different point in the sky.
inline constexpr Command calibrateOnTargetEpochNow{"ACrn", A::none(), R::any(),
                                                   "corrects the alignment on the target, given in the epoch of now",
                                                   "calFromTargetRA_DecEpochNow"};
inline constexpr Command calibrateOnTarget{"ACrd", A::none(), R::any(), "corrects the alignment on the target",
                                           "calFromTargetRA_Dec"};
inline constexpr Command alignOnTargetEpochNow{"AFcn", A::none(), R::any(),
                                               "aligns on the target, given in the epoch of now; the controller "
                                               "chooses the side of the pier",
                                               "alignFromTargetRA_DecCalcSideEpochNow"};
inline constexpr Command alignOnTarget{"AFcs", A::none(), R::any(),
                                       "aligns on the target; the controller chooses the side of the pier",
                                       "alignFromTargetRA_DecCalcSide"};
inline constexpr Command alignFromLastPosition{"AFlp", A::none(), R::any(), "aligns on the position stored last",
                                               "alignFromLastPosition"};
inline constexpr Command abortMotion{"XXxx", A::none(), R::any(), "stops every motion of the mount", "Abort"};
inline constexpr Command refraction{"PGre", A::none(), R::oneOf("Yes|No"),
                                    "whether the controller corrects for refraction", "getRefractionCorrEnabled"};
inline constexpr Command setRefraction{"PSre", A::oneOf("Yes|No"), R::any(),
                                       "turns the correction for refraction on or off", "setRefractionCorrEnabled"};

// Tracking.
inline constexpr Command setTrackingMode{"RStr", A::oneOf("Drift|Sidereal|Custom"), R::any(), "sets the tracking mode",
                                         "setTrackingRates"};
inline constexpr Command setRaRateOffset{"RSor", A::number(), R::any(),
                                         "sets the custom rate's offset in right ascension", "setCustomTRateOffsetRA"};
inline constexpr Command setDecRateOffset{"RSod", A::number(), R::any(), "sets the custom rate's offset in declination",
                                          "setCustomTRateOffsetDec"};
// Has the same three words as setTrackingMode, so a mode read here can be compared with the one
// set; a new mode needs both lists changed.
inline constexpr Command trackingMode{"RGtr", A::none(), R::oneOf("Drift|Sidereal|Custom"), "the tracking mode",
                                      "getTrackingMode"};
inline constexpr Command raRateOffset{"RGor", A::none(), R::number(), "the custom rate's offset in right ascension",
                                      "getCustomTRateOffsetRA"};
inline constexpr Command decRateOffset{"RGod", A::none(), R::number(), "the custom rate's offset in declination",
                                       "getCustomTRateOffsetDec"};

// Open-loop motion.
inline constexpr Command selectSlewRate{"KSsl", A::none(), R::any(), "moves by hand at the slew rate", "startOpenSlew"};
// Undoes selectSlewRate; the velocity is then the one last chosen with selectViewVelocity.
inline constexpr Command leaveSlewRate{"KCsl", A::none(), R::any(), "moves by hand at the view velocity chosen",
                                       "startOpenSlew"};
// The range stands only in the meaning: A::number() doesn't carry it, so the sender has to keep to
// 1 to 4.
inline constexpr Command selectViewVelocity{"KScv", A::number(), R::any(), "chooses view velocity 1 to 4",
                                            "startOpenSlew"};
// The four moves take a percentage, so 100 is the full rate; which rate that is depends on the
// slew rate or view velocity selected before.
inline constexpr Command moveNorth{"KSpu", A::number(), R::any(), "moves north at a percentage of the rate",
                                   "startOpenSlew"};
inline constexpr Command moveSouth{"KSpd", A::number(), R::any(), "moves south at a percentage of the rate",
                                   "startOpenSlew"};
inline constexpr Command moveEast{"KSpl", A::number(), R::any(), "moves east at a percentage of the rate",
                                  "startOpenSlew"};
inline constexpr Command moveWest{"KSsr", A::number(), R::any(), "moves west at a percentage of the rate",
                                  "startOpenSlew"};
// One stop serves both directions of an axis: this one ends moveNorth and moveSouth, stopRaAxis
// ends moveEast and moveWest.
inline constexpr Command stopDecAxis{"XXud", A::none(), R::any(), "stops the declination axis", "stopOpenLoopMove"};
inline constexpr Command stopRaAxis{"XXlr", A::none(), R::any(), "stops the right ascension axis", "stopOpenLoopMove"};

// Park and limits.
inline constexpr Command gotoPark{"GTop", A::none(), R::any(), "starts the goto to the stored park position",
                                  "gotoPark"};
// Replaces the position gotoPark goes to with the one where the mount stands at that moment.
inline constexpr Command markPark{"AMpp", A::none(), R::any(), "stores the mount's position as its park position",
                                  "markParkPosition"};
inline constexpr Command softLimitEast{"NGle", A::none(), R::number(), "the eastern soft limit's angle",
                                       "getSoftLimitEastAngle"};
inline constexpr Command softLimitWest{"NGlw", A::none(), R::number(), "the western soft limit's angle",
                                       "getSoftLimitWestAngle"};
} // namespace commands

// Every command, in the order above.
const std::vector<const Command*>& allCommands();
// The command with this code, or null.
const Command* findCommand(std::string_view code);
// "!", the code, the argument and ";".
std::string commandText(const Command& command, std::string_view argument = {});

#endif
