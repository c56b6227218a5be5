// The client game's side of the inverse-kinematics imports with the least behaviour until the client
// game is built: entity arrays that nothing fills yet, and the predicted player.
#include "cgame/cg_ik.h"

#include "cgame/cg_local.h"
#include "client/cl_input.h"

void PIXBeginNamedEvent(int color, const char* name, ...) {}

centity_s* CG_GetEntity(int localClientNum, int entnum)
{
    if (entnum < 0 || entnum >= 2 * CG_MAX_ENTITIES)
        return nullptr;
    return entnum < CG_MAX_ENTITIES ? &cg_entitiesArray[localClientNum][entnum]
                                    : &cg_fakeEntitiesArray[localClientNum][entnum - CG_MAX_ENTITIES].cent;
}
