/*
 * Fills and runs the modal settings dialog, and answers its events. Before the run the fields are
 * read from the controller if a link exists, or blanked if not; while the dialog is open, its
 * timer and buttons come in through uiEvent and act on the controller at once. The same small
 * helpers serve both paths, so a field is read and shown the same way at the start and after a
 * button. Only the trace choice waits for OK.
 */
#include "plugin/x2mount.h"

#include <cstring>
#include <string>

namespace
{
// Controls that act on the controller, in the order they are enabled.
const char* const kControllerControls[] = {"pushButton", "pushButton_2", "pushButton_3"};
// Has to match the check box's name in VORK.ui: it is set before the run and read back after OK.
constexpr const char* kTraceCheckBox = "traceExchanges";
constexpr const char* kHelpTitle = "VORK Mount Settings: help";

// The help button, pushButton_4, is not in the list, so it stays usable without a link.
void setControlsEnabled(X2GUIExchangeInterface& dialog, bool enabled)
{
    for (const char* control : kControllerControls)
        dialog.setEnabled(control, enabled);
}

// Works from the mount type alone and sends no command, which lets the dialog show it without a
// link too.
std::string alignmentText(MountTypeInterface::Type type)
{
    const MountSetup setup = area::Link::setupFor(type);
    return std::string(setup.name) + ": alignment " + setup.alignment + ", meridian avoidance " +
           setup.meridianAvoidance + "; the link sets it for the mount chosen in TheSkyX";
}
} // namespace

int X2Mount::execModalSettingsDialog(void)
{
    X2ModalUIUtil uiUtil(this, facade);
    X2GUIInterface* ui = uiUtil.X2UI();
    if (!ui)
        return ERR_POINTER;
    const int loaded = ui->loadUserInterface("VORK.ui", deviceType(), instanceIndex);
    if (loaded != 0)
        return loaded;
    X2GUIExchangeInterface* dialog = ui->X2DX();
    if (!dialog)
        return ERR_POINTER;

    // The lock spans the modal run as well as the filling, so commands sent by uiEvent while the
    // dialog is open fall inside it; uiEvent takes no lock itself.
    return underLock(
        [&]
        {
            if (linkEstablished)
            {
                fillSettingsDialog(*dialog);
            }
            else
            {
                // Without a link nothing may be asked of the controller, so its fields are emptied
                // instead of showing the form's placeholder texts.
                for (const char* control : {"time_date", "siteName", "longitude", "latitude", "timezone"})
                    dialog->setText(control, "");
                setControlsEnabled(*dialog, false);
            }
            dialog->setText("alignmentType", alignmentText(controller.link.mountType()).c_str());
            dialog->setChecked(kTraceCheckBox, traceChosen() ? 1 : 0);
            dialog->setText("tracePath", traceStateText().c_str());
            // The buttons act at once; OK keeps the trace choice, Cancel leaves it as it was.
            bool pressedOK = false;
            const int result = ui->exec(pressedOK);
            // The check box counts only when the run itself succeeded and ended with OK; a failed
            // run leaves the trace choice alone.
            if (result == SB_OK && pressedOK)
                chooseTrace(dialog->isChecked(kTraceCheckBox) != 0);
            return result;
        });
}

// Expects an established link. Each read stands alone: one that fails does not keep the later
// fields from being filled.
void X2Mount::fillSettingsDialog(X2GUIExchangeInterface& dialog)
{
    setControlsEnabled(dialog, true);
    showSite(dialog);
    std::string clock;
    if (readClockText(clock) == 0)
        dialog.setText("time_date", clock.c_str());
    showTopActiveFault(dialog);
}

void X2Mount::showSite(X2GUIExchangeInterface& dialog)
{
    std::string siteName;
    if (controller.site.getSiteName(siteName) == 0)
        dialog.setText("siteName", siteName.c_str());

    std::string longitude, latitude, timeZone;
    // The three values belong together: if the read fails, all of them are blanked, even those
    // already received, so the dialog never mixes a new longitude with an old latitude.
    if (controller.site.getSiteData(longitude, latitude, timeZone) != 0)
        longitude = latitude = timeZone = "";
    dialog.setText("longitude", longitude.c_str());
    dialog.setText("latitude", latitude.c_str());
    dialog.setText("timezone", timeZone.c_str());
}

