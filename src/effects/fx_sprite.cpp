// Sprite-shaped elements (billboards, oriented sprites, tails and lines) as quads in the frame's code mesh,
// the batch that merges consecutive quads and trail joins of one material into one draw surface, and the
// frame's vertex generation that builds the screen sprites, beams, post lights and then the sprite pass.
#include "effects/fx_draw.h"
#include "effects/fx_worker.h"

#include "cgame/cg_local.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "render/r_codemesh.h"
#include "render/r_pose.h"

#include <cstring>

namespace
{
bool FX_SpriteDvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

void FX_SpriteCross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The texture rectangle of the element's atlas frame: s0, t0, ds, dt.
void FX_GetSpriteTexCoords(const FxDrawState* draw, float* s0, float* t0, float* ds, float* dt)
{
    const FxElemAtlas& atlas = draw->elemDef->atlas;
    if (atlas.entryCount == 1)
    {
        *s0 = 0.0f;
        *t0 = 0.0f;
        *ds = 1.0f;
        *dt = 1.0f;
        return;
    }

    const int entryCount = atlas.entryCount;
    int frame;
    switch (atlas.behavior & 3)
    {
    case 0:
        frame = atlas.index;
        break;
    case 1:
        frame = (int)(((uint32_t)entryCount * FX_RandomLow16(draw->randomSeed + FX_RAND_ATLAS_START)) >> 16);
        break;
    default:
        frame = draw->elem->sequence & (entryCount - 1);
        break;
    }
    if (atlas.behavior & 4)
        frame += (int)(draw->normTimeUpdateEnd * (float)entryCount);
    else if (atlas.fps)
        frame += ((int)draw->msecElapsed * atlas.fps) / 1000;
    if ((atlas.behavior & 8) && frame >= entryCount * atlas.loopCount)
        frame = entryCount - 1;

    const int cols = 1 << atlas.colIndexBits;
    const int rows = 1 << atlas.rowIndexBits;
    *ds = 1.0f / (float)cols;
    *s0 = *ds * (float)(frame & (cols - 1));
    *dt = 1.0f / (float)rows;
    // Not wrapped: a frame past the last row reads the repeating texture.
    *t0 = *dt * (float)(frame >> atlas.colIndexBits);
}

// Tails trail their quad behind the element (sign -1), lines lead it ahead (+1).
void FX_DrawElem_Directed(FxDrawState* draw, float sign, bool (*cull)(const FxDrawState*))
{
    float velocity[3];
    FX_GetVelocityAtTime(draw->elemDef, draw->randomSeed, draw->msecLifeSpan, draw->msecElapsed,
                         &draw->orient, draw->elem->baseVel, velocity);
    Vec3NormalizeTo(velocity, draw->velDirWorld);
    if (cull(draw))
        return;

    const float* dir = draw->velDirWorld;
    const float shift = sign * draw->visState.size[1];
    for (int i = 0; i < 3; ++i)
        draw->posWorld[i] += shift * dir[i];

    const float* eye = draw->camera->origin;
    const float toCamera[3] = {eye[0] - draw->posWorld[0], eye[1] - draw->posWorld[1],
                               eye[2] - draw->posWorld[2]};
    float across[3];
    FX_SpriteCross(dir, toCamera, across);
    float tangent[3];
    Vec3NormalizeTo(across, tangent);
    FX_GenSpriteVerts(draw, tangent, dir);
}
} // namespace

// ---- the frame's vertex generation --------------------------------------------------------------------

void FX_FillGenerateVertsCmd(int localClientNum, FxGenerateVertsCmd* cmd)
{
    COM_TRACE_CALL();
    memset(cmd, 0, sizeof(*cmd));
    cmd->system = FX_GetSystem(localClientNum);
    cmd->beamInfo = FX_Beam_GetInfo();
    cmd->postLightInfo = FX_PostLight_GetInfo();
    cmd->spriteInfo = FX_SpriteGetInfo();
    cmd->localClientNum = localClientNum;
    // Without a client game there is no view; the frame then has nothing that reads one.
    if (!cgArray)
        return;
    const refdef_s& refdef = cgArray[R_GetLocalClientNum()].refdef;
    memcpy(cmd->vieworg, refdef.vieworg, sizeof(cmd->vieworg));
    memcpy(cmd->viewaxis, refdef.viewaxis, sizeof(cmd->viewaxis));
}

