#ifndef VORK_CONTROLLER_POINTING_H
#define VORK_CONTROLLER_POINTING_H

#include "controller/link.h"
#include "controller/transport.h"

// Where the mount points, the goto, the sync, and the correction for refraction.
namespace area
{
class Pointing
{
public:
    Pointing(Transport& line, Link& controllerLink);

    // The goto's status means nothing for a moment after a goto starts or a link is made.
    void restartGotoGate() { slewStartTime = transport.now(); }

    int getRaAndDec(double& ra, double& dec);
    int setTarget(double ra, double dec);
    int startSlewTo(double ra, double dec);
    int slewTargetRA_DecEpochNow();
    int isSlewToComplete(bool& complete);
    int syncTo(double ra, double dec);
    int calFromTargetRA_DecEpochNow();
    int alignFromTargetRA_DecCalcSideEpochNow();
    int calFromTargetRA_Dec();
    int alignFromTargetRA_DecCalcSide();
    int Abort();
    int getRefractionCorrEnabled(bool& enabled);
    int setRefractionCorrEnabled(bool enabled);

private:
    // 0 for a target the controller can be given whole, else why not.
    static int checkTarget(double ra, double dec);
    // One reading of commands::gotoRemaining: the goto's remaining count, 0 when it has arrived.
    int getGotoRemaining(int& remaining);

    Transport& transport;
    Link& link;
    // Monotonic, so that a step of the computer's clock cannot stretch or skip the goto gate.
    Transport::Clock::time_point slewStartTime;
};

} // namespace area

#endif
