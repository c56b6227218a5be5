// The static models' draw surfaces: each visible instance's distance and size culls and its level of
// detail, its one-second fade in or out kept in the world from frame to frame, and runs of instances of
// one model, fade and key as records of up to 128 instance numbers in the frame's primitive buffer.
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "core/call_trace.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_material.h"
#include "render/r_material_query.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_warning.h"
#include "render/r_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GfxLodParms g_lodParms;

namespace
{
constexpr int LOD_COUNT = 4;
constexpr unsigned int INSTANCES_PER_RECORD = PRIM_DRAW_SURF_MAX_ENTRIES;
constexpr uint32_t FADING_SORT_KEY = 43;
// A record's header and its surface's index in the frame's surface table before its instance numbers.
constexpr unsigned int SMODEL_RECORD_HEADER_WORDS = 2;
constexpr uint8_t CAMERA_REGION_NONE = 3;
constexpr unsigned int REGION_STAGES[3] = {DRAWSURF_STAGE_SMODEL_LIGHT, DRAWSURF_STAGE_SMODEL_DECAL,
                                           DRAWSURF_STAGE_SMODEL_EMISSIVE};
constexpr unsigned int REGION_CAPACITY[3] = {2048, 128, 256};

// ModelLodFade: bits 15-5 the progress, bits 4-0 the state.
enum FadeState : uint16_t
{
    FADE_UNDECIDED = 0,
    FADE_VISIBLE = 1,
    FADE_HIDDEN = 2,
    FADE_IN = 8,
    FADE_OUT = 16,
};
constexpr int FADE_FULL = 2047;

uint16_t State(ModelLodFade f)
{
    return f & 0x1F;
}
int Progress(ModelLodFade f)
{
    return f >> 5;
}
ModelLodFade Fade(uint16_t state, int progress)
{
    return static_cast<ModelLodFade>(progress << 5 | state);
}

void StartFadeOut(ModelLodFade& f)
{
    switch (State(f))
    {
    case FADE_VISIBLE:
        f = Fade(FADE_OUT, FADE_FULL);
        break;
    case FADE_IN:
        f = Fade(FADE_OUT, Progress(f));
        break;
    case FADE_OUT:
        break;
    default:
        f = Fade(FADE_HIDDEN, 0);
        break;
    }
}

void StartFadeIn(ModelLodFade& f, int fadeStep)
{
    switch (State(f))
    {
    case FADE_HIDDEN:
        f = Fade(FADE_IN, fadeStep);
        break;
    case FADE_OUT:
        f = Fade(FADE_IN, Progress(f));
        break;
    case FADE_IN:
        break;
    default:
        f = Fade(FADE_VISIBLE, 0);
        break;
    }
}

void AdvanceFade(ModelLodFade& f, int fadeStep)
{
    if (State(f) == FADE_IN)
    {
        const int progress = Progress(f) + fadeStep;
        f = progress >= FADE_FULL ? Fade(FADE_VISIBLE, 0) : Fade(FADE_IN, progress);
    }
    if (State(f) == FADE_OUT)
    {
        const int progress = Progress(f) - fadeStep;
        f = progress <= 0 ? Fade(FADE_HIDDEN, 0) : Fade(FADE_OUT, progress);
    }
}

// The fade step of this pass: a second of scene time takes a fade through, half of it at the most a frame.
// A step back in time moves no fade.
int FadeStep()
{
    static float s_lastTime;
    const float time = scene->def.floatTime;
    const float dt = time - s_lastTime;
    s_lastTime = time;
    if (dt <= 0.0f)
        return 0;
    return std::min(static_cast<int>(static_cast<float>(FADE_FULL) * dt), 1023);
}

// The instances of one model and fade waiting to be written, a list per level of detail.
struct PendingModel
{
    const XModel* model = nullptr;
    int fade = 0;
    uint16_t lists[LOD_COUNT][INSTANCES_PER_RECORD];
    unsigned int counts[LOD_COUNT] = {};
};

void WriteModel(PendingModel& pending, GfxSModelDrawSurfLightingData* surfData)
{
    if (pending.model)
        R_SkinStaticModelsCamera(pending.model, 0, pending.fade, pending.lists, pending.counts, false, surfData);
    std::fill(std::begin(pending.counts), std::end(pending.counts), 0u);
}

// The surface's entry in the frame's table of static-model surfaces, or -1 when the table is full. Records
// of one model's surface come one after another, so only the last entry is looked at for a repeat.
int SModelSurfIndex(XSurface* surface)
{
    GfxBackEndData* data = frontEndDataOut;
    const int count = data->smodelSurfCount;
    if (count && data->smodelSurfs[count - 1] == surface)
        return count - 1;
    if (count >= GFX_SMODEL_SURF_LIMIT)
    {
        R_WarnOncePerFrame(R_WARN_SMODEL_SURF_TABLE_FULL);
        return -1;
    }
    data->smodelSurfs[count] = surface;
    data->smodelSurfCount = count + 1;
    return count;
}

uint32_t LightBits(const GfxWorldDpvsStatic& dpvs, unsigned int instance)
{
    return (dpvs.dlightSModelEffects[instance >> 1] >> ((instance & 1) * 4)) & 0xF;
}
} // namespace

