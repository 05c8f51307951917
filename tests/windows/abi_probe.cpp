// Calls slots of a plug-in DLL whose answers are known without a controller, through the
// Microsoft-ABI calling side of the bridge, as the host calls them. Exit status: 0 every answer
// as expected, 1 a wrong answer, 2 a crash, 3 no plug-in.
#include <windows.h>

#include <cstdio>
#include <map>
#include <stdexcept>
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
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/theskyxfacadefordriversinterface.h"
#include "licensedinterfaces/x2guiinterface.h"

namespace
{
// Starts with a text of its own, so that an append taken for an assignment shows.
class ProbeString : public BasicStringInterface
{
public:
    // A null text becomes an empty string, since std::string can't be assigned from a null
    // pointer; operator+= treats null the same way.
    BasicStringInterface& operator=(const char* text) override
    {
        value = text ? text : "";
        return *this;
    }
    BasicStringInterface& operator+=(const char* text) override
    {
        value += text ? text : "";
        return *this;
    }
    // An exact comparison in main() depends on this start value: a text that was appended would
    // read "(stale)Not connected1" and fail against "Not connected1".
    std::string value = "(stale)";
};

// Both operators throw, so it makes no difference whether the plug-in assigns or appends. The
// exception starts in host code that the plug-in has called, and main() only gets on to its next
// line if it does not escape from that call.
class ThrowingString : public BasicStringInterface
{
public:
    BasicStringInterface& operator=(const char*) override { throw std::runtime_error("a host string that throws"); }
    BasicStringInterface& operator+=(const char*) override { throw std::runtime_error("a host string that throws"); }
};

// The controls of the settings dialog: what the plug-in wrote into them.
class ProbeControls : public X2GUIExchangeInterface
{
public:
    // Keeps the last value written for each control name. Both pointers go into std::string, so
    // neither may be null.
    void setText(const char* pszObjectName, const char* pszValue) override { texts[pszObjectName] = pszValue; }
    // Leaves an empty, terminated string whenever the buffer has room for one, so that a caller
    // reading a control does not read uninitialised memory.
    void text(const char*, char* pszOut, const int& nOutMaxSize) override
    {
        if (pszOut && nOutMaxSize > 0)
            pszOut[0] = '\0';
    }
    void setEnabled(const char*, const bool&) override {}
    bool isEnabled(const char*) override { return false; }
    void setCurrentIndex(const char*, const int&) override {}
    int currentIndex(const char*) override { return 0; }
    void setChecked(const char*, const int&) override {}
    int isChecked(const char*) override { return 0; }
    void comboBoxAppendString(const char*, const char*) override {}
    void tableWidgetSetItem(const char*, const int&, const int&, const char*) override {}
    void tableWidgetGetItem(const char*, const int&, const int&, char*, const int&) override {}
    void tableWidgetCurrentRow(const char*, int&) override {}
    void tableWidgetCurrentCol(const char*, int&) override {}
    void tableWidgetRemoveRow(const char*, const int&) override {}
    void tableWidgetRemoveCol(const char*, const int&) override {}
    void messageBox(const char*, const char*) override {}
    bool invokeMethod(const char*, const char*, char*, const int&, const char*) override { return false; }
    void setPropertyString(const char*, const char*, const char*) override {}
    void propertyString(const char*, const char*, char*, const int&) override {}
    void setPropertyInt(const char*, const char*, const int&) override {}
    void propertyInt(const char*, const char*, int&) override {}
    void setPropertyDouble(const char*, const char*, const double&) override {}
    void propertyDouble(const char*, const char*, double&) override {}

    // Keyed by control name. A control that was never written has no entry, which main() tells
    // apart from one set to an empty text.
    std::map<std::string, std::string> texts;
};

// A dialog that sends one timer event while it runs.
class ProbeDialog : public X2GUIInterface
{
public:
    // Accepts whatever file name it is given and keeps it; main() compares it with "VORK.ui" once
    // the dialog has run.
    int loadUserInterface(const char* pszFileName, const int&, const int&) override
    {
        loaded = pszFileName;
        return SB_OK;
    }
    X2GUIExchangeInterface* X2DX() override { return &controls; }
    // Stands in for the time the dialog is on the screen: the event goes out and is handled before
    // exec() returns, and the dialog then counts as closed with OK.
    int exec(bool& bPressedOK) override
    {
        // The event carries the same controls that X2DX() hands out, so the plug-in's writes end
        // up in one map whichever way it reaches them.
        if (receiver)
            receiver->uiEvent(&controls, "on_timer");
        bPressedOK = true;
        return SB_OK;
    }