void FX_GenerateVerts(FxGenerateVertsCmd* cmd)
{
    COM_TRACE_CALL();
    FxSystem* system = cmd->system;
    // A system that was never started has no pools and no blocker buffers to read.
    if (!system->isInitialized)
        return;
    R_BeginCodeMeshVerts();
    // A system draws nothing until the frame update has given it a draw time.
    if (system->msecDraw < 0)
    {
        R_EndCodeMeshVerts();
        return;
    }
    FX_SpriteGenerateVerts(cmd);
    FX_Beam_GenerateVerts(cmd);
    FX_PostLight_GenerateVerts(cmd->postLightInfo, system);
    FxReflectParams reflect;
    FX_GetNullReflection(reflect);
    if (FX_SpriteDvarOn(fx_enable) && FX_SpriteDvarOn(fx_draw))
        FX_DrawSpriteElems(system, system->msecDraw, reflect);
    R_EndCodeMeshVerts();
    FX_ToggleVisBlockerFrame(system, cmd->system);
}

// ---- the sprite pass ----------------------------------------------------------------------------------

void FX_DrawSpriteElems(FxSystem* system, int drawTime, const FxReflectParams& reflect)
{
    system->gfxCloudCount = 0;
    system->sprite = {};

    // Trails go last so that every sprite and cloud of the frame is under them.
    uint16_t trailEffects[FX_EFFECT_LIMIT];
    int trailEffectCount = 0;
    for (int pos = system->firstActiveEffect; pos < system->firstNewEffect; ++pos)
    {
        const uint16_t handle = system->allEffectHandles[pos % FX_EFFECT_LIMIT];
        FxEffect* effect = FX_EffectFromHandle(system, handle);
        FX_DrawSpriteEffect(system, effect, drawTime, reflect);
        FX_DrawNonSpriteEffect(system, effect, 2, drawTime, reflect);
        if (effect->firstTrailHandle != FX_HANDLE_NONE && trailEffectCount < FX_EFFECT_LIMIT)
            trailEffects[trailEffectCount++] = handle;
    }
    for (int i = 0; i < trailEffectCount; ++i)
        FX_DrawTrailsForEffect(system, FX_EffectFromHandle(system, trailEffects[i]), drawTime, reflect);

    FX_RunGarbageCollectionAndPrioritySort(system);
    FX_FlushSpriteBatch(system, FX_RegionForReflect(reflect));
}

void FX_DrawSpriteEffect(FxSystem* system, FxEffect* effect, int drawTime, const FxReflectParams& reflect)
{
    FxDrawState draw;
    memset(&draw, 0, sizeof(draw));
    draw.effect = effect;
    draw.msecDraw = drawTime;
    uint16_t handle = effect->firstElemHandle[0];
    if (handle == FX_HANDLE_NONE)
        return;
    draw.system = system;
    draw.region = FX_RegionForReflect(reflect);
    draw.reflect = reflect;

    // The list may come from a damaged save: a bad link ends this effect's walk, never the frame.
    const FxEffectDef* def = effect->def;
    const int elemDefCount = FX_ElemDefCountTotal(def);
    for (int visited = 0; handle != FX_HANDLE_NONE; ++visited)
    {
        if (visited > FX_ELEM_LIMIT || handle / FX_ELEM_HANDLE_SCALE >= FX_ELEM_LIMIT)
            return;
        FxElem* elem = FX_ElemFromHandle(system, handle);
        if (elem->defIndex >= elemDefCount || elem->nextElemHandleInEffect == handle)
            return;
        const FxElemDef* elemDef = &def->elemDefs[elem->defIndex];
        // Only sprites, tails and lines live on this list; a trail type has no element handler.
        if (elemDef->elemType >= FX_ELEM_TYPE_TRAIL)
            return;
        if (elemDef->visualCount)
            FX_DrawElement(system, elemDef, elem, &draw);
        handle = elem->nextElemHandleInEffect;
    }
}

// ---- the batch ----------------------------------------------------------------------------------------