// Asks for both time and date even when the first fails, and writes text only when both succeed,
// as date, " - ", time. On failure the caller's text is untouched and a failure code comes back.
int X2Mount::readClockText(std::string& text)
{
    std::string timeText, dateText;
    const int timeResult = controller.clock.getStandardTime(timeText);
    const int dateResult = controller.clock.getStandardDate(dateText);
    if (timeResult != 0 || dateResult != 0)
        return firstFailure({timeResult, dateResult});
    text = dateText + " - " + timeText;
    return SB_OK;
}

// A failed read leaves the field with what it showed before.
void X2Mount::showTopActiveFault(X2GUIExchangeInterface& dialog)
{
    std::string fault;
    if (controller.information.getTopActiveFault(fault) == 0)
        dialog.setText("activeFault", fault.c_str());
}

// Built anew at each call, so the trace state in it is current. The 15 degrees follow from the
// sky's turn: 360 degrees in 24 hours, so a clock one hour ahead is 15 degrees off.
std::string X2Mount::helpText() const
{
    return std::string(
               "Send TheSkyX site to controller: writes TheSkyX's longitude, latitude and time zone into the "
               "controller's site in use; the site fields then show that site as the controller holds it.\n"
               "Set park position here: the mount's current position becomes the controller's park position.\n"
               "Set controller clock from computer: writes the local date and time TheSkyX gives, its "
               "daylight-saving hour included. The controller keeps standard time: while daylight saving is in "
               "effect its clock then runs an hour ahead and gotos land about 15 degrees off in right ascension. "
               "Leave a clock that is right alone, or have TheSkyX give standard time while you set it.\n"
               "The buttons act at once and need a link. OK keeps the trace choice, Cancel leaves it.\n\n"
               "Trace: ") +
           traceStateText() +
           ". Send the trace files with a bug report.\n\n"
           "More in the plug-in's README.md (the first night with a real mount, daylight saving and the "
           "controller's clock, the settings dialog) and docs/troubleshooting.md (serial ports, a controller "
           "that does not answer, x2host doctor).";
}

// Help is answered before the link check because it needs no controller; every other event is
// dropped without a link. Unknown names match no branch and do nothing.
void X2Mount::uiEvent(X2GUIExchangeInterface* uiex, const char* pszEvent)
{
    if (!uiex || !pszEvent)
        return;
    if (std::strcmp(pszEvent, "on_pushButton_4_clicked") == 0)
        uiex->messageBox(kHelpTitle, helpText().c_str());
    if (!linkEstablished)
        return;

    if (std::strcmp(pszEvent, "on_timer") == 0)
    {
        std::string clock;
        if (readClockText(clock) == 0)
            uiex->setText("time_date", clock.c_str());
        showTopActiveFault(*uiex);
    }
    if (std::strcmp(pszEvent, "on_pushButton_clicked") == 0 && facade)
    {
        // The host counts longitude positive to the west, the controller to the east.
        const double longitude = facade->longitude();
        const double latitude = facade->latitude();
        const double timeZone = facade->timeZone();
        // Only the longitude changes sign: 71.5 from the host, west, is sent as -71.5, and -15 as
        // 15.
        controller.site.setSiteData(-longitude, latitude, timeZone);
        // What the controller holds now, its name included, replaces what the dialog showed.
        showSite(*uiex);
    }
    if (std::strcmp(pszEvent, "on_pushButton_2_clicked") == 0)
    {
        const int timeResult = controller.clock.syncTime();
        const int dateResult = controller.clock.syncDate();
        std::string clock;
        // The new clock is shown only if both settings and the read-back succeeded; otherwise the
        // old text stays until a timer event reads the clock again.
        if (readClockText(clock) == 0 && timeResult == 0 && dateResult == 0)
            uiex->setPropertyString("time_date", "text", clock.c_str());
    }
    if (std::strcmp(pszEvent, "on_pushButton_3_clicked") == 0)
        controller.park.markParkPosition();
}
