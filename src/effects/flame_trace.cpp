// What a flame item touches and what that does: the server and client sweeps, the impacts of both
// copies, and the timed burning of server entities.
#include "effects/flame_local.h"

#include "ai/sentient_local.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_public.h"
#include "cgame/cg_event.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"
#include "cgame/cg_world.h"
#include "client/client.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "effects/fx_dynent.h"
#include "effects/fx_server.h"
#include "game/g_combat.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_trace.h"
#include "game/g_trigger.h"
#include "game_physics/phys_destructible_client.h"
#include "game_script/scr_const.h"
#include "hud/cg_weapon_fire_services.h"
#include "server/sv_world_data.h"

#include <cmath>
#include <cstdint>

namespace
{
// Limit for both the character and the trigger list, so the caller's arrays need at least this
// many entries. Further hits are dropped without notice.
constexpr int FLAME_CLOSE_MAX = 16;
constexpr int FLAME_CLIENT_CHARACTER_CONTENTS = 0x0200C000;
// The surface type is a number held in these bits. Mask first and compare for equality, as the
// impact code does for water; testing single bits would mix up types that share them.
constexpr int FLAME_SURF_TYPE_MASK = 0x01F00000;
constexpr int FLAME_SURF_WATER = 0x01400000;
constexpr int FLAME_SURF_FLESH = 0x00700000;
constexpr float FLAME_STEEP_NORMAL_Z = 0.3f; // a hit normal flatter than this sets a wall alight
constexpr int FLAME_DYNENT_BURN_DAMAGE = 5;
constexpr int FLAME_BURN_SLOTS = 4;
// A fixed upright box around the entity's origin, 30 units wide and 72 high, used by the client
// sweep whatever pose the character is in.
const float kCharacterMins[3] = {-15.0f, -15.0f, 0.0f};
const float kCharacterMaxs[3] = {15.0f, 15.0f, 72.0f};
// Constant direction given to the damage calls, so burning does not push along the flame's path.
const float kBurnDir[3] = {0.0f, 1.0f, 0.0f};

void Flame_SegmentBounds(const float* start, const float* end, float* mins, float* maxs)
{
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = std::fmin(start[i], end[i]);
        maxs[i] = std::fmax(start[i], end[i]);
    }
}

bool Flame_BoxesOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    // One separated axis is enough to rule out contact. Boxes that merely touch count as
    // overlapping.
    for (int i = 0; i < 3; ++i)
        if (amin[i] > bmax[i] || amax[i] < bmin[i])
            return false;
    return true;
}

// Squared distance from p to the nearest point of the box.
float Flame_BoxDistanceSq(const float* mins, const float* maxs, const float* p)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Clamping p to the box gives the nearest point, so an axis inside the box adds nothing.
        // With a box from 0 to 10 and p at 13, the axis adds 9.
        const float d = p[i] - std::fmin(std::fmax(p[i], mins[i]), maxs[i]);
        sum += d * d;
    }
    return sum;
}

// Within reach of a flame ball: the item's size scaled by the table's character reach (strictly).
bool Flame_WithinReach(const flameGeneric_s* item, const float* mins, const float* maxs, const float* end)
{
    // item->stream must not be null here; both sweeps return early without one. A missing table
    // makes the reach 0, and the strict comparison then fails for every box.
    const flameTable* table = item->stream->flameVars;
    const float reach = item->size.current * (table ? table->flameVar_collisionVolumeScale : 0.0f);
    return Flame_BoxDistanceSq(mins, maxs, end) < reach * reach;
}

// The request keeps the ignore pointer, so what it points to must live as long as the request
// does. It may be null, as in the client sweep.
void Flame_BuildRequest(pointtrace_t* request, const float* start, const float* end,
                        const IgnoreEntParams* ignore)
{
    request->extents.start = hybrid_vector(start);
    request->extents.end = hybrid_vector(end);
    CM_CalcTraceExtents(&request->extents);
    request->ignoreEntParams = ignore;
    request->contentmask = (int)FLAME_CONTENT_MASK;
    request->bLocational = 1;
    request->priorityMap = bulletPriorityMap;
}

