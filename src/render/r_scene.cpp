/*
 * Gathers one frame's scene for the front end and turns it into a view record with sorted
 * draw-surface lists. R_ClearScene starts a frame by emptying the shared scene record, after which
 * objects, brush models and lights are added, each add taking a bounded slot or being dropped with
 * a warning. R_RenderScene then accepts a single view per frame and hands it to
 * R_GenerateSortedDrawSurfs, which finds what is visible, fills the stage lists and merges them
 * into the lit, decal and emissive lists of the back-end data. R_InitScene has to run before this,
 * since the stage pointers and capacities come from there. The functions at the end pass entity
 * links to the world's cells, which visibility uses.
 */
#include "render/r_scene.h"

#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_view.h"
#include "client/cl_scrn.h"
#include "core/call_trace.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "effects/fx_scene.h"
#include "platform/sys_services.h"
#include "render/r_codemesh.h"
#include "render/r_dpvs.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "render/r_frame_params.h"
#include "render/r_geomstream.h"
#include "render/r_light_grid.h"
#include "render/r_material.h"
#include "render/r_pose.h"
#include "render/r_sun.h"
#include "render/r_surfaces.h"
#include "render/r_view.h"
#include "render/r_warning.h"
#include "render_back/rb_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GfxScene* scene;

namespace
{
// Each stage's list, in stage order.
GfxDrawSurf* StageList(GfxScene* s, unsigned int stage)
{
    // The row order must match the stage numbers, because the index is used directly. It is not
    // the order of the arrays in GfxScene, where the fxDrawSurfsLight lists lie behind the counts,
    // so the lists can't be reached by walking the structure. The stage is not checked and has to
    // be below DRAWSURF_STAGE_COUNT.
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
    // Makes a repeated call harmless, so both the static setup and R_InitScene can call it without
    // losing the first record.
    if (scene)
        return;
    scene = static_cast<GfxScene*>(
        PMem_AllocNamed(sizeof(GfxScene), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "scene", TRACK_RENDERER_GLOBALS));
    // The zeroed counts matter: the first R_ClearScene uses them as the sizes of what it wipes.
    std::memset(static_cast<void*>(scene), 0, sizeof(GfxScene));
}

void R_InitScene()
{
    R_AllocScene();
    for (unsigned int stage = 0; stage < DRAWSURF_STAGE_COUNT; ++stage)
    {
        // Both the pointer and the capacity are needed before a producer adds to the stage. The
        // counts are left to R_ClearDrawSurfStages.
        scene->drawSurfs[stage] = StageList(scene, stage);
        scene->maxDrawSurfCount[stage] = g_drawSurfStageCapacity[stage];
    }
}

void R_ClearDrawSurfStages()
{
    // Only the counts go back to 0. The old entries stay in the lists, so a list may be read only
    // up to its count.
    for (int& count : scene->drawSurfCount)
        count = 0;
}

// Gives out the scene's own definition for changing in place. R_ClearScene does not reset it, and
// each view record takes a copy, so a change made after the view is generated does not reach that
// view.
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
    // The count is raised first and put back on failure. With a limit of 2 and a count of 2, index
    // is 2, the count briefly becomes 3, then returns to 2 and the caller gets -1. The test is
    // against the setting alone, so the setting has to stay within the size of the table it
    // guards.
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
    // Callers take an index of 0 as failure, so the count has to start the frame at 1 for the
    // first record to be usable.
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

// Turns a pose's origin and angles into the origin, quaternion and scale form of the scene
// records. The scale is fixed at 1, so radii taken from the model or object need no scaling.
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
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!rgp.world || !(radius > 0.0f))
        return nullptr;
    if (scene->addedLightCount >= MAX_ADDED_LIGHTS)
    {
        R_WarnOncePerFrame(R_WARN_ADDED_LIGHTS_FULL);
        return nullptr;
    }
    // The slot may still hold a light of an earlier frame, since R_ClearScene resets just the
    // count. The zeroing lets callers set only the fields they need.
    GfxLight* light = &scene->addedLight[scene->addedLightCount++];
    *light = {};
    return light;
}
} // namespace

