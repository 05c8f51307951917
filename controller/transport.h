#ifndef VORK_CONTROLLER_TRANSPORT_H
#define VORK_CONTROLLER_TRANSPORT_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "controller/catalogue.h"
#include "controller/result.h"

class SerXInterface;

// The serial line to the controller: one command and its answer at a time, each answer checked
// against the form its command declares, the line shown in step again after a failure, and the
// link ended when the controller is no longer the one linked.
class Transport
{
public:
    using Clock = std::chrono::steady_clock;

    // Where the transport reads the time and waits between polls. The plug-in keeps the steady
    // clock and a plain sleep of the calling thread; tests and fuzzers may give it a virtual time
    // that advances when the driver sleeps.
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

    Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    void setSerialPort(SerXInterface* port) { serialPort = port; }
    // Null restores the steady clock.
    void setTimebase(Timebase* source);
    Clock::time_point now() const { return timebase->now(); }
    double secondsSince(Clock::time_point start) const;

    // Opens the port in the controller's line settings: 0, or the port's code (VORK_NO_HOST_SERVICE without one).
    // Whatever was learned of the line before stands no more: another controller may be on it now.
    int openPort(const char* portName);
    // Flushes, purges and closes the port if it is open.
    void closePort();
    // Drops what is waiting on the line both ways.
    void purgeLine();
    // Read by the host's isLinked without the lock.
    bool isConnected() const { return connected; }
    // The link ended by the transport itself since the port was opened.
    bool linkLost() const { return lost; }
    // Why the transport ended the link since the last call, or empty.
    std::string takeLinkLossReason();
    // The date-format answer of this link: that query answered with it again shows the line in step.
    void setLineCheckAnswer(const std::string& answer) { lineCheckAnswer = answer; }

    // Without a form the reply is not read: any single reply within the timeout answers.
    int VORKSendCommand(std::string command, std::string& reply, int timeoutMs, ReplyForm form = {});
    int VORKreadResponse(std::string& reply, int timeoutMs, Clock::time_point deadline);

    // The command with its argument, its reply checked against the command's reply form.
    int send(const Command& command, std::string& reply, std::string_view argument = {});
    // A command whose reply is not examined: any reply within the timeout is success.
    int sendCommand(const Command& command, std::string_view argument = {});
    // A query whose reply goes to out on success; out is left alone on failure.
    int sendQuery(const Command& command, std::string& out, std::string_view argument = {});
    // A query whose reply is read as a single-precision number.
    int sendNumberQuery(const Command& command, double& value);
    // A reply that cannot answer its command shows the line out of step with the commands.
    int markLineOutOfStep(int code);
    // Which command failed first since forgetFailedCommand, and why; empty when none did.
    std::string failedCommandText() const;
    void forgetFailedCommand() { firstFailedCommand = nullptr; }
    // A reading that ends a wait or moves the mount (decides() is true) may be a stray reply of the
    // same form: it stands once the line check behind it shows nothing came before its known answer;
    // otherwise read is called again on the line shown in step, a few times at most.
    template <typename Read, typename Decides> int confirmReading(Read read, Decides decides);

private:
    void sleepOnePoll() const { timebase->sleepFor(std::chrono::milliseconds(kPollIntervalMs)); }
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
    // Closes the port and fails every later command until the next link.
    int loseLink(std::string reason);
    // How long the line must stay quiet after a failed exchange.
    int settleQuietMs(int timeoutMs) const;
    // Takes off the line what is waiting before a command is written; after a failed
    // exchange also waits for the line to stay quiet. answerDiscarded tells whether an answer was among it.
    int clearLine(int timeoutMs, Clock::time_point deadline, bool waitForQuiet, bool* answerDiscarded = nullptr);
    // The last command sent failed with result, in its exchange or in reading its reply.
    void noteFailure(int result, bool inExchange);

    SerXInterface* serialPort = nullptr;
    Timebase* timebase;
    std::atomic<bool> connected{false};
    // A reply of the last, failed exchange may still be on its way.
    bool lineUnsettled = false;
    // From the write to the answer, the longest of the exchanges on a settled line since the link.
    int slowestAnswerMs = 0;
    std::string lineCheckAnswer;
    int failedLineChecks = 0;
    bool lost = false;
    std::string linkLossReason;
    const Command* lastCommand = nullptr;
    const Command* firstFailedCommand = nullptr;
    int firstFailure = VORK_OK;
    bool firstFailureInExchange = false;
};

template <typename Read, typename Decides> int Transport::confirmReading(Read read, Decides decides)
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
