#include "controller/result.h"

namespace
{
struct ResultDescription
{
    VorkResult code;
    const char* name;
    const char* text;
    // An exchange can give it; the serial port's own codes may have the number of any other.
    bool fromExchange = false;
};

constexpr ResultDescription kResults[] = {
    {VORK_OK, "VORK_OK", "done"},
    {VORK_NOT_CONNECTED, "VORK_NOT_CONNECTED or VORK_FEW_FIELDS",
     "the serial port is not open, or a coordinate text has fewer than three fields"},
    {VORK_ABORT_PIECE, "VORK_ABORT_PIECE", "a reply piece began with the abort byte", true},
    {VORK_TIMEOUT, "VORK_TIMEOUT", "no answer within the timeout", true},
    {VORK_BAD_RATE_INDEX, "VORK_BAD_RATE_INDEX", "an open-loop rate index outside the list"},
    {VORK_NO_NUMBER, "VORK_NO_NUMBER", "a reply without the number it must hold"},
    {VORK_NO_HOST_SERVICE, "VORK_NO_HOST_SERVICE", "a host service the operation needs is missing"},
    {VORK_NOT_FINITE, "VORK_NOT_FINITE", "an angle, time zone or rate that is not a finite number"},
    {VORK_OUT_OF_RANGE, "VORK_OUT_OF_RANGE", "a position or site value that no sky or site can have"},
    {VORK_SITE_UNKNOWN, "VORK_SITE_UNKNOWN", "the site in use was not read yet"},
    {VORK_OUT_OF_STEP, "VORK_OUT_OF_STEP", "a reply that cannot answer its command: the line is out of step", true},
    {VORK_REFUSED, "VORK_REFUSED", "the controller refused the command", true},
    {VORK_LINK_LOST, "VORK_LINK_LOST", "the controller restarted or went away", true},
    {VORK_PORT_NOT_OPENED, "VORK_PORT_NOT_OPENED", "the serial port could not be opened"},
    {VORK_NO_COMMAND_MODE, "VORK_NO_COMMAND_MODE", "the controller did not enter command mode in time"},
    {VORK_CLOCK_STATE_UNKNOWN, "VORK_CLOCK_STATE_UNKNOWN", "whether the controller's clock was set could not be read"},
    {VORK_REPLY_TOO_LONG, "VORK_REPLY_TOO_LONG", "a reply longer than the receive buffer", true},
};

constexpr bool codesDistinct()
{
    for (const ResultDescription& a : kResults)
    {
        int same = 0;
        for (const ResultDescription& b : kResults)
            same += a.code == b.code ? 1 : 0;
        if (same != 1)
            return false;
    }
    return true;
}
static_assert(codesDistinct(), "each failure has a code of its own");

std::string describe(int result, bool exchange)
{
    for (const ResultDescription& description : kResults)
        if (description.code == result && (description.fromExchange || !exchange))
            return std::string(description.name) + ": " + description.text;
    return "serial port error " + std::to_string(result);
}
} // namespace

std::string resultText(int result)
{
    return describe(result, false);
}

std::string exchangeResultText(int result)
{
    return describe(result, true);
}

int firstFailure(std::initializer_list<int> results)
{
    for (const int result : results)
        if (result != VORK_OK)
            return result;
    return VORK_OK;
}
