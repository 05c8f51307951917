// The command transport against a port whose every answer comes from the
// fuzzer: write and read results, bytes waiting, piece sizes and bytes.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "controller/vork.h"

#include "fuzzed_host.h"

namespace
{
// Silent polls pass in virtual time: enough of them for a reply to time out.
constexpr int kMaxSilentPolls = Transport::kReplyTimeoutMs / Transport::kPollIntervalMs + 1;
// A port may report up to this many bytes more than it was asked for.
constexpr unsigned long kMaxOverReport = 64;
constexpr std::size_t kLargestRead = Transport::kReceiveBufferSize + kMaxOverReport;

// True for about one call in sixteen; false once the input is used up.
bool rarely(FuzzedDataProvider& input)
{
    return input.ConsumeIntegral<std::uint8_t>() >= 0xF0;
}

// The fake port's line with the fuzzer's choices on top: how much of a write goes out, what arrives
// and when, how much of it a read gives (or claims to give) and every result code.
class FuzzedPort : public FakeSerialPort
{
public:
    FuzzedPort(FuzzedDataProvider& input, VirtualTimebase& timebase) : input(input), timebase(timebase)
    {
        setDefaultReply(Response::silence());
        takeLineTimeFrom(&timebase);
    }

    std::set<int> portCodes;
    bool writeFailed = false;

    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override
    {
        FakeSerialPort::writeFile(lpBuf, dwTot, Rote);
        Rote = input.ConsumeBool() ? dwTot : input.ConsumeIntegralInRange<unsigned long>(0, dwTot);
        const int code = rarely(input) ? input.ConsumeIntegral<int>() : 0;
        portCodes.insert(code);
        writeFailed = code != 0;
        return code;
    }

    int bytesWaitingRx(int& nBytesWaiting) override
    {
        fuzzCheck(!writeFailed, "no reception after a failed write");
        // The line: an arriving piece, or silence now and then; a used-up input ends with a complete reply
        // that answers (an empty one would be skipped like a status message).
        if (bytesOnLine() == 0)
        {
            if (input.remaining_bytes() == 0)
                deliver("0;");
            else if (silentPolls < kMaxSilentPolls && rarely(input))
                ++silentPolls;
            else if (input.ConsumeBool())
                deliver(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 1100)));
            else // a run of one byte, so that short inputs make long replies
                deliver(std::string(input.ConsumeIntegralInRange<std::size_t>(1, 1100),
                                    static_cast<char>(input.ConsumeIntegral<std::uint8_t>())));
        }
        FakeSerialPort::bytesWaitingRx(nBytesWaiting);
        announced = static_cast<std::size_t>(nBytesWaiting);
        return input.ConsumeBool() ? 0 : input.ConsumeIntegral<int>();
    }

    int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red, const unsigned long& dwTimeOut) override
    {
        fuzzCheck(dwTot <= announced, "no read past the bytes waiting");
        unsigned long count = std::min<unsigned long>(
            dwTot, input.ConsumeBool() ? input.ConsumeIntegralInRange<unsigned long>(0, dwTot) : dwTot);
        // A read that delivers nothing is a silent poll too.
        if (count == 0 && dwTot > 0 && silentPolls++ >= kMaxSilentPolls)
            count = 1;
        FakeSerialPort::readFile(lpBuf, count, Red, dwTimeOut);
        announced = 0;
        // Now and then a port that reports more than it was asked for.
        const unsigned long overReported =
            rarely(input) ? input.ConsumeIntegralInRange<unsigned long>(1, kMaxOverReport) : 0;
        Red += overReported;
        timebase.carryBytes(overReported);
        const int code = rarely(input) ? input.ConsumeIntegral<int>() : 0;
        portCodes.insert(code);
        return code;
    }

private:
    FuzzedDataProvider& input;
    VirtualTimebase& timebase;
    std::size_t announced = 0;
    int silentPolls = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string command = input.ConsumeRandomLengthString(16);
    // Up to 25 ms a silent poll ends the reception without sleeping; longer ones sleep and reset.
    const int timeoutMs = rarely(input) ? input.ConsumeIntegralInRange(26, Transport::kReplyTimeoutMs)
                                        : input.ConsumeIntegralInRange(0, 25);
    VirtualTimebase timebase(VirtualTimebase::Users::OneThread);
    FuzzedPort port(input, timebase);
    VORK vork;
    vork.setSerialPort(&port);
    vork.setTimebase(&timebase);

    std::string reply = "stale";
    const int result = vork.transport.VORKSendCommand(command, reply, timeoutMs);

    // The deadline is looked at before each poll and read: past it, at most one more of either.
    const auto deadline = std::chrono::milliseconds(timeoutMs * Transport::kExchangeDeadlineTimeouts);
    const auto lastStep = std::max<VirtualTimebase::Clock::duration>(
        std::chrono::milliseconds(Transport::kPollIntervalMs), kLargestRead * VirtualTimebase::kByteTime);
    fuzzCheck(timebase.elapsed() <= deadline + lastStep, "the exchange ends at its deadline");

    // A line that never empties fails the exchange at its deadline before anything is written.
    const std::vector<std::string> written = port.writes();
    fuzzCheck((!written.empty() && written.back() == command) || (result == 5 && written.empty()),
              "the command written whole, or not at all");
    fuzzCheck(result == 0 || result == 3 || result == 5 || result == 209 || result == VORK_OUT_OF_STEP ||
                  result == VORK_REFUSED || port.portCodes.count(result) != 0,
              "a specified result code");
    // A port's failure code is passed on as it is, whatever its number.
    fuzzCheck(result != VORK_REFUSED || isRefusal(reply) || port.portCodes.count(result) != 0,
              "a refusal is a reply in its form");
    fuzzCheck(reply.size() <= Transport::kReceiveBufferSize, "reply within 1024 bytes");
    // A failed exchange leaves what it received; an accepted reply is cut at a zero byte.
    fuzzCheck(result != 0 || reply.find('\0') == std::string::npos, "an accepted reply ends before a zero byte");
    if (result == 0)
        fuzzCheck(reply.empty() || reply.back() != '%', "no trailing % on an accepted reply");
    return 0;
}
