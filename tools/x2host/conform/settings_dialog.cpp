#include "conform/conformance.h"

#include <cctype>

#include "dialog.h"
#include "facade.h"
#include "licensedinterfaces/modalsettingsdialoginterface.h"
#include "licensedinterfaces/sberrorx.h"

namespace conform
{
namespace
{
// A dialog's own OK or Cancel, as a plain push button rather than a button box: the host's to act on.
bool closesTheDialog(const UiControl& button)
{
    std::string text;
    // Both the "&" that marks a keyboard shortcut and the letter case are dropped, so "&OK" and
    // "Ok" both match "ok". The cast is needed because tolower is undefined for negative char
    // values.
    for (const char c : button.text)
        if (c != '&')
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "ok" || text == "cancel";
}
} // namespace

void Conformance::dialogChecks(bool linked)
{
    category = CategoryId::settingsDialog;
    const std::string state = linked ? "" : " without a link";
    if (!settingsDialog)
    {
        notOffered({CheckId::dialogOpens, state}, "ModalSettingsDialogInterface");
        return;
    }
    // One full run of the dialog. Events are queued first because execution plays them back, and
    // the dialog is fetched afterwards. The pointer can be null, so it is tested before use.
    auto open = [&](std::vector<std::string> events, int& code) -> const HeadlessDialog*
    {
        facade.setNextDialogEvents(std::move(events));
        timed("initModalSettingsDialog", fast, [&] { return settingsDialog->initModalSettingsDialog(); });
        code = timed("execModalSettingsDialog", extended, [&] { return settingsDialog->execModalSettingsDialog(); });
        return facade.lastDialog();
    };
    int code = 0;
    const HeadlessDialog* dialog = open({"on_timer"}, code);
    if (code != SB_OK || !dialog || !dialog->loadError().empty())
    {
        result({CheckId::dialogOpens, state}, false,
               "execModalSettingsDialog " + codeText(code) + (dialog ? " " + dialog->loadError() : ", no dialog"));
        return;
    }
    // The dialog file is parsed a second time to recover the texts as written in it. A control
    // whose text now differs was set by the driver; one set to the same text it already had does
    // not count.
    UiForm described;
    std::string error;
    parseUiFile(dialog->loadedPath(), described, error);
    std::vector<std::string> buttons, disabled, filled;
    for (const UiControl& control : dialog->form().controls)
    {
        if (control.className == "QPushButton" && !closesTheDialog(control))
            (control.enabled ? buttons : disabled).push_back(control.name);
        for (const UiControl& original : described.controls)
            if (original.name == control.name && original.text != control.text)
                filled.push_back(control.name);
    }
    auto list = [](const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : " ") + name;
        return text.empty() ? std::string("none") : text;
    };
    result({CheckId::dialogOpens, state}, true,
           "loads " + dialog->loadedPath().substr(dialog->loadedPath().rfind('/') + 1) + " with " +
               std::to_string(dialog->form().controls.size()) + " controls");
    if (!linked)
    {
        result(CheckId::buttonsDisabledWithoutLink, buttons.empty(),
               "disabled: " + list(disabled) + "; enabled: " + list(buttons));
        return;
    }
    result(CheckId::fillsControls, !filled.empty(), "set: " + list(filled));
    if (!simulator)
    {
        notApplicable(CheckId::buttonsAct,
                      "the buttons change the controller's settings: pressed only on the simulator");
        return;
    }
    auto commandsReceived = [&]
    {
        SimulatorStatus mount;
        return status(mount) ? mount.number("commandsReceived") : 0.0;
    };
    // Opening the dialog may itself send commands, so a run without events measures that cost
    // first. If opening costs 6 commands and a run with one click costs 8, the click is credited
    // with 2.
    double before = commandsReceived();
    open({}, code);
    const double opening = commandsReceived() - before;
    for (const std::string& button : buttons)
    {
        before = commandsReceived();
        dialog = open({button}, code);
        const double sent = commandsReceived() - before - opening;
        const bool clicked = code == SB_OK && dialog && dialog->refusedClicks() == 0;
        // A click that went through but sent nothing proves neither success nor failure, so it is
        // reported as not applicable. A refused click or an error code still fails.
        if (clicked && sent <= 0)
            notApplicable({CheckId::buttonActs, button}, "clicked; it sends nothing to the controller");
        else
            result({CheckId::buttonActs, button}, clicked,
                   "execModalSettingsDialog " + codeText(code) + ", " + fixed(sent, 0) + " commands sent by the click");
    }
}
} // namespace conform
