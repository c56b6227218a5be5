// The server world: linking game entities into the world sectors, the per-entity tests of the sector
// walks, and the server's trace, sight and contents queries.
#include "collision/sv_world.h"

#include "anim/dobj.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/fx_dynent.h"
#include "game/game.h"
#include "render/r_water_sim.h"
#include "server/sv_world_data.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int ENTITYNUM_NONE_ = 1023;
// A hit on the static world is reported as a hit on this entity number, so a caller reads world
// and entity hits from the same hitId field.
constexpr int ENTITYNUM_WORLD_ = 1022;
constexpr int SOLID_BMODEL = 0xFFFFFF;
constexpr uint16_t SVF_ANIMATED_ACTOR = 0x2;
constexpr uint16_t SVF_ANIMATED_MODEL = 0x4;
const float actorLocationalMins[3] = {-36.0f, -36.0f, -10.0f};
const float actorLocationalMaxs[3] = {36.0f, 36.0f, 72.0f};
const float actorLocationalMinsBig[3] = {-54.0f, -54.0f, -32.0f};
const float actorLocationalMaxsBig[3] = {54.0f, 54.0f, 72.0f};

// The handle's number is the owner's entity number plus one, so 0, no owner, comes out as -1. Code
// that compares two owners must first test for >= 0, or two entities without owners would seem to
// share one.
int SV_OwnerNum(const entityShared_t* r)
{
    return (int)r->ownerNum.number - 1; // -1 when none
}

// Packs a box into three bytes: half width, depth below the origin plus 1, and top plus 32. With
// maxs[0] 15, mins[2] 0 and maxs[2] 70 the bytes are 15, 1 and 102, giving 0x66010F. The width
// comes from maxs[0] alone, so the box is taken as square and centred. Fractions are cut off.
int SV_PackedSize(const entityShared_t* r)
{
    if (r->bmodel)
        return SOLID_BMODEL;
    // An entity with none of these contents packs to 0, whatever its bounds.
    if (!(r->contents & (CONTENTS_SOLID | CONTENTS_ACTOR | CONTENTS_FLESH | CONTENTS_BODY)))
        return 0;
    // Held to 1 … 255 before it is made whole: a size past the int range (or not a number) would not be.
    auto clamp = [](float v) { return !(v >= 1.0f) ? 1 : v >= 255.0f ? 255 : (int)v; };
    return clamp(r->maxs[0]) | clamp(1.0f - r->mins[2]) << 8 | clamp(r->maxs[2] + 32.0f) << 16;
}

const float kZero[3] = {0.0f, 0.0f, 0.0f};

// Only brush models turn with their entity. A plain box stays aligned to the world axes, so the
// traces get zero angles for it.
const float* SV_EntityAngles(const entityShared_t* r)
{
    return r->bmodel ? r->currentAngles : kZero;
}

// Skips the pass entity and what it or the pass owner owns.
bool SV_PassSkips(int passEntityNum, int number, const entityShared_t* r)
{
    return passEntityNum != ENTITYNUM_NONE_ && (number == passEntityNum || SV_OwnerNum(r) == passEntityNum);
}

// Players are hit-located only by traces made for players.
DObj_s* SV_LocationalDObj(int number, const entityShared_t* r, int baseEntity, int locational,
                          const uint8_t* priorityMap)
{
    // A null result does not mean a miss. It sends the caller on to the plain box or brush trace,
    // so a player crossed by a trace not made for a player is still tested, just without bones.
    if (SV_GEntityHasClient(number) && (baseEntity == ENTITYNUM_NONE_ || !SV_GEntityHasClient(baseEntity)))
        return nullptr;
    if (!locational || !(r->svFlags & (SVF_ANIMATED_ACTOR | SVF_ANIMATED_MODEL)))
        return nullptr;
    // An actor also needs a priority map, which is handed on to DObjTraceline. An animated model
    // is traced without one.
    if ((r->svFlags & SVF_ANIMATED_ACTOR) && !priorityMap)
        return nullptr;
    return Com_GetServerDObj(number);
}

