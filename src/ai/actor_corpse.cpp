// Dead actors as corpses: the actor record is released and the entity stays in the world without AI,
// keeping the actor's animation tree in one of a few corpse slots and lying planted on the ground. When
// the slots are full the corpse the player is least likely to notice makes room. Also the ground-planting
// of a lying body on a slope, used by corpses, dying actors and dogs.
#include "ai/actor.h"

#include "ai/ai_actor.h"
#include "ai/ai_anim_tree.h"
#include "ai/ai_corpse.h"
#include "ai/ai_level.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_actor_prone.h"
#include "collision/sv_world.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_client.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_link.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_array.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace
{
// Moves a body through a fixed table of corpse slots, where entnum links a slot to its entity and
// -1 marks it free. Becoming a corpse takes a slot, evicting another corpse if needed, copies what
// it needs from the actor record before releasing it, and swaps animation trees so the slot owns
// the one the body is playing. Later lookups go from entity to slot by searching for that number.
// Ground planting probes the terrain under the body and writes pitch, roll and height into the
// prone info, which lives in the actor while it has one and in the slot afterwards.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int CORPSE_CONTENTS = 0x04000000;
constexpr int CORPSE_CLIPMASK = 0x00820011;
constexpr int CORPSE_ORIENT_TRANS_MS = 500;
constexpr int LOADED_CORPSES_KEPT = 6;
constexpr float PLANT_PROBE_REACH = 10.9f;
constexpr float PLANT_PROBE_HEIGHT = 30.0f;
// Both step limits apply per call, so how fast a body settles depends on how often it is oriented
// with bLerp set.
constexpr float PLANT_STEP_ANGLE = 6.0f;
constexpr float PLANT_STEP_HEIGHT = 0.6f;

// Wraps degrees into -180 up to but not including 180. For 270: 0.75 - floor(1.25) = -0.25, which
// gives -90; 180 itself comes out as -180.
float Normalize180(float angle)
{
    return 360.0f * (angle / 360.0f - floorf(angle / 360.0f + 0.5f));
}

gentity_s* FindPlayer()
{
    return G_Find(nullptr, offsetof(gentity_s, classname), scr_const.player);
}

// Integer division rounds down in splitscreen, so a configured limit of 5 becomes 2 and a limit of
// 1 becomes 0.
int Actor_CorpseLimit()
{
    int limit = ai_corpseCount->current.integer;
    if (const dvar_s* splitscreen = Dvar_FindVar("splitscreen"); splitscreen && splitscreen->current.enabled)
        limit /= 2;
    return limit;
}

// The reference point and direction corpse choices are measured from: the player's eye and his
// horizontal view direction (3D when he looks straight up or down).
void CorpseReference(float* point, float* dir, bool* twoD)
{
    // These defaults are what the caller gets when there is no player: distances from the world
    // origin and a view along +Y.
    point[0] = point[1] = point[2] = 0.0f;
    dir[0] = 0.0f;
    dir[1] = 1.0f;
    dir[2] = 0.0f;
    *twoD = true;
    gentity_s* player = FindPlayer();
    if (!player)
        return;
    if (player->sentient)
        Sentient_GetEyePosition(player->sentient, point);
    else
        for (int i = 0; i < 3; ++i)
            point[i] = player->r.currentOrigin[i];
    float forward[3] = {0.0f, 1.0f, 0.0f};
    if (player->client)
        G_GetPlayerViewDirection(player, forward, nullptr, nullptr);
    // Dividing by the horizontal length drops the pitch: a forward of (0.6, 0, 0.8) becomes (1, 0,
    // 0).
    const float len2D = sqrtf(forward[0] * forward[0] + forward[1] * forward[1]);
    if (len2D > 0.0f)
    {
        dir[0] = forward[0] / len2D;
        dir[1] = forward[1] / len2D;
        dir[2] = 0.0f;
        return;
    }
    // With no horizontal part there is nothing to normalize, so the vertical direction is passed
    // on and twoD tells the caller to keep height differences in its dot products.
    for (int i = 0; i < 3; ++i)
        dir[i] = forward[i];
    *twoD = false;
}

// Finds the prone info that currently belongs to the body. Null means a corpse that holds no slot,
// or an entity without an actor, and callers must check for it.
actor_prone_info_s* Actor_BodyProneInfo(gentity_s* self)
{
    if (self->s.eType == ET_ACTOR_CORPSE)
    {
        const int index = G_GetActorCorpseIndex(self);
        return index >= 0 ? &g_scr_data.actorCorpseInfo[index].proneInfo : nullptr;
    }
    return self->actor ? &self->actor->ProneInfo : nullptr;
}

// Turns the short way round by at most one step. From 170 toward -170 the delta is +20, so the
// result is 176; once within 6 degrees the target itself is returned, so it ends exactly on it.
float StepAngleToward(float current, float target)
{
    const float delta = Normalize180(target - current);
    if (fabsf(delta) <= PLANT_STEP_ANGLE)
        return target;
    return current + (delta > 0.0f ? PLANT_STEP_ANGLE : -PLANT_STEP_ANGLE);
}

float StepToward(float current, float target, float step)
{
    const float delta = target - current;
    if (fabsf(delta) <= step)
        return target;
    return current + (delta > 0.0f ? step : -step);
}

// Measures the ground under the body, then either snaps to the result or moves one step toward it.
// Without withRoll the stored roll is left as it was.
void Actor_OrientToGround(gentity_s* self, int bLerp, bool withRoll)
{
    actor_prone_info_s* info = Actor_BodyProneInfo(self);
    if (!info)
        return;
    const int mask = self->clipmask & ~(0x02000000 | 0x8000 | 0x4000);
    float pitch = 0.0f;
    float roll = 0.0f;
    float height = 0.0f;
    // A null roll pointer also skips the sideways probe, so the height then comes from the forward
    // probe alone.
    Actor_GetBodyPlantAngles(self->s.number, mask, self->r.currentOrigin, self->r.currentAngles[1], &pitch,
                             withRoll ? &roll : nullptr, &height);
    if (!bLerp)
    {
        info->fBodyPitch = pitch;
        if (withRoll)
            info->fBodyRoll = roll;
        info->fBodyHeight = height;
        return;
    }
    info->fBodyPitch = StepAngleToward(info->fBodyPitch, pitch);
    if (withRoll)
        info->fBodyRoll = StepAngleToward(info->fBodyRoll, roll);
    info->fBodyHeight = StepToward(info->fBodyHeight, height, PLANT_STEP_HEIGHT);
}
} // namespace