void FX_FlushSpriteBatch(FxSystem* system, unsigned int region)
{
    FxSpriteInfo& batch = system->sprite;
    if (!batch.indexCount)
        return;
    R_AddCodeMeshDrawSurf(batch.material, batch.indices, batch.indexCount, 0, 0, batch.name, region);
    // The material stays; an empty batch always restarts at its next reservation.
    batch.indexCount = 0;
    batch.indices = nullptr;
}

// ---- quads --------------------------------------------------------------------------------------------

void FX_GenSpriteVerts(FxDrawState* draw, const float* tangent, const float* binormal)
{
    FxSystem* system = draw->system;
    FxSpriteInfo& batch = system->sprite;
    const FxElemVisuals* visual = FX_ChooseVisual(draw->elemDef, draw->randomSeed);
    if (!visual)
        return;
    Material* material = visual->material;
    if (batch.material != material)
        FX_FlushSpriteBatch(system, draw->region);

    unsigned short baseVertex;
    if (!R_ReserveCodeMeshVerts(4, &baseVertex))
        return;
    r_double_index_t* indices;
    if (!R_ReserveCodeMeshIndices(6, &indices))
        return;
    // An empty batch restarts here even with its old material: its indices belong to a flushed surface.
    if (batch.material != material || !batch.indexCount)
    {
        batch.name = draw->effect->def->name;
        batch.material = material;
        batch.indices = indices;
    }
    batch.indexCount += 6;

    FX_EvaluateVisualState(&draw->preVisState, draw->msecLifeSpan, &draw->visState);
    const FxElemVisualState& vis = draw->visState;
    float sinRot, cosRot;
    FX_SinCos(vis.rotationTotal, &sinRot, &cosRot);
    float a[3], b[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = (tangent[i] * cosRot + binormal[i] * sinRot) * vis.size[0];
        b[i] = (tangent[i] * sinRot - binormal[i] * cosRot) * vis.size[1];
    }

    float s0, t0, ds, dt;
    FX_GetSpriteTexCoords(draw, &s0, &t0, &ds, &dt);

    const float* p = draw->posWorld;
    float corner[4][3];
    for (int i = 0; i < 3; ++i)
    {
        corner[0][i] = p[i] - a[i] + b[i];
        corner[1][i] = p[i] - a[i] - b[i];
        corner[2][i] = p[i] + a[i] - b[i];
        corner[3][i] = p[i] + a[i] + b[i];
    }
    GfxSpriteVertex* verts = R_GetCodeMeshVerts(baseVertex);
    R_SetSpriteVertex(&verts[0], corner[0], vis.color, s0, t0 + dt);
    R_SetSpriteVertex(&verts[1], corner[1], vis.color, s0, t0);
    R_SetSpriteVertex(&verts[2], corner[2], vis.color, s0 + ds, t0);
    R_SetSpriteVertex(&verts[3], corner[3], vis.color, s0 + ds, t0 + dt);

    uint16_t* out = reinterpret_cast<uint16_t*>(indices);
    const uint16_t v = baseVertex;
    out[0] = v;
    out[1] = (uint16_t)(v + 1);
    out[2] = (uint16_t)(v + 2);
    out[3] = (uint16_t)(v + 2);
    out[4] = (uint16_t)(v + 3);
    out[5] = v;
}

// ---- handlers -----------------------------------------------------------------------------------------

void FX_DrawElem_BillboardSprite(FxDrawState* draw)
{
    if (FX_CullElementForDraw_Sprite(draw))
        return;
    // Width along the camera's right (its left axis negated), height along its up.
    const float* left = draw->camera->axis[1];
    const float right[3] = {-left[0], -left[1], -left[2]};
    FX_GenSpriteVerts(draw, right, draw->camera->axis[2]);
}

void FX_DrawElem_OrientedSprite(FxDrawState* draw)
{
    if (FX_CullElementForDraw_Sprite(draw))
        return;
    FX_GenSpriteVerts(draw, draw->orient.axis[1], draw->orient.axis[2]);
}

void FX_DrawElem_Tail(FxDrawState* draw)
{
    FX_DrawElem_Directed(draw, -1.0f, FX_CullElementForDraw_Tail);
}

void FX_DrawElem_Line(FxDrawState* draw)
{
    FX_DrawElem_Directed(draw, 1.0f, FX_CullElement_Line);
}
