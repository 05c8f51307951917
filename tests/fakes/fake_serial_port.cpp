/*
 * Plays a controller at the far end of a serial line: a write looks up its scripted response and
 * queues the pieces, a poll reports what is left of the front piece, and a read takes bytes from
 * that piece alone. Scheduled and streamed pieces join the queue during polls, so they depend on
 * the number of polls and not on time. Public methods hold stateMutex while they touch this state;
 * the private helpers rely on the caller holding it, because one thread cannot lock a std::mutex
 * twice.
 */
#include "fakes/fake_serial_port.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "fakes/fake_mutex.h"
#include "fakes/virtual_timebase.h"

FakeSerialPort::FakeSerialPort() : defaultReply("OK;")
{
    eventLog.reserve(64);
}

void FakeSerialPort::queueReply(const std::string& command, Response response)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    queuedReplies[command].push_back(std::move(response));
}

void FakeSerialPort::setStandingReply(const std::string& command, Response response)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Response has no default constructor, which operator[] would need, so insert_or_assign
    // replaces an earlier reply.
    standingReplies.insert_or_assign(command, std::move(response));
}

void FakeSerialPort::setDefaultReply(Response response)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    defaultReply = std::move(response);
}

// The failure stays in force for every write of exactly this text until it is set again; code 0
// lets the writes through.
void FakeSerialPort::failWrite(const std::string& command, int code)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    writeFailures[command] = code;
}

void FakeSerialPort::failReads(int code)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    readFailure = code;
}

void FakeSerialPort::setOpenResult(int code)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    openResult = code;
}

void FakeSerialPort::deliver(std::string piece)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // An empty front piece would report zero bytes and never be popped, since readFile returns
    // before the pop when it has nothing to copy, and so it would hold back the pieces behind it.
    if (!piece.empty())
        line.push_back(std::move(piece));
}

void FakeSerialPort::watchMutex(const FakeMutex* mutex)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    watchedMutex = mutex;
}

void FakeSerialPort::takeLineTimeFrom(VirtualTimebase* timebase)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    lineTimebase = timebase;
}

std::vector<FakeSerialPort::Event> FakeSerialPort::events() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return eventLog;
}

std::vector<std::string> FakeSerialPort::eventSummary() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    std::vector<std::string> summary;
    for (const Event& event : eventLog)
    {
        switch (event.kind)
        {
        case EventKind::Open:
            summary.push_back("open " + event.bytes);
            break;
        case EventKind::Write:
            summary.push_back("write " + event.bytes);
            break;
        case EventKind::Flush:
            summary.push_back("flush");
            break;
        case EventKind::Purge:
            summary.push_back("purge");
            break;
        case EventKind::Close:
            summary.push_back("close");
            break;
        }
    }
    return summary;
}

std::vector<std::string> FakeSerialPort::writes() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    std::vector<std::string> written;
    for (const Event& event : eventLog)
        if (event.kind == EventKind::Write)
            written.push_back(event.bytes);
    return written;
}

int FakeSerialPort::pollCount() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return polls;
}

std::size_t FakeSerialPort::bytesOnLine() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    std::size_t count = 0;
    for (const std::string& piece : line)
        count += piece.size();
    // readOffset counts the bytes already read from the front piece and is back at 0 whenever the
    // line is empty, so the difference cannot go below zero.
    return count - readOffset;
}

std::vector<std::string> FakeSerialPort::violations() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return readViolations;
}

bool FakeSerialPort::isOpen() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return portOpen;
}

// Pieces still scheduled keep their poll numbers while the count restarts: one due at poll 7
// arrives at the seventh poll after this call.
void FakeSerialPort::clearEvents()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    eventLog.clear();
    polls = 0;
}

// An attempt that fails is logged as well, and leaves portOpen as it was.
int FakeSerialPort::open(const char* pszPort, const unsigned long& dwBaudRate, const Parity& parity,
                         const char* pszSession)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    Event event;
    event.kind = EventKind::Open;
    event.bytes = pszPort ? pszPort : "";
    event.baudRate = dwBaudRate;
    event.parity = parity;
    event.options = pszSession ? pszSession : "";
    eventLog.push_back(std::move(event));
    if (openResult == 0)
        portOpen = true;
    return openResult;
}

