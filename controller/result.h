#ifndef VORK_CONTROLLER_RESULT_H
#define VORK_CONTROLLER_RESULT_H

#include <initializer_list>
#include <string>

// Result codes of controller operations besides 0 and the serial port's own: one failure each,
// but for 1, which the driver's documented interface gives both for a query while the port is not
// open and for a coordinate text with fewer than three fields (the operation tells them apart).
// 3, 5 and 209 are the transport's reception codes the host's tools know.
enum VorkResult : int
{
    VORK_OK = 0,
    VORK_NOT_CONNECTED = 1,        // a query made while the port is not open
    VORK_FEW_FIELDS = 1,           // a coordinate text with fewer than three fields
    VORK_ABORT_PIECE = 3,          // a reply piece began with 0xA5
    VORK_TIMEOUT = 5,              // silence for the timeout, or nothing received
    VORK_BAD_RATE_INDEX = 6,       // an open-loop rate index outside the list
    VORK_NO_NUMBER = 7,            // a reply that holds no number where one is read
    VORK_NO_HOST_SERVICE = 8,      // a host service the operation needs is missing
    VORK_NOT_FINITE = 9,           // an angle, time zone or rate that is not a finite number
    VORK_OUT_OF_RANGE = 10,        // a position or site value that no sky or site can have
    VORK_SITE_UNKNOWN = 11,        // site data asked for before the site in use was read
    VORK_OUT_OF_STEP = 12,         // a reply that cannot answer its command: the line is out of step
    VORK_REFUSED = 13,             // the controller answered that it will not carry out the command
    VORK_LINK_LOST = 14,           // the controller restarted or went away; the link must be made again
    VORK_PORT_NOT_OPENED = 16,     // the serial port could not be opened
    VORK_NO_COMMAND_MODE = 17,     // the controller did not enter command mode in time
    VORK_CLOCK_STATE_UNKNOWN = 18, // whether the controller's clock was ever set could not be read
    VORK_REPLY_TOO_LONG = 209,     // the reply would exceed the receive buffer
};

// "VORK_TIMEOUT: no answer within the timeout"; for a code of none of these, the serial port's
// error and its number.
std::string resultText(int result);
// The same for the result of an exchange, where every code but the transport's own is the port's.
std::string exchangeResultText(int result);
// The first of results that is not VORK_OK, or VORK_OK: where several commands go out, the first
// failure tells why.
int firstFailure(std::initializer_list<int> results);

#endif
