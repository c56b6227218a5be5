// The tessellators of the twelve surface types, the skinned draw from the frame's skinned vertices, and
// the particle clouds' quad axes and colour.
#include "render_back/rb_tess_lists.h"

#include "core/q_math.h"
#include "database/xasset.h"
#include "render/r_entity_surfs.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_simple_flag.h"
#include "render/r_simple_water.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_gx_state.h"
#include "render_back/rb_lit.h"
#include "render_back/rb_pass.h"
#include "render_back/rb_walkers.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_section.h"

#include <cassert>
#include <cmath>
#include <iterator>
#include <new>

namespace
{
// The run a tessellator is handed: from the list's first surface of the run to the list's end.
const GfxDrawSurf* RunStart(const GfxDrawSurfListArgs* args)
{
    return args->info->drawSurfs + args->firstDrawSurfIndex;
}

unsigned int RunLeft(const GfxDrawSurfListArgs* args)
{
    // A run holds at least one surface, which lets the tessellators read its first entry without a
    // check.
    assert(args->firstDrawSurfIndex < args->info->drawSurfCount);
    return args->info->drawSurfCount - args->firstDrawSurfIndex;
}

void ChangePlacement(GfxCmdBufSourceState* source, const GfxScaledPlacement* placement)
{
    // Compared by address, not by content: a placement rewritten in place under the same pointer
    // would not count as a change.
    if (source->objectPlacement != placement)
        R_ChangeObjectPlacement(source, placement);
}

// For the tessellators that load their own world matrix: the next real placement rebuilds it.
void ManualPlacement(GfxCmdBufSourceState* source)
{
    source->objectPlacement = &s_manualObjectPlacement;
}

void ChangeDepthRange(GfxCmdBufState* state, GfxDepthRangeType type)
{
    if (state->depthRangeType != type)
        R_ChangeDepthRange(state, type);
}

void DepthRangeByCameraView(GfxCmdBufContext context)
{
    ChangeDepthRange(context.state,
                     context.source->cameraView ? GFX_DEPTH_RANGE_SCENE : GFX_DEPTH_RANGE_FULL);
}

// What a model surface's scene entity feeds its technique; all 0 for no entity (index 0).
struct EntityValues
{
    unsigned int depthHack;
    float materialTime;
    float burnAmount;
    float wetness;
};

EntityValues EntityValuesOf(const GfxBackEndData* data, unsigned int gfxEntIndex)
{
    // Surfaces without an entity take these zeros, so they can share a run with an entity whose
    // compared values are 0 too.
    if (!gfxEntIndex)
        return {};
    assert(gfxEntIndex < unsigned(GFX_ENTITY_LIMIT));
    const GfxEntity& ent = data->gfxEnts[gfxEntIndex];
    return {ent.renderFxFlags & DEPTH_HACK_VIEWMODEL, ent.materialTime, ent.destructibleBurnAmount,
            ent.wetness};
}

// The camera's view-model or scene depth, as the run's first entity asks.
void SetCameraDepthHack(GfxCmdBufContext context, unsigned int depthHack)
{
    // Near clip and depth range are switched as a pair. Both are set once for a run, which is why
    // a camera run has to end at an entity with another depth hack.
    R_ChangeDepthHackNearClip(context.source, depthHack);
    ChangeDepthRange(context.state, depthHack ? GFX_DEPTH_RANGE_VIEWMODEL : GFX_DEPTH_RANGE_SCENE);
}

const GfxModelSkinnedSurface* SkinnedRecord(const GfxBackEndData* data, GfxDrawSurf drawSurf)
{
    return R_SurfsBufferRecord<GfxModelSkinnedSurface>(data, R_DrawSurfObjectId(drawSurf));
}

// Which of an entity's values must match the run's first for a surface of another entity to join.
enum class SkinnedMatch
{
    ALL,            // depth hack, material time, burn and wetness
    DEPTH_AND_TIME, // depth hack and material time
    TIME,           // material time
};

bool ValuesMatch(const EntityValues& a, const EntityValues& b, SkinnedMatch match)
{
    // The times must be exactly equal, since the run is drawn with the material time of its first
    // entity.
    if (a.materialTime != b.materialTime)
        return false;
    if (match == SkinnedMatch::TIME)
        return true;
    if (a.depthHack != b.depthHack)
        return false;
    return match == SkinnedMatch::DEPTH_AND_TIME || (a.burnAmount == b.burnAmount && a.wetness == b.wetness);
}

// Draws surfaces until the key or the entity values differ from those of the run's first surface,
// and returns how many were drawn, at least 1. Comparing with the first and not with the previous
// one keeps small differences from adding up. With three surfaces of one key and equal material
// times and depth hacks, the last of them wetter, ALL returns 2 and leaves the third to open the
// next run, while DEPTH_AND_TIME returns 3.
unsigned int DrawSkinnedRun(const GfxDrawSurfListArgs* args, bool surfaceKey, SkinnedMatch match, bool lit)
{
    const GfxCmdBufContext context = args->context;
    const GfxBackEndData* data = context.source->input.data;
    const GfxDrawSurf* drawSurfs = RunStart(args);
    const unsigned int count = RunLeft(args);
    const unsigned int firstEnt = SkinnedRecord(data, drawSurfs[0])->info.gfxEntIndex;
    const EntityValues firstValues = EntityValuesOf(data, firstEnt);
    unsigned int drawn = 0;
    for (;;)
    {
        const GfxModelSkinnedSurface* surf = SkinnedRecord(data, drawSurfs[drawn]);
        // The lighting origin belongs to the surface, not to the run: entities with matching
        // values may stand in different places.
        if (lit)
            R_SetModelLightingOrigin(surf->lightingOrigin, context.source, -1);
        R_DrawXModelSkinnedCached(context, surf);
        // The end of the list is tested before the next entry is read.
        if (++drawn == count)
            break;
        const GfxDrawSurf next = drawSurfs[drawn];
        const bool sameKey = surfaceKey ? R_DrawSurfSameSurfaceKey(drawSurfs[0], next)
                                        : R_DrawSurfSameMaterialKey(drawSurfs[0], next);
        if (!sameKey)
            break;
        // Surfaces of the first entity join without a comparison; for another entity the values
        // decide.
        const unsigned int nextEnt = SkinnedRecord(data, next)->info.gfxEntIndex;
        if (nextEnt != firstEnt && !ValuesMatch(EntityValuesOf(data, nextEnt), firstValues, match))
            break;
    }
    return drawn;
}

// Restores a shared vertex definition's first two array bases when the draw is over, however it ends.
struct SkinnedBasesRestore
{
    vrxComponent* components;
    ~SkinnedBasesRestore()
    {
        components[0].Base = nullptr;
        components[1].Base = nullptr;
    }
};
} // namespace