// Where an animated entity can be hit: the model's box (collision geometry) or the actor box about the
// origin, the larger one for a player.
void SV_DObjCullBox(int number, const entityShared_t* r, const float* modelMins, const float* modelMaxs,
                    float* mins, float* maxs)
{
    const bool big = SV_GEntityHasClient(number);
    for (int i = 0; i < 3; ++i)
    {
        // The model's box arrives already placed in the world, while the actor box is relative and
        // gets the origin added below. For an origin at z 100 the actor box spans 90 to 172, and a
        // player's spans 68 to 172.
        if (r->svFlags & SVF_ANIMATED_MODEL)
        {
            mins[i] = modelMins[i];
            maxs[i] = modelMaxs[i];
            continue;
        }
        mins[i] = r->currentOrigin[i] + (big ? actorLocationalMinsBig[i] : actorLocationalMins[i]);
        maxs[i] = r->currentOrigin[i] + (big ? actorLocationalMaxsBig[i] : actorLocationalMaxs[i]);
    }
}

// The segment in the entity's frame against its posed hit boxes (actors) or collision geometry (models).
// The pose is computed first: a script model has no skeleton until something asks for its pose. An object
// still without skeleton memory then has no pose to trace and is not hit.
void SV_TraceDObj(int number, const entityShared_t* r, const DObj_s* obj, const float* start,
                  const float* end, int mask, const uint8_t* priorityMap, float (*axis)[3],
                  DObjTrace_s* local)
{
    // axis becomes a 4x3 placement: three rows of rotation and the origin as the fourth. It is an
    // output too, since SV_PointTraceToEntity uses the rows afterwards to turn the hit normal back
    // into world space.
    AnglesToAxis(r->currentAngles, axis);
    for (int i = 0; i < 3; ++i)
        axis[3][i] = r->currentOrigin[i];
    float localStart[3];
    float localEnd[3];
    MatrixTransposeTransformVector43(start, axis, localStart);
    MatrixTransposeTransformVector43(end, axis, localEnd);
    gentity_s* gent = reinterpret_cast<gentity_s*>(sv.gentities + (size_t)number * sv.gentitySize);
    // The trace first states which parts it needs, and those bits are what the pose calculation is
    // asked for. The bits must come from the same kind of trace that follows, geometry or hit
    // boxes.
    int partBits[4];
    if (r->svFlags & SVF_ANIMATED_MODEL)
    {
        DObjGeomTracelinePartBits(obj, mask, partBits);
        G_DObjCalcPose(gent, partBits);
        // Returning here leaves local as the caller filled it. Callers preset local.fraction to
        // their current limit, so an untouched value reads as a miss.
        if (!obj->skel.mat)
            return;
        DObjGeomTraceline(obj, localStart, localEnd, mask, local);
    }
    else
    {
        DObjTracelinePartBits(obj, partBits);
        G_DObjCalcPose(gent, partBits);
        if (!obj->skel.mat)
            return;
        DObjTraceline(obj, localStart, localEnd, priorityMap, local);
    }
}
} // namespace

// Rounds an angle that lies within 0.001 of a whole number: 89.9995 becomes 90, while 89.99 stays.
// SV_LinkEntity depends on this, because it compares angles with exactly 0 to decide whether a
// model is turned.
void SnapAngles(float* angles)
{
    for (int i = 0; i < 3; ++i)
    {
        float r = floorf(angles[i] + 0.5f);
        if ((r - angles[i]) * (r - angles[i]) < 0.000001f)
            angles[i] = r;
    }
}

// The box is built in the entity's own coordinates from mins and maxs, so the traces that use the
// handle must also be given currentOrigin.
unsigned int SV_ClipHandleForEntity(const svEntity_s* ent)
{
    const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
    if (r->bmodel)
        return (unsigned)SV_GEntityStateForSvEntity(ent)->index.brushmodel;
    return CM_TempBoxModel(r->mins, r->maxs, r->contents);
}

