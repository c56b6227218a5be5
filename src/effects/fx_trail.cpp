// Trails as strips of cross-sections: one segment per live trail point, an end segment where the strip
// reaches the end of its life, and joins between consecutive segments that share the sprite batch.
#include "effects/fx_draw.h"

#include "render/r_codemesh.h"

#include <cmath>
#include <cstring>

namespace
{
// The segment's start of the strip lies this far from prev towards next.
void FX_LerpTrailSegment(const FxTrailSegmentDrawState& prev, const FxTrailSegmentDrawState& next, float t,
                         FxTrailSegmentDrawState* out)
{
    *out = prev;
    // Only the texture coordinate, position and basis are blended. Colour, size, rotation and
    // trailDef stay those of prev through the copy above. With coordinates 2 and 4, a t of 0.25
    // gives 2.5.
    out->uCoord = prev.uCoord + t * (next.uCoord - prev.uCoord);
    for (int i = 0; i < 3; ++i)
    {
        out->posWorld[i] = prev.posWorld[i] + t * (next.posWorld[i] - prev.posWorld[i]);
        out->basis[0][i] = prev.basis[0][i] + t * (next.basis[0][i] - prev.basis[0][i]);
        out->basis[1][i] = prev.basis[1][i] + t * (next.basis[1][i] - prev.basis[1][i]);
    }
}
} // namespace

void FX_DrawTrailsForEffect(FxSystem* system, FxEffect* effect, int drawTime, const FxReflectParams& reflect)
{
    FxDrawState draw;
    // Must come before the assignments below, which it would otherwise wipe. One draw state then
    // serves all the effect's trails, and FX_DrawTrail overwrites the per-point fields.
    memset(&draw, 0, sizeof(draw));
    draw.system = system;
    draw.effect = effect;
    draw.msecDraw = drawTime;
    draw.region = FX_RegionForReflect(reflect);
    draw.reflect = reflect;
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;)
    {
        FxTrail* trail = FX_TrailFromHandle(system, handle);
        FX_DrawTrail(system, &draw, trail);
        handle = trail->nextTrailHandle;
    }
}

