#include "controller/vork.h"

#include "licensedinterfaces/serxinterface.h"

namespace
{
constexpr double kModeEntryLimitSeconds = 3.0;
} // namespace

int VORK::Connect(const char* portName)
{
    if (!serialPort)
    {
        connected = false;
        return 200;
    }
    // A relink opens the port afresh; a failed open must not leave the old one open behind it.
    if (connected)
        closePort();
    const unsigned long baudRate = 19200;
    const SerXInterface::Parity parity = SerXInterface::B_NOPARITY;
    if (serialPort->open(portName, baudRate, parity, "-DTR_CONTROL 1") != 0)
    {
        connected = false;
        return 200;
    }

    connected = true;
    // Another controller may be on the line now.
    slowestAnswerMs = 0;
    lineCheckAnswer.clear();
    failedLineChecks = 0;
    linkLost = false;
    linkLossReason.clear();
    slewStartTime = now();
    while (kelmEnter() != 0)
    {
        if (secondsSince(slewStartTime) > kModeEntryLimitSeconds)
        {
            closePort();
            return 215;
        }
    }

    setAsyncUpdateEnabled(false);
    disablePacketSeqChecking();
    disableStaticStatusChangeNotification();
    serialPort->purgeTxRx();

    const MountSetup setup = setupFor(mountMode);
    setAlignementType(setup.alignment);
    setMeridianAvoidMethod(setup.meridianAvoidance);
    setEpochOfEntry("Now");

    const int timeFormatResult = getLocalTimeFormat(timeFormat24h);
    const int dateFormatResult = getDateFormat(dateFormatDayFirst);
    if (checkSiteTimeDateSetOnce(siteTimeDateSetOnce) != 0)
    {
        closePort();
        return 206;
    }
    // A clock written in a form the controller did not confirm would be wrong; it stays unset
    // for the next link to set.
    if (!siteTimeDateSetOnce && timeFormatResult == 0 && dateFormatResult == 0)
    {
        syncTime();
        syncDate();
    }

    // Unknown park state: no tracking that could move the mount off its park position.
    bool parked = false;
    const auto readParked = [&] { return getAtPark(parked); };
    const auto notParked = [&] { return !parked; };
    if (readParked() == 0 && !parked && confirmReading(readParked, notParked) == 0 && !parked)
    {
        bool aligned = false;
        isAligned(aligned);
        if (aligned)
            setTrackingRates(true, true, 0.0, 0.0);
    }

    // The controller restarted or went away during the link: the port is closed already.
    if (linkLost)
        return 206;
    limitsCached = false;
    return VORK_OK;
}

MountSetup VORK::setupFor(MountTypeInterface::Type type)
{
    switch (type)
    {
    case MountTypeInterface::Symmetrical_Equatorial:
        return {"polar fork (symmetrical equatorial)", "Polar", "Lower"};
    case MountTypeInterface::Asymmetrical_Equatorial:
        return {"German equatorial (asymmetrical)", "Polar", "Full(GEM)"};
    default:
        return {"alt-azimuth", "AltAz", "Lower"};
    }
}

void VORK::closePort()
{
    connected = false;
    serialPort->flushTx();
    serialPort->purgeTxRx();
    serialPort->close();
}

int VORK::Disconnect()
{
    if (connected && serialPort)
    {
        serialPort->flushTx();
        serialPort->purgeTxRx();
        serialPort->close();
    }
    connected = false;
    limitsCached = false;
    return VORK_OK;
}

int VORK::kelmEnter()
{
    std::string reply;
    const int modeEntry = VORKSendCommand(std::string(1, kModeEntryByte), reply, kReplyTimeoutMs);
    const int notificationsOff = send(commands::statusNotificationsOff, reply);
    // A controller that answers, even with a refusal, is in command mode. The reply is asked too: a
    // serial port's own failure code is passed on and may have the same number.
    const bool refused = notificationsOff == VORK_REFUSED && isRefusal(reply);
    return modeEntry | (refused ? VORK_OK : notificationsOff);
}

int VORK::setAsyncUpdateEnabled(bool enabled)
{
    return sendCommand(commands::asyncUpdates, enabled ? "Yes" : "No");
}

int VORK::disablePacketSeqChecking()
{
    return sendCommand(commands::packetSequenceCheckingOff);
}

int VORK::disableStaticStatusChangeNotification()
{
    return sendCommand(commands::statusNotificationsOff);
}

int VORK::setAlignementType(const std::string& alignmentType)
{
    return sendCommand(commands::setAlignmentType, alignmentType);
}

int VORK::getAlignementType(std::string& alignmentType)
{
    return sendQuery(commands::alignmentType, alignmentType);
}

int VORK::setMeridianAvoidMethod(const std::string& method)
{
    return sendCommand(commands::setMeridianAvoidance, method);
}

int VORK::getMeridianAvoidMethod(std::string& method)
{
    return sendQuery(commands::meridianAvoidance, method);
}

int VORK::setEpochOfEntry(const std::string& epoch)
{
    return sendCommand(commands::setEpochOfEntry, epoch);
}

int VORK::getAtPark(bool& parked)
{
    parked = false;
    std::string reply;
    const int result = send(commands::atPark, reply);
    if (result == 0)
        parked = reply.find("Yes") != std::string::npos;
    return result;
}

int VORK::isAligned(bool& aligned)
{
    std::string reply;
    const int result = send(commands::alignmentState, reply);
    if (result != 0)
        return result;
    aligned = reply.find("Complete") != std::string::npos && reply.find("NotAligned") == std::string::npos &&
              reply.find("Preliminary") == std::string::npos;
    return VORK_OK;
}
