// Senses: an actor sees from the "tag_eye" bone of its model, cached once per level time, through a field
// of view and a range and along a sight trace that may look through foliage close to the eye and is
// stopped by smoke. Results are cached per sentient and shared with the other actor when two look at
// each other; the per-think look spends at most one new trace.
#include "ai/ai_senses.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/ai_turret.h"
#include "ai/sentient_local.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Effects thinner than this hide what lies behind them.
constexpr float FX_VISIBILITY_MIN = 0.2f;
// Sight older than this no longer counts as recent, ms.
constexpr int RECENT_SIGHT_MS = 10000;

// Left squared; the ranges it is compared with are squared too.
float DistanceSq3(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The index is the sentient's position in g_sentients, so the pointer must come from that array
// and must not be null.
sentient_info_t* InfoFor(actor_s* self, const sentient_s* sentient)
{
    return &self->sentientInfo[sentient - g_sentients];
}

// One point sight trace: h is the first guess of the blocker going in, the blocker found (0: clear) out.
void SightTraceSegment(actor_s* self, int* hint, const float* start, const float* end, int ignoreEntNum,
                       int contents)
{
    SV_SightTracePoint(hint, start, end, self->ent->s.number, ignoreEntNum, contents, nullptr, 0);
}

// One candidate for the per-think look; a larger priority is looked at earlier.
struct SightSortEntry
{
    sentient_s* sentient;
    float priority;
};
} // namespace

bool Actor_SightTrace(actor_s* self, const float* start, const float* end, int ignoreEntNum)
{
    // Actor_UpdateSight watches this counter to learn whether a look really cost a trace, so it
    // must rise before any early return.
    ++self->iTraceCount;
    const gentity_s* ignored =
        ignoreEntNum >= 0 && ignoreEntNum < MAX_GENTITIES ? &g_entities[ignoreEntNum] : nullptr;
    const sentient_s* ignoredSentient = ignored ? ignored->sentient : nullptr;
    // What blocked the view of this sentient last time is the first guess now, as the same
    // obstacle often still stands there. Zero means no guess, and so do targets that are not
    // sentients.
    int hint = ignoredSentient ? self->vis_blockers[ignoredSentient - g_sentients] : 0;
    const float seeThrough = ai_foliageSeeThroughDist->current.value;
    if (self->ignoreCloseFoliage)
    {
        // The line is split at the see-through distance. With 100 set and a target 1000 away, the
        // first 100 units are traced without the foliage contents and the other 900 with them.
        float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // Start and end coincide: avoids dividing by zero, and the midpoint becomes the start.
        if (len == 0.0f)
            len = 1.0f;
        const float mid[3] = {start[0] + dir[0] / len * seeThrough, start[1] + dir[1] / len * seeThrough,
                              start[2] + dir[2] / len * seeThrough};
        // The near part is traced only if the far part is clear, so a blocker found here is not
        // overwritten by the second trace.
        SightTraceSegment(self, &hint, mid, end, ignoreEntNum, AI_SIGHT_CONTENTS_FOLIAGE);
        if (!hint)
            SightTraceSegment(self, &hint, start, mid, ignoreEntNum, AI_SIGHT_CONTENTS);
    }
    else
    {
        // Without the split a single mask serves the whole line, and foliage is ignored only if
        // the target itself is within the see-through distance.
        const int contents =
            DistanceSq3(start, end) < seeThrough * seeThrough ? AI_SIGHT_CONTENTS : AI_SIGHT_CONTENTS_FOLIAGE;
        SightTraceSegment(self, &hint, start, end, ignoreEntNum, contents);
    }
    // Stored for a clear line too: the zero wipes out an old blocker.
    if (ignoredSentient)
        self->vis_blockers[ignoredSentient - g_sentients] = static_cast<uint16_t>(hint);
    if (hint)
        return false;
    // Effects are asked last, once the line is known to be free of solid blockers.
    return SV_FX_GetVisibility(start, end) >= FX_VISIBILITY_MIN;
}

