/*
 * Turns a recorded trace into canned replies. load() reads the trace line by line, files each
 * exchange under the bytes of its command and gathers the replies that follow, with their pauses,
 * until the next command. answer() then looks a command up by its exact bytes and uses the
 * recorded exchanges up as it goes, so its result depends on the calls before it.
 */
#include "replay.h"

#include <algorithm>
#include <cstdio>

#include "simulator.h"
#include "sky.h"

namespace vorksim
{

namespace
{
// "2026-12-24 13:05:07.250 -> !AGas;": the time in seconds, the direction and the text.
bool parseTraceLine(const std::string& line, double& seconds, std::string& direction, std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
    double second = 0;
    // For "2026-12-24 13:05:07.250 -> !AGas;" consumed is 24, the index of the arrow, so the text
    // starts at 27. The %n adds nothing to the count of 6.
    if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%lf %n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        line.size() < static_cast<std::size_t>(consumed) + 2)
        return false;
    direction = line.substr(static_cast<std::size_t>(consumed), 2);
    if (direction != "->" && direction != "<-")
        return false;
    const std::size_t textStart = static_cast<std::size_t>(consumed) + 3;
    text = textStart <= line.size() ? line.substr(textStart) : "";
    seconds = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    return true;
}
} // namespace

bool traceBytes(const std::string& text, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // A '<' opens an escape wherever it stands: "<9A>" becomes the one byte 0x9A.
        if (text[i] != '<')
        {
            bytes += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 3 >= text.size() || text[i + 3] != '>' ||
            std::sscanf(text.substr(i + 1, 2).c_str(), "%2x", &value) != 1)
            return false;
        bytes += static_cast<char>(value);
        i += 3;
    }
    return true;
}

bool Replay::load(std::istream& trace, std::string& error)
{
    std::string line, direction, text, bytes;
    std::vector<Piece>* current = nullptr;
    double lastTime = 0;
    for (int number = 1; std::getline(trace, line); ++number)
    {
        double time = 0;
        // Log lines and notes in between belong to no exchange.
        if (!parseTraceLine(line, time, direction, text))
            continue;
        if (!traceBytes(text, bytes))
        {
            error = "line " + std::to_string(number) + ": a byte written as <XX> is cut off: " + line;
            return false;
        }
        // Measured from the trace entry before, whichever its direction. A clock set back gives 0
        // instead of a negative pause.
        const double pause = std::clamp(time - lastTime, 0.0, kLongestPause);
        lastTime = time;
        if (direction == "->")
        {
            // A command with no reply recorded keeps this empty list, and answer() then gives
            // silence for it.
            recorded_[bytes].push_back({});
            current = &recorded_[bytes].back();
            ++exchanges_;
        }
        else if (current && !bytes.empty())
            current->push_back(Piece{bytes, pause});
    }
    if (exchanges_ == 0)
    {
        error = "no command written to the line in it (lines such as \"2026-12-24 13:05:07.250 -> !AGas;\")";
        return false;
    }
    return true;
}

std::vector<Piece> Replay::answer(const std::string& command)
{
    const auto found = recorded_.find(command);
    if (found == recorded_.end())
        return {};
    std::deque<std::vector<Piece>>& replies = found->second;
    std::vector<Piece> pieces = replies.front();
    if (replies.size() > 1)
        replies.pop_front();
    return pieces;
}

} // namespace vorksim
