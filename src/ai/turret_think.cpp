// The turret's think: cooling, the loop sound and, by mode, what the gun aims at; for an AI user also
// when it should get off the gun to face an enemy the gun cannot answer.
#include "ai/ai_turret.h"

#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/actor_turret.h"
#include "ai/ai_sentient.h"
#include "ai/ai_threat.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "core/q_angles.h"
#include "game/g_link.h"
#include "game/g_local.h"

namespace
{
// Each think first reschedules itself, cools the gun and updates its sound, then hands over to one
// of three aiming routines according to the mode flags and whether an actor is really using the
// gun. The routines that take an actor return false when it should get off, and turret_think alone
// acts on that. Targets, the pending reason to leave and the search position persist in
// TurretInfo, while what the actor knows of each sentient lives in its own sentientInfo, so a
// decision can spread over several thinks.
constexpr int kThinkMs = 50;
constexpr int kTargetHoldMs = 4000;
constexpr int kAttackHoldMs = 2000;
constexpr int kSettleBeforeLeaveMs = 1000;
// These limits are squared so that distances can be compared without a root: 65536 is 256 units
// and 4096 is 64 units.
constexpr float kCloseSq = 65536.0f;
constexpr float kSameSpotSq = 4096.0f;
constexpr float kSuppressHeight = 32.0f;

float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

bool OriginErrorZero(const TurretInfo* info)
{
    return info->originError[0] == 0.0f && info->originError[1] == 0.0f && info->originError[2] == 0.0f;
}

// The index is the sentient's position in g_sentients, so the pointer must be non-null and point
// into that array. The reference is to the actor's live record, and writes through it last.
sentient_info_t& Knowledge(actor_s* actor, const sentient_s* sentient)
{
    return actor->sentientInfo[sentient - g_sentients];
}

// Whether the enemy lies in the turret's forward cone.
bool InFront(const gentity_s* turret, const float* enemyOrigin)
{
    // The difference includes height, so an enemy far above or below can fall outside the cone
    // even when straight ahead in yaw.
    const float d[3] = {enemyOrigin[0] - turret->r.currentOrigin[0],
                        enemyOrigin[1] - turret->r.currentOrigin[1],
                        enemyOrigin[2] - turret->r.currentOrigin[2]};
    float dir[3];
    Vec3NormalizeTo(d, dir);
    float forward[3];
    AngleVectors(turret->r.currentAngles, forward, nullptr, nullptr);
    return dir[0] * forward[0] + dir[1] * forward[1] + dir[2] * forward[2] >=
           turret->pTurretInfo->forwardAngleDot;
}

bool EyeLineClear(actor_s* actor, sentient_s* other)
{
    float from[3];
    float to[3];
    Sentient_GetEyePosition(actor->sentient, from);
    Sentient_GetEyePosition(other, to);
    // Both entities are excluded from the trace, or their own bodies would count as obstacles. The
    // trace answers whether the line is blocked, hence the negation.
    return !turret_SightTrace(from, to, actor->ent->s.number, other->ent->s.number);
}

void CommonThink(gentity_s* turret)
{
    turret->nextthink = level.time + kThinkMs;
    turret->s.lerp.u.turret.gunAngles[2] = 0.0f;
    // A turret attached to a parent is placed again on each think so that it follows the parent.
    if (turret->tagInfo)
        G_GeneralLink(turret);
}
} // namespace

void turret_think_init(gentity_s* turret)
{
    turret->handler = EH_TURRET;
    CommonThink(turret);
    // Only a dropPitch of exactly -90 asks for the default to be restored; other values are kept.
    if (turret->pTurretInfo->dropPitch == -90.0f)
        turret_RestoreDefaultDropPitch(turret);
}