bool Actor_CanSeePointFrom(actor_s* self, const float* from, const float* to, float maxDistSq,
                           int ignoreEntNum)
{
    // A limit of 0 means no limit, and it turns off the fog distance as well.
    if (maxDistSq != 0.0f)
    {
        const float distSq = DistanceSq3(from, to);
        if (distSq > maxDistSq || distSq > level.fFogOpaqueDistSqrd)
            return false;
    }
    return Actor_SightTrace(self, from, to, ignoreEntNum);
}

// Both limits can be switched off: maxDistSq of 0 skips range and fog, fovDot of 0 accepts every
// direction.
bool PointInFovAndRange(actor_s* self, const float* eye, const float* point, float fovDot, float maxDistSq)
{
    const float d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
    const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (maxDistSq != 0.0f && (s > maxDistSq || s > level.fFogOpaqueDistSqrd))
        return false;
    if (fovDot == 0.0f)
        return true;
    float f[3];
    Actor_GetEyeDirection(self, f);
    const float dot = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    // Compares squares to avoid a root; the sign test is needed because squaring would let points
    // behind the eye through. With fovDot 0.5, look direction (1, 0, 0) and offset (3, 4, 0), the
    // dot is 3 and 9 >= 0.25 * 25 passes. Offset (3, 8, 0) fails, as 9 < 18.25.
    return dot >= 0.0f && dot * dot >= fovDot * fovDot * s;
}

bool Actor_CanSeePointExInternal(actor_s* self, const float* point, int ignoreEntNum, const float* eye,
                                 float fovDot, float maxDistSq)
{
    // The cheap geometric test goes first, so a point out of view costs no trace and leaves
    // iTraceCount alone.
    return PointInFovAndRange(self, eye, point, fovDot, maxDistSq) &&
           Actor_SightTrace(self, eye, point, ignoreEntNum);
}

bool Actor_CanSeePointEx(actor_s* self, const float* point, float fovDot, float maxDistSq, int ignoreEntNum)
{
    float eye[3];
    float localAngles[3];
    // On a turret that can target the point, the eye is the one filled in by
    // turret_CanTargetPoint; otherwise it is the actor's own.
    if (!(Actor_IsUsingTurret(self) && turret_CanTargetPoint(self->pTurret, point, eye, localAngles)))
        Actor_GetEyePosition(self, eye);
    return Actor_CanSeePointExInternal(self, point, ignoreEntNum, eye, fovDot, maxDistSq);
}

bool Actor_CanSeeEntityPoint(actor_s* self, const float* point, gentity_s* ent)
{
    return Actor_CanSeePointEx(self, point, self->fovDot, self->fMaxSightDistSqrd, ent->s.number);
}

bool Actor_CanSeeEntity(actor_s* self, gentity_s* ent)
{
    return Actor_CanSeeEntityEx(self, ent, self->fovDot, self->fMaxSightDistSqrd);
}

