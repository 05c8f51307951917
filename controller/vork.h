#ifndef VORK_CONTROLLER_VORK_H
#define VORK_CONTROLLER_VORK_H

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "controller/catalogue.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/mount/mounttypeinterface.h"

class SerXInterface;
class TheSkyXFacadeForDriversInterface;
class SleeperInterface;

// Result codes of controller operations besides 0 and the serial port's own.
enum VorkResult : int
{
    VORK_OK = 0,
    VORK_FEW_FIELDS = 1,       // a coordinate text with fewer than three fields
    VORK_NOT_CONNECTED = 1,    // a query made while the port is not open
    VORK_ABORT_PIECE = 3,      // a reply piece began with 0xA5
    VORK_TIMEOUT = 5,          // silence for the timeout, or nothing received
    VORK_BAD_RATE_INDEX = 6,   // an open-loop rate index outside the list
    VORK_NO_NUMBER = 7,        // a reply that holds no number where one is read
    VORK_NO_HOST_SERVICE = 8,  // a host service the operation needs is missing
    VORK_NOT_FINITE = 9,       // an angle, time zone or rate that is not a finite number
    VORK_OUT_OF_RANGE = 10,    // a position or site value that no sky or site can have
    VORK_SITE_UNKNOWN = 11,    // site data asked for before the site in use was read
    VORK_OUT_OF_STEP = 12,     // a reply that cannot answer its command: the line is out of step
    VORK_REFUSED = 13,         // the controller answered that it will not carry out the command
    VORK_LINK_LOST = 14,       // the controller restarted or went away; the link must be made again
    VORK_REPLY_TOO_LONG = 209, // the reply would exceed the receive buffer
};

// What the link configures on the controller for a mount type, and what the type is called.
struct MountSetup
{
    const char* name;
    const char* alignment;         // the argument of commands::setAlignmentType
    const char* meridianAvoidance; // the argument of commands::setMeridianAvoidance
};

// The VORK telescope controller at the other end of the serial line: its
// command transport and every command the driver sends.
class VORK
{
public:
    using Clock = std::chrono::steady_clock;

    // Where the controller object reads the time and waits between polls. The plug-in keeps the
    // steady clock and a plain sleep of the calling thread; tests and fuzzers may give it a virtual
    // time that advances when the driver sleeps.
    class Timebase
    {
    public:
        virtual ~Timebase() = default;
        virtual Clock::time_point now() = 0;
        virtual void sleepFor(std::chrono::milliseconds duration) = 0;
    };

    static constexpr int kReplyTimeoutMs = 1000;
    static constexpr int kPollIntervalMs = 25;
    // A whole exchange, the clearing of the line before it included, ends after this
    // many reply timeouts even while bytes keep arriving.
    static constexpr int kExchangeDeadlineTimeouts = 3;
    // After a failed exchange, while no date-format answer is known to show the line in step, the
    // line must stay quiet before the next command and behind its answer, so that a late reply,
    // or one still on its way, is not taken for that answer: at least this long, and longer than
    // twice the slowest answer seen, up to a reply timeout.
    static constexpr int kSettleQuietMs = 4 * kPollIntervalMs;
    static constexpr std::size_t kReceiveBufferSize = 1024;
    // A line that cannot be shown in step for this many calls in a row has lost its controller.
    static constexpr int kFailedLineChecksBeforeLoss = 3;
    // A decision read again this often, each time with something before the line check's answer, is not taken.
    static constexpr int kDecisionRereads = 2;
    // How the controller answers a command it will not carry out ("Error: not aligned;").
    static constexpr const char* kRefusalPrefix = "Error:";
    static bool isRefusal(std::string_view reply) { return reply.rfind(kRefusalPrefix, 0) == 0; }
    static constexpr std::array<const char*, 5> kOpenLoopRateNames{"ViewVel 1", "ViewVel 2", "ViewVel 3", "ViewVel 4",
                                                                   "Slew"};