// Wipes the records the previous scene used, not the whole tables. The three object counts
// therefore have to keep their old values until the memsets and the visibility rows are done, and
// are set to 0 after that. Moving the resets up would leave old records in place for the next adds
// to inherit.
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
    // The per-entity visibility state is cleared only with a world loaded.
    if (rgp.world)
        R_ClearDpvsScene();
}

// Adds one object under its entity number, either as a rigid scene model or as an animated scene
// object. Entity records for the special material values are taken first, then a slot in the
// chosen table, and any shortage drops the object. The pose pointer, or the lighting handle
// pointer got from it, is kept in the record and read again while the view is generated, so the
// pose must stay valid until then.
void R_AddDObjToScene(DObj_s* obj, const cpose_t* pose, int entnum, int renderFlags, const float* lightingOrigin,
                      float materialTime, float materialTime2, float burnAmount, float wetness, int altXModel)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %g %g", entnum, renderFlags, lightingOrigin[0], lightingOrigin[1],
                        lightingOrigin[2], materialTime, burnAmount);
    const unsigned int flags = static_cast<unsigned int>(renderFlags);
    uint16_t gfxEnt = 0;
    uint16_t gfxEnt2 = 0;
    // Plain objects keep record 0 and use up none of the limited records. materialTime2 and
    // wetness do not by themselves cause a record to be taken.
    if (materialTime != 0.0f || flags != 0 || burnAmount > 0.0f)
    {
        gfxEnt = TakeGfxEntity(flags, materialTime, burnAmount, wetness);
        if (!gfxEnt)
            return;
        if (materialTime2 != 0.0f)
        {
            gfxEnt2 = TakeGfxEntity(flags, materialTime2, burnAmount, wetness);
            // Without its second record the object is dropped whole; the first record stays taken
            // for the rest of the frame.
            if (!gfxEnt2)
                return;
        }
    }
    // The cheaper rigid path needs an object with no animation tree, exactly one model and no
    // skin. Flag 0x4 forces the animated path even for such an object. For example, a one-model
    // prop with flags 0 goes to sceneModel, and the same prop with flags 0x4 goes to sceneDObj.
    if (!(flags & 0x4) && !DObjGetTree(obj) && DObjGetNumModels(obj) == 1 && !DObjHasSkin(obj))
    {
        const int slot = TakeSceneSlot(&scene->sceneModelCount, r_modelLimit);
        if (slot < 0)
            return;
        GfxSceneModel& m = scene->sceneModel[slot];
        m.model = DObjGetModel(obj, 0);
        m.obj = obj;
        m.entnum = static_cast<uint16_t>(entnum);
        // Lets visibility get from the entity number back to this slot. The number has to be below
        // gfxCfg.entCount, the size of the array, and a second add with the same number replaces
        // the entry.
        scene->dpvs.sceneXModelIndex[entnum] = static_cast<uint16_t>(slot);
        m.cachedLightingHandle = CG_GetPoseLightingHandle(pose);
        PlacementFromPose(pose, &m.placement);
        m.radius = XModelGetRadius(m.model);
        std::memcpy(m.lightingOrigin, lightingOrigin, sizeof(m.lightingOrigin));
        m.gfxEntIndex = gfxEnt;
        // The rigid record has no place for a second entity record or an alternate model, so
        // gfxEnt2 and altXModel have no effect on this path.
        return;
    }
    const int slot = TakeSceneSlot(&scene->sceneDObjCount, r_dobjLimit);
    if (slot < 0)
        return;
    GfxSceneEntity& e = scene->sceneDObj[slot];
    e.obj = obj;
    e.entnum = static_cast<uint16_t>(entnum);
    scene->dpvs.sceneDObjIndex[entnum] = static_cast<uint16_t>(slot);
    // The info union holds the pose from here on; R_SceneEntityPose and the mark generation read
    // that member.
    e.info.pose = pose;
    const float radius = DObjGetRadius(obj);
    PlacementFromPose(pose, &e.placement);
    for (int i = 0; i < 3; ++i)
    {
        // The box is a cube around the object's radius, so it holds for any rotation. An origin of
        // 100 with a radius of 20 gives 80 to 120 on that axis.
        e.cull.mins[i] = e.placement.base.origin[i] - radius;
        e.cull.maxs[i] = e.placement.base.origin[i] + radius;
    }
    std::memcpy(e.lightingOrigin, lightingOrigin, sizeof(e.lightingOrigin));
    e.gfxEntIndex = gfxEnt;
    e.gfxEntIndex2 = gfxEnt2;
    // Stored one higher so that 0 can mean none: altXModel -1 becomes 0, and model 0 becomes 1.
    e.altXModelIndex = static_cast<uint8_t>(altXModel + 1);
    // Comes last because it is given the finished record, whose pose the skinning reads.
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
    // Tested before a slot is taken, so a brush model with nothing to draw does not count against
    // r_brushLimit.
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