bool Flame_IsDamageTrigger(const gentity_s* ent)
{
    // Both sides are script string ids, so equality compares the names. The first test keeps an
    // entity without a classname from matching.
    return ent->classname && ent->classname == scr_const.trigger_damage;
}

// Damages what the sweep hit. A dynamic entity takes the damage at each impact, while an ordinary
// entity takes direct damage at most once per interval, gated by its first burn slot.
void Flame_Impact_Server(flameGeneric_s* item, trace_t* trace)
{
    const flameStream_s* stream = item->stream;
    if (!stream)
        return;
    // A stream value that is not positive falls back to the dvar; the same holds for duration and
    // interval below.
    const int damage =
        stream->damage > 0 ? stream->damage : Flame_SaturatedInt(Dvar_GetFloat("defaultHitDamage"));
    const float duration =
        stream->damageDuration > 0.0f ? stream->damageDuration : Dvar_GetFloat("defaultDamageDuration");
    const float interval =
        stream->damageInterval > 0.0f ? stream->damageInterval : Dvar_GetFloat("defaultDamageInterval");

    DynEntityDrawType drawType;
    const uint16_t dynEntId = Trace_GetDynEntHitId(trace, &drawType);
    // 0xFFFF means that no dynamic entity was hit.
    if (dynEntId != 0xFFFF)
    {
        DynEntSv_Damage(dynEntId, drawType, item->phys.origin, kBurnDir, damage, false);
        return;
    }
    const int hitNum = Trace_GetEntityHitId(trace);
    if (hitNum == ENTITYNUM_WORLD || hitNum == ENTITYNUM_NONE || hitNum < 0 || hitNum >= MAX_GENTITIES)
        return;
    // The stream's owner is used as an index into g_entities for the attacker, so it is
    // range-checked first.
    if (stream->entityNum < 0 || stream->entityNum >= MAX_GENTITIES)
        return;
    gentity_s* hit = &g_entities[hitNum];
    gentity_s* attacker = &g_entities[stream->entityNum];
    const int eType = hit->s.eType;
    // Marks the hit as flesh in the caller's trace. A corpse is marked only if the trace found no
    // surface of its own. This comes before the owner test, so hitting the owner is marked too.
    if (eType == ET_PLAYER || eType == ET_ACTOR || eType == ET_ACTOR_SPAWNER ||
        (eType == ET_ACTOR_CORPSE && trace->surfaceFlags == 0))
        trace->surfaceFlags = FLAME_SURF_FLESH;
    if (stream->entityNum == hitNum)
        return;
    // Called at each impact on another entity, outside the gate below, so triggers hear of hits
    // that do no direct damage.
    Flame_trigger_damage(hit, attacker, damage, item->phys.origin, MOD_BURNED, item->phys.velocity,
                         (hitLocation_t)trace->partGroup, -1);

    // Slot 0 only gates the direct hit: it carries no timed damage of its own.
    flame_timed_damage_t& slot = hit->flame_timed_damage[0];
    const int now = level.time;
    // An end of 0 means the slot is free. With an interval of 100, a hit at 5000 does damage and
    // closes the gate until 5100; hits up to 5099 do none. The slot belongs to the victim, so
    // flames from different attackers share the one gate.
    if (slot.end_timestamp == 0 || now >= slot.end_timestamp)
    {
        slot.attacker = attacker;
        slot.damage = 0;
        slot.damageDuration = duration;
        slot.damageInterval = interval;
        slot.start_timestamp = now;
        slot.end_timestamp = Flame_ClampToInt((int64_t)now + Flame_SaturatedInt(interval));
        if (attacker->r.inuse)
            G_Damage(hit, attacker, attacker, kBurnDir, item->phys.origin, damage, 0, MOD_BURNED, -1,
                     (hitLocation_t)trace->partGroup, trace->modelIndex, trace->partName);
    }
}

