// The walkers of the front end's packed world-surface and static-model lists, and the rigid-model walkers
// that draw consecutive model surfaces under one technique set-up.
#include "render_back/rb_walkers.h"

#include "render/r_drawsurf.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render_back/rb_codematrix.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_gx_state.h"

namespace
{
// The world's surfaces and static models the front end's lists index.
const GfxWorldDpvsStatic& WorldDpvs()
{
    // A world must be loaded before either world or static-model lists are walked, since their
    // entries are plain indices into its arrays.
    assert(rgp.world);
    return rgp.world->dpvs;
}

// The lightmap is set once for the whole batch, so every surface in it has to share that lightmap.
void DrawBspBatch(GfxCmdBufContext context, unsigned int lightmap, const GfxWiiSurface* const* batch,
                  int count)
{
    R_SetLightmap(context, lightmap);
    R_DrawWiiSurfaces(context, batch, count);
}

// The kinds differ in what ends a run: LIT compares the surface key and the entity, CAMERA the
// material key and the entity, PLAIN the material key alone. LIT also sets a lighting origin for
// each surface.
enum class RigidWalker
{
    LIT,
    CAMERA,
    PLAIN,
};

// Whether a surface of another entity than the run's first may join the run: only when what feeds the
// technique from its entity is what the source state already holds.
bool EntityJoinsRun(const GfxCmdBufSourceState* source, const GfxBackEndData* data, unsigned int gfxEntIndex)
{
    // Index 0 means no entity, so such a surface fits only a state with no depth hack and a
    // material time of zero.
    if (!gfxEntIndex)
        return source->depthHackFlags == 0 && source->materialTime == 0.0f;
    assert(gfxEntIndex < unsigned(GFX_ENTITY_LIMIT));
    const GfxEntity& ent = data->gfxEnts[gfxEntIndex];
    // Only the view-model bit of the entity's flags is compared, and the times must be exactly
    // equal: an entity at 1.5 doesn't join a run set up at 1.0.
    return (ent.renderFxFlags & DEPTH_HACK_VIEWMODEL) == source->depthHackFlags &&
           ent.materialTime == source->materialTime;
}

// Returns how many surfaces were drawn, counted from the start of the array. The first is drawn
// before any test, so count must be at least 1 and the result is too. With five surfaces whose
// third has another key, two are drawn and 2 is returned.
unsigned int DrawRigidRun(const GfxDrawSurf* drawSurfs, unsigned int count, GfxCmdBufContext context,
                          RigidWalker walker)
{
    GfxCmdBufSourceState* source = context.source;
    const GfxBackEndData* data = source->input.data;
    const float eyeOffset[4] = {source->eyeOffset[0], source->eyeOffset[1], source->eyeOffset[2], -1.0f};
    const GfxDrawSurf first = drawSurfs[0];
    const GfxModelRigidSurface* firstSurf =
        R_SurfsBufferRecord<GfxModelRigidSurface>(data, R_DrawSurfObjectId(first));
    const unsigned int firstEnt = firstSurf->surf.info.gfxEntIndex;
    unsigned int drawn = 0;
    for (;;)
    {
        const GfxModelRigidSurface* surf =
            R_SurfsBufferRecord<GfxModelRigidSurface>(data, R_DrawSurfObjectId(drawSurfs[drawn]));
        // The matrix is written straight into the source state's active world matrix, which is why
        // the draw below passes no matrix of its own. It has to be rebuilt before each draw, as
        // surfaces in one run have their own placements.
        R_RigidPlacementMatrix(&surf->placement, eyeOffset, R_GetActiveWorldMatrix(source));
        // Lighting takes the placement's origin as stored, without the eye offset that the matrix
        // has subtracted.
        if (walker == RigidWalker::LIT)
            R_SetModelLightingOrigin(surf->placement.base.origin, source, -1);
        R_DrawWiiSurface(context, &surf->surf.xsurf->wiiSurf, nullptr);
        // Testing the count here keeps the look at the next surface from reading past the end of
        // the array.
        if (++drawn == count)
            break;
        const GfxDrawSurf next = drawSurfs[drawn];
        // Keys are compared with the run's first surface, the one the run starts from, not with
        // the previous one.
        const bool sameKey = walker == RigidWalker::LIT ? R_DrawSurfSameSurfaceKey(first, next)
                                                        : R_DrawSurfSameMaterialKey(first, next);
        if (!sameKey)
            break;
        if (walker == RigidWalker::PLAIN)
            continue;
        const unsigned int nextEnt =
            R_SurfsBufferRecord<GfxModelRigidSurface>(data, R_DrawSurfObjectId(next))->surf.info.gfxEntIndex;
        // Surfaces of the first entity skip the state comparison. Others are checked against the
        // source state, which must not change during the run.
        if (nextEnt != firstEnt && !EntityJoinsRun(source, data, nextEnt))
            break;
    }
    return drawn;
}
} // namespace

