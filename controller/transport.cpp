#include "controller/vork.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>
#include <type_traits>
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

// Skips leading white space and a "+" that stands for the sign.
const char* numberStart(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    return p;
}
} // namespace

VORK::VORK() : rateNames{"ViewVel 1", "ViewVel 2", "ViewVel 3", "ViewVel 4", "Slew"}, slewStartTime(timeOfDay()) {}

VORK::TimeOfDay VORK::timeOfDay()
{
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::int64_t micros = sinceEpoch.count();
    return TimeOfDay{micros / 1000000, micros % 1000000};
}

float VORK::secondsSince(const TimeOfDay& start)
{
    const TimeOfDay now = timeOfDay();
    return static_cast<float>(now.seconds - start.seconds) +
           static_cast<float>(now.microseconds - start.microseconds) * 0.000001f;
}

int VORK::VORKSendCommand(std::string command, std::string& reply, int timeoutMs)
{
    reply.clear();
    unsigned long written = 0;
    const int writeResult = serialPort->writeFile(&command[0], command.size(), written);
    serialPort->flushTx();
    if (writeResult != 0)
        return writeResult;

    for (;;)
    {
        const int result = VORKreadResponse(reply, timeoutMs);
        if (result != 0)
            return result;
        if (!reply.empty() && !isStatusMessage(static_cast<unsigned char>(reply[0])))
            break;
    }
    rtrim(reply, "%");
    return VORK_OK;
}

int VORK::VORKreadResponse(std::string& reply, int timeoutMs)
{
    std::array<char, kReceiveBufferSize> buffer{};
    std::size_t received = 0;
    int idleMs = 0;
    int result = VORK_OK;
    bool endedOnReply = false;

    for (;;)
    {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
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
        return VORK_NO_NUMBER;
    value = number;
    return VORK_OK;
}

template <typename Number> bool VORK::readLeadingNumber(const std::string& text, Number& value)
{
    const char* start = numberStart(text);
    const char* end = text.c_str() + text.size();
    Number parsed{};
    std::from_chars_result read;
    if constexpr (std::is_integral_v<Number>)
        read = std::from_chars(start, end, parsed, 10);
    else
        read = std::from_chars(start, end, parsed, std::chars_format::general);
    if (read.ec != std::errc() || read.ptr == start)
        return false;
    if constexpr (std::is_floating_point_v<Number>)
    {
        if (!std::isfinite(parsed))
            return false;
    }
    value = parsed;
    return true;
}

template bool VORK::readLeadingNumber<int>(const std::string&, int&);
template bool VORK::readLeadingNumber<float>(const std::string&, float&);
template bool VORK::readLeadingNumber<double>(const std::string&, double&);

std::string VORK::fixedText(double value, int decimals, int width)
{
    std::array<char, 400> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(digits.data(), end) : std::string();
    const std::size_t signLength = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (static_cast<int>(text.size()) < width)
        text.insert(signLength, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string VORK::zeroFilled(long long value, int width)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(text.size()) < width - (value < 0 ? 1 : 0))
        text.insert(0, static_cast<std::size_t>(width - (value < 0 ? 1 : 0)) - text.size(), '0');
    return value < 0 ? "-" + text : text;
}