// Client copy of the impact: sets the ground or wall alight, then burns the dynamic entity or
// entity hit. Those later parts also run for hits on water and for sweeps blocked at their start.
void Flame_Impact_Client(flameGeneric_s* item, trace_t* trace, int* models, int models_count)
{
    const float* origin = item->phys.origin;
    // A fraction of 0 means the sweep was blocked where it began, so there is no fresh surface to
    // light.
    if (trace->fraction > 0.0f && (trace->surfaceFlags & FLAME_SURF_TYPE_MASK) != FLAME_SURF_WATER)
    {
        BG_UnburnTerrain(origin, 1.0f);
        // A normal with z under 0.3 either way belongs to a surface within about 17 degrees of
        // vertical. A ceiling has a z near -1, so it takes the terrain branch.
        if (std::fabs(trace->normal[2]) < FLAME_STEEP_NORMAL_Z)
            BG_SetFireToWall(origin);
        else
            BG_SetFireToTerrain(0, origin, 1.0f, 1.0f, models, models_count,
                                TERRAIN_FIRE_SOURCE_FLAME_STREAM);
    }
    DynEntityDrawType drawType;
    const uint16_t dynEntId = Trace_GetDynEntHitId(trace, &drawType);
    if (dynEntId != 0xFFFF)
        DynEntCl_FlameDamage(0, dynEntId, drawType, origin, item->phys.velocity, FLAME_DYNENT_BURN_DAMAGE);
    const int hitNum = Trace_GetEntityHitId(trace);
    if (hitNum == ENTITYNUM_WORLD || hitNum == ENTITYNUM_NONE)
        return;
    centity_s* cent = CG_EntityByNumber(0, hitNum);
    if (!cent)
        return;
    // The entity state is read from nextState. Actors are left out, and nothing starts until local
    // client 0 is active.
    if (cent->nextState.eType != ET_ACTOR && CL_IsLocalClientActive(0))
        CG_StartTanning(0, hitNum);
    if (cent->destructible)
        CG_DestructibleDamage(cent, nullptr, kBurnDir, origin, item->stream ? item->stream->damage : 0,
                              MOD_BURNED, 0, 0);
}
} // namespace

// Sweeps a sphere against the gathered primitives, then lets entities and dynamic entities shorten
// the result with point traces. Characters are not traced: those in reach go into close_characters
// and the flame passes on. Both counts are added to, not reset, so the caller must set them
// beforehand.
void Flame_Server_Trace(trace_t* trace, flameGeneric_s* item, const float* start, const float*, const float*,
                        const float* end, col_prim_t* prims, int nprims, unsigned short (&dynEnts)[2][100],
                        const int* dynEntsCount, int* ents, int entsCount, int* close_characters,
                        int& close_characters_count, int* close_triggers, int& close_triggers_count)
{
    trace_sphere(trace, start, end, FLAME_SWEEP_RADIUS, prims, nprims);
    // Nothing can be nearer than a hit at the start, and the tests below need the stream for its
    // owner and table.
    if (trace->fraction <= 0.0f || !item->stream)
        return;
    float segMins[3];
    float segMaxs[3];
    Flame_SegmentBounds(start, end, segMins, segMaxs);
    // With nothing gathered around the stream there is nothing to point-trace: the request (which reads
    // the owner's links) is not needed.
    if (entsCount <= 0 && dynEntsCount[0] <= 0 && dynEntsCount[1] <= 0)
        return;
    const int ownerNum = item->stream->entityNum;
    IgnoreEntParams ignore;
    SV_SetupIgnoreEntParams(&ignore, ownerNum);
    // Covers what is attached to the owner too, so the flame is not stopped by things the shooter
    // carries.
    ignore.ignoreChildren = true;
    pointtrace_t request;
    Flame_BuildRequest(&request, start, end, &ignore);
    // With no valid owner, no entity counts as a character below, and sentients are traced like
    // any other entity.
    const gentity_s* owner = ownerNum >= 0 && ownerNum < MAX_GENTITIES ? &g_entities[ownerNum] : nullptr;
    const bool teamDamage = Dvar_GetBool("flame_team_damage");

    for (int n = 0; n < entsCount; ++n)
    {
        const int e = ents[n];
        if (e < 0 || e >= MAX_GENTITIES)
            continue;
        gentity_s* ent = &g_entities[e];
        const bool character = ent->sentient && owner && owner->sentient;
        if (character)
        {
            // Friends neither stop nor catch the flames unless team damage is on.
            if (!teamDamage && ent->sentient->eTeam == owner->sentient->eTeam)
                continue;
            // Reach is measured from the end of the sweep, even if the sphere was stopped earlier.
            // The owner is never listed.
            if (close_characters_count < FLAME_CLOSE_MAX && e != ownerNum &&
                Flame_WithinReach(item, ent->r.absmin, ent->r.absmax, end))
            {
                float centre[3];
                for (int i = 0; i < 3; ++i)
                    centre[i] = (ent->r.absmin[i] + ent->r.absmax[i]) * 0.5f;
                // A straight line from the sweep's start to the middle of the body must be clear
                // of the gathered primitives, so a wall between them shields the character.
                if (!collide_segment(start, centre, prims, nprims))
                    close_characters[close_characters_count++] = e;
            }
            continue;
        }
        svEntity_s* svEnt = SV_SvEntityForNum(e);
        // Cheap rejection by the linked bounds before the costlier trace.
        if (!Flame_BoxesOverlap(svEnt->linkmin, svEnt->linkmax, segMins, segMaxs))
            continue;
        if (Flame_IsDamageTrigger(ent))
        {
            // A damage trigger is told of the flame but never stops it.
            trace_t probe = *trace;
            SV_PointTraceToEntity(&request, svEnt, &probe);
            // Listed only if the flame meets the trigger before whatever the trace has hit so far.
            // The probe is a copy, so the real trace keeps its fraction.
            if (probe.fraction < trace->fraction && close_triggers_count < FLAME_CLOSE_MAX)
                close_triggers[close_triggers_count++] = e;
            continue;
        }
        SV_PointTraceToEntity(&request, svEnt, trace);
        if (trace->fraction <= 0.0f)
            return;
    }

    for (int drawType = 0; drawType < 2; ++drawType)
    {
        // The server's lists follow the client's in the same array; the client sweep indexes it
        // with drawType alone.
        const DynEntityColl* colls = cm.dynEntCollList[DYNENT_COLL_SERVER_MODEL + drawType];
        for (int n = 0; n < dynEntsCount[drawType]; ++n)
        {
            const unsigned short id = dynEnts[drawType][n];
            if (!colls || !Flame_BoxesOverlap(colls[id].linkMins, colls[id].linkMaxs, segMins, segMaxs))
                continue;
            DynEntSv_PointTrace(id, (DynEntityDrawType)drawType, &request, trace);
            if (trace->fraction <= 0.0f)
                return;
        }
    }
}

