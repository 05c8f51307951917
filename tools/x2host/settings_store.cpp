/*
 * Keeps an INI file as a map of sections to key and value strings, read once by the constructor
 * and written out whole on each save. Typed reads convert text from the map and fall back to the
 * caller's default; typed writes turn the value into text and go through store(), which saves and
 * takes the change back if saving fails. A parse error kept by load() makes every later save()
 * refuse. changedSince() lists the differences from a copy of contents(), and restore() takes such
 * a list to undo them.
 */
#include "settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "controller/bounded_copy.h"

namespace
{
// Nonzero result of the write methods; 0 means the file was written.
constexpr int writeFailed = 1;

// load() reads line by line, so a value must stay on one line. Doubling the backslash keeps a
// typed backslash and "n" apart from a real line break when unescape() reads them back.
std::string escape(const std::string& value)
{
    std::string out;
    for (char c : value)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses escape(). An unknown escape or a lone backslash at the end returns false, and value
// then holds only the part decoded so far.
bool unescape(const std::string& text, std::string& value)
{
    value.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            value += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        if (text[i] == '\\')
            value += '\\';
        else if (text[i] == 'n')
            value += '\n';
        else if (text[i] == 'r')
            value += '\r';
        else
            return false;
    }
    return true;
}

// These characters would change how load() splits the line: key "a=b" with value "1" would be
// written as "a=b=1" and come back as key "a" with value "b=1".
bool validName(const char* name)
{
    return name && *name && !std::strpbrk(name, "[]=\n\r");
}

void makeParentFolders(const std::string& path)
{
    // The search starts at 1 so that the leading slash of an absolute path is no folder:
    // "/a/b/c.ini" makes "/a", then "/a/b". The result of mkdir is ignored because it also fails
    // for a folder that exists; a folder that is really lacking shows when the temporary file is
    // opened.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}
} // namespace

SettingsStore::SettingsStore(std::string path) : filePath(std::move(path))
{
    load();
}

void SettingsStore::load()
{
    std::ifstream in(filePath);
    // An absent file is no error: the map stays empty and the first write creates the file.
    if (!in)
        return;
    std::string line;
    std::string section;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // getline leaves the carriage return of a CRLF file. One that belongs to a value was
        // escaped, so it is not lost here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            const std::size_t close = line.find(']');
            // Refuses a missing bracket, text after the bracket, and "[]", where the closing
            // bracket is at index 1.
            if (close == std::string::npos || close + 1 != line.size() || close == 1)
            {
                error = filePath + ":" + std::to_string(number) + ": bad section line";
                return;
            }
            section = line.substr(1, close - 1);
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string value;
        // The first equals sign splits the line, so a value may hold more of them; spaces around
        // it are kept.
        if (section.empty() || equals == std::string::npos || equals == 0 || !unescape(line.substr(equals + 1), value))
        {
            error = filePath + ":" + std::to_string(number) + ": expected key=value inside a [section]";
            return;
        }
        // A repeated section is merged and a repeated key takes the last value.
        sections[section][line.substr(0, equals)] = value;
    }
}

bool SettingsStore::save()
{
    // After a parse error the map holds only what came before the bad line, so saving it would
    // lose the rest of the file.
    if (!error.empty())
    {
        writeError = "not overwriting " + filePath + " (" + error + ")";
        return false;
    }
    makeParentFolders(filePath);
    const std::string temporary = filePath + ".tmp";
    {
        // The file is written beside the target and renamed over it, so a failed write leaves the
        // old file whole. The block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::trunc);
        // Comment and blank lines were not kept by load(), so a save drops them; sections and keys
        // come out in the map's sorted order.
        for (const auto& [section, entries] : sections)
        {
            out << '[' << section << "]\n";
            for (const auto& [key, value] : entries)
                out << key << '=' << escape(value) << '\n';
            out << '\n';
        }
        if (!out.flush())
        {
            writeError = "cannot write " + temporary + ": " + std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), filePath.c_str()) != 0)
    {
        writeError = "cannot replace " + filePath + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    writeError.clear();
    return true;
}

