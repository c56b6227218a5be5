// The gun itself: whether a point or a sentient lies within the arcs, whether a target may be shot at
// all, how the gun turns towards it, the first bursts that miss to one side, the firing states, the shot,
// the player's trigger, heat and the firing loop sound.
#include "ai/ai_turret.h"

#include "ai/actor_local.h"
#include "ai/actor_shoot.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "client/client.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_bullet.h"
#include "game/g_client.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"
#include "game/g_sound_wait.h"
#include "game/g_weapon.h"
#include "game/g_weapon_launch.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"
#include "server/sv_local.h"
#include "vehicle/veh_link.h"

#include <cfloat>
#include <cmath>

namespace
{
// Turns a chosen target into gun angles, a firing state and shots. The aim functions set the
// target, test it against the arcs, record the position and state through
// turret_aimat_vector_internal, and then turn the gun one step with turret_UpdateTargetAngles. The
// time at which the target was set drives the fire delay, the sideways miss and the slowed
// turning, so setting the same target again must not restart it. Shots by players and by others
// meet in turret_shoot_internal and Fire_Lead, which take the direction from the player's view or
// from the gun. Each shot also renews the timer that turret_UpdateSound counts down for the loop
// sound.
constexpr float kTurnFrameSeconds = 0.066f;
// Degrees per second; with the turn frame above, an unmanned gun moves at most 13.2 degrees a
// call.
constexpr float kUnmannedTurnSpeed = 200.0f;
constexpr float kPitchSnapSpeed = 360.0f;
// An idle gun starts firing this long after its target was set, or sooner once both axes are
// within kFireEarlyError degrees of the aim.
constexpr int kFireDelayMs = 250;
constexpr float kFireEarlyError = 5.0f;
// Equal to the 33 + 30 units the later miss distance starts from, so the aim does not jump after
// the first call.
constexpr float kFirstMiss = 63.0f;
constexpr float kFxBlocked = 0.2f;
// As a cosine this is about 18 degrees, the furthest a shot may be bent away from the gun's own
// direction.
constexpr float kReplaceDirDot = 0.95f;
constexpr float kOverheated = 100.0f;

const WeaponDef* TurretWeapon(const gentity_s* turret)
{
    return BG_GetWeaponDef(turret->s.weapon);
}

gentity_s* TurretUser(const gentity_s* turret)
{
    // Gives the ENTITYNUM_NONE entity when there is no owner, which Fire_Lead recognises and
    // replaces with the turret itself.
    return turret->r.ownerNum.isDefined() ? turret->r.ownerNum.ent() : &g_entities[ENTITYNUM_NONE];
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot(d, d);
}

// The unit direction from a to b; zero when they meet.
void UnitDir(const float* a, const float* b, float* out)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    Vec3NormalizeTo(d, out);
}

// The local pitch and yaw of the direction from the muzzle to the point.
void LocalAngles(const gentity_s* turret, const float* muzzle, const float* point, float* local)
{
    const float d[3] = {point[0] - muzzle[0], point[1] - muzzle[1], point[2] - muzzle[2]};
    float angles[3];
    vectosignedangles(d, angles);
    // Both angles are relative to the turret's base and wrapped: a world yaw of 170 on a turret
    // facing -170 is 340, which becomes -20.
    local[0] = turret_AngleNormalize180(angles[0] - turret->r.currentAngles[0]);
    local[1] = turret_AngleNormalize180(angles[1] - turret->r.currentAngles[1]);
}

bool InArc(const TurretInfo* info, int axis, float angle)
{
    // Both limits belong to the arc, as they do in PitchSide.
    return angle <= info->arcmax[axis] && angle >= info->arcmin[axis];
}

// -1 when the local pitch leaves the arc upwards (below arcmin), +1 downwards (above arcmax), 0 inside.
int PitchSide(const TurretInfo* info, float pitch)
{
    if (pitch > info->arcmax[0])
        return 1;
    if (pitch < info->arcmin[0])
        return -1;
    return 0;
}

// Makes no arc test of its own, so the angles passed in must come from a successful
// turret_CanTargetSentient.
void AimStraight(gentity_s* turret, const float* target, int bShoot, float* desired, const float* local)
{
    desired[0] = local[0];
    desired[1] = local[1];
    turret_aimat_vector_internal(turret, target, bShoot, desired);
}
} // namespace

