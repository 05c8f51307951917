// Calls slots of a plug-in DLL whose answers are known without a controller, through the
// Microsoft-ABI calling side of the bridge, as the host calls them. Exit status: 0 every answer
// as expected, 1 a wrong answer, 2 a crash, 3 no plug-in.
#include <windows.h>

#include <cstdio>
#include <string>

#include "plugin/main.h"
#include "plugin/windows/foreign_plugin.h"

#include "licensedinterfaces/sberrorx.h"
#include "licensedinterfaces/basicstringinterface.h"
#include "licensedinterfaces/loggerinterface.h"
#include "licensedinterfaces/mountdriverinterface.h"
#include "licensedinterfaces/mount/asymmetricalequatorialinterface.h"
#include "licensedinterfaces/mount/symmetricalequatorialinterface.h"
#include "licensedinterfaces/mount/syncmountinterface.h"

namespace
{
// Starts with a text of its own, so that an append taken for an assignment shows.
class ProbeString : public BasicStringInterface
{
public:
    BasicStringInterface& operator=(const char* text) override
    {
        // Null text counts as empty: assigning a null char pointer to std::string is undefined.
        value = text ? text : "";
        return *this;
    }
    BasicStringInterface& operator+=(const char* text) override
    {
        value += text ? text : "";
        return *this;
    }
    std::string value = "(stale)";
};

class ProbeLogger : public LoggerInterface
{
public:
    // The flag belongs to the caller and is held by reference, so it must outlive the logger. The
    // destructor sets it, which is how main learns that the plug-in's side deleted the logger.
    explicit ProbeLogger(bool& deleted) : deleted(deleted) {}
    ~ProbeLogger() override { deleted = true; }
    int out(const char*) override { return SB_OK; }
    void packetsRetriesFailuresChanged(const int&, const int&, const int&) override {}

private:
    bool& deleted;
};

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception)
{
    std::printf("CRASH exception 0x%08lx\n", exception->ExceptionRecord->ExceptionCode);
    // TerminateProcess skips the C library's exit work, so buffered output would be lost without
    // this flush.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 2);
    return EXCEPTION_EXECUTE_HANDLER;
}

bool allRight = true;

// Printed at once: a crash may follow.
bool expect(bool right, const std::string& what, const std::string& answer)
{
    std::printf("%s %s: %s\n", right ? "ok  " : "FAIL", what.c_str(), answer.c_str());
    std::fflush(stdout);
    // One wrong answer keeps allRight false for good, while the later checks still run and print.
    allRight = allRight && right;
    return right;
}

std::string quoted(const std::string& text)
{
    return '"' + text + '"';
}

std::string pointerText(const void* pointer, const void* own)
{
    if (!pointer)
        return "nullptr";
    return pointer == own ? "the host's own" : "an object";
}
} // namespace

int main(int argc, char** argv)
{
    // Installed before the DLL is loaded, so that a crash in its start-up code also ends with
    // status 2.
    SetUnhandledExceptionFilter(reportCrash);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vork_abi_probe PLUGIN.dll\n");
        return 3;
    }
    // Declared before what the probe takes from the DLL. Its destructor unloads the library, so
    // the mount has to be deleted before main returns.
    ForeignPlugin plugin(argv[1]);
    if (!plugin.loaded())
    {
        std::fprintf(stderr, "vork_abi_probe: %s\n", plugin.error().c_str());
        return 3;
    }

    ProbeString name;
    const int nameResult = plugin.plugInName2(name);
    expect(nameResult == SB_OK && name.value == PLUGIN_DISPLAY_NAME, "sbPlugInName2",
           std::to_string(nameResult) + ", " + quoted(name.value));

    bool loggerDeleted = false;
    // On the heap because the plug-in's side takes it over: its wrapper owns it, and the plug-in
    // deletes that wrapper with its object.
    ProbeLogger* logger = new ProbeLogger(loggerDeleted);
    void* object = nullptr;
    const int factoryResult =
        plugin.plugInFactory2("Equatorial", 0, nullptr, nullptr, nullptr, nullptr, logger, nullptr, nullptr, &object);
    // Without a mount there is nothing further to ask, so this is the one check that ends the
    // probe early.
    if (!expect(factoryResult == SB_OK && object, "sbPlugInFactory2",
                std::to_string(factoryResult) + ", " + pointerText(object, nullptr)))
        return 1;
    auto* mount = static_cast<MountDriverInterface*>(object);

    const int deviceType = mount->deviceType();
    expect(deviceType == DriverRootInterface::DT_MOUNT, "deviceType", std::to_string(deviceType));

    ProbeString shortName;
    mount->deviceInfoNameShort(shortName);
    expect(shortName.value == "Not connected1", "deviceInfoNameShort without a link", quoted(shortName.value));

    const struct
    {
        const char* name;
        bool answered;
        const void* own; // the pointer the plug-in must hand back, when it is the host's
    } queries[] = {
        {SyncMountInterface_Name, true, nullptr},
        {AsymmetricalEquatorialInterface_Name, true, nullptr},
        {SymmetricalEquatorialInterface_Name, false, nullptr},
        {LoggerInterface_Name, true, logger},
        {"com.example.NoSuchInterface/1.0", false, nullptr},
    };
    for (const auto& query : queries)
    {
        // Neither null nor a real object: if a call left it untouched, the two queries that expect
        // null and the one that expects the logger would fail.
        void* found = reinterpret_cast<void*>(1);
        const int result = mount->queryAbstraction(query.name, &found);
        // The logger has to come back as the very pointer handed in, not as a wrapper around the
        // plug-in's wrapper; for the others only null or not null counts.
        const bool right = query.own ? found == query.own : (found != nullptr) == query.answered;
        expect(result == SB_OK && right, std::string("queryAbstraction ") + query.name,
               std::to_string(result) + ", " + pointerText(found, query.own));
    }

    void* sync = nullptr;
    mount->queryAbstraction(SyncMountInterface_Name, &sync);
    if (sync)
    {
        const bool synced = static_cast<SyncMountInterface*>(sync)->isSynced();
        expect(!synced, "isSynced without a link", synced ? "true" : "false");
    }

    LinkInterface* link = mount;
    const bool linked = link->isLinked();
    expect(!linked, "isLinked through LinkInterface", linked ? "true" : "false");
    const bool abortable = link->isEstablishLinkAbortable();
    expect(!abortable, "isEstablishLinkAbortable through LinkInterface", abortable ? "true" : "false");

    // Deleting the adapter runs wrapperGone, which deletes the plug-in's object; that one deletes
    // its logger wrapper, whose destructor deletes the ProbeLogger and sets the flag. A break
    // anywhere in this chain leaves loggerDeleted false.
    delete mount;
    expect(loggerDeleted, "delete of the mount", loggerDeleted ? "the logger went with it" : "the logger is left");
    return allRight ? 0 : 1;
}
