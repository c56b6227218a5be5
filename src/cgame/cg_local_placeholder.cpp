// The client game's state of local client 0 with the least behaviour until the client game is built:
// there is none, and the pause variable reads 0 until it is registered.
#include "cgame/cg_local.h"

#include "anim/dobj.h"
#include "cgame/cg_pmove.h"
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

// Until the client game animates its objects every tag sits where the base pose puts it.
bool CG_DObjGetWorldTagPos(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float* pos)
{
    unsigned char bone = 254; // no cached bone: search by name
    if (!DObjGetBoneIndex(obj, tagName, &bone))
        return false;
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, bone, &mat);
    float axis[3][3];
    AnglesToAxis(pose->angles, axis);
    for (int i = 0; i < 3; ++i)
        pos[i] = pose->origin[i] + mat.trans[0] * axis[0][i] + mat.trans[1] * axis[1][i] +
                 mat.trans[2] * axis[2][i];
    return true;
}

// Without hit boxes of client entities yet, a located trace meets what the move's traces meet.
void CG_LocationalTrace(trace_t* trace, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool)
{
    const float zero[3] = {};
    CG_TraceCapsule(trace, start, zero, zero, end, passEntityNum, contentMask, nullptr, 0);
}
