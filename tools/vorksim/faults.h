#ifndef VORKSIM_FAULTS_H
#define VORKSIM_FAULTS_H

#include <string>
#include <vector>

namespace vorksim
{

// A command pattern of a fault: an exact command when it ends in ";", otherwise
// a prefix of commands; "B1" or "0xB1" stands for the mode-entry byte.
struct FaultRule
{
    std::string pattern;
    long remaining = -1; // times it still applies; -1 for always
    double delay = 0;    // seconds, for a late reply
    std::string text;    // the command whose reply is sent instead, or the stray reply

    bool matches(const std::string& command) const;
};

// What happens to the reply of one command.
enum class Fate
{
    Answer,
    Silent,       // executed, the reply is lost
    AbortPiece,   // refused with a piece beginning with 0xA5, not executed
    Refused,      // refused with an error reply, not executed
    Malformed,    // executed, the reply is garbled
    LongReply,    // executed, the reply is longer than the driver's receive buffer
    ZeroByte,     // executed, the reply carries a zero byte after its first byte
    Echo,         // executed, the command's echo comes glued before the reply
    Corrupted,    // executed, a byte in the middle of the reply is line noise (0xFF)
    StatusBefore, // executed, a status message comes glued before the reply, in one piece
    StatusAfter,  // executed, a status message comes glued behind the reply, in one piece
    Unprompted,   // executed, a text nobody asked for comes on its own just before the reply
    OtherReply,   // executed, but answered with the reply to another command instead
    Stray,        // executed, a chosen reply comes on its own shortly before the real one
};

struct FaultSet
{
    bool silent = false;
    long silentAfter = -1; // commands still answered before silence; -1 for off
    std::vector<FaultRule> silentFor;
    std::vector<FaultRule> abortPiece;
    std::vector<FaultRule> refuse;
    std::vector<FaultRule> malformed;
    std::vector<FaultRule> longReply;
    std::vector<FaultRule> zeroByte;
    std::vector<FaultRule> echo;
    std::vector<FaultRule> corrupted;
    std::vector<FaultRule> statusBefore;
    std::vector<FaultRule> statusAfter;
    std::vector<FaultRule> unprompted;
    std::vector<FaultRule> otherReply;
    std::vector<FaultRule> stray;
    std::vector<FaultRule> lateReply;
    int statusMessages = 0; // status messages before each reply
    int statusByte = 0;     // first byte of the status messages; 0 cycles through 0x9A-0x9D and 0x9F
    bool split = false;
    bool crlf = false;      // every reply ending in ";" is followed by CR LF
    long dropAfter = -1;    // commands still served before the line drops; -1 for off
    long restartAfter = -1; // commands still answered before the controller restarts; -1 for off

    // Decides the fate of a command and uses up the counts of the rule that decided it.
    // For OtherReply, text is the command whose reply is sent; for Stray, the stray reply.
    Fate decide(const std::string& command, std::string* text = nullptr);
    // The extra wait before the reply of a command that is answered, using up the rule that set it.
    double lateBy(const std::string& command);
    void clear() { *this = FaultSet{}; }
};

} // namespace vorksim

#endif
