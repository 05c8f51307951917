/*
 * Queries the controller's model, firmware version and top active fault over the shared transport,
 * checking for a connection before the first two.
 */
#include "controller/information.h"

namespace area
{
int Information::getModel(std::string& modelText)
{
    if (!transport.isConnected())
        return VORK_NOT_CONNECTED;
    const int result = transport.sendQuery(commands::model, modelText);
    if (result == 0)
        model = modelText;
    return result;
}

int Information::getFirmwareVersion(std::string& versionText)
{
    if (!transport.isConnected())
        return VORK_NOT_CONNECTED;
    const int result = transport.sendQuery(commands::firmwareVersion, versionText);
    // Only a successful answer replaces the kept version, so a failed query does not lose it.
    if (result == 0)
        firmwareVersion = versionText;
    return result;
}

int Information::getTopActiveFault(std::string& faultText)
{
    return transport.sendQuery(commands::topActiveFault, faultText);
}
} // namespace area