// ---- world, static models, brush models -------------------------------------------------------------------

unsigned int R_TessTrianglesList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext)
{
    // One list entry stands for a whole batch of world surfaces: its object id is an offset into
    // the primitive draw surface words, where the batch is described. The result is therefore 1,
    // however many surfaces the batch draws.
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    const GfxDrawSurf drawSurf = *RunStart(args);
    ChangePlacement(source, &rg.identityPlacement);
    R_ChangeDepthHackNearClip(source, 0);
    DepthRangeByCameraView(context);
    // Must be set before the batch is drawn, as the lit world techniques read it in their object
    // set-up to decide on the shadow cookie stage.
    source->receiveShadow = R_DrawSurfReceiveShadow(drawSurf) != 0;
    const unsigned int pos = R_DrawSurfObjectId(drawSurf);
    assert(pos < unsigned(GFX_PRIM_DRAW_SURF_WORDS));
    R_DrawBspDrawSurfsLit(source->input.data->primDrawSurfsBuf + pos, context, prepassContext, args->info);
    return 1;
}

// Works like the world batches, with the object id as an offset into the same words, but under the
// manual placement instead of the identity one.
unsigned int R_TessStaticModelRigidDrawSurfList(const GfxDrawSurfListArgs* args,
                                                GfxCmdBufContext prepassContext)
{
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    ManualPlacement(source);
    R_ChangeDepthHackNearClip(source, 0);
    DepthRangeByCameraView(context);
    const unsigned int pos = R_DrawSurfObjectId(*RunStart(args));
    assert(pos < unsigned(GFX_PRIM_DRAW_SURF_WORDS));
    R_DrawStaticModelSurfLit(source->input.data->primDrawSurfsBuf + pos, context, prepassContext, args->info);
    return 1;
}

