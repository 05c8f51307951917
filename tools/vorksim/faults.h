#ifndef VORKSIM_FAULTS_H
#define VORKSIM_FAULTS_H

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vorksim
{

// Every fault the simulator can put on the line, in the order of kFaults.
enum class Fault
{
    Silent,
    SilentAfter,
    SilentFor,
    AbortPiece,
    Refuse,
    Malformed,
    LongReply,
    ZeroByte,
    Echo,
    CorruptByte,
    StatusBefore,
    StatusAfter,
    Unprompted,
    OtherReply,
    Stray,
    LateReply,
    StatusMessages,
    Split,
    Crlf,
    DropAfter,
    RestartAfter,
};

// What a fault's control command takes after the fault's name.
enum class FaultArguments
{
    OnOff,           // on|off
    CountOrOff,      // N|off
    Command,         // COMMAND [TIMES]
    CommandAndOther, // COMMAND OTHER [TIMES]: answered with the reply to OTHER
    CommandAndText,  // COMMAND TEXT [TIMES]
    CommandAndDelay, // COMMAND MS [TIMES]
    CountAndByte,    // N [BYTE]
};

struct FaultKind
{
    Fault fault;
    const char* control; // its name after "fault" on the control line; its option is "--" and this name
    const char* json;    // its member of "faults" in the status JSON
    FaultArguments arguments;
    const char* effect; // for the README
};

// In the order of Fault and of the status JSON; among the faults that take a command and shape its
// reply, the first that matches decides.
inline constexpr FaultKind kFaults[] = {
    {Fault::Silent, "silent", "silent", FaultArguments::OnOff, "answer nothing"},
    {Fault::SilentAfter, "silent-after", "silentAfter", FaultArguments::CountOrOff,
     "answer the next N commands, then nothing"},
    {Fault::SilentFor, "silent-for", "silentFor", FaultArguments::Command,
     "do not answer matching commands (they are executed)"},
    {Fault::AbortPiece, "abort-piece", "abortPiece", FaultArguments::Command,
     "answer matching commands with `0xA5 \"Aborted;\"` instead of executing them"},
    {Fault::Refuse, "refuse", "refuse", FaultArguments::Command,
     "answer matching commands with `Error: refused;` instead of executing them"},
    {Fault::Malformed, "malformed", "malformed", FaultArguments::Command,
     "reply `#ERR#;` to matching commands (they are executed)"},
    {Fault::LongReply, "long-reply", "longReply", FaultArguments::Command,
     "reply 1100 bytes to matching commands (they are executed): 700 `#`, then after 300 ms 399 `#` and `;`, so "
     "that a reader holding the first piece overflows a 1024-byte buffer with the second"},
    {Fault::ZeroByte, "zero-byte", "zeroByte", FaultArguments::Command,
     "the reply to matching commands with a zero byte after its first byte (`N\\0o;`; they are executed)"},
    {Fault::Echo, "echo", "echo", FaultArguments::Command,
     "the command's echo glued before its reply (`!CGra;05:00:00.0;`)"},
    {Fault::CorruptByte, "corrupt-byte", "corruptByte", FaultArguments::Command,
     "the middle byte of the reply replaced by 0xFF, line noise"},
    {Fault::StatusBefore, "status-before", "statusBefore", FaultArguments::Command,
     "a status message (`\\x9AStatus;`) glued before the reply, in one piece"},
    {Fault::StatusAfter, "status-after", "statusAfter", FaultArguments::Command,
     "a status message (`\\x9AStatus;`) glued after the reply, in one piece"},
    {Fault::Unprompted, "unprompted", "unprompted", FaultArguments::Command,
     "the text `VORK ready;`, which nothing asked for, on its own just before the reply"},
    {Fault::OtherReply, "other-reply", "otherReply", FaultArguments::CommandAndOther,
     "matching commands are executed but answered with the reply to the query OTHER (its \";\" may be left out)"},
    {Fault::Stray, "stray", "stray", FaultArguments::CommandAndText,
     "matching commands are executed; TEXT (one word, its \";\" may be left out, e.g. `0` or `Yes;`) goes out on "
     "its own, then after 40 ms the reply, as from a controller that lets a stray answer out just before the real "
     "one (status messages come between them)"},
    {Fault::LateReply, "late-reply", "lateReply", FaultArguments::CommandAndDelay,
     "answer matching commands MS later than usual (after the reply delay; they are executed at once, and the "
     "replies queued behind come later too, as from a controller that answers in order); MS is at most 60000"},
    {Fault::StatusMessages, "status-messages", "statusMessages", FaultArguments::CountAndByte,
     "before every reply send N status messages `<byte>Status;`, each followed by a 60 ms pause so that it "
     "arrives on its own; the first byte cycles through 0x9A, 0x9B, 0x9C, 0x9D, 0x9F, or is BYTE (0x80–0xFF, e.g. "
     "`0x9E`, shown as `statusByte`); N is 0 to 16, 0 switches them off"},
    {Fault::Split, "split", "split", FaultArguments::OnOff,
     "split every reply into 2 to 4 non-empty pieces at random points, with pauses of 10–80 ms between them"},
    {Fault::Crlf, "crlf", "crlf", FaultArguments::OnOff,
     "the two bytes CR LF after everything sent that ends in \";\": replies, status messages, stray and "
     "unprompted text, but not the 0x8F acknowledge (a reply with a status message glued to it gets one; a split "
     "reply is split with its CR LF)"},
    {Fault::DropAfter, "drop-after", "dropAfter", FaultArguments::CountOrOff,
     "drop the line once the reply to the Nth next command is written; with `--restore-after MS` it comes back "
     "after MS"},
    {Fault::RestartAfter, "restart-after", "restartAfter", FaultArguments::CountOrOff,
     "restart (as `restart`, without losing replies) right after the Nth next command; its reply still goes out"},
};

constexpr bool listedInOrder()
{
    for (std::size_t i = 0; i < std::size(kFaults); ++i)
        if (kFaults[i].fault != static_cast<Fault>(i))
            return false;
    return true;
}
static_assert(listedInOrder(), "kFaults lists every fault once, in the order of Fault");

const FaultKind& faultKind(Fault fault);
const FaultKind* findFault(const std::string& control);
// "COMMAND [TIMES]" and the like, as the control line takes them.
const char* controlArguments(FaultArguments arguments);
// What a fault's option takes: the control's arguments less the optional ones; none for on|off,
// which the option switches on.
const char* optionArguments(FaultArguments arguments);
int optionArgumentCount(FaultArguments arguments);
bool takesCommand(FaultArguments arguments);
// The control line that sets a fault, for example faultLine(Fault::LateReply, {"!CGra;", "1500", "1"}).
std::string faultLine(Fault fault, const std::vector<std::string>& arguments);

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

// The setting of one fault, in the members its arguments use.
struct FaultState
{
    bool on = false;              // on|off
    long countdown = -1;          // N|off: commands still let through; -1 for off
    std::vector<FaultRule> rules; // faults that take a command
    int count = 0;                // N [BYTE]: status messages before each reply
    int firstByte = 0;            // their first byte; 0 cycles through 0x9A-0x9D and 0x9F
};

class FaultSet
{
public:
    FaultState& operator[](Fault fault) { return states_[static_cast<std::size_t>(fault)]; }
    const FaultState& operator[](Fault fault) const { return states_[static_cast<std::size_t>(fault)]; }

    // The fault that shapes the reply of a command, using up the counts of the rule that decided it;
    // none when the command is answered as usual. For OtherReply, text is the command whose reply is
    // sent; for Stray, the stray reply.
    std::optional<Fault> decide(const std::string& command, std::string* text = nullptr);
    // The extra wait before the reply of a command that is answered, using up the rule that set it.
    double lateBy(const std::string& command);
    // Counts one command towards a countdown fault; true when it fires with this command.
    bool countDown(Fault fault);
    void clear() { *this = FaultSet{}; }

private:
    std::array<FaultState, std::size(kFaults)> states_;
};

} // namespace vorksim

#endif