bool R_ModelIsSizeCulled(const XModel* model, float dist, float scale)
{
    const float r = model->radius * scale * g_lodParms.projXScale;
    return r < dist * g_lodParms.sizeCull;
}

void R_AddDelayedStaticModelDrawSurf(GfxDelayedCmdBuf* delayedCmdBuf, XSurface* surface, unsigned short* list,
                                     unsigned int count, unsigned int lod)
{
    // Without a table entry the record is dropped; the room made for it stays unused, and a chain it was
    // to open is closed empty.
    const int surfIndex = SModelSurfIndex(surface);
    if (surfIndex < 0)
        return;
    R_WritePrimDrawSurfWord(delayedCmdBuf, count | lod << 28);
    R_WritePrimDrawSurfWord(delayedCmdBuf, static_cast<uint32_t>(surfIndex));
    for (unsigned int i = 0; i < count; i += 2)
        R_WritePrimDrawSurfWord(delayedCmdBuf,
                                R_PackPrimDrawSurfPair(list[i], i + 1 < count ? list[i + 1] : uint16_t{0}));
    // The back end sets each instance's cached lighting up once: equal settings come together, in the
    // order they were listed. An insertion sort in place, as std::stable_sort would take a buffer from
    // the heap every frame; a record holds at most 128 instances.
    const GfxStaticModelDrawInst* insts = rgp.world->dpvs.smodelDrawInsts;
    for (unsigned int i = 1; i < count; ++i)
    {
        const unsigned short moving = list[i];
        const uint16_t setting = insts[moving].cachedLightSettingIndex;
        unsigned int at = i;
        for (; at > 0 && insts[list[at - 1]].cachedLightSettingIndex > setting; --at)
            list[at] = list[at - 1];
        list[at] = moving;
    }
}

void R_SkinStaticModelsCameraForLod(const XModel* model, unsigned int, int modelFade, unsigned short* list,
                                    unsigned int count, unsigned int surfType, unsigned int lod, bool,
                                    GfxSModelDrawSurfLightingData* surfData)
{
    XSurface* surfaces;
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, static_cast<int>(lod));
    Material** materials = XModelGetSkins(model, static_cast<int>(lod));
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    for (int s = 0; s < surfaceCount; ++s)
    {
        const Material* material = materials[s] ? materials[s] : R_DefaultMaterial();
        if (!material || material->cameraRegion >= CAMERA_REGION_NONE)
            continue;
        GfxDrawSurf key = R_DrawSurfSet(material->info.drawSurf, DRAWSURF_SURF_TYPE, surfType);
        if (modelFade)
        {
            key = R_DrawSurfSet(key, DRAWSURF_FADE, static_cast<uint32_t>(modelFade));
            key = R_DrawSurfSet(key, DRAWSURF_PRIMARY_SORT_KEY, FADING_SORT_KEY);
        }
        GfxDrawSurfList* drawSurfList = &surfData->drawSurf[material->cameraRegion];
        unsigned int runStart = 0;
        for (unsigned int i = 1; i <= count; ++i)
        {
            const GfxDrawSurf runKey = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, LightBits(dpvs, list[runStart]));
            if (i < count && R_DrawSurfSet(key, DRAWSURF_DLIGHTS, LightBits(dpvs, list[i])) == runKey)
                continue;
            const unsigned int n = i - runStart;
            if (!R_AllocDrawSurf(&surfData->delayedCmdBuf, runKey, drawSurfList, SMODEL_RECORD_HEADER_WORDS + (n + 1) / 2))
                break;
            R_AddDelayedStaticModelDrawSurf(&surfData->delayedCmdBuf, &surfaces[s], list + runStart, n, lod);
            runStart = i;
        }
    }
}

