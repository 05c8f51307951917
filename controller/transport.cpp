#include "controller/vork.h"

#include <algorithm>
#include <array>
#include <utility>

#include "licensedinterfaces/serxinterface.h"

namespace
{
constexpr unsigned char kModeAcknowledge = 0x8F;
constexpr unsigned char kAbortPiece = 0xA5;

bool isStatusMessage(unsigned char first)
{
    return first == 0x9A || first == 0x9B || first == 0x9C || first == 0x9D || first == 0x9F;
}

// Replies read in one piece, "A;B": answers come in order, so the last one that is not a
// status message answers the command written last.
void keepLastAnswer(std::string& reply)
{
    if (reply.empty() || static_cast<unsigned char>(reply[0]) == kModeAcknowledge)
        return;
    std::size_t end = reply.size();
    while (end > 0)
    {
        const std::size_t separator = reply.rfind(';', end - 1);
        const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
        if (start < end && !isStatusMessage(static_cast<unsigned char>(reply[start])))
        {
            reply = reply.substr(start, end - start);
            return;
        }
        if (separator == std::string::npos)
            return;
        end = separator;
    }
}
} // namespace

int VORK::VORKSendCommand(std::string command, std::string& reply, int timeoutMs)
{
    reply.clear();
    const Clock::time_point deadline =
        now() + std::chrono::milliseconds(static_cast<long long>(timeoutMs) * kExchangeDeadlineTimeouts);
    // After a failure the controller may still be answering earlier commands.
    const bool confirmAnswer = lineUnsettled;
    int result = clearLine(timeoutMs, deadline);
    if (result == VORK_OK)
    {
        unsigned long written = 0;
        result = serialPort->writeFile(&command[0], command.size(), written);
        serialPort->flushTx();
    }
    const Clock::time_point writtenAt = now();
    if (result == VORK_OK)
        result = receiveAnswer(reply, timeoutMs, deadline);
    if (result == VORK_OK && confirmAnswer)
    {
        result = confirmLastAnswer(reply, timeoutMs, deadline);
    }
    else if (result == VORK_OK)
    {
        const auto answerMs = std::chrono::duration_cast<std::chrono::milliseconds>(now() - writtenAt).count();
        slowestAnswerMs = std::max(slowestAnswerMs, static_cast<int>(answerMs));
    }
    lineUnsettled = result != VORK_OK;
    if (result != VORK_OK)
        return result;
    rtrim(reply, "%");
    return VORK_OK;
}

int VORK::receiveAnswer(std::string& reply, int timeoutMs, Clock::time_point deadline)
{
    for (;;)
    {
        const int result = VORKreadResponse(reply, timeoutMs, deadline);
        if (result != VORK_OK)
            return result;
        if (!reply.empty() && !isStatusMessage(static_cast<unsigned char>(reply[0])))
            return VORK_OK;
    }
}

int VORK::settleQuietMs(int timeoutMs) const
{
    // A slow controller's answer to this command may come that long after a late one.
    return std::clamp(2 * slowestAnswerMs + kPollIntervalMs, kSettleQuietMs, std::max(timeoutMs, kSettleQuietMs));
}

int VORK::confirmLastAnswer(std::string& reply, int timeoutMs, Clock::time_point deadline)
{
    keepLastAnswer(reply);
    const int quietMs = settleQuietMs(timeoutMs);
    for (;;)
    {
        std::string later;
        const int result = receiveAnswer(later, quietMs, deadline);
        // Quiet for the whole window stands; a window the deadline cut short confirms nothing.
        if (result == VORK_TIMEOUT && later.empty())
            return now() < deadline ? VORK_OK : VORK_TIMEOUT;
        if (result != VORK_OK)
            return result;
        // Answers come in order: the earlier one belonged to a command before this one.
        reply = std::move(later);
        keepLastAnswer(reply);
    }
}

int VORK::markLineOutOfStep(int code)
{
    lineUnsettled = true;
    return code;
}

int VORK::clearLine(int timeoutMs, Clock::time_point deadline)
{
    std::array<char, kReceiveBufferSize> discarded;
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
                quietMs = 0;
                continue;
            }
        }
        if (!lineUnsettled || quietMs >= settleMs || now() >= settleEnd)
            return VORK_OK;
        sleepOnePoll();
        quietMs += kPollIntervalMs;
    }
}

int VORK::VORKreadResponse(std::string& reply, int timeoutMs, Clock::time_point deadline)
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
            if (readCount > 0 && (first == kModeAcknowledge || first == kAbortPiece))
            {
                received += readCount;
                result = first == kModeAcknowledge ? VORK_OK : VORK_ABORT_PIECE;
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
        if (received >= kReceiveBufferSize || buffer[received - 1] == ';')
        {
            endedOnReply = true;
            break;
        }
    }

    if (received == 0)
        result = VORK_TIMEOUT;
    else if (endedOnReply && buffer[received - 1] == ';')
        --received;
    reply.assign(buffer.data(), std::find(buffer.data(), buffer.data() + received, '\0'));
    return result;
}

std::string& VORK::rtrim(std::string& text, const std::string& characters)
{
    text.erase(text.find_last_not_of(characters) + 1);
    return text;
}

std::string& VORK::ltrim(std::string& text, const std::string& characters)
{
    text.erase(0, text.find_first_not_of(characters));
    return text;
}

std::string& VORK::trim(std::string& text, const std::string& characters)
{
    return ltrim(rtrim(text, characters), characters);
}

int VORK::parseFields(std::string text, std::vector<std::string>& fields, char separator)
{
    fields.clear();
    if (!text.empty())
        fields.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
        {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields.empty() ? 1 : 0;
}

int VORK::sendCommand(std::string command)
{
    std::string reply;
    return VORKSendCommand(std::move(command), reply, kReplyTimeoutMs);
}

int VORK::sendQuery(std::string command, std::string& out)
{
    std::string reply;
    const int result = VORKSendCommand(std::move(command), reply, kReplyTimeoutMs);
    if (result == 0)
        out = std::move(reply);
    return result;
}

int VORK::sendNumberQuery(std::string command, double& value)
{
    std::string reply;
    const int result = VORKSendCommand(std::move(command), reply, kReplyTimeoutMs);
    if (result != 0)
        return result;
    float number = 0.0f;
    if (!readLeadingNumber(reply, number))
        return markLineOutOfStep(VORK_NO_NUMBER);
    value = number;
    return VORK_OK;
}
