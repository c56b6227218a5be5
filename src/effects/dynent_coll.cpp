// The props' collision sectors: one two-dimensional k-d tree per collision type over the level's
// horizontal extent, the client's traces and box queries through them, and the per-entity tests and
// distances both halves use.
//
// Invariant of every tree: an entity in the subtree of a sector's child 0 has link mins on the sector's
// axis above its split, one under child 1 link maxs below it; an entity touching or straddling the split
// stays in the sector. A sector's contents cover every entity of its subtree. The walks rely on nothing
// else, so sectors made from a coarse region or never made at all slow queries down but never change
// their answers.
#include "effects/dynent_coll_walk.h"

#include "anim/xmodel_trace.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include <xmmintrin.h>

DynEntityCollWorld dynEntCollWorlds[DYNENT_COLL_COUNT];

namespace
{
constexpr unsigned int ROOT_SECTOR = 1;
// A region this long or less on its longer horizontal side is not split further.
constexpr float MIN_SPLIT_SIZE = 512.0f;

bool IsServerColl(DynEntityCollType collType)
{
    return collType >= DYNENT_COLL_SERVER_FIRST;
}

DynEntityDrawType DrawTypeOf(DynEntityCollType collType)
{
    return static_cast<DynEntityDrawType>(collType & 1);
}

DynEntityColl* CollOf(DynEntityCollType collType, uint16_t id)
{
    return &cm.dynEntCollList[collType][id];
}

void SetLinked(DynEntityCollType collType, uint16_t id, bool linked)
{
    uint16_t* flags = IsServerColl(collType) ? &cm.dynEntServerList[DrawTypeOf(collType)][id].flags
                                             : &cm.dynEntClientList[DrawTypeOf(collType)][id].flags;
    const uint16_t bit = IsServerColl(collType) ? DYNENT_SV_LINKED : DYNENT_CL_LINKED;
    *flags = static_cast<uint16_t>(linked ? *flags | bit : *flags & ~bit);
}

void StoreLinkBox(DynEntityColl* coll, const float* absMins, const float* absMaxs)
{
    for (int i = 0; i < 3; ++i)
    {
        coll->linkMins[i] = absMins[i];
        coll->linkMaxs[i] = absMaxs[i];
    }
}

// Hits lie within this of a prop's box: traces stop short of surfaces by far less.
constexpr float BOX_CULL_SLACK = 1.0f;

// The strip a point walk's segment sweeps over the ground and the heights it spans, for the first cull of
// every prop: a long segment crosses many small sectors and meets every prop straddling their splits,
// nearly all of them far off to its side, so this test is where a walk spends most of its time. It reads
// the prop's centre and reach only, costs a few multiplies, and rejects a prop only when its reach lies
// wholly outside the strip or the heights, which leaves the segment farther from the prop than the slack.
struct SegmentBand
{
    float start[3];
    float dir[2];  // unit horizontal direction; 0, 0 for a segment too steep to have one
    float length;  // horizontal length
    float rise;    // end height - start height
    // The same start and direction in every lane, for the batched cull.
    __m128 startX;
    __m128 startY;
    __m128 dirX;
    __m128 dirY;
};

// Horizontal runs shorter than this give no direction to trust: such a segment is culled by height only.
constexpr float BAND_MIN_RUN = 0.001f;

void SegmentBand_Init(SegmentBand* band, const TraceExtents* extents)
{
    for (int i = 0; i < 3; ++i)
        band->start[i] = extents->start[i];
    const float dx = extents->end[0] - extents->start[0];
    const float dy = extents->end[1] - extents->start[1];
    const float run = std::sqrt(dx * dx + dy * dy);
    band->rise = extents->end[2] - extents->start[2];
    if (run >= BAND_MIN_RUN)
    {
        band->dir[0] = dx / run;
        band->dir[1] = dy / run;
        band->length = run;
    }
    else
    {
        band->dir[0] = 0.0f;
        band->dir[1] = 0.0f;
        band->length = 0.0f;
    }
    band->startX = _mm_set1_ps(band->start[0]);
    band->startY = _mm_set1_ps(band->start[1]);
    band->dirX = _mm_set1_ps(band->dir[0]);
    band->dirY = _mm_set1_ps(band->dir[1]);
}

// True when the segment up to fraction stays off a prop about centre that reaches alongReach along the
// segment's direction, acrossReach across it and upReach up and down (the slack included).
bool SegmentBand_Misses(const SegmentBand& band, const float* centre, float alongReach, float acrossReach,
                        float upReach, float fraction)
{
    const float ox = centre[0] - band.start[0];
    const float oy = centre[1] - band.start[1];
    const float along = ox * band.dir[0] + oy * band.dir[1];
    const float across = ox * band.dir[1] - oy * band.dir[0];
    const float endHeight = band.start[2] + fraction * band.rise;
    const float low = std::min(band.start[2], endHeight);
    const float high = std::max(band.start[2], endHeight);
    return (std::fabs(across) > acrossReach) | (along < -alongReach) |
           (along > fraction * band.length + alongReach) | (centre[2] + upReach < low) |
           (centre[2] - upReach > high);
}

// False when the segment up to fraction cannot meet the box grown by the slack: a cheap cull ahead of the
// exact tests that changes no answer, only the work.
bool SegmentMeetsBox(const TraceExtents* extents, const float* mins, const float* maxs, float fraction)
{
    float enter = 0.0f;
    float leave = fraction;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = mins[i] - BOX_CULL_SLACK;
        const float hi = maxs[i] + BOX_CULL_SLACK;
        const float inv = extents->invDelta[i];
        if (!(std::fabs(inv) < 1e30f))
            return true; // too short an axis to divide by: leave it to the exact tests
        if (inv == 0.0f)
        {
            if (extents->start[i] < lo || extents->start[i] > hi)
                return false;
            continue;
        }
        float t0 = (extents->start[i] - lo) * inv;
        float t1 = (extents->start[i] - hi) * inv;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

bool DrawnFlags(uint16_t flags)
{
    return (flags & (DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE)) == (DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE);
}

// A client prop's pose origin and radius, which the batched cull loads as one vector.
constexpr size_t POSE_REACH_OFFSET = offsetof(DynEntityPose, pose) + offsetof(GfxPlacement, origin);
static_assert(offsetof(DynEntityPose, radius) == POSE_REACH_OFFSET + 3 * sizeof(float),
              "the radius follows the pose origin");

// Client props culled by the strip four at a time (count of them, 1 to 4): bit k of the result is set when
// prop ids[k] may be met. The test of SegmentBand_Misses with the prop's radius and the slack as its reach
// every way, the segment's span along its direction and its heights taken as a middle and a half.
unsigned SegmentBand_NearMask4(const SegmentBand& band, const DynEntityPose* poses, const uint16_t* ids,
                               int count, float fraction)
{
    __m128 rows[4];
    for (int k = 0; k < 4; ++k)
    {
        const char* base = reinterpret_cast<const char*>(&poses[ids[k < count ? k : 0]]);
        rows[k] = _mm_loadu_ps(reinterpret_cast<const float*>(base + POSE_REACH_OFFSET));
    }
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    const float endHeight = band.start[2] + fraction * band.rise;
    const float alongHalf = 0.5f * fraction * band.length;
    const float heightMid = 0.5f * (band.start[2] + endHeight);
    const float heightHalf = 0.5f * std::fabs(endHeight - band.start[2]);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 reach = _mm_add_ps(rows[3], _mm_set1_ps(BOX_CULL_SLACK));
    const __m128 dx = _mm_sub_ps(rows[0], band.startX);
    const __m128 dy = _mm_sub_ps(rows[1], band.startY);
    const __m128 ux = band.dirX;
    const __m128 uy = band.dirY;
    const __m128 along = _mm_add_ps(_mm_mul_ps(dx, ux), _mm_mul_ps(dy, uy));
    const __m128 across = _mm_sub_ps(_mm_mul_ps(dx, uy), _mm_mul_ps(dy, ux));
    const __m128 offAcross = _mm_cmpgt_ps(_mm_andnot_ps(sign, across), reach);
    const __m128 offAlong = _mm_cmpgt_ps(_mm_andnot_ps(sign, _mm_sub_ps(along, _mm_set1_ps(alongHalf))),
                                         _mm_add_ps(reach, _mm_set1_ps(alongHalf)));
    const __m128 offHeight =
        _mm_cmpgt_ps(_mm_andnot_ps(sign, _mm_sub_ps(rows[2], _mm_set1_ps(heightMid))),
                     _mm_add_ps(reach, _mm_set1_ps(heightHalf)));
    const unsigned off = static_cast<unsigned>(_mm_movemask_ps(_mm_or_ps(_mm_or_ps(offAcross, offAlong), offHeight)));
    return ~off & ((1u << count) - 1u);
}

bool ClientDrawn(DynEntityDrawType drawType, uint16_t id)
{
    return DrawnFlags(cm.dynEntClientList[drawType][id].flags);
}

// What one point walk reads at every sector and prop, fetched once.
struct PointWalk
{
    const pointtrace_t* clip;
    SegmentBand band;
    DynEntityDrawType drawType;
    const DynEntityCollSector* sectors;
    const DynEntityColl* colls;
    const DynEntityDef* defs;
    const DynEntityPose* poses;     // the client's
    const DynEntityClient* clients; // the client's
};

void PointTestDef(const PointWalk& walk, const DynEntityDef* def, const GfxPlacement* placement,
                  trace_t* results)
{
    if (walk.drawType == DYNENT_DRAW_MODEL)
        DynEnt_PointTraceToModel(def, placement, walk.clip, results);
    else
        DynEnt_PointTraceToBrush(def, placement, walk.clip, results);
}

void PointTestServerEntity(const PointWalk& walk, uint16_t id, const DynEntityColl* coll, trace_t* results)
{
    // A server prop never moves from the box it was linked with.
    float centre[3];
    float half[3];
    for (int i = 0; i < 3; ++i)
    {
        centre[i] = 0.5f * (coll->linkMins[i] + coll->linkMaxs[i]);
        half[i] = 0.5f * (coll->linkMaxs[i] - coll->linkMins[i]) + BOX_CULL_SLACK;
    }
    const float alongReach = half[0] * std::fabs(walk.band.dir[0]) + half[1] * std::fabs(walk.band.dir[1]);
    const float acrossReach = half[0] * std::fabs(walk.band.dir[1]) + half[1] * std::fabs(walk.band.dir[0]);
    if (SegmentBand_Misses(walk.band, centre, alongReach, acrossReach, half[2], results->fraction))
        return;
    if (!SegmentMeetsBox(&walk.clip->extents, coll->linkMins, coll->linkMaxs, results->fraction))
        return;
    const DynEntityDef* def = &walk.defs[id];
    if (!(def->contents & walk.clip->contentmask))
        return;
    PointTestDef(walk, def, &def->pose, results);
}

void PointTestClientEntity(const PointWalk& walk, uint16_t id, trace_t* results)
{
    // A client prop may have turned since it was linked (turning alone does not relink), but never
    // leaves the sphere of its radius about its pose origin; the strip (SegmentBand_NearMask4) and then
    // the cube about that sphere cull first.
    const DynEntityPose* pose = &walk.poses[id];
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = pose->pose.origin[i] - pose->radius;
        maxs[i] = pose->pose.origin[i] + pose->radius;
    }
    if (!SegmentMeetsBox(&walk.clip->extents, mins, maxs, results->fraction))
        return;
    const DynEntityDef* def = &walk.defs[id];
    if (!DrawnFlags(walk.clients[id].flags) || !(def->contents & walk.clip->contentmask))
        return;
    if (CM_TraceSphere(&walk.clip->extents, pose->pose.origin, pose->radius, results->fraction))
        return;
    PointTestDef(walk, def, &pose->pose, results);
}

// Both ends of the segment on the same side of the split, touching included.
bool OneSide(float t1, float t2)
{
    return (t1 >= 0.0f && t2 >= 0.0f) || (t1 <= 0.0f && t2 <= 0.0f);
}

void Lerp4(const float* from, const float* to, float frac, float* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = from[i] + frac * (to[i] - from[i]);
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The brush test shared by the point and box traces: the box swept against the prop's inline model at
// its placement; a nearer hit becomes a brush hit of this prop.
void TraceBoxToBrush(const DynEntityDef* def, const GfxPlacement* pose, const float* start, const float* end,
                     const float* mins, const float* maxs, int contentmask, trace_t* results)
{
    float axis[3][3];
    UnitQuatToAxis(pose->quat, axis);
    const float oldFraction = results->fraction;
    CM_TransformedBoxTraceRotated(results, start, end, mins, maxs, def->brushModel, contentmask, pose->origin,
                                  axis);
    if (results->fraction < oldFraction)
    {
        results->hitType = TRACE_HITTYPE_DYNENT_BRUSH;
        results->hitId = DynEnt_GetId(def, DYNENT_DRAW_BRUSH);
    }
}

void ClientClipMoveTest(const DynEntityDef* def, const DynEntityPose* pose, const moveclip_t* clip,
                        trace_t* results)
{
    DynEnt_ClipMoveTraceToBrush(def, pose, clip, results);
}
} // namespace

// ---- tree maintenance --------------------------------------------------------------------------------

DynEntityCollSector* DynEnt_GetCollSector(DynEntityCollType collType, unsigned int sectorIndex)
{
    assert(sectorIndex < DYNENT_COLL_SECTORS);
    return &dynEntCollWorlds[collType].sectors[sectorIndex];
}

void DynEnt_ClearCollWorld(DynEntityCollType collType)
{
    if (!cm.isInUse)
        return;
    DynEntityCollWorld& world = dynEntCollWorlds[collType];
    std::memset(&world, 0, sizeof(world));
    CM_ModelBounds(0, world.mins, world.maxs);
    world.freeHead = 2;
    for (unsigned int i = 2; i < DYNENT_COLL_SECTORS - 1; ++i)
        world.sectors[i].tree.u.nextFree = static_cast<uint16_t>(i + 1);
    DynEntityCollTree& root = world.sectors[ROOT_SECTOR].tree;
    root.axis = world.maxs[0] - world.mins[0] <= world.maxs[1] - world.mins[1] ? 1 : 0;
    root.dist = (world.mins[root.axis] + world.maxs[root.axis]) / 2.0f;
}

uint16_t DynEnt_AllocCollSector(DynEntityCollType collType, const float* mins, const float* maxs)
{
    DynEntityCollWorld& world = dynEntCollWorlds[collType];
    if (!world.freeHead)
        return 0;
    const uint16_t axis = maxs[0] - mins[0] <= maxs[1] - mins[1] ? 1 : 0;
    if (maxs[axis] - mins[axis] <= MIN_SPLIT_SIZE)
        return 0;
    const uint16_t index = world.freeHead;
    DynEntityCollSector& sector = world.sectors[index];
    world.freeHead = sector.tree.u.nextFree;
    sector.tree.u.nextFree = 0;
    sector.tree.axis = axis;
    sector.tree.dist = (mins[axis] + maxs[axis]) / 2.0f;
    return index;
}

void DynEnt_AddToCollSector(DynEntityCollType collType, uint16_t dynEntIndex, uint16_t sectorIndex)
{
    uint16_t* link = &DynEnt_GetCollSector(collType, sectorIndex)->entListHead;
    while (*link && *link - 1 <= dynEntIndex)
        link = &CollOf(collType, static_cast<uint16_t>(*link - 1))->nextEntInSector;
    DynEntityColl* coll = CollOf(collType, dynEntIndex);
    coll->nextEntInSector = *link;
    *link = static_cast<uint16_t>(dynEntIndex + 1);
    coll->sector = sectorIndex;
}

void DynEnt_SortCollSector(DynEntityCollType collType, uint16_t sectorIndex, const float* mins,
                           const float* maxs)
{
    DynEntityCollWorld& world = dynEntCollWorlds[collType];
    DynEntityCollSector& sector = world.sectors[sectorIndex];
    const int axis = sector.tree.axis;
    const float dist = sector.tree.dist;
    uint16_t* link = &sector.entListHead;
    while (*link)
    {
        const uint16_t id = static_cast<uint16_t>(*link - 1);
        DynEntityColl* coll = CollOf(collType, id);
        int side = -1;
        if (coll->linkMins[axis] > dist)
            side = 0;
        else if (coll->linkMaxs[axis] < dist)
            side = 1;
        if (side >= 0)
        {
            uint16_t child = sector.tree.child[side];
            if (!child)
            {
                // The child takes its split from the region handed in, not from its half of it.
                child = DynEnt_AllocCollSector(collType, mins, maxs);
                if (child)
                {
                    sector.tree.child[side] = child;
                    world.sectors[child].tree.u.parent = sectorIndex;
                }
            }
            if (child)
            {
                *link = coll->nextEntInSector;
                DynEnt_AddToCollSector(collType, id, child);
                world.sectors[child].contents |= coll->contents;
                continue;
            }
        }
        link = &coll->nextEntInSector;
    }
}

void DynEnt_LinkEntity(DynEntityCollType collType, uint16_t dynEntId, const float* absMins,
                       const float* absMaxs)
{
    DynEntityCollWorld& world = dynEntCollWorlds[collType];
    DynEntityColl* coll = CollOf(collType, dynEntId);
    const int contents = DynEnt_GetContents(DynEnt_GetEntityDef(dynEntId, DrawTypeOf(collType)));
    coll->contents = contents;
    for (;;)
    {
        float regionMins[3] = {world.mins[0], world.mins[1], world.mins[2]};
        float regionMaxs[3] = {world.maxs[0], world.maxs[1], world.maxs[2]};
        uint16_t index = ROOT_SECTOR;
        for (;;)
        {
            DynEntityCollSector& sector = world.sectors[index];
            sector.contents |= contents;
            const int axis = sector.tree.axis;
            const float dist = sector.tree.dist;
            if (absMins[axis] > dist)
            {
                regionMins[axis] = dist;
                if (!sector.tree.child[0])
                    break;
                index = sector.tree.child[0];
            }
            else if (absMaxs[axis] < dist)
            {
                regionMaxs[axis] = dist;
                if (!sector.tree.child[1])
                    break;
                index = sector.tree.child[1];
            }
            else
            {
                if (coll->sector == index)
                {
                    StoreLinkBox(coll, absMins, absMaxs);
                    return;
                }
                break;
            }
        }
        if (coll->sector && coll->sector != index)
        {
            // Unlinking may free the sectors the descent just went through: start again from the root.
            DynEnt_UnlinkEntity(collType, dynEntId);
            continue;
        }
        if (!coll->sector)
            DynEnt_AddToCollSector(collType, dynEntId, index);
        StoreLinkBox(coll, absMins, absMaxs);
        DynEnt_SortCollSector(collType, index, regionMins, regionMaxs);
        break;
    }
    SetLinked(collType, dynEntId, true);
}

void DynEnt_UnlinkEntity(DynEntityCollType collType, uint16_t dynEntId)
{
    DynEntityCollWorld& world = dynEntCollWorlds[collType];
    DynEntityColl* coll = CollOf(collType, dynEntId);
    if (!coll->sector)
        return;
    uint16_t index = coll->sector;
    coll->sector = 0;
    uint16_t* link = &world.sectors[index].entListHead;
    while (*link != dynEntId + 1)
    {
        assert(*link);
        link = &CollOf(collType, static_cast<uint16_t>(*link - 1))->nextEntInSector;
    }
    *link = coll->nextEntInSector;
    coll->nextEntInSector = 0;

    for (;;)
    {
        DynEntityCollSector& sector = world.sectors[index];
        if (sector.entListHead || sector.tree.child[0] || sector.tree.child[1])
            break;
        sector.contents = 0;
        if (index == ROOT_SECTOR)
            break;
        const uint16_t parent = sector.tree.u.parent;
        sector.tree.u.nextFree = world.freeHead;
        world.freeHead = index;
        DynEntityCollTree& parentTree = world.sectors[parent].tree;
        if (parentTree.child[0] == index)
            parentTree.child[0] = 0;
        else
            parentTree.child[1] = 0;
        index = parent;
    }

    // Contents are exact again from here up: the freed entity's bits leave every ancestor.
    for (;;)
    {
        DynEntityCollSector& sector = world.sectors[index];
        int contents =
            world.sectors[sector.tree.child[0]].contents | world.sectors[sector.tree.child[1]].contents;
        for (uint16_t next = sector.entListHead; next;)
        {
            const DynEntityColl* member = CollOf(collType, static_cast<uint16_t>(next - 1));
            contents |= member->contents;
            next = member->nextEntInSector;
        }
        sector.contents = contents;
        if (index == ROOT_SECTOR)
            break;
        index = sector.tree.u.parent;
    }
    SetLinked(collType, dynEntId, false);
}

// ---- the walks ----------------------------------------------------------------------------------------

namespace
{
template <bool SERVER>
void PointTraceWalk_r(const PointWalk& walk, unsigned int sectorIndex, const float* p1In, const float* p2In,
                      trace_t* results)
{
    float p1[4];
    float p2[4];
    std::memcpy(p1, p1In, sizeof(p1));
    std::memcpy(p2, p2In, sizeof(p2));
    while (sectorIndex)
    {
        const DynEntityCollSector& sector = walk.sectors[sectorIndex];
        if (!(sector.contents & walk.clip->contentmask))
            return;
        if constexpr (SERVER)
        {
            for (uint16_t next = sector.entListHead; next;)
            {
                const uint16_t id = static_cast<uint16_t>(next - 1);
                const DynEntityColl* coll = &walk.colls[id];
                next = coll->nextEntInSector;
                PointTestServerEntity(walk, id, coll, results);
                if (results->fraction == 0.0f)
                    return;
            }
        }
        else
        {
            // Culled four at a time at the fraction on entry to the four, which only grows what passes;
            // those that pass are tested one by one in list order at the fraction then.
            for (uint16_t next = sector.entListHead; next;)
            {
                uint16_t ids[4];
                int count = 0;
                for (; next && count < 4; ++count)
                {
                    ids[count] = static_cast<uint16_t>(next - 1);
                    next = walk.colls[ids[count]].nextEntInSector;
                }
                for (unsigned near = SegmentBand_NearMask4(walk.band, walk.poses, ids, count, results->fraction);
                     near; near &= near - 1)
                {
                    PointTestClientEntity(walk, ids[std::countr_zero(near)], results);
                    if (results->fraction == 0.0f)
                        return;
                }
            }
        }
        const float t1 = p1[sector.tree.axis] - sector.tree.dist;
        const float t2 = p2[sector.tree.axis] - sector.tree.dist;
        if (OneSide(t1, t2))
        {
            sectorIndex = sector.tree.child[std::min(t1, t2) >= 0.0f ? 0 : 1];
            continue;
        }
        if (results->fraction <= p1[3])
            return;
        const float frac = t1 / (t1 - t2);
        float mid[4];
        Lerp4(p1, p2, frac, mid);
        const int nearSide = t2 >= 0.0f ? 1 : 0;
        PointTraceWalk_r<SERVER>(walk, sector.tree.child[nearSide], p1, mid, results);
        if (results->fraction == 0.0f)
            return;
        std::memcpy(p1, mid, sizeof(p1));
        sectorIndex = sector.tree.child[1 - nearSide];
    }
}
} // namespace

void DynEnt_PointTraceWalk(DynEntityCollType collType, const pointtrace_t* clip, unsigned int sectorIndex,
                           const float* p1, const float* p2, trace_t* results)
{
    // A tree with nothing the trace looks for is left before the segment is prepared for its props.
    if (!sectorIndex || !(dynEntCollWorlds[collType].sectors[sectorIndex].contents & clip->contentmask))
        return;
    PointWalk walk;
    walk.clip = clip;
    SegmentBand_Init(&walk.band, &clip->extents);
    walk.drawType = DrawTypeOf(collType);
    walk.sectors = dynEntCollWorlds[collType].sectors;
    walk.colls = cm.dynEntCollList[collType];
    walk.defs = cm.dynEntDefList[walk.drawType];
    walk.poses = cm.dynEntPoseList[walk.drawType];
    walk.clients = cm.dynEntClientList[walk.drawType];
    if (IsServerColl(collType))
        PointTraceWalk_r<true>(walk, sectorIndex, p1, p2, results);
    else
        PointTraceWalk_r<false>(walk, sectorIndex, p1, p2, results);
}

void DynEnt_ClipMoveWalk(DynEntityCollType collType, const moveclip_t* clip, unsigned int sectorIndex,
                         const float* p1In, const float* p2In, trace_t* results, DynEntClipMoveTest test)
{
    const DynEntityCollWorld& world = dynEntCollWorlds[collType];
    float p1[4];
    float p2[4];
    std::memcpy(p1, p1In, sizeof(p1));
    std::memcpy(p2, p2In, sizeof(p2));
    while (sectorIndex)
    {
        const DynEntityCollSector& sector = world.sectors[sectorIndex];
        if (!(sector.contents & clip->contentmask))
            return;
        for (uint16_t next = sector.entListHead; next;)
        {
            const uint16_t id = static_cast<uint16_t>(next - 1);
            next = CollOf(collType, id)->nextEntInSector;
            const DynEntityDef* def = DynEnt_GetEntityDef(id, DrawTypeOf(collType));
            DynEntityPose serverPose;
            const DynEntityPose* pose;
            if (IsServerColl(collType))
            {
                DynEnt_GetServerPose(def, &serverPose);
                pose = &serverPose;
            }
            else
                pose = DynEnt_GetClientPose(id, DrawTypeOf(collType));
            test(def, pose, clip, results);
            if (results->fraction == 0.0f)
                return;
        }
        const int axis = sector.tree.axis;
        const float t1 = p1[axis] - sector.tree.dist;
        const float t2 = p2[axis] - sector.tree.dist;
        const float offset = clip->outerSize[axis];
        if (std::min(t1, t2) >= offset)
        {
            sectorIndex = sector.tree.child[0];
            continue;
        }
        if (std::max(t1, t2) <= -offset)
        {
            sectorIndex = sector.tree.child[1];
            continue;
        }
        if (results->fraction <= p1[3])
            return;
        const float diff = t2 - t1;
        int side = 0;
        float frac = 1.0f;
        float frac2 = 0.0f;
        if (diff != 0.0f)
        {
            const float t = diff >= 0.0f ? -t1 : t1;
            frac = (t + offset) / std::fabs(diff);
            frac2 = (t - offset) / std::fabs(diff);
            side = diff >= 0.0f ? 1 : 0;
            frac = std::min(frac, 1.0f);
        }
        float mid[4];
        Lerp4(p1, p2, frac, mid);
        DynEnt_ClipMoveWalk(collType, clip, sector.tree.child[side], p1, mid, results, test);
        if (results->fraction == 0.0f)
            return;
        float from[4];
        Lerp4(p1, p2, std::max(frac2, 0.0f), from);
        std::memcpy(p1, from, sizeof(p1));
        sectorIndex = sector.tree.child[1 - side];
    }
}

void DynEnt_AreaWalk(DynEntityCollType collType, unsigned int sectorIndex, DynEntityAreaParms* parms)
{
    const DynEntityCollWorld& world = dynEntCollWorlds[collType];
    const DynEntityDrawType drawType = DrawTypeOf(collType);
    while (sectorIndex)
    {
        const DynEntityCollSector& sector = world.sectors[sectorIndex];
        if (!(sector.contents & parms->contentMask))
            return;
        for (uint16_t next = sector.entListHead; next;)
        {
            const uint16_t id = static_cast<uint16_t>(next - 1);
            const DynEntityColl* coll = CollOf(collType, id);
            next = coll->nextEntInSector;
            if (!DynEnt_EntityInArea(&cm.dynEntDefList[drawType][id], coll, parms->mins, parms->maxs,
                                     parms->contentMask))
                continue;
            if (!IsServerColl(collType) && !ClientDrawn(drawType, id))
                continue;
            if (parms->count == parms->maxCount)
                return;
            parms->list[parms->count++] = id;
        }
        const int axis = sector.tree.axis;
        const float dist = sector.tree.dist;
        if (parms->maxs[axis] > dist)
        {
            if (parms->mins[axis] < dist)
            {
                DynEnt_AreaWalk(collType, sector.tree.child[0], parms);
                sectorIndex = sector.tree.child[1];
            }
            else
                sectorIndex = sector.tree.child[0];
        }
        else
        {
            // A box of no thickness lying on the line meets neither side.
            if (parms->mins[axis] >= dist)
                return;
            sectorIndex = sector.tree.child[1];
        }
    }
}

void DynEnt_GetServerPose(const DynEntityDef* def, DynEntityPose* pose)
{
    float mins[3];
    float maxs[3];
    DynEnt_GetLocalBounds(def, mins, maxs);
    pose->pose = def->pose;
    pose->radius = RadiusFromBounds(mins, maxs);
}

// ---- the client's walks -------------------------------------------------------------------------------

void DynEntCl_PointTrace(const pointtrace_t* clip, trace_t* results)
{
    if (results->fraction == 0.0f)
        return;
    const float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    const float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    DynEnt_PointTraceWalk(DYNENT_COLL_CLIENT_BRUSH, clip, ROOT_SECTOR, p1, p2, results);
    if (results->fraction != 0.0f)
        DynEnt_PointTraceWalk(DYNENT_COLL_CLIENT_MODEL, clip, ROOT_SECTOR, p1, p2, results);
}

void DynEntCl_PointTrace_r(DynEntityDrawType drawType, const pointtrace_t* clip, unsigned int sectorIndex,
                           float* p1, float* p2, trace_t* results)
{
    DynEnt_PointTraceWalk(static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType), clip,
                          sectorIndex, p1, p2, results);
}

