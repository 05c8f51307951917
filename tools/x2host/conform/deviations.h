#ifndef X2HOST_CONFORM_DEVIATIONS_H
#define X2HOST_CONFORM_DEVIATIONS_H

#include <istream>
#include <string>
#include <vector>

// What a plug-in does on purpose where a check would fail: read from a file of lines
// "check name: reason" (blank lines and lines starting with # are skipped).
class Deviations
{
public:
    bool load(const std::string& path, std::string& error);
    bool read(std::istream& in, const std::string& source, std::string& error);

    // The reason declared for the check, or null; a check asked for counts as applied.
    const std::string* reasonFor(const std::string& check);
    std::size_t size() const { return entries.size(); }
    std::vector<std::string> unapplied() const;

private:
    struct Entry
    {
        std::string check;
        std::string reason;
        bool applied = false;
    };
    std::vector<Entry> entries;
};

#endif