float turret_AngleNormalize180(float angle)
{
    // The result lies from -180 up to but not including 180: 190 gives -170, and 180 itself gives
    // -180.
    return angle - 360.0f * floorf(angle / 360.0f + 0.5f);
}

// ---- targeting -----------------------------------------------------------------------------------------

bool turret_CanTargetPoint(gentity_s* turret, const float* point, float* muzzle, float* localAngles)
{
    if (!G_DObjGetWorldTagPos(turret, scr_const.tag_flash, muzzle))
        return false;
    const TurretInfo* info = turret->pTurretInfo;
    float local[2];
    LocalAngles(turret, muzzle, point, local);
    if (!InArc(info, 0, local[0]) || !InArc(info, 1, local[1]))
        return false;
    // The angles are written only on success, whereas the muzzle is filled in even when the point
    // lies outside the arcs.
    localAngles[0] = local[0];
    localAngles[1] = local[1];
    return true;
}

// Picks the part of the sentient to aim at, feet or eye, by which of them the pitch arc allows. On
// success it gives the point, the muzzle and the local angles together.
bool turret_CanTargetSentient(gentity_s* turret, sentient_s* sentient, float* targetPosition, float* muzzle,
                              float* localAngles)
{
    const TurretInfo* info = turret->pTurretInfo;
    float eye[3];
    Sentient_GetEyePosition(sentient, eye);
    if (!G_DObjGetWorldTagPos(turret, scr_const.tag_flash, muzzle))
        return false;
    float eyeLocal[2];
    LocalAngles(turret, muzzle, eye, eyeLocal);
    // The yaw is judged by the eye alone; what follows concerns only the pitch.
    if (!InArc(info, 1, eyeLocal[1]))
        return false;
    float feet[3];
    Sentient_GetOrigin(sentient, feet);
    // Two units above the origin, so the aim point is not on the ground itself.
    feet[2] += 2.0f;
    float feetLocal[2];
    LocalAngles(turret, muzzle, feet, feetLocal);

    // Converged guns try the eye first, converging ones the feet.
    const bool eyeFirst = info->state == TURRET_STATE_FIRING_HEAD;
    const float* first = eyeFirst ? eye : feet;
    const float* firstLocal = eyeFirst ? eyeLocal : feetLocal;
    const float* second = eyeFirst ? feet : eye;
    const float* secondLocal = eyeFirst ? feetLocal : eyeLocal;
    const float* chosen = nullptr;
    const float* chosenLocal = nullptr;
    const int firstSide = PitchSide(info, firstLocal[0]);
    if (!firstSide)
    {
        chosen = first;
        chosenLocal = firstLocal;
    }
    else
    {
        // Two points out on the same side leave nothing between them within the arc, so the target
        // is refused. On opposite sides the arc lies between them: with limits of -10 and 10, feet
        // at 25 and an eye at -15 still allow a shot.
        const int secondSide = PitchSide(info, secondLocal[0]);
        if (!secondSide)
        {
            chosen = second;
            chosenLocal = secondLocal;
        }
        else if (secondSide == firstSide)
            return false;
        else
        {
            // The target spans the whole pitch arc: level with the muzzle.
            targetPosition[0] = eye[0];
            targetPosition[1] = eye[1];
            targetPosition[2] = muzzle[2];
            // Pitch 0 is within the arc because G_SpawnTurret keeps arcmin at or below 0 and
            // arcmax at or above it.
            localAngles[0] = 0.0f;
            localAngles[1] = eyeLocal[1];
            return true;
        }
    }
    for (int i = 0; i < 3; ++i)
        targetPosition[i] = chosen[i];
    localAngles[0] = chosenLocal[0];
    localAngles[1] = chosenLocal[1];
    return true;
}

// Nonzero means blocked, which is a refusal for turret_isTargetVisible but a reason to man the gun
// for turret_canuse_auto.
int turret_SightTrace(const float* start, const float* end, int passEnt1, int passEnt2)
{
    int hit = 0;
    SV_SightTracePoint(&hit, start, end, passEnt1, passEnt2, 0x801803, nullptr, 0);
    // Effects such as smoke are asked about only when nothing solid is in the way; visibility
    // under 0.2 counts as blocked.
    if (!hit && SV_FX_GetVisibility(start, end) < kFxBlocked)
        hit = 1;
    return hit;
}