void DynEnt_ClipMoveTraceFromRoot(DynEntityCollType collType, const moveclip_t* clip, trace_t* results,
                                  DynEntClipMoveTest test)
{
    if (results->fraction == 0.0f)
        return;
    if (!DynEnt_GetEntityProps(DYNENT_TYPE_CLUTTER)->clipMove && clip->contentmask != DYNENT_FIRE_TRACE_MASK)
        return;
    float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    DynEnt_ClipMoveWalk(collType, clip, ROOT_SECTOR, p1, p2, results, test);
}

uint16_t DynEnt_AreaQuery(DynEntityCollType collType, const float* mins, const float* maxs, int contentMask,
                          uint16_t maxCount, uint16_t* list)
{
    DynEntityAreaParms parms = {mins, maxs, contentMask, list, maxCount, 0};
    DynEnt_AreaWalk(collType, ROOT_SECTOR, &parms);
    return parms.count;
}

void DynEntCl_ClipMoveTrace(const moveclip_t* clip, trace_t* results)
{
    DynEnt_ClipMoveTraceFromRoot(DYNENT_COLL_CLIENT_BRUSH, clip, results, ClientClipMoveTest);
}

void DynEntCl_ClipMoveTrace_r(const moveclip_t* clip, unsigned int sectorIndex, float* p1, float* p2,
                              trace_t* results)
{
    DynEnt_ClipMoveWalk(DYNENT_COLL_CLIENT_BRUSH, clip, sectorIndex, p1, p2, results, ClientClipMoveTest);
}