// Refreshes all that is derived from the entity's placement: the packed size, absmin and absmax,
// the visibility clusters and the sector link. It must run again after origin, angles, bounds or
// contents change, or the walks and culls work from the old values. The snapped angles are written
// back into the entity.
void SV_LinkEntity(gentity_s* gent)
{
    svEntity_s* ent = SV_SvEntityForGentity(gent);
    entityState_s* s = SV_GEntityState(gent);
    entityShared_t* r = SV_GEntityShared(gent);
    s->solid = SV_PackedSize(r);
    SnapAngles(r->currentAngles);
    const float* origin = r->currentOrigin;
    // These exact comparisons rely on SnapAngles having run just before. Otherwise a leftover of
    // 0.0005 degrees would make the model count as turned and enlarge its bounds.
    bool rotated = r->currentAngles[0] != 0.0f || r->currentAngles[1] != 0.0f || r->currentAngles[2] != 0.0f;
    // A turned brush model reaches as far as its radius about the origin (only across, when it turns
    // about z alone); a sentient's box is its own; anything else takes the cube of its radius.
    const bool turnedBrush = r->bmodel && rotated;
    if (turnedBrush && r->currentAngles[0] == 0.0f && r->currentAngles[2] == 0.0f)
    {
        // Bounds of -30 to 30 by -40 to 40 give a radius of 50, which covers the model at any yaw.
        // The height is unaffected by yaw, so z keeps its exact bounds.
        float radius = RadiusFromBounds2D(r->mins, r->maxs);
        for (int i = 0; i < 2; ++i)
        {
            r->absmin[i] = origin[i] - radius;
            r->absmax[i] = origin[i] + radius;
        }
        r->absmin[2] = origin[2] + r->mins[2];
        r->absmax[2] = origin[2] + r->maxs[2];
    }
    else if (!turnedBrush && SV_GEntityHasSentient(s->number))
    {
        for (int i = 0; i < 3; ++i)
        {
            r->absmin[i] = origin[i] + r->mins[i];
            r->absmax[i] = origin[i] + r->maxs[i];
        }
    }
    else
    {
        // Brush models that are not turned, or that are tilted about x or y, come here as well.
        // Bounds of 3, 4 and 12 to either side give a radius of 13, so the box reaches 13 from the
        // origin along each axis.
        float radius = RadiusFromBounds(r->mins, r->maxs);
        for (int i = 0; i < 3; ++i)
        {
            r->absmin[i] = origin[i] - radius;
            r->absmax[i] = origin[i] + radius;
        }
    }
    // One unit of slack on each side keeps an entity that is merely touched, or missed by a hair,
    // from being culled before the exact test.
    for (int i = 0; i < 3; ++i)
    {
        r->absmin[i] -= 1.0f;
        r->absmax[i] += 1.0f;
    }
    // The entity may have moved since its last link, so the old clusters are dropped first. Those
    // that skip the block below keep an empty list.
    ent->numClusters = 0;
    ent->lastCluster = 0;
    // The cluster list serves visibility. Bits 0x1 and 0x8 already settle who is sent the entity,
    // no client or every client, so no list is gathered for them, nor for bit 0x10.
    if (!(r->svFlags & (0x1 | 0x8 | 0x10)))
    {
        uint16_t leafs[128];
        int lastLeaf;
        int count = CM_BoxLeafnums(r->absmin, r->absmax, leafs, 128, &lastLeaf);
        // A box that reaches no leaf is taken out of the sectors, and the rest of the link is
        // skipped.
        if (!count)
        {
            CM_UnlinkEntity(ent);
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            int cluster = CM_LeafCluster(leafs[i]);
            // A leaf may belong to no cluster, which is given as -1 and must not enter the list.
            // Repeats are not filtered, so two leaves of one cluster take two of the 16 places.
            if (cluster == -1)
                continue;
            ent->clusternums[ent->numClusters++] = cluster;
            // The array holds 16 entries, so the loop has to stop here. The cluster of the last
            // leaf found then stands for those left out. With fewer entries lastCluster stays 0.
            if (ent->numClusters == 16)
            {
                ent->lastCluster = CM_LeafCluster(lastLeaf);
                break;
            }
        }
    }
    r->linked = 1;
    // An entity without contents counts as linked and keeps its bounds and clusters, but it stays
    // out of the sectors because there is nothing in it to hit.
    if (!r->contents)
    {
        CM_UnlinkEntity(ent);
        return;
    }
    const unsigned int handle = SV_ClipHandleForEntity(ent);
    const DObj_s* obj = Com_GetServerDObj(s->number);
    if (!obj || !(r->svFlags & (SVF_ANIMATED_ACTOR | SVF_ANIMATED_MODEL)))
    {
        CM_LinkEntity(ent, r->absmin, r->absmax, handle);
        return;
    }
    // An animated entity links where its skeleton can reach: the actor box, or the model's bounds.
    float mins[3];
    float maxs[3];
    // This box decides just the sector link. absmin and absmax keep the values from above, and
    // SV_ClipMoveToEntity goes on culling against those. Both boxes here are relative to the
    // origin, which is added below.
    if (r->svFlags & SVF_ANIMATED_ACTOR)
    {
        std::memcpy(mins, actorLocationalMins, sizeof(mins));
        std::memcpy(maxs, actorLocationalMaxs, sizeof(maxs));
    }
    else
        DObjGetBounds(obj, mins, maxs);
    for (int i = 0; i < 3; ++i)
    {
        mins[i] += origin[i];
        maxs[i] += origin[i];
    }
    CM_LinkEntity(ent, mins, maxs, handle);
}

