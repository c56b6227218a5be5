// The client game's side of the inverse-kinematics imports with the least behaviour until the client
// game is built: there are no entity arrays yet, only the predicted player.
#include "cgame/cg_ik.h"

#include "client/cl_input.h"

void PIXBeginNamedEvent(int color, const char* name, ...) {}

centity_s* CG_GetEntity(int localClientNum, int entnum)
{
    return nullptr;
}

float GetWiimoteAimX(int localClientNum)
{
    return clients ? clients[0].wiimoteAimX : 0.0f;
}

float GetWiimoteAimY(int localClientNum)
{
    return clients ? clients[0].wiimoteAimY : 0.0f;
}