// Works in three passes: count the begun points and reserve vertices once, write a cross-section
// for each segment, then add indices joining neighbours. The caller must have set draw's effect,
// time, region and reflect.
void FX_DrawTrail(FxSystem* system, FxDrawState* draw, FxTrail* trail)
{
    FxEffect* effect = draw->effect;
    const FxElemDef* elemDef = &effect->def->elemDefs[trail->defIndex];
    draw->elemDef = elemDef;
    // Also protects the lookup of the first point below, which does not test its handle.
    if (!elemDef->visualCount || trail->firstElemHandle == FX_HANDLE_NONE)
        return;
    const FxTrailDef* trailDef = elemDef->trailDef;
    const int msecDraw = draw->msecDraw;

    const float repeatDist = (float)trailDef->repeatDist;
    // Takes off the whole repeats before the first point to keep coordinates small. With a repeat
    // of 100 and a first point at 1050 the offset is -10, so that point gets 10.5 - 10 = 0.5.
    float uOff = -floorf(FX_TrailElemFromHandle(system, trail->firstElemHandle)->spawnDist / repeatDist);
    const int scroll = trailDef->scrollTimeMsec;
    // The sign sets the direction: at time 2250 a scroll of 1000 adds -0.25 and one of -1000 adds
    // 1.25. Zero matches neither branch, which also avoids a remainder by zero.
    if (scroll > 0)
        uOff -= (float)(msecDraw % scroll) / (float)scroll;
    else if (scroll < 0)
        uOff += 1.0f + (float)(msecDraw % -scroll) / (float)-scroll;

    // One reservation for every begun point: a segment each, an end segment only in place of a dead one.
    int begunCount = 0;
    for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;)
    {
        const FxTrailElem* point = FX_TrailElemFromHandle(system, h);
        if (point->msecBegin <= msecDraw)
            ++begunCount;
        h = point->nextTrailElemHandle;
    }
    const int vertCount = trailDef->vertCount;
    unsigned short baseVertex;
    if (!R_ReserveCodeMeshVerts(begunCount * vertCount, &baseVertex))
        return;
    GfxSpriteVertex* verts = R_GetCodeMeshVerts(baseVertex);

    FxTrailSegmentDrawState prev;
    memset(&prev, 0, sizeof(prev));
    // Together with the zeroed prev, whose null trailDef means "no point yet", this is the state
    // before the first begun point.
    float prevNormTime = 1.0f;
    int emitted = 0;
    int lastSeed = 0;
    // Points out of order could ask for more segments than were reserved; those are not written.
    const auto emit = [&](const FxTrailSegmentDrawState& segment)
    {
        if (emitted >= begunCount)
            return;
        FX_GenTrail_VertsForSegment(&segment, verts + emitted * vertCount);
        ++emitted;
    };

    for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;)
    {
        const FxTrailElem* point = FX_TrailElemFromHandle(system, h);
        const uint16_t handle = h;
        // Advanced before the skip below, so a point that has not begun cannot stall the loop.
        h = point->nextTrailElemHandle;
        if (point->msecBegin > msecDraw)
            continue;

        const int seed = FX_ElemRandomSeed(effect->randomSeed, point->msecBegin, point->sequence);
        lastSeed = seed;
        draw->randomSeed = seed;
        draw->msecLifeSpan = (float)FX_IntRangeAt(elemDef->lifeSpanMsec, seed + FX_RAND_LIFE_SPAN);
        const int elapsed = msecDraw - point->msecBegin;
        const float normTime = (float)elapsed / draw->msecLifeSpan;
        // A dead point is evaluated at the very end of its life. With a life of 500 and 620
        // elapsed, msecElapsed is 499.99 and normTimeUpdateEnd is 1, while normTime stays 1.24 for
        // placing the end segment.
        if (elapsed < (int)draw->msecLifeSpan)
        {
            draw->msecElapsed = (float)elapsed;
            draw->normTimeUpdateEnd = normTime;
        }
        else
        {
            draw->msecElapsed = draw->msecLifeSpan - 0.01f;
            draw->normTimeUpdateEnd = 1.0f;
        }

        FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, seed, &draw->orient);
        FX_OrientationPosToWorldPos(&draw->orient, point->origin, draw->posWorld);

        FX_SetupVisualState(elemDef, effect, seed, draw->normTimeUpdateEnd, &draw->preVisState);
        FX_EvaluateSize(&draw->preVisState, &draw->visState);
        if (elemDef->flags & FX_ELEM_BLOCK_SIGHT)
            FX_EvaluateVisAlpha(&draw->preVisState, &draw->visState);
        draw->camera = &system->camera;
        if (elemDef->fadeInRange.amplitude != 0.0f || elemDef->fadeOutRange.amplitude != 0.0f)
            draw->preVisState.distanceFade = FX_EvaluateDistanceFade(elemDef, draw->camera, draw->posWorld);
        if (elemDef->flags & FX_ELEM_BLOCK_SIGHT)
        {
            // Alpha 200 with a fade of 128 gives 100, an opacity of about 0.39. The fade has to be
            // set before this.
            const unsigned int seen =
                ((unsigned int)draw->visState.color[3] * draw->preVisState.distanceFade) >> 8;
            FX_AddVisBlocker(system, draw->posWorld, draw->visState.size[0], (float)seen / 255.0f);
        }
        FX_EvaluateVisualState(&draw->preVisState, draw->msecLifeSpan, &draw->visState);

        FxTrailSegmentDrawState segment;
        segment.trailDef = trailDef;
        for (int i = 0; i < 3; ++i)
        {
            segment.posWorld[i] = draw->posWorld[i];
            segment.basis[0][i] = (float)point->basis[0][i] / 127.0f;
            segment.basis[1][i] = (float)point->basis[1][i] / 127.0f;
        }
        segment.rotation = draw->visState.rotationTotal;
        segment.size[0] = draw->visState.size[0];
        segment.size[1] = draw->visState.size[1];
        segment.uCoord = uOff + point->spawnDist / repeatDist;
        memcpy(segment.color, draw->visState.color, sizeof(segment.color));

        if (normTime >= 1.0f)
        {
            // Dead: only the end segment of the next live point may stand for it.
        }
        else if (handle == trail->firstElemHandle)
        {
            // A new trail fades in from its first point.
            if (point->sequence == 0)
                segment.color[3] = 0;
            emit(segment);
        }
        else if (prevNormTime >= 1.0f && prev.trailDef)
        {
            // The end segment joins the last dead point to this live one; a first begun point that is not
            // the trail's first (points out of order) has no dead point before it.
            const float t = (1.0f - prevNormTime) / (normTime - prevNormTime);
            // With prev at 1.25 and this point at 0.75, t is -0.25 / -0.5 = 0.5, where the life
            // reaches 1. The divisor cannot be zero, as prev is at least 1 and this point is below
            // 1.
            FxTrailSegmentDrawState end;
            FX_LerpTrailSegment(prev, segment, t, &end);
            emit(end);
            emit(segment);
        }
        else
        {
            emit(segment);
        }
        // Kept for dead points too, since the end segment is blended from the last of them.
        prev = segment;
        prevNormTime = normTime;
    }

    // One cross-section has nothing to join to, so no indices are added.
    if (emitted < 2)
        return;

    // The last begun point's seed picks one visual for the whole strip, so all its joins share a
    // material.
    const FxElemVisuals* visual = FX_ChooseVisual(elemDef, lastSeed);
    if (!visual)
        return;
    Material* material = visual->material;
    FxSpriteInfo& batch = system->sprite;
    if (batch.material != material)
        FX_FlushSpriteBatch(system, draw->region);
    // Each pair of entries in inds is an edge and becomes two triangles: 4 entries make 2 edges
    // and 12 indices.
    const int joinIndexCount = 3 * trailDef->indCount;
    for (int k = 0; k < emitted - 1; ++k)
    {
        r_double_index_t* indices;
        // On failure the joins already added stay in the batch, whose count covers only what was
        // written.
        if (!R_ReserveCodeMeshIndices(joinIndexCount, &indices))
            return;
        // An empty batch restarts here even with its old material: its indices belong to a flushed surface.
        if (batch.material != material || !batch.indexCount)
        {
            batch.name = effect->def->name;
            batch.material = material;
            // Set for the first join only; later joins just raise indexCount, so their indices
            // must follow directly in memory.
            batch.indices = indices;
        }
        batch.indexCount += (unsigned int)joinIndexCount;
        FX_GenTrail_IndsForSegment(draw, (unsigned short)(baseVertex + k * vertCount), indices);
    }
}