// ---- slots ---------------------------------------------------------------------------------------------

int G_GetFreeActorCorpseIndex(int reuse)
{
    // With reuse set, the first free slot is returned at once. Otherwise, or when all slots are
    // taken, a corpse is freed and its slot returned. The result is -1 if no slot within the
    // current limit is in use and no free one was accepted.
    float ref[3], dir[3];
    bool twoD;
    CorpseReference(ref, dir, &twoD);

    int behind = -1, outOfCone = -1, farthest = -1;
    // Starting below zero lets a corpse at distance 0 still qualify, so farthest is set as soon as
    // one slot is in use.
    float behindDist = -1.0f, coneDist = -1.0f, farDist = -1.0f;
    bool anyUsed = false;
    for (int i = 0; i < level.actorCorpseCount; ++i)
    {
        corpseInfo_t& slot = g_scr_data.actorCorpseInfo[i];
        if (slot.entnum < 0)
        {
            if (reuse)
                return i;
            continue;
        }
        anyUsed = true;
        const float* origin = g_entities[slot.entnum].r.currentOrigin;
        float d[3] = {origin[0] - ref[0], origin[1] - ref[1], origin[2] - ref[2]};
        if (twoD)
            d[2] = 0.0f;
        const float distSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float dot = d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2];
        // A negative dot product means the corpse lies behind the view direction; the farthest of
        // these is the first choice.
        if (dot < 0.0f && distSq > behindDist)
        {
            behindDist = distSq;
            behind = i;
        }
        // True at 45 degrees or more off the view axis, since cos² is then at most 0.5. With dir
        // (0, 1), an offset of (30, 10) gives 100 <= 500 and is outside the cone, while (10, 30)
        // gives 900 > 500 and is inside.
        if (dot * dot <= 0.5f * distSq && distSq > coneDist)
        {
            coneDist = distSq;
            outOfCone = i;
        }
        if (distSq > farDist)
        {
            farDist = distSq;
            farthest = i;
        }
    }
    if (!anyUsed)
        return -1;
    const int chosen = behind >= 0 ? behind : (outOfCone >= 0 ? outOfCone : farthest);
    corpseInfo_t& slot = g_scr_data.actorCorpseInfo[chosen];
    // The entity is looked up before entnum is cleared, because that number is the slot's link to
    // it.
    gentity_s* victim = &g_entities[slot.entnum];
    slot.entnum = -1;
    G_FreeEntity(victim);
    return chosen;
}

