#ifndef VORK_TESTS_FAKES_FAKE_SERIAL_PORT_H
#define VORK_TESTS_FAKES_FAKE_SERIAL_PORT_H

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "licensedinterfaces/serxinterface.h"

#include "fakes/deletion_log.h"

class FakeMutex;
class VirtualTimebase;

// The host's serial port with a scripted controller behind it, or, relaying, in
// front of a real port; observed either way.
//
// Every written command is answered from a script kept per command text: a
// queue of one-shot responses first, then a standing response, then the
// default response. A response is silence or a list of pieces; the pieces
// reach the line one after another, and the next piece becomes visible only
// once the current one has been read completely.
//
// With the events not recorded, an exchange allocates nothing once the port
// has lined up a response of up to kLineCapacity bytes, so that a benchmark
// counts only the driver's allocations.
class FakeSerialPort : public SerXInterface, public RecordsDeletion
{
public:
    struct Response
    {
        Response(const char* piece) : pieces{piece} {}
        Response(std::string piece) : pieces{std::move(piece)} {}
        static Response silence() { return Response(std::vector<std::string>{}); }
        static Response inPieces(std::vector<std::string> pieces) { return Response(std::move(pieces)); }

        std::vector<std::string> pieces;

    private:
        explicit Response(std::vector<std::string> allPieces) : pieces(std::move(allPieces)) {}
    };

    enum class EventKind
    {
        Open,
        Write,
        Flush,
        Purge,
        Close
    };

    struct Event
    {
        EventKind kind = EventKind::Write;
        // The written bytes, or the port name of an open.
        std::string bytes;
        // Whether the watched mutex was held by the writing thread.
        bool mutexHeld = false;
        unsigned long baudRate = 0;
        Parity parity = B_NOPARITY;
        std::string options;
    };

    static constexpr std::size_t kLineCapacity = 2048;
    static constexpr std::size_t kExchangeCapacity = 64;

    FakeSerialPort();

    // Scripting.
    void queueReply(const std::string& command, Response response);
    void setStandingReply(const std::string& command, Response response);
    void setDefaultReply(Response response);
    void failWrite(const std::string& command, int code);
    void failReads(int code);
    void setOpenResult(int code);
    // Puts a piece on the line now, unasked.
    void deliver(std::string_view piece);
    // Puts a piece on the line, unasked, at the given poll from now (1 is the next).
    void deliverAtPoll(int pollsFromNow, std::string piece);
    // Puts a piece on the line, unasked, at every nth poll that finds the line empty.
    void streamUnprompted(std::string piece, int everyNthPoll);
    void watchMutex(const FakeMutex* mutex);
    // Each byte read then takes its time on the line, so that a line that never
    // empties still lets an exchange reach its deadline.
    void takeLineTimeFrom(VirtualTimebase* timebase);
    // Writes and reads go to this port instead of the script (which is then unused); the port
    // stays the caller's.
    void relayTo(SerXInterface* line);
    // Events are recorded unless switched off here.
    void recordEvents(bool on);

    // Observation.
    std::vector<Event> events() const;
    std::vector<std::string> eventSummary() const;
    std::vector<std::string> writes() const;
    int pollCount() const;
    std::size_t bytesOnLine() const;
    std::vector<std::string> violations() const;
    bool isOpen() const;
    // Exchanges: a write and the reads after it, counted also when events are not recorded.
    int exchangeCount() const;
    // The bytes written and read in each exchange, in order; of the first kExchangeCapacity only.
    std::vector<unsigned long> exchangeBytes() const;
    // All bytes written and read, in exchanges or before the first.
    unsigned long bytesMoved() const;
    // Clears the events, the polls and the exchanges.
    void clearEvents();

    // SerXInterface
    int open(const char* pszPort, const unsigned long& dwBaudRate = 9600, const Parity& parity = B_NOPARITY,
             const char* pszSession = 0) override;
    int close() override;
    bool isConnected(void) const override;
    int flushTx(void) override;
    int purgeTxRx(void) override;
    int waitForBytesRx(const int& nNumber, const int& nTimeOutMilli) override;
    int readFile(void* lpBuf, const unsigned long dwTot, unsigned long& Red,
                 const unsigned long& dwTimeOut = 1000) override;
    int writeFile(void* lpBuf, const unsigned long& dwTot, unsigned long& Rote) override;
    int bytesWaitingRx(int& nBytesWaiting) override;

private:
    void lineUpResponseTo(std::string_view command);
    void putOnLine(std::string_view piece);
    bool lineEmpty() const { return frontPiece == pieceEnds.size(); }
    std::size_t waitingInFrontPiece() const;
    void record(EventKind kind, std::string_view bytes = {});
    void countExchangeBytes(unsigned long moved, bool startsExchange);

    mutable std::mutex stateMutex;
    std::map<std::string, std::deque<Response>, std::less<>> queuedReplies;
    std::map<std::string, Response, std::less<>> standingReplies;
    Response defaultReply;
    std::map<std::string, int, std::less<>> writeFailures;
    int readFailure = 0;
    int openResult = 0;
    bool portOpen = false;
    const FakeMutex* watchedMutex = nullptr;
    VirtualTimebase* lineTimebase = nullptr;
    SerXInterface* relayedLine = nullptr;
    bool recording = true;
    // The pieces on the line, one after another, with the end of each; emptied once all is read.
    std::string lineBytes;
    std::vector<std::size_t> pieceEnds;
    std::size_t frontPiece = 0;
    std::size_t readOffset = 0;
    std::vector<Event> eventLog;
    int exchanges = 0;
    unsigned long movedBytes = 0;
    std::array<unsigned long, kExchangeCapacity> exchangeSizes{};
    int polls = 0;
    std::multimap<int, std::string> scheduledPieces;
    std::string streamPiece;
    int streamInterval = 0;
    std::vector<std::string> readViolations;
};

#endif
