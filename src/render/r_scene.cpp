#include "render/r_scene.h"

#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_kinds.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "render/r_codemesh.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_warning.h"
#include "render/r_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GfxScene* scene;

namespace
{
// Each stage's list, in stage order.
GfxDrawSurf* StageList(GfxScene* s, unsigned int stage)
{
    GfxDrawSurf* const lists[DRAWSURF_STAGE_COUNT] = {
        s->bspDrawSurfs,
        s->smodelDrawSurfsLight,
        s->entDrawSurfsLight,
        s->bspDrawSurfsDecal,
        s->smodelDrawSurfsDecal,
        s->entDrawSurfsDecal,
        s->fxDrawSurfsLight,
        s->fxDrawSurfsLightAuto,
        s->fxDrawSurfsLightDecal,
        s->bspDrawSurfsEmissive,
        s->smodelDrawSurfsEmissive,
        s->entDrawSurfsEmissive,
        s->fxDrawSurfsEmissive,
        s->fxDrawSurfsEmissiveAuto,
        s->fxDrawSurfsEmissiveDecal,
        s->reflectedFxDrawSurfsEmissive,
        s->reflectedFxDrawSurfsEmissiveAuto,
        s->reflectedFxDrawSurfsEmissiveDecal,
        s->bspSunShadowDrawSurfs0,
        s->smodelSunShadowDrawSurfs0,
        s->entSunShadowDrawSurfs0,
        s->codemeshSunShadowDrawSurfs0,
        s->bspSunShadowDrawSurfs1,
        s->smodelSunShadowDrawSurfs1,
        s->entSunShadowDrawSurfs1,
        s->codemeshSunShadowDrawSurfs1,
        s->bspSpotShadowDrawSurfs0,
        s->smodelSpotShadowDrawSurfs0,
        s->entSpotShadowDrawSurfs0,
        s->bspSpotShadowDrawSurfs1,
        s->smodelSpotShadowDrawSurfs1,
        s->entSpotShadowDrawSurfs1,
        s->bspSpotShadowDrawSurfs2,
        s->smodelSpotShadowDrawSurfs2,
        s->entSpotShadowDrawSurfs2,
        s->bspSpotShadowDrawSurfs3,
        s->smodelSpotShadowDrawSurfs3,
        s->entSpotShadowDrawSurfs3,
        s->shadowDrawSurfs,
    };
    return lists[stage];
}
} // namespace

// Taken with the module's static data, so that it keeps its place for the life of the process.
void R_AllocScene()
{
    if (scene)
        return;
    scene = static_cast<GfxScene*>(
        PMem_AllocNamed(sizeof(GfxScene), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "scene", TRACK_RENDERER_GLOBALS));
    std::memset(static_cast<void*>(scene), 0, sizeof(GfxScene));
}

void R_InitScene()
{
    R_AllocScene();
    for (unsigned int stage = 0; stage < DRAWSURF_STAGE_COUNT; ++stage)
    {
        scene->drawSurfs[stage] = StageList(scene, stage);
        scene->maxDrawSurfCount[stage] = g_drawSurfStageCapacity[stage];
    }
}

void R_ClearDrawSurfStages()
{
    for (int& count : scene->drawSurfCount)
        count = 0;
}

GfxSceneDef* R_GetSceneDef()
{
    return &scene->def;
}

// ---- the frame's scene --------------------------------------------------------------------------------

