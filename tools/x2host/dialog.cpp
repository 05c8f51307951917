/*
 * Plays the part of the host's dialog window without showing one. A dialog file is parsed into a
 * form of controls, the plug-in reads and changes them through the interface methods, and exec
 * feeds it queued events and clicks in place of a user. Messages, events and calls on unknown
 * controls are kept as remarks, which render prints below the controls. The form is shared by all
 * of this, so a file must be loaded before the controls can be found.
 */
#include "dialog.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

#include "controller/bounded_copy.h"
#include "text.h"

namespace
{
// Keeps a text on one output line. It is cut at each newline, the pieces pass through
// printableText, and a backslash and an "n" go between them, so two lines "a" and "b" come out as
// "a\nb" in quotes. Without a further newline the length given to substr is huge, which simply
// takes the rest.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t start = 0;;)
    {
        const std::size_t newline = text.find('\n', start);
        out += printableText(text.substr(start, newline - start));
        if (newline == std::string::npos)
            break;
        out += "\\n";
        start = newline + 1;
    }
    return out + "\"";
}
} // namespace

bool parseUiFile(const std::string& path, UiForm& form, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string xml;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        xml.append(buffer, got);
    std::fclose(file);
    // The text parser knows nothing of files, so its message gets the path put in front here.
    // Callers can show error as it is in either failure case.
    if (!parseUiText(xml, form, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

HeadlessDialog::HeadlessDialog(std::vector<std::string> searchFolders, X2GUIEventInterface* eventReceiver)
    : folders(std::move(searchFolders)), receiver(eventReceiver)
{
}

int HeadlessDialog::loadUserInterface(const char* pszFileName, const int&, const int&)
{
    const std::string name = pszFileName ? pszFileName : "";
    // Only a file of the plug-in's own folders may be loaded.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    {
        error = "refusing dialog file name \"" + name + "\": expected a bare file name";
        return loadFailed;
    }
    // Collects the folders that had no such file, purely for the error message. The order of
    // folders is the order of preference, since the first match ends the search.
    std::string tried;
    for (const std::string& folder : folders)
    {
        const std::string candidate = folder + "/" + name;
        // A directory or device that happens to have the right name is passed over like a missing
        // file.
        struct stat info;
        if (stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            tried += (tried.empty() ? "" : ", ") + folder;
            continue;
        }
        // A file that is found but cannot be parsed ends the search. Going on to a later folder
        // would hide the broken file behind another copy.
        if (!parseUiFile(candidate, uiForm, error))
            return loadFailed;
        // Set only after a successful parse, so path names the file the form came from. The error
        // is cleared so that an earlier failed load does not make this one look bad.
        path = candidate;
        error.clear();
        return 0;
    }
    error = "dialog file " + name + " not found (looked in " + (tried.empty() ? "no folder" : tried) + ")";
    return loadFailed;
}

void HeadlessDialog::deliver(const std::string& event)
{
    // Recorded before the receiver is called, so remarks caused by the handler come after the
    // event that led to them. Without a receiver the event is still recorded.
    remarks.push_back("event " + event);
    if (receiver)
        receiver->uiEvent(this, event.c_str());
}

// Works through the queued entries in order. An entry starting with "on_" is an event and goes out
// unchanged, such as "on_timer"; anything else names a control to click, so "pushButton" is
// delivered as "on_pushButton_clicked". A click that cannot be made is counted in refused and does
// not stop the rest, and the return value is 0 either way.
int HeadlessDialog::exec(bool& bPressedOK)
{
    for (const std::string& event : pending)
    {
        if (event.rfind("on_", 0) == 0)
        {
            deliver(event);
            continue;
        }
        // The lookup is const, but the form belongs to this object and is not const here, so
        // casting the const away to turn over a check box is valid. The enabled state is read at
        // the moment of the click, so an earlier event in the same run can enable or disable the
        // control.
        UiControl* button = const_cast<UiControl*>(control(event));
        if (!button || !button->enabled)
        {
            remarks.push_back("cannot click " + event +
                              (button ? ": it is disabled" : ": the dialog has no such control"));
            ++refused;
            continue;
        }
        // A click on a check box turns it over, as in the host's dialog.
        if (button->className == "QCheckBox")
            button->checked = !button->checked;
        deliver("on_" + event + "_clicked");
    }
    // Emptied so that running the dialog again does not repeat the same clicks.
    pending.clear();
    bPressedOK = accepted;
    return 0;
}

// With duplicate names the first control wins. The pointer leads into the form's own list, so do
// not keep it across another load.
const UiControl* HeadlessDialog::control(const std::string& name) const
{
    for (const UiControl& candidate : uiForm.controls)
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

// Common entry for the methods that take a control name. A name that is not in the form leaves a
// remark with the operation, which makes a misspelt name in the plug-in visible, and the null
// result tells the caller to do nothing or return a default. A null name is looked up as an empty
// one.
UiControl* HeadlessDialog::find(const char* name, const char* operation)
{
    const UiControl* found = control(name ? name : "");
    if (!found)
        remarks.push_back(std::string(operation) + " on unknown control \"" + (name ? printableText(name) : "(null)") +
                          "\"");
    return const_cast<UiControl*>(found);
}

void HeadlessDialog::setText(const char* pszObjectName, const char* pszValue)
{
    if (UiControl* target = find(pszObjectName, "setText"))
        target->text = pszValue ? pszValue : "";
}

void HeadlessDialog::text(const char* pszObjectName, char* pszOut, const int& nOutMaxSize)
{
    const UiControl* target = find(pszObjectName, "text");
    // The output is written even for an unknown control, as an empty text, so the caller is not
    // left reading old buffer contents.
    copyBounded(target ? target->text : "", pszOut, nOutMaxSize);
}

void HeadlessDialog::setEnabled(const char* pszObjectName, const bool& bEnabled)
{
    if (UiControl* target = find(pszObjectName, "setEnabled"))
        target->enabled = bEnabled;
}

bool HeadlessDialog::isEnabled(const char* pszObjectName)
{
    const UiControl* target = find(pszObjectName, "isEnabled");
    return target && target->enabled;
}

void HeadlessDialog::setCurrentIndex(const char* pszObjectName, const int& nValue)
{
    if (UiControl* target = find(pszObjectName, "setCurrentIndex"))
        target->currentIndex = nValue;
}

int HeadlessDialog::currentIndex(const char* pszObjectName)
{
    const UiControl* target = find(pszObjectName, "currentIndex");
    // For an unknown control the answer is -1, the usual value for no selection.
    return target ? target->currentIndex : -1;
}

void HeadlessDialog::setChecked(const char* pszObjectName, const int& nValue)
{
    if (UiControl* target = find(pszObjectName, "setChecked"))
        target->checked = nValue;
}

int HeadlessDialog::isChecked(const char* pszObjectName)
{
    const UiControl* target = find(pszObjectName, "isChecked");
    return target ? target->checked : 0;
}

void HeadlessDialog::comboBoxAppendString(const char* pszControlName, const char* pszValue)
{
    if (UiControl* target = find(pszControlName, "comboBoxAppendString"))
    {
        target->items.push_back(pszValue ? pszValue : "");
        // The first entry added to a list with no selection becomes the selected one, as in a Qt
        // combo box. Later entries leave the selection alone.
        if (target->currentIndex < 0)
            target->currentIndex = 0;
    }
}

void HeadlessDialog::tableWidgetSetItem(const char* pszControlName, const int& nRow, const int& nCol,
                                        const char* pszValue)
{
    // Table cells have no storage of their own: row 2, column 1 is kept in the control's
    // properties under "item 2,1". tableWidgetGetItem must build exactly the same key.
    if (UiControl* target = find(pszControlName, "tableWidgetSetItem"))
        target->properties["item " + std::to_string(nRow) + "," + std::to_string(nCol)] = pszValue ? pszValue : "";
}

void HeadlessDialog::tableWidgetGetItem(const char* pszControlName, const int& nRow, const int& nCol, char* pszValue,
                                        const int& nOutMaxSize)
{
    // Stays empty for an unknown control or a cell that was never set, and is copied out in both
    // cases.
    std::string value;
    if (UiControl* target = find(pszControlName, "tableWidgetGetItem"))
    {
        const auto item = target->properties.find("item " + std::to_string(nRow) + "," + std::to_string(nCol));
        if (item != target->properties.end())
            value = item->second;
    }
    copyBounded(value, pszValue, nOutMaxSize);
}

void HeadlessDialog::tableWidgetCurrentRow(const char*, int& nRow)
{
    // Nobody can select a cell here, so the row is reported as -1, and the column below likewise.
    nRow = -1;
}

void HeadlessDialog::tableWidgetCurrentCol(const char*, int& nCol)
{
    nCol = -1;
}

void HeadlessDialog::tableWidgetRemoveRow(const char* pszControlName, const int&)
{
    find(pszControlName, "tableWidgetRemoveRow");
}

void HeadlessDialog::tableWidgetRemoveCol(const char* pszControlName, const int&)
{
    find(pszControlName, "tableWidgetRemoveCol");
}

void HeadlessDialog::messageBox(const char* pszTitle, const char* pszMessage)
{
    // Nothing waits for an answer: the message becomes a remark and the plug-in carries on at
    // once.
    remarks.push_back(std::string("message box \"") + (pszTitle ? pszTitle : "") +
                      "\": " + (pszMessage ? pszMessage : ""));
}

bool HeadlessDialog::invokeMethod(const char* pszObjectName, const char* pszMethodName, char* pszReturn,
                                  const int& nReturnMaxSize, const char*)
{
    remarks.push_back(std::string("invokeMethod ") + (pszMethodName ? pszMethodName : "") + " on " +
                      (pszObjectName ? pszObjectName : "") + " is not supported");
    // The return buffer is emptied as well as returning false, so a caller that ignores the result
    // finds no stale text.
    copyBounded("", pszReturn, nReturnMaxSize);
    return false;
}

void HeadlessDialog::setPropertyString(const char* pszObjectName, const char* pszPropertyName, const char* pszValue)
{
    UiControl* target = find(pszObjectName, "setPropertyString");
    if (!target || !pszPropertyName)
        return;
    // The "text" property is the same thing as the control's text, so it goes to that field, where
    // text() and render can see it. Other names go to the property map. propertyString makes the
    // same distinction.
    if (std::strcmp(pszPropertyName, "text") == 0)
        target->text = pszValue ? pszValue : "";
    else
        target->properties[pszPropertyName] = pszValue ? pszValue : "";
}

void HeadlessDialog::propertyString(const char* pszObjectName, const char* pszPropertyName, char* pszOut,
                                    const int& nOutMaxSize)
{
    std::string value;
    if (const UiControl* target = find(pszObjectName, "propertyString"); target && pszPropertyName)
    {
        if (std::strcmp(pszPropertyName, "text") == 0)
            value = target->text;
        else if (const auto found = target->properties.find(pszPropertyName); found != target->properties.end())
            value = found->second;
    }
    copyBounded(value, pszOut, nOutMaxSize);
}

void HeadlessDialog::setPropertyInt(const char* pszObjectName, const char* pszPropertyName, const int& nValue)
{
    if (UiControl* target = find(pszObjectName, "setPropertyInt"); target && pszPropertyName)
        target->properties[pszPropertyName] = std::to_string(nValue);
}

void HeadlessDialog::propertyInt(const char* pszObjectName, const char* pszPropertyName, int& nValue)
{
    if (const UiControl* target = find(pszObjectName, "propertyInt"); target && pszPropertyName)
        if (const auto found = target->properties.find(pszPropertyName); found != target->properties.end())
            nValue = std::atoi(found->second.c_str());
}

void HeadlessDialog::setPropertyDouble(const char* pszObjectName, const char* pszPropertyName, const double& dValue)
{
    if (UiControl* target = find(pszObjectName, "setPropertyDouble"); target && pszPropertyName)
    {
        std::ostringstream text;
        // The stream's default of 6 digits would turn 12.3456789 into 12.3457. With 15, decimal
        // values of up to 15 significant digits come back as they were given.
        text.precision(15);
        text << dValue;
        target->properties[pszPropertyName] = text.str();
    }
}

void HeadlessDialog::propertyDouble(const char* pszObjectName, const char* pszPropertyName, double& dValue)
{
    if (const UiControl* target = find(pszObjectName, "propertyDouble"); target && pszPropertyName)
        if (const auto found = target->properties.find(pszPropertyName); found != target->properties.end())
            dValue = std::atof(found->second.c_str());
}

std::string HeadlessDialog::render() const
{
    std::ostringstream out;
    out << "+-- " << (uiForm.title.empty() ? "dialog" : uiForm.title) << " (" << path << ")\n";
    // The starting widths are minimums. The first pass widens them to the longest name and class,
    // so the subtractions in the second cannot go below zero; a name of 4 characters in a column
    // of 10 gets 8 spaces, two of them as the gap.
    std::size_t nameWidth = 4;
    std::size_t classWidth = 5;
    for (const UiControl& control : uiForm.controls)
    {
        nameWidth = std::max(nameWidth, control.name.size());
        classWidth = std::max(classWidth, control.className.size());
    }
    for (const UiControl& control : uiForm.controls)
    {
        out << "| " << control.name << std::string(nameWidth - control.name.size() + 2, ' ') << control.className
            << std::string(classWidth - control.className.size() + 2, ' ')
            << (control.enabled ? "enabled " : "disabled") << "  "
            << (control.className == "QCheckBox" ? (control.checked ? "[x] " : "[ ] ") : "") << quoted(control.text);
        if (!control.items.empty())
        {
            // The selected item is put in square brackets. With a current index of -1 none
            // matches, because the loop index is compared as an int.
            out << "  items:";
            for (std::size_t i = 0; i < control.items.size(); ++i)
                out << (static_cast<int>(i) == control.currentIndex ? " [" : " ") << quoted(control.items[i])
                    << (static_cast<int>(i) == control.currentIndex ? "]" : "");
        }
        out << '\n';
    }
    // Remarks come out in the order they were made, so the output reads as a log of the run below
    // the final state of the controls.
    for (const std::string& remark : remarks)
        out << "| (" << remark << ")\n";
    out << "+--\n";
    return out.str();
}