uint16_t DynEntCl_AreaEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                               int contentMask, uint16_t maxCount, uint16_t* list)
{
    return DynEnt_AreaQuery(static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType), mins, maxs,
                            contentMask, maxCount, list);
}

void DynEntCl_AreaEntities_r(DynEntityDrawType drawType, unsigned int sectorIndex, DynEntityAreaParms* parms)
{
    DynEnt_AreaWalk(static_cast<DynEntityCollType>(DYNENT_COLL_CLIENT_FIRST + drawType), sectorIndex, parms);
}

// ---- per-entity tests and distances ---------------------------------------------------------------------

void DynEnt_PointTraceToModel(const DynEntityDef* def, const GfxPlacement* pose, const pointtrace_t* clip,
                              trace_t* results)
{
    if (!clip->bLocational)
        return;
    float axis[3][3];
    UnitQuatToAxis(pose->quat, axis);
    float localStart[3];
    float localEnd[3];
    float delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = clip->extents.start[i] - pose->origin[i];
    for (int i = 0; i < 3; ++i)
        localStart[i] = Dot3(delta, axis[i]);
    for (int i = 0; i < 3; ++i)
        delta[i] = clip->extents.end[i] - pose->origin[i];
    for (int i = 0; i < 3; ++i)
        localEnd[i] = Dot3(delta, axis[i]);
    if (XModelTraceLine(def->xModel, results, localStart, localEnd, clip->contentmask) < 0)
        return;
    const float local[3] = {results->normal[0], results->normal[1], results->normal[2]};
    float world[3];
    for (int j = 0; j < 3; ++j)
        world[j] = local[0] * axis[0][j] + local[1] * axis[1][j] + local[2] * axis[2][j];
    Vec3NormalizeTo(world, results->normal.xyz());
    results->hitType = TRACE_HITTYPE_DYNENT_MODEL;
    results->hitId = DynEnt_GetId(def, DYNENT_DRAW_MODEL);
}

