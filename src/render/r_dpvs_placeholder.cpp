// The portal walk and the culling of cells and entities with the least behaviour until they are built:
// nothing is found visible; each call is recorded, so that the scene's order can be checked.
#include "render/r_dpvs.h"

#include "core/call_trace.h"
#include "render/render.h"

void R_SetupWorldSurfacesDpvs(const GfxViewParms*)
{
    COM_TRACE_CALL();
}

void R_SetViewFrustumPlanes(GfxViewInfo*)
{
    COM_TRACE_CALL();
}


void R_FilterEntitiesIntoCells(int)
{
    COM_TRACE_CALL();
}

void R_AddWorldSurfacesDpvs(const GfxViewParms*, int)
{
    COM_TRACE_CALL();
}

void R_CullDynamicPointLightsInCameraView()
{
    COM_TRACE_CALL();
}

void R_DrawAllDynEnt(const GfxViewInfo*)
{
    COM_TRACE_CALL();
}

void R_DrawAllSceneEnt(const GfxViewInfo*)
{
    COM_TRACE_CALL();
}

void R_AddAllSceneEntSurfacesCamera(const GfxViewInfo*)
{
    COM_TRACE_CALL();
}








unsigned int R_SetVisData(unsigned int)
{
    return 0;
}
