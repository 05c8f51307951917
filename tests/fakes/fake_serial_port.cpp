/*
 * Plays the serial line to a controller in memory, or passes calls on to another line while still
 * recording most of them. A write looks up the scripted response to its command and puts it on the
 * line at once, piece by piece; polls then report only the front piece and reads consume it. Polls
 * also act as the clock for scheduled and streamed pieces. Event log, exchange counters and line
 * contents share one mutex, which the private helpers expect their caller to hold.
 */
#include "fakes/fake_serial_port.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "fakes/fake_mutex.h"
#include "fakes/virtual_timebase.h"

FakeSerialPort::FakeSerialPort() : defaultReply("OK;")
{
    // Room set aside here spares the first events and pieces a reallocation.
    eventLog.reserve(64);
    lineBytes.reserve(kLineCapacity);
    pieceEnds.reserve(16);
}

// Each queued response answers one write of exactly this command, in the order queued, and goes
// before a standing reply.
void FakeSerialPort::queueReply(const std::string& command, Response response)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    queuedReplies[command].push_back(std::move(response));
}

void FakeSerialPort::setStandingReply(const std::string& command, Response response)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Replaces an earlier reply to the same command. A standing reply is not used up.
    standingReplies.insert_or_assign(command, std::move(response));
}

void FakeSerialPort::setDefaultReply(Response response)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    defaultReply = std::move(response);
}

void FakeSerialPort::failWrite(const std::string& command, int code)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Lasts for every later write of the command; a code of 0 lifts it again.
    writeFailures[command] = code;
}

void FakeSerialPort::failReads(int code)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Bytes on the line stay there while reads fail, and a code of 0 makes them readable again.
    readFailure = code;
}

void FakeSerialPort::setOpenResult(int code)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    openResult = code;
}

void FakeSerialPort::deliver(std::string_view piece)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    putOnLine(piece);
}

void FakeSerialPort::watchMutex(const FakeMutex* mutex)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // May be null, in which case writes are recorded with mutexHeld false.
    watchedMutex = mutex;
}

void FakeSerialPort::takeLineTimeFrom(VirtualTimebase* timebase)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    lineTimebase = timebase;
}

// Call this before other threads use the port, since the port calls test relayedLine before they
// take stateMutex.
void FakeSerialPort::relayTo(SerXInterface* line)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    relayedLine = line;
}

void FakeSerialPort::recordEvents(bool on)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Turns off the event log only; exchanges, bytes and polls are still counted.
    recording = on;
}

std::vector<FakeSerialPort::Event> FakeSerialPort::events() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // Returns a copy, so the caller can go through it after the lock is gone.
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
            // Only the port name appears here; baud rate, parity and options are in events().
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
    // Includes writes that were scripted to fail, as they are recorded before the failure is
    // looked up.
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
    // Counts all pieces, unlike bytesWaitingRx. With "OK" and ";" on the line this gives 3 while a
    // poll reports 2.
    return lineBytes.size() - readOffset;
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

int FakeSerialPort::exchangeCount() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return exchanges;
}

std::vector<unsigned long> FakeSerialPort::exchangeBytes() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // The slots are not wiped by clearEvents, so only those used since then are returned, and no
    // more than there are slots. After five exchanges, a clear and two more, the result has two
    // entries.
    const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(exchanges), exchangeSizes.size());
    return std::vector<unsigned long>(exchangeSizes.begin(), exchangeSizes.begin() + kept);
}

unsigned long FakeSerialPort::bytesMoved() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return movedBytes;
}

// Scripted replies, failures, violations and bytes on the line are kept. Scheduled pieces are kept
// too, but their poll numbers now count from 0: one set for poll 45 arrives at the 45th poll after
// this call.
void FakeSerialPort::clearEvents()
{
    std::lock_guard<std::mutex> guard(stateMutex);
    eventLog.clear();
    exchanges = 0;
    movedBytes = 0;
    polls = 0;
}