void SV_UnlinkEntity(gentity_s* gent)
{
    svEntity_s* ent = SV_SvEntityForGentity(gent);
    SV_GEntityShared(gent)->linked = 0;
    CM_UnlinkEntity(ent);
}

// Sets up a trace made on behalf of an entity. If entity 200 is owned by player 5, the trace
// passes through 200, through whatever else 5 owns and through whatever 200 owns, but it can hit
// 5. The owner is read now, so the result goes stale if ownership changes.
void SV_SetupIgnoreEntParams(IgnoreEntParams* p, int number)
{
    p->baseEntity = number;
    p->parentEntity = -1;
    // 1023 stands for no entity, so no owner is looked up for it and the parent stays -1.
    if (number != ENTITYNUM_NONE_)
        p->parentEntity = SV_OwnerNum(SV_GEntitySharedForSvEntity(SV_SvEntityForNum(number)));
    p->ignoreSelf = true;
    p->ignoreParent = false;
    p->ignoreSiblings = true;
    p->ignoreChildren = true;
}

// Tests one entity found by the sector walk. trace carries the nearest hit so far, from the world
// or an earlier entity, and this call may only replace it with a nearer one.
void SV_ClipMoveToEntity(moveclip_t* clip, svEntity_s* ent, trace_t* trace)
{
    const entityState_s* s = SV_GEntityStateForSvEntity(ent);
    const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
    // A trace stopped at its start can get no nearer. Another entity the start lies in would write its
    // own normal and contents over a hit that keeps the first entity's number.
    if (trace->fraction == 0.0f || !(r->contents & clip->contentmask))
        return;
    int number = (int)(ent - sv.svEntities);
    // An entity without an owner shares none with the pass entity, even when that has none either.
    const int owner = SV_OwnerNum(r);
    if (clip->passEntityNum != ENTITYNUM_NONE_ &&
        (number == clip->passEntityNum || owner == clip->passEntityNum ||
         (owner >= 0 && owner == clip->passOwnerNum)))
        return;
    // Growing the entity's bounds by the half size of the moving box turns box against box into a
    // segment against a box. A face at x 100 met by a box 15 to each side is tested at 115.
    // trace->fraction limits the segment, so an entity behind the current hit is culled too.
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = r->absmin[i] + clip->mins[i];
        maxs[i] = r->absmax[i] + clip->maxs[i];
    }
    if (CM_TraceBox(&clip->extents, mins, maxs, trace->fraction))
        return;
    // A model that is neither a brush, an actor nor a player collides through its collision map.
    const DObj_s* obj = BG_ClipMoveToDobj(s) ? Com_GetServerDObj(number) : nullptr;
    unsigned int handle;
    const float* angles;
    if (obj)
    {
        // A model without a collision map, or without the wanted contents, lets the box through.
        // There is no fallback to its bounds.
        if (!DObjHasCollmap(obj) || !DObjHasContents(obj, clip->contentmask))
            return;
        handle = CM_TempBrushModel(DObjGetCollmap(obj));
        angles = r->currentAngles;
    }
    else
    {
        // A script mover that is no brush and gave no model above has no shape to collide with, so
        // its bounds must not be used as a solid box.
        if (!r->bmodel && s->eType == ET_SCRIPTMOVER)
            return;
        handle = SV_ClipHandleForEntity(ent);
        angles = SV_EntityAngles(r);
    }
    // The shared trace is updated in place, so a smaller fraction is the sign that this entity was
    // hit. At an equal fraction the earlier hit keeps its number.
    float oldFraction = trace->fraction;
    CM_TransformedBoxTrace(trace, clip->extents.start.xyz(), clip->extents.end.xyz(), clip->mins, clip->maxs,
                           handle, clip->contentmask, r->currentOrigin, angles);
    if (trace->fraction < oldFraction)
    {
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = (uint16_t)number;
    }
}