// Looks at a sentient's eye and may store the result in the cache; for other entities nothing is
// cached. A successful look at another actor also settles whether that actor sees this one.
bool Actor_CanSeeEntityEx(actor_s* self, gentity_s* ent, float fovDot, float maxDistSq)
{
    sentient_s* sentient = ent->sentient;
    bool visible;
    if (sentient)
    {
        sentient_info_t* info = InfoFor(self, sentient);
        float point[3];
        Sentient_GetEyePosition(sentient, point);
        float eye[3];
        float localAngles[3];
        bool eyeSet = false;
        if (self->pTurret)
        {
            if (turret_CanTargetPoint(self->pTurret, point, eye, localAngles) ||
                turret_CanTargetSentient(self->pTurret, sentient, point, eye, localAngles))
            {
                eyeSet = true;
            }
            else
            {
                const float dx = ent->r.currentOrigin[0] - self->ent->r.currentOrigin[0];
                const float dy = ent->r.currentOrigin[1] - self->ent->r.currentOrigin[1];
                // A gunner whose turret cannot aim at the sentient gives up only if it is at least
                // 512 units away horizontally and its position was last known a second or more
                // ago. The cache is not touched on this path.
                if (level.time - info->lastKnownPosTime >= 1000 && dx * dx + dy * dy >= 512.0f * 512.0f)
                    return false;
            }
        }
        if (!eyeSet)
            Actor_GetEyePosition(self, eye);
        // The current target and the favourite enemy are looked for in all directions; the others
        // must be inside the field of view.
        const float lookFov =
            (sentient == Actor_GetTargetSentient(self) || sentient == self->pFavoriteEnemy.sentient())
                ? 0.0f
                : fovDot;
        // The sentient's own maxVisibleDist can shorten the range but not extend it.
        const float range = std::min(maxDistSq, sentient->maxVisibleDist * sentient->maxVisibleDist);
        visible = Actor_CanSeePointExInternal(self, point, ent->s.number, eye, lookFov, range);
        // The cache must hold the answer for the actor's default view. A yes found with a narrower
        // view and shorter range holds for the default too, and so does a no found with a wider
        // one. With a default fovDot of 0.5, a query at 0.8 may store a yes but not a no.
        const bool strictEnough = fovDot >= self->fovDot && maxDistSq <= self->fMaxSightDistSqrd;
        const bool lenientEnough = fovDot <= self->fovDot && maxDistSq >= self->fMaxSightDistSqrd;
        if (visible ? strictEnough : lenientEnough)
            Actor_UpdateVisCache(self, ent, info, visible);
    }
    else
    {
        float point[3];
        // A model without the eye tag is judged by its centroid.
        if (!G_DObjGetWorldTagPos(ent, scr_const.tag_eye, point))
            G_EntityCentroid(ent, point);
        visible = Actor_CanSeePointEx(self, point, fovDot, maxDistSq, ent->s.number);
    }
    if (!visible)
        return false;
    actor_s* other = ent->actor;
    if (other && !self->pTurret && !other->pTurret)
    {
        // The other sees this actor back when this actor's eye lies in its view; no second trace.
        float eye[3];
        float otherEye[3];
        Actor_GetEyePosition(self, eye);
        Actor_GetEyePosition(other, otherEye);
        const float myVisible = self->sentient->maxVisibleDist;
        // Here the roles are swapped: the other actor's range is cut by how far this actor can be
        // seen.
        const float range = std::min(other->fMaxSightDistSqrd, myVisible * myVisible);
        const bool seen = PointInFovAndRange(other, otherEye, eye, other->fovDot, range);
        // Stored whether seen or not, so the other actor can answer from its cache at this level
        // time without tracing.
        Actor_UpdateVisCache(other, self->ent, InfoFor(other, self->sentient), seen);
    }
    return true;
}

// iLastUpdateTime moves on each call, iLastVisTime only on a sighting. The gap between them is
// what the recent-sight checks rely on.
void Actor_UpdateVisCache(actor_s* self, gentity_s* ent, sentient_info_t* info, bool visible)
{
    // Has to be read before the overwrite; the notify below is meant for the change from hidden to
    // visible, not for each look.
    const bool wasVisible = info->VisCache.bVisible;
    info->VisCache.bVisible = visible;
    info->VisCache.iLastUpdateTime = level.time;
    if (!visible)
        return;
    info->VisCache.iLastVisTime = level.time;
    if (!wasVisible)
    {
        if (g_aiEventDump->current.integer == self->ent->s.number)
            Com_Printf(CON_CHANNEL_AI, "%d ^3 visible^7:  entity^5 %d ^7at time^5 %d\n", self->ent->s.number,
                       ent->s.number, level.time);
        if (Actor_GetTargetEntity(self) == ent)
            Scr_Notify(self->ent, scr_const.enemy_visible, 0);
    }
    if (!self->pTurret)
        info->attackTime = 0;
    Actor_UpdateLastKnownPos(self, ent->sentient);
}

// Answers from the cache while the result is at most maxAge old. Updated at 1000 with maxAge 500,
// it is still used at 1500 and looked up anew at 1501. An update time of 0 means never looked, and
// maxAge 0 accepts only a result from the current level time.
bool Actor_CanSeeSentient(actor_s* self, sentient_s* sentient, int maxAge)
{
    const int updated = InfoFor(self, sentient)->VisCache.iLastUpdateTime;
    if (!updated || updated + maxAge < level.time)
        return Actor_CanSeeEntity(self, sentient->ent);
    return InfoFor(self, sentient)->VisCache.bVisible;
}

