// The homing of guided rockets: a planar model (a horizontal turn limited by the weapon's steering
// acceleration and a vertical law per kind) and the javelin's soft launch, climb and dive.
#include "game/g_missile_steer.h"

#include "bgame/bg_weapons_def.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "game/g_missile.h"

#include <cfloat>
#include <cmath>

namespace
{
// Steers a locked-on guided missile by changing the velocity in its trajectory, one 0.05 s step
// per call of GuidedMissileSteering. Hellfire and sidewinder kinds share one steering vector: the
// horizontal law fills its first two parts, the vertical law the third, and the sum is then added
// to the velocity. The javelin instead runs through the stages soft launch, ascent and descent,
// turning its velocity towards an aim point at a limited rate. Both read the missile's position
// from trBase, so that has to hold the present position whenever steering runs.
constexpr float FRAME_SECONDS = 0.05f;
constexpr int CON_CHANNEL_MISSILE = 15;
constexpr float JAVELIN_CLIMB_DISTANCE = 400.0f;
// This and the next limit are in the turn measure of JavelinRotateDir, not true degrees: its 30 is
// an angle of about 48 degrees.
constexpr float JAVELIN_TURN_DONE = 0.1f;
constexpr float JAVELIN_TURN_ACCELERATE = 30.0f;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float* v)
{
    return std::sqrt(Dot(v, v));
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Tests the pointer first because it stays null until the debug variables are registered.
bool DebugText()
{
    return missileDebugText && missileDebugText->current.enabled;
}

bool TopMode(const gentity_s* ent)
{
    return ent->missile.flightMode == MISSILEFLIGHTMODE_TOP;
}

// Has no null test, so the tuning variables must be registered before any steering.
float DvarFloat(const dvar_s* dvar)
{
    return dvar->current.value;
}

// The unit horizontal direction of the velocity and the horizontal speed.
float HorizontalDir(const float* velocity, float* dir)
{
    const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1]);
    if (speed > 0.0f)
    {
        dir[0] = velocity[0] / speed;
        dir[1] = velocity[1] / speed;
    }
    else
    {
        // A missile moving straight up or down has no heading. The zero direction avoids a
        // division by zero, and in the planar model it makes all steering zero for that step.
        dir[0] = 0.0f;
        dir[1] = 0.0f;
    }
    return speed;
}
} // namespace

bool IsMissileLockedOn(gentity_s* ent)
{
    return ent->missileTargetEnt.isDefined();
}

// trTime is in milliseconds and timeToAccelerate in seconds, hence the 0.001. With a launch at
// 10000 and a delay of 0.5, steering starts at 10500.
bool MissileIsReadyForSteering(gentity_s* ent)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    return 0.001f * static_cast<float>(level.time - ent->s.lerp.pos.trTime) >= weapDef->timeToAccelerate;
}

// Needs a defined target, since the entity is used unchecked; GuidedMissileSteering makes sure of
// that through IsMissileLockedOn. The offset is added along the world axes and doesn't turn with
// the target.
void GetTargetPosition(gentity_s* ent, float* out)
{
    const gentity_s* target = ent->missileTargetEnt.ent();
    for (int i = 0; i < 3; ++i)
        out[i] = target->r.currentOrigin[i] + ent->missile.targetOffset[i];
}