namespace
{
// The next slot of a scene table under its limit setting; -1, with the count held at the limit, when the
// add is dropped (and keeps nothing of it, not even the entity number's entry).
int TakeSceneSlot(int* count, const dvar_s* limit)
{
    const int index = (*count)++;
    const int max = limit->current.integer;
    if (index >= max)
    {
        *count = max;
        R_WarnOncePerFrame(R_WARN_SCENE_SLOTS_FULL);
        return -1;
    }
    return index;
}

// The next entity record of the frame; 0, with the count held at the table's end, when there is none.
// Record 0 stands for no record.
uint16_t TakeGfxEntity(unsigned int renderFxFlags, float materialTime, float burnAmount, float wetness)
{
    const int index = frontEndDataOut->gfxEntCount++;
    if (index >= GFX_ENTITY_LIMIT)
    {
        frontEndDataOut->gfxEntCount = GFX_ENTITY_LIMIT;
        R_WarnOncePerFrame(R_WARN_GFX_ENTITIES_FULL);
        return 0;
    }
    GfxEntity& ent = frontEndDataOut->gfxEnts[index];
    ent.renderFxFlags = renderFxFlags;
    ent.materialTime = materialTime;
    ent.destructibleBurnAmount = burnAmount;
    ent.wetness = wetness;
    return static_cast<uint16_t>(index);
}

void PlacementFromPose(const cpose_t* pose, GfxScaledPlacement* placement)
{
    float angles[3];
    CG_GetPoseOrigin(pose, placement->base.origin);
    CG_GetPoseAngles(pose, angles);
    AnglesToQuat(angles, placement->base.quat);
    placement->scale = 1.0f;
}

// The light a dynamic light add takes, zeroed; null when no world is loaded, the radius is not above 0 or
// the frame's lights are all taken.
GfxLight* TakeAddedLight(float radius)
{
    if (!rgp.world || !(radius > 0.0f))
        return nullptr;
    if (scene->addedLightCount >= MAX_ADDED_LIGHTS)
    {
        R_WarnOncePerFrame(R_WARN_ADDED_LIGHTS_FULL);
        return nullptr;
    }
    GfxLight* light = &scene->addedLight[scene->addedLightCount++];
    *light = {};
    return light;
}
} // namespace

void R_ClearScene(int localClientNum)
{
    COM_TRACE_CALL();
    scene->dpvs.localClientNum = static_cast<unsigned int>(localClientNum);
    std::memset(static_cast<void*>(scene->sceneDObj), 0, sizeof(GfxSceneEntity) * size_t(scene->sceneDObjCount));
    std::memset(static_cast<void*>(scene->sceneModel), 0, sizeof(GfxSceneModel) * size_t(scene->sceneModelCount));
    std::memset(static_cast<void*>(scene->sceneBrush), 0, sizeof(GfxSceneBrush) * size_t(scene->sceneBrushCount));
    scene->addedLightCount = 0;
    R_ClearDrawSurfStages();
    for (uint8_t* row : scene->sceneModelVisData)
        std::memset(row, 1, size_t(scene->sceneModelCount));
    scene->sceneDObjCount = 0;
    scene->sceneModelCount = 0;
    scene->sceneBrushCount = 0;
    // The visibility's own clear comes with the world's visibility.
}

void R_AddDObjToScene(DObj_s* obj, const cpose_t* pose, int entnum, int renderFlags, const float* lightingOrigin,
                      float materialTime, float materialTime2, float burnAmount, float wetness, int altXModel)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %g %g", entnum, renderFlags, lightingOrigin[0], lightingOrigin[1],
                        lightingOrigin[2], materialTime, burnAmount);
    const unsigned int flags = static_cast<unsigned int>(renderFlags);
    uint16_t gfxEnt = 0;
    uint16_t gfxEnt2 = 0;
    if (materialTime != 0.0f || flags != 0 || burnAmount > 0.0f)
    {
        gfxEnt = TakeGfxEntity(flags, materialTime, burnAmount, wetness);
        if (!gfxEnt)
            return;
        if (materialTime2 != 0.0f)
        {
            gfxEnt2 = TakeGfxEntity(flags, materialTime2, burnAmount, wetness);
            if (!gfxEnt2)
                return;
        }
    }
    if (!(flags & 0x4) && !DObjGetTree(obj) && DObjGetNumModels(obj) == 1 && !DObjHasSkin(obj))
    {
        const int slot = TakeSceneSlot(&scene->sceneModelCount, r_modelLimit);
        if (slot < 0)
            return;
        GfxSceneModel& m = scene->sceneModel[slot];
        m.model = DObjGetModel(obj, 0);
        m.obj = obj;
        m.entnum = static_cast<uint16_t>(entnum);
        scene->dpvs.sceneXModelIndex[entnum] = static_cast<uint16_t>(slot);
        m.cachedLightingHandle = CG_GetPoseLightingHandle(pose);
        PlacementFromPose(pose, &m.placement);
        m.radius = XModelGetRadius(m.model);
        std::memcpy(m.lightingOrigin, lightingOrigin, sizeof(m.lightingOrigin));
        m.gfxEntIndex = gfxEnt;
        return;
    }
    const int slot = TakeSceneSlot(&scene->sceneDObjCount, r_dobjLimit);
    if (slot < 0)
        return;
    GfxSceneEntity& e = scene->sceneDObj[slot];
    e.obj = obj;
    e.entnum = static_cast<uint16_t>(entnum);
    scene->dpvs.sceneDObjIndex[entnum] = static_cast<uint16_t>(slot);
    e.info.pose = pose;
    const float radius = DObjGetRadius(obj);
    PlacementFromPose(pose, &e.placement);
    for (int i = 0; i < 3; ++i)
    {
        e.cull.mins[i] = e.placement.base.origin[i] - radius;
        e.cull.maxs[i] = e.placement.base.origin[i] + radius;
    }
    std::memcpy(e.lightingOrigin, lightingOrigin, sizeof(e.lightingOrigin));
    e.gfxEntIndex = gfxEnt;
    e.gfxEntIndex2 = gfxEnt2;
    e.altXModelIndex = static_cast<uint8_t>(altXModel + 1);
    CG_PredictiveSkinCEntity(&e);
}

