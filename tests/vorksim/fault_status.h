/*
 * Picks the members of the "faults" object out of the status text by scanning, without a JSON
 * parser; a status without that object gives an empty map.
 */
#ifndef TESTS_VORKSIM_FAULT_STATUS_H
#define TESTS_VORKSIM_FAULT_STATUS_H

#include <map>
#include <string>

// The members of the status JSON's "faults" object, each with its value's text.
inline std::map<std::string, std::string> faultMembers(const std::string& status)
{
    const std::string marker = "\"faults\":{";
    std::map<std::string, std::string> members;
    std::size_t at = status.find(marker);
    if (at == std::string::npos)
        return members;
    at += marker.size();
    while (at < status.size() && status[at] == '"')
    {
        const std::size_t nameEnd = status.find('"', at + 1);
        const std::string name = status.substr(at + 1, nameEnd - at - 1);
        // Skips the closing quote and the colon.
        std::size_t end = nameEnd + 2;
        // Commas inside brackets do not end a value: in "x":[1,2],"y":0 the first value is [1,2].
        for (int depth = 0; end < status.size() && (depth > 0 || (status[end] != ',' && status[end] != '}')); ++end)
            depth += status[end] == '[' || status[end] == '{' ? 1 : status[end] == ']' || status[end] == '}' ? -1 : 0;
        members[name] = status.substr(nameEnd + 2, end - nameEnd - 2);
        at = end + 1;
    }
    return members;
}

#endif