// Works in the missile's own plane, x ahead and y to the right. The circle that touches the
// heading and passes through the target has radius (x*x + y*y) / 2y, negative for a target on the
// left, and the sideways acceleration follows from it.
void MissileHorzSteerToTarget(gentity_s* ent, const float* currentRight, const float* toTargetRelative,
                              float currentHorzSpeed, float* steer)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    const float accel = weapDef->maxSteeringAccel;
    const float x = toTargetRelative[0];
    const float y = toTargetRelative[1];
    // A target exactly on the heading line would divide by zero; the huge radius stands for a
    // straight path.
    const float radius = y != 0.0f ? (x * x + y * y) / (2.0f * y) : FLT_MAX;
    const float speed = static_cast<float>(weapDef->iProjectileSpeed);
    // Smallest circle the weapon can fly at its nominal speed, v*v/a: 2000 units/s with an
    // acceleration of 8000 gives 500 units.
    const float tightest = speed * speed / accel;
    float turn = 0.0f;
    if (x <= 0.0f)
    {
        // With the target beside or behind, steer fully towards it, but only if its circle is at
        // least 60 units wider than the tightest one. Otherwise the missile flies straight on and
        // gains room before turning.
        if (std::fabs(radius) >= 60.0f + tightest)
            turn = y > 0.0f ? accel : -accel;
    }
    else if (y != 0.0f && std::fabs(radius) >= tightest)
    {
        // Twice the acceleration that would follow the circle, so the nose comes round early. For
        // x 1000, y 100 the radius is 5050, and at 1000 units/s this asks for about 396. A target
        // ahead but inside the tightest circle gets no turn.
        turn = Clamp(2.0f * currentHorzSpeed * currentHorzSpeed / radius, -accel, accel);
    }
    steer[0] = turn * currentRight[0];
    steer[1] = turn * currentRight[1];
}

void MissileVerticalSteerToTarget(gentity_s* ent, const float* toTargetHorzRelDir, float horzDistToTarg,
                                  float vertDistToTarg, float currentHorzSpeed, float* steer)
{
    // With the target behind, steer[2] keeps the zero set by MissileVerticalSteering.
    if (toTargetHorzRelDir[0] < 0.0f)
        return;
    const float accel = BG_GetWeaponDef(ent->s.weapon)->maxSteeringAccel;
    const float approach = std::fabs(toTargetHorzRelDir[0] * currentHorzSpeed);
    // The vertical speed that covers the height difference in the time the ground distance takes:
    // 100 up over 1000 at 500 units/s gives 50.
    const float wish = vertDistToTarg * approach / horzDistToTarg;
    // The factor 20 is 1 / 0.05, so an unclamped correction closes the whole gap in one step:
    // wishing 50 while rising at 40 gives 200, and 200 * 0.05 adds the missing 10.
    steer[2] = Clamp(20.0f * (wish - ent->s.lerp.pos.trDelta[2]), -accel, accel);
}

void MissileVerticalSteering(gentity_s* ent, const float* toTargetRelative, float currentHorzSpeed,
                             float* steer)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    const float hd =
        std::sqrt(toTargetRelative[0] * toTargetRelative[0] + toTargetRelative[1] * toTargetRelative[1]);
    // Cleared before the early returns, so that each of them leaves the missile without vertical
    // steering.
    steer[2] = 0.0f;
    if (hd == 0.0f)
        return;
    const float relDir[2] = {toTargetRelative[0] / hd, toTargetRelative[1] / hd};
    const float verticalSpeed = ent->s.lerp.pos.trDelta[2];
    switch (weapDef->guidedMissileType)
    {
    case MISSILE_GUIDANCE_HELLFIRE:
        // For the hellfire, trDuration serves as a phase flag: 0 while climbing, as set at launch,
        // and 1 once it homes directly. Nothing in the steering sets it back.
        if (ent->s.lerp.pos.trDuration == 0)
        {
            const float speed = static_cast<float>(weapDef->iProjectileSpeed);
            const float t = (toTargetRelative[0] > 0.0f && currentHorzSpeed != 0.0f)
                                ? toTargetRelative[0] / speed
                                : hd / speed;
            // The largest climb rate from which full downward steering still meets the target height.
            float vMax = (toTargetRelative[2] / t + 0.5f * weapDef->maxSteeringAccel * t) * 0.9f;
            // For a level target 2 s away and an acceleration of 1000, the formula above gives
            // 900; at 1000 units/s over the ground and a slope of 0.5, this lowers it to 500.
            vMax = std::fmin(vMax, currentHorzSpeed * DvarFloat(missileHellfireMaxSlope));
            // Once the missile already rises as fast as allowed, the climb is over. This step gets
            // no vertical steering; the next uses the direct law below.
            if (vMax <= verticalSpeed)
            {
                ent->s.lerp.pos.trDuration = 1;
                return;
            }
            // Upward steering is bounded by its own console variable, downward by the weapon's
            // steering limit.
            steer[2] = Clamp(20.0f * (vMax - verticalSpeed), -weapDef->maxSteeringAccel,
                             DvarFloat(missileHellfireUpAccel));
            return;
        }
        MissileVerticalSteerToTarget(ent, relDir, hd, toTargetRelative[2], currentHorzSpeed, steer);
        return;
    case MISSILE_GUIDANCE_SIDEWINDER:
        MissileVerticalSteerToTarget(ent, relDir, hd, toTargetRelative[2], currentHorzSpeed, steer);
        return;
    // Other guidance kinds that get this far are steered in the horizontal plane only.
    default:
        return;
    }
}

