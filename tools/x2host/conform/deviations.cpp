/*
 * Turns lines of "check name: reason" into a list and answers questions about it by check name.
 * Loading only opens the file; the parsing works on any stream and stops at the first bad line
 * with an error that gives source and line number. Each lookup that finds an entry marks it, so
 * the list of unapplied names means something only after the checks have run.
 */
#include "conform/deviations.h"

#include <fstream>

namespace
{
// The carriage return is trimmed too, since getline leaves it on lines that end in CR LF.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}
} // namespace

bool Deviations::load(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read the deviations file " + path;
        return false;
    }
    return read(file, path, error);
}

bool Deviations::read(std::istream& in, const std::string& source, std::string& error)
{
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        // The first colon splits the line, so a reason may hold colons but a check name cannot:
        // "a: b: c" gives check "a" and reason "b: c".
        const std::size_t colon = content.find(':');
        const std::string where = source + ":" + std::to_string(number) + ": ";
        if (colon == std::string::npos)
        {
            error = where + "expected \"check name: reason\"";
            return false;
        }
        Entry entry{trimmed(content.substr(0, colon)), trimmed(content.substr(colon + 1))};
        if (entry.check.empty() || entry.reason.empty())
        {
            error = where + (entry.check.empty() ? "no check name" : "no reason for \"" + entry.check + "\"");
            return false;
        }
        // Entries are not cleared between reads, so a duplicate from an earlier read is refused as
        // well.
        for (const Entry& earlier : entries)
            if (earlier.check == entry.check)
            {
                error = where + "\"" + entry.check + "\" is declared twice";
                return false;
            }
        entries.push_back(std::move(entry));
    }
    // getline ends the loop at the end of the input and on a read error alike; only bad() tells
    // the two apart.
    if (in.bad())
    {
        error = "cannot read the deviations file " + source;
        return false;
    }
    return true;
}

const std::string* Deviations::reasonFor(const std::string& check)
{
    for (Entry& entry : entries)
        if (entry.check == check)
        {
            entry.applied = true;
            // Points into the vector, so a later read that adds entries can leave it dangling.
            return &entry.reason;
        }
    return nullptr;
}

std::vector<std::string> Deviations::unapplied() const
{
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        if (!entry.applied)
            names.push_back(entry.check);
    return names;
}