// Keeps the gun from firing close past a player on its own team, by comparing the angle between
// player and target, seen from the muzzle, with one that grows as the player gets nearer.
bool turret_isTargetTooCloseToPlayer(const float* muzzle, const gentity_s* turret, const gentity_s* target)
{
    const TurretInfo* info = turret->pTurretInfo;
    for (int i = 0; i < cl_maxLocalClients; ++i)
    {
        const gentity_s* player = G_GetPlayer(i);
        // Empty player slots, players without a sentient and players of another team do not hold
        // the gun back.
        if (!player || !player->sentient || player->sentient->eTeam != info->eTeam)
            continue;
        float playerCentre[3];
        float targetCentre[3];
        for (int k = 0; k < 3; ++k)
        {
            playerCentre[k] = player->r.currentOrigin[k] + (player->r.mins[k] + player->r.maxs[k]) * 0.5f;
            targetCentre[k] = target->r.currentOrigin[k] + (target->r.mins[k] + target->r.maxs[k]) * 0.5f;
        }
        const float d = sqrtf(DistSq(playerCentre, muzzle));
        // With the muzzle at the player's centre there is no direction to compare and the division
        // below would be by zero, so this counts as too close.
        if (d < 0.00001f)
            return true;
        float toPlayer[3];
        float toTarget[3];
        UnitDir(muzzle, playerCentre, toPlayer);
        UnitDir(muzzle, targetCentre, toTarget);
        float cosine = Dot(toPlayer, toTarget);
        // Rounding can push the dot product just past 1, for which acosf returns NaN; the
        // comparison below would then be false and the player ignored.
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        const float angle = acosf(cosine);
        const float heights =
            (player->r.maxs[2] - player->r.mins[2]) + (target->r.maxs[2] - target->r.mins[2]);
        // Half the summed heights over the distance gives the angle. With a scale of 1 and heights
        // adding up to 144, a player 144 units away needs about 27 degrees of clearance, and one
        // 720 units away about 6.
        const float safe = atanf(turretPlayerAvoidScale->current.value * heights * 0.5f / d);
        if (angle <= safe)
            return true;
    }
    return false;
}

bool turret_isTargetVisible(gentity_s* turret, gentity_s* target, float* distSqr)
{
    const TurretInfo* info = turret->pTurretInfo;
    if (target->client && G_IsPlayerDrivingVehicle(target))
        return false;
    const float dist2 = DistSq(turret->r.currentOrigin, target->r.currentOrigin);
    // Range is measured from the turret's origin, not the muzzle, and a target exactly at the
    // maximum is already out.
    if (dist2 >= info->maxRangeSquared)
        return false;
    float muzzle[3];
    float end[3];
    float local[2];
    if (target->sentient)
    {
        float point[3];
        if (!turret_CanTargetSentient(turret, target->sentient, point, muzzle, local))
            return false;
        // The sight line runs to the eye even when the arcs only allowed the feet as aim point.
        Sentient_GetEyePosition(target->sentient, end);
    }
    else
    {
        if (!turret_CanTargetPoint(turret, target->r.currentOrigin, muzzle, local))
            return false;
        for (int i = 0; i < 3; ++i)
            end[i] = target->r.currentOrigin[i];
    }
    if (turret_isTargetTooCloseToPlayer(muzzle, turret, target))
        return false;
    if (turret_SightTrace(muzzle, end, turret->s.number, target->s.number))
        return false;
    // Written only for a visible target, so after a false result the caller's value is unchanged;
    // null is accepted.
    if (distSqr)
        *distSqr = dist2;
    return true;
}

// ---- aiming --------------------------------------------------------------------------------------------

void turret_SetTargetEnt(gentity_s* turret, gentity_s* ent)
{
    TurretInfo* info = turret->pTurretInfo;
    // The aim functions pass the target again on each call. Leaving early keeps the convergence
    // clock and the chosen miss side; without this the gun would never converge.
    if (info->target.ent() == ent)
        return;
    info->target.setEnt(ent);
    // Starts the clock that the fire delay and Turret_GetRemainingConvergenceTime are measured
    // from.
    info->targetTime = level.time;
    info->flags &= ~TURRET_FLAG_MISS_CHOSEN;
}