void GuidedMissileSteering(gentity_s* ent)
{
    WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    if (weapDef->guidedMissileType == MISSILE_GUIDANCE_NONE || !IsMissileLockedOn(ent) ||
        !MissileIsReadyForSteering(ent))
        return;
    // Branches off before the planar model, because the javelin replaces its velocity itself
    // rather than adding a steering vector.
    if (weapDef->guidedMissileType == MISSILE_GUIDANCE_JAVELIN)
    {
        JavelinSteering(ent, weapDef);
        return;
    }
    float* velocity = ent->s.lerp.pos.trDelta;
    float hdir[2];
    const float hs = HorizontalDir(velocity, hdir);
    // The heading turned a quarter clockwise seen from above: flying along (1, 0) gives right (0,
    // -1).
    const float right[3] = {hdir[1], -hdir[0], 0.0f};
    float target[3];
    GetTargetPosition(ent, target);
    float toTarget[3];
    for (int i = 0; i < 3; ++i)
        toTarget[i] = target[i] - ent->s.lerp.pos.trBase[i];
    // The target offset expressed as distance ahead, distance to the right and height, which is
    // what both steering laws expect.
    const float rel[3] = {toTarget[0] * hdir[0] + toTarget[1] * hdir[1],
                          toTarget[0] * right[0] + toTarget[1] * right[1], toTarget[2]};
    float steer[3] = {0.0f, 0.0f, 0.0f};
    MissileHorzSteerToTarget(ent, right, rel, hs, steer);
    MissileVerticalSteering(ent, rel, hs, steer);
    for (int i = 0; i < 3; ++i)
        velocity[i] += FRAME_SECONDS * steer[i];
}

// ---- the javelin ---------------------------------------------------------------------------------------

float JavelinMaxDPS(gentity_s* ent)
{
    return DvarFloat(TopMode(ent) ? missileJavTurnRateTop : missileJavTurnRateDirect);
}

void VecToQuat(const float* dir, float* quat)
{
    float angles[3];
    float axis[3][3];
    vectoangles(dir, angles);
    AnglesToAxis(angles, axis);
    AxisToQuat(axis, quat);
}

// Turns currentDir towards targetDir by at most one step's share of the turn rate. Returns 0 if
// the target direction is reached in this step, otherwise the turn measured before the step, which
// the caller uses to decide on speeding up and slowing down.
float JavelinRotateDir(gentity_s* ent, const float* currentDir, const float* targetDir, float* resultDir)
{
    // This equals 90 * (1 - dot). It matches the true angle at 0, 90 and 180 degrees and reads
    // lower for those between 0 and 90: 60 degrees gives 45.
    const float turn = 180.0f * (1.0f - 0.5f * (1.0f + Dot(currentDir, targetDir)));
    if (turn <= JAVELIN_TURN_DONE)
    {
        if (DebugText())
            Com_Printf(CON_CHANNEL_MISSILE, "dot:%.2f ", turn);
        for (int i = 0; i < 3; ++i)
            resultDir[i] = targetDir[i];
        return 0.0f;
    }
    const float need = turn / FRAME_SECONDS;
    const float maxRate = JavelinMaxDPS(ent);
    if (need < maxRate)
    {
        if (DebugText())
            Com_Printf(CON_CHANNEL_MISSILE, "dot:%.2f (%.0f > %.0f) ", turn, maxRate, need);
        for (int i = 0; i < 3; ++i)
            resultDir[i] = targetDir[i];
        return 0.0f;
    }
    // The share of the turn that fits into this step: a turn of 10 needs 200 per second, so a
    // limit of 60 blends 0.3 of the way. The earlier return keeps this from exceeding 1.
    const float frac = maxRate / need;
    if (DebugText())
        Com_Printf(CON_CHANNEL_MISSILE, "dot:%.2f frac:%.2f =%.0f/%.0f ", turn, frac, maxRate, need);
    float from[4];
    float to[4];
    float blend[4];
    VecToQuat(currentDir, from);
    VecToQuat(targetDir, to);
    QuatSlerp(from, to, frac, blend);
    Vec4Normalize(blend);
    UnitQuatToForward(blend, resultDir);
    return turn;
}