    VORK();
    VORK(const VORK&) = delete;
    VORK& operator=(const VORK&) = delete;

    void setSerialPort(SerXInterface* port) { serialPort = port; }
    void setFacade(TheSkyXFacadeForDriversInterface* theSkyX) { facade = theSkyX; }
    void setSleeper(SleeperInterface* sleepService) { sleeper = sleepService; }
    // Null restores the steady clock. The goto and mode-entry timers start again in the new time.
    void setTimebase(Timebase* source);
    bool isConnected() const { return connected; }
    // Why the controller object ended the link itself since the last call, or empty.
    std::string takeLinkLossReason();

    // Transport and text helpers.
    // Without a form the reply is not read: any single reply within the timeout answers.
    int VORKSendCommand(std::string command, std::string& reply, int timeoutMs, ReplyForm form = {});
    int VORKreadResponse(std::string& reply, int timeoutMs, Clock::time_point deadline);
    static std::string& rtrim(std::string& text, const std::string& characters);
    static std::string& ltrim(std::string& text, const std::string& characters);
    static std::string& trim(std::string& text, const std::string& characters);
    static int parseFields(std::string text, std::vector<std::string>& fields, char separator);
    // Fixed-point text with the given decimals, zero-filled after any sign to width, in any locale.
    static std::string fixedText(double value, int decimals, int width = 0);

    // Device information.
    int getModel(std::string& modelText);
    int getFirmwareVersion(std::string& versionText);
    int getTopActiveFault(std::string& faultText);

    // Link.
    int Connect(const char* portName);
    int Disconnect();
    int kelmEnter();
    int setAsyncUpdateEnabled(bool enabled);
    int disablePacketSeqChecking();
    int disableStaticStatusChangeNotification();
    int setAlignementType(const std::string& alignmentType);
    int getAlignementType(std::string& alignmentType);
    int setMeridianAvoidMethod(const std::string& method);
    int getMeridianAvoidMethod(std::string& method);
    int setEpochOfEntry(const std::string& epoch);
    int getAtPark(bool& parked);
    int isAligned(bool& aligned);
    void setMountMode(MountTypeInterface::Type mode) { mountMode = mode; }
    MountTypeInterface::Type mountType() const { return mountMode; }
    static MountSetup setupFor(MountTypeInterface::Type type);

    // Clock.
    int getLocalTimeFormat(bool& format24h);
    int getDateFormat(bool& dayFirst);
    int checkSiteTimeDateSetOnce(bool& setOnce);
    int syncTime();
    int syncDate();
    int getStandardTime(std::string& timeText);
    int getStandardDate(std::string& dateText);

    // Site.
    int getSiteName(std::string& name);
    int getUsingSiteNumber(int& number);
    int getUsingSiteName(int number, std::string& name);
    int setSiteData(double longitude, double latitude, double timeZone);
    int setSiteLongitude(int number, std::string longitudeText);
    int setSiteLatitude(int number, std::string latitudeText);
    int setSiteTimezone(int number, std::string timeZoneText);
    int getSiteData(std::string& longitudeText, std::string& latitudeText, std::string& timeZoneText);
    int getSiteLongitude(int number, std::string& longitudeText);
    int getSiteLatitude(int number, std::string& latitudeText);
    int getSiteTZ(int number, std::string& timeZoneText);

    // Coordinate texts.
    static void convertRaToHHMMSSt(double ra, std::string& text);
    static void convertDecDegToDDMMSS(double degrees, std::string& text, char& sign);
    static int convertHHMMSStToRa(std::string text, double& ra);
    static int convertDDMMSSToDecDeg(std::string text, double& degrees);