void DynEnt_PointTraceToBrush(const DynEntityDef* def, const GfxPlacement* pose, const pointtrace_t* clip,
                              trace_t* results)
{
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    TraceBoxToBrush(def, pose, clip->extents.start.xyz(), clip->extents.end.xyz(), zero, zero,
                    clip->contentmask, results);
}

void DynEnt_ClipMoveTraceToBrush(const DynEntityDef* def, const DynEntityPose* pose, const moveclip_t* clip,
                                 trace_t* results)
{
    if (!(clip->contentmask & def->contents))
        return;
    if (!DynEnt_GetEntityProps(def->type)->clipMove)
        return;
    // The moving box reaches as far as its corners from the path, so the cull sphere grows by them.
    const float boxRadius = std::sqrt(Dot3(clip->maxs, clip->maxs));
    if (CM_TraceSphere(&clip->extents, pose->pose.origin, pose->radius + boxRadius, results->fraction))
        return;
    TraceBoxToBrush(def, &pose->pose, clip->extents.start.xyz(), clip->extents.end.xyz(), clip->mins,
                    clip->maxs, clip->contentmask, results);
}

bool DynEnt_EntityInArea(const DynEntityDef* def, const DynEntityColl* coll, const float* mins,
                         const float* maxs, int contentMask)
{
    for (int i = 0; i < 3; ++i)
        if (coll->linkMins[i] > maxs[i] || coll->linkMaxs[i] < mins[i])
            return false;
    return (contentMask & def->contents) != 0;
}