// JavelinSteering passes the same array as currentVel and resultVel, so everything needed from
// currentVel must be read before the final loop writes.
void JavelinRotateVelocity(gentity_s* ent, const float* currentVel, const float* targetDir, float* resultVel)
{
    float len = Length(currentVel);
    float cur[3] = {0.0f, 0.0f, 0.0f};
    if (len > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            cur[i] = currentVel[i] / len;
    }
    float newDir[3];
    const float turn = JavelinRotateDir(ent, cur, targetDir, newDir);
    // Speeds up only when nearly on course. A turn completed in this step comes back as 0 and so
    // counts as on course.
    if (turn < JAVELIN_TURN_ACCELERATE)
    {
        // A rocket already in descent but still moving upward keeps the climb values until its
        // velocity points level or down.
        if (ent->missile.stage == MISSILESTAGE_ASCENT || currentVel[2] > 0.0f)
            len = std::fmin(len + FRAME_SECONDS * DvarFloat(missileJavAccelClimb),
                            DvarFloat(missileJavSpeedLimitClimb));
        else
            len = std::fmin(len + FRAME_SECONDS * DvarFloat(missileJavAccelDescend),
                            DvarFloat(missileJavSpeedLimitDescend));
    }
    // A turn of 90 with a deceleration of 0.05 keeps 0.975 of the speed.
    const float scale = len * (1.0f - (turn / 180.0f) * DvarFloat(missileJavTurnDecel));
    for (int i = 0; i < 3; ++i)
        resultVel[i] = newDir[i] * scale;
}

bool JavelinClimbIsAboveCeiling(gentity_s* ent, const float* targetPos)
{
    const float height = ent->s.lerp.pos.trBase[2] - targetPos[2] - ent->missile.targetOffset[2];
    return height > DvarFloat(TopMode(ent) ? missileJavClimbCeilingTop : missileJavClimbCeilingDirect);
}

bool JavelinClimbExceededAngle(gentity_s* ent, const float* targetPos)
{
    const float limit = DvarFloat(TopMode(ent) ? missileJavClimbAngleTop : missileJavClimbAngleDirect);
    float hdir[2];
    HorizontalDir(ent->s.lerp.pos.trDelta, hdir);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = targetPos[i] - ent->s.lerp.pos.trBase[i];
    // A zero height difference gives an infinite ratio: 90 degrees.
    const float angle = std::fabs(std::atan((d[0] * hdir[0] + d[1] * hdir[1]) / d[2]) * 57.2957763671875f);
    // Written as a negated comparison so that a NaN, from 0 / 0 when both distances are zero,
    // counts as not reached and the climb goes on.
    if (!(angle < limit))
        return false;
    if (DebugText())
        Com_Printf(CON_CHANNEL_MISSILE, "Javelin: *** Exceeded climb angle ***\n");
    return true;
}

// Ends the climb close to the target whatever the angle; only the ground distance counts, not the
// height.
bool JavelinClimbWithinDistance(gentity_s* ent, const float* targetPos)
{
    const float dx = targetPos[0] - ent->s.lerp.pos.trBase[0];
    const float dy = targetPos[1] - ent->s.lerp.pos.trBase[1];
    if (!(std::sqrt(dx * dx + dy * dy) < JAVELIN_CLIMB_DISTANCE))
        return false;
    if (DebugText())
        Com_Printf(CON_CHANNEL_MISSILE, "Javelin: *** Exceeded climb distance ***\n");
    return true;
}

