// The scene's dynamic lights: the choice of at most four of the added lights, the effect bits of the world
// surfaces and static models each reaches, the entities' light masks and the view's point-light partitions.
#include "render/r_lights.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "render/r_box_query.h"
#include "render/r_dvars.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render/r_world_lod.h"

#include <algorithm>
#include <cassert>
#include <functional>

StaticModelLightCallback g_staticModelLightCallback;

namespace
{
// The four effect bits of a surface hold every light index r_dlightLimit allows.
static_assert(DLIGHT_EFFECT_BITS == sizeof(GfxScene::visibleLights) / sizeof(GfxScene::visibleLights[0]));

float DistSqToBox(const float* point, const float* mins, const float* maxs)
{
    float distSq = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float p = point[k];
        const float d = p < mins[k] ? mins[k] - p : (p > maxs[k] ? p - maxs[k] : 0.0f);
        distSq += d * d;
    }
    return distSq;
}

float DistSqToViewOrg(const GfxLight* light)
{
    float distSq = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float d = light->origin[k] - rg.viewOrg[k];
        distSq += d * d;
    }
    return distSq;
}

// Whether a is strictly more important than b. Spot lights outrank every other type; lights of one type
// compare radius / distance without division; what is left equal goes by memory order (the added order),
// so that the same scene always draws the same lights. No two lights compare equal, which the selection's
// scans need to move past each swap.
bool MoreImportant(const GfxLight* a, const GfxLight* b)
{
    if (a->type != b->type)
    {
        if (a->type == GFX_LIGHT_TYPE_SPOT)
            return true;
        if (b->type == GFX_LIGHT_TYPE_SPOT)
            return false;
    }
    else
    {
        const float aSize = a->radius * a->radius * DistSqToViewOrg(b);
        const float bSize = b->radius * b->radius * DistSqToViewOrg(a);
        if (aSize != bSize)
            return aSize > bSize;
    }
    return std::less<const GfxLight*>()(a, b);
}

void SetEffectBit(uint8_t* effects, unsigned int index, int lightIndex)
{
    const unsigned int bit = index * DLIGHT_EFFECT_BITS + static_cast<unsigned int>(lightIndex);
    effects[bit >> 3] = static_cast<uint8_t>(effects[bit >> 3] | (1u << (bit & 7)));
}

void LightBox(const GfxLight* light, float* mins, float* maxs)
{
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = light->origin[k] - light->radius;
        maxs[k] = light->origin[k] + light->radius;
    }
}

// Clears by whole cache lines where the array covers them, and exactly the array.
void ClearEffects(uint8_t* effects, unsigned int byteCount)
{
    if (byteCount)
        Com_Memset(effects, 0, static_cast<int>(byteCount));
}
} // namespace

// A quickselect that partitions about the first entry: those more important end on its left, and the
// pivot itself counts with them, so the left part is always the split most important of the range.
void R_MostImportantLights(const GfxLight** lights, int count, int keep)
{
    assert(keep >= 0 && keep < count);
    const GfxLight** range = lights;
    int rangeCount = count;
    int rangeKeep = keep;
    for (;;)
    {
        const GfxLight* pivot = range[0];
        int left = 1;
        int right = rangeCount - 1;
        for (;;)
        {
            while (left < rangeCount && MoreImportant(range[left], pivot))
                ++left;
            while (right > 0 && MoreImportant(pivot, range[right]))
                --right;
            if (left >= right)
                break;
            std::swap(range[left], range[right]);
        }
        int split = left;
        if (split == rangeCount)
        {
            // The pivot is the least important: it goes last, and the rest are the range's most important.
            std::swap(range[0], range[rangeCount - 1]);
            split = rangeCount - 1;
        }
        if (split == rangeKeep)
            break;
        if (split > rangeKeep)
        {
            rangeCount = split;
        }
        else
        {
            range += split;
            rangeCount -= split;
            rangeKeep -= split;
        }
    }
    // The chosen keep their added order, as they do when there is nothing to choose.
    std::sort(lights, lights + keep, std::less<const GfxLight*>());
}

int R_GetPointLightPartitions(const GfxLight** visibleLights)
{
    COM_TRACE_CALL();
    assert(scene->addedLightCount <= MAX_ADDED_LIGHTS);
    const GfxLight* lights[MAX_ADDED_LIGHTS];
    int count = 0;
    for (int i = 0; i < scene->addedLightCount; ++i)
        if (!scene->isAddedLightCulled[i])
            lights[count++] = &scene->addedLight[i];
    const int limit = r_dlightLimit->current.integer;
    if (count > limit)
    {
        R_MostImportantLights(lights, count, limit);
        count = limit;
    }
    for (int i = 0; i < count; ++i)
    {
        visibleLights[i] = lights[i];
        scene->visLight[i].drawSurfCount = 0;
    }
    for (GfxVisibleLight& shadowList : scene->visLightShadow)
        shadowList.drawSurfCount = 0;
    return count;
}