void SV_PointTraceToEntity(pointtrace_t* clip, svEntity_s* ent, trace_t* trace)
{
    const entityState_s* s = SV_GEntityStateForSvEntity(ent);
    const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
    // As for the moving box: nothing is nearer than the start.
    if (trace->fraction == 0.0f || !(r->contents & clip->contentmask))
        return;
    int number = (int)(ent - sv.svEntities);
    const IgnoreEntParams* ig = clip->ignoreEntParams;
    // Without parameters, or with base entity 1023, nothing is ignored and the four flags have no
    // effect.
    if (ig && ig->baseEntity != ENTITYNUM_NONE_)
    {
        int owner = SV_OwnerNum(r);
        if (ig->ignoreSelf && number == ig->baseEntity)
            return;
        if (ig->ignoreParent && number == ig->parentEntity)
            return;
        // parentEntity is -1 when the base has no owner. Without the owner >= 0 test, all entities
        // lacking an owner would then pass for siblings. The base itself is left out because
        // ignoreSelf alone decides about it.
        if (owner >= 0 && ig->ignoreSiblings && owner == ig->parentEntity && number != ig->baseEntity)
            return;
        if (owner >= 0 && ig->ignoreChildren && owner == ig->baseEntity)
            return;
    }
    if (const DObj_s* obj = SV_LocationalTraceDObj(clip, ent))
    {
        // An animated model whose geometry lacks the wanted contents is a miss. It does not fall
        // through to the box trace below.
        if ((r->svFlags & SVF_ANIMATED_MODEL) && !DObjHasContents(obj, clip->contentmask))
            return;
        float mins[3];
        float maxs[3];
        SV_DObjCullBox(number, r, r->absmin, r->absmax, mins, maxs);
        if (CM_TraceBox(&clip->extents, mins, maxs, trace->fraction))
            return;
        float axis[4][3];
        DObjTrace_s local = {};
        // Starting from the current nearest fraction means that a bone hit counts only if it beats
        // what was already found.
        local.fraction = trace->fraction;
        SV_TraceDObj(number, r, obj, clip->extents.start.xyz(), clip->extents.end.xyz(), clip->contentmask,
                     clip->priorityMap, axis, &local);
        if (!(local.fraction < trace->fraction))
            return;
        trace->fraction = local.fraction;
        trace->surfaceFlags = local.surfaceflags;
        trace->modelIndex = local.modelIndex;
        trace->partName = local.partName;
        trace->boneIndex = (uint16_t)local.localBoneIndex;
        trace->partGroup = local.partGroup;
        // The normal comes back in the entity's frame and is turned by the axis rows. At a yaw of
        // 90 the first row is (0, 1, 0), so a local normal (1, 0, 0) becomes (0, 1, 0) in the
        // world.
        for (int i = 0; i < 3; ++i)
            trace->normal[i] =
                local.normal[0] * axis[0][i] + local.normal[1] * axis[1][i] + local.normal[2] * axis[2][i];
        // 0.7 is the cosine of about 45.6 degrees, so steeper surfaces are not walkable.
        trace->walkable = trace->normal[2] >= 0.7f;
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = (uint16_t)number;
        trace->contents = r->contents;
        // trace may still hold the material of a farther world hit, which does not belong to this
        // entity.
        trace->material = nullptr;
        return;
    }
    if (!r->bmodel && s->eType == ET_SCRIPTMOVER)
        return;
    // Both records of contents must share a bit with the mask: the entity's own, tested at the
    // top, and the one kept with its sector link.
    if (!(clip->contentmask & ent->linkcontents))
        return;
    if (CM_TraceBox(&clip->extents, r->absmin, r->absmax, trace->fraction))
        return;
    float oldFraction = trace->fraction;
    CM_TransformedBoxTrace(trace, clip->extents.start.xyz(), clip->extents.end.xyz(), kZero, kZero,
                           SV_ClipHandleForEntity(ent), clip->contentmask, r->currentOrigin,
                           SV_EntityAngles(r));
    if (trace->fraction < oldFraction)
    {
        // An earlier, farther hit may have been on a bone. Its part and bone fields have to be
        // cleared, or they would be read as part of this box or brush hit.
        trace->modelIndex = 0;
        trace->partName = 0;
        trace->boneIndex = 0;
        trace->partGroup = 0;
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = (uint16_t)number;
        trace->contents = r->contents;
        trace->material = nullptr;
    }
}

// Answers -1 when the entity blocks the line and 0 when it does not. Sight needs no nearest hit,
// so there is no fraction to compare and the first blocker settles the walk.
int SV_ClipSightToEntity(sightclip_t* clip, svEntity_s* ent)
{
    const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
    if (!(r->contents & clip->contentmask))
        return 0;
    int number = (int)(ent - sv.svEntities);
    for (int passEntity : clip->passEntityNum)
        if (SV_PassSkips(passEntity, number, r))
            return 0;
    return CM_TransformedBoxSightTrace(0, clip->start, clip->end, clip->mins, clip->maxs,
                                       SV_ClipHandleForEntity(ent), clip->contentmask, r->currentOrigin,
                                       SV_EntityAngles(r))
               ? -1
               : 0;
}

