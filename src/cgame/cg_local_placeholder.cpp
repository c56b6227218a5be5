// The client game's state of local client 0 with the least behaviour until the client game is built:
// there is none, and the pause variable reads 0 until it is registered.
#include "cgame/cg_local.h"

#include "anim/dobj.h"
#include "cgame/cg_pmove.h"
#include "core/dvar.h"
#include "core/q_angles.h"

void CG_SetSuccessfulCmdHint(cg_s* cg, int hint)
{
    cg->successfulCmdHintType = hint;
    cg->successfulCmdHintTime = cg->time;
}

int CG_GetPausedValue()
{
    const dvar_s* dvar = Dvar_FindVar("cg_paused");
    return dvar ? dvar->current.integer : 0;
}

#ifdef BRANDVELL_TEST_HOOKS
void (*cg_traceHook)(CgTraceResult* trace, const float* start, const float* end);
#endif

void CG_LocationalTrace(CgTraceResult* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool)
{
    trace->fraction = 1.0f;
    trace->normal[0] = trace->normal[1] = trace->normal[2] = 0.0f;
#ifdef BRANDVELL_TEST_HOOKS
    if (cg_traceHook)
        cg_traceHook(trace, start, end);
#endif
}

// Without hit boxes of client entities yet, a located trace meets what the move's traces meet.
void CG_LocationalTrace(trace_t* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool)
{
    const float zero[3] = {};
    CG_TraceCapsule(trace, start, zero, zero, end, passEntityNum, contentMask, nullptr, 0);
}
