#include "dialog.h"

// The x2host of the release archives links no library a user's machine may lack.
bool parseUiText(const std::string&, UiForm&, std::string& error)
{
    error = "this x2host was built without TinyXML-2 and reads no dialog file (build x2host from the sources "
            "for the settings dialog)";
    return false;
}
