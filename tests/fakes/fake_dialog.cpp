/*
 * Stands in for the host's dialog in tests, keeping texts, check states, enabled flags and
 * properties in maps and passing a line about every interface call to log. Setters fill the maps,
 * and the interface's getters read them back, partly through lookups such as textOf() that log
 * nothing, so a test can inspect state without adding to the log. Combo box and table calls are
 * logged but not stored, and their getters give fixed answers. FakeDialog hands out these
 * controls, records loads, and lets a test act as the user while exec() runs.
 */
#include "fakes/fake_dialog.h"

#include <cstring>

#include "controller/bounded_copy.h"

namespace
{
// Building a std::string from a null pointer is undefined, so null becomes empty text first. A
// null name and an empty name therefore share one map entry.
std::string textOrEmpty(const char* text)
{
    return text ? text : "";
}
} // namespace

// A control that was never set reads as empty, just like one set to empty text; hasText() tells
// the two apart. Using find() adds no entry, which hasText() would otherwise count.
std::string FakeDialogControls::textOf(const std::string& control) const
{
    const auto found = texts.find(control);
    return found == texts.end() ? std::string() : found->second;
}

bool FakeDialogControls::hasText(const std::string& control) const
{
    return texts.count(control) != 0;
}

// Controls count as enabled until setEnabled() says otherwise.
bool FakeDialogControls::enabledOf(const std::string& control) const
{
    const auto found = enabled.find(control);
    return found == enabled.end() || found->second;
}

// Tells whether setEnabled() was ever called for the control, not which state it set: a disabled
// control also gives true.
bool FakeDialogControls::hasEnabledState(const std::string& control) const
{
    return enabled.count(control) != 0;
}

std::string FakeDialogControls::propertyOf(const std::string& control, const std::string& property) const
{
    const auto found = stringProperties.find({control, property});
    return found == stringProperties.end() ? std::string() : found->second;
}

// Gives back the stored number unchanged, so a control set to 2 reads as 2, not 1; one never set
// reads as 0.
int FakeDialogControls::checkedOf(const std::string& control) const
{
    const auto found = checked.find(control);
    return found == checked.end() ? 0 : found->second;
}

void FakeDialogControls::setText(const char* pszObjectName, const char* pszValue)
{
    log("setText " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszValue));
    texts[textOrEmpty(pszObjectName)] = textOrEmpty(pszValue);
}

void FakeDialogControls::text(const char* pszObjectName, char* pszOut, const int& nOutMaxSize)
{
    log("text " + textOrEmpty(pszObjectName));
    copyBounded(textOf(textOrEmpty(pszObjectName)), pszOut, nOutMaxSize);
}

void FakeDialogControls::setEnabled(const char* pszObjectName, const bool& bEnabled)
{
    // The state is logged as a digit, so disabling a control named ok gives "setEnabled ok 0".
    log("setEnabled " + textOrEmpty(pszObjectName) + (bEnabled ? " 1" : " 0"));
    enabled[textOrEmpty(pszObjectName)] = bEnabled;
}

bool FakeDialogControls::isEnabled(const char* pszObjectName)
{
    log("isEnabled " + textOrEmpty(pszObjectName));
    return enabledOf(textOrEmpty(pszObjectName));
}

// The index goes to the log only; currentIndex() answers 0 whatever was set here.
void FakeDialogControls::setCurrentIndex(const char* pszObjectName, const int& nValue)
{
    log("setCurrentIndex " + textOrEmpty(pszObjectName) + " " + std::to_string(nValue));
}

int FakeDialogControls::currentIndex(const char* pszObjectName)
{
    log("currentIndex " + textOrEmpty(pszObjectName));
    return 0;
}

void FakeDialogControls::setChecked(const char* pszObjectName, const int& nValue)
{
    log("setChecked " + textOrEmpty(pszObjectName) + " " + std::to_string(nValue));
    checked[textOrEmpty(pszObjectName)] = nValue;
}

int FakeDialogControls::isChecked(const char* pszObjectName)
{
    log("isChecked " + textOrEmpty(pszObjectName));
    return checkedOf(textOrEmpty(pszObjectName));
}

void FakeDialogControls::comboBoxAppendString(const char* pszControlName, const char* pszValue)
{
    log("comboBoxAppendString " + textOrEmpty(pszControlName) + " " + textOrEmpty(pszValue));
}

// Row comes before column in the log: row 2, column 0 of a table named grid with text abc gives
// "tableWidgetSetItem grid 2 0 abc".
void FakeDialogControls::tableWidgetSetItem(const char* pszControlName, const int& nRow, const int& nCol,
                                            const char* pszValue)
{
    log("tableWidgetSetItem " + textOrEmpty(pszControlName) + " " + std::to_string(nRow) + " " + std::to_string(nCol) +
        " " + textOrEmpty(pszValue));
}

void FakeDialogControls::tableWidgetGetItem(const char* pszControlName, const int& nRow, const int& nCol,
                                            char* pszValue, const int& nOutMaxSize)
{
    log("tableWidgetGetItem " + textOrEmpty(pszControlName) + " " + std::to_string(nRow) + " " + std::to_string(nCol));
    // Cell texts are not kept, so even a cell set earlier reads back as empty.
    copyBounded("", pszValue, nOutMaxSize);
}