    // Pointing.
    int getRaAndDec(double& ra, double& dec);
    int setTarget(double ra, double dec);
    int startSlewTo(double ra, double dec);
    int slewTargetRA_DecEpochNow();
    int isSlewToComplete(bool& complete);
    int syncTo(double ra, double dec);
    int calFromTargetRA_DecEpochNow();
    int alignFromTargetRA_DecCalcSideEpochNow();
    int calFromTargetRA_Dec();
    int alignFromTargetRA_DecCalcSide();
    int Abort();
    int getRefractionCorrEnabled(bool& enabled);
    int setRefractionCorrEnabled(bool enabled);

    // Tracking; offsets in controller units.
    int setTrackingRates(bool trackingOn, bool sidereal, double raOffset, double decOffset);
    int setCustomTRateOffsetRA(double offset);
    int setCustomTRateOffsetDec(double offset);
    int getTrackRates(bool& trackingOn, double& raOffset, double& decOffset);
    int getTrackingMode(bool& trackingOn);
    int getCustomTRateOffsetRA(double& offset);
    int getCustomTRateOffsetDec(double& offset);

    // Open-loop motion.
    int getNbSlewRates() const { return static_cast<int>(rateNames.size()); }
    int getRateName(int index, std::string& name) const;
    // direction: a MountDriverInterface::MoveDir value; any other moves no axis.
    int startOpenSlew(unsigned int direction, unsigned int rateIndex);
    int stopOpenLoopMove();

    // Park and limits.
    int gotoPark(double ra, double dec);
    int markParkPosition();
    int alignFromLastPosition();
    int unPark();
    int isParkComplete(bool& complete);
    int isUnparkComplete(bool& complete);
    int getSoftLimitEastAngle(double& angle);
    int getSoftLimitWestAngle(double& angle);
    int getLimits(double& east, double& west);

private:
    // Right ascension in hours and declination in degrees that a sky position can have.
    static bool isSkyPosition(double ra, double dec);
    // 0 for a target the controller can be given whole, else why not.
    static int checkTarget(double ra, double dec);
    // One reading of commands::gotoRemaining: the goto's remaining count, 0 when it has arrived.
    int getGotoRemaining(int& remaining);
    // One reading of whether an unpark has ended.
    int readUnparkDone(bool& complete);
    Clock::time_point now() const { return timebase->now(); }
    void sleepOnePoll() const { timebase->sleepFor(std::chrono::milliseconds(kPollIntervalMs)); }
    double secondsSince(Clock::time_point start) const;
    Clock::time_point exchangeDeadline(int timeoutMs) const;
    // One command and its answer. On an unsettled line the answer stands only once the line
    // stays quiet after it; a later answer replaces it.
    int exchange(std::string& command, std::string& reply, int timeoutMs, ReplyForm form);
    // Receives until a reception holds an answer to the command, or a failure.
    int receiveAnswer(const std::string& command, std::string& reply, int timeoutMs, ReplyForm form,
                      Clock::time_point deadline);
    int confirmLastAnswer(const std::string& command, std::string& reply, int timeoutMs, ReplyForm form,
                          Clock::time_point deadline);
    // The one answer in a reception, or VORK_OUT_OF_STEP; VORK_TIMEOUT when it holds none. With
    // lastOfSeveral, the last answer when it holds several. A refusal fits every form.
    int answerIn(const std::string& command, std::string& reception, ReplyForm form, bool lastOfSeveral = false,
                 int* answerCount = nullptr) const;
    // Asks the date format again and reads until its known answer comes; answersBefore tells whether
    // answers to earlier commands came first. A line that stays out of step, or a changed answer, loses
    // the link.
    int proveLineInStep(int timeoutMs, bool* answersBefore = nullptr);
    // A reading that ends a wait or moves the mount (decides() is true) may be a stray reply of the
    // same form: it stands once the line check behind it shows nothing came before its known answer;
    // otherwise read is called again on the line shown in step, a few times at most.
    template <typename Read, typename Decides> int confirmReading(Read read, Decides decides);
    // Closes the port and fails every later command until the next link.
    int loseLink(std::string reason);
    // A reply that cannot answer its command shows the line out of step with the commands.
    int markLineOutOfStep(int code);
    // How long the line must stay quiet after a failed exchange.
    int settleQuietMs(int timeoutMs) const;
    // Takes off the line what is waiting before a command is written; after a failed
    // exchange also waits for the line to stay quiet. answerDiscarded tells whether an answer was among it.
    int clearLine(int timeoutMs, Clock::time_point deadline, bool waitForQuiet, bool* answerDiscarded = nullptr);

