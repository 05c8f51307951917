#ifndef VORK_TESTS_FAKES_FAKE_SERIAL_PORT_H
#define VORK_TESTS_FAKES_FAKE_SERIAL_PORT_H

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "licensedinterfaces/serxinterface.h"

#include "fakes/deletion_log.h"

class FakeMutex;
class VirtualTimebase;

// The host's serial port with a scripted controller behind it.
//
// Every written command is answered from a script kept per command text: a
// queue of one-shot responses first, then a standing response, then the
// default response. A response is silence or a list of pieces; the pieces
// reach the line one after another, and the next piece becomes visible only
// once the current one has been read completely.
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

    FakeSerialPort();

    // Scripting.
    void queueReply(const std::string& command, Response response);
    void setStandingReply(const std::string& command, Response response);
    void setDefaultReply(Response response);
    void failWrite(const std::string& command, int code);
    void failReads(int code);
    void setOpenResult(int code);
    // Puts a piece on the line now, unasked.
    void deliver(std::string piece);
    // Puts a piece on the line, unasked, at the given poll from now (1 is the next).
    void deliverAtPoll(int pollsFromNow, std::string piece);
    // Puts a piece on the line, unasked, at every nth poll that finds the line empty.
    void streamUnprompted(std::string piece, int everyNthPoll);
    void watchMutex(const FakeMutex* mutex);
    // Each byte read then takes its time on the line, so that a line that never
    // empties still lets an exchange reach its deadline.
    void takeLineTimeFrom(VirtualTimebase* timebase);

    // Observation.
    std::vector<Event> events() const;
    std::vector<std::string> eventSummary() const;
    std::vector<std::string> writes() const;
    int pollCount() const;
    std::size_t bytesOnLine() const;
    std::vector<std::string> violations() const;
    bool isOpen() const;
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
    void lineUpResponseTo(const std::string& command);
    void record(EventKind kind, std::string bytes = std::string());

    mutable std::mutex stateMutex;
    std::map<std::string, std::deque<Response>> queuedReplies;
    std::map<std::string, Response> standingReplies;
    Response defaultReply;
    std::map<std::string, int> writeFailures;
    int readFailure = 0;
    int openResult = 0;
    bool portOpen = false;
    const FakeMutex* watchedMutex = nullptr;
    VirtualTimebase* lineTimebase = nullptr;
    std::deque<std::string> line;
    std::size_t readOffset = 0;
    std::vector<Event> eventLog;
    int polls = 0;
    std::multimap<int, std::string> scheduledPieces;
    std::string streamPiece;
    int streamInterval = 0;
    std::vector<std::string> readViolations;
};

#endif
