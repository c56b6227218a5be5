// The server's props: fixed at their spawn pose, linked once into the server's sector trees for its
// traces and radius damage, carrying only health, and unlinked for good when a destructible one breaks.
#include "effects/dynent_coll_walk.h"

#include "anim/xmodel_trace.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <algorithm>
#include <cmath>

namespace
{
// Runs the life of the server's props, from linking through traces and area queries to damage.
// DynEntSv_InitEntities resets health and flags and puts each prop's world box into the brush or
// model tree, which the trace, move and area functions then walk. Radius damage gathers ids
// through the area query, cuts them to the nearest few, filters by distance and cone, and hands
// the survivors to DynEntSv_Damage. Since poses come straight from the shared definitions, a
// prop's box is worked out once per init. DynEntSv_RegisterDvars has to run before the first
// radius damage, which reads the scale through its pointer.
constexpr unsigned int ROOT_SECTOR = 1;
// Room the closest-entity query has for ids, as its callers size their lists.
constexpr uint16_t MAX_AREA_IDS = 4096;
// The contents an explosion looks for among the server's props.
constexpr int EXPLOSION_CONTENTS = 0x00802011;
// The explosion limit's default, used until the client half registers it (a dedicated server never does).
constexpr int DEFAULT_EXPLODE_MAX_ENTS = 20;
// The single-precision square root of two: the query box must hold the sphere of the radius.
constexpr float SQRT_TWO = 1.4142135f;

const dvar_s* dynEnt_damageRadiusScale;

DynEntityCollType ServerColl(DynEntityDrawType drawType)
{
    // Relies on the server collision types following one another in the same order as the draw
    // types.
    return static_cast<DynEntityCollType>(DYNENT_COLL_SERVER_FIRST + drawType);
}

// The tight world box of a local box placed at pose: each world axis takes from every local axis the
// end that lies lower (or higher) along it.
void PlacedBounds(const GfxPlacement* pose, const float* localMins, const float* localMaxs, float* absMins,
                  float* absMaxs)
{
    // axis[i] is the world direction of local axis i, so axis[i][j] says how far a step along
    // local axis i moves the point along world axis j.
    float axis[3][3];
    UnitQuatToAxis(pose->quat, axis);
    for (int j = 0; j < 3; ++j)
    {
        absMins[j] = pose->origin[j];
        absMaxs[j] = pose->origin[j];
        for (int i = 0; i < 3; ++i)
        {
            const float row = axis[i][j];
            // Picking the end by the sign of row avoids placing all eight corners. With a local x
            // range of 0 to 10 and row = -1, the minimum takes 10 * -1 = -10 and the maximum takes
            // 0 * -1 = 0, so the box stays ordered after a half turn.
            absMins[j] += (row > 0.0f ? localMins[i] : localMaxs[i]) * row;
            absMaxs[j] += (row > 0.0f ? localMaxs[i] : localMins[i]) * row;
        }
    }
}

int ExplodeMaxEnts()
{
    // Registered by the client half; a missing one reads as its default.
    static DvarKeptLookup lookup{"dynEnt_explodeMaxEnts"};
    const dvar_s* dvar = Dvar_FindVarKept(&lookup);
    // A negative setting counts as 0, which lets an explosion reach no props at all.
    return dvar ? std::max(dvar->current.integer, 0) : DEFAULT_EXPLODE_MAX_ENTS;
}

bool SplitScreenOn()
{
    const dvar_s* splitscreen = Dvar_FindVar("splitscreen");
    return splitscreen && splitscreen->current.enabled;
}

// Split screen keeps only half the plain model clutter: even ids that nothing holds and nothing wakes.
bool ThinnedForSplitScreen(const DynEntityDef* def, DynEntityDrawType drawType, uint16_t id)
{
    // Brushes and odd ids are kept whatever the definition says.
    if (drawType != DYNENT_DRAW_MODEL || id % 2 != 0)
        return false;
    // One used constraint slot is enough to keep the model.
    for (uint8_t constraint : def->physConstraints)
        if (constraint != DYNENT_NO_CONSTRAINT)
            return false;
    return !(def->flags & DYNENT_DEF_START_PHYSICS);
}

void ServerClipMoveTest(const DynEntityDef* def, const DynEntityPose* pose, const moveclip_t* clip,
                        trace_t* results)
{
    DynEnt_ClipMoveTraceToBrush(def, pose, clip, results);
}
} // namespace

void DynEntSv_RegisterDvars()
{
    dynEnt_damageRadiusScale = Dvar_RegisterFloat("dynEnt_damageRadiusScale", 1.0f, 0.0f, 1.0f, 0x2180,
                                                  "Scale applied to radius for radius damage");
}