// Forgets the recorded position along with the target, so a later shot does not use accuracy on
// it, and lets turret_SetState notify scripts if the gun was firing.
void turret_ClearTargetEnt(gentity_s* turret)
{
    TurretInfo* info = turret->pTurretInfo;
    info->target.setEnt(nullptr);
    info->flags &= ~(TURRET_FLAG_MISS_CHOSEN | TURRET_FLAG_TARGET_VALID);
    turret_SetState(turret, TURRET_STATE_IDLE);
}

int Turret_GetRemainingConvergenceTime(const TurretInfo* info, int axis)
{
    // Goes negative once the time has passed: with 2000 ms to converge, 500 ms after the target
    // was set leaves 1500, and 2500 ms after gives -500.
    return info->convergenceTime[axis] - (level.time - info->targetTime);
}

void turret_aimat_vector_internal(gentity_s* turret, const float* point, int bShoot,
                                  const float* desiredAngles)
{
    TurretInfo* info = turret->pTurretInfo;
    if (!bShoot)
        turret_SetState(turret, TURRET_STATE_IDLE);
    else
    {
        const float* gun = turret->s.lerp.u.turret.gunAngles;
        // Only an idle gun waits here. The wait gives it time to swing round before the first
        // shot, unless it is nearly on target already.
        if (info->state == TURRET_STATE_IDLE && (level.time >= info->targetTime + kFireDelayMs ||
                                                 (fabsf(gun[0] - desiredAngles[0]) < kFireEarlyError &&
                                                  fabsf(gun[1] - desiredAngles[1]) < kFireEarlyError)))
            turret_SetState(turret, TURRET_STATE_FIRING_FEET);
        // Tested after the step above, so a gun whose convergence has run out can pass from idle
        // to FIRING_HEAD in one call. From then on turret_CanTargetSentient tries the eye first.
        if (info->state == TURRET_STATE_FIRING_FEET && Turret_GetRemainingConvergenceTime(info, 1) < 0)
            turret_SetState(turret, TURRET_STATE_FIRING_HEAD);
    }
    // The flag vouches for the position stored below; turret_shoot_internal asks for accuracy only
    // while it is set.
    info->flags |= TURRET_FLAG_TARGET_VALID;
    for (int i = 0; i < 3; ++i)
        info->targetPos[i] = point[i];
}

bool turret_aimat_vector(gentity_s* turret, const float* point, int bShoot, float* desiredAngles)
{
    float muzzle[3];
    if (!turret_CanTargetPoint(turret, point, muzzle, desiredAngles))
    {
        // The old position may no longer be aimed at, but the firing state is left as it was for
        // the caller to settle.
        turret->pTurretInfo->flags &= ~TURRET_FLAG_TARGET_VALID;
        return false;
    }
    turret_aimat_vector_internal(turret, point, bShoot, desiredAngles);
    return true;
}