void turret_think(gentity_s* turret)
{
    TurretInfo* info = turret->pTurretInfo;
    CommonThink(turret);
    // Without an owner the reserved entity slot stands in, so the client and actor reads below
    // need no null test on user.
    gentity_s* user = turret->r.ownerNum.isDefined() ? turret->r.ownerNum.ent() : &g_entities[ENTITYNUM_NONE];

    const WeaponDef* weapDef = BG_GetWeaponDef(turret->s.weapon);
    if (weapDef->overheatWeapon)
    {
        const bool playerFiring = user->client && (turret->s.lerp.eFlags & 0x40);
        if (!playerFiring || weapDef->coolWhileFiring)
        {
            // Cooling is scaled by elapsed time: a rate of 10 over a 50 ms frame removes 0.5.
            info->heatVal -=
                weapDef->cooldownRate * static_cast<float>(level.time - level.previousTime) / 1000.0f;
            if (info->heatVal < 0.0f)
                info->heatVal = 0.0f;
        }
        // Overheating ends only once heat has fallen to the weapon's end value, not as soon as it
        // starts to drop, which prevents rapid switching at the limit.
        if (info->heatVal <= weapDef->overheatEndVal)
            info->overheating = false;
    }
    turret_UpdateSound(turret);

    if ((info->flags & TURRET_FLAG_AUTO) && !(info->flags & TURRET_FLAG_AI))
    {
        turret_think_auto_nonai(turret);
        return;
    }
    actor_s* actor = user->actor;
    // An owner that is not in the turret state counts as no actor, so it neither aims the gun nor
    // is told to leave it.
    if (actor && actor->eState[0] != AIS_TURRET)
        actor = nullptr;
    if (actor && (info->flags & TURRET_FLAG_AUTO))
    {
        if (!turret_think_auto(turret, actor))
            Actor_StopUseTurret(actor);
        return;
    }
    // A gun meant for AI goes back to rest while no actor is working it.
    if (!actor && (info->flags & TURRET_FLAG_AI))
    {
        turret_ReturnToDefaultPos(turret, 0);
        return;
    }
    if (!turret_think_manual(turret, actor) && actor)
        Actor_StopUseTurret(actor);
}

// Each call tests at most one new candidate, with prevSentTarget as the place in the list, so the
// cost of visibility tests is spread over thinks. At the end of the list the place is reset and
// the next call starts over.
sentient_s* turret_findBestTarget(gentity_s* turret)
{
    TurretInfo* info = turret->pTurretInfo;
    sentient_s* cur = nullptr;
    gentity_s* target = info->target.ent();
    if ((info->flags & TURRET_FLAG_TARGET_VALID) && target && target->sentient)
    {
        // A valid target is kept without a new visibility test for 4 seconds: one taken at 10000
        // is returned unchallenged until 14000.
        if (level.time <= info->targetTime + kTargetHoldMs)
            return target->sentient;
        cur = target->sentient;
    }
    float curDistSq = 0.0f;
    if (cur && (cur->bIgnoreMe || !turret_isTargetVisible(turret, cur->ent, &curDistSq)))
        cur = nullptr;

    const int mask = 1 << Sentient_EnemyTeam(info->eTeam);
    sentient_s* next = info->prevSentTarget == -1
                           ? Sentient_FirstSentient(mask)
                           : Sentient_NextSentient(&g_sentients[info->prevSentTarget], mask);
    if (!next)
    {
        info->prevSentTarget = -1;
        return cur;
    }
    info->prevSentTarget = static_cast<int>(next - g_sentients);
    float distSq = 0.0f;
    if (next->bIgnoreMe || !turret_isTargetVisible(turret, next->ent, &distSq))
        return cur;
    if (!cur)
        return next;
    // On equal distance the current target wins, so the gun does not flip between two enemies.
    return distSq < curDistSq ? next : cur;
}

void turret_think_auto_nonai(gentity_s* turret)
{
    TurretInfo* info = turret->pTurretInfo;
    sentient_s* best = turret_findBestTarget(turret);
    gentity_s* manual = info->manualTarget.ent();
    if (best)
    {
        if (turret_aimat_Sentient(turret, best, 1, info->convergenceTime[1]))
            return;
        // Aiming at this entity has just failed, so it is not tried a second time as the manual
        // target.
        if (manual == best->ent)
            manual = nullptr;
    }
    if (manual)
    {
        if (!manual->sentient)
        {
            if (turret_aimat_Ent(turret, manual, 1))
                return;
        }
        else if (turret_isTargetVisible(turret, manual, nullptr) &&
                 turret_aimat_Sentient(turret, manual->sentient, 1, info->convergenceTime[1]))
            return;
    }
    turret_ClearTargetEnt(turret);
    turret_ReturnToDefaultPos(turret, 1);
}