int SV_PointSightTraceToEntity(sightpointtrace_t* clip, svEntity_s* ent)
{
    const entityState_s* s = SV_GEntityStateForSvEntity(ent);
    const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
    if (!(r->contents & clip->contentmask))
        return 0;
    int number = (int)(ent - sv.svEntities);
    for (int passEntity : clip->passEntityNum)
        if (SV_PassSkips(passEntity, number, r))
            return 0;
    if (const DObj_s* obj = SV_LocationalSightTraceDObj(clip, ent))
    {
        if ((r->svFlags & SVF_ANIMATED_MODEL) && !DObjHasContents(obj, clip->contentmask))
            return 0;
        float bounds[2][3];
        // Here the cull box for an animated model is taken from its current bounds and moved to
        // the origin, where the point trace uses absmin and absmax.
        DObjGetBounds(obj, bounds[0], bounds[1]);
        for (int i = 0; i < 3; ++i)
        {
            bounds[0][i] += r->currentOrigin[i];
            bounds[1][i] += r->currentOrigin[i];
        }
        float mins[3];
        float maxs[3];
        SV_DObjCullBox(number, r, bounds[0], bounds[1], mins, maxs);
        // The sight clip carries just the two end points, so the extents for the cull are built
        // here. The limit of 1 covers the whole line.
        TraceExtents extents;
        extents.start = hybrid_vector(clip->start);
        extents.end = hybrid_vector(clip->end);
        CM_CalcTraceExtents(&extents);
        if (CM_TraceBox(&extents, mins, maxs, 1.0f))
            return 0;
        float axis[4][3];
        DObjTrace_s local = {};
        local.fraction = 1.0f;
        SV_TraceDObj(number, r, obj, clip->start, clip->end, clip->contentmask, clip->priorityMap, axis,
                     &local);
        return local.fraction < 1.0f ? -1 : 0;
    }
    if (!r->bmodel && s->eType == ET_SCRIPTMOVER)
        return 0;
    return CM_TransformedBoxSightTrace(0, clip->start, clip->end, kZero, kZero, SV_ClipHandleForEntity(ent),
                                       clip->contentmask, r->currentOrigin, SV_EntityAngles(r))
               ? -1
               : 0;
}

// Without ignore parameters the trace counts as made by nobody, so players are not hit-located.
DObj_s* SV_LocationalTraceDObj(const pointtrace_t* clip, const svEntity_s* ent)
{
    const int base = clip->ignoreEntParams ? clip->ignoreEntParams->baseEntity : ENTITYNUM_NONE_;
    return SV_LocationalDObj((int)(ent - sv.svEntities), SV_GEntitySharedForSvEntity(ent), base,
                             clip->bLocational, clip->priorityMap);
}

// The first pass entity is taken as the one the trace is made for. Swapping the two pass entities
// can therefore change whether a player is tested by bones or by box.
DObj_s* SV_LocationalSightTraceDObj(const sightpointtrace_t* clip, const svEntity_s* ent)
{
    return SV_LocationalDObj((int)(ent - sv.svEntities), SV_GEntitySharedForSvEntity(ent),
                             clip->passEntityNum[0], clip->locational, clip->priorityMap);
}