// Aims in two phases: until the yaw has converged the gun points beside the target, afterwards
// straight at it. It only works out the angles; turret_aimat_Sentient does the turning.
bool turret_aimat_Sentient_Internal(gentity_s* turret, sentient_s* sentient, int bShoot, int missTime,
                                    float* desiredAngles)
{
    TurretInfo* info = turret->pTurretInfo;
    // Set before the arc test, so the clock starts even when the target cannot be aimed at yet.
    turret_SetTargetEnt(turret, sentient->ent);
    float target[3];
    float muzzle[3];
    float local[2];
    if (!turret_CanTargetSentient(turret, sentient, target, muzzle, local))
        return false;
    if (Turret_GetRemainingConvergenceTime(info, 1) <= 0)
    {
        AimStraight(turret, target, bShoot, desiredAngles, local);
        return true;
    }

    float miss[3];
    // The side is chosen once per target and kept as a direction, so that later calls draw in
    // along the same line instead of switching sides.
    if (!(info->flags & TURRET_FLAG_MISS_CHOSEN))
    {
        info->flags |= TURRET_FLAG_MISS_CHOSEN;
        float tag[4][3];
        if (!G_DObjGetWorldTagMatrix(turret, scr_const.tag_aim, tag))
            return false;
        // A level vector at right angles to the line from the aim tag to the target. A target 100
        // units ahead along x gives (0, -100), which is scaled to 63 units along -y before the
        // sign is applied.
        float side[3] = {target[1] - tag[3][1], tag[3][0] - target[0], 0.0f};
        float unit[3];
        Vec3NormalizeTo(side, unit);
        for (float& c : unit)
            c *= kFirstMiss;
        // The side the gun already points to.
        const float sign = tag[0][0] * unit[0] + tag[0][1] * unit[1] >= 0.0f ? 1.0f : -1.0f;
        for (int i = 0; i < 3; ++i)
            miss[i] = target[i] + sign * unit[i];
        // The aim point beside the target is tried at the height of its origin first, then at that
        // of the chosen point; the first within the arcs wins.
        for (const float height : {sentient->ent->r.currentOrigin[2], target[2]})
        {
            miss[2] = height;
            if (turret_aimat_vector(turret, miss, bShoot, desiredAngles))
            {
                const float offset[3] = {miss[0] - target[0], miss[1] - target[1], miss[2] - target[2]};
                Vec3NormalizeTo(offset, info->missOffsetNormalized);
                return true;
            }
        }
        // With no direction stored, the later calls work out a miss point equal to the target, so
        // they aim straight as this one does.
        for (float& c : info->missOffsetNormalized)
            c = 0.0f;
        AimStraight(turret, target, bShoot, desiredAngles, local);
        return true;
    }

    // Falls from 1 when the target is set to 0 when missTime has passed. With a missTime of 2000,
    // after 500 ms it is 0.75 and the aim is 33 + 22.5 = 55.5 units off. A missTime of zero or
    // less gives a steady 33.
    const float d = missTime > 0 ? static_cast<float>(info->targetTime + missTime - level.time) /
                                       static_cast<float>(missTime)
                                 : 0.0f;
    const float distance = 33.0f + 30.0f * d;
    for (int i = 0; i < 3; ++i)
        miss[i] = target[i] + distance * info->missOffsetNormalized[i];
    // A miss point outside the arcs must not stop the gun, so it falls back to the target, which
    // is known to be within reach.
    if (!turret_aimat_vector(turret, miss, bShoot, desiredAngles))
        AimStraight(turret, target, bShoot, desiredAngles, local);
    return true;
}

bool turret_aimat_Sentient(gentity_s* turret, sentient_s* sentient, int bShoot, int missTime)
{
    float desired[2];
    if (!turret_aimat_Sentient_Internal(turret, sentient, bShoot, missTime, desired))
        return false;
    // Passing 1 for manned makes the turn follow the weapon's own turn speeds.
    turret_UpdateTargetAngles(turret, desired, 1);
    return true;
}

// Aims at the entity's origin from the first call, without the sideways miss used for sentients.
bool turret_aimat_Ent(gentity_s* turret, gentity_s* ent, int bShoot)
{
    turret_SetTargetEnt(turret, ent);
    float desired[2];
    if (!turret_aimat_vector(turret, ent->r.currentOrigin, bShoot, desired))
        return false;
    turret_UpdateTargetAngles(turret, desired, 1);
    return true;
}

void turret_CalculateConvergenceAngularVelocity(const gentity_s* turret, const float* desiredAngles,
                                                float* speeds)
{
    const TurretInfo* info = turret->pTurretInfo;
    // The think sets nextthink first, so this is the think interval; a turn asked for outside the think
    // (nextthink not ahead) takes that interval too rather than dividing by nothing.
    int n = turret->nextthink - level.time;
    if (n <= 0)
        n = 50;
    const float* gun = turret->s.lerp.u.turret.gunAngles;
    for (int axis = 0; axis < 2; ++axis)
    {
        // The speed that would close the gap within one think: 10 degrees in 50 ms is 200 degrees
        // a second.
        speeds[axis] = 1000.0f * fabsf(gun[axis] - desiredAngles[axis]) / static_cast<float>(n);
        const int remaining = Turret_GetRemainingConvergenceTime(info, axis);
        // Spreads the turn over the convergence time left. With 1000 ms to go and a 50 ms think,
        // those 200 degrees a second drop to 10. The last think runs at full speed.
        if (remaining > 0 && remaining > n)
            speeds[axis] *= static_cast<float>(n) / static_cast<float>(remaining);
    }
}

