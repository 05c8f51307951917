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

    bool matches(const std::string& command) const;
};

// What happens to the reply of one command.
enum class Fate
{
    Answer,
    Silent,     // executed, the reply is lost
    AbortPiece, // refused with a piece beginning with 0xA5, not executed
    Malformed,  // executed, the reply is garbled
    LongReply,  // executed, the reply is longer than the driver's receive buffer
    ZeroByte,   // executed, the reply carries a zero byte after its first byte
};

struct FaultSet
{
    bool silent = false;
    long silentAfter = -1; // commands still answered before silence; -1 for off
    std::vector<FaultRule> silentFor;
    std::vector<FaultRule> abortPiece;
    std::vector<FaultRule> malformed;
    std::vector<FaultRule> longReply;
    std::vector<FaultRule> zeroByte;
    std::vector<FaultRule> lateReply;
    int statusMessages = 0; // status messages before each reply
    int statusByte = 0;     // first byte of the status messages; 0 cycles through 0x9A-0x9D and 0x9F
    bool split = false;
    long dropAfter = -1; // commands still served before the line drops; -1 for off

    // Decides the fate of a command and uses up the counts of the rule that decided it.
    Fate decide(const std::string& command);
    // The extra wait before the reply of a command that is answered, using up the rule that set it.
    double lateBy(const std::string& command);
    void clear() { *this = FaultSet{}; }
};

} // namespace vorksim

#endif
