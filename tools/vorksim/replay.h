#ifndef VORKSIM_REPLAY_H
#define VORKSIM_REPLAY_H

#include <deque>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace vorksim
{

struct Piece;

// Answers from a trace of the line that x2host (--trace, --trace-file or doctor) or the plug-in wrote: each
// command gets the replies recorded for that command text, in the order recorded, the last one
// again once they are used up; a command never recorded gets no reply.
class Replay
{
public:
    static constexpr double kLongestPause = 3.0; // seconds; a longer gap in the trace is shortened to this

    // False, with the reason, when the text holds no command written to the line.
    bool load(std::istream& trace, std::string& error);
    // The pieces to write for a command received, with the pauses recorded before each.
    std::vector<Piece> answer(const std::string& command);
    bool knows(const std::string& command) const { return recorded_.count(command) > 0; }
    std::size_t exchanges() const { return exchanges_; }

private:
    std::map<std::string, std::deque<std::vector<Piece>>> recorded_;
    std::size_t exchanges_ = 0;
};

// The bytes of a trace text: printable characters as they are, <XX> as the byte XX.
bool traceBytes(const std::string& text, std::string& bytes);

} // namespace vorksim

#endif