// Moves the gun one step towards the angles and returns true only if both axes reached them in
// this call.
bool turret_UpdateTargetAngles(gentity_s* turret, const float* desiredAngles, int bManned)
{
    TurretInfo* info = turret->pTurretInfo;
    float speeds[2];
    turret_CalculateConvergenceAngularVelocity(turret, desiredAngles, speeds);
    if (bManned)
    {
        const WeaponDef* weapDef = TurretWeapon(turret);
        for (int axis = 0; axis < 2; ++axis)
        {
            if (speeds[axis] > weapDef->maxTurnSpeed[axis])
                speeds[axis] = weapDef->maxTurnSpeed[axis];
            // Applied after the upper limit, so the minimum wins if the two conflict. It also
            // keeps a nearly converged gun from creeping.
            if (speeds[axis] < weapDef->minTurnSpeed[axis])
                speeds[axis] = weapDef->minTurnSpeed[axis];
        }
    }
    else
        speeds[0] = speeds[1] = kUnmannedTurnSpeed;
    // Overrides the limits above for pitch only, giving up to about 23.8 degrees a call.
    if ((info->flags & TURRET_FLAG_PITCH_CAP) && (info->flags & TURRET_FLAG_PITCH_SNAP))
        speeds[0] = kPitchSnapSpeed;

    float* gun = turret->s.lerp.u.turret.gunAngles;
    bool arrived = true;
    for (int axis = 0; axis < 2; ++axis)
    {
        const float step = speeds[axis] * kTurnFrameSeconds;
        // Wrapped so that the gun turns the short way round.
        float delta = turret_AngleNormalize180(desiredAngles[axis] - gun[axis]);
        if (fabsf(delta) > step)
        {
            delta = delta > 0.0f ? step : -step;
            arrived = false;
        }
        gun[axis] += delta;
    }

    if (info->flags & TURRET_FLAG_PITCH_CAP)
    {
        // The cap can be a lower or an upper limit. With an upper cap of 15 and a pitch of 20, the
        // third angle becomes 5 and turret_controller gives that part to the barrel. Once the
        // pitch is back within the cap, the fast turn ends.
        const bool capMin = (info->flags & TURRET_FLAG_PITCH_CAP_MIN) != 0;
        if ((!capMin && gun[0] > info->pitchCap) || (capMin && gun[0] < info->pitchCap))
            gun[2] = gun[0] - info->pitchCap; // the barrel alone takes the excess
        else
            info->flags &= ~TURRET_FLAG_PITCH_SNAP;
    }
    return arrived;
}

// ---- firing --------------------------------------------------------------------------------------------

bool turret_is_overheating(const gentity_s* turret)
{
    const TurretInfo* info = turret->pTurretInfo;
    // Either a full heat value or the separate overheating mark blocks fire, so the gun can stay
    // blocked after the heat has dropped below 100.
    return info->heatVal >= kOverheated || info->overheating;
}

// Runs the gun for a player: aiming and posing happen on each call, and only the trigger part
// waits for the fire timer.
void turret_track(gentity_s* turret, gentity_s* player)
{
    TurretInfo* info = turret->pTurretInfo;
    turret_clientaim(turret, player);
    G_PlayerTurretPositionAndBlend(player, turret);
    // Each call counts as 50 ms, and the timer restarts from zero, so the fire interval rounds up
    // to whole calls: 100 ms and 75 ms both fire on every second call.
    info->fireTime -= 50;
    if (info->fireTime > 0)
        return;
    info->fireTime = 0;
    const gclient_s* client = player->client;
    if ((client->ps.pm_flags & 0x800) || client->ps.weaponstate == WEAPON_DEPLOYING ||
        !(client->buttons & 1) || turret_is_overheating(turret))
    {
        // Not firing, for whatever reason, counts as a released trigger, which is what lets a
        // single-shot weapon fire again.
        info->triggerDown = 0;
        turret->s.lerp.eFlags &= ~0x40;
        return;
    }
    const WeaponDef* weapDef = TurretWeapon(turret);
    // A single-shot weapon fires once per pull; triggerDown stays set until the branch above
    // clears it.
    if (weapDef->fireType == WEAPON_FIRETYPE_SINGLESHOT && info->triggerDown)
        return;
    info->triggerDown = 1;
    info->fireTime = weapDef->iFireTime;
    turret_shoot_internal(turret, player);
    turret->s.lerp.eFlags |= 0x40;
}

