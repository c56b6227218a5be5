// The world's surfaces, static models, lights, shadow cookies and water with the least behaviour until
// they are built: none adds a draw surface or a light, and each call is recorded, so that the scene's
// order can be checked.
#include "render/r_surfaces.h"

#include "core/call_trace.h"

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

void R_GenerateShadowCookies(int, const GfxViewParms*, const GfxViewParms*, ShadowCookieInfo*)
{
    COM_TRACE_CALL();
}

void R_EmitShadowCookieSurfs(GfxViewInfo*)
{
    COM_TRACE_CALL();
}

void R_ShowWiiLightGrid(const float*)
{
    COM_TRACE_CALL();
}

void R_ResetShadowCookies()
{
    COM_TRACE_CALL();
}
