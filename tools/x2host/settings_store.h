#ifndef X2HOST_SETTINGS_STORE_H
#define X2HOST_SETTINGS_STORE_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "licensedinterfaces/basiciniutilinterface.h"

// An INI file, written back after every change. A file that does not parse is never
// overwritten: writes then fail and the file keeps what it had.
class SettingsStore : public BasicIniUtilInterface
{
public:
    explicit SettingsStore(std::string path);

    int readInt(const char* szParentKey, const char* szChildKey, const int& nDefault) override;
    int writeInt(const char* szParentKey, const char* szChildKey, const int& nValue) override;
    double readDouble(const char* szParentKey, const char* szChildKey, const double& dDefault) override;
    int writeDouble(const char* szParentKey, const char* szChildKey, const double& dValue) override;
    void readString(const char* szParentKey, const char* szChildKey, const char* szDefault, char* szResult,
                    int nMaxSizeOfResultIn) override;
    int writeString(const char* szParentKey, const char* szChildKey, const char* szValue) override;

    bool lookup(const std::string& section, const std::string& key, std::string& value) const;

    using Sections = std::map<std::string, std::map<std::string, std::string>>;
    // A setting as it was; no value when the key was absent.
    struct Entry
    {
        std::string section;
        std::string key;
        std::optional<std::string> value;
    };
    const Sections& contents() const { return sections; }
    // The keys whose values differ from an earlier copy of the contents, each with its earlier value.
    std::vector<Entry> changedSince(const Sections& earlier) const;
    // Puts the entries back as they were (an absent one is removed) and writes the file.
    bool restore(const std::vector<Entry>& entries);
    const std::string& path() const { return filePath; }
    // Empty when the file was read (or is absent) without trouble.
    const std::string& loadError() const { return error; }
    const std::string& lastWriteError() const { return writeError; }

private:
    void load();
    int store(const char* section, const char* key, const std::string& value);
    bool save();

    std::string filePath;
    Sections sections;
    std::string error;
    std::string writeError;
};

#endif