int G_GetActorCorpseIndex(gentity_s* ent)
{
    // Searches the whole table, not just the slots below level.actorCorpseCount, so the result
    // does not depend on the current limit.
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
        if (g_scr_data.actorCorpseInfo[i].entnum == ent->s.number)
            return i;
    return -1;
}

XAnimTree_s* G_GetActorCorpseIndexAnimTree(int index)
{
    // The range check turns the -1 of a failed lookup into a null tree, which
    // G_GetActorCorpseAnimTree relies on.
    if (index < 0 || index >= MAX_ACTOR_CORPSES)
        return nullptr;
    return g_scr_data.actorCorpseInfo[index].tree;
}

XAnimTree_s* G_GetActorCorpseAnimTree(gentity_s* ent)
{
    return G_GetActorCorpseIndexAnimTree(G_GetActorCorpseIndex(ent));
}

// Gives up the slot but leaves its tree in place, ready to be swapped out when the next actor dies
// into it. An entity without a slot is ignored.
void ActorCorpse_Free(gentity_s* ent)
{
    const int index = G_GetActorCorpseIndex(ent);
    if (index >= 0)
        g_scr_data.actorCorpseInfo[index].entnum = -1;
}

// ---- becoming a corpse ---------------------------------------------------------------------------------

bool Actor_BecomeCorpse(gentity_s* self)
{
    // A free slot is taken if there is one, else a corpse is evicted. Failure happens before
    // anything on the entity changes, so the caller still has an intact actor.
    const int index = G_GetFreeActorCorpseIndex(1);
    if (index < 0)
        return false;
    actor_s* actor = self->actor;
    // The index, prone state and animation mode must be read here, because Actor_Free below
    // releases the record they come from.
    const int actorIndex = G_GetActorIndex(actor);
    const bool wasProne = BG_ActorIsProne(&actor->ProneInfo, level.time) != 0;
    const actor_prone_info_s proneInfo = actor->ProneInfo;
    bool orient = !wasProne && actor->eAnimMode != AI_ANIM_NOPHYSICS && !self->tagInfo;

    Actor_EventListener_RemoveEntity(self->s.number);
    Actor_Free(actor);

    self->handler = EH_ACTOR_CORPSE;
    self->r.contents = CORPSE_CONTENTS;
    self->s.eType = ET_ACTOR_CORPSE;
    self->clipmask = CORPSE_CLIPMASK;
    self->physicsObject = 1;
    self->s.lerp.u.actor.index = index;

    // Remembered across G_SetOrigin so that a ragdoll trajectory type can be put back; such a body
    // is posed by physics and skips ground planting.
    const trType_t trType = self->s.lerp.pos.trType;
    G_SetOrigin(self, self->r.currentOrigin);
    if (trType >= TR_FIRST_RAGDOLL && trType <= TR_RAGDOLL_INTERPOLATE)
    {
        self->s.lerp.pos.trType = trType;
        orient = false;
    }

    corpseInfo_t& slot = g_scr_data.actorCorpseInfo[index];
    // The trees trade places, so each keeps exactly one owner. If slot 2 holds tree A and actor 5
    // plays tree B, slot 2 ends with B and actor 5's place gets A for its next user.
    XAnimTree_s* const corpseTree = slot.tree;
    slot.tree = g_scr_data.actorXAnimTrees[actorIndex];
    g_scr_data.actorXAnimTrees[actorIndex] = corpseTree;
    // From here the entity can be found as a corpse. Together with eType this must be set before
    // Actor_OrientCorpseToGround, which reaches the prone info through the slot.
    slot.entnum = self->s.number;

    // The death notify goes out before the script side of the entity is released, while waiting
    // threads can still be reached through it.
    Scr_Notify(self, scr_const.death, 0);
    Scr_FreeEntityNum(self->s.number, CLASS_NUM_ENTITY, SV);
    G_DObjUpdate(self);
    slot.proneInfo = proneInfo;
    if (orient)
    {
        // A body not yet lying as a corpse starts its prone transition now. The flag must be set
        // before the call below, which returns early without it.
        if (!slot.proneInfo.bCorpseOrientation)
        {
            slot.proneInfo.fBodyPitch = 0.0f;
            slot.proneInfo.fBodyRoll = 0.0f;
            slot.proneInfo.bCorpseOrientation = true;
            slot.proneInfo.prone = true;
            slot.proneInfo.iProneTime = level.time;
            slot.proneInfo.iProneTrans = CORPSE_ORIENT_TRANS_MS;
        }
        // Passing 0 snaps to the slope, so the corpse is already planted when it is linked.
        Actor_OrientCorpseToGround(self, 0);
    }
    self->s.lerp.u.actor.index = index;
    SV_LinkEntity(self);
    return true;
}