// A sentient target may be answered by a result up to half a second old; any other target has no
// cache and is looked at on each call.
bool Actor_CanSeeEnemy(actor_s* self)
{
    if (sentient_s* target = Actor_GetTargetSentient(self))
        return Actor_CanSeeSentient(self, target, 500);
    if (gentity_s* target = Actor_GetTargetEntity(self))
        return Actor_CanSeeEntity(self, target);
    return false;
}

// Judges by path nodes instead of the eye: the actor's claimed node against the one nearest to the
// target. Without a claimed node, a sentient target or a nearest node the answer is no.
bool Actor_CanSeeEnemyViaClaimedNode(actor_s* self)
{
    pathnode_t* held = self->sentient->pClaimedNode;
    sentient_s* target = Actor_GetTargetSentient(self);
    if (!held || !target)
        return false;
    pathnode_t* theirs = Sentient_NearestNode(target);
    return theirs && Path_ExpandedNodeVisible(held, theirs);
}

// For a sentient target this does not look again; it asks whether the last sighting is less than
// ten seconds old. Seen at 5000, the enemy counts up to 14999.
bool Actor_CanSeeEnemyExtended(actor_s* self, bool useClaimedNode)
{
    if (sentient_s* target = Actor_GetTargetSentient(self))
    {
        if (useClaimedNode && Actor_CanSeeEnemyViaClaimedNode(self))
            return true;
        const int seen = InfoFor(self, target)->VisCache.iLastVisTime;
        return seen && level.time - seen < RECENT_SIGHT_MS;
    }
    gentity_s* target = Actor_GetTargetEntity(self);
    return target && Actor_CanSeeEntity(self, target);
}

// Goes by the time of the last known position, not of the last sighting. The node check is skipped
// when hadPath is set.
bool Actor_KnowAboutEnemy(actor_s* self, bool hadPath)
{
    sentient_s* target = Actor_GetTargetSentient(self);
    if (!target)
        return false;
    if (!hadPath && Actor_CanSeeEnemyViaClaimedNode(self))
        return true;
    const int known = InfoFor(self, target)->lastKnownPosTime;
    return known && level.time - known < RECENT_SIGHT_MS;
}

// The shot is good if nothing is hit before the target, if the target itself is hit, or if the
// first thing hit is a sentient of another team. Teammates and plain obstacles block it.
bool Actor_CanShootFrom(actor_s* self, const float* target, const float* muzzle)
{
    if (DistanceSq3(target, muzzle) > level.fFogOpaqueDistSqrd)
        return false;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    trace_t trace;
    G_TraceCapsule(&trace, muzzle, zero, zero, target, self->ent->s.number, AI_SHOOT_CONTENTS, nullptr, 0);
    const int hitNum = Trace_GetEntityHitId(&trace);
    if (hitNum == ENTITYNUM_NONE)
        return true;
    gentity_s* hit = &g_entities[hitNum];
    if (hit == Actor_GetTargetEntity(self))
        return true;
    return hit->sentient && hit->sentient->eTeam != self->sentient->eTeam;
}

bool Actor_CanShootEnemy(actor_s* self)
{
    float muzzle[3];
    // Without a muzzle position there is nothing to trace from, so the actor cannot shoot.
    if (!Actor_GetMuzzleInfo(self, muzzle, nullptr))
        return false;
    float target[3];
    Actor_GetTargetLookPosition(self, target);
    return Actor_CanShootFrom(self, target, muzzle);
}