// Two nested runs: the outer one lasts as long as the material key, the inner one as long as the
// lightmap when lit. Three lit surfaces of one material with lightmaps 5, 5 and 7 give an inner
// run of two, a second lightmap change and an inner run of one, and the result is 3. Unlit, the
// inner run already follows the material key, so the lightmap is set once.
unsigned int R_TessBModel(const GfxDrawSurfListArgs* args, GfxCmdBufContext)
{
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    const GfxBackEndData* data = source->input.data;
    R_ChangeDepthHackNearClip(source, 0);
    DepthRangeByCameraView(context);
    const GfxDrawSurf* drawSurfs = RunStart(args);
    const unsigned int count = RunLeft(args);
    // Lit, a change of lightmap (the custom index) ends a sub-batch within the material's run.
    const bool lit = args->info->baseTechType == TECHNIQUE_LIT;
    unsigned int drawn = 0;
    for (;;)
    {
        const GfxDrawSurf opener = drawSurfs[drawn];
        R_SetLightmap(context, R_DrawSurfCustomIndex(opener));
        do
        {
            const BModelSurface* surf =
                R_SurfsBufferRecord<BModelSurface>(data, R_DrawSurfObjectId(drawSurfs[drawn]));
            // A new placement does not end the run: brush models that move separately can share a
            // material's batch.
            ChangePlacement(source, surf->placement);
            R_DrawWiiSurface(context, &surf->surf->wiiSurf, nullptr);
            ++drawn;
        } while (drawn < count && (lit ? R_DrawSurfSameSurfaceKey(opener, drawSurfs[drawn])
                                       : R_DrawSurfSameMaterialKey(opener, drawSurfs[drawn])));
        // The count is tested first, since at the end of the list there is no next surface to
        // compare.
        if (drawn == count || !R_DrawSurfSameMaterialKey(drawSurfs[0], drawSurfs[drawn]))
            break;
    }
    return drawn;
}

// ---- models -----------------------------------------------------------------------------------------------

unsigned int R_TessXModelRigidDrawSurfList(const GfxDrawSurfListArgs* args, GfxCmdBufContext prepassContext)
{
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    const GfxDrawSurf* drawSurfs = RunStart(args);
    const unsigned int count = RunLeft(args);
    ManualPlacement(source);
    // Outside the camera view no entity is looked up: the near clip is the normal one, the depth
    // range is full, and the material time is left as it is.
    if (!args->info->cameraView)
    {
        R_ChangeDepthHackNearClip(source, 0);
        ChangeDepthRange(context.state, GFX_DEPTH_RANGE_FULL);
        return R_DrawXModelSurf(drawSurfs, count, context, args->info);
    }
    const GfxBackEndData* data = source->input.data;
    const auto* first = R_SurfsBufferRecord<GfxModelRigidSurface>(data, R_DrawSurfObjectId(drawSurfs[0]));
    const EntityValues values = EntityValuesOf(data, first->surf.info.gfxEntIndex);
    // Time and depth hack come from the first surface's entity and are in place before the walker
    // draws; the walker gets the whole rest of the list and its result says how far the run went.
    R_UpdateMaterialTime(source, values.materialTime);
    SetCameraDepthHack(context, values.depthHack);
    if (args->info->baseTechType == TECHNIQUE_LIT)
        return R_DrawXModelSurfLit(drawSurfs, count, context, prepassContext, args->info);
    return R_DrawXModelSurfCamera(drawSurfs, count, context, args->info);
}

