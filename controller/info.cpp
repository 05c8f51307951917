/*
 * Reads the controller's model, firmware version and top active fault as text. The first two need
 * a link and are also kept in the object, where a failed query leaves the earlier text standing.
 */
#include "controller/vork.h"

int VORK::getModel(std::string& modelText)
{
    if (!connected)
        return VORK_NOT_CONNECTED;
    const int result = sendQuery("!HGsm;", modelText, ReplyForm::text());
    if (result == 0)
        model = modelText;
    return result;
}

int VORK::getFirmwareVersion(std::string& versionText)
{
    if (!connected)
        return VORK_NOT_CONNECTED;
    const int result = sendQuery("!HGfv;", versionText, ReplyForm::text());
    if (result == 0)
        firmwareVersion = versionText;
    return result;
}

int VORK::getTopActiveFault(std::string& faultText)
{
    return sendQuery("!HGtf;", faultText, ReplyForm::text());
}