// Refreshes the enemy sentients' cache entries a little per think: the stalest and nearest come
// first, and the first real trace ends the round.
void Actor_UpdateSight(actor_s* self)
{
    const team_t enemyTeam = Sentient_EnemyTeam(self->sentient->eTeam);
    if (enemyTeam == TEAM_FREE)
        return;
    SightSortEntry entries[MAX_SENTIENTS];
    int count = 0;
    const int t = level.time;
    for (sentient_s* e = Sentient_FirstSentient(1 << enemyTeam); e;
         e = Sentient_NextSentient(e, 1 << enemyTeam))
    {
        const float distSq = DistanceSq3(e->ent->r.currentOrigin, self->ent->r.currentOrigin);
        // Distance is the divisor below, so a sentient on the very same spot is left out.
        if (distSq == 0.0f)
            continue;
        // The first 100 ms of age count as fresh. An entry 600 ms old at 500 units gets 500 / 500
        // = 1; one 300 ms old at 100 units gets 200 / 100 = 2 and goes first.
        const int age = std::max(t - InfoFor(self, e)->VisCache.iLastUpdateTime - 100, 0);
        entries[count++] = {e, static_cast<float>(age) / std::sqrt(distSq)};
    }
    // An insertion sort: stable, so that equal priorities keep the sentients' order, and it needs no
    // buffer from the heap inside the frame (there are at most 33 entries).
    for (int i = 1; i < count; ++i)
    {
        const SightSortEntry moved = entries[i];
        int j = i;
        for (; j > 0 && entries[j - 1].priority < moved.priority; --j)
            entries[j] = entries[j - 1];
        entries[j] = moved;
    }
    const int traces = self->iTraceCount;
    for (int i = 0; i < count; ++i)
    {
        // With maxAge 0, entries already updated at this level time cost nothing, and those out of
        // range or view fail before the trace. The loop passes over both until one look raises
        // iTraceCount.
        Actor_CanSeeSentient(self, entries[i].sentient, 0);
        if (self->iTraceCount != traces)
            break;
    }
}

// Time, position and node are written together so that they describe the same moment. The node is
// the one the sentient already holds; none is searched for here.
void Actor_UpdateLastKnownPos(actor_s* self, sentient_s* sentient)
{
    sentient_info_t* info = InfoFor(self, sentient);
    info->lastKnownPosTime = level.time;
    Sentient_GetOrigin(sentient, info->vLastKnownPos);
    info->pLastKnownNode = sentient->pNearestNode;
}

void Actor_UpdateLastEnemySightPos(actor_s* self)
{
    sentient_s* target = Actor_GetTargetSentient(self);
    if (!target)
        return;
    const vis_cache_t& cache = InfoFor(self, target)->VisCache;
    // Only a sighting from this very level time counts. Once the enemy is hidden, the stored
    // position stays where it was last seen.
    if (!cache.bVisible || cache.iLastVisTime != level.time)
        return;
    self->lastEnemySightPosValid = true;
    Sentient_GetEyePosition(target, self->lastEnemySightPos);
}

void Actor_UpdateEyeInformation(actor_s* self)
{
    ActorCachedInfo& eye = self->eyeInfo;
    // The tag is fetched once per level time; later calls keep the first result.
    if (eye.time == level.time)
        return;
    eye.time = level.time;
    gentity_s* ent = self->ent;
    if (const DObjAnimMat* mat = G_DObjGetLocalTagMatrix(ent, scr_const.tag_eye))
    {
        eye.mat = *mat;
        // Marks the world position as out of date, so the next Actor_TransformCachedEyeInfo
        // recomputes it even at this same level time.
        eye.transformTime = level.time - 1;
        return;
    }
    Com_Printf(CON_CHANNEL_AI, "Actor_UpdateEyeInformation: Actor dobj doesn't have TAG_EYE.(%s)\n",
               ent->model ? SL_ConvertToString(G_ModelName(ent->model), SCRIPTINSTANCE_SERVER) : "nodobj");
    // The all-zero matrix tells Actor_TransformCachedEyeInfo that there is no tag, so it leaves
    // the position and direction set below as they are.
    std::memset(&eye.mat, 0, sizeof(eye.mat));
    eye.pos[0] = ent->r.currentOrigin[0];
    eye.pos[1] = ent->r.currentOrigin[1];
    eye.pos[2] = ent->r.currentOrigin[2] + 64.0f;
    for (int i = 0; i < 3; ++i)
        eye.dir[i] = self->vLookForward[i];
}