void turret_shoot(gentity_s* turret)
{
    turret_shoot_internal(turret, TurretUser(turret));
}

void turret_shoot_internal(gentity_s* turret, gentity_s* user)
{
    TurretInfo* info = turret->pTurretInfo;
    // Leaves before the sound timer is renewed, so a gun barred from firing is silent too.
    if (info->flags & TURRET_FLAG_NO_FIRE)
        return;
    const WeaponDef* weapDef = TurretWeapon(turret);
    // Three fire intervals, so the loop sound bridges the gaps between shots and outlasts the last
    // one.
    info->fireSndDelay = 3 * weapDef->iFireTime;
    if (user->client)
    {
        Fire_Lead(turret, user, 0);
        playerState_s& ps = user->client->ps;
        // A deployed weapon spends the player's own clip and gathers no heat; a fixed turret
        // gathers heat and takes no ammunition.
        if (ps.weaponstate == WEAPON_DEPLOYED)
        {
            ps.viewlocked = PLAYERVIEWLOCK_WEAPONJITTER;
            --ps.ammoclip[BG_ClipForWeapon(ps.weapon)];
        }
        else
        {
            if (ps.eFlags & EF_TURRET_ACTIVE)
                ps.viewlocked = PLAYERVIEWLOCK_WEAPONJITTER;
            // Heat is added per shot, scaled by the frame's length: a rate of 40 and a 50 ms frame
            // add 2.
            if (weapDef->overheatWeapon)
                info->heatVal +=
                    weapDef->overheatRate * static_cast<float>(level.time - level.previousTime) / 1000.0f;
        }
    }
    else
        Fire_Lead(turret, user, (info->flags & TURRET_FLAG_TARGET_VALID) != 0);
}

void Turret_FillWeaponParms(gentity_s* turret, gentity_s* activator, weaponParms* wp)
{
    float tag[4][3];
    // A model without tag_flash has no muzzle to fire from, which ends in a drop error rather than
    // a shot from a made-up place.
    if (!G_DObjGetWorldTagMatrix(turret, scr_const.tag_flash, tag))
        Com_Error(ERR_DROP,
                  "\x15"
                  "Couldn't find %s on turret (entity %d, classname '%s').\n",
                  "tag_flash", turret->s.number,
                  SL_ConvertToStringSafe(turret->classname, SCRIPTINSTANCE_SERVER));
    if (activator->client)
    {
        float eye[3];
        G_GetPlayerViewOrigin(&activator->client->ps, eye);
        G_GetPlayerViewDirection(activator, wp->forward, wp->right, wp->up);
        for (int i = 0; i < 3; ++i)
            wp->gunForward[i] = wp->forward[i];
        // The shot starts on the player's line of sight, moved forward by the distance from eye to
        // muzzle, so it follows the view and not the barrel.
        const float dist = sqrtf(DistSq(tag[3], eye));
        for (int i = 0; i < 3; ++i)
            wp->muzzleTrace[i] = eye[i] + dist * wp->forward[i];
        return;
    }
    const float* gun = turret->s.lerp.u.turret.gunAngles;
    // Without a player the direction comes from the base angles plus the gun angles, while the
    // origin and gunForward come from the muzzle tag as it is posed.
    const float angles[3] = {turret->r.currentAngles[0] + gun[0], turret->r.currentAngles[1] + gun[1],
                             turret->r.currentAngles[2]};
    AngleVectors(angles, wp->forward, wp->right, wp->up);
    for (int i = 0; i < 3; ++i)
    {
        wp->gunForward[i] = tag[0][i];
        wp->muzzleTrace[i] = tag[3][i];
    }
}

bool MayHitTarget(const weaponParms* wp, const gentity_s* target, const float* forward)
{
    // The line is made as long as the distance to the target's origin, then asks whether the given
    // direction would reach that entity.
    const float length = sqrtf(DistSq(target->r.currentOrigin, wp->muzzleTrace));
    float end[3];
    for (int i = 0; i < 3; ++i)
        end[i] = wp->muzzleTrace[i] + length * forward[i];
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    return SV_SightTraceToEntity(wp->muzzleTrace, zero, zero, end, target->s.number, -1) != 0;
}