// Builds a row-vector matrix: rows 0 to 2 are the rotated axes times the scale, row 3 the origin
// relative to the eye. The quaternion (x, y, z, w) must be of unit length. With rotation (0, 0, 0,
// 1), scale 2, origin (10, 0, 0) and eye (4, 0, 0, -1), the diagonal is 2, 2, 2 and row 3 is (6,
// 0, 0, 1).
void R_RigidPlacementMatrix(const GfxScaledPlacement* placement, const float* eyeOffset, GfxMatrix* out)
{
    const float x = placement->base.quat[0];
    const float y = placement->base.quat[1];
    const float z = placement->base.quat[2];
    const float w = placement->base.quat[3];
    const float s = placement->scale;
    float(*m)[4] = out->m;
    m[0][0] = (1.0f - 2.0f * (y * y + z * z)) * s;
    m[0][1] = 2.0f * (x * y + z * w) * s;
    m[0][2] = 2.0f * (x * z - y * w) * s;
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (x * y - z * w) * s;
    m[1][1] = (1.0f - 2.0f * (x * x + z * z)) * s;
    m[1][2] = 2.0f * (y * z + x * w) * s;
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (x * z + y * w) * s;
    m[2][1] = 2.0f * (y * z - x * w) * s;
    m[2][2] = (1.0f - 2.0f * (x * x + y * y)) * s;
    m[2][3] = 0.0f;
    for (int i = 0; i < 3; ++i)
        m[3][i] = placement->base.origin[i] - eyeOffset[i];
    // Callers pass -1 as the fourth offset component, which makes this 1, as an affine matrix
    // needs.
    m[3][3] = 0.0f - eyeOffset[3];
}

// ---- world surfaces ---------------------------------------------------------------------------------------

bool R_ReadBspDrawSurfs(const uint32_t** primDrawSurfPos, const uint32_t** list, unsigned int* count)
{
    // Each list is a count word followed by its packed entries, and a zero count ends the stream.
    // At the end the position and both outputs are left untouched.
    const uint32_t* pos = *primDrawSurfPos;
    const unsigned int n = pos[0];
    if (!n)
        return false;
    *count = n;
    *list = pos + 1;
    *primDrawSurfPos = pos + 1 + R_PackedListWords(n);
    return true;
}

void R_DrawBspDrawSurfsLit(const uint32_t* primDrawSurfPos, GfxCmdBufContext context, GfxCmdBufContext,
                           const GfxDrawSurfListInfo*)
{
    const GfxWorldDpvsStatic& dpvs = WorldDpvs();
    // Holds pointers into the world's surface array, not copies.
    const GfxWiiSurface* batch[BSP_DRAW_SURF_BATCH_LIMIT];
    int batchCount = 0;
    unsigned int lightmap = LIGHTMAP_NONE;
    const uint32_t* list;
    unsigned int count;
    // The batch isn't flushed between lists, so neighbouring lists with the same lightmap can
    // share a draw.
    while (R_ReadBspDrawSurfs(&primDrawSurfPos, &list, &count))
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            const unsigned int index = R_PackedListEntry(list, i);
            assert(index < dpvs.surfaceCount);
            const GfxSurface& surface = dpvs.surfaces[index];
            // A change of lightmap or a full batch forces a draw first. Lightmaps 3, 3, 5 give one
            // draw of two surfaces under 3, and leave the third waiting under 5.
            if (surface.lightmapIndex != lightmap || batchCount == BSP_DRAW_SURF_BATCH_LIMIT)
            {
                // The first surface usually differs from the starting lightmap while the batch is
                // still empty, so there may be nothing to draw yet.
                if (batchCount)
                    DrawBspBatch(context, lightmap, batch, batchCount);
                batchCount = 0;
                lightmap = surface.lightmapIndex;
            }
            batch[batchCount++] = &surface.wiiSurf;
        }
    }
    // The last batch has no later surface to flush it.
    if (batchCount)
        DrawBspBatch(context, lightmap, batch, batchCount);
}

// ---- static models ----------------------------------------------------------------------------------------