// Runs every 50 ms; the work is for corpses attached to another entity, whose position has to
// follow it.
void Actor_CorpseThink(gentity_s* ent)
{
    ent->nextthink = level.time + 50;
    if (ent->tagInfo)
        G_GeneralLink(ent);
}

// ---- limits and pruning --------------------------------------------------------------------------------

namespace
{
// The slot is marked free before its entity goes, so the entity's release finds no slot to clear.
void FreeCorpseSlots(int first, int end)
{
    for (int i = first; i < end; ++i)
    {
        corpseInfo_t& slot = g_scr_data.actorCorpseInfo[i];
        if (slot.entnum < 0)
            continue;
        gentity_s* ent = &g_entities[slot.entnum];
        slot.entnum = -1;
        G_FreeEntity(ent);
    }
}
} // namespace

void G_RemoveActorCorpses(int allowedCorpseCount)
{
    // Going from 8 to 5 frees slots 5, 6 and 7. When the limit rises the loop has nothing to do
    // and just the count changes.
    FreeCorpseSlots(allowedCorpseCount, level.actorCorpseCount);
    level.actorCorpseCount = allowedCorpseCount;
}

void G_RemoveAllActorCorpses()
{
    // Empties the slots but keeps the limit, so new corpses can take them straight away.
    FreeCorpseSlots(0, level.actorCorpseCount);
}

void G_UpdateActorCorpses()
{
    const int limit = Actor_CorpseLimit();
    if (limit != level.actorCorpseCount)
        G_RemoveActorCorpses(limit);
}

namespace
{
struct corpseSort_t
{
    int slot;
    float distSq;
};
} // namespace

// Orders nearest first. Distances within the tiny tolerance compare as equal, and qsort leaves
// their order unspecified.
int G_PruneCorpsesSortCmp(const void* a, const void* b)
{
    const float d = static_cast<const corpseSort_t*>(a)->distSq - static_cast<const corpseSort_t*>(b)->distSq;
    if (d > 0.000002f)
        return 1;
    if (d < -0.000002f)
        return -1;
    return 0;
}

void G_PruneLoadedCorpses()
{
    corpseSort_t used[MAX_ACTOR_CORPSES];
    int count = 0;
    // Without a player who is a sentient, distances are measured from the world origin.
    float eye[3] = {};
    if (gentity_s* player = FindPlayer(); player && player->sentient)
        Sentient_GetEyePosition(player->sentient, eye);
    for (int i = 0; i < MAX_ACTOR_CORPSES; ++i)
    {
        const corpseInfo_t& slot = g_scr_data.actorCorpseInfo[i];
        if (slot.entnum < 0)
            continue;
        const float* o = g_entities[slot.entnum].r.currentOrigin;
        const float d[3] = {o[0] - eye[0], o[1] - eye[1], o[2] - eye[2]};
        used[count++] = {i, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]};
    }
    if (count <= LOADED_CORPSES_KEPT)
        return;
    std::qsort(used, static_cast<size_t>(count), sizeof(used[0]), G_PruneCorpsesSortCmp);
    // After the sort, the entries from index 6 on are the farthest corpses, and these are freed.
    for (int i = LOADED_CORPSES_KEPT; i < count; ++i)
    {
        corpseInfo_t& slot = g_scr_data.actorCorpseInfo[used[i].slot];
        gentity_s* ent = &g_entities[slot.entnum];
        slot.entnum = -1;
        G_FreeEntity(ent);
    }
}

// ---- planting a body on the ground ---------------------------------------------------------------------