// False is returned at one point only, when the enemy held in detachSentient cannot be answered
// from the gun; all other paths keep the actor on it, even with nothing to aim at.
bool turret_think_auto(gentity_s* turret, actor_s* actor)
{
    TurretInfo* info = turret->pTurretInfo;
    if (!(info->flags & TURRET_FLAG_USER_SETTLED) || !OriginErrorZero(info))
    {
        turret_ReturnToDefaultPos(turret, 0);
        return true;
    }
    sentient_s* enemy = Actor_GetTargetSentient(actor);
    sentient_s* detach = info->detachSentient.sentient();
    // Once the user has been attacked, the sentient held for leaving takes precedence over the
    // actor's own choice of enemy.
    if ((info->flags & TURRET_FLAG_USER_ATTACKED) && detach)
        enemy = detach;
    gentity_s* manual = info->manualTarget.ent();
    sentient_info_t* known = nullptr;

    if (!enemy)
    {
        if (detach && Knowledge(actor, detach).attackTime <= level.time)
            info->detachSentient.setSentient(nullptr);
        Actor_CanAttackAll(actor);
    }
    else
    {
        known = &Knowledge(actor, enemy);
        // The hold is set 2 seconds ahead before aiming is tried, and success resets it to zero.
        // It therefore keeps running only for an enemy the gun could not answer.
        known->attackTime = level.time + kAttackHoldMs;
        float enemyOrigin[3];
        Sentient_GetOrigin(enemy, enemyOrigin);
        const float distSq = DistSq(turret->r.currentOrigin, enemyOrigin);
        if (enemy->bIgnoreMe || distSq >= info->maxRangeSquared)
            known = nullptr;
        else
        {
            if (known->VisCache.bVisible && turret_aimat_Sentient(turret, enemy, 1, info->convergenceTime[1]))
            {
                info->flags &= ~TURRET_FLAG_USER_ATTACKED;
                known->attackTime = 0;
                return true;
            }
            // Leaving is not considered in the actor's first second in its current state, nor when
            // goals are ignored.
            if (level.time - actor->iStateTime >= kSettleBeforeLeaveMs &&
                !(info->flags & TURRET_FLAG_IGNORE_GOALS))
            {
                const bool inFront = InFront(turret, enemyOrigin);
                bool chose = false;
                detach = info->detachSentient.sentient();
                // An earlier choice is left in place while it is this same enemy or its hold still
                // runs.
                if (!(detach && (detach == enemy || Knowledge(actor, detach).attackTime > level.time)))
                {
                    // An enemy becomes a reason to leave only if its position is recent, it is
                    // still within 64 units of that position, and the eyes have a clear line. It
                    // must also be visible or outside the cone.
                    if ((known->VisCache.bVisible || !inFront) &&
                        level.time - known->lastKnownPosTime < info->suppressTime &&
                        Dist2DSq(enemyOrigin, known->vLastKnownPos) < kSameSpotSq &&
                        EyeLineClear(actor, enemy))
                    {
                        info->detachSentient.setSentient(enemy);
                        if (distSq < kCloseSq)
                            known->attackTime = 0;
                        // Choosing and leaving do not happen in the same think: this skips the
                        // block below, which gets its turn on a later pass.
                        chose = true;
                    }
                }
                detach = info->detachSentient.sentient();
                if (!chose && detach)
                {
                    const sentient_info_t& dk = Knowledge(actor, detach);
                    float detachOrigin[3];
                    Sentient_GetOrigin(detach, detachOrigin);
                    // The reason to leave lapses when the knowledge is too old, the enemy has
                    // moved on or the line is blocked.
                    if (level.time - dk.lastKnownPosTime >= info->suppressTime ||
                        Dist2DSq(detachOrigin, dk.vLastKnownPos) >= kSameSpotSq ||
                        !EyeLineClear(actor, detach))
                        info->detachSentient.setSentient(nullptr);
                    else if (detach == enemy)
                    {
                        // For an enemy in front that has not attacked the user, the gun is first
                        // brought back to rest, and the actor stays until that reports completion.
                        if (!(info->flags & TURRET_FLAG_USER_ATTACKED) && inFront &&
                            !turret_ReturnToDefaultPos(turret, 1))
                        {
                            if (distSq < kCloseSq)
                                known->attackTime = 0;
                            return true;
                        }
                        known->attackTime = 0;
                        return false;
                    }
                }
            }
        }
        if (manual == enemy->ent)
            manual = nullptr;
    }

    // Suppression of a lost target at its last known position.
    gentity_s* target = info->target.ent();
    if (target && target->sentient)
    {
        sentient_s* lost = target->sentient;
        // From here known describes the lost target instead of the enemy, and the visibility test
        // near the end uses it.
        known = &Knowledge(actor, lost);
        if (lost->bIgnoreMe || level.time - known->lastKnownPosTime >= info->suppressTime)
            known->lastKnownPosTime = 0;
        else
        {
            // A target that is still valid keeps the height last aimed at. Otherwise the point is
            // 32 units above the last known position, so a z of 100 becomes 132.
            const float point[3] = {known->vLastKnownPos[0], known->vLastKnownPos[1],
                                    (info->flags & TURRET_FLAG_TARGET_VALID)
                                        ? info->targetPos[2]
                                        : known->vLastKnownPos[2] + kSuppressHeight};
            float desired[2];
            if (turret_aimat_vector(turret, point, 1, desired))
            {
                turret_UpdateTargetAngles(turret, desired, 1);
                known->attackTime = 0;
                if (info->detachSentient.sentient() == lost)
                    info->detachSentient.setSentient(nullptr);
                return true;
            }
        }
    }
    else if (known)
        known->lastKnownPosTime = 0;

    if (manual && DistSq(turret->r.currentOrigin, manual->r.currentOrigin) < info->maxRangeSquared)
    {
        if (!manual->sentient)
        {
            if (turret_aimat_Ent(turret, manual, 1))
                return true;
        }
        else if (Knowledge(actor, manual->sentient).VisCache.bVisible &&
                 turret_aimat_Sentient(turret, manual->sentient, 1, info->convergenceTime[1]))
            return true;
    }
    // The target is dropped only if the last record consulted is absent or not visible; the gun
    // returns to rest either way.
    if (!known || !known->VisCache.bVisible)
        turret_ClearTargetEnt(turret);
    turret_ReturnToDefaultPos(turret, 1);
    return true;
}

