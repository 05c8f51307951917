#include "controller/transport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <thread>
#include <utility>

#include "controller/number_text.h"
#include "licensedinterfaces/serxinterface.h"

namespace
{
// Some controllers end each reply with CR LF: line-end bytes around a ";" are white space.
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string_view withoutLineEnds(std::string_view piece)
{
    while (!piece.empty() && isLineEnd(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && isLineEnd(piece.back()))
        piece.remove_suffix(1);
    return piece;
}

// The last reply byte is its ";", line ends aside.
bool endsWithSeparator(const char* bytes, std::size_t count)
{
    const std::string_view text = withoutLineEnds(std::string_view(bytes, count));
    return !text.empty() && text.back() == ';';
}

// Bytes taken off the line before a command hold an answer that nothing asked for; status
// messages and line ends are not answers.
bool holdsAnswer(std::string_view bytes)
{
    while (!bytes.empty())
    {
        const std::size_t separator = bytes.find(';');
        const std::string_view piece = withoutLineEnds(bytes.substr(0, separator));
        if (!piece.empty() && !isStatusMessage(static_cast<unsigned char>(piece[0])))
            return true;
        bytes = separator == std::string_view::npos ? std::string_view{} : bytes.substr(separator + 1);
    }
    return false;
}

// Asked at every link, and again after a failure to show the line back in step.
const std::string& lineCheckQuery()
{
    static const std::string query = commandText(commands::dateFormat);
    return query;
}

class SteadyTimebase final : public Transport::Timebase
{
public:
    Transport::Clock::time_point now() override { return Transport::Clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SteadyTimebase steadyTimebase;
} // namespace

Transport::Transport() : timebase(&steadyTimebase) {}

void Transport::setTimebase(Timebase* source)
{
    timebase = source ? source : &steadyTimebase;
}

double Transport::secondsSince(Clock::time_point start) const
{
    return std::chrono::duration<double>(now() - start).count();
}

int Transport::openPort(const char* portName)
{
    if (!serialPort)
        return VORK_NO_HOST_SERVICE;
    const unsigned long baudRate = 19200;
    const SerXInterface::Parity parity = SerXInterface::B_NOPARITY;
    const int result = serialPort->open(portName, baudRate, parity, "-DTR_CONTROL 1");
    if (result != 0)
        return result;
    connected = true;
    slowestAnswerMs = 0;
    lineCheckAnswer.clear();
    failedLineChecks = 0;
    lost = false;
    linkLossReason.clear();
    return VORK_OK;
}

void Transport::closePort()
{
    if (connected && serialPort)
    {
        serialPort->flushTx();
        serialPort->purgeTxRx();
        serialPort->close();
    }
    connected = false;
}

void Transport::purgeLine()
{
    serialPort->purgeTxRx();
}

int Transport::VORKSendCommand(std::string command, std::string& reply, int timeoutMs, ReplyForm form)
{
    reply.clear();
    if (lost)
        return VORK_LINK_LOST;
    // Answers come in order: once the known answer to a query sent now is back, no earlier one is still due.
    if (lineUnsettled && !lineCheckAnswer.empty())
    {
        const int result = proveLineInStep(timeoutMs);
        if (result != VORK_OK)
            return result;
    }
    return exchange(command, reply, timeoutMs, form);
}

Transport::Clock::time_point Transport::exchangeDeadline(int timeoutMs) const
{
    return now() + std::chrono::milliseconds(static_cast<long long>(timeoutMs) * kExchangeDeadlineTimeouts);
}

int Transport::exchange(std::string& command, std::string& reply, int timeoutMs, ReplyForm form)
{
    Clock::time_point deadline = exchangeDeadline(timeoutMs);
    bool answerWaiting = false;
    int result = clearLine(timeoutMs, deadline, lineUnsettled, &answerWaiting);
    // An answer that came after the last one was taken shows that one may have been another's.
    if (result == VORK_OK && answerWaiting && !lineUnsettled)
    {
        lineUnsettled = true;
        if (lineCheckAnswer.empty())
        {
            result = clearLine(timeoutMs, deadline, true);
        }
        else
        {
            result = proveLineInStep(timeoutMs);
            deadline = exchangeDeadline(timeoutMs);
        }
    }
    // After a failure the controller may still be answering earlier commands.
    const bool confirmAnswer = lineUnsettled;
    if (result == VORK_OK)
    {
        unsigned long written = 0;
        result = serialPort->writeFile(&command[0], command.size(), written);
        serialPort->flushTx();
    }
    const Clock::time_point writtenAt = now();
    if (result == VORK_OK)
        result = receiveAnswer(command, reply, timeoutMs, form, deadline);
    if (result == VORK_OK && confirmAnswer)
    {
        result = confirmLastAnswer(command, reply, timeoutMs, form, deadline);
    }
    else if (result == VORK_OK)
    {
        const auto answerMs = std::chrono::duration_cast<std::chrono::milliseconds>(now() - writtenAt).count();
        slowestAnswerMs = std::max(slowestAnswerMs, static_cast<int>(answerMs));
    }
    lineUnsettled = result != VORK_OK;
    // A refusal answers its command: the line is in step, the command was not carried out.
    if (result == VORK_OK && isRefusal(reply))
        return VORK_REFUSED;
    return result;
}

int Transport::answerIn(const std::string& command, std::string& reception, ReplyForm form, bool lastOfSeveral,
                        int* answerCount) const
{
    if (!reception.empty() && static_cast<unsigned char>(reception[0]) == kModeAcknowledgeByte)
    {
        reception.erase(std::min(reception.find('\0'), reception.size()));
        codec::rtrim(reception, "%");
        return VORK_OK;
    }
    const std::string_view echo(command.data(), command.size() - (!command.empty() && command.back() == ';'));
    const bool staleLineCheck = !lineCheckAnswer.empty() && command != lineCheckQuery();
    std::string_view answer;
    int answers = 0;
    std::string_view rest(reception);
    for (;;)
    {
        const std::size_t separator = rest.find(';');
        std::string_view piece = withoutLineEnds(rest.substr(0, separator));
        // A reply that is not read may be cut at a zero byte; one that is read must not hold one.
        if (form.kind == ReplyForm::Kind::Any)
            piece = piece.substr(0, piece.find('\0'));
        const bool isAnswer = !piece.empty() && !isStatusMessage(static_cast<unsigned char>(piece[0])) &&
                              piece != echo && !(staleLineCheck && piece == lineCheckAnswer);
        if (isAnswer)
        {
            answer = piece;
            ++answers;
        }
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
    }
    if (answerCount)
        *answerCount = answers;
    if (answers == 0)
        return VORK_TIMEOUT;
    if (answers > 1 && !lastOfSeveral)
        return VORK_OUT_OF_STEP;
    if (answer.size() != reception.size())
        reception.assign(answer.data(), answer.size());
    codec::rtrim(reception, "%");
    return form.fits(reception) || isRefusal(reception) ? VORK_OK : VORK_OUT_OF_STEP;
}

int Transport::receiveAnswer(const std::string& command, std::string& reply, int timeoutMs, ReplyForm form,
                             Clock::time_point deadline)
{
    for (;;)
    {
        int result = VORKreadResponse(reply, timeoutMs, deadline);
        if (result != VORK_OK)
            return result;
        result = answerIn(command, reply, form);
        if (result != VORK_TIMEOUT)
            return result;
    }
}

int Transport::settleQuietMs(int timeoutMs) const
{
    // A slow controller's answer to this command may come that long after a late one.
    return std::clamp(2 * slowestAnswerMs + kPollIntervalMs, kSettleQuietMs, std::max(timeoutMs, kSettleQuietMs));
}

int Transport::confirmLastAnswer(const std::string& command, std::string& reply, int timeoutMs, ReplyForm form,
                                 Clock::time_point deadline)
{
    const int quietMs = settleQuietMs(timeoutMs);
    for (;;)
    {
        std::string later;
        const int result = receiveAnswer(command, later, quietMs, form, deadline);
        // Quiet for the whole window stands; a window the deadline cut short confirms nothing.
        if (result == VORK_TIMEOUT && later.empty())
            return now() < deadline ? VORK_OK : VORK_TIMEOUT;
        if (result != VORK_OK)
            return result;
        // Answers come in order: the earlier one belonged to a command before this one.
        reply = std::move(later);
    }
}

int Transport::proveLineInStep(int timeoutMs, bool* answersBefore)
{
    bool earlierAnswers = false;
    const Clock::time_point deadline = exchangeDeadline(timeoutMs);
    std::string query = lineCheckQuery();
    int result = clearLine(timeoutMs, deadline, false, &earlierAnswers);
    if (result == VORK_OK)
    {
        unsigned long written = 0;
        result = serialPort->writeFile(&query[0], query.size(), written);
        serialPort->flushTx();
    }
    std::string reply;
    while (result == VORK_OK)
    {
        result = VORKreadResponse(reply, timeoutMs, deadline);
        if (result != VORK_OK)
            break;
        int answers = 0;
        const bool dateFormat = answerIn(query, reply, commands::dateFormat.reply, true, &answers) == VORK_OK;
        // What comes before the known answer answered earlier commands.
        if (dateFormat && reply == lineCheckAnswer)
        {
            earlierAnswers = earlierAnswers || answers > 1;
            break;
        }
        // Only a controller that started afresh changes its date format while linked.
        if (dateFormat && !isRefusal(reply))
            return loseLink("the controller's date format changed from " + lineCheckAnswer + " to " + reply +
                            ": it has restarted");
        earlierAnswers = earlierAnswers || answers > 0;
    }
    if (answersBefore)
        *answersBefore = earlierAnswers;
    lineUnsettled = result != VORK_OK;
    if (result == VORK_OK)
        failedLineChecks = 0;
    else if (++failedLineChecks >= kFailedLineChecksBeforeLoss)
        return loseLink("the controller has not answered in step for " + std::to_string(failedLineChecks) +
                        " calls in a row: it may have restarted, lost power or been unplugged");
    return result;
}

int Transport::loseLink(std::string reason)
{
    lost = true;
    linkLossReason = std::move(reason);
    closePort();
    return VORK_LINK_LOST;
}

std::string Transport::takeLinkLossReason()
{
    return std::exchange(linkLossReason, std::string());
}

int Transport::markLineOutOfStep(int code)
{
    noteFailure(code, false);
    lineUnsettled = true;
    return code;
}

int Transport::clearLine(int timeoutMs, Clock::time_point deadline, bool waitForQuiet, bool* answerDiscarded)
{
    std::array<char, kReceiveBufferSize> discarded;
    std::string discardedText;
    // A line that stays busy must not hold back the next command for longer than a reply timeout.
    const Clock::time_point settleEnd = now() + std::chrono::milliseconds(timeoutMs);
    const int settleMs = settleQuietMs(timeoutMs);
    int quietMs = 0;
    for (;;)
    {
        int waiting = 0;
        serialPort->bytesWaitingRx(waiting);
        if (waiting > 0)
        {
            if (now() >= deadline)
                return VORK_TIMEOUT;
            const unsigned long count = std::min<unsigned long>(static_cast<unsigned long>(waiting), discarded.size());
            unsigned long readCount = 0;
            // A port that fails here fails the reception too, which reports it.
            if (serialPort->readFile(discarded.data(), count, readCount, kPollIntervalMs) == 0 && readCount > 0)
            {
                if (answerDiscarded)
                    discardedText.append(discarded.data(), std::min<unsigned long>(readCount, count));
                quietMs = 0;
                continue;
            }
        }
        if (!waitForQuiet || quietMs >= settleMs || now() >= settleEnd || now() >= deadline)
        {
            if (answerDiscarded)
                *answerDiscarded = holdsAnswer(discardedText);
            return VORK_OK;
        }
        sleepOnePoll();
        quietMs += kPollIntervalMs;
    }
}

int Transport::VORKreadResponse(std::string& reply, int timeoutMs, Clock::time_point deadline)
{
    std::array<char, kReceiveBufferSize> buffer{};
    std::size_t received = 0;
    int idleMs = 0;
    int result = VORK_OK;
    bool endedOnReply = false;

    for (;;)
    {
        // Bytes that keep coming must not hold the host past the exchange's deadline.
        if (now() >= deadline)
        {
            result = VORK_TIMEOUT;
            break;
        }
        int waiting = 0;
        serialPort->bytesWaitingRx(waiting);
        unsigned long readCount = 0;
        if (waiting > 0)
        {
            if (received + static_cast<std::size_t>(waiting) > kReceiveBufferSize)
            {
                result = VORK_REPLY_TOO_LONG;
                break;
            }
            const unsigned long timeout = static_cast<unsigned long>(timeoutMs);
            const int readResult =
                serialPort->readFile(&buffer[received], static_cast<unsigned long>(waiting), readCount, timeout);
            // A port that claims more than it was asked for must not move us past the buffer.
            if (readCount > static_cast<unsigned long>(waiting))
                readCount = static_cast<unsigned long>(waiting);

            const unsigned char first = static_cast<unsigned char>(buffer[received]);
            if (readCount > 0 && (first == kModeAcknowledgeByte || first == kAbortPieceByte))
            {
                received += readCount;
                result = first == kModeAcknowledgeByte ? VORK_OK : VORK_ABORT_PIECE;
                break;
            }
            if (readResult != 0)
                return readResult;
        }

        // Nothing arrived, also when the port announced bytes it did not deliver: one poll of silence.
        if (readCount == 0)
        {
            idleMs += kPollIntervalMs;
            if (idleMs >= timeoutMs)
            {
                result = VORK_TIMEOUT;
                break;
            }
            sleepOnePoll();
            continue;
        }

        received += readCount;
        idleMs = 0;
        // Line ends before a reply, the last one's CR LF among them, are not a reply.
        const std::size_t leadingLineEnds =
            std::find_if_not(buffer.begin(), buffer.begin() + received, isLineEnd) - buffer.begin();
        if (leadingLineEnds > 0)
        {
            std::copy(buffer.begin() + leadingLineEnds, buffer.begin() + received, buffer.begin());
            received -= leadingLineEnds;
        }
        if (received >= kReceiveBufferSize || endsWithSeparator(buffer.data(), received))
        {
            endedOnReply = true;
            break;
        }
    }

    if (received == 0)
        result = VORK_TIMEOUT;
    else if (endedOnReply && endsWithSeparator(buffer.data(), received))
        received = withoutLineEnds(std::string_view(buffer.data(), received)).size() - 1;
    // A full buffer without its ";": the reply goes on past what can be read.
    else if (endedOnReply)
        result = VORK_REPLY_TOO_LONG;
    reply.assign(buffer.data(), received);
    return result;
}

int Transport::send(const Command& command, std::string& reply, std::string_view argument)
{
    lastCommand = &command;
    const int result = VORKSendCommand(commandText(command, argument), reply, kReplyTimeoutMs, command.reply);
    if (result != VORK_OK)
        noteFailure(result, true);
    return result;
}

void Transport::noteFailure(int result, bool inExchange)
{
    if (firstFailedCommand || !lastCommand)
        return;
    firstFailedCommand = lastCommand;
    firstFailure = result;
    firstFailureInExchange = inExchange;
}

std::string Transport::failedCommandText() const
{
    if (!firstFailedCommand)
        return {};
    return std::string(firstFailedCommand->code) + " (" + std::string(firstFailedCommand->meaning) +
           ") failed: " + (firstFailureInExchange ? exchangeResultText(firstFailure) : resultText(firstFailure));
}

int Transport::sendCommand(const Command& command, std::string_view argument)
{
    std::string reply;
    return send(command, reply, argument);
}

int Transport::sendQuery(const Command& command, std::string& out, std::string_view argument)
{
    std::string reply;
    const int result = send(command, reply, argument);
    if (result == 0)
        out = std::move(reply);
    return result;
}

int Transport::sendNumberQuery(const Command& command, double& value)
{
    std::string reply;
    const int result = send(command, reply);
    if (result != 0)
        return result;
    float number = 0.0f;
    if (!codec::readLeadingNumber(reply, number))
        return markLineOutOfStep(VORK_NO_NUMBER);
    value = number;
    return VORK_OK;
}