// Client counterpart of the server sweep, with dynamic entities tested before entities. Characters
// are again gathered and not traced, but with no team test and no check for walls in between. A
// dynamic entity hit at the very start returns before any character is gathered.
void Flame_Client_Trace(trace_t* trace, flameGeneric_s* item, const float* start, const float*, const float*,
                        const float* end, col_prim_t* prims, int nprims, unsigned short (&dynEnts)[2][100],
                        const int* dynEntsCount, int* ents, int entsCount, int* close_characters,
                        int& close_characters_count)
{
    trace_sphere(trace, start, end, FLAME_SWEEP_RADIUS, prims, nprims);
    if (trace->fraction <= 0.0f || !item->stream)
        return;
    float segMins[3];
    float segMaxs[3];
    Flame_SegmentBounds(start, end, segMins, segMaxs);
    pointtrace_t request;
    Flame_BuildRequest(&request, start, end, nullptr);

    for (int drawType = 0; drawType < 2; ++drawType)
    {
        const DynEntityColl* colls = cm.dynEntCollList[drawType];
        for (int n = 0; n < dynEntsCount[drawType]; ++n)
        {
            const unsigned short id = dynEnts[drawType][n];
            if (!colls || !Flame_BoxesOverlap(colls[id].linkMins, colls[id].linkMaxs, segMins, segMaxs))
                continue;
            const DynEntityDef* def = &cm.dynEntDefList[drawType][id];
            const DynEntityPose* pose = DynEnt_GetClientPose(id, (DynEntityDrawType)drawType);
            if (drawType == DYNENT_DRAW_MODEL)
                DynEnt_PointTraceToModel(def, &pose->pose, &request, trace);
            else
                DynEnt_PointTraceToBrush(def, &pose->pose, &request, trace);
            if (trace->fraction <= 0.0f)
                return;
        }
    }

    const int ownerNum = item->stream->entityNum;
    for (int n = 0; n < entsCount; ++n)
    {
        const int e = ents[n];
        // The client's request carries no ignore parameters, so the owner has to be skipped by
        // number.
        if (e == ownerNum)
            continue;
        centity_s* cent = CG_EntityByNumber(0, e);
        if (!cent)
            continue;
        // An entity without an animated object has no body to read contents from: not a character.
        const DObj_s* dobj = Com_GetClientDObj(e, 0);
        if (dobj && (CG_GetEntityDObjContents(cent, dobj) & FLAME_CLIENT_CHARACTER_CONTENTS))
        {
            float mins[3];
            float maxs[3];
            for (int i = 0; i < 3; ++i)
            {
                mins[i] = cent->pose.origin[i] + kCharacterMins[i];
                maxs[i] = cent->pose.origin[i] + kCharacterMaxs[i];
            }
            if (close_characters_count < FLAME_CLOSE_MAX && Flame_WithinReach(item, mins, maxs, end))
                close_characters[close_characters_count++] = e;
            continue;
        }
        // Only destructibles that exist on the client alone are traced; other entities that are
        // not characters do not stop the client's flame.
        if (cent->destructible && CG_DestructibleIsClientOnly(cent->destructible))
        {
            CG_PointTraceToEntity(&request, e, trace);
            if (trace->fraction <= 0.0f)
                return;
        }
    }
}