bool turret_think_manual(gentity_s* turret, actor_s* actor)
{
    TurretInfo* info = turret->pTurretInfo;
    if (actor)
    {
        if (!(info->flags & TURRET_FLAG_USER_SETTLED) || !OriginErrorZero(info))
        {
            turret_ReturnToDefaultPos(turret, 0);
            return true;
        }
        // A pending reason to leave is worked out by the automatic routine, even in manual mode.
        if (info->detachSentient.isDefined())
            return turret_think_auto(turret, actor);
        sentient_s* enemy = Actor_GetTargetSentient(actor);
        if (enemy)
        {
            float enemyOrigin[3];
            Sentient_GetOrigin(enemy, enemyOrigin);
            // An enemy within the gun's range and less than 256 units from the actor overrides
            // manual control. Both tests are needed, as the gun and its user are measured
            // separately.
            if (DistSq(turret->r.currentOrigin, enemyOrigin) < info->maxRangeSquared &&
                DistSq(actor->ent->r.currentOrigin, enemyOrigin) < kCloseSq)
                return turret_think_auto(turret, actor);
        }
        info->flags &= ~TURRET_FLAG_USER_ATTACKED;
        if (!enemy)
            Actor_CanAttackAll(actor);
        else
            Knowledge(actor, enemy).attackTime = level.time + kAttackHoldMs;
    }
    const int bShoot = (info->flags & TURRET_FLAG_SCRIPT_FIRE) != 0;
    gentity_s* manual = info->manualTarget.ent();
    if (manual && DistSq(turret->r.currentOrigin, manual->r.currentOrigin) < info->maxRangeSquared)
    {
        if (!manual->sentient)
        {
            turret_aimat_Ent(turret, manual, bShoot);
            return true;
        }
        if (turret_aimat_Sentient(turret, manual->sentient, bShoot, 0))
            return true;
    }
    // With an actor on the gun, an unreachable manual target is kept while the gun returns to
    // rest, so it can be tried again; otherwise the target entity is cleared and the gun stays
    // where it points.
    if (actor && manual)
    {
        turret_ReturnToDefaultPos(turret, 1);
        return true;
    }
    turret_ClearTargetEnt(turret);
    return true;
}
