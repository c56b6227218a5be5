// The world's visibility with the least behaviour until the world's cells and portals are built: the
// camera stands in cell 0, nothing is found visible and no entity is kept in a cell; each call is
// recorded, so that the scene's order can be checked.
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

int R_CellForPoint(const float*)
{
    COM_TRACE_CALL();
    return 0;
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

void R_ClearDpvsScene()
{
    COM_TRACE_CALL();
}

void R_InitSceneData(int)
{
    COM_TRACE_CALL();
}

void R_FilterDObjIntoCells(unsigned int, unsigned int entnum, const float*, float)
{
    COM_TRACE_CALL_ARGS("%u", entnum);
}

void R_FilterBModelIntoCells(unsigned int, unsigned int entnum, const GfxBrushModel*)
{
    COM_TRACE_CALL_ARGS("%u", entnum);
}

void R_UnfilterEntFromCells(unsigned int, unsigned int entnum)
{
    COM_TRACE_CALL_ARGS("%u", entnum);
}

void R_FilterDynEntIntoCells(unsigned int dynEntId, DynEntityDrawType, const float*, const float*)
{
    COM_TRACE_CALL_ARGS("%u", dynEntId);
}

void R_UnfilterDynEntFromCells(unsigned int dynEntId, DynEntityDrawType)
{
    COM_TRACE_CALL_ARGS("%u", dynEntId);
}
