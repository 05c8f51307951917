/*
 * Asks the controller for its model, firmware version and top active fault, keeping the first two
 * after a successful query.
 */
#include "controller/vork.h"

int VORK::getModel(std::string& modelText)
{
    if (!connected)
        return VORK_NOT_CONNECTED;
    const int result = sendQuery(commands::model, modelText);
    // A failed query leaves the model kept earlier unchanged.
    if (result == 0)
        model = modelText;
    return result;
}

int VORK::getFirmwareVersion(std::string& versionText)
{
    if (!connected)
        return VORK_NOT_CONNECTED;
    const int result = sendQuery(commands::firmwareVersion, versionText);
    if (result == 0)
        firmwareVersion = versionText;
    return result;
}

int VORK::getTopActiveFault(std::string& faultText)
{
    return sendQuery(commands::topActiveFault, faultText);
}