// The client game's pose of a scene object, which its predictive skinning reads and marks.
const cpose_t* R_SceneEntityPose(const GfxSceneEntity* sceneEnt)
{
    return sceneEnt->info.pose;
}

void R_AddBrushModelToSceneFromAngles(const GfxBrushModel* bmodel, const float* origin, const float* angles,
                                      int entnum)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
    if (!bmodel->surfaceCount)
        return;
    const int slot = TakeSceneSlot(&scene->sceneBrushCount, r_brushLimit);
    if (slot < 0)
        return;
    GfxSceneBrush& b = scene->sceneBrush[slot];
    b.bmodel = bmodel;
    b.entnum = static_cast<uint16_t>(entnum);
    std::memcpy(b.placement.origin, origin, sizeof(b.placement.origin));
    AnglesToQuat(angles, b.placement.quat);
}

GfxParticleCloud* R_AddParticleCloudToScene(Material* material)
{
    const int index = frontEndDataOut->cloudCount++;
    if (index >= GFX_PARTICLE_CLOUD_LIMIT)
    {
        --frontEndDataOut->cloudCount;
        R_WarnOncePerFrame(R_WARN_PARTICLE_CLOUDS_FULL);
        return nullptr;
    }
    // A cloud whose draw surface does not fit keeps its slot.
    if (!R_AddParticleCloudDrawSurf(static_cast<unsigned int>(index), material))
        return nullptr;
    return &frontEndDataOut->clouds[index];
}

void R_AddOmniLightToScene(const float* origin, float radius, float r, float g, float b, bool)
{
    GfxLight* light = TakeAddedLight(radius);
    if (!light)
        return;
    light->def = rgm.dlightDef;
    light->type = GFX_LIGHT_TYPE_OMNI;
    std::memcpy(light->origin, origin, sizeof(light->origin));
    light->radius = std::min(radius, r_dlightMaxRadius->current.value);
    const float color[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        light->color[i] = std::max(color[i], 0.0f);
    light->canUseShadowMap = 0;
    light->spotShadowIndex = ~0u;
}

void R_AddSpotLightToScene(const float* origin, const float* dir, float radius, float r, float g, float b)
{
    if (!rgp.world || !(radius > 0.0f))
        return;
    radius = std::min(radius, r_dlightMaxRadius->current.value);
    // The cone's settings are corrected before use, the end kept past the start and inside the radius.
    float start = r_spotLightStartRadius->current.value;
    float end = r_spotLightEndRadius->current.value;
    if (end <= start)
    {
        end = start + 0.1f;
        Dvar_SetFloat(r_spotLightEndRadius, end);
    }
    if (end >= start + radius)
    {
        end = start + radius - 0.1f;
        Dvar_SetFloat(r_spotLightEndRadius, end);
    }
    GfxLight* light = TakeAddedLight(radius);
    if (!light)
        return;
    const float outer = atanf((end - start) / radius);
    const float inner = outer * r_spotLightFovInnerFraction->current.value;
    const float offset = start / tanf(outer);
    light->def = rgm.dlightDef;
    light->type = GFX_LIGHT_TYPE_SPOT;
    light->cullDist = 1000;
    for (int i = 0; i < 3; ++i)
    {
        light->dir[i] = -dir[i];
        light->origin[i] = origin[i] - offset * dir[i];
    }
    light->radius = radius + offset;
    const float brightness = r_spotLightBrightness->current.value;
    light->color[0] = r * brightness;
    light->color[1] = g * brightness;
    light->color[2] = b * brightness;
    light->exponent = 1;
    light->cosHalfFovInner = cosf(inner);
    light->cosHalfFovOuter = cosf(outer);
    light->canUseShadowMap = r_spotLightShadows->current.enabled ? 1 : 0;
    light->spotShadowIndex = ~0u;
    scene->dynamicSpotLightNearPlaneOffset = offset;
}
