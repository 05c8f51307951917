/*
 * Stands in for the host's dialog window, so that a test can prepare it, let the driver use it and
 * then look at what was done. One class keeps control state in maps keyed by control name, with a
 * log of calls beside them. The other owns one such set of controls and adds scripted results for
 * loading and running the dialog, plus the receiver that events go to. The facade fake fills in
 * that receiver when the driver asks for the dialog, so unless a test sets it directly, the
 * request has to come before the first event.
 */
#ifndef VORK_TESTS_FAKES_FAKE_DIALOG_H
#define VORK_TESTS_FAKES_FAKE_DIALOG_H

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "licensedinterfaces/x2guiinterface.h"

// The controls of a host dialog: remembers what the driver set and logs every
// call in order ("setText siteName Home", "setEnabled pushButton 1", ...).
class FakeDialogControls : public X2GUIExchangeInterface
{
public:
    std::string textOf(const std::string& control) const;
    bool hasText(const std::string& control) const;
    // Controls never disabled count as enabled.
    bool enabledOf(const std::string& control) const;
    bool hasEnabledState(const std::string& control) const;
    std::string propertyOf(const std::string& control, const std::string& property) const;
    int checkedOf(const std::string& control) const;
    // As the user ticks or clears a check box, without a call logged.
    void check(const std::string& control, int state) { checked[control] = state; }
    // Refers to the live log, which grows with later calls; copy it to compare two moments.
    const std::vector<std::string>& calls() const { return callLog; }
    // Empties the log alone; texts, check states and properties set so far remain.
    void clearCalls() { callLog.clear(); }

    void setText(const char* pszObjectName, const char* pszValue) override;
    void text(const char* pszObjectName, char* pszOut, const int& nOutMaxSize) override;
    void setEnabled(const char* pszObjectName, const bool& bEnabled) override;
    bool isEnabled(const char* pszObjectName) override;
    void setCurrentIndex(const char* pszObjectName, const int& nValue) override;
    int currentIndex(const char* pszObjectName) override;
    void setChecked(const char* pszObjectName, const int& nValue) override;
    int isChecked(const char* pszObjectName) override;
    void comboBoxAppendString(const char* pszControlName, const char* pszValue) override;
    void tableWidgetSetItem(const char* pszControlName, const int& nRow, const int& nCol,
                            const char* pszValue) override;
    void tableWidgetGetItem(const char* pszControlName, const int& nRow, const int& nCol, char* pszValue,
                            const int& nOutMaxSize) override;
    void tableWidgetCurrentRow(const char* pszControlName, int& nRow) override;
    void tableWidgetCurrentCol(const char* pszControlName, int& nCol) override;
    void tableWidgetRemoveRow(const char* pszControlName, const int& nRow) override;
    void tableWidgetRemoveCol(const char* pszControlName, const int& nCol) override;
    void messageBox(const char* pszTitle, const char* pszMessage) override;
    // Default arguments come from the static type of the pointer or reference used, so the ones
    // here apply only to calls made through FakeDialogControls itself.
    bool invokeMethod(const char* pszObjectName, const char* pszMethodName, char* pszReturn = NULL,
                      const int& nReturnMaxSize = 0, const char* pszArg1 = NULL) override;
    void setPropertyString(const char* pszObjectName, const char* pszPropertyName, const char* pszValue) override;
    void propertyString(const char* pszObjectName, const char* pszPropertyName, char* pszOut,
                        const int& nOutMaxSize) override;
    void setPropertyInt(const char* pszObjectName, const char* pszPropertyName, const int& nValue) override;
    void propertyInt(const char* pszObjectName, const char* pszPropertyName, int& nValue) override;
    void setPropertyDouble(const char* pszObjectName, const char* pszPropertyName, const double& dValue) override;
    void propertyDouble(const char* pszObjectName, const char* pszPropertyName, double& dValue) override;

private:
    void log(std::string call) { callLog.push_back(std::move(call)); }

    std::map<std::string, std::string> texts;
    // A map rather than a set of disabled names, so a control enabled on purpose can be told from
    // one never touched.
    std::map<std::string, bool> enabled;
    std::map<std::string, int> checked;
    // Keyed by control and property together, so the same property name on two controls has two
    // entries. Each value type has its own map: an int stored under a pair leaves a string under
    // that pair in place.
    std::map<std::pair<std::string, std::string>, std::string> stringProperties;
    std::map<std::pair<std::string, std::string>, int> intProperties;
    std::map<std::pair<std::string, std::string>, double> doubleProperties;
    std::vector<std::string> callLog;
};

// The dialog object the host hands out for code 101.
class FakeDialog : public X2GUIInterface
{
public:
    struct LoadCall
    {
        std::string fileName;
        int deviceType;
        int instanceIndex;
    };

    // Run while exec is in progress, e.g. to deliver events.
    using ExecAction = std::function<void(FakeDialog&)>;

    FakeDialogControls& controls() { return dialogControls; }
    void setLoadResult(int code) { loadResult = code; }
    void setHasNoControls(bool none) { noControls = none; }
    // Sets both things exec has to report, its return code and the button flag it gives back by
    // reference. Until this is called they hold 0 and true.
    void setExecResult(int code, bool pressedOK)
    {
        execResult = code;
        execPressedOK = pressedOK;
    }
    // Keeps one action; a second call replaces the first. The action is handed the dialog, so it
    // can reach the controls as well as sendEvent.
    void onExec(ExecAction action) { execAction = std::move(action); }

    // The driver's event receiver, as the host got it with code 101.
    X2GUIEventInterface* eventReceiver() const { return receiver; }
    void setEventReceiver(X2GUIEventInterface* eventReceiverIn) { receiver = eventReceiverIn; }
    // Delivers an event to the driver as the host would during the modal run.
    void sendEvent(const char* eventName);

    const std::vector<LoadCall>& loadCalls() const { return loads; }
    int execCount() const { return execs; }

    int loadUserInterface(const char* pszFileName, const int& dt, const int& nISIndex) override;
    X2GUIExchangeInterface* X2DX() override;
    int exec(bool& bPressedOK) override;

private:
    FakeDialogControls dialogControls;
    int loadResult = 0;
    bool noControls = false;
    int execResult = 0;
    bool execPressedOK = true;
    ExecAction execAction;
    // Not owned, and null until set. The object behind it must outlive every event sent to it.
    X2GUIEventInterface* receiver = nullptr;
    std::vector<LoadCall> loads;
    int execs = 0;
};

#endif
