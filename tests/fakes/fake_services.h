/*
 * In-memory doubles for the services a host hands to the driver, so that a test can set up what
 * the driver will read and look afterwards at what it did. The settings store shares its maps
 * between the test's accessors and the host interface, but just the interface calls enter its call
 * log. The logger, the string and the sleeper collect what they are given, while the tick count
 * replays a preset number. A null text is taken as an empty one throughout, and nothing here
 * locks, so a test that reads while another thread calls must arrange the order itself.
 */
#ifndef VORK_TESTS_FAKES_FAKE_SERVICES_H
#define VORK_TESTS_FAKES_FAKE_SERVICES_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "licensedinterfaces/basiciniutilinterface.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/sleeperinterface.h"
#include "licensedinterfaces/tickcountinterface.h"

#include "controller/bounded_copy.h"
#include "fakes/deletion_log.h"

// The host's settings store, kept in memory.
class FakeSettingsStore : public BasicIniUtilInterface, public RecordsDeletion
{
public:
    bool hasString(const std::string& section, const std::string& key) const
    {
        return strings.count({section, key}) != 0;
    }
    // A missing key gives the same empty text as a key stored empty; hasString tells the two
    // apart.
    std::string storedString(const std::string& section, const std::string& key) const
    {
        const auto found = strings.find({section, key});
        return found == strings.end() ? std::string() : found->second;
    }
    void storeString(const std::string& section, const std::string& key, const std::string& value)
    {
        strings[{section, key}] = value;
    }
    void storeInt(const std::string& section, const std::string& key, int value) { ints[{section, key}] = value; }
    int storedInt(const std::string& section, const std::string& key, int fallback) const
    {
        const auto found = ints.find({section, key});
        return found == ints.end() ? fallback : found->second;
    }
    const std::vector<std::string>& calls() const { return callLog; }
    // Forgets the calls but keeps the stored values, so a test can prepare settings through the
    // interface and then watch one action.
    void clearCalls() { callLog.clear(); }

    // The call is logged before the lookup, so a read that falls back to the default shows up too:
    // keys "A" and "B" give "readInt A B".
    int readInt(const char* szParentKey, const char* szChildKey, const int& nDefault) override
    {
        callLog.push_back("readInt " + keyText(szParentKey, szChildKey));
        const auto found = ints.find({textOf(szParentKey), textOf(szChildKey)});
        return found == ints.end() ? nDefault : found->second;
    }
    // The log entry carries the keys without the value, unlike that of writeString; the value
    // itself is read back through storedInt.
    int writeInt(const char* szParentKey, const char* szChildKey, const int& nValue) override
    {
        callLog.push_back("writeInt " + keyText(szParentKey, szChildKey));
        ints[{textOf(szParentKey), textOf(szChildKey)}] = nValue;
        return 0;
    }
    double readDouble(const char* szParentKey, const char* szChildKey, const double& dDefault) override
    {
        callLog.push_back("readDouble " + keyText(szParentKey, szChildKey));
        const auto found = doubles.find({textOf(szParentKey), textOf(szChildKey)});
        return found == doubles.end() ? dDefault : found->second;
    }
    int writeDouble(const char* szParentKey, const char* szChildKey, const double& dValue) override
    {
        callLog.push_back("writeDouble " + keyText(szParentKey, szChildKey));
        doubles[{textOf(szParentKey), textOf(szChildKey)}] = dValue;
        return 0;
    }
    // The default may be the result buffer itself, as the host allows.
    void readString(const char* szParentKey, const char* szChildKey, const char* szDefault, char* szResult,
                    int nMaxSizeOfResultIn) override
    {
        callLog.push_back("readString " + keyText(szParentKey, szChildKey));
        const auto found = strings.find({textOf(szParentKey), textOf(szChildKey)});
        // Copied into a string of its own before the result is written, because szDefault may
        // point into szResult.
        const std::string value = found == strings.end() ? textOf(szDefault) : found->second;
        copyBounded(value, szResult, nMaxSizeOfResultIn);
    }
    int writeString(const char* szParentKey, const char* szChildKey, const char* szValue) override
    {
        // With the value at the end, a log entry reads like "writeString VORKMount PortName
        // /dev/ttyUSB0".
        callLog.push_back("writeString " + keyText(szParentKey, szChildKey) + " " + textOf(szValue));
        strings[{textOf(szParentKey), textOf(szChildKey)}] = textOf(szValue);
        return 0;
    }

private:
    using Key = std::pair<std::string, std::string>;
    // Building a std::string from a null pointer is undefined, so null is replaced first.
    static std::string textOf(const char* text) { return text ? text : ""; }
    static std::string keyText(const char* section, const char* key) { return textOf(section) + " " + textOf(key); }

    // One map per value type: the same key pair can hold a text, an int and a double at once, and
    // reading one type never finds another.
    std::map<Key, std::string> strings;
    std::map<Key, int> ints;
    std::map<Key, double> doubles;
    std::vector<std::string> callLog;
};

class FakeLogger : public LoggerInterface, public RecordsDeletion
{
public:
    const std::vector<std::string>& lines() const { return logLines; }

    int out(const char* szLogThis) override
    {
        // A null line is kept as an empty one, so the number of lines equals the number of calls.
        logLines.push_back(szLogThis ? szLogThis : "");
        return 0;
    }
    void packetsRetriesFailuresChanged(const int&, const int&, const int&) override {}

private:
    std::vector<std::string> logLines;
};

// Counts assignments but not appends, which lets a test tell a text set once from one that was
// overwritten.
class FakeString : public BasicStringInterface
{
public:
    const std::string& text() const { return value; }
    int assignmentCount() const { return assignments; }

    BasicStringInterface& operator=(const char* text) override
    {
        ++assignments;
        value = text ? text : "";
        return *this;
    }
    BasicStringInterface& operator+=(const char* text) override
    {
        value += text ? text : "";
        return *this;
    }

private:
    std::string value;
    int assignments = 0;
};

// Returns at once and notes the requested milliseconds, so a test sees the waits without spending
// them.
class FakeSleeper : public SleeperInterface, public RecordsDeletion
{
public:
    const std::vector<int>& sleeps() const { return sleepCalls; }

    void sleep(const int& milliSecondsToSleep) override { sleepCalls.push_back(milliSecondsToSleep); }

private:
    std::vector<int> sleepCalls;
};

// The elapsed time stands still between calls of setElapsed, however often it is read; the count
// shows how often that was.
class FakeTickCount : public TickCountInterface, public RecordsDeletion
{
public:
    void setElapsed(int milliseconds) { elapsedValue = milliseconds; }
    int callCount() const { return calls; }

    int elapsed() override
    {
        ++calls;
        return elapsedValue;
    }

private:
    int elapsedValue = 0;
    int calls = 0;
};

#endif
