/*
 * Declares the tracking control, which keeps no copy of the mode or offsets: each getter asks the
 * controller anew.
 */
#ifndef VORK_CONTROLLER_TRACKING_H
#define VORK_CONTROLLER_TRACKING_H

#include "controller/transport.h"

// The tracking mode and the custom rate's offsets, in controller units.
namespace area
{
class Tracking
{
public:
    explicit Tracking(Transport& line) : transport(line) {}

    int setTrackingRates(bool trackingOn, bool sidereal, double raOffset, double decOffset);
    int setCustomTRateOffsetRA(double offset);
    int setCustomTRateOffsetDec(double offset);
    int getTrackRates(bool& trackingOn, double& raOffset, double& decOffset);
    int getTrackingMode(bool& trackingOn);
    int getCustomTRateOffsetRA(double& offset);
    int getCustomTRateOffsetDec(double& offset);

private:
    // Not owned: the transport must live longer than this object.
    Transport& transport;
};

} // namespace area

#endif