    // Locale-independent number reading: leading white space, optional sign,
    // the number; whatever follows is ignored. False when there is no number.
    template <typename Number> static bool readLeadingNumber(const std::string& text, Number& value);
    // The leading numbers of the first three ":" fields of a sexagesimal text: 0, the
    // code of parseFields, or VORK_FEW_FIELDS. A field with no number reads as 0
    // unless numbersRequired, which then gives VORK_NO_NUMBER.
    static int readSexagesimal(const std::string& text, double (&values)[3], bool numbersRequired);
    static std::string zeroFilled(long long value, int width);

    // Flushes, purges and closes the open port.
    void closePort();
    // The command with its argument, its reply checked against the command's reply form.
    int send(const Command& command, std::string& reply, std::string_view argument = {});
    // A command whose reply is not examined: any reply within the timeout is success.
    int sendCommand(const Command& command, std::string_view argument = {});
    // A query whose reply goes to out on success; out is left alone on failure.
    int sendQuery(const Command& command, std::string& out, std::string_view argument = {});
    // A query whose reply is read as a single-precision number.
    int sendNumberQuery(const Command& command, double& value);

    SerXInterface* serialPort = nullptr;
    TheSkyXFacadeForDriversInterface* facade = nullptr;
    SleeperInterface* sleeper = nullptr;
    Timebase* timebase;
    // Read by the host's isLinked without the lock.
    std::atomic<bool> connected{false};
    std::string firmwareVersion;
    MountTypeInterface::Type mountMode = MountTypeInterface::AltAz;
    std::string model;
    std::string standardTime;
    std::string standardDate;
    int siteNumber = 0;
    bool siteNumberKnown = false;
    bool timeFormat24h = false;
    bool dateFormatDayFirst = false;
    bool siteTimeDateSetOnce = false;
    // A reply of the last, failed exchange may still be on its way.
    bool lineUnsettled = false;
    // From the write to the answer, the longest of the exchanges on a settled line since the link.
    int slowestAnswerMs = 0;
    // The date-format answer of this link: that query answered with it again shows the line in step.
    std::string lineCheckAnswer;
    int failedLineChecks = 0;
    bool linkLost = false;
    std::string linkLossReason;
    // Starts outside the four directions, so a stop before any start sends nothing.
    unsigned int lastMoveDirection = 4;
    // Axes started since the last stop; a stop ends each of them.
    bool raAxisStarted = false;
    bool decAxisStarted = false;
    bool limitsCached = false;
    double softLimitEast = 0.0;
    double softLimitWest = 0.0;
    std::vector<std::string> rateNames;
    // Monotonic, so that a step of the computer's clock cannot stretch or skip the goto gate.
    Clock::time_point slewStartTime;
};

template <typename Read, typename Decides> int VORK::confirmReading(Read read, Decides decides)
{
    // No known answer yet: the reading is taken again, and stands once the line stays quiet behind it.
    if (lineCheckAnswer.empty())
    {
        lineUnsettled = true;
        return read();
    }
    for (int reread = 0; reread < kDecisionRereads; ++reread)
    {
        bool answersBefore = false;
        int result = proveLineInStep(kReplyTimeoutMs, &answersBefore);
        if (result != VORK_OK || !answersBefore)
            return result;
        result = read();
        if (result != VORK_OK || !decides())
            return result;
    }
    return markLineOutOfStep(VORK_OUT_OF_STEP);
}

#endif