// Runs from the world to static models, entities and dynamic entities, all shortening the same
// trace, so the result is the nearest hit. The world must come first because it fills the trace
// that the later stages compare with. A box trace skips the static models and makes no use of
// locational or priorityMap.
void SV_Trace(trace_t* trace, const float* start, const float* mins, const float* maxs, const float* end,
              const IgnoreEntParams* ignore, int contentmask, int locational, const uint8_t* priorityMap,
              int staticmodels, const col_prim_t* prims, int nprims)
{
    CM_BoxTrace(trace, start, end, mins, maxs, 0, contentmask, prims, nprims);
    if (trace->fraction != 1.0f)
    {
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = ENTITYNUM_WORLD_;
    }
    else
    {
        trace->hitType = TRACE_HITTYPE_NONE;
        trace->hitId = 0;
    }
    if (trace->fraction == 0.0f)
        return;
    // The three sizes are summed and compared with 0, which finds a point box as long as no maxs
    // lies below its mins. The box need not sit at the origin, but its offset is not applied on
    // this path.
    if (maxs[0] - mins[0] + (maxs[1] - mins[1]) + (maxs[2] - mins[2]) == 0.0f)
    {
        if (staticmodels)
        {
            CM_PointTraceStaticModels(trace, start, end, contentmask);
            if (trace->fraction == 0.0f)
                return;
        }
        pointtrace_t clip;
        clip.extents.start = hybrid_vector(start);
        clip.extents.end = hybrid_vector(end);
        CM_CalcTraceExtents(&clip.extents);
        clip.ignoreEntParams = ignore;
        clip.contentmask = contentmask;
        clip.bLocational = locational;
        clip.priorityMap = priorityMap;
        CM_PointTraceToEntities(&clip, trace);
        DynEntSv_PointTrace(&clip, trace);
        return;
    }
    moveclip_t clip;
    float from[3];
    float to[3];
    for (int i = 0; i < 3; ++i)
    {
        // The box is made symmetric and its offset moved into the path. With z from -10 to 72 the
        // half size is 41 and the offset 31, so a start at z 100 becomes 131 and the box still
        // spans 90 to 172. Both ends shift equally, so the fraction also holds for the caller's
        // own start and end.
        float half = (maxs[i] - mins[i]) * 0.5f;
        float offset = (maxs[i] + mins[i]) * 0.5f;
        clip.mins[i] = -half;
        clip.maxs[i] = half;
        clip.outerSize[i] = half + 1.0f;
        from[i] = start[i] + offset;
        to[i] = end[i] + offset;
    }
    clip.extents.start = hybrid_vector(from);
    clip.extents.end = hybrid_vector(to);
    CM_CalcTraceExtents(&clip.extents);
    // A box trace reads ignore without a null test, so its caller must supply one. A point trace
    // accepts null.
    clip.passEntityNum = ignore->baseEntity;
    clip.passOwnerNum = ignore->parentEntity;
    clip.contentmask = contentmask;
    CM_ClipMoveToEntities(&clip, trace);
    DynEntSv_ClipMoveTrace(&clip, trace);
}

namespace
{
// Centres the box in the same way as SV_Trace, so a sight trace and a move with equal arguments
// sweep the same space.
void SV_SetupSightClip(sightclip_t* clip, const float* start, const float* mins, const float* maxs,
                       const float* end, int pass0, int pass1, int mask)
{
    for (int i = 0; i < 3; ++i)
    {
        float half = (maxs[i] - mins[i]) * 0.5f;
        float offset = (maxs[i] + mins[i]) * 0.5f;
        clip->mins[i] = -half;
        clip->maxs[i] = half;
        clip->outerSize[i] = half + 1.0f;
        clip->start[i] = start[i] + offset;
        clip->end[i] = end[i] + offset;
    }
    clip->passEntityNum[0] = pass0;
    clip->passEntityNum[1] = pass1;
    clip->contentmask = mask;
}

void SV_SetupSightPoint(sightpointtrace_t* clip, const float* start, const float* end, int pass0, int pass1,
                        int mask, int locational, const uint8_t* priorityMap)
{
    memcpy(clip->start, start, sizeof(clip->start));
    memcpy(clip->end, end, sizeof(clip->end));
    clip->passEntityNum[0] = pass0;
    clip->passEntityNum[1] = pass1;
    clip->contentmask = mask;
    clip->locational = locational;
    clip->priorityMap = priorityMap;
}

bool SV_IsPointBox(const float* mins, const float* maxs)
{
    return maxs[0] - mins[0] + (maxs[1] - mins[1]) + (maxs[2] - mins[2]) == 0.0f;
}
} // namespace

// Returns 1 when the way is clear and 0 when it is blocked, the reverse of the sight tests it
// calls.
int SV_TracePassed(const float* start, const float* mins, const float* maxs, const float* end, int pass0,
                   int pass1, int contentmask, int locational, const uint8_t* priorityMap, int staticmodels)
{
    if (CM_BoxSightTrace(0, start, end, mins, maxs, 0, contentmask))
        return 0;
    // This call reports a clear line as non-zero, unlike the sight traces around it, hence the
    // negation. It is given no box, so the models are tested along the bare line from start to
    // end.
    if (staticmodels && !CM_PointTraceStaticModelsComplete(start, end, contentmask))
        return 0;
    if (SV_IsPointBox(mins, maxs))
    {
        sightpointtrace_t clip;
        SV_SetupSightPoint(&clip, start, end, pass0, pass1, contentmask, locational, priorityMap);
        return CM_PointSightTraceToEntities(&clip) ? 0 : 1;
    }
    sightclip_t clip;
    SV_SetupSightClip(&clip, start, mins, maxs, end, pass0, pass1, contentmask);
    return CM_ClipSightTraceToEntities(&clip) ? 0 : 1;
}

