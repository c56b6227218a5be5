// The world's surfaces, static models, lights, shadow cookies and water with the least behaviour until
// they are built: none adds a draw surface or a light, and each call is recorded, so that the scene's
// order can be checked.
#include "render/r_surfaces.h"

#include "core/call_trace.h"
#include "render/r_box_query.h"
#include "render/r_world.h"

namespace
{
bool BoxesOverlap(const float* mins, const float* maxs, const float* otherMins, const float* otherMaxs)
{
    for (int k = 0; k < 3; ++k)
        if (maxs[k] < otherMins[k] || otherMaxs[k] < mins[k])
            return false;
    return true;
}
} // namespace

// Every surface's bounds tested in surface order, in place of the walk of the cells.
void R_BoxSurfaces(const float* mins, const float* maxs, const BoxSurfaceFilter* allowSurf, void* callbackContext,
                   const GfxSurface*** surfLists, int surfListSize, int* surfCounts, int listCount)
{
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    for (int k = 0; k < listCount; ++k)
        surfCounts[k] = 0;
    for (unsigned int s = 0; s < dpvs.surfaceCount; ++s)
    {
        const GfxSurface& surface = dpvs.surfaces[s];
        if (!BoxesOverlap(mins, maxs, surface.bounds[0], surface.bounds[1]))
            continue;
        for (int k = 0; k < listCount; ++k)
            if (allowSurf[k](static_cast<int>(s), callbackContext))
                surfLists[k][surfCounts[k]++] = &surface;
        for (int k = 0; k < listCount; ++k)
            if (surfCounts[k] == surfListSize)
                return;
    }
}

// Every static model's box tested in index order, in place of the walk of the cells.
int R_BoxStaticModels(const float* mins, const float* maxs, BoxStaticModelFilter allowSModel, uint16_t* smodelList,
                      int smodelListSize)
{
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    int count = 0;
    for (unsigned int i = 0; i < dpvs.smodelCount && count < smodelListSize; ++i)
        if (allowSModel(static_cast<int>(i)) &&
            BoxesOverlap(mins, maxs, dpvs.smodelInsts[i].mins, dpvs.smodelInsts[i].maxs))
            smodelList[count++] = static_cast<uint16_t>(i);
    return count;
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