int FakeSerialPort::open(const char* pszPort, const unsigned long& dwBaudRate, const Parity& parity,
                         const char* pszSession)
{
    // The other line is called before the lock is taken, so a slow call there does not block
    // threads that look at the events.
    const int result = relayedLine ? relayedLine->open(pszPort, dwBaudRate, parity, pszSession) : openResult;
    std::lock_guard<std::mutex> guard(stateMutex);
    if (recording)
    {
        // Built by hand because record() has no room for the port settings. Failed attempts are
        // logged as well.
        Event event;
        event.kind = EventKind::Open;
        event.bytes = pszPort ? pszPort : "";
        event.baudRate = dwBaudRate;
        event.parity = parity;
        event.options = pszSession ? pszSession : "";
        eventLog.push_back(std::move(event));
    }
    if (result == 0)
        portOpen = true;
    return result;
}

int FakeSerialPort::close()
{
    const int result = relayedLine ? relayedLine->close() : 0;
    std::lock_guard<std::mutex> guard(stateMutex);
    record(EventKind::Close);
    portOpen = false;
    return result;
}

bool FakeSerialPort::isConnected(void) const
{
    if (relayedLine)
        return relayedLine->isConnected();
    std::lock_guard<std::mutex> guard(stateMutex);
    return portOpen;
}

int FakeSerialPort::flushTx(void)
{
    const int result = relayedLine ? relayedLine->flushTx() : 0;
    std::lock_guard<std::mutex> guard(stateMutex);
    record(EventKind::Flush);
    return result;
}

int FakeSerialPort::purgeTxRx(void)
{
    const int result = relayedLine ? relayedLine->purgeTxRx() : 0;
    std::lock_guard<std::mutex> guard(stateMutex);
    // Without a relay the purge is only logged; bytes already on the line remain readable.
    record(EventKind::Purge);
    return result;
}

int FakeSerialPort::waitForBytesRx(const int& nNumber, const int& nTimeOutMilli)
{
    // Without a relay this returns at once, whatever is on the line.
    return relayedLine ? relayedLine->waitForBytesRx(nNumber, nTimeOutMilli) : 0;
}

int FakeSerialPort::readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red, const unsigned long& dwTimeOut)
{
    if (relayedLine)
    {
        const int result = relayedLine->readFile(lpBuf, dwTot, Red, dwTimeOut);
        std::lock_guard<std::mutex> guard(stateMutex);
        countExchangeBytes(Red, false);
        return result;
    }
    std::lock_guard<std::mutex> guard(stateMutex);
    // Set before the failure check, so a failed read reports no bytes.
    Red = 0;
    if (readFailure != 0)
        return readFailure;
    const std::size_t waiting = waitingInFrontPiece();
    // Asking for more than the last poll could have shown is noted as a violation, yet the read
    // goes on with what is there: a request for 5 with 3 waiting returns 3.
    if (dwTot > waiting)
        readViolations.push_back("asked to read " + std::to_string(dwTot) + " bytes with " + std::to_string(waiting) +
                                 " waiting");
    const std::size_t count = std::min<std::size_t>(dwTot, waiting);
    if (count == 0)
        return 0;
    std::memcpy(lpBuf, lineBytes.data() + readOffset, count);
    readOffset += count;
    // The index moves on only when the front piece is used up. For "OK" and ";" the ends are 2 and
    // 3: reading 2 bytes moves to the second piece, and reading 1 more reaches the last end and
    // resets the line, so offsets start from 0 again.
    if (readOffset == pieceEnds[frontPiece] && ++frontPiece == pieceEnds.size())
    {
        lineBytes.clear();
        pieceEnds.clear();
        frontPiece = 0;
        readOffset = 0;
    }
    Red = count;
    countExchangeBytes(Red, false);
    // Virtual time moves on by the bytes read.
    if (lineTimebase)
        lineTimebase->carryBytes(count);
    return 0;
}

int FakeSerialPort::writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote)
{
    // The length comes from dwTot, as the buffer need not end in a null character.
    const std::string_view command(static_cast<const char*>(lpBuf), dwTot);
    if (relayedLine)
    {
        // The other line answers by itself, so scripted failures and replies play no part here.
        const int result = relayedLine->writeFile(lpBuf, dwTot, Rote);
        std::lock_guard<std::mutex> guard(stateMutex);
        record(EventKind::Write, command);
        countExchangeBytes(Rote, true);
        return result;
    }
    std::lock_guard<std::mutex> guard(stateMutex);
    record(EventKind::Write, command);
    // With recording off nothing was appended, and back() would be an older event or not exist.
    if (recording)
        eventLog.back().mutexHeld = watchedMutex && watchedMutex->isHeldByCurrentThread();
    const auto failure = writeFailures.find(command);
    if (failure != writeFailures.end() && failure->second != 0)
    {
        Rote = 0;
        // A failed write still opens an exchange, with 0 bytes, and gets no response.
        countExchangeBytes(0, true);
        return failure->second;
    }
    Rote = dwTot;
    countExchangeBytes(Rote, true);
    // The response is complete on the line before the write returns, behind anything not yet read.
    lineUpResponseTo(command);
    return 0;
}

