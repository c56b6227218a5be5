// The portal walk with the least behaviour until it is built: the camera's view is not set up and no cell
// is visited; each call is recorded, so that the scene's order can be checked.
#include "render/r_dpvs.h"

#include "core/call_trace.h"

void R_SetupWorldSurfacesDpvs(const GfxViewParms*)
{
    COM_TRACE_CALL();
}

void R_SetViewFrustumPlanes(GfxViewInfo*)
{
    COM_TRACE_CALL();
}

void R_AddWorldSurfacesDpvs(const GfxViewParms*, int)
{
    COM_TRACE_CALL();
}