unsigned int R_TessXModelSkinnedDrawSurfList(const GfxDrawSurfListArgs* args, GfxCmdBufContext)
{
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    // Skinned vertices are already in the skinned placement's space.
    ChangePlacement(source, &source->skinnedPlacement);
    const GfxBackEndData* data = source->input.data;
    const EntityValues values = EntityValuesOf(data, SkinnedRecord(data, *RunStart(args))->info.gfxEntIndex);
    if (args->info->cameraView)
    {
        R_UpdateMaterialTime(source, values.materialTime);
        SetCameraDepthHack(context, values.depthHack);
        // Lit runs are the strictest: they break on the surface key and on burn and wetness as
        // well. Unlit camera runs ignore those two, but still need one depth hack because it is
        // set once above.
        if (args->info->baseTechType == TECHNIQUE_LIT)
            return DrawSkinnedRun(args, true, SkinnedMatch::ALL, true);
        return DrawSkinnedRun(args, false, SkinnedMatch::DEPTH_AND_TIME, false);
    }
    // The return value matters on this path: when the update reports true, the pass's vertex
    // shader arguments are set up again before the first draw.
    if (R_UpdateMaterialTime(source, values.materialTime))
        R_SetupPassVertexShaderArgs(context);
    R_ChangeDepthHackNearClip(source, 0);
    ChangeDepthRange(context.state, GFX_DEPTH_RANGE_FULL);
    // Material time alone has to match here, because near clip and depth range were just fixed for
    // the whole run, whatever depth hack its entities ask for.
    return DrawSkinnedRun(args, false, SkinnedMatch::TIME, false);
}

void R_DrawXModelSkinnedCached(GfxCmdBufContext context, const GfxModelSkinnedSurface* modelSurf)
{
    GfxWiiSurface* wiiSurf = &modelSurf->xsurf->wiiSurf;
    vrxVtxDef* def = wiiSurf->vtxDef;
    // Positions and normals lie interleaved in the skinned buffer: the two arrays the definition reads
    // first. A definition without both cannot be pointed at it.
    if (!def || def->NComponents < 2 || !def->Components)
        return;
    vrxComponent* components = def->Components;
    uint8_t* verts = static_cast<uint8_t*>(modelSurf->skinnedVert);
    components[0].Base = verts;
    // The second array starts at its own offset inside the same buffer. The offset is added to a
    // real buffer only, so without one both bases are null.
    components[1].Base = verts ? verts + components[1].Ofs : nullptr;
    // Declared after the bases are set and before the draw, so that leaving the function clears
    // them and the shared definition keeps no pointer into this surface's skinned vertices.
    const SkinnedBasesRestore restore{components};
    R_DrawWiiSurface(context, wiiSurf, nullptr);
}

// Nothing is drawn for this type. The 1 still consumes the surface; a result of 0 would give a
// caller that advances by it no progress.
unsigned int R_TessXModelWaterList(const GfxDrawSurfListArgs*, GfxCmdBufContext)
{
    return 1;
}

unsigned int R_TessSimpleFlagList(const GfxDrawSurfListArgs* args, GfxCmdBufContext)
{
    GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    ManualPlacement(source);
    const auto* surf =
        R_SurfsBufferRecord<GfxModelRigidSurface>(source->input.data, R_DrawSurfObjectId(*RunStart(args)));
    R_SetModelLightingOrigin(surf->placement.base.origin, source, -1);
    const float eyeOffset[4] = {source->eyeOffset[0], source->eyeOffset[1], source->eyeOffset[2], -1.0f};
    // The matrix is written straight into the active world matrix, so this must come before the
    // draw; the manual placement set above keeps a later object from taking it for its own.
    R_RigidPlacementMatrix(&surf->placement, eyeOffset, R_GetActiveWorldMatrix(source));
    // The frame's waving copy of the flag's definition is drawn through a surface of its own in render work.
    void* room = vrxRenderAlloc(sizeof(GfxWiiSurface), 32);
    // Built in place in render memory with 32-byte alignment, so there is no matching delete.
    auto* flag =
        new (room) GfxWiiSurface{0, nullptr, CreateSimpleFlagVtxDef(&surf->surf.xsurf->wiiSurf, &context)};
    R_DrawWiiSurface(context, flag, nullptr);
    return 1;
}

// ---- water and effects ------------------------------------------------------------------------------------

unsigned int R_TessSimpleWaterList(const GfxDrawSurfListArgs* args, GfxCmdBufContext)
{
    GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    ManualPlacement(source);
    // Water cells have no entity to take a time from; 0 keeps the time of an earlier model from
    // carrying over.
    R_UpdateMaterialTime(source, 0.0f);
    ChangeDepthRange(context.state, GFX_DEPTH_RANGE_SCENE);
    // The slots the cells' matrices fill mean something else to the set-up before them.
    for (int slot = 4; slot < 8; ++slot)
        context.state->vertexShaderConstState[slot] = 0;
    const GfxDrawSurf* drawSurfs = RunStart(args);
    const unsigned int count = RunLeft(args);
    unsigned int drawn = 0;
    // The first cell is drawn without a test, as the run is never empty; later cells join while
    // they have its surface key.
    do
        R_SimpleWaterBackendCellRender(drawSurfs[drawn++], &context);
    while (drawn < count && R_DrawSurfSameSurfaceKey(drawSurfs[0], drawSurfs[drawn]));
    return drawn;
}

