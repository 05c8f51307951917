/*
 * Cuts a byte stream into command frames with a small state machine whose state lasts from one
 * feed call to the next, so a command may arrive split at any byte. feed gathers bytes in pending_
 * and passes each finished run to emit, which counts errors, stores the frame and goes back to
 * Idle. isWellFormed decides whether a run ended by ';' is a command or malformed.
 */
#include "framing.h"

#include <cstdio>

namespace vorksim
{

namespace
{

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool Framer::isWellFormed(const std::string& command)
{
    if (command.size() == 1 && command[0] == kModeEntryByte)
        return true;
    if (command.size() < 3 || command.front() != '!' || command.back() != ';' || !isLetter(command[1]))
        return false;
    for (std::size_t i = 2; i + 1 < command.size(); ++i)
    {
        auto c = static_cast<unsigned char>(command[i]);
        if (c < 0x20 || c > 0x7E || c == '!' || c == ';')
            return false;
    }
    return true;
}

void Framer::emit(Frame::Kind kind, std::vector<Frame>& frames)
{
    if (kind != Frame::Kind::Command)
        ++framingErrors_;
    frames.push_back(Frame{kind, pending_});
    pending_.clear();
    state_ = State::Idle;
}

std::vector<Frame> Framer::feed(const char* data, std::size_t size)
{
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < size; ++i)
    {
        auto c = static_cast<unsigned char>(data[i]);
        bool startsCommand = c == '!' || data[i] == kModeEntryByte;
        // For "!AB!CD;" the second '!' closes "!AB" as a Fragment, which is one framing error, and
        // "!CD;" then comes out as a Command.
        if (startsCommand && state_ != State::Idle)
            emit(Frame::Kind::Fragment, frames);
        if (data[i] == kModeEntryByte)
        {
            pending_ = static_cast<char>(c);
            emit(Frame::Kind::Command, frames);
            continue;
        }
        if (state_ == State::Idle)
            state_ = c == '!' ? State::InCommand : State::InGarbage;
        // Too long to be a command: it becomes one stray run that ends at the next command start.
        if (state_ == State::InCommand && pending_.size() >= kMaxCommandLength)
            state_ = State::InGarbage;
        // Bytes past the limit are dropped, so the frame of an overlong run holds only its first
        // 256 bytes.
        if (pending_.size() < kMaxCommandLength)
            pending_ += static_cast<char>(c);
        if (state_ == State::InCommand && c == ';')
            emit(isWellFormed(pending_) ? Frame::Kind::Command : Frame::Kind::Malformed, frames);
    }
    return frames;
}

std::vector<Frame> Framer::reset()
{
    std::vector<Frame> frames;
    if (state_ != State::Idle)
        emit(Frame::Kind::Fragment, frames);
    return frames;
}

std::string printable(const std::string& bytes)
{
    std::string text;
    for (char ch : bytes)
    {
        auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped too, so a literal "\x41" in the input cannot be mistaken for an
        // escaped byte.
        if (c >= 0x20 && c <= 0x7E && c != '\\')
            text += ch;
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

} // namespace vorksim
