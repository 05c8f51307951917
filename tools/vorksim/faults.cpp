#include "faults.h"

#include "framing.h"

namespace vorksim
{

bool FaultRule::matches(const std::string& command) const
{
    if (pattern == "B1" || pattern == "0xB1")
        return command.size() == 1 && static_cast<unsigned char>(command[0]) == kModeEntryByte;
    if (!pattern.empty() && pattern.back() == ';')
        return command == pattern;
    return command.compare(0, pattern.size(), pattern) == 0;
}

namespace
{

// Uses up the count of the first matching rule; its delay goes to delay, its text to text.
bool applies(std::vector<FaultRule>& rules, const std::string& command, double* delay = nullptr,
             std::string* text = nullptr)
{
    for (auto rule = rules.begin(); rule != rules.end(); ++rule)
    {
        if (!rule->matches(command))
            continue;
        if (delay)
            *delay = rule->delay;
        if (text)
            *text = rule->text;
        if (rule->remaining > 0 && --rule->remaining == 0)
            rules.erase(rule);
        return true;
    }
    return false;
}

} // namespace

Fate FaultSet::decide(const std::string& command, std::string* text)
{
    bool silencedByCount = silentAfter == 0;
    if (silentAfter > 0)
        --silentAfter;
    if (silent || silencedByCount || applies(silentFor, command))
        return Fate::Silent;
    if (applies(abortPiece, command))
        return Fate::AbortPiece;
    if (applies(refuse, command))
        return Fate::Refused;
    if (applies(malformed, command))
        return Fate::Malformed;
    if (applies(longReply, command))
        return Fate::LongReply;
    if (applies(zeroByte, command))
        return Fate::ZeroByte;
    if (applies(echo, command))
        return Fate::Echo;
    if (applies(corrupted, command))
        return Fate::Corrupted;
    if (applies(statusBefore, command))
        return Fate::StatusBefore;
    if (applies(statusAfter, command))
        return Fate::StatusAfter;
    if (applies(unprompted, command))
        return Fate::Unprompted;
    if (applies(otherReply, command, nullptr, text))
        return Fate::OtherReply;
    if (applies(stray, command, nullptr, text))
        return Fate::Stray;
    return Fate::Answer;
}

double FaultSet::lateBy(const std::string& command)
{
    double delay = 0;
    applies(lateReply, command, &delay);
    return delay;
}

} // namespace vorksim
