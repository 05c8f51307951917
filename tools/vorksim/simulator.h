#ifndef VORKSIM_SIMULATOR_H
#define VORKSIM_SIMULATOR_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "faults.h"
#include "framing.h"
#include "mount.h"
#include "replay.h"

namespace vorksim
{

// Bytes to write to the line after a pause (seconds) measured from the end of the previous piece.
struct Piece
{
    std::string bytes;
    double pauseBefore = 0;
    std::uint64_t exchange = 0; // number of the command it answers; 0 for none
};

// When a command arrived and how much later than planned its reply went out: tells the
// simulator's own scheduling delays from the reader's.
struct ExchangeTiming
{
    std::uint64_t number = 0;
    std::string command;
    double arrived = 0;  // seconds on the simulator's clock
    double lateness = 0; // seconds: the most that one of its pieces was written after it was due
    double lastDue = 0;  // when the last piece scheduled was due
    int piecesLeft = 0;  // scheduled and not yet written
};

struct LineOutput
{
    std::vector<Piece> pieces;
    bool dropLine = false; // the drop-after fault fired: drop once these pieces are written
};

// Something the control channel asks of the line itself.
struct LineAction
{
    enum class Kind
    {
        None,
        Drop,
        Restore,
        Restart, // the controller restarted: replies not yet written are lost
    };
    Kind kind = Kind::None;
    double restoreAfter = -1; // seconds, for a drop that comes back by itself
};

// The controller as seen from its serial line: framing, the mount, the faults,
// the counters and the run-time control.
class Simulator
{
public:
    static constexpr double kStatusGap = 0.06; // seconds after a status message, so it arrives on its own
    static constexpr double kStrayGap = 0.04;  // seconds between a stray reply and the real one
    static constexpr std::size_t kMaxSplitPieces = 4;
    static constexpr double kMaxSplitPause = 0.08; // seconds
    // The long reply: a first piece, then after a pause the rest, together more than 1024 bytes.
    static constexpr std::size_t kLongReplyFirstPiece = 700;
    static constexpr std::size_t kLongReplyBytes = 1100;
    static constexpr double kLongReplyGap = 0.3; // seconds
    static constexpr std::size_t kExchangeHistory = 64;

    explicit Simulator(double now, unsigned seed = 1);

    // The mount as it is now is the one a restart brings back.
    void keepStartState(double now);

    LineOutput receive(const char* data, std::size_t size, double now);
    void lineDropped();

    // One control line in, one reply line out (without the line end).
    std::string control(const std::string& line, double now, LineAction& action);
    std::string statusJson(double now);
    // A piece of the reply to that command is to go out at due; it went out at now.
    void pieceScheduled(std::uint64_t exchange, double due);
    void pieceWritten(std::uint64_t exchange, double due, double now);

    Mount mount;
    FaultSet faults;
    double replyDelay = 0; // seconds before each reply
    bool pace = false;
    std::size_t historySize = 32;
    double clockOrigin = 0; // the steady clock's reading, in seconds, at the simulator's time 0
    bool lineUp = true;
    std::string lineName;
    std::function<void(const std::string&)> log;
    // When set, replies come from a recorded trace instead of the mount; faults do not apply.
    std::unique_ptr<Replay> replay;

    std::uint64_t commandsReceived() const { return commandsReceived_; }
    std::uint64_t framingErrors() const { return framer_.framingErrors(); }
    std::uint64_t unknownCommands() const { return unknownCommands_; }
    const std::deque<std::string>& lastCommands() const { return lastCommands_; }

private:
    void record(const Frame& frame, double now);
    void planReply(const std::string& command, LineOutput& output, double now);
    // As just powered on: the start state, out of command mode until the mode-entry byte.
    void restart(double now);
    void forgetUnwrittenReplies();
    std::string withLineEnd(std::string reply) const;
    std::vector<Piece> splitRandomly(const std::string& bytes);
    std::string controlFault(const std::vector<std::string>& words);
    std::string controlSet(const std::vector<std::string>& words, double now);

    Framer framer_;
    std::mt19937 random_;
    Mount startMount_;
    bool commandMode_ = true; // started as a controller that the driver has put in command mode
    std::uint64_t restarts_ = 0;
    std::uint64_t commandsIgnored_ = 0;
    std::uint64_t commandsReceived_ = 0;
    std::uint64_t unknownCommands_ = 0;
    std::uint64_t errorReplies_ = 0;
    std::uint64_t repliesLost_ = 0;
    std::map<std::string, std::uint64_t> commandCounts_;
    std::deque<std::string> lastCommands_;
    std::deque<std::string> lastFramingErrors_;
    std::deque<ExchangeTiming> exchangeTimings_;
    int nextStatusByte_ = 0;
};

} // namespace vorksim

#endif