void DynEntSv_LinkModel(uint16_t dynEntId)
{
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_MODEL);
    float mins[3];
    float maxs[3];
    XModelGetBounds(def->xModel, mins, maxs);
    float absMins[3];
    float absMaxs[3];
    PlacedBounds(&def->pose, mins, maxs, absMins, absMaxs);
    DynEnt_LinkEntity(DYNENT_COLL_SERVER_MODEL, dynEntId, absMins, absMaxs);
}

void DynEntSv_LinkBrush(uint16_t dynEntId)
{
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_BRUSH);
    float mins[3];
    float maxs[3];
    CM_ModelBounds(def->brushModel, mins, maxs);
    float absMins[3];
    float absMaxs[3];
    PlacedBounds(&def->pose, mins, maxs, absMins, absMaxs);
    DynEnt_LinkEntity(DYNENT_COLL_SERVER_BRUSH, dynEntId, absMins, absMaxs);
}

void DynEntSv_InitEntities()
{
    // Read once per init, so a later change of the setting thins or restores nothing until the
    // props are initialised again.
    const bool splitscreen = SplitScreenOn();
    for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
    {
        const DynEntityDrawType drawType = static_cast<DynEntityDrawType>(t);
        const DynEntityCollType collType = ServerColl(drawType);
        DynEnt_ClearCollWorld(collType);
        const uint16_t count = DynEnt_GetEntityCount(collType);
        for (uint16_t id = 0; id < count; ++id)
        {
            const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
            DynEntityServer* server = DynEnt_GetServerEntity(id, drawType);
            // Health and the alive flag are set afresh from the definition, so a prop broken
            // earlier is whole again after this.
            server->flags = DYNENT_SV_ALIVE;
            server->health = def->health;
            DynEntityColl* coll = DynEnt_GetEntityColl(collType, id);
            coll->sector = 0;
            coll->nextEntInSector = 0;
            if (splitscreen && ThinnedForSplitScreen(def, drawType, id))
            {
                // A thinned prop still occupies its id but is neither alive nor linked, so the
                // tree walks don't meet it.
                server->flags = 0;
                DynEnt_UnlinkEntity(collType, id);
                continue;
            }
            if (drawType == DYNENT_DRAW_MODEL)
                DynEntSv_LinkModel(id);
            else
                DynEntSv_LinkBrush(id);
        }
    }
}

void DynEntSv_PointTrace(const pointtrace_t* clip, trace_t* results)
{
    // A trace already stopped at its start can't be shortened further.
    if (results->fraction <= 0.0f)
        return;
    if (results->fraction > 1.0f)
        results->fraction = 1.0f;
    const float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    // The fourth component carries the fraction along the trace: 0 at the start, the nearest hit
    // so far at the end. Both walks get the same p2; what the brush walk shortens reaches the
    // model walk through results.
    const float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    DynEnt_PointTraceWalk(DYNENT_COLL_SERVER_BRUSH, clip, ROOT_SECTOR, p1, p2, results);
    if (results->fraction != 0.0f)
        DynEnt_PointTraceWalk(DYNENT_COLL_SERVER_MODEL, clip, ROOT_SECTOR, p1, p2, results);
}

void DynEntSv_PointTrace(uint16_t dynEntId, DynEntityDrawType drawType, const pointtrace_t* clip,
                         trace_t* results)
{
    // Tests a single prop directly, without the sector tree, so whether it is linked or alive
    // plays no part here.
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, drawType);
    if (drawType == DYNENT_DRAW_MODEL)
        DynEnt_PointTraceToModel(def, &def->pose, clip, results);
    else
        DynEnt_PointTraceToBrush(def, &def->pose, clip, results);
}

void DynEntSv_PointTrace_r(DynEntityDrawType drawType, const pointtrace_t* clip, unsigned int sectorIndex,
                           float* p1, float* p2, trace_t* results)
{
    DynEnt_PointTraceWalk(ServerColl(drawType), clip, sectorIndex, p1, p2, results);
}

void DynEntSv_ClipMoveTrace(const moveclip_t* clip, trace_t* results)
{
    // Just the brush tree is walked, so model props don't stop a moving box on the server.
    DynEnt_ClipMoveTraceFromRoot(DYNENT_COLL_SERVER_BRUSH, clip, results, ServerClipMoveTest);
}

void DynEntSv_ClipMoveTrace_r(const moveclip_t* clip, unsigned int sectorIndex, float* p1, float* p2,
                              trace_t* results)
{
    DynEnt_ClipMoveWalk(DYNENT_COLL_SERVER_BRUSH, clip, sectorIndex, p1, p2, results, ServerClipMoveTest);
}

uint16_t DynEntSv_AreaEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                               int contentMask, uint16_t maxCount, uint16_t* list)
{
    return DynEnt_AreaQuery(ServerColl(drawType), mins, maxs, contentMask, maxCount, list);
}

void DynEntSv_AreaEntities_r(DynEntityDrawType drawType, unsigned int sectorIndex, DynEntityAreaParms* parms)
{
    DynEnt_AreaWalk(ServerColl(drawType), sectorIndex, parms);
}

