// The client game's state of local client 0 with the least behaviour until the client game is built:
// there is none, and the pause variable reads 0 until it is registered.
#include "cgame/cg_local.h"

#include "anim/dobj.h"
#include "collision/cm_types.h"
#include "core/dvar.h"
#include "core/q_angles.h"

int CG_GetPausedValue()
{
    const dvar_s* dvar = Dvar_FindVar("cg_paused");
    return dvar ? dvar->current.integer : 0;
}

#ifdef BRANDVELL_TEST_HOOKS
void (*cg_traceHook)(CgTraceResult* trace, const float* start, const float* end);
#endif

// The terrain bias reads only the fraction and the normal of the client's located trace.
void CG_LocationalTrace(CgTraceResult* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool flag)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (cg_traceHook)
    {
        trace->fraction = 1.0f;
        trace->normal[0] = trace->normal[1] = trace->normal[2] = 0.0f;
        cg_traceHook(trace, start, end);
        return;
    }
#endif
    trace_t full;
    CG_LocationalTrace(&full, start, end, passEntityNum, contentMask, flag);
    trace->fraction = full.fraction;
    for (int i = 0; i < 3; ++i)
        trace->normal[i] = full.normal[i];
}