bool SettingsStore::lookup(const std::string& section, const std::string& key, std::string& value) const
{
    const auto found = sections.find(section);
    if (found == sections.end())
        return false;
    const auto entry = found->second.find(key);
    if (entry == found->second.end())
        return false;
    value = entry->second;
    return true;
}

std::vector<SettingsStore::Entry> SettingsStore::changedSince(const Sections& earlier) const
{
    std::vector<Entry> changed;
    auto valueIn = [](const Sections& contents, const std::string& section, const std::string& key)
    {
        const auto found = contents.find(section);
        std::optional<std::string> value;
        if (found != contents.end() && found->second.count(key))
            value = found->second.at(key);
        return value;
    };
    for (const auto& [section, entries] : sections)
        for (const auto& [key, value] : entries)
            if (valueIn(earlier, section, key) != value)
                changed.push_back({section, key, valueIn(earlier, section, key)});
    // The first pass finds new and changed keys; this one adds those that have since been removed.
    for (const auto& [section, entries] : earlier)
        for (const auto& [key, value] : entries)
            if (!valueIn(sections, section, key))
                changed.push_back({section, key, value});
    return changed;
}

bool SettingsStore::restore(const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
    {
        // The count comes first because operator[] would create the section. A section that loses
        // its last key is erased too, so no bare header is written.
        if (entry.value)
            sections[entry.section][entry.key] = *entry.value;
        else if (sections.count(entry.section) && sections[entry.section].erase(entry.key) &&
                 sections[entry.section].empty())
            sections.erase(entry.section);
    }
    return save();
}

int SettingsStore::store(const char* section, const char* key, const std::string& value)
{
    if (!validName(section) || !validName(key))
    {
        writeError = "section and key names must be non-empty and hold none of []= or line breaks";
        return writeFailed;
    }
    std::string previous;
    const bool hadPrevious = lookup(section, key, previous);
    sections[section][key] = value;
    if (save())
        return 0;
    // Saving failed, so the key goes back to its earlier state in memory as well.
    if (hadPrevious)
        sections[section][key] = previous;
    else
        sections[section].erase(key);
    return writeFailed;
}

int SettingsStore::readInt(const char* szParentKey, const char* szChildKey, const int& nDefault)
{
    std::string text;
    if (!szParentKey || !szChildKey || !lookup(szParentKey, szChildKey, text))
        return nDefault;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Rejects text with no digits, trailing text such as "12x", and numbers outside int, which a
    // 64-bit long would still hold.
    if (end == text.c_str() || *end || errno || value < INT32_MIN || value > INT32_MAX)
        return nDefault;
    return static_cast<int>(value);
}

int SettingsStore::writeInt(const char* szParentKey, const char* szChildKey, const int& nValue)
{
    return store(szParentKey, szChildKey, std::to_string(nValue));
}

double SettingsStore::readDouble(const char* szParentKey, const char* szChildKey, const double& dDefault)
{
    std::string text;
    if (!szParentKey || !szChildKey || !lookup(szParentKey, szChildKey, text))
        return dDefault;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() || *end ? dDefault : value;
}

int SettingsStore::writeDouble(const char* szParentKey, const char* szChildKey, const double& dValue)
{
    std::ostringstream text;
    // 17 significant digits bring back the same double: 0.1 is stored as 0.10000000000000001.
    text.precision(17);
    text << dValue;
    return store(szParentKey, szChildKey, text.str());
}

void SettingsStore::readString(const char* szParentKey, const char* szChildKey, const char* szDefault, char* szResult,
                               int nMaxSizeOfResultIn)
{
    if (!szResult || nMaxSizeOfResultIn <= 0)
        return;
    // The default may be the result buffer itself.
    std::string value = szDefault ? szDefault : "";
    // lookup() leaves value alone when the key is absent, so the default stands.
    if (szParentKey && szChildKey)
        lookup(szParentKey, szChildKey, value);
    copyBounded(value, szResult, nMaxSizeOfResultIn);
}

int SettingsStore::writeString(const char* szParentKey, const char* szChildKey, const char* szValue)
{
    return store(szParentKey, szChildKey, szValue ? szValue : "");
}
