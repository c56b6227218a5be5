// The prediction's callbacks of the player move, with the least behaviour until the client game is
// built: there are no client entities, so traces meet the world alone, every entity may be stood on and
// none has angles to give.
#include "cgame/cg_pmove.h"

#include "collision/collision.h"
#include "collision/sv_world.h"

void CG_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                     const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                     int nprims)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (pm_traceHook)
    {
        pm_traceHook(results, start, mins, maxs, end, passEntityNum, contentMask, prims, nprims);
        return;
    }
#endif
    CM_BoxTrace(results, start, end, mins, maxs, 0, contentMask, prims, nprims);
    bool hit = results->fraction != 1.0f;
    results->hitType = hit ? TRACE_HITTYPE_ENTITY : TRACE_HITTYPE_NONE;
    results->hitId = hit ? ENTITYNUM_WORLD : 0;
}

float CG_GetWaterHeight(const float* position)
{
    return SV_GetWaterHeight(position);
}