void FakeDialogControls::tableWidgetCurrentRow(const char* pszControlName, int& nRow)
{
    log("tableWidgetCurrentRow " + textOrEmpty(pszControlName));
    nRow = 0;
}

void FakeDialogControls::tableWidgetCurrentCol(const char* pszControlName, int& nCol)
{
    log("tableWidgetCurrentCol " + textOrEmpty(pszControlName));
    nCol = 0;
}

void FakeDialogControls::tableWidgetRemoveRow(const char* pszControlName, const int& nRow)
{
    log("tableWidgetRemoveRow " + textOrEmpty(pszControlName) + " " + std::to_string(nRow));
}

void FakeDialogControls::tableWidgetRemoveCol(const char* pszControlName, const int& nCol)
{
    log("tableWidgetRemoveCol " + textOrEmpty(pszControlName) + " " + std::to_string(nCol));
}

// Returns at once without waiting for anyone; the log is the only place where the message can be
// seen.
void FakeDialogControls::messageBox(const char* pszTitle, const char* pszMessage)
{
    log("messageBox " + textOrEmpty(pszTitle) + " " + textOrEmpty(pszMessage));
}

// No method is ever run: the caller gets an empty result text and false, whatever it asked for.
bool FakeDialogControls::invokeMethod(const char* pszObjectName, const char* pszMethodName, char* pszReturn,
                                      const int& nReturnMaxSize, const char* pszArg1)
{
    log("invokeMethod " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszMethodName) + " " + textOrEmpty(pszArg1));
    copyBounded("", pszReturn, nReturnMaxSize);
    return false;
}

void FakeDialogControls::setPropertyString(const char* pszObjectName, const char* pszPropertyName, const char* pszValue)
{
    log("setPropertyString " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszPropertyName) + " " +
        textOrEmpty(pszValue));
    // The key is the pair of control and property, and each value type has its own map. A property
    // set as an integer is thus not found by propertyString().
    stringProperties[{textOrEmpty(pszObjectName), textOrEmpty(pszPropertyName)}] = textOrEmpty(pszValue);
}

void FakeDialogControls::propertyString(const char* pszObjectName, const char* pszPropertyName, char* pszOut,
                                        const int& nOutMaxSize)
{
    log("propertyString " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszPropertyName));
    copyBounded(propertyOf(textOrEmpty(pszObjectName), textOrEmpty(pszPropertyName)), pszOut, nOutMaxSize);
}

void FakeDialogControls::setPropertyInt(const char* pszObjectName, const char* pszPropertyName, const int& nValue)
{
    log("setPropertyInt " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszPropertyName) + " " +
        std::to_string(nValue));
    intProperties[{textOrEmpty(pszObjectName), textOrEmpty(pszPropertyName)}] = nValue;
}

void FakeDialogControls::propertyInt(const char* pszObjectName, const char* pszPropertyName, int& nValue)
{
    log("propertyInt " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszPropertyName));
    const auto found = intProperties.find({textOrEmpty(pszObjectName), textOrEmpty(pszPropertyName)});
    // The out parameter is written in either case, so an unset property can't be told from one set
    // to 0.
    nValue = found == intProperties.end() ? 0 : found->second;
}

void FakeDialogControls::setPropertyDouble(const char* pszObjectName, const char* pszPropertyName, const double& dValue)
{
    // std::to_string prints six decimals, so 0.5 is logged as "0.500000" and 0.0000001 as
    // "0.000000". The map below keeps the full value.
    log("setPropertyDouble " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszPropertyName) + " " +
        std::to_string(dValue));
    doubleProperties[{textOrEmpty(pszObjectName), textOrEmpty(pszPropertyName)}] = dValue;
}

void FakeDialogControls::propertyDouble(const char* pszObjectName, const char* pszPropertyName, double& dValue)
{
    log("propertyDouble " + textOrEmpty(pszObjectName) + " " + textOrEmpty(pszPropertyName));
    const auto found = doubleProperties.find({textOrEmpty(pszObjectName), textOrEmpty(pszPropertyName)});
    dValue = found == doubleProperties.end() ? 0.0 : found->second;
}

// The receiver handles the event before this returns, and its changes land in the same maps that
// the test reads. With no receiver set, the event is dropped.
void FakeDialog::sendEvent(const char* eventName)
{
    if (receiver)
        receiver->uiEvent(&dialogControls, eventName);
}

int FakeDialog::loadUserInterface(const char* pszFileName, const int& dt, const int& nISIndex)
{
    // Recorded before the result is returned, so a load that is set up to fail is listed too.
    loads.push_back({textOrEmpty(pszFileName), dt, nISIndex});
    return loadResult;
}

X2GUIExchangeInterface* FakeDialog::X2DX()
{
    // Returning null on request lets a test see how the caller copes without controls. sendEvent()
    // ignores this switch and passes the controls regardless.
    return noControls ? nullptr : &dialogControls;
}

int FakeDialog::exec(bool& bPressedOK)
{
    ++execs;
    // The action plays the user: it gets this dialog, so it can change controls and send events
    // while the caller is still inside exec(). The count above already includes the current call.
    if (execAction)
        execAction(*this);
    // Read after the action, so the action can still decide whether OK was pressed and which
    // result is returned.
    bPressedOK = execPressedOK;
    return execResult;
}
