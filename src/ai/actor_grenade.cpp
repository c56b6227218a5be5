// Grenade tosses: hints, solvers, flight paths and safety.
#include "ai/actor_grenade.h"

#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_missile_steer.h"
#include "game/g_random.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cmath>

// Finds launch velocities that carry a grenade from an actor's hand to a landing point, and
// refuses throws whose flight is blocked or that land too near friends. A script request picks a
// target point, then a landing point (bounce-corrected, taken from a map hint, or direct), then a
// solver by method name. The solvers share one gravity reading and finish in the same trajectory
// check, which sweeps the arc against the world. Hints are collected at spawn into this table,
// whose first level.grenadeHintCount rows are valid. The last two functions work on a live
// grenade: the landing prediction must have been stored before a point is judged against it.
float g_grenadeHints[MAX_GRENADE_HINTS][3];

namespace
{

constexpr float GRENADE_MAX_SPEED_SQ = 810000.0f; // 900 units per second
// Horizontal miss, in units per axis, that the trajectory check still counts as rounding error
// rather than a wrong solution.
constexpr float GRENADE_ARRIVAL_TOLERANCE = 0.1f;
constexpr int GRENADE_PATH_MASK = 0x280F091;
constexpr int GRENADE_LINE_MASK = 0x811;
// Weight of the perpendicular bounce against the parallel one when a landing point is pulled
// short.
constexpr float GRENADE_BOUNCE_BLEND = 0.9397f;
constexpr float GRENADE_HINT_SPREAD = 15.0f;
constexpr float GRENADE_HINT_REACH = 192.0f;
constexpr float GRENADE_HINT_DROP = 10.0f;
// Widens the explosion radius by a tenth, so a radius of 200 keeps friends 220 units clear.
constexpr float GRENADE_SAFETY_FACTOR = 1.1f;

float Gravity()
{
    return g_gravity->current.value;
}

float Length(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The velocity that covers d in flight time t under gravity g.
void VelocityForTime(const float* d, float t, float g, float* vel)
{
    vel[0] = d[0] / t;
    vel[1] = d[1] / t;
    // Gravity takes g * t * t / 2 off the height during the flight, so the climb rate needs g * t
    // / 2 on top of the straight-line rate. The caller must pass t above zero.
    vel[2] = d[2] / t + g * t * 0.5f;
}

// Uses the flight time that needs the least launch speed to cover d. Both energy methods share it;
// they differ only in whether the speed limit applies. vVelOut is written before the path is
// checked, so it means something only when the result is nonzero.
int CheckEnergyToss(actor_s* self, const float* vFrom, const float* vLand, float* vVelOut, bool limited)
{
    const float g = Gravity();
    const float d[3] = {vLand[0] - vFrom[0], vLand[1] - vFrom[1], vLand[2] - vFrom[2]};
    const float L = Length(d);
    // For this flight time the squared launch speed is exactly g * (L + d[2]), so the limit can be
    // tested before solving. With gravity 800, a level throw of 1000 units needs 800000 and
    // passes, while 1020 units needs 816000 and is refused.
    if (limited && g * (L + d[2]) > GRENADE_MAX_SPEED_SQ)
        return 0;
    const float t = sqrtf(2.0f * L / g);
    if (!(t > 0.0f))
        return 0; // from and land coincide: no flight at all
    VelocityForTime(d, t, g, vVelOut);
    return Actor_Grenade_IsValidTrajectory(self, vFrom, vVelOut, vLand);
}

bool SameVec(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The flight's arc is fatter than the grenade; its box grows on top by the arc's sag over the segment.
void SagBox(float top, float* mins, float* maxs)
{
    // The sides and bottom keep a one-unit margin; only the top varies, because a ballistic arc
    // always lies above the straight chord being traced.
    mins[0] = mins[1] = mins[2] = -1.0f;
    maxs[0] = maxs[1] = 1.0f;
    maxs[2] = top;
}

// Pulls the landing point back towards the thrower, so that the bounce makes up the rest of the
// distance. How far depends on the weapon's bounce values for the surface at the target.
void Actor_Grenade_GetTossPositions_Impl(const float* vFrom, const float* vTargetPos, float* vLand,
                                         int weaponIndex)
{
    // A two-unit vertical trace through the target finds the surface there. If it hits nothing,
    // surface type 0 selects the bounce values.
    const float above[3] = {vTargetPos[0], vTargetPos[1], vTargetPos[2] + 1.0f};
    const float below[3] = {vTargetPos[0], vTargetPos[1], vTargetPos[2] - 1.0f};
    trace_t trace;
    G_MissileTrace(&trace, above, below, ENTITYNUM_NONE, GRENADE_LINE_MASK);
    const int surfaceType = trace.fraction < 1.0f ? (trace.surfaceFlags & SURF_TYPE_MASK) >> 20 : 0;
    // An actor whose grenade weapon is not loaded gets no bounce correction; the thrower refuses it later.
    const WeaponDef* weapDef = BG_GetWeaponDef(weaponIndex);
    const float P = weapDef ? weapDef->parallelBounce[surfaceType] : 0.0f;
    const float Q = weapDef ? weapDef->perpendicularBounce[surfaceType] : 0.0f;
    // With a parallel bounce of 0.4 and a perpendicular one of 0.2, b is about 0.212, so the
    // grenade is aimed at 78.8 percent of the way to the target. The scaling covers height as well
    // as the horizontal axes.
    const float b = P + GRENADE_BOUNCE_BLEND * (Q - P);
    for (int i = 0; i < 3; ++i)
        vLand[i] = vFrom[i] + (1.0f - b) * (vTargetPos[i] - vFrom[i]);
}

} // namespace

// Turns a map entity into a row of the hint table. Only its origin is kept, so the entity is freed
// at once and its slot can be reused.
void SP_info_grenade_hint(gentity_s* ent)
{
    // The test comes before the increment, so the count can never index past the table.
    if (level.grenadeHintCount >= MAX_GRENADE_HINTS)
        Com_Error(ERR_DROP, "\x15MAX_GRENADE_HINTS (%i) exceeded\n", MAX_GRENADE_HINTS);
    float* hint = g_grenadeHints[level.grenadeHintCount++];
    for (int i = 0; i < 3; ++i)
        hint[i] = ent->r.currentOrigin[i];
    G_FreeEntity(ent);
}

void G_DrawGrenadeHints() {}

// The offset is given in the actor's own axes, so it is rotated by the entity's current angles
// before being added to the standing position. Turning the actor therefore moves the release
// point.
void Actor_Grenade_GetTossFromPosition(actor_s* self, const float* vStandPos, const float* vOffset,
                                       float* vFrom)
{
    float axis[3][3];
    AnglesToAxis(self->ent->r.currentAngles, axis);
    for (int i = 0; i < 3; ++i)
        vFrom[i] = vStandPos[i] + vOffset[0] * axis[0][i] + vOffset[1] * axis[1][i] + vOffset[2] * axis[2][i];
}

void Actor_Grenade_GetTossPositions(const float* vFrom, const float* vTargetPos, float* vLand,
                                    int weaponIndex)
{
    Actor_Grenade_GetTossPositions_Impl(vFrom, vTargetPos, vLand, weaponIndex);
}

// Picks the hint horizontally closest to the target among those lying roughly between thrower and
// target. On equal distances the earlier row wins. vLand is left untouched when the result is 0.
int Actor_Grenade_GetTossPositionsFromHints(const float* vFrom, const float* vTargetPos, unsigned int method,
                                            float* vLand)
{
    const float arc = ai_debugGrenadeHintArc->current.value;
    // This equals minus the cosine of half the arc. An arc of 90 degrees gives about -0.707, so a
    // hint passes when the directions to it from thrower and from target are within 45 degrees of
    // being opposite.
    const float limit = cosf((180.0f + arc * 0.5f) * (static_cast<float>(M_PI) / 180.0f));
    // Negative means no hint has been accepted yet; real distances are never below zero.
    float best = -1.0f;
    for (unsigned int i = 0; i < level.grenadeHintCount; ++i)
    {
        const float* hint = g_grenadeHints[i];
        if (hint[2] < vTargetPos[2] - GRENADE_HINT_DROP)
            continue;
        const float dist = Vec2Distance(hint, vTargetPos);
        if (dist > GRENADE_HINT_REACH)
            continue;
        float fromThrower[2] = {hint[0] - vFrom[0], hint[1] - vFrom[1]};
        float fromTarget[2] = {hint[0] - vTargetPos[0], hint[1] - vTargetPos[1]};
        Vec2Normalize(fromThrower);
        Vec2Normalize(fromTarget);
        if (fromThrower[0] * fromTarget[0] + fromThrower[1] * fromTarget[1] > limit)
            continue;
        if (best < 0.0f || dist < best)
        {
            best = dist;
            for (int k = 0; k < 3; ++k)
                vLand[k] = hint[k];
        }
    }
    return best >= 0.0f;
}

// Aims at the actor's current target and records the aim point and method on the actor before
// testing the throw, so both stay set even if the toss is then refused. A grenade already held
// refuses the request unless this is a recheck.
int Actor_Grenade_CheckToss(actor_s* self, const float* vStandPos, const float* vOffset, unsigned int method,
                            float* vPosOut, float* vVelOut, float randomRange, int bRechecking)
{
    sentient_s* target = Actor_GetTargetSentient(self);
    if (!target || !(Gravity() > 0.0f) || (self->pGrenade.isDefined() && !bRechecking))
        return 0;
    float origin[3];
    float velocity[3];
    Sentient_GetOrigin(target, origin);
    Sentient_GetVelocity(target, velocity);
    // Adding the velocity once leads the target by one second of movement.
    for (int i = 0; i < 3; ++i)
        self->vGrenadeTargetPos[i] = origin[i] + velocity[i];
    self->bGrenadeTargetValid = 1;
    Scr_SetString(&self->GrenadeTossMethod, method, SCRIPTINSTANCE_SERVER);
    return Actor_Grenade_CheckTossPos(self, vStandPos, vOffset, self->vGrenadeTargetPos, method, vPosOut,
                                      vVelOut, randomRange, bRechecking);
}

// Settles the landing point and hands it to the solver chosen by method, a script string id.
// vPosOut is filled only once the early refusals have passed, and both outputs are usable only on
// a nonzero result.
int Actor_Grenade_CheckTossPos(actor_s* self, const float* vStandPos, const float* vOffset,
                               const float* vTargetPos, unsigned int method, float* vPosOut, float* vVelOut,
                               float randomRange, int bRechecking)
{
    if (!(Gravity() > 0.0f) || (self->pGrenade.isDefined() && !bRechecking) ||
        !Actor_Grenade_IsSafeTarget(self, vTargetPos, self->iGrenadeWeaponIndex))
        return 0;

    float aim[3] = {vTargetPos[0], vTargetPos[1], vTargetPos[2]};
    // Scatter is horizontal only; the aim height stays that of the target.
    if (randomRange != 0.0f)
    {
        aim[0] = G_flrand(vTargetPos[0] - randomRange, vTargetPos[0] + randomRange);
        aim[1] = G_flrand(vTargetPos[1] - randomRange, vTargetPos[1] + randomRange);
    }
    Actor_Grenade_GetTossFromPosition(self, vStandPos, vOffset, vPosOut);

    float land[3];
    trace_t trace;
    G_MissileTrace(&trace, vPosOut, aim, ENTITYNUM_NONE, GRENADE_LINE_MASK);
    // A clear straight line allows the bounce-corrected point. If the line is blocked, a hint near
    // the target is tried, since it may offer a way around the obstacle, and failing that the aim
    // point itself is used.
    if (trace.fraction == 1.0f)
    {
        Actor_Grenade_GetTossPositions(vPosOut, aim, land, self->iGrenadeWeaponIndex);
    }
    else if (level.grenadeHintCount &&
             Actor_Grenade_GetTossPositionsFromHints(vPosOut, vTargetPos, method, land))
    {
        // The hint is jittered by up to 15 units on each axis, so repeated throws do not all land
        // on one spot.
        for (int i = 0; i < 3; ++i)
            land[i] += G_flrand(-GRENADE_HINT_SPREAD, GRENADE_HINT_SPREAD);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            land[i] = aim[i];
    }
    if (SameVec(land, vPosOut))
        return 0;

    if (method == scr_const.min_energy)
        return Actor_Grenade_CheckMinimumEnergyToss(self, vPosOut, land, vVelOut);
    // Both time methods throw at full speed and differ only in the arc: 0 takes the low, quick one
    // and 1 the high, slow one.
    if (method == scr_const.min_time)
        return Actor_Grenade_CheckMaximumEnergyToss(self, vPosOut, land, 0, vVelOut);
    if (method == scr_const.max_time)
        return Actor_Grenade_CheckMaximumEnergyToss(self, vPosOut, land, 1, vVelOut);
    if (method == scr_const.infinite_energy)
        return Actor_Grenade_CheckInfiniteEnergyToss(self, vPosOut, land, vVelOut);
    Scr_Error(SCRIPTINSTANCE_SERVER,
              va("checkGrenadeThrow: method must be 'min energy', 'min time', or 'max time' - value passed "
                 "in was %s",
                 SL_ConvertToString(method, SCRIPTINSTANCE_SERVER)),
              false);
    return 0;
}

int Actor_Grenade_CheckMinimumEnergyToss(actor_s* self, const float* vFrom, const float* vLand,
                                         float* vVelOut)
{
    return CheckEnergyToss(self, vFrom, vLand, vVelOut, true);
}

int Actor_Grenade_CheckInfiniteEnergyToss(actor_s* self, const float* vFrom, const float* vLand,
                                          float* vVelOut)
{
    return CheckEnergyToss(self, vFrom, vLand, vVelOut, false);
}

// Fixes the launch speed at 900 and solves for flight time. That gives a quadratic in t squared,
// whose two roots are the low and the high arc.
int Actor_Grenade_CheckMaximumEnergyToss(actor_s* self, const float* vFrom, const float* vLand, int bHighArc,
                                         float* vVelOut)
{
    const float g = Gravity();
    const float d[3] = {vLand[0] - vFrom[0], vLand[1] - vFrom[1], vLand[2] - vFrom[2]};
    const float L2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (L2 < 1.0f)
        return 0;
    const float a = GRENADE_MAX_SPEED_SQ - g * d[2];
    // A negative value means the point is out of reach at full speed. This also covers targets so
    // high that a itself is negative.
    const float D = a * a - g * g * L2;
    if (D < 0.0f)
        return 0;
    const float root = sqrtf(D);
    // With gravity 800 and a level throw of 600 units, root is about 652000, giving roughly 0.70
    // seconds for the low arc and 2.14 for the high one.
    const float t = sqrtf(2.0f * (bHighArc ? a + root : a - root)) / g;
    if (!(t > 0.0f))
        return 0;
    VelocityForTime(d, t, g, vVelOut);
    return Actor_Grenade_IsValidTrajectory(self, vFrom, vVelOut, vLand);
}

// Looks for an arc that passes exactly through a hint on its way down to the landing height. The
// throw follows the hint's heading, so it may come down up to 192 units from vLand. The first hint
// in table order that works is taken.
int Actor_Grenade_CheckGrenadeHintToss(actor_s* self, const float* vFrom, const float* vLand, float* vVelOut)
{
    if (!level.grenadeHintCount)
        return 0;
    const float g = Gravity();
    const float dl = Vec2Distance(vFrom, vLand);
    const float hl = vLand[2] - vFrom[2];
    const float toLand[3] = {vLand[0] - vFrom[0], vLand[1] - vFrom[1], vLand[2] - vFrom[2]};
    for (unsigned int i = 0; i < level.grenadeHintCount; ++i)
    {
        const float* hint = g_grenadeHints[i];
        const float toHint[3] = {hint[0] - vFrom[0], hint[1] - vFrom[1], hint[2] - vFrom[2]};
        if (toLand[0] * toHint[0] + toLand[1] * toHint[1] + toLand[2] * toHint[2] < 0.0f)
            continue;
        const float dh = Vec2Distance(vFrom, hint);
        // The hint must come before the landing point. A hint straight above or below the hand has
        // no heading and would divide by zero.
        if (dh >= dl || dh == 0.0f)
            continue;
        const float hh = hint[2] - vFrom[2];
        const float dir[2] = {toHint[0] / dh, toHint[1] / dh};
        // The point checked later is this one, at the full distance along the hint's heading, not
        // vLand.
        const float actual[3] = {vFrom[0] + dl * dir[0], vFrom[1] + dl * dir[1], vLand[2]};
        if (Vec2Distance(actual, vLand) > GRENADE_HINT_REACH)
            continue;
        // Negative only when the hint lies above the straight line from hand to landing point,
        // which any ballistic arc through both requires.
        const float det = dh * hl - dl * hh;
        if (det >= 0.0f)
            continue;
        // Two equations, one for the hint and one for the landing, give horizontal speed h and
        // climb rate w. With gravity 800, a hint 200 away and 100 up, and a level landing at 400,
        // det is -40000, s is 0.01, and h and w are both 400. The grenade passes the hint at 0.5
        // seconds and lands at 1.
        const float s = -(g * 0.5f) / det;
        const float h = sqrtf(s * dl * dh * (dl - dh));
        if (!(h > 0.0f))
            continue;
        const float w = s * (dl * dl * hh - dh * dh * hl) / h;
        if (h * h + w * w > GRENADE_MAX_SPEED_SQ)
            continue;
        vVelOut[0] = h * dir[0];
        vVelOut[1] = h * dir[1];
        vVelOut[2] = w;
        if (Actor_Grenade_IsValidTrajectory(self, vFrom, vVelOut, actual))
            return 1;
    }
    return 0;
}

// Throws at full speed on the low arc at any hint that can be reached, nearest to the hand first,
// without regard to a target.
int Actor_Grenade_CheckDesperateToss(actor_s* self, const float* vFrom, float* vVelOut)
{
    if (!level.grenadeHintCount)
        return 0;
    // Raw float arrays cannot be assigned, which std::sort needs, so each row is viewed as a
    // struct of the same layout.
    struct Hint
    {
        float p[3];
    };
    Hint* hints = reinterpret_cast<Hint*>(g_grenadeHints);
    // This reorders the shared table itself, so a hint's index must not be kept across calls, and
    // the order in which the other searches meet the hints changes too.
    std::sort(hints, hints + level.grenadeHintCount,
              [vFrom](const Hint& a, const Hint& b) { return DistSq(a.p, vFrom) < DistSq(b.p, vFrom); });
    for (unsigned int i = 0; i < level.grenadeHintCount; ++i)
        if (Actor_Grenade_CheckMaximumEnergyToss(self, vFrom, g_grenadeHints[i], 0, vVelOut))
            return 1;
    return 0;
}

// Cuts the flight into straight legs, two up to the apex and two down, and sweeps each with a box
// tall enough to contain the arc. A throw that does not climb has only the two falling legs.
int Actor_Grenade_IsValidTrajectory(actor_s* self, const float* vFrom, const float* vVelocity,
                                    const float* vGoal)
{
    const float g = Gravity();
    if (!(g > 0.0f))
        return 0;
    float tApex;
    float tMidNear;
    float tHalf;
    if (vVelocity[2] > 0.0f)
    {
        tApex = vVelocity[2] / g;
        tMidNear = tApex * 0.5f;
        // D is the squared fall time from apex to goal height. Zero or less means the arc never
        // rises above the goal.
        const float D = tApex * tApex + 2.0f * (vFrom[2] - vGoal[2]) / g;
        if (D <= 0.0f)
            return 0;
        tHalf = sqrtf(D) * 0.5f;
    }
    else
    {
        tApex = tMidNear = 0.0f;
        const float D = vVelocity[2] * vVelocity[2] + 2.0f * g * (vFrom[2] - vGoal[2]);
        if (D <= 0.0f)
            return 0;
        tHalf = (vVelocity[2] + sqrtf(D)) / (2.0f * g);
    }
    const float tMidFar = tApex + tHalf;
    const float tLand = tMidFar + tHalf;
    // Height needs no test, because tLand was solved from it. As tLand is the crossing on the way
    // down, an arc that meets the goal while still rising misses here and is refused.
    if (std::fabs(vFrom[0] + vVelocity[0] * tLand - vGoal[0]) > GRENADE_ARRIVAL_TOLERANCE ||
        std::fabs(vFrom[1] + vVelocity[1] * tLand - vGoal[1]) > GRENADE_ARRIVAL_TOLERANCE)
        return 0;

    const int passEnt = self->ent->s.number;
    float mins[3];
    float maxs[3];
    float apex[3] = {vFrom[0], vFrom[1], vFrom[2]};
    int hit = 0;
    if (tApex > 0.0f)
    {
        // Over a leg of time T the arc rises at most g * T * T / 8 above its chord. With gravity
        // 800 and a half-second leg that is 25 units, so the box top becomes 26.
        SagBox(1.0f + g * tMidNear * tMidNear / 8.0f, mins, maxs);
        const float mid[3] = {vFrom[0] + vVelocity[0] * tMidNear, vFrom[1] + vVelocity[1] * tMidNear,
                              vFrom[2] + 1.5f * g * tMidNear * tMidNear};
        apex[0] = vFrom[0] + vVelocity[0] * tApex;
        apex[1] = vFrom[1] + vVelocity[1] * tApex;
        apex[2] = vFrom[2] + g * tApex * tApex * 0.5f;
        SV_SightTrace(&hit, vFrom, mins, maxs, mid, passEnt, ENTITYNUM_NONE, GRENADE_PATH_MASK);
        if (hit)
            return 0;
        SV_SightTrace(&hit, mid, mins, maxs, apex, passEnt, ENTITYNUM_NONE, GRENADE_PATH_MASK);
        if (hit)
            return 0;
    }
    SagBox(1.0f + g * tHalf * tHalf / 8.0f, mins, maxs);
    const float farMid[3] = {vFrom[0] + vVelocity[0] * tMidFar, vFrom[1] + vVelocity[1] * tMidFar,
                             vFrom[2] + tMidFar * (vVelocity[2] - g * tMidFar * 0.5f)};
    // When there was no climb, apex still holds the release point, so this leg starts at the hand.
    SV_SightTrace(&hit, apex, mins, maxs, farMid, passEnt, ENTITYNUM_NONE, GRENADE_PATH_MASK);
    if (hit)
        return 0;

    trace_t trace;
    // The last leg needs to know where it stopped and on what, so it uses a full trace instead of
    // a sight test.
    G_TraceCapsule(&trace, farMid, mins, maxs, vGoal, passEnt, GRENADE_PATH_MASK, nullptr, 0);
    if (trace.fraction == 1.0f)
        return 1;
    const int hitNum = Trace_GetEntityHitId(&trace);
    if (hitNum == ENTITYNUM_WORLD)
    {
        float end[3];
        for (int i = 0; i < 3; ++i)
            end[i] = farMid[i] + trace.fraction * (vGoal[i] - farMid[i]);
        const float d2 = DistSq(end, vGoal);
        // Stopping on the world within 4 units of the goal is good enough. Up to 30 units is
        // accepted only on ground sloping less than 60 degrees, not against a wall.
        return d2 <= 16.0f || (d2 <= 900.0f && trace.normal.v[2] > 0.5f);
    }
    const gentity_s* hitEnt = &g_entities[hitNum];
    // Striking an enemy directly counts as success; any other entity in the way refuses the throw.
    return hitEnt->sentient && hitEnt->sentient->eTeam == Sentient_EnemyTeam(self->sentient->eTeam);
}

// Here the launch speed is given by the caller, so the elevation is solved instead of the time. A
// null vOffset means vStandPos already is the muzzle position.
int Actor_GrenadeLauncher_CheckPos(actor_s* self, const float* vStandPos, const float* vOffset,
                                   const float* vTargetPos, float speed, float* vPosOut, float* vVelOut)
{
    const float g = Gravity();
    if (!(g > 0.0f))
        return 0;
    if (vOffset)
        Actor_Grenade_GetTossFromPosition(self, vStandPos, vOffset, vPosOut);
    else
        for (int i = 0; i < 3; ++i)
            vPosOut[i] = vStandPos[i];
    const float x = Vec2Distance(vPosOut, vTargetPos);
    if (x == 0.0f)
        return 0;
    const float y = vTargetPos[2] - vPosOut[2];
    const float v2 = speed * speed;
    // Negative when the target is out of range at this speed.
    const float disc = v2 * v2 - g * (g * x * x + 2.0f * y * v2);
    if (disc < 0.0f)
        return 0;
    // The flatter of the two elevations: the shorter flight.
    const float theta = atanf((v2 - sqrtf(disc)) / (g * x));
    const float dir[2] = {(vTargetPos[0] - vPosOut[0]) / x, (vTargetPos[1] - vPosOut[1]) / x};
    const float horizontal = speed * cosf(theta);
    vVelOut[0] = horizontal * dir[0];
    vVelOut[1] = horizontal * dir[1];
    vVelOut[2] = speed * sinf(theta);
    return Actor_Grenade_IsValidTrajectory(self, vPosOut, vVelOut, vTargetPos);
}

// Refuses a target with a sentient inside the widened explosion radius, unless that sentient
// belongs to the enemy team; neutrals count like friends.
int Actor_Grenade_IsSafeTarget(actor_s* self, const float* vTargetPos, int weaponIndex)
{
    const float r =
        GRENADE_SAFETY_FACTOR * static_cast<float>(BG_GetWeaponDef(weaponIndex)->iExplosionRadius);
    const team_t enemy = Sentient_EnemyTeam(self->sentient->eTeam);
    for (sentient_s* s = Sentient_FirstSentient(-1); s; s = Sentient_NextSentient(s, -1))
    {
        if (s->eTeam == enemy)
            continue;
        float origin[3];
        Sentient_GetOrigin(s, origin);
        if (DistSq(origin, vTargetPos) < r * r)
            return 0;
    }
    return 1;
}

// Tells whether the actor would escape damage at vPoint from the grenade it has in pGrenade. That
// reference must be set, and the grenade's landing position already predicted, since the blast is
// centred there. Flashbangs are never treated as a danger.
int Actor_Grenade_IsPointSafe(actor_s* self, const float* vPoint)
{
    gentity_s* grenade = self->pGrenade.ent();
    const WeaponDef* weapDef = BG_GetWeaponDef(grenade->s.weapon);
    if (weapDef->projExplosion == WEAPPROJEXP_FLASHBANG)
        return 1;
    const float radius = GRENADE_SAFETY_FACTOR * static_cast<float>(weapDef->iExplosionRadius);
    return !G_CanRadiusDamageFromPos(self->ent, vPoint, grenade, grenade->missile.predictLandPos, radius,
                                     1.0f, nullptr, 0.0f, true, 0x802013);
}

// Predicts once per grenade and caches the result on it. An all-zero position stands for "not
// predicted yet", so it must be zeroed to force a new prediction.
void Actor_PredictGrenadeLandPos(gentity_s* grenade)
{
    float* land = grenade->missile.predictLandPos;
    if (land[0] != 0.0f || land[1] != 0.0f || land[2] != 0.0f)
        return;
    // Some clip bits are dropped just for the simulation; the saved mask must go back before the
    // grenade moves for real.
    const int savedMask = grenade->clipmask;
    grenade->clipmask &= ~0x200C000;
    int timeAtRest = 0;
    float predicted[3];
    const int ok = G_PredictMissile(grenade, grenade->nextthink - level.time, predicted, 1, &timeAtRest);
    grenade->clipmask = savedMask;
    grenade->missile.predictLandTime = timeAtRest;
    // If the prediction fails, the grenade's present position stands in for the landing point, so
    // readers still get a usable place.
    for (int i = 0; i < 3; ++i)
        land[i] = ok ? predicted[i] : grenade->r.currentOrigin[i];
}
