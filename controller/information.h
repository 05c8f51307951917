/*
 * Declares the queries for the controller's identity and its current fault, with the last model
 * and version read.
 */
#ifndef VORK_CONTROLLER_INFORMATION_H
#define VORK_CONTROLLER_INFORMATION_H

#include <string>

#include "controller/transport.h"

// What the controller tells of itself.
namespace area
{
class Information
{
public:
    explicit Information(Transport& line) : transport(line) {}

    int getModel(std::string& modelText);
    int getFirmwareVersion(std::string& versionText);
    int getTopActiveFault(std::string& faultText);

private:
    // Held by reference, so the transport must outlive this object.
    Transport& transport;
    std::string model;
    std::string firmwareVersion;
};

} // namespace area

#endif