void FakeSerialPort::deliverAtPoll(int pollsFromNow, std::string piece)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    // The counter goes up before it is compared, so pollsFromNow must be at least 1. At poll 4 a
    // value of 3 gives 7, the third poll from now; 0 would name a poll already past.
    scheduledPieces.emplace(polls + pollsFromNow, std::move(piece));
}

void FakeSerialPort::streamUnprompted(std::string piece, int everyNthPoll)
{
    std::lock_guard<std::mutex> guard(stateMutex);
    streamPiece = std::move(piece);
    // An interval of 0 stops the stream.
    streamInterval = everyNthPoll;
}

int FakeSerialPort::bytesWaitingRx(int& nBytesWaiting)
{
    if (relayedLine)
        return relayedLine->bytesWaitingRx(nBytesWaiting);
    std::lock_guard<std::mutex> guard(stateMutex);
    ++polls;
    const auto [first, last] = scheduledPieces.equal_range(polls);
    for (auto scheduled = first; scheduled != last; ++scheduled)
        putOnLine(scheduled->second);
    scheduledPieces.erase(first, last);
    // Scheduled pieces go first, and the stream adds its piece only to an empty line, so unread
    // copies do not pile up. With an interval of 3 that can happen at polls 3, 6 and 9.
    if (streamInterval > 0 && lineEmpty() && polls % streamInterval == 0)
        putOnLine(streamPiece);
    // Only the front piece is reported, so a reply scripted in parts reaches the reader in parts.
    nBytesWaiting = static_cast<int>(waitingInFrontPiece());
    return 0;
}

void FakeSerialPort::lineUpResponseTo(std::string_view command)
{
    const auto queued = queuedReplies.find(command);
    // A used-up queue stays in the map, so finding the command is not enough.
    const bool fromQueue = queued != queuedReplies.end() && !queued->second.empty();
    const auto standing = fromQueue ? standingReplies.end() : standingReplies.find(command);
    const Response& response = fromQueue                           ? queued->second.front()
                               : standing != standingReplies.end() ? standing->second
                                                                   : defaultReply;
    for (const std::string& piece : response.pieces)
        putOnLine(piece);
    // Removed only after its pieces are on the line, because response refers to this very element.
    if (fromQueue)
        queued->second.pop_front();
}

void FakeSerialPort::putOnLine(std::string_view piece)
{
    // An empty front piece would report 0 bytes waiting, and a read of 0 bytes never moves past
    // it, so the pieces behind it would be stuck.
    if (piece.empty())
        return;
    lineBytes.append(piece);
    // Ends are offsets from the start of lineBytes, not lengths.
    pieceEnds.push_back(lineBytes.size());
}

std::size_t FakeSerialPort::waitingInFrontPiece() const
{
    // Both numbers are offsets into lineBytes: an end of 3 with 2 bytes read leaves 1.
    return lineEmpty() ? 0 : pieceEnds[frontPiece] - readOffset;
}

void FakeSerialPort::record(EventKind kind, std::string_view bytes)
{
    if (!recording)
        return;
    Event event;
    event.kind = kind;
    event.bytes = bytes;
    eventLog.push_back(std::move(event));
}

void FakeSerialPort::countExchangeBytes(unsigned long moved, bool startsExchange)
{
    movedBytes += moved;
    if (startsExchange)
        ++exchanges;
    // Bytes read before the first write, or in exchanges beyond the last slot, count only in the
    // total.
    if (exchanges == 0 || static_cast<std::size_t>(exchanges) > exchangeSizes.size())
        return;
    unsigned long& bytes = exchangeSizes[static_cast<std::size_t>(exchanges - 1)];
    // A write sets the slot, which drops any value left from before clearEvents, and reads add to
    // it. Sending "!QDcn;" and reading "OK;" gives 6 and then 9.
    bytes = startsExchange ? moved : bytes + moved;
}
