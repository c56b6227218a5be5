// The culling of entities in visible cells and the scene entities' resolution with the least behaviour
// until they are built: no entity, dynamic entity or light is found visible and none gets draw surfaces;
// each step of the scene is recorded, so that its order can be checked.
#include "render/r_dpvs.h"

#include "core/call_trace.h"

void R_FilterEntitiesIntoCells(int)
{
    COM_TRACE_CALL();
}

void R_CullDynamicPointLightsInCameraView()
{
    COM_TRACE_CALL();
}

unsigned int R_SetVisData(unsigned int)
{
    return 0;
}

void R_AddCellSceneEntSurfacesInFrustumCmd(void*) {}

void R_AddCellDynModelSurfacesInFrustumCmd(void*) {}

void R_AddCellDynBrushSurfacesInFrustumCmd(void*) {}

void R_AddEntitySurfacesInFrustumCmd(void*) {}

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