void Fire_Lead(gentity_s* turret, gentity_s* activator, int bUseAccuracy)
{
    TurretInfo* info = turret->pTurretInfo;
    // With no user, the turret itself is the attacker and supplies the weapon parameters.
    gentity_s* attacker = activator == &g_entities[ENTITYNUM_NONE] ? turret : activator;
    weaponParms wp{};
    Turret_FillWeaponParms(turret, attacker, &wp);
    wp.weapDef = BG_GetWeaponDef(turret->s.weapon);

    if (bUseAccuracy)
    {
        float toTarget[3];
        UnitDir(wp.muzzleTrace, info->targetPos, toTarget);
        // Uses the same cosine limit as turret_canuse_auto, here to mark a recorded position that
        // is too far off the gun's direction.
        if (Dot(toTarget, wp.forward) <= info->forwardAngleDot)
            info->flags |= TURRET_FLAG_TARGET_BEHIND;
        else
            info->flags &= ~TURRET_FLAG_TARGET_BEHIND;
        const float visibility = SV_FX_GetVisibility(wp.muzzleTrace, info->targetPos);
        const int remaining = Turret_GetRemainingConvergenceTime(info, 1);
        gentity_s* target = info->target.ent();
        // Only a shot already lined up with the target is adjusted; otherwise it leaves along the
        // gun.
        if (target && MayHitTarget(&wp, target, wp.forward))
        {
            // A true hit needs the yaw convergence finished, enough visibility through effects and
            // a target that is not invulnerable to turrets. Failing one of these, the shot is sent
            // beside the target on purpose.
            const bool hit = remaining <= 0 && visibility >= kFxBlocked &&
                             !(target->sentient && target->sentient->turretInvulnerability);
            float dir[3];
            if (hit)
                Actor_HitTarget(&wp, info->targetPos, dir);
            else
                Actor_MissTarget(&wp, info->targetPos, dir);
            // A new direction too far from the barrel is dropped, so shots do not visibly leave
            // the gun sideways.
            if (Dot(dir, wp.forward) > kReplaceDirDot)
                for (int i = 0; i < 3; ++i)
                    wp.forward[i] = dir[i];
        }
    }

    switch (wp.weapDef->weapType)
    {
    case WEAPTYPE_BULLET:
        // Players and others have separate spreads, both kept at zero or above when the turret is
        // spawned.
        Bullet_Fire(attacker, activator->client ? info->playerSpread : info->aiSpread, &wp, turret,
                    level.time);
        break;
    case WEAPTYPE_GAS:
        Weapon_Flamethrower_Fire(turret, &wp);
        break;
    default:
    {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        Weapon_RocketLauncher_Fire(turret, turret->s.weapon, 0.0f, &wp, zero, nullptr, nullptr);
        break;
    }
    }
    G_AddEvent(turret, EV_FIRE_WEAPON_MG42, attacker->s.number);
}

void turret_UpdateSound(gentity_s* turret)
{
    TurretInfo* info = turret->pTurretInfo;
    const gentity_s* user = turret->r.ownerNum.ent();
    const bool player = user && user->client;
    // Cleared on each call, so the loop stops by itself once the timer is no longer renewed.
    turret->s.loopSound.soundAlias = 0;
    if (info->fireSndDelay <= 0)
        return;
    turret->s.loopSound.soundAlias = info->fireSndPlayer && player ? info->fireSndPlayer : info->fireSnd;
    // Each call takes 50 ms off: a timer of 300 loops for five calls and ends on the sixth.
    info->fireSndDelay -= 50;
    // The stop sound takes the loop's place in the last call. Without one, the loop lasts through
    // that call and the next one clears it.
    if (info->fireSndDelay < 1 && info->stopSnd)
    {
        turret->s.loopSound.soundAlias = 0;
        // The player's version is used only if it exists and a player is on the gun; otherwise the
        // ordinary one serves.
        G_PlaySoundAlias(turret, info->stopSndPlayer && player ? info->stopSndPlayer : info->stopSnd);
    }
}
