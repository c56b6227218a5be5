// The client game's side of the inverse-kinematics imports with the least behaviour until the client
// game is built: there are no entity arrays yet, only the predicted player.
#include "cgame/cg_ik.h"

void PIXBeginNamedEvent(int color, const char* name, ...) {}

centity_s* CG_GetEntity(int localClientNum, int entnum)
{
    return nullptr;
}