float Actor_SetBodyPlantAngle(int iEntNum, int iClipMask, const float* vOrigin, const float* vCenter,
                              const float* vDir, float* pfAngle)
{
    // The box bottom is at height 0, so a hit point is the ground height itself with no offset to
    // subtract.
    static const float mins[3] = {-4.0f, -4.0f, 0.0f};
    static const float maxs[3] = {4.0f, 4.0f, 8.0f};
    const gentity_s* ent = &g_entities[iEntNum];
    // Dogs search 45 units below the origin for ground, other bodies 30.
    const float drop = ent->actor && ent->actor->species == AI_SPECIES_DOG ? 45.0f : 30.0f;

    float probes[2][3];
    for (int side = 0; side < 2; ++side)
    {
        const float sign = side == 0 ? 1.0f : -1.0f;
        const float start[3] = {vOrigin[0], vOrigin[1], vOrigin[2] + PLANT_PROBE_HEIGHT};
        const float end[3] = {start[0] + sign * PLANT_PROBE_REACH * vDir[0],
                              start[1] + sign * PLANT_PROBE_REACH * vDir[1],
                              start[2] + sign * PLANT_PROBE_REACH * vDir[2]};
        trace_t trace;
        G_TraceCapsule(&trace, start, mins, maxs, end, iEntNum, iClipMask, nullptr, 0);
        // Blocked right at the start above the body, the probe can tell nothing about the slope,
        // so the body stays flat at the centre height.
        if (trace.fraction == 0.0f)
        {
            *pfAngle = 0.0f;
            return vCenter[2];
        }
        float stop[3];
        for (int i = 0; i < 3; ++i)
            stop[i] = start[i] + trace.fraction * (end[i] - start[i]);
        const float down[3] = {stop[0], stop[1], vOrigin[2] - drop};
        G_TraceCapsule(&trace, stop, mins, maxs, down, iEntNum, iClipMask, nullptr, 0);
        // A side that starts in solid or finds no ground within reach falls back to the centre, so
        // a ledge pulls the body less than a full drop would.
        if (!trace.startsolid && trace.fraction < 1.0f)
            for (int i = 0; i < 3; ++i)
                probes[side][i] = stop[i] + trace.fraction * (down[i] - stop[i]);
        else
            for (int i = 0; i < 3; ++i)
                probes[side][i] = vCenter[i];
    }
    const float* a = probes[0];
    const float* b = probes[1];
    // Identical points, as when both sides fell back, give a zero vector with no pitch to compute.
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
    {
        *pfAngle = 0.0f;
    }
    else
    {
        // Probes at heights 3 and -3, 21.8 apart, tilt the body by about 15.4 degrees.
        const float ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        *pfAngle = Normalize180(vectopitch(ab));
    }
    return (vCenter[2] + a[2] + b[2]) / 3.0f;
}

void Actor_GetBodyPlantAngles(int iEntNum, int iClipMask, const float* vOrigin, float fYaw, float* pfPitch,
                              float* pfRoll, float* pfHeight)
{
    float forward[3], right[3];
    YawVectors(fYaw, forward, right);
    float h = Actor_SetBodyPlantAngle(iEntNum, iClipMask, vOrigin, vOrigin, forward, pfPitch);
    if (pfRoll)
    {
        // On slopes of 30 degrees or more the sideways probe is skipped: roll is 0 and the height
        // is that of the forward probe.
        if (fabsf(*pfPitch) < 30.0f)
        {
            const float h2 = Actor_SetBodyPlantAngle(iEntNum, iClipMask, vOrigin, vOrigin, right, pfRoll);
            h = (h + h2) * 0.5f;
        }
        else
        {
            *pfRoll = 0.0f;
        }
    }
    if (pfHeight)
    {
        *pfHeight = h - vOrigin[2];
        // A negative height would sink the body below its origin. It is dropped if the entity's
        // own box can still move one unit down, since the origin is then not resting on ground.
        if (*pfHeight < 0.0f)
        {
            const gentity_s* ent = &g_entities[iEntNum];
            const float below[3] = {vOrigin[0], vOrigin[1], vOrigin[2] - 1.0f};
            if (G_TraceCapsuleComplete(vOrigin, ent->r.mins, ent->r.maxs, below, iEntNum, iClipMask))
                *pfHeight = 0.0f;
        }
    }
}

void Actor_OrientCorpseToGround(gentity_s* self, int bLerp)
{
    const actor_prone_info_s* info = Actor_BodyProneInfo(self);
    if (!info || !info->bCorpseOrientation)
        return;
    Actor_OrientToGround(self, bLerp, true);
}

// For entities that still have an actor and ask for it through orientPitch; the roll is not
// touched.
void Actor_OrientPitchToGround(gentity_s* self, int bLerp)
{
    if (!self->actor || !self->actor->ProneInfo.orientPitch)
        return;
    Actor_OrientToGround(self, bLerp, false);
}