// The models list serves terrain fire only, so the server branch does without it.
void Flame_Impact_Process(bool is_server, flameGeneric_s* item, trace_t* trace, int* models, int models_count)
{
    if (is_server)
        Flame_Impact_Server(item, trace);
    else
        Flame_Impact_Client(item, trace, models, models_count);
}

// Works off the burn slots of one entity. Ticks missed since the last call are caught up in one go
// and handed over as a single damage call per slot.
void SV_Flame_Apply_Damage(gentity_s* ent)
{
    const int now = G_GetTime();
    for (int s = 0; s < FLAME_BURN_SLOTS; ++s)
    {
        flame_timed_damage_t& slot = ent->flame_timed_damage[s];
        if (!slot.start_timestamp)
            continue;
        // The duration is added to a timestamp in milliseconds, so it counts as milliseconds here.
        const int64_t windowEnd = (int64_t)slot.start_timestamp + Flame_SaturatedInt(slot.damageDuration);
        if (slot.lastupdate_timestamp == 0)
            slot.lastupdate_timestamp = slot.start_timestamp;
        // An interval under 1 ms would tick forever within one frame; such a slot ticks once a millisecond.
        const int step =
            Flame_SaturatedInt(slot.damageInterval) > 0 ? Flame_SaturatedInt(slot.damageInterval) : 1;
        const float tickLength = slot.damageInterval > 0.0f ? slot.damageInterval : 1.0f;
        int64_t sum = 0;
        // Ticks start only inside the window, so the last one may land on its end or a little
        // beyond. One that is not yet due waits for a later call.
        while (slot.lastupdate_timestamp < windowEnd && (int64_t)slot.lastupdate_timestamp + step <= now)
        {
            slot.lastupdate_timestamp += step;
            // Number of the tick since the start; each tick does that much less than the slot's
            // damage. With damage 5, interval 100 and duration 300, the ticks give 4, 3 and 2, a
            // total of 9.
            const int k = Flame_SaturatedInt(
                (float)((int64_t)slot.lastupdate_timestamp - slot.start_timestamp) / tickLength);
            sum += (int64_t)slot.damage - k;
        }
        // Clearing happens after the ticks are summed, so the last ones still count. It leaves
        // slot.attacker alone, which the damage call below reads. An end of 0 also reopens the
        // direct-hit gate in the first slot.
        if (now > windowEnd)
        {
            slot.start_timestamp = 0;
            slot.lastupdate_timestamp = 0;
            slot.end_timestamp = 0;
        }
        // The direct-hit slot has damage 0, so its sum never rises above 0 and it does no harm
        // here. An entity with exactly 0 health still takes damage, and a destructible does at any
        // health.
        if (sum > 0 && (ent->health >= 0 || ent->destructible))
            G_Damage(ent, slot.attacker, slot.attacker, kBurnDir, kBurnDir, Flame_ClampToInt(sum), 0,
                     MOD_BURNED, -1, HITLOC_NONE, 0, 0);
    }
}