void FX_GenTrail_VertsForSegment(const FxTrailSegmentDrawState* segment, GfxSpriteVertex* out)
{
    float sinRot, cosRot;
    FX_SinCos(segment->rotation, &sinRot, &cosRot);
    float left[3], up[3];
    for (int i = 0; i < 3; ++i)
    {
        // At rotation 0 left is basis[0] and up is minus basis[1]; at a quarter turn they are
        // basis[1] and basis[0].
        left[i] = cosRot * segment->basis[0][i] + sinRot * segment->basis[1][i];
        up[i] = sinRot * segment->basis[0][i] - cosRot * segment->basis[1][i];
    }
    const FxTrailDef* trailDef = segment->trailDef;
    for (int v = 0; v < trailDef->vertCount; ++v)
    {
        const FxTrailVertex& vert = trailDef->verts[v];
        const float across = segment->size[0] * vert.pos[0];
        const float along = segment->size[1] * vert.pos[1];
        float pos[3];
        for (int i = 0; i < 3; ++i)
            pos[i] = segment->posWorld[i] + across * left[i] + along * up[i];
        // All vertices of a cross-section share its uCoord, so the texture runs along the trail,
        // and texCoord places each vertex across it.
        R_SetSpriteVertex(&out[v], pos, segment->color, segment->uCoord, vert.texCoord);
    }
}

void FX_GenTrail_IndsForSegment(FxDrawState* draw, unsigned short nearBaseVertex, r_double_index_t* out)
{
    const FxTrailDef* trailDef = draw->elemDef->trailDef;
    const uint16_t nearBase = nearBaseVertex;
    // Relies on consecutive segments lying vertCount vertices apart, as emit writes them.
    const uint16_t farBase = (uint16_t)(nearBase + trailDef->vertCount);
    uint16_t* index = reinterpret_cast<uint16_t*>(out);
    for (int i = 0; i < trailDef->indCount / 2; ++i)
    {
        // With nearBase 100, four vertices per segment and edge 0-1, the triangles are 100, 101,
        // 104 and 105, 104, 101. Both wind the same way round.
        const uint16_t a = trailDef->inds[2 * i];
        const uint16_t b = trailDef->inds[2 * i + 1];
        *index++ = (uint16_t)(nearBase + a);
        *index++ = (uint16_t)(nearBase + b);
        *index++ = (uint16_t)(farBase + a);
        *index++ = (uint16_t)(farBase + b);
        *index++ = (uint16_t)(farBase + a);
        *index++ = (uint16_t)(nearBase + b);
    }
}
