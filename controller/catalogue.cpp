/*
 * Turns the command constants of the header into a list that can be searched, and a command with
 * its argument into the text to send. findCommand walks the list, so a constant is found only if
 * it is listed in allCommands; the two have to be kept in step by hand.
 */
#include "controller/catalogue.h"

const std::vector<const Command*>& allCommands()
{
    // Built on the first call and shared from then on. The pointers stay valid for the whole
    // program, as the constants they point to have static storage.
    static const std::vector<const Command*> all{
        &commands::asyncUpdates,
        &commands::packetSequenceCheckingOff,
        &commands::statusNotificationsOff,
        &commands::setAlignmentType,
        &commands::alignmentType,
        &commands::setMeridianAvoidance,
        &commands::meridianAvoidance,
        &commands::setEpochOfEntry,
        &commands::atPark,
        &commands::alignmentState,
        &commands::model,
        &commands::firmwareVersion,
        &commands::topActiveFault,
        &commands::timeFormat,
        &commands::dateFormat,
        &commands::clockSetOnce,
        &commands::setTime,
        &commands::setDate,
        &commands::time,
        &commands::date,
        &commands::siteInUse,
        &commands::siteName,
        &commands::siteLongitude,
        &commands::siteLatitude,
        &commands::siteTimeZone,
        &commands::setSiteLongitude,
        &commands::setSiteLatitude,
        &commands::setSiteTimeZone,
        &commands::raPosition,
        &commands::decPosition,
        &commands::setTargetRa,
        &commands::setTargetDec,
        &commands::gotoTarget,
        &commands::gotoRemaining,
        &commands::calibrateOnTargetEpochNow,
        &commands::calibrateOnTarget,
        &commands::alignOnTargetEpochNow,
        &commands::alignOnTarget,
        &commands::alignFromLastPosition,
        &commands::abortMotion,
        &commands::refraction,
        &commands::setRefraction,
        &commands::setTrackingMode,
        &commands::setRaRateOffset,
        &commands::setDecRateOffset,
        &commands::trackingMode,
        &commands::raRateOffset,
        &commands::decRateOffset,
        &commands::selectSlewRate,
        &commands::leaveSlewRate,
        &commands::selectViewVelocity,
        &commands::moveNorth,
        &commands::moveSouth,
        &commands::moveEast,
        &commands::moveWest,
        &commands::stopDecAxis,
        &commands::stopRaAxis,
        &commands::gotoPark,
        &commands::markPark,
        &commands::softLimitEast,
        &commands::softLimitWest,
    };
    return all;
}

const Command* findCommand(std::string_view code)
{
    // The whole code has to match, without "!", argument or ";": "SGo" is found, "SGo1" is not and
    // gives null.
    for (const Command* command : allCommands())
        if (command->code == code)
            return command;
    return nullptr;
}

std::string commandText(const Command& command, std::string_view argument)
{
    std::string text;
    // The 2 is for "!" and ";", so the text needs no second allocation. setTargetRa with
    // "05:34:59.5" takes 4 + 10 + 2 = 16 bytes. The argument is not checked against the command's
    // form.
    text.reserve(command.code.size() + argument.size() + 2);
    text += '!';
    text.append(command.code);
    text.append(argument);
    text += ';';
    return text;
}