unsigned int R_TessCodeMeshList(const GfxDrawSurfListArgs* args, GfxCmdBufContext)
{
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    const GfxBackEndData* data = source->input.data;
    // The meshes are drawn under the identity placement, so their vertices have to be in world
    // space already. The object id is the index of the mesh, and meshes of one material key are
    // drawn as one run.
    ChangePlacement(source, &rg.identityPlacement);
    R_ChangeDepthHackNearClip(source, 0);
    DepthRangeByCameraView(context);
    const GfxDrawSurf* drawSurfs = RunStart(args);
    const unsigned int count = RunLeft(args);
    unsigned int drawn = 0;
    do
    {
        const unsigned int mesh = R_DrawSurfObjectId(drawSurfs[drawn++]);
        assert(mesh < unsigned(GFX_CODE_MESH_LIMIT));
        R_DrawWiiSurface(context, &data->codeMeshes[mesh].wiiSurf, nullptr);
    } while (drawn < count && R_DrawSurfSameMaterialKey(drawSurfs[0], drawSurfs[drawn]));
    return drawn;
}

unsigned int R_TessMarkMeshList(const GfxDrawSurfListArgs*, GfxCmdBufContext)
{
    return 1;
}

unsigned int R_TessParticleCloudList(const GfxDrawSurfListArgs* args, GfxCmdBufContext)
{
    const GfxCmdBufContext context = args->context;
    GfxCmdBufSourceState* source = context.source;
    const unsigned int index = R_DrawSurfObjectId(*RunStart(args));
    assert(index < unsigned(GFX_PARTICLE_CLOUD_LIMIT));
    const GfxParticleCloud* cloud = &source->input.data->clouds[index];
    // Axes and colour must be in the constants before the draw, because the clouds share one
    // vertex definition and nothing in it tells them apart.
    R_SetParticleCloudConstants(source, cloud);
    R_ChangeDepthHackNearClip(source, 0);
    DepthRangeByCameraView(context);
    ChangePlacement(source, &cloud->placement);
    const GfxWiiSurface quad = {0, nullptr, &gfxBuf.particleCloudVtxDef};
    R_DrawWiiSurface(context, &quad, nullptr);
    return 1;
}

unsigned int R_TessRopeMeshList(const GfxDrawSurfListArgs*, GfxCmdBufContext)
{
    return 1;
}

// Fills the two constants a cloud is drawn with. Equal radii, or an end point within 0.001 of the
// origin, give an upright quad with half the radii as its axes: radii 8 and 4 give (4, 0) and (0,
// 2). Otherwise the cloud is a streak: the direction to the end point is scaled to radius[1],
// turned into view space and made into two axes there.
void R_SetParticleCloudConstants(GfxCmdBufSourceState* source, const GfxParticleCloud* cloud)
{
    const float* origin = cloud->placement.base.origin;
    float axis[2][2];
    if (cloud->radius[0] == cloud->radius[1] || VecNCompareCustomEpsilon(cloud->endpos, origin, 0.001f, 3))
    {
        axis[0][0] = cloud->radius[0] * 0.5f;
        axis[0][1] = 0.0f;
        axis[1][0] = 0.0f;
        axis[1][1] = cloud->radius[1] * 0.5f;
    }
    else
    {
        float dir[3] = {cloud->endpos[0] - origin[0], cloud->endpos[1] - origin[1],
                        cloud->endpos[2] - origin[2]};
        float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // Keeps the division below from dividing by 0; the direction is then all 0 and stays so.
        if (length <= 0.0f)
            length = 1.0f;
        // Only the direction of the end point counts, not its distance: an offset of (0, 0, 10)
        // with radius[1] of 5 gives a scale of 0.5 and the vector (0, 0, 5).
        const float scale = cloud->radius[1] / length;
        for (float& d : dir)
            d *= scale;
        float viewDir[3];
        RB_Vec3DirWorldToView(source, dir, viewDir);
        RB_CreateParticleCloud2dAxis(cloud, viewDir, axis);
    }
    float* axes = source->input.consts[CONST_SRC_CODE_PARTICLE_CLOUD_SPARK_AXES];
    axes[0] = axis[0][0];
    axes[1] = axis[0][1];
    axes[2] = axis[1][0];
    axes[3] = axis[1][1];
    // The version has to step with the values: without it, code that compares versions would see
    // no change and could keep the previous cloud's axes.
    ++source->constVersions[CONST_SRC_CODE_PARTICLE_CLOUD_SPARK_AXES];
    float* color = source->input.consts[CONST_SRC_CODE_PARTICLE_CLOUD_COLOR];
    // Bytes become fractions: 255 gives 1 and 51 gives 0.2.
    for (int i = 0; i < 4; ++i)
        color[i] = static_cast<float>(cloud->color.array[i]) / 255.0f;
    ++source->constVersions[CONST_SRC_CODE_PARTICLE_CLOUD_COLOR];
}