int R_AllowBspOmniLight(int surfIndex, void* context)
{
    const auto* callback = static_cast<const BspOmniLightCallback*>(context);
    if (!callback->surfaceVisData[surfIndex])
        return 0;
    // The world's lights are client 0's, as its lit surfaces are.
    int fade = 0;
    if (!R_WorldLod_GetFadeForDrawSurf(surfIndex, fade, 0))
        return 0;
    const GfxSurface& surface = rgp.world->dpvs.surfaces[surfIndex];
    return DistSqToBox(callback->position, surface.bounds[0], surface.bounds[1]) <= callback->radiusSq;
}

int R_AllowStaticModelOmniLight(int smodelIndex)
{
    const StaticModelLightCallback& callback = g_staticModelLightCallback;
    if (!callback.smodelVisData[smodelIndex])
        return 0;
    const GfxStaticModelInst& inst = rgp.world->dpvs.smodelInsts[smodelIndex];
    return DistSqToBox(callback.position, inst.mins, inst.maxs) <= callback.radiusSq;
}

void R_GetBspOmniLightSurfs(const GfxLight* light, int lightIndex)
{
    GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    BspOmniLightCallback callback{};
    callback.surfaceVisData = dpvs.surfaceVisData[0];
    std::copy_n(light->origin, 3, callback.position);
    callback.radiusSq = light->radius * light->radius;
    float mins[3], maxs[3];
    LightBox(light, mins, maxs);

    const GfxSurface* found[DLIGHT_MAX_MARKED];
    const GfxSurface** lists[1] = {found};
    const BoxSurfaceFilter filters[1] = {R_AllowBspOmniLight};
    int foundCount = 0;
    R_BoxSurfaces(mins, maxs, filters, &callback, lists, DLIGHT_MAX_MARKED, &foundCount, 1);
    for (int i = 0; i < foundCount; ++i)
        SetEffectBit(dpvs.dlightSurfaceEffects, static_cast<unsigned int>(found[i] - dpvs.surfaces),
                     lightIndex);
}

void R_GetBspLightSurfs(const GfxLight* const* lights, int count)
{
    for (int i = 0; i < count; ++i)
        if (lights[i]->type == GFX_LIGHT_TYPE_OMNI)
            R_GetBspOmniLightSurfs(lights[i], i);
}

void R_GetStaticModelLightSurfs(const GfxLight* const* lights, int count)
{
    GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    for (int i = 0; i < count; ++i)
    {
        const GfxLight* light = lights[i];
        if (light->type != GFX_LIGHT_TYPE_OMNI)
            continue;
        g_staticModelLightCallback.smodelVisData = dpvs.smodelVisData[0];
        std::copy_n(light->origin, 3, g_staticModelLightCallback.position);
        g_staticModelLightCallback.radiusSq = light->radius * light->radius;
        float mins[3], maxs[3];
        LightBox(light, mins, maxs);
        uint16_t found[DLIGHT_MAX_MARKED];
        const int foundCount =
            R_BoxStaticModels(mins, maxs, R_AllowStaticModelOmniLight, found, DLIGHT_MAX_MARKED);
        for (int k = 0; k < foundCount; ++k)
            SetEffectBit(dpvs.dlightSModelEffects, found[k], i);
    }
}

void R_SetupDLightEffects(GfxViewInfo* viewInfo)
{
    COM_TRACE_CALL();
    GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    ClearEffects(dpvs.dlightSurfaceEffects, dpvs.dlightSurfaceEffectCount);
    ClearEffects(dpvs.dlightSModelEffects, dpvs.dlightSModelEffectCount);
    const int count = scene->visibleLightCount;
    viewInfo->pointLightCount = count;
    if (count == 0)
        return;
    R_GetBspLightSurfs(scene->visibleLights, count);
    R_GetStaticModelLightSurfs(scene->visibleLights, count);
    for (int i = 0; i < count; ++i)
        viewInfo->pointLightPartitions[i].light = *scene->visibleLights[i];
}

// ---- lights on the entities -----------------------------------------------------------------------------

int GetLightBitsForBounds(const float* bounds)
{
    int bits = 0;
    for (int i = 0; i < scene->visibleLightCount; ++i)
    {
        const GfxLight* light = scene->visibleLights[i];
        if (light->type != GFX_LIGHT_TYPE_OMNI)
            continue;
        if (DistSqToBox(light->origin, bounds, bounds + 3) < light->radius * light->radius)
            bits |= 1 << i;
    }
    return bits;
}

int GetLightBitsForSphere(const float* centre, float radius)
{
    int bits = 0;
    for (int i = 0; i < scene->visibleLightCount; ++i)
    {
        const GfxLight* light = scene->visibleLights[i];
        if (light->type != GFX_LIGHT_TYPE_OMNI)
            continue;
        float distSq = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const float d = centre[k] - light->origin[k];
            distSq += d * d;
        }
        const float reach = light->radius + radius;
        if (distSq < reach * reach)
            bits |= 1 << i;
    }
    return bits;
}