bool R_GetNextStaticModelSurf(GfxStaticModelDrawStream* stream)
{
    const uint32_t* pos = stream->primDrawSurfPos;
    // The count is the low 28 bits; the top four are masked off before the zero test, so
    // 0x20000003 gives 3.
    stream->smodelCount = pos[0] & 0x0FFFFFFF;
    if (!stream->smodelCount)
        return false;
    const uint32_t surfIndex = pos[1];
    assert(surfIndex < unsigned(stream->data->smodelSurfCount));
    stream->localSurf = stream->data->smodelSurfs[surfIndex];
    stream->smodelList = pos + 2;
    // A record is the count word, a surface index and the packed instance list. The position moves
    // on to the next record while smodelList stays on this one's entries for the draw.
    stream->primDrawSurfPos = pos + 2 + R_PackedListWords(stream->smodelCount);
    return true;
}

void R_DrawStaticModelSurfLit(const uint32_t* primDrawSurfPos, GfxCmdBufContext context, GfxCmdBufContext,
                              const GfxDrawSurfListInfo* info)
{
    // The slots these instances' world matrices fill mean something else to the set-up before them.
    for (int slot = 4; slot < 8; ++slot)
        context.state->vertexShaderConstState[slot] = 0;
    // Without a view origin (fourth component 0) the translations stay in world space; the -1 is
    // kept in both cases.
    float eyeOffset[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    if (info->viewOrigin[3] != 0.0f)
        for (int i = 0; i < 3; ++i)
            eyeOffset[i] = info->viewOrigin[i];
    GfxStaticModelDrawStream stream = {};
    stream.primDrawSurfPos = primDrawSurfPos;
    stream.data = context.source->input.data;
    while (R_GetNextStaticModelSurf(&stream))
        R_DrawStaticModelLitNoPrepass(&stream, context, eyeOffset);
}

// Draws the stream's current surface once per listed instance, so the stream must have been
// advanced successfully first.
void R_DrawStaticModelLitNoPrepass(const GfxStaticModelDrawStream* stream, GfxCmdBufContext context,
                                   const float* eyeOffset)
{
    const GfxWorldDpvsStatic& dpvs = WorldDpvs();
    for (unsigned int i = 0; i < stream->smodelCount; ++i)
    {
        const unsigned int index = R_PackedListEntry(stream->smodelList, i);
        assert(index < dpvs.smodelCount);
        const GfxStaticModelDrawInst& inst = dpvs.smodelDrawInsts[index];
        GfxMatrix world;
        for (int r = 0; r < 3; ++r)
        {
            // The stored axes already include the scale, so none is applied here.
            for (int c = 0; c < 3; ++c)
                world.m[r][c] = inst.scaledAxes[r][c];
            world.m[r][3] = 0.0f;
        }
        for (int c = 0; c < 3; ++c)
            world.m[3][c] = inst.origin[c] - eyeOffset[c];
        world.m[3][3] = 0.0f - eyeOffset[3];
        // 0xFFFF stands for no cached setting and becomes -1, the value the rigid walker passes;
        // an index such as 12 goes through unchanged.
        const int lightSetting = inst.cachedLightSettingIndex == 0xFFFF ? -1 : inst.cachedLightSettingIndex;
        R_SetModelLightingOrigin(inst.origin, context.source, lightSetting);
        R_DrawWiiSurface(context, &stream->localSurf->wiiSurf, &world);
    }
}

// ---- rigid models -----------------------------------------------------------------------------------------

unsigned int R_DrawXModelSurfLit(const GfxDrawSurf* drawSurfs, unsigned int count, GfxCmdBufContext context,
                                 GfxCmdBufContext, const GfxDrawSurfListInfo*)
{
    return R_DrawXModelSurfLitInternal(drawSurfs, count, context);
}

unsigned int R_DrawXModelSurfCamera(const GfxDrawSurf* drawSurfs, unsigned int count,
                                    GfxCmdBufContext context, const GfxDrawSurfListInfo*)
{
    return R_DrawXModelSurfCameraInternal(drawSurfs, count, context);
}

unsigned int R_DrawXModelSurf(const GfxDrawSurf* drawSurfs, unsigned int count, GfxCmdBufContext context,
                              const GfxDrawSurfListInfo*)
{
    return R_DrawXModelSurfInternal(drawSurfs, count, context);
}

unsigned int R_DrawXModelSurfLitInternal(const GfxDrawSurf* drawSurfs, unsigned int count,
                                         GfxCmdBufContext context)
{
    return DrawRigidRun(drawSurfs, count, context, RigidWalker::LIT);
}

unsigned int R_DrawXModelSurfCameraInternal(const GfxDrawSurf* drawSurfs, unsigned int count,
                                            GfxCmdBufContext context)
{
    return DrawRigidRun(drawSurfs, count, context, RigidWalker::CAMERA);
}

unsigned int R_DrawXModelSurfInternal(const GfxDrawSurf* drawSurfs, unsigned int count,
                                      GfxCmdBufContext context)
{
    return DrawRigidRun(drawSurfs, count, context, RigidWalker::PLAIN);
}
