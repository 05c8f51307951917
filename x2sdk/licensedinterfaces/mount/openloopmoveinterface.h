/*
 * Abstract move in a direction at an indexed rate, which runs from a start call to an end call
 * rather than to a target.
 */
#ifndef X2SDK_OPENLOOPMOVEINTERFACE_H
#define X2SDK_OPENLOOPMOVEINTERFACE_H

#include "../../licensedinterfaces/mountdriverinterface.h"

#define OpenLoopMoveInterface_Name "com.bisque.TheSkyX.OpenLoopMoveInterface/1.0"

class OpenLoopMoveInterface
{
public:
    virtual ~OpenLoopMoveInterface() {}

    virtual int startOpenLoopMove(const MountDriverInterface::MoveDir& Dir, const int& nRateIndex) = 0;
    virtual int endOpenLoopMove(void) = 0;
    virtual bool allowDiagonalMoves() { return false; }
    virtual int rateCountOpenLoopMove(void) const = 0;
    /* Valid indices run from 0 to rateCountOpenLoopMove() - 1, so a count of 4 allows 0 to 3. */
    virtual int rateNameFromIndexOpenLoopMove(const int& nZeroBasedIndex, char* pszOut, const int& nOutMaxSize) = 0;
    virtual int rateIndexOpenLoopMove(void) = 0;
};

#endif