namespace
{
float AxisGap(const DynEntityColl* coll, const float* point, int axis)
{
    if (point[axis] < coll->linkMins[axis])
        return coll->linkMins[axis] - point[axis];
    if (point[axis] > coll->linkMaxs[axis])
        return point[axis] - coll->linkMaxs[axis];
    return 0.0f;
}
} // namespace

float DynEnt_GetRadiusDistSqr(const DynEntityColl* coll, const float* point)
{
    float distSq = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float gap = AxisGap(coll, point, i);
        distSq += gap * gap;
    }
    return distSq;
}

float DynEnt_GetCylindricalRadiusDistSqr(const DynEntityColl* coll, const float* point)
{
    const float gapX = AxisGap(coll, point, 0);
    const float gapY = AxisGap(coll, point, 1);
    return gapX * gapX + gapY * gapY;
}

bool DynEnt_IsInCone(const DynEntityDef*, const GfxPlacement* pose, const float* origin, float coneAngleCos,
                     const float* coneDirection)
{
    if (!coneDirection || coneAngleCos == -1.0f)
        return true;
    float delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = pose->origin[i] - origin[i];
    const float dist = std::sqrt(Dot3(delta, delta));
    if (dist < 0.00001f)
        return true;
    for (int i = 0; i < 3; ++i)
        delta[i] /= dist;
    return Dot3(delta, coneDirection) > coneAngleCos;
}
