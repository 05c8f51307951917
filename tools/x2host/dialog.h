/*
 * Keeps a driver's dialog as plain data: a form of named controls whose text, state and properties
 * the driver sets and reads through the two X2 GUI interfaces. The caller gives the folders to
 * search and the event receiver, then queues events and the closing answer before exec runs. A
 * form has to be loaded before the control calls mean anything, since the controls live in it.
 * Afterwards form, notes, refusedClicks and render show what the driver did.
 */
#ifndef X2HOST_DIALOG_H
#define X2HOST_DIALOG_H

#include <map>
#include <string>
#include <vector>

#include <cstddef>
#include "licensedinterfaces/x2guiinterface.h"

// One struct serves for widgets of different kinds, told apart by className; a field that a kind
// has no use for keeps its default.
struct UiControl
{
    std::string name;
    std::string className;
    std::string text;
    bool enabled = true;
    // -1 is Qt's value for no selection, as distinct from 0, the first item.
    int currentIndex = -1;
    // An int because setChecked and isChecked pass the state as one.
    int checked = 0;
    std::vector<std::string> items;
    std::map<std::string, std::string> properties;
};

// The controls of a Qt Designer file that sit inside its X2Form frame.
struct UiForm
{
    std::string title;
    std::vector<UiControl> controls;
};

// Takes the XML itself, where parseUiFile takes a path. Both hand back the form and the error text
// through references, and the returned bool tells the outcome.
bool parseUiText(const std::string& xml, UiForm& form, std::string& error);
bool parseUiFile(const std::string& path, UiForm& form, std::string& error);

// A dialog without a window: it keeps the controls' state, delivers the events it was
// asked to deliver while it runs, and prints itself as text.
class HeadlessDialog : public X2GUIInterface, public X2GUIExchangeInterface
{
public:
    static constexpr int loadFailed = 1;

    // The receiver is kept as a bare pointer that the dialog does not delete, so it has to outlive
    // every event the dialog delivers.
    HeadlessDialog(std::vector<std::string> searchFolders, X2GUIEventInterface* eventReceiver);

    // Bare control names are clicked ("pushButton_2"); "on_…" names are delivered as given.
    void queueEvents(std::vector<std::string> events) { pending = std::move(events); }
    void setAccept(bool accept) { accepted = accept; }

    int loadUserInterface(const char* pszFileName, const int& dt, const int& nISIndex) override;
    // The dialog is its own exchange object, so this pointer lasts exactly as long as the dialog
    // and must not be deleted separately.
    X2GUIExchangeInterface* X2DX() override { return this; }
    int exec(bool& bPressedOK) override;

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
    bool invokeMethod(const char* pszObjectName, const char* pszMethodName, char* pszReturn = NULL,
                      const int& nReturnMaxSize = 0, const char* pszArg1 = NULL) override;
    void setPropertyString(const char* pszObjectName, const char* pszPropertyName, const char* pszValue) override;
    void propertyString(const char* pszObjectName, const char* pszPropertyName, char* pszOut,
                        const int& nOutMaxSize) override;
    void setPropertyInt(const char* pszObjectName, const char* pszPropertyName, const int& nValue) override;
    void propertyInt(const char* pszObjectName, const char* pszPropertyName, int& nValue) override;
    void setPropertyDouble(const char* pszObjectName, const char* pszPropertyName, const double& dValue) override;
    void propertyDouble(const char* pszObjectName, const char* pszPropertyName, double& dValue) override;

    // A reference to the live form, not a copy: what later calls change shows through it.
    const UiForm& form() const { return uiForm; }
    const UiControl* control(const std::string& name) const;
    const std::string& loadedPath() const { return path; }
    const std::string& loadError() const { return error; }
    const std::vector<std::string>& notes() const { return remarks; }
    int refusedClicks() const { return refused; }
    std::string render() const;

private:
    UiControl* find(const char* name, const char* operation);
    void deliver(const std::string& event);

    std::vector<std::string> folders;
    X2GUIEventInterface* receiver;
    UiForm uiForm;
    std::string path;
    std::string error;
    // queueEvents replaces this list as a whole, so a second call drops what the first one left
    // waiting.
    std::vector<std::string> pending;
    // A dialog for which setAccept is not called counts as accepted.
    bool accepted = true;
    std::vector<std::string> remarks;
    int refused = 0;
};

#endif
