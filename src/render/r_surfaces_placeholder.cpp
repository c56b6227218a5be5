// The world's surfaces, static models, lights, shadow cookies and water with the least behaviour until
// they are built: none adds a draw surface or a light, and each call is recorded, so that the scene's
// order can be checked.
#include "render/r_surfaces.h"

#include "core/call_trace.h"

void R_WorldLod_FrameUpdate(float, const float*, int)
{
    COM_TRACE_CALL();
}

int R_GetPointLightPartitions(const GfxLight**)
{
    COM_TRACE_CALL();
    return 0;
}

void R_SetupDLightEffects(GfxViewInfo* viewInfo)
{
    COM_TRACE_CALL();
    viewInfo->pointLightCount = 0;
}

void R_AddAllBspDrawSurfacesCamera(int)
{
    COM_TRACE_CALL();
}

void R_AddAllBspDrawSurfacesCameraNonlit(unsigned int begin, unsigned int end, unsigned int stage)
{
    COM_TRACE_CALL_ARGS("%u %u %u", begin, end, stage);
}

void R_AddAllStaticModelSurfacesCamera(int)
{
    COM_TRACE_CALL();
}

void R_SortAllStaticModelSurfacesCamera()
{
    COM_TRACE_CALL();
}

void R_SimpleWaterSceneRender(const float*, int, unsigned int)
{
    COM_TRACE_CALL();
}

void R_ShowWiiLightGrid(const float*)
{
    COM_TRACE_CALL();
}

void R_WorldLod_Init()
{
    COM_TRACE_CALL();
}

void R_SimpleWaterSetupPostWorldLoad()
{
    COM_TRACE_CALL();
}

bool R_WorldLod_GetFadeForDrawSurf(int, int& fade, int)
{
    fade = 0;
    return true;
}
