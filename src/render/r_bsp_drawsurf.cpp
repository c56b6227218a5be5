// The world's draw surfaces: the visible surfaces of the lit, decal and emissive ranges as runs that share
// a key, each key leading to a chain of surface-number records in the frame's primitive buffer.
#include "core/call_trace.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render/r_world_lod.h"

namespace
{
constexpr unsigned int SURFACES_PER_RECORD = PRIM_DRAW_SURF_MAX_ENTRIES;
constexpr uint32_t FADING_SORT_KEY = 43;

// The surfaces that share the current key, not yet written.
struct PendingRun
{
    GfxDrawSurf key = DRAWSURF_NONE;
    uint16_t list[SURFACES_PER_RECORD];
    unsigned int count = 0;
};

void Flush(PendingRun& run, GfxBspDrawSurfData* surfData)
{
    if (run.count)
        R_AddBspDrawSurfs(run.key, run.list, run.count, surfData);
    run.count = 0;
}

void Append(PendingRun& run, GfxDrawSurf key, unsigned int surface, GfxBspDrawSurfData* surfData)
{
    if (key != run.key)
    {
        Flush(run, surfData);
        run.key = key;
    }
    run.list[run.count++] = static_cast<uint16_t>(surface);
    if (run.count == SURFACES_PER_RECORD)
        Flush(run, surfData);
}

// A pass's list from the start of the stage with room for capacity keys.
void StartPass(GfxBspDrawSurfData* surfData, unsigned int stage, unsigned int capacity)
{
    R_InitBspDrawSurf(surfData);
    surfData->drawSurfList.current = scene->drawSurfs[stage];
    surfData->drawSurfList.end = scene->drawSurfs[stage] + capacity;
}

void EndPass(GfxBspDrawSurfData* surfData, PendingRun& run, unsigned int stage)
{
    Flush(run, surfData);
    R_EndDrawSurfChain(&surfData->delayedCmdBuf);
    scene->drawSurfCount[stage] = static_cast<int>(surfData->drawSurfList.current - scene->drawSurfs[stage]);
}

// Bit b of a bit array: bit b % 8 of byte b / 8, from the least significant bit.
uint32_t Bits(const uint8_t* bits, unsigned int first, unsigned int count)
{
    return (bits[first >> 3] >> (first & 7)) & ((1u << count) - 1);
}
} // namespace

void R_AddBspDrawSurfs(GfxDrawSurf drawSurf, const unsigned short* list, unsigned int count,
                       GfxBspDrawSurfData* surfData)
{
    if (!R_AllocDrawSurf(&surfData->delayedCmdBuf, drawSurf, &surfData->drawSurfList, 1 + (count + 1) / 2))
        return;
    R_WritePrimDrawSurfWord(&surfData->delayedCmdBuf, count);
    // An odd count's last word has 0 in its second half: the list need not reach past its count.
    for (unsigned int i = 0; i < count; i += 2)
        R_WritePrimDrawSurfWord(&surfData->delayedCmdBuf,
                                R_PackPrimDrawSurfPair(list[i], i + 1 < count ? list[i + 1] : uint16_t{0}));
}

void R_AddAllBspDrawSurfacesRangeCamera(unsigned int beginSurface, unsigned int endSurface, unsigned int stage,
                                        unsigned int maxDrawSurfCount, int clientIdx)
{
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    GfxBspDrawSurfData surfData;
    StartPass(&surfData, stage, maxDrawSurfCount);
    PendingRun run;
    for (unsigned int s = beginSurface; s < endSurface; ++s)
    {
        if (!dpvs.surfaceVisData[0][s])
            continue;
        GfxDrawSurf key = dpvs.surfaceMaterials[s];
        int fade;
        if (!R_WorldLod_GetFadeForDrawSurf(static_cast<int>(s), fade, clientIdx))
            continue;
        key = R_DrawSurfSet(key, DRAWSURF_FADE, static_cast<uint32_t>(fade));
        if (fade)
            key = R_DrawSurfSet(key, DRAWSURF_PRIMARY_SORT_KEY, FADING_SORT_KEY);
        key = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, Bits(dpvs.dlightSurfaceEffects, 4 * s, 4));
        if (Bits(dpvs.shadowedSurfBits, s, 1))
            key = R_DrawSurfSet(key, DRAWSURF_RECEIVE_SHADOW, 1);
        Append(run, key, s, &surfData);
    }
    EndPass(&surfData, run, stage);
    R_SortDrawSurfs(scene->drawSurfs[stage], scene->drawSurfCount[stage]);
}

void R_AddAllBspDrawSurfacesCamera(int clientIdx)
{
    COM_TRACE_CALL();
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    R_AddAllBspDrawSurfacesRangeCamera(dpvs.litSurfsBegin, dpvs.litSurfsEnd, DRAWSURF_STAGE_BSP, 1024,
                                       clientIdx);
    R_AddAllBspDrawSurfacesRangeCamera(dpvs.decalSurfsBegin, dpvs.decalSurfsEnd, DRAWSURF_STAGE_BSP_DECAL, 128,
                                       clientIdx);
}

void R_AddAllBspDrawSurfacesCameraNonlit(unsigned int beginSurface, unsigned int endSurface, unsigned int stage)
{
    COM_TRACE_CALL_ARGS("%u %u %u", beginSurface, endSurface, stage);
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    GfxBspDrawSurfData surfData;
    StartPass(&surfData, stage, static_cast<unsigned int>(g_drawSurfStageCapacity[stage]));
    PendingRun run;
    for (unsigned int s = beginSurface; s < endSurface; ++s)
        if (dpvs.surfaceVisData[0][s])
            Append(run, dpvs.surfaceMaterials[s], s, &surfData);
    EndPass(&surfData, run, stage);
}