    // Not owned. ProbeFacade::doCommand() fills it from the pointer the plug-in passes when it
    // asks for the dialog; while it is null, exec() sends no event.
    X2GUIEventInterface* receiver = nullptr;
    std::string loaded;
    ProbeControls controls;
};

// Only the dialog's commands answer.
class ProbeFacade : public TheSkyXFacadeForDriversInterface
{
public:
    void version(char*, const int&) const override {}
    int build() const override { return 0; }
    double latitude() const override { return 0; }
    double longitude() const override { return 0; }
    double timeZone() const override { return 0; }
    double elevation() const override { return 0; }
    double julianDate() const override { return 0; }
    double lst() const override { return 0; }
    double hourAngle(const double&) const override { return 0; }
    // From here on, the calls that can report a result answer "not supported" and leave their
    // output arguments untouched.
    int localDateTime(int&, int&, int&, int&, int&, double&, int&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int utInISO8601(char*, const int&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int localDateTime(char*, const int&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int removeRefraction(double&, double&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int addRefraction(double&, double&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int EqNowToJ2K(double&, double&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int EqToHz(const double&, const double&, double&, double&) const override { return ERR_COMMANDNOTSUPPORTED; }
    int HzToEq(const double&, const double&, double&, double&) const override { return ERR_COMMANDNOTSUPPORTED; }
    void pathToWriteConfigFilesTo(char*, const int&) const override {}
    // Handles the two halves of borrowing a dialog. For both commands pOut is the address of an
    // X2GUIInterface pointer: the first stores the dialog there, the second reads it back and
    // clears it. Without pOut, or for another command, the answer is ERR_COMMANDNOTSUPPORTED.
    int doCommand(const int& command, void* pIn, void* pOut) const override
    {
        if (command == GET_X2UI && pOut)
        {
            // A cast from void* adjusts nothing, so pIn must have been an X2GUIEventInterface
            // pointer when the plug-in turned it into void*, not a pointer to the whole driver
            // object.
            dialog.receiver = static_cast<X2GUIEventInterface*>(pIn);
            *static_cast<X2GUIInterface**>(pOut) = &dialog;
            return SB_OK;
        }
        if (command == UNGET_X2UI && pOut)
        {
            // Read before the caller's pointer is cleared on the next line, so that main() can
            // check that the dialog returned is the one lent out.
            givenBack = *static_cast<X2GUIInterface**>(pOut);
            *static_cast<X2GUIInterface**>(pOut) = nullptr;
            return SB_OK;
        }
        return ERR_COMMANDNOTSUPPORTED;
    }

    // Mutable because doCommand() is const in the interface yet has to record what happened. The
    // dialog is part of the facade and lives exactly as long as it does.
    mutable ProbeDialog dialog;
    mutable X2GUIInterface* givenBack = nullptr;
};

// Reports its own destruction through a flag outside itself, since the object can't be asked once
// it is gone.
class ProbeLogger : public LoggerInterface
{
public:
    // Keeps a reference, so the flag must outlive the logger; main() declares it before creating
    // the logger.
    explicit ProbeLogger(bool& deleted) : deleted(deleted) {}
    ~ProbeLogger() override { deleted = true; }
    int out(const char*) override { return SB_OK; }
    void packetsRetriesFailuresChanged(const int&, const int&, const int&) override {}

private:
    bool& deleted;
};

// The last stop for an exception that nothing handled. It ends the process with status 2 itself,
// so the return value only satisfies the signature.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception)
{
    std::printf("CRASH exception 0x%08lx\n", exception->ExceptionRecord->ExceptionCode);
    // TerminateProcess() does not flush the C streams, so without this the crash line could be
    // lost when the output goes to a pipe or a file.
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
    // Once false it stays false, so a later right answer can't hide an earlier wrong one in the
    // exit status.
    allRight = allRight && right;
    return right;
}

std::string quoted(const std::string& text)
{
    return '"' + text + '"';
}

// Describes a pointer without its address, which would differ between runs. With a null own, any
// object found is reported as "an object".
std::string pointerText(const void* pointer, const void* own)
{
    if (!pointer)
        return "nullptr";
    return pointer == own ? "the host's own" : "an object";
}
} // namespace

int main(int argc, char** argv)
{
    // Installed before the DLL is loaded, so that a crash in the plug-in's own start-up code is
    // reported as well.
    SetUnhandledExceptionFilter(reportCrash);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vork_abi_probe PLUGIN.dll\n");
        return 3;
    }
    ForeignPlugin plugin(argv[1]);
    if (!plugin.loaded())
    {
        std::fprintf(stderr, "vork_abi_probe: %s\n", plugin.error().c_str());
        return 3;
    }

    ProbeString name;
    // A mismatch here is recorded but does not end the run, as the factory call below does not
    // depend on the name.
    const int nameResult = plugin.plugInName2(name);
    expect(nameResult == SB_OK && name.value == PLUGIN_DISPLAY_NAME, "sbPlugInName2",
           std::to_string(nameResult) + ", " + quoted(name.value));

    // Read after the mount is deleted, to see whether the driver destroyed the logger it was
    // given.
    bool loggerDeleted = false;
    ProbeLogger* logger = new ProbeLogger(loggerDeleted);
    ProbeFacade* facade = new ProbeFacade;
    void* object = nullptr;
    // Only the facade and the logger are real. The serial port, sleeper, settings, mutex and tick
    // count are null, so the slots called below have to answer without them.
    const int factoryResult =
        plugin.plugInFactory2("Equatorial", 0, nullptr, facade, nullptr, nullptr, logger, nullptr, nullptr, &object);
    // The one failed answer that ends the run early: everything after this point is called through
    // the object.
    if (!expect(factoryResult == SB_OK && object, "sbPlugInFactory2",
                std::to_string(factoryResult) + ", " + pointerText(object, nullptr)))
        return 1;
    auto* mount = static_cast<MountDriverInterface*>(object);

    const int deviceType = mount->deviceType();
    expect(deviceType == DriverRootInterface::DT_MOUNT, "deviceType", std::to_string(deviceType));

    ProbeString shortName;
    mount->deviceInfoNameShort(shortName);
    expect(shortName.value == "Not connected1", "deviceInfoNameShort without a link", quoted(shortName.value));

    // Three kinds of answer are expected: some object, nothing at all, or exactly the logger
    // handed to the factory.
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
        // Starts neither null nor equal to the logger. For an interface that must not be answered,
        // a slot that returns SB_OK without touching the pointer leaves 1 here, and the check
        // fails.
        void* found = reinterpret_cast<void*>(1);
        const int result = mount->queryAbstraction(query.name, &found);
        const bool right = query.own ? found == query.own : (found != nullptr) == query.answered;
        expect(result == SB_OK && right, std::string("queryAbstraction ") + query.name,
               std::to_string(result) + ", " + pointerText(found, query.own));
    }

    // Asks twice and expects the same address, so a host may keep the first pointer or ask again.
    void* sync = nullptr;
    mount->queryAbstraction(SyncMountInterface_Name, &sync);
    void* syncAgain = nullptr;
    mount->queryAbstraction(SyncMountInterface_Name, &syncAgain);
    expect(sync && syncAgain == sync, "queryAbstraction asked twice", syncAgain == sync ? "the same" : "another");
    if (sync)
    {
        const bool synced = static_cast<SyncMountInterface*>(sync)->isSynced();
        expect(!synced, "isSynced without a link", synced ? "true" : "false");
    }

    ThrowingString throwing;
    // Passes by returning at all. If the exception got out unhandled, reportCrash() would end the
    // process with status 2 before the next line prints.
    mount->deviceInfoNameLong(throwing);
    expect(true, "deviceInfoNameLong into a host string that throws", "returned");

    void* modal = nullptr;
    mount->queryAbstraction(ModalSettingsDialogInterface_Name, &modal);
    if (modal)
    {
        const int dialogResult = static_cast<ModalSettingsDialogInterface*>(modal)->execModalSettingsDialog();
        // Kept inside the facade, so what the plug-in did to it can still be inspected after the
        // dialog has been given back.
        ProbeDialog& dialog = facade->dialog;
        expect(dialogResult == SB_OK && dialog.loaded == "VORK.ui", "execModalSettingsDialog",
               std::to_string(dialogResult) + ", loaded " + quoted(dialog.loaded));
        // Looks the entry up with find(), as operator[] would create an empty one and make "never
        // set" look like "set to an empty text".
        const auto time = dialog.controls.texts.find("time_date");
        expect(time != dialog.controls.texts.end() && time->second.empty(), "the dialog's time without a link",
               time == dialog.controls.texts.end() ? "not set" : quoted(time->second));
        expect(dialog.receiver && facade->givenBack == &dialog, "the dialog given back",
               pointerText(facade->givenBack, &dialog));
    }

    // The conversion to the base selects the LinkInterface part of the object, so the two calls
    // below go through that base's view of the slots rather than the mount's.
    LinkInterface* link = mount;
    const bool linked = link->isLinked();
    expect(!linked, "isLinked through LinkInterface", linked ? "true" : "false");
    const bool abortable = link->isEstablishLinkAbortable();
    expect(!abortable, "isEstablishLinkAbortable through LinkInterface", abortable ? "true" : "false");

    // Runs the plug-in's destructor through the interface pointer. The driver owns the logger, so
    // main() must not delete it as well; the flag shows whether it went.
    delete mount;
    expect(loggerDeleted, "delete of the mount", loggerDeleted ? "the logger went with it" : "the logger is left");
    return allRight ? 0 : 1;
}
