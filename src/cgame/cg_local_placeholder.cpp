// The client game's state of local client 0 with the least behaviour until the client game is built:
// there is none, and the pause variable reads 0 until it is registered.
#include "cgame/cg_local.h"

#include "core/dvar.h"

cg_s* cgArray;

void CG_SetSuccessfulCmdHint(cg_s* cg, int hint)
{
    cg->successfulCmdHintType = hint;
    cg->successfulCmdHintTime = cg->time;
}

// No zoom yet: the view shows the base field of view, 65 until the client game registers it.
float CG_GetViewFov(int localClientNum)
{
    const dvar_s* dvar = Dvar_FindVar("cg_fov");
    return dvar ? dvar->current.value : 65.0f;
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

// No client builtin tables yet: every name is a script function.
void (*CScr_GetFunction(const char** pName, int* type))()
{
    return nullptr;
}

void (*CScr_GetMethod(const char** pName, int* type))(scr_entref_t)
{
    return nullptr;
}