// Reserves a cloud and its draw surface together. Null means the frame's clouds are used up or the
// draw surface did not fit, and the caller has nothing to fill in.
GfxParticleCloud* R_AddParticleCloudToScene(Material* material)
{
    const int index = frontEndDataOut->cloudCount++;
    if (index >= GFX_PARTICLE_CLOUD_LIMIT)
    {
        // Undoes the increment, so the count stays at the limit however many adds fail.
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
    // The setting caps the radius after the slot is granted, so a light that is too large is
    // shrunk and not refused.
    light->radius = std::min(radius, r_dlightMaxRadius->current.value);
    const float color[3] = {r, g, b};
    // Negative components are raised to 0: a color of (-0.5, 1, 2) becomes (0, 1, 2), with no
    // upper cap.
    for (int i = 0; i < 3; ++i)
        light->color[i] = std::max(color[i], 0.0f);
    light->canUseShadowMap = 0;
    light->spotShadowIndex = ~0u;
}

// Adds a cone that is already r_spotLightStartRadius wide at the given origin and widens to
// r_spotLightEndRadius at the given radius. A light starts at a point, so the stored origin is
// moved back along dir to the cone's apex and the stored radius is lengthened by the same
// distance.
void R_AddSpotLightToScene(const float* origin, const float* dir, float radius, float r, float g, float b)
{
    // TakeAddedLight tests the same again, but the test is needed here too, before the settings
    // are corrected for a light that would not be added.
    if (!rgp.world || !(radius > 0.0f))
        return;
    radius = std::min(radius, r_dlightMaxRadius->current.value);
    // The cone's settings are corrected before use, the end kept past the start and inside the radius.
    float start = r_spotLightStartRadius->current.value;
    float end = r_spotLightEndRadius->current.value;
    if (end <= start)
    {
        // With a start of 10 and an end of 5, the end becomes 10.1, which keeps the angle above
        // zero for the division by its tangent below. The correction is written back to the
        // setting, so it also holds for later lights.
        end = start + 0.1f;
        Dvar_SetFloat(r_spotLightEndRadius, end);
    }
    // Keeps (end - start) / radius below 1 and so the half angle below 45 degrees. With a start of
    // 10, a radius of 50 and an end of 80, the end becomes 59.9.
    if (end >= start + radius)
    {
        end = start + radius - 0.1f;
        Dvar_SetFloat(r_spotLightEndRadius, end);
    }
    GfxLight* light = TakeAddedLight(radius);
    if (!light)
        return;
    // The half angle comes from the widening over the length, and the offset is the distance at
    // which that slope reaches the start width. With start 10, end 30 and radius 100 the slope is
    // 0.2, the half angle about 11.3 degrees and the offset 50. The light then reaches 150 from
    // its apex, where 150 times 0.2 gives the end width of 30 again.
    const float outer = atanf((end - start) / radius);
    const float inner = outer * r_spotLightFovInnerFraction->current.value;
    const float offset = start / tanf(outer);
    light->def = rgm.dlightDef;
    light->type = GFX_LIGHT_TYPE_SPOT;
    light->cullDist = 1000;
    for (int i = 0; i < 3; ++i)
    {
        // The stored direction points back towards the source, while the origin moves against the
        // caller's dir.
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
    // There is one such value for the scene, so the last spot light added sets it. It is the
    // distance from the apex to the origin the caller gave.
    scene->dynamicSpotLightNearPlaneOffset = offset;
}

// ---- the view pipeline --------------------------------------------------------------------------------

bool g_allowShadowMaps;
#ifdef BRANDVELL_TEST_HOOKS
void (*r_renderSceneHook)(const refdef_s* refdef, const GfxViewInfo* viewInfo);
#endif

namespace
{
int s_endTime;
// The frame in which a second 3-D view was last refused, so that the refusal prints once a frame.
unsigned int s_secondViewWarnedFrame = ~0u;

// A list header of the camera's view, as the lit, decal and emissive lists share it.
void InitCameraListInfo(GfxDrawSurfListInfo* info, int baseTechType, const GfxViewInfo* viewInfo,
                        const GfxViewParms* viewParmsDraw)
{
    // The defaults go in first, so that the fields set below are not overwritten.
    R_InitDrawSurfListInfo(info);
    info->baseTechType = baseTechType;
    info->viewInfo = viewInfo;
    std::memcpy(info->viewOrigin, viewParmsDraw->origin, sizeof(info->viewOrigin));
    info->cameraView = 1;
}

// Merges stages [firstStage, firstStage + stageCount) into the frame and points the list at what it added.
void EmitList(unsigned int firstStage, unsigned int stageCount, GfxDrawSurfListInfo* info)
{
    // The merge appends to the frame's shared array, so the list is the span between the counts
    // before and after. If the count goes from 100 to 140, the list starts at entry 100 and has 40
    // surfaces. Nothing else may add to the array in between.
    const int first = frontEndDataOut->drawSurfCount;
    R_MergeAndEmitDrawSurfLists(firstStage, stageCount, info);
    info->drawSurfs = &frontEndDataOut->drawSurfs[first];
    info->drawSurfCount = static_cast<unsigned int>(frontEndDataOut->drawSurfCount - first);
}

// Picks the technique of the emissive list in order of precedence: a draw method that overrides
// the emissive technique, then fullbright, then the shadowed form, then the plain one.
int EmissiveBaseTechType(const GfxViewInfo* viewInfo)
{
    if (gfxDrawMethod.emissiveTechType != TECHNIQUE_EMISSIVE)
        return gfxDrawMethod.emissiveTechType;
    if (r_fullbright->current.enabled)
        return TECHNIQUE_UNLIT;
    // The first shadowable light after the world's primary lights is the emissive spot light's slot.
    const unsigned int slot = comWorld.primaryLightCount;
    // One bit per light, 32 to a word: slot 37 is bit 5 of word 1. The range test comes first and
    // keeps slots from 256 up from reading past the bits; they count as having no shadow map.
    const bool hasShadowMap =
        slot < 256 && (frontEndDataOut->shadowableLightHasShadowMap[slot / 32] >> (slot % 32)) & 1;
    if (viewInfo->emissiveSpotLightCount && r_spotLightShadows->current.enabled && hasShadowMap)
        return TECHNIQUE_EMISSIVE_SHADOW;
    return TECHNIQUE_EMISSIVE;
}

// Impact marks on the static models and the entities the camera sees.
void GenerateMarkVerts(int localClientNum)
{
    // The settings are tested for null before use, so marks are simply left out while a setting
    // does not exist.
    if (!fx_marks || !fx_marks->current.enabled)
        return;
    const GfxWorld* world = rgp.world;
    if (fx_marks_smodels && fx_marks_smodels->current.enabled)
        FX_GenerateMarkVertsForStaticModels(localClientNum, world->dpvs.smodelCount, world->dpvs.smodelVisData[0]);
    if (!fx_marks_ents || !fx_marks_ents->current.enabled)
        return;
    const int client = static_cast<int>(scene->dpvs.localClientNum);
    FxMarkDObjUpdateContext markState{};
    // Opens a bracket that FX_EndGeneratingMarkVertsForEntModels closes. The loops share
    // markState, and there must be no early return between the two calls.
    FX_BeginGeneratingMarkVertsForEntModels(client, &markState);
    const unsigned int ordinaryEnd = gfxCfg.entnumOrdinaryEnd;
    for (int i = 0; i < scene->sceneDObjCount; ++i)
    {
        const GfxSceneEntity& e = scene->sceneDObj[i];
        // Entity numbers from entnumOrdinaryEnd up get no marks. The test is of bit 0 and not of a
        // nonzero value, because a state of 2 means outside the frustum.
        if (e.entnum < ordinaryEnd && (scene->sceneDObjVisData[0][i] & 1))
            FX_GenerateMarkVertsForEntDObj(client, e.entnum, &markState, *CG_GetPoseLightingHandle(e.info.pose), 0,
                                           e.obj, e.info.pose);
    }
    for (int i = 0; i < scene->sceneModelCount; ++i)
    {
        const GfxSceneModel& m = scene->sceneModel[i];
        // A scene model without an object behind it gets no marks. The lighting handle is read
        // through the stored pointer, so it has the value of this moment and not of the add.
        if (m.entnum < ordinaryEnd && (scene->sceneModelVisData[0][i] & 1) && m.obj)
            FX_GenerateMarkVertsForEntXModel(client, m.entnum, &markState, *m.cachedLightingHandle, 0, &m.placement);
    }
    for (int i = 0; i < scene->sceneBrushCount; ++i)
    {
        const GfxSceneBrush& b = scene->sceneBrush[i];
        if (b.entnum < ordinaryEnd && (scene->sceneBrushVisData[0][i] & 1))
            FX_GenerateMarkVertsForEntBrush(client, b.entnum, &markState, 0, &b.placement);
    }
    FX_EndGeneratingMarkVertsForEntModels(client);
}
} // namespace

// Returns the number of lights written to visibleLights. When it returns 0 from the first test the
// array is left untouched, so callers must go by the count.
int R_GetVisibleDLights(const GfxLight** visibleLights)
{
    if (r_dlightLimit->current.integer == 0 || gfxDrawMethod.drawScene != GFX_DRAW_SCENE_STANDARD)
        return 0;
    // Culling has to come before the partitions are built, so that lights outside the view take
    // none of the few places.
    R_CullDynamicPointLightsInCameraView();
    return R_GetPointLightPartitions(visibleLights);
}

// Builds the view record in a fixed order: view data and constants, visibility, surfaces from each
// producer, then sorting and merging. A stage must be complete before its EmitList call, as
// surfaces added later would miss the list. Taking a view record is not checked here;
// R_RenderScene makes sure that one is free.
void R_GenerateSortedDrawSurfs(const GfxSceneParms* sceneParms, const GfxViewParms* viewParmsDpvs,
                               const GfxViewParms* viewParmsDraw, int frameTime)
{
    GfxBackEndData* data = frontEndDataOut;
    const GfxWorld* world = rgp.world;
    const unsigned int index = rg.viewInfoCount++;
    data->viewInfoCount = index + 1;
    data->viewInfoIndex = index;
    GfxViewInfo* viewInfo = &data->viewInfo[index];
    rg.sunShadowFull = 0;
    rg.drawSunShadow = 0;

    // The view gets its own copy of the shader inputs. The fog, sun and near plane constants below
    // are written to that copy, so they must follow this line.
    viewInfo->input = gfxCmdBufInput;
    viewInfo->input.data = data;
    viewInfo->sceneDef = scene->def;
    viewInfo->viewParms = *viewParmsDraw;
    viewInfo->sceneViewport = sceneParms->sceneViewport;
    viewInfo->displayViewport = sceneParms->displayViewport;
    viewInfo->scissorViewport = sceneParms->scissorViewport;
    viewInfo->dynamicShadowType = SHADOW_COOKIE;
    viewInfo->localClientNum = sceneParms->localClientNum;
    viewInfo->isRenderingFullScreen = sceneParms->isRenderingFullScreen;
    viewInfo->blurRadius = sceneParms->blurRadius;
    viewInfo->spotShadowCount = 0;
    // Both the source and the destination limit the copy: a world with more primary lights than
    // MAX_SCENE_PRIMARY_LIGHTS has the rest left out.
    const unsigned int primaryLightCount = std::min<unsigned int>(world->primaryLightCount, MAX_SCENE_PRIMARY_LIGHTS);
    std::copy_n(sceneParms->primaryLights, primaryLightCount, viewInfo->shadowableLights);
    viewInfo->shadowableLightCount = primaryLightCount;
    viewInfo->sunVisibility = sceneParms->sunVisibility;
    std::fill_n(scene->shadowableLightIsUsed, 256 / 32, 0u); // the first 256 lights' bits

    R_SetFrameFog(&viewInfo->input, viewInfo);
    R_SetSunConstants(&viewInfo->input, 1.0f);
    R_DrawCineWarning();
    float* nearPlaneConst = viewInfo->input.consts[CONST_SRC_CODE_NEAR_PLANE_ORG];
    // Puts the value slightly in front of the near plane, at 63/64 of its distance: a zNear of 4
    // gives 3.9375.
    nearPlaneConst[0] = 0.984375f * viewParmsDraw->zNear;
    nearPlaneConst[1] = nearPlaneConst[2] = nearPlaneConst[3] = 0.0f;
    R_SetFullSceneViewMesh(static_cast<int>(index), viewInfo);
    R_SetupWorldSurfacesDpvs(viewParmsDpvs);
    R_SetViewFrustumPlanes(viewInfo);
    viewInfo->doubleVision = sceneParms->doubleVision;
    R_SetWaterSheetingFx(viewInfo, sceneParms);
    R_SetFlameFx(viewInfo, sceneParms);
    R_SetReviveFx(viewInfo, sceneParms);
    R_SetPoisonFx(viewInfo, sceneParms);

    // The cell comes from the visibility viewpoint, not the drawing one, so a locked view keeps
    // its cell while the camera moves on. Entities are filtered into cells before the world walk
    // that starts from this cell.
    const int cameraCell = R_CellForPoint(viewParmsDpvs->origin);
    R_FilterEntitiesIntoCells(cameraCell);
    R_AddWorldSurfacesDpvs(viewParmsDpvs, cameraCell);
    scene->visibleLightCount = R_GetVisibleDLights(scene->visibleLights);
    R_SetupDLightEffects(viewInfo);
    R_AddSkyboxModel(viewParmsDraw->origin);
    const int localClientNum = sceneParms->localClientNum;
    DynEntPieces_AddDrawSurfs(localClientNum);
    R_DrawAllDynEnt(viewInfo);
    R_DrawAllSceneEnt(viewInfo);
    R_AddAllSceneEntSurfacesCamera(viewInfo);
    R_GenerateShadowCookies(localClientNum, viewParmsDpvs, viewParmsDraw, &viewInfo->shadowCookieInfo);

    // Only the standard draw method sorts world surfaces by light. The other methods put the same
    // lit and decal ranges into their stages without lights.
    if (gfxDrawMethod.drawScene == GFX_DRAW_SCENE_STANDARD)
    {
        // The world's lights are client 0's whatever the view's local client.
        R_AddAllBspDrawSurfacesCamera(0);
        R_UpdateDrawMethod(data, viewInfo);
    }
    else
    {
        R_AddAllBspDrawSurfacesCameraNonlit(world->dpvs.litSurfsBegin, world->dpvs.litSurfsEnd, DRAWSURF_STAGE_BSP);
        R_AddAllBspDrawSurfacesCameraNonlit(world->dpvs.decalSurfsBegin, world->dpvs.decalSurfsEnd,
                                            DRAWSURF_STAGE_BSP_DECAL);
    }
    R_AddAllBspDrawSurfacesCameraNonlit(world->dpvs.emissiveSurfsBegin, world->dpvs.emissiveSurfsEnd,
                                        DRAWSURF_STAGE_BSP_EMISSIVE);
    R_AddAllStaticModelSurfacesCamera(localClientNum);

    // Set up after the draw method has been updated, since the header copies its base technique
    // from there.
    InitCameraListInfo(&viewInfo->litInfo, gfxDrawMethod.baseTechType, viewInfo, viewParmsDraw);
    R_SimpleWaterSceneRender(viewParmsDraw->origin, frameTime, static_cast<unsigned int>(viewInfo->litInfo.viewInfoIndex));
    R_SortAllStaticModelSurfacesCamera();
    R_EmitShadowCookieSurfs(viewInfo);
    // Merges stages 0 to 2: the lit surfaces of the world, the static models and the entities. The
    // static model surfaces must have been sorted by the call above.
    EmitList(DRAWSURF_STAGE_BSP, 3, &viewInfo->litInfo);
    if (r_showLightGrid->current.enabled)
        R_ShowWiiLightGrid(viewParmsDraw->origin);
    R_StreamUpdate(viewParmsDraw->origin, rg.frontEndFrameCount);
    R_GeomStreamUpdate(viewParmsDraw->origin, rg.frontEndFrameCount);
    if (localClientNum == 0)
        CL_UpdateSound();
    FX_RunPhysics(localClientNum);
    DynEntCl_ProcessEntities(localClientNum);
    // Needs the camera visibility found above, as it makes marks just for what was seen.
    GenerateMarkVerts(localClientNum);

    R_SortDrawSurfs(scene->drawSurfs[DRAWSURF_STAGE_FX_LIGHT], scene->drawSurfCount[DRAWSURF_STAGE_FX_LIGHT]);
    InitCameraListInfo(&viewInfo->decalInfo, gfxDrawMethod.baseTechType, viewInfo, viewParmsDraw);
    // Takes the six stages 3 to 8: the three decal stages, then the three lit effect stages. The
    // first effect stage is sorted just before, ahead of the merge.
    EmitList(DRAWSURF_STAGE_BSP_DECAL, 6, &viewInfo->decalInfo);
    R_SortDrawSurfs(scene->drawSurfs[DRAWSURF_STAGE_FX_EMISSIVE], scene->drawSurfCount[DRAWSURF_STAGE_FX_EMISSIVE]);
    InitCameraListInfo(&viewInfo->emissiveInfo, EmissiveBaseTechType(viewInfo), viewInfo, viewParmsDraw);
    // The list points into the view record itself, so the light lives as long as the view. It is
    // set before the merge, which is given this header.
    if (viewInfo->emissiveSpotLightCount)
        viewInfo->emissiveInfo.light = &viewInfo->emissiveSpotLight;
    // Takes stages 9 to 14, the emissive surfaces and the emissive effects; the reflected effect
    // stages that follow are not part of it.
    EmitList(DRAWSURF_STAGE_BSP_EMISSIVE, 6, &viewInfo->emissiveInfo);
}

void R_RenderScene(const refdef_s* refdef, int frameTime)
{
    if (r_norefresh->current.enabled)
        return;
    // The error has to leave the function, since the code below uses the world without another
    // test.
    if (!rgp.world)
        Com_Error(ERR_DROP, "\x15R_RenderScene: NULL worldmodel");
    // The frame has one view record and room for its view parameters only; a second view would write past
    // them.
    if (rg.viewInfoCount != 0)
    {
        // Compares frame numbers, so ten refused views in one frame print one line, and the next
        // frame can print again.
        if (s_secondViewWarnedFrame != rg.frontEndFrameCount)
        {
            s_secondViewWarnedFrame = rg.frontEndFrameCount;
            Com_PrintWarning(CON_CHANNEL_GFX, "R_RenderScene: a second 3-D view in one frame is not drawn\n");
        }
        return;
    }
    // Done after the refusal above, so a refused view does not replace the origin and direction of
    // the one that was drawn.
    std::memcpy(rg.viewOrg, refdef->vieworg, sizeof(rg.viewOrg));
    std::memcpy(rg.viewDir, refdef->viewaxis[0], sizeof(rg.viewDir));
    GfxViewParms* viewParmsDraw = R_AllocViewParms();
    GfxSceneParms sceneParms;
    R_SetViewParmsForScene(refdef, viewParmsDraw);
    R_SetSceneParms(refdef, &sceneParms);
    R_CorrectLodScale(refdef);
    R_WorldLod_FrameUpdate(scene->def.floatTime, viewParmsDraw->origin, refdef->localClientNum);
    // With r_lockPvs on, visibility stays with the locked viewpoint while drawing and level of
    // detail follow the real camera.
    const GfxViewParms* viewParmsDpvs = r_lockPvs->current.enabled ? &R_LockPvsViewParms() : viewParmsDraw;
    frontEndDataOut->hideMatureContent = refdef->hideMatureContent;
    frontEndDataOut->splitscreenUsesFullFrameBuffer = refdef->splitscreenUsesFullFrameBuffer;
    frontEndDataOut->splitscreen = refdef->splitscreen;
    R_GenerateSortedDrawSurfs(&sceneParms, viewParmsDpvs, viewParmsDraw, frameTime);
    R_LogSceneView(refdef);
#ifdef BRANDVELL_TEST_HOOKS
    // Runs last, when the view record and its lists are complete.
    if (r_renderSceneHook)
        r_renderSceneHook(refdef, &frontEndDataOut->viewInfo[frontEndDataOut->viewInfoIndex]);
#endif
}

// Gives the client of the last R_ClearScene call.
int R_GetLocalClientNum()
{
    return static_cast<int>(scene->dpvs.localClientNum);
}

GfxBrushModel* R_GetBrushModel(int index)
{
    // The negative test comes before the cast, which would turn -1 into a huge number. With 5
    // models, 0 to 4 are accepted.
    const GfxWorld* world = rgp.world;
    // The index comes from an entity's state, so it is checked against the world it names a model of.
    if (!world || index < 0 || static_cast<unsigned int>(index) >= world->modelCount)
        Com_Error(ERR_DROP, "\x15R_GetBrushModel: bad brush model %i", index);
    return &world->models[index];
}

void R_SetEndTime(int endTime)
{
    s_endTime = endTime;
}

void R_WaitEndTime()
{
    // Polls in steps of 1 ms until the end time is reached: with an end of 1000 and a clock of 990
    // the difference is -10 and it sleeps; at 1000 it returns. An end time already past returns at
    // once.
    while (Sys_Milliseconds() - s_endTime < 0)
        Sys_Sleep(1);
}

void R_SetAllowShadowMaps(bool allow)
{
    g_allowShadowMaps = allow;
}

// ---- links into the world's cells ------------------------------------------------------------------------

void R_LinkDObjEntity(int localClientNum, int entnum, const float* origin, float radius)
{
    // The numbers are cast to unsigned, so the client and the entity number must not be negative.
    // The same holds for the two functions below.
    R_FilterDObjIntoCells(static_cast<unsigned int>(localClientNum), static_cast<unsigned int>(entnum), origin,
                          radius);
}

void R_LinkBModelEntity(int localClientNum, int entnum, const GfxBrushModel* bmodel)
{
    R_FilterBModelIntoCells(static_cast<unsigned int>(localClientNum), static_cast<unsigned int>(entnum), bmodel);
}

// Takes no kind, so it serves both animated objects and brush models.
void R_UnlinkEntity(int localClientNum, int entnum)
{
    R_UnfilterEntFromCells(static_cast<unsigned int>(localClientNum), static_cast<unsigned int>(entnum));
}

void R_LinkDynEnt(unsigned int dynEntId, DynEntityDrawType drawType, const float* mins, const float* maxs)
{
    // Dynamic entities are linked by their box and without a local client. An entry is named by id
    // and draw type together, so unlinking has to pass the same pair.
    R_FilterDynEntIntoCells(dynEntId, drawType, mins, maxs);
}

void R_UnlinkDynEnt(unsigned int dynEntId, DynEntityDrawType drawType)
{
    R_UnfilterDynEntFromCells(dynEntId, drawType);
}