// Lays the quad along the streak as seen on screen; the depth component of v is not used. The
// first axis is v turned by a right angle and cut to half of radius[0], the second is v itself.
// For v = (3, 4) and radius[0] = 2 the length is 5 and the scale 0.2, which gives (0.8, -0.6) and
// (3, 4).
void RB_CreateParticleCloud2dAxis(const GfxParticleCloud* cloud, const float* v, float (*axis)[2])
{
    // Compared as signed values: a streak pointing down and left of the view axis is drawn round too.
    if (v[0] < 0.001f && v[1] < 0.001f)
    {
        axis[0][0] = cloud->radius[0] * 0.5f;
        axis[0][1] = 0.0f;
        axis[1][0] = 0.0f;
        axis[1][1] = cloud->radius[1] * 0.5f;
        return;
    }
    axis[0][0] = v[1];
    axis[0][1] = -v[0];
    axis[1][0] = v[0];
    axis[1][1] = v[1];
    // Cannot be 0 here: past the test above at least one component is 0.001 or more, so the
    // division below is sound.
    const float length = sqrtf(v[0] * v[0] + v[1] * v[1]);
    const float scale = cloud->radius[0] / (2.0f * length);
    axis[0][0] *= scale;
    axis[0][1] *= scale;
    // A short streak is lengthened to half the quad's width, so that the quad is never thinner than wide.
    if (2.0f * length < cloud->radius[0])
    {
        // The same scale fits both axes because they start with equal lengths. For v = (0.3, 0.4)
        // and radius[0] = 2 the length is 0.5 and the scale 2, so this axis becomes (0.6, 0.8), of
        // length 1.
        axis[1][0] *= scale;
        axis[1][1] *= scale;
    }
}

// Multiplies the direction as a row vector by the upper 3x3 part of the view matrix. The
// translation row is left out, since a direction has no position. The two arrays must not overlap:
// viewDir is written while worldDir is still being read.
void RB_Vec3DirWorldToView(const GfxCmdBufSourceState* source, const float* worldDir, float* viewDir)
{
    const float(*m)[4] = source->viewParms.viewMatrix.m;
    for (int j = 0; j < 3; ++j)
        viewDir[j] = worldDir[0] * m[0][j] + worldDir[1] * m[1][j] + worldDir[2] * m[2][j];
}

// Indexed by surface type.
const GfxDrawSurfTessFunc rb_tessTable[SF_NUM_SURFACE_TYPES] = {
    R_TessTrianglesList,
    R_TessStaticModelRigidDrawSurfList,
    R_TessSimpleFlagList,
    R_TessBModel,
    R_TessXModelRigidDrawSurfList,
    R_TessXModelSkinnedDrawSurfList,
    R_TessXModelWaterList,
    R_TessSimpleWaterList,
    R_TessCodeMeshList,
    R_TessMarkMeshList,
    R_TessParticleCloudList,
    R_TessRopeMeshList,
};
// A surface type finds its function by position alone: type 3 reaches R_TessBModel. The
// enumeration and these rows must be reordered together.
static_assert(std::size(rb_tessTable) == SF_NUM_SURFACE_TYPES);