// Turns the cached local tag into a world eye position and direction on first use at each level
// time. The getters call it, so the work is skipped when nobody asks. It relies on the matrix
// stored by Actor_UpdateEyeInformation.
void Actor_TransformCachedEyeInfo(actor_s* self)
{
    ActorCachedInfo& eye = self->eyeInfo;
    if (eye.transformTime == level.time)
        return;
    eye.transformTime = level.time;
    static const DObjAnimMat zeroMat = {};
    if (!std::memcmp(&eye.mat, &zeroMat, sizeof(zeroMat)))
        return;
    const gentity_s* ent = self->ent;
    float axis[3][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    const float* q = eye.mat.quat;
    // Scales the quaternion products. With w = 2 and quat (0, 0, 0.7071, 0.7071), zz and wz are
    // both about 1 and the row becomes (0, 1, 0), a quarter turn to the left.
    const float w = eye.mat.transWeight;
    // Only the first row of the tag's rotation is needed: the eye looks along it.
    const float yy = w * q[1] * q[1], zz = w * q[2] * q[2];
    const float xy = w * q[0] * q[1], xz = w * q[0] * q[2];
    const float wy = w * q[3] * q[1], wz = w * q[3] * q[2];
    const float row0[3] = {1.0f - (yy + zz), xy + wz, xz - wy};
    const float* tr = eye.mat.trans;
    for (int i = 0; i < 3; ++i)
    {
        // The tag's offset is relative to the entity, so it is turned by the entity's axes before
        // the origin is added.
        eye.pos[i] = ent->r.currentOrigin[i] + tr[0] * axis[0][i] + tr[1] * axis[1][i] + tr[2] * axis[2][i];
        eye.dir[i] = row0[0] * axis[0][i] + row0[1] * axis[1][i] + row0[2] * axis[2][i];
    }
    // The look direction keeps only its heading; it is normalized again because dropping the
    // height shortens it.
    eye.dir[2] = 0.0f;
    Vec2Normalize(eye.dir);
}

void Actor_GetEyePosition(actor_s* self, float* eyePos)
{
    Actor_TransformCachedEyeInfo(self);
    for (int i = 0; i < 3; ++i)
        eyePos[i] = self->eyeInfo.pos[i];
}

void Actor_GetEyeDirection(actor_s* self, float* dir)
{
    Actor_TransformCachedEyeInfo(self);
    for (int i = 0; i < 3; ++i)
        dir[i] = self->eyeInfo.dir[i];
}

void Actor_GetDebugEyePosition(actor_s* self, float* pos)
{
    Actor_TransformCachedEyeInfo(self);
    const gentity_s* ent = self->ent;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        const float v = self->eyeInfo.pos[i];
        // The eye may stick out of the entity's bounds by up to 32 units on each axis. Beyond that
        // a fixed point 56 above the origin is reported instead.
        inside = inside && v >= ent->r.absmin[i] - 32.0f && v <= ent->r.absmax[i] + 32.0f;
    }
    if (inside)
    {
        for (int i = 0; i < 3; ++i)
            pos[i] = self->eyeInfo.pos[i];
        return;
    }
    pos[0] = ent->r.currentOrigin[0];
    pos[1] = ent->r.currentOrigin[1];
    pos[2] = ent->r.currentOrigin[2] + 56.0f;
}

void Actor_GetEyeOffset(actor_s* self, float* offset)
{
    offset[0] = 0.0f;
    offset[1] = 0.0f;
    offset[2] = 64.0f;
}

// Returns false and writes nothing when the model has no tag_flash. The position is required, but
// forward may be null.
bool Actor_GetMuzzleInfo(actor_s* self, float* pos, float* forward)
{
    ActorCachedInfo& muzzle = self->muzzleInfo;
    if (muzzle.time != level.time)
    {
        float tagMat[4][3];
        if (!G_DObjGetWorldTagMatrix(self->ent, scr_const.tag_flash, tagMat))
            return false;
        // Set only after the tag was found, so a failed lookup is tried again on the next call
        // instead of serving an old muzzle.
        muzzle.time = level.time;
        for (int i = 0; i < 3; ++i)
        {
            // Row 3 of the tag matrix is its position and row 0 its forward axis.
            muzzle.pos[i] = tagMat[3][i];
            muzzle.dir[i] = tagMat[0][i];
        }
    }
    for (int i = 0; i < 3; ++i)
        pos[i] = muzzle.pos[i];
    if (forward)
    {
        for (int i = 0; i < 3; ++i)
            forward[i] = muzzle.dir[i];
    }
    return true;
}