int FakeSerialPort::close()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    record(EventKind::Close);
    portOpen = false;
    return 0;
}

bool FakeSerialPort::isConnected(void) const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return portOpen;
}

int FakeSerialPort::flushTx(void)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    record(EventKind::Flush);
    return 0;
}

int FakeSerialPort::purgeTxRx(void)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    record(EventKind::Purge);
    return 0;
}

int FakeSerialPort::waitForBytesRx(const int&, const int&)
{
    return 0;
}

int FakeSerialPort::readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red, const unsigned long&)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    Red = 0;
    if (readFailure != 0)
        return readFailure;
    const std::size_t waiting = line.empty() ? 0 : line.front().size() - readOffset;
    if (dwTot > waiting)
        readViolations.push_back("asked to read " + std::to_string(dwTot) + " bytes with " + std::to_string(waiting) +
                                 " waiting");
    // With "OK;" in front and one byte already read, a request for 5 is noted as a violation and
    // gets the 2 bytes left, even if another piece is queued behind.
    const std::size_t count = std::min<std::size_t>(dwTot, waiting);
    if (count == 0)
        return 0;
    std::memcpy(lpBuf, line.front().data() + readOffset, count);
    readOffset += count;
    if (readOffset == line.front().size())
    {
        line.pop_front();
        readOffset = 0;
    }
    Red = count;
    if (lineTimebase)
        lineTimebase->carryBytes(count);
    return 0;
}

int FakeSerialPort::writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    const std::string command(static_cast<const char*>(lpBuf), dwTot);
    record(EventKind::Write, command);
    // writeFile runs on the writing thread, so asking about the current thread gives the answer
    // for this write; back() is still its event because stateMutex is held.
    eventLog.back().mutexHeld = watchedMutex && watchedMutex->isHeldByCurrentThread();
    const auto failure = writeFailures.find(command);
    if (failure != writeFailures.end() && failure->second != 0)
    {
        // A failed write stays in the log but draws no response.
        Rote = 0;
        return failure->second;
    }
    Rote = dwTot;
    lineUpResponseTo(command);
    return 0;
}

void FakeSerialPort::deliverAtPoll(int pollsFromNow, std::string piece)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Keys are absolute poll numbers, and bytesWaitingRx counts up before it looks: after 4 polls,
    // a piece for 2 polls from now gets key 6 and appears at the sixth.
    scheduledPieces.emplace(polls + pollsFromNow, std::move(piece));
}

void FakeSerialPort::streamUnprompted(std::string piece, int everyNthPoll)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    streamPiece = std::move(piece);
    streamInterval = everyNthPoll;
}

int FakeSerialPort::bytesWaitingRx(int& nBytesWaiting)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    ++polls;
    const auto [first, last] = scheduledPieces.equal_range(polls);
    for (auto scheduled = first; scheduled != last; ++scheduled)
        line.push_back(scheduled->second);
    scheduledPieces.erase(first, last);
    // Scheduled pieces go first, so a poll that delivers one finds the line occupied and adds no
    // stream piece. With an interval of 3, polls 3, 6 and 9 are candidates.
    if (streamInterval > 0 && line.empty() && polls % streamInterval == 0)
        line.push_back(streamPiece);
    nBytesWaiting = line.empty() ? 0 : static_cast<int>(line.front().size() - readOffset);
    return 0;
}

void FakeSerialPort::lineUpResponseTo(const std::string& command)
{
    const auto queued = queuedReplies.find(command);
    // A used-up queue stays in the map as an empty deque, so finding the command is not enough.
    const bool fromQueue = queued != queuedReplies.end() && !queued->second.empty();
    const auto standing = fromQueue ? standingReplies.end() : standingReplies.find(command);
    const Response& response = fromQueue                           ? queued->second.front()
                               : standing != standingReplies.end() ? standing->second
                                                                   : defaultReply;
    for (const std::string& piece : response.pieces)
        if (!piece.empty())
            line.push_back(piece);
    // Popped last, because response refers to this element until its pieces are copied.
    if (fromQueue)
        queued->second.pop_front();
}

void FakeSerialPort::record(EventKind kind, std::string bytes)
{
    Event event;
    event.kind = kind;
    event.bytes = std::move(bytes);
    eventLog.push_back(std::move(event));
}