void R_SkinStaticModelsCameraForSurface(const XModel* model, unsigned int unused, int modelFade,
                                        unsigned short (*lists)[128], unsigned int* counts,
                                        unsigned int surfType, bool flag, GfxSModelDrawSurfLightingData* surfData)
{
    for (int lod = 0; lod < LOD_COUNT; ++lod)
        if (counts[lod])
            R_SkinStaticModelsCameraForLod(model, unused, modelFade, lists[lod], counts[lod], surfType,
                                           static_cast<unsigned int>(lod), flag, surfData);
}

void R_SkinStaticModelsCamera(const XModel* model, unsigned int unused, int modelFade,
                              unsigned short (*lists)[128], unsigned int* counts, bool flag,
                              GfxSModelDrawSurfLightingData* surfData)
{
    R_SkinStaticModelsCameraForSurface(model, unused, modelFade, lists, counts, SF_STATICMODEL_RIGID, flag,
                                       surfData);
}

void R_AddAllStaticModelSurfacesCamera(int viewIndex)
{
    COM_TRACE_CALL();
    GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    if (dpvs.smodelCount)
        std::memset(dpvs.lodData, 0, (dpvs.smodelCount + 127) / 128 * 32);
    g_lodParms = rg.correctedLodParms[viewIndex];
    GfxSModelDrawSurfLightingData surfData;
    R_InitStaticModelDrawSurfLighting(&surfData);
    for (int r = 0; r < 3; ++r)
    {
        surfData.drawSurf[r].current = scene->drawSurfs[REGION_STAGES[r]];
        surfData.drawSurf[r].end = scene->drawSurfs[REGION_STAGES[r]] + REGION_CAPACITY[r];
    }
    PendingModel pending;
    const int fadeStep = FadeStep();
    uint8_t* vis = dpvs.smodelVisData[0];
    for (unsigned int i = 0; i < dpvs.smodelCount; ++i)
    {
        if (!vis[i])
            continue;
        GfxStaticModelDrawInst& inst = dpvs.smodelDrawInsts[i];
        AdvanceFade(inst.lodFade, fadeStep);
        const float delta[3] = {inst.origin[0] - g_lodParms.origin[0], inst.origin[1] - g_lodParms.origin[1],
                                inst.origin[2] - g_lodParms.origin[2]};
        const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        const float lodDist = g_lodParms.ramp[0].scale * d + g_lodParms.ramp[0].bias;
        int lod = XModelGetLodForDist(inst.model, lodDist / inst.scale, nullptr);
        // One decision a frame: an instance past its cull distance, beyond its last level of detail or
        // too small fades out and stays out, rather than starting to fade in again the same frame.
        const bool wanted = lodDist < inst.cullDist && lod >= 0 && !R_ModelIsSizeCulled(inst.model, lodDist, inst.scale);
        if (wanted)
            StartFadeIn(inst.lodFade, fadeStep);
        else
        {
            vis[i] = 0;
            StartFadeOut(inst.lodFade);
            if (State(inst.lodFade) == FADE_HIDDEN)
                continue;
        }
        const int progress = Progress(inst.lodFade);
        const int modelFade = progress ? std::max(progress / 8, 1) : 0;
        if (inst.model != pending.model || modelFade != pending.fade)
        {
            WriteModel(pending, &surfData);
            pending.model = inst.model;
            pending.fade = modelFade;
        }
        if (lod < 0)
            lod = XModelGetNumLods(inst.model) - 1;
        dpvs.lodData[i / 16] |= static_cast<uint32_t>(lod) << (2 * (i % 16));
        pending.lists[lod][pending.counts[lod]++] = static_cast<uint16_t>(i);
        if (pending.counts[lod] == INSTANCES_PER_RECORD)
        {
            R_SkinStaticModelsCameraForLod(inst.model, 0, modelFade, pending.lists[lod], pending.counts[lod],
                                           SF_STATICMODEL_RIGID, static_cast<unsigned int>(lod), false, &surfData);
            pending.counts[lod] = 0;
        }
    }
    WriteModel(pending, &surfData);
    R_EndDrawSurfChain(&surfData.delayedCmdBuf);
    for (int r = 0; r < 3; ++r)
        scene->drawSurfCount[REGION_STAGES[r]] =
            static_cast<int>(surfData.drawSurf[r].current - scene->drawSurfs[REGION_STAGES[r]]);
}

void R_SortAllStaticModelSurfacesCamera()
{
    COM_TRACE_CALL();
    for (const unsigned int stage : REGION_STAGES)
        R_SortDrawSurfs(scene->drawSurfs[stage], scene->drawSurfCount[stage]);
}