// Being above the ceiling is required in every case; after that either the angle or the distance
// is enough.
bool JavelinClimbEnd(gentity_s* ent, const float* targetPos)
{
    return JavelinClimbIsAboveCeiling(ent, targetPos) &&
           (JavelinClimbExceededAngle(ent, targetPos) || JavelinClimbWithinDistance(ent, targetPos));
}

// Moves the aim point in place. Top mode aims straight above the target, direct mode above a point
// shifted towards the owner, by default 10000 up and 700 back.
void JavelinClimbOffset(gentity_s* ent, float* targetPos)
{
    if (TopMode(ent))
    {
        targetPos[2] += DvarFloat(missileJavClimbHeightTop);
        return;
    }
    targetPos[2] += DvarFloat(missileJavClimbHeightDirect);
    const gentity_s* target = ent->missileTargetEnt.ent();
    // Without an owner, the ENTITYNUM_NONE entity stands in, so the position read below has a
    // valid source.
    const gentity_s* owner =
        ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : &g_entities[ENTITYNUM_NONE];
    float back[2] = {owner->s.lerp.pos.trBase[0] - target->s.lerp.pos.trBase[0],
                     owner->s.lerp.pos.trBase[1] - target->s.lerp.pos.trBase[1]};
    Vec2Normalize(back);
    const float toOwner = DvarFloat(missileJavClimbToOwner);
    targetPos[0] += toOwner * back[0];
    targetPos[1] += toOwner * back[1];
}

void JavelinSteering(gentity_s* ent, WeaponDef* weapDef)
{
    trajectory_t& pos = ent->s.lerp.pos;
    if (ent->missile.stage == MISSILESTAGE_SOFTLAUNCH)
    {
        // Until ignition the velocity stays untouched and the rocket follows the gravity path set
        // at launch. For a player's rocket, launchTime already includes the no-draw time, which
        // delays ignition by that much.
        if (level.time - ent->s.lerp.u.missile.launchTime < weapDef->projIgnitionDelay)
        {
            if (DebugText())
                Com_Printf(CON_CHANNEL_MISSILE, "Javelin: softlaunch\n");
            return;
        }
        ent->missile.stage = MISSILESTAGE_ASCENT;
        pos.trType = TR_INTERPOLATE;
        // During the gravity path trBase still held the launch point. Steering takes it as the
        // present position, so it has to be brought up to date before the aim is worked out.
        for (int i = 0; i < 3; ++i)
            pos.trBase[i] = ent->r.currentOrigin[i];
    }
    float aim[3];
    GetTargetPosition(ent, aim);
    if (ent->missile.stage == MISSILESTAGE_ASCENT)
    {
        // When the climb ends, aim is left on the target itself, so the dive begins in this same
        // step. No later step returns to ascent.
        if (JavelinClimbEnd(ent, aim))
            ent->missile.stage = MISSILESTAGE_DESCENT;
        else
            JavelinClimbOffset(ent, aim);
    }
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = aim[i] - pos.trBase[i];
    Vec3NormalizeTo(dir, dir);
    JavelinRotateVelocity(ent, pos.trDelta, dir, pos.trDelta);
    if (DebugText())
    {
        const float dx = aim[0] - pos.trBase[0];
        const float dy = aim[1] - pos.trBase[1];
        const float dz = aim[2] - pos.trBase[2];
        const bool ascent = ent->missile.stage == MISSILESTAGE_ASCENT;
        Com_Printf(CON_CHANNEL_MISSILE, "Jav:%s h:%.0f/%.0f dist 2d:%.0f 3d:%.0f\n", ascent ? "A" : "D",
                   pos.trBase[2] - aim[2] - ent->missile.targetOffset[2],
                   DvarFloat(TopMode(ent) ? missileJavClimbCeilingTop : missileJavClimbCeilingDirect),
                   std::sqrt(dx * dx + dy * dy), std::sqrt(dx * dx + dy * dy + dz * dz));
    }
}
