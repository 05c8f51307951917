#include "plugin/x2mount.h"

#include <cstring>
#include <string>

namespace
{
// Controls that act on the controller, in the order they are enabled.
const char* const kControllerControls[] = {"pushButton", "pushButton_2", "pushButton_3", "alignmentType",
                                           "pushButton_4"};

void setControlsEnabled(X2GUIExchangeInterface& dialog, bool enabled)
{
    for (const char* control : kControllerControls)
        dialog.setEnabled(control, enabled);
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

    ControllerLock lock(*this);
    if (linkEstablished)
    {
        fillSettingsDialog(*dialog);
    }
    else
    {
        for (const char* control : {"time_date", "siteName", "longitude", "latitude", "timezone"})
            dialog->setText(control, "");
        setControlsEnabled(*dialog, false);
    }
    // Every change reaches the controller when its button is pressed; nothing to store on OK.
    bool pressedOK = false;
    return ui->exec(pressedOK);
}

void X2Mount::fillSettingsDialog(X2GUIExchangeInterface& dialog)
{
    setControlsEnabled(dialog, true);

    std::string siteName;
    if (controller.getSiteName(siteName) == 0)
        dialog.setText("siteName", siteName.c_str());

    std::string longitude, latitude, timeZone;
    if (controller.getSiteData(longitude, latitude, timeZone) != 0)
        longitude = latitude = timeZone = "";
    dialog.setText("longitude", longitude.c_str());
    dialog.setText("latitude", latitude.c_str());
    dialog.setText("timezone", timeZone.c_str());

    std::string clock;
    if (readClockText(clock) == 0)
        dialog.setText("time_date", clock.c_str());
    showTopActiveFault(dialog);
}

int X2Mount::readClockText(std::string& text)
{
    std::string timeText, dateText;
    const int timeResult = controller.getStandardTime(timeText);
    const int dateResult = controller.getStandardDate(dateText);
    if (timeResult != 0 || dateResult != 0)
        return timeResult | dateResult;
    text = dateText + " - " + timeText;
    return SB_OK;
}

void X2Mount::showTopActiveFault(X2GUIExchangeInterface& dialog)
{
    std::string fault;
    if (controller.getTopActiveFault(fault) == 0)
        dialog.setText("activeFault", fault.c_str());
}

void X2Mount::uiEvent(X2GUIExchangeInterface* uiex, const char* pszEvent)
{
    if (!linkEstablished || !uiex || !pszEvent)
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
        controller.setSiteData(-longitude, latitude, timeZone);
    }
    if (std::strcmp(pszEvent, "on_pushButton_2_clicked") == 0)
    {
        const int timeResult = controller.syncTime();
        const int dateResult = controller.syncDate();
        std::string clock;
        if (readClockText(clock) == 0 && timeResult == 0 && dateResult == 0)
            uiex->setPropertyString("time_date", "text", clock.c_str());
    }
    if (std::strcmp(pszEvent, "on_pushButton_3_clicked") == 0)
        controller.markParkPosition();
}