// *hit is read as well as written: the caller's earlier hit number goes into the world test, so it
// must be set before the call, to 0 if there is none. Afterwards 0 means clear and any other value
// blocked.
void SV_SightTrace(int* hit, const float* start, const float* mins, const float* maxs, const float* end,
                   int pass0, int pass1, int contentmask)
{
    *hit = CM_BoxSightTrace(*hit, start, end, mins, maxs, 0, contentmask);
    if (*hit)
        return;
    if (SV_IsPointBox(mins, maxs))
    {
        sightpointtrace_t clip;
        // With locational off, animated entities are tested by box or brush and not by their
        // bones.
        SV_SetupSightPoint(&clip, start, end, pass0, pass1, contentmask, 0, nullptr);
        *hit = CM_PointSightTraceToEntities(&clip);
        return;
    }
    sightclip_t clip;
    SV_SetupSightClip(&clip, start, mins, maxs, end, pass0, pass1, contentmask);
    *hit = CM_ClipSightTraceToEntities(&clip);
}

// The point form of SV_SightTrace, with the same use of *hit. The caller's primitive list applies
// to the world test alone; entities are still found through the sectors.
void SV_SightTracePoint(int* hit, const float* start, const float* end, int pass0, int pass1, int contentmask,
                        const col_prim_t* prims, int nprims)
{
    *hit = CM_SightTracePoint(*hit, start, end, contentmask, prims, nprims);
    if (*hit)
        return;
    sightpointtrace_t clip;
    SV_SetupSightPoint(&clip, start, end, pass0, pass1, contentmask, 0, nullptr);
    *hit = CM_PointSightTraceToEntities(&clip);
}

// Tests the line against one given entity, with no pass entities and no look at the world. Returns
// -1 when the entity blocks it and 0 when not.
int SV_SightTraceToEntity(const float* start, const float* mins, const float* maxs, const float* end,
                          int number, int contentmask)
{
    svEntity_s* ent = SV_SvEntityForNum(number);
    const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
    if (!(r->contents & contentmask))
        return 0;
    // Rejects cheaply by comparing the box around the whole path with the entity's bounds. A path
    // from 0 to 100 with a box 15 to each side spans -16 to 116, so an entity starting at 117 is
    // out. A slanted path may pass this check and still miss in the exact test below.
    for (int i = 0; i < 3; ++i)
    {
        float lo = (start[i] < end[i] ? start[i] : end[i]) + mins[i] - 1.0f;
        float hi = (start[i] < end[i] ? end[i] : start[i]) + maxs[i] + 1.0f;
        if (lo > r->absmax[i] || hi < r->absmin[i])
            return 0;
    }
    return CM_TransformedBoxSightTrace(0, start, end, mins, maxs, SV_ClipHandleForEntity(ent), contentmask,
                                       r->currentOrigin, SV_EntityAngles(r))
               ? -1
               : 0;
}

int SV_PointContents(const float* p, int skip, int contentmask)
{
    int contents = CM_PointContents(p, 0);
    // There is room for every entity number, so the list cannot be cut short.
    int list[CM_SV_ENTITY_COUNT];
    int count = CM_AreaEntities(p, p, list, CM_SV_ENTITY_COUNT, contentmask);
    for (int i = 0; i < count; ++i)
    {
        if (list[i] == skip)
            continue;
        svEntity_s* ent = SV_SvEntityForNum(list[i]);
        const entityShared_t* r = SV_GEntitySharedForSvEntity(ent);
        contents |=
            CM_TransformedPointContents(p, SV_ClipHandleForEntity(ent), r->currentOrigin, r->currentAngles);
    }
    // The world's contents were gathered without a mask, so it is applied to the combined value
    // here.
    return contents & contentmask;
}

// Gives the higher of the simulated water and the water surface found in the clip map. With a
// simulated height of 40 and a surface at 55 the answer is 55. The search runs from 150 above the
// position to 1000 below it.
float SV_GetWaterHeight(const float* pos)
{
    float height = R_WaterSimulationGetHeightGlobal(pos);
    float start[3] = {pos[0], pos[1], pos[2] + 150.0f};
    float end[3] = {pos[0], pos[1], pos[2] - 1000.0f};
    float hit[3];
    // hit is read only after the trace reports a hit, because it has no value before that. The
    // order of the two conditions matters.
    if (CM_TracePointDown(start, end, CONTENTS_WATER, SURF_TYPE_MASK, hit, nullptr) && hit[2] > height)
        height = hit[2];
    return height;
}