void DynEntSv_Damage(uint16_t dynEntId, DynEntityDrawType drawType, const float*, const float*, int damage,
                     bool explosive)
{
    const DynEntityDef* def = DynEnt_GetEntityDef(dynEntId, drawType);
    if (explosive && (def->flags & DYNENT_DEF_NO_EXPLOSION))
        return;
    // Outside the explosive test above, so this flag stops both kinds of damage.
    if (def->flags & DYNENT_DEF_NO_IMPACT)
        return;
    DynEntityServer* server = DynEnt_GetServerEntity(dynEntId, drawType);
    ++dynEnt_runCounts.serverHits;
    server->health -= damage;
    // Other types keep losing health below zero and stay linked; a destructible with 30 health hit
    // for 30 reaches 0 and breaks.
    if (def->type == DYNENT_TYPE_DESTRUCT && server->health <= 0)
    {
        server->flags = static_cast<uint16_t>(server->flags & ~DYNENT_SV_ALIVE);
        DynEnt_UnlinkEntity(ServerColl(drawType), dynEntId);
    }
}

bool DynEntSv_CompareDynEntsForExplosion(const DynEntSortStruct& a, const DynEntSortStruct& b)
{
    // Strictly less, as std::sort requires: props at equal distance must compare false both ways.
    return a.distSq < b.distSq;
}

// Returns how many ids are left in hitEnts, which needs room for MAX_AREA_IDS since the query
// fills it before the limit is applied. At or under the limit the ids stay in the order the query
// gave; above it they are the nearest ones, nearest first.
unsigned int DynEntSv_GetClosestEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                                         const float* origin, uint16_t* hitEnts)
{
    const uint16_t count =
        DynEntSv_AreaEntities(drawType, mins, maxs, EXPLOSION_CONTENTS, MAX_AREA_IDS, hitEnts);
    const int maxEnts = ExplodeMaxEnts();
    if (count <= maxEnts)
        return count;
    DynEntSortStruct sorted[MAX_AREA_IDS];
    const DynEntityCollType collType = ServerColl(drawType);
    for (uint16_t i = 0; i < count; ++i)
        sorted[i] = {DynEnt_GetRadiusDistSqr(DynEnt_GetEntityColl(collType, hitEnts[i]), origin), hitEnts[i]};
    std::sort(sorted, sorted + count, DynEntSv_CompareDynEntsForExplosion);
    for (int i = 0; i < maxEnts; ++i)
        hitEnts[i] = sorted[i].id;
    return static_cast<unsigned int>(maxEnts);
}

void DynEntSv_RadiusDamage(const float* origin, float radius, float coneAngleCos, float* coneDirection,
                           float innerDamage, float outerDamage)
{
    const float r = radius * dynEnt_damageRadiusScale->current.value;
    // Also keeps the division by r below from ever seeing zero.
    if (r == 0.0f)
        return;
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        // For r = 100 the box reaches about 141 units each way, so it also brings in props beyond
        // the radius, which the distance test below drops.
        mins[i] = origin[i] - SQRT_TWO * r;
        maxs[i] = origin[i] + SQRT_TWO * r;
    }
    for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
    {
        const DynEntityDrawType drawType = static_cast<DynEntityDrawType>(t);
        uint16_t ids[MAX_AREA_IDS];
        // The limit holds for each draw type separately, so with 20 an explosion can reach 20
        // models and 20 brushes. It is applied before the radius and cone tests, so props those
        // reject count towards it. Having the ids copied out first also means a prop that breaks
        // and unlinks in the loop doesn't disturb the iteration.
        const unsigned int count = DynEntSv_GetClosestEntities(drawType, mins, maxs, origin, ids);
        for (unsigned int i = 0; i < count; ++i)
        {
            const uint16_t id = ids[i];
            const float distSq =
                DynEnt_GetRadiusDistSqr(DynEnt_GetEntityColl(ServerColl(drawType), id), origin);
            // Compared squared, so the root is taken just for props that are hit; one exactly at
            // the radius takes nothing.
            if (distSq >= r * r)
                continue;
            const DynEntityDef* def = DynEnt_GetEntityDef(id, drawType);
            if (!DynEnt_IsInCone(def, &def->pose, origin, coneAngleCos, coneDirection))
                continue;
            const float dist = std::sqrt(distSq);
            // Falls linearly from innerDamage at distance 0 towards outerDamage at the edge, then
            // drops the fraction. With inner 200, outer 50, r = 100 and dist = 40 it gives 50 +
            // 150 * 0.6 = 140.
            const int damage =
                static_cast<int>(outerDamage + (innerDamage - outerDamage) * (1.0f - dist / r));
            float dir[3];
            for (int k = 0; k < 3; ++k)
                dir[k] = def->pose.origin[k] - origin[k];
            Vec3NormalizeTo(dir, dir);
            DynEntSv_Damage(id, drawType, def->pose.origin, dir, damage, true);
        }
    }
}
