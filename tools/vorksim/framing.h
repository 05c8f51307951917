#ifndef VORKSIM_FRAMING_H
#define VORKSIM_FRAMING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "controller/catalogue.h"

namespace vorksim
{

// What the framer cut from the byte stream.
struct Frame
{
    enum class Kind
    {
        Command,   // "!" + letters + optional argument + ";", or the mode-entry byte
        Malformed, // ended in ";" but is not of the command form
        Fragment,  // bytes that never became a command: cut off by the next command, stray or too long
    };
    Kind kind;
    std::string bytes;
};

// Splits the controller's input into commands. Everything that is not a whole,
// well-formed command counts as one framing error, so two commands whose bytes
// got mixed on the line show up here.
class Framer
{
public:
    static constexpr std::size_t kMaxCommandLength = 256;

    std::vector<Frame> feed(const char* data, std::size_t size);
    // The line went away: a command in progress can no longer complete.
    std::vector<Frame> reset();

    std::uint64_t framingErrors() const { return framingErrors_; }
    std::size_t pendingBytes() const { return pending_.size(); }

    static bool isWellFormed(const std::string& command);

private:
    void emit(Frame::Kind kind, std::vector<Frame>& frames);

    enum class State
    {
        Idle,
        InCommand,
        InGarbage,
    };
    State state_ = State::Idle;
    std::string pending_;
    std::uint64_t framingErrors_ = 0;
};

// A printable form of raw bytes for logs and state: other bytes as "\xNN".
std::string printable(const std::string& bytes);

} // namespace vorksim

#endif
