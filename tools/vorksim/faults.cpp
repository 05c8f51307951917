/*
 * Holds the simulator's fault logic: it looks faults up by name, builds their control lines and
 * decides which fault shapes the answer to a command. Descriptions come from kFaults, while the
 * changing state sits in FaultSet. Asking is not free of effect: decide, lateBy and countDown use
 * up counts, so calling one twice for the same command counts that command twice.
 */
#include "faults.h"

#include <algorithm>
#include <iterator>

#include "controller/catalogue.h"

namespace vorksim
{

const FaultKind& faultKind(Fault fault)
{
    // The index is valid because a static_assert in the header holds kFaults to the order of
    // Fault.
    return kFaults[static_cast<std::size_t>(fault)];
}

const FaultKind* findFault(const std::string& control)
{
    const auto kind = std::find_if(std::begin(kFaults), std::end(kFaults),
                                   [&](const FaultKind& known) { return control == known.control; });
    return kind == std::end(kFaults) ? nullptr : kind;
}

const char* controlArguments(FaultArguments arguments)
{
    switch (arguments)
    {
    case FaultArguments::OnOff:
        return "on|off";
    case FaultArguments::CountOrOff:
        return "N|off";
    case FaultArguments::Command:
        return "COMMAND [TIMES]";
    case FaultArguments::CommandAndOther:
        return "COMMAND OTHER [TIMES]";
    case FaultArguments::CommandAndText:
        return "COMMAND TEXT [TIMES]";
    case FaultArguments::CommandAndDelay:
        return "COMMAND MS [TIMES]";
    case FaultArguments::CountAndByte:
        return "N [BYTE]";
    }
    return "";
}

const char* optionArguments(FaultArguments arguments)
{
    switch (arguments)
    {
    case FaultArguments::OnOff:
        return "";
    case FaultArguments::CountOrOff:
    case FaultArguments::CountAndByte:
        return "N";
    case FaultArguments::Command:
        return "COMMAND";
    case FaultArguments::CommandAndOther:
        return "COMMAND OTHER";
    case FaultArguments::CommandAndText:
        return "COMMAND TEXT";
    case FaultArguments::CommandAndDelay:
        return "COMMAND MS";
    }
    return "";
}

int optionArgumentCount(FaultArguments arguments)
{
    const std::string text = optionArguments(arguments);
    // Words are counted by the single spaces between them: "COMMAND OTHER" has one space and gives
    // 2.
    return text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), ' '));
}

bool takesCommand(FaultArguments arguments)
{
    return arguments == FaultArguments::Command || arguments == FaultArguments::CommandAndOther ||
           arguments == FaultArguments::CommandAndText || arguments == FaultArguments::CommandAndDelay;
}

std::string faultLine(Fault fault, const std::vector<std::string>& arguments)
{
    // LateReply with "!CGra;", "1500" and "1" becomes "fault late-reply !CGra; 1500 1".
    std::string line = std::string("fault ") + faultKind(fault).control;
    for (const std::string& argument : arguments)
        line += " " + argument;
    return line;
}

bool FaultRule::matches(const std::string& command) const
{
    if (pattern == "B1" || pattern == "0xB1")
        return command.size() == 1 && command[0] == kModeEntryByte;
    if (!pattern.empty() && pattern.back() == ';')
        return command == pattern;
    // "!CG" matches "!CGra;", an empty pattern matches every command, and a command shorter than
    // the pattern does not match.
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
        // A count of 1 drops to 0 and removes the rule; -1 is never reduced. Erasing invalidates
        // the iterator, so delay and text are copied first and the function returns at once.
        if (rule->remaining > 0 && --rule->remaining == 0)
            rules.erase(rule);
        return true;
    }
    return false;
}

} // namespace

std::optional<Fault> FaultSet::decide(const std::string& command, std::string* text)
{
    long& silentAfter = (*this)[Fault::SilentAfter].countdown;
    // The value before counting decides. From 2, two commands are let through, and the third finds
    // 0 and is silenced, as are those after it. Commands swallowed by Silent are counted as well.
    const bool silencedByCount = silentAfter == 0;
    if (silentAfter > 0)
        --silentAfter;
    if ((*this)[Fault::Silent].on)
        return Fault::Silent;
    if (silencedByCount)
        return Fault::SilentAfter;
    // Table order settles which fault wins, and rules of later faults keep their counts. Delay
    // rules are left to lateBy, which would otherwise find them already used up.
    for (const FaultKind& kind : kFaults)
        if (takesCommand(kind.arguments) && kind.arguments != FaultArguments::CommandAndDelay &&
            applies((*this)[kind.fault].rules, command, nullptr, text))
            return kind.fault;
    return std::nullopt;
}

double FaultSet::lateBy(const std::string& command)
{
    double delay = 0;
    applies((*this)[Fault::LateReply].rules, command, &delay);
    return delay;
}

bool FaultSet::countDown(Fault fault)
{
    long& countdown = (*this)[fault].countdown;
    // From 3, the first two calls leave 2 and 1 and return false; the third reaches 0 and fires.
    // Setting -1 then switches the fault off, so it fires once.
    if (countdown < 0 || --countdown > 0)
        return false;
    countdown = -1;
    return true;
}

} // namespace vorksim
