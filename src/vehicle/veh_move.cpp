// Scripted vehicle movement: following a vehicle path at the vehicle's own speed, driving to a goal with
// limited acceleration, braking and a heading of its own, hovering about a goal, and the lean of the body
// into its acceleration.
#include "vehicle/veh_body_local.h"
#include "vehicle/veh_level.h"

#include "game/g_random.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"

#include <cmath>

using namespace veh_body;

namespace
{

constexpr float VEH_INV_STEP = 15.151515f; // 1 / VEH_THINK_STEP

constexpr float minAccel = 0.0f;
constexpr float minAngularAccel = 1.0f; // degrees per second squared of tilt, at no acceleration
constexpr float maxAngularAccel = 45.0f;
constexpr float minFrac = 0.1f; // share of the largest tilt, at no acceleration
constexpr float maxFrac = 1.0f;
constexpr float minStoppingTime = 2.5f; // seconds over which the tilt fades while stopping, at full accel
constexpr float maxStoppingTIme = 3.5f;
constexpr float SLOW_DOWN_FACTOR = 0.2f;
constexpr float EPSILON = 0.001f;
constexpr float MAX_HOVER_ANGLE = 5.0f;     // degrees
constexpr float MAX_HOVER_ANGLE_VEL = 3.0f; // degrees per second
constexpr float COEFFICIENT = 5.0f;
constexpr float MAX_SPEED_FOR_HOVER = 35.2f; // 2 miles per hour
constexpr float NEW_HOVER_DIST_FACTOR = 0.25f;
constexpr float START_MOVE_ANGLE = 30.0f;
constexpr float TILT_DECEL_SCALE = 0.4f;
constexpr float PATH_PITCH_RATE = 6.0f;
constexpr float PATH_YAW_RATE = 4.0f;
constexpr float PATH_ROLL_RATE = 6.0f;

inline float Length2(const float* v)
{
    return I_sqrt(v[0] * v[0] + v[1] * v[1]);
}

inline float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// Notifies reach scripts only while the server's scripts run.
void VEH_Notify(gentity_s* ent, unsigned short name)
{
    if (ScriptsRun())
        Scr_Notify(ent, name, 0);
}

// The share of the definition's acceleration that accel makes up, 0..1. A definition without an
// acceleration has reached its full share with any acceleration at all (the quotient would be 0 / 0).
float VEH_CalcAccelFraction(float accel, int infoIdx)
{
    const float full = VEH_GetVehicleInfo(infoIdx)->accel;
    if (!(full > 0.0f))
        return accel > minAccel ? 1.0f : 0.0f;
    return Clamp(accel, minAccel, full) / full;
}

float VEH_CalcAngularAccel(float frac)
{
    return minAngularAccel * (1.0f - frac) + maxAngularAccel * frac;
}

float VEH_CalcAngleForAccel(float frac)
{
    return minFrac * (1.0f - frac) + maxFrac * frac;
}

float VEH_CalcStoppingTime(float frac)
{
    return minStoppingTime * frac + maxStoppingTIme * (1.0f - frac);
}

// Drives one angle toward its target with a rate limit, an acceleration and a deceleration that ends
// the turn on the target; overShoot shortens the braking angle, so the turn runs past and comes back.
void VEH_UpdateAngleAndAngularVel(int index, float desiredAngle, float accel, float decel, float overShoot,
                                  vehicle_physic_t* phys)
{
    const float diff = AngleDelta(desiredAngle, phys->angles[index]);
    const float rate = phys->rotVel[index];
    if (diff == 0.0f && rate == 0.0f)
        return;
    float targetRate = phys->maxAngleVel[index];
    float acc = accel;
    const float absRate = std::fabs(rate);
    if (diff * rate >= 0.0f && std::fabs(diff) <= 0.5f * absRate * (absRate / decel) * (1.0f - overShoot))
    {
        targetRate = 0.0f;
        acc = decel;
    }
    if (diff < 0.0f)
        targetRate = -targetRate;
    if (absRate < VEH_THINK_STEP * acc && std::fabs(diff) < VEH_THINK_STEP * absRate)
    {
        phys->angles[index] = AngleNormalize180(desiredAngle);
        phys->rotVel[index] = 0.0f;
        return;
    }
    phys->rotVel[index] = VEH_AccelerateSpeed(rate, targetRate, acc, VEH_THINK_STEP);
    phys->angles[index] = AngleNormalize180(phys->angles[index] + VEH_THINK_STEP * phys->rotVel[index]);
}

// The yaw step's acceleration, deceleration and overshoot, after noting a new desired yaw.
void VEH_GetYawRates(scr_vehicle_s* veh, float desiredYaw, float* accel, float* decel, float* overShoot)
{
    *accel = veh->phys.yawAccel;
    *decel = veh->phys.yawDecel;
    if (desiredYaw != veh->prevGoalYaw)
    {
        veh->yawSlowDown = 0;
        veh->prevGoalYaw = desiredYaw;
    }
    if (veh->yawSlowDown)
    {
        *accel *= SLOW_DOWN_FACTOR;
        *decel *= SLOW_DOWN_FACTOR;
    }
    *overShoot = (veh->hasGoalYaw || veh->hasTargetYaw) ? veh->yawOverShoot : 0.0f;
}

void VEH_UpdateYawAngularVel(gentity_s* ent, float desiredYaw)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    float accel, decel, overShoot;
    VEH_GetYawRates(veh, desiredYaw, &accel, &decel, &overShoot);
    // A tank turns on its tracks and stops on its heading.
    if (Info(ent)->type == VEH_TANK)
        overShoot = 0.0f;
    VEH_UpdateAngleAndAngularVel(YAW, desiredYaw, accel, decel, overShoot, &veh->phys);
}

// The yaw step that notifies "goal_yaw" once the arrival heading is crossed or reached, in this step or
// in the think's first one (yawAtStart is the yaw before that): a crossing the first step made would
// otherwise go unheard, and a heading it reached never heard at all, as every later step starts on it.
void VEH_UpdateYawAndNotify(gentity_s* ent, float desiredYaw, float yawAtStart)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    float accel, decel, overShoot;
    VEH_GetYawRates(veh, desiredYaw, &accel, &decel, &overShoot);
    const float diffStart = AngleDelta(yawAtStart, veh->goalYaw);
    const float diffBefore = AngleDelta(phys.angles[YAW], veh->goalYaw);
    const float rateBefore = phys.rotVel[YAW];
    VEH_UpdateAngleAndAngularVel(YAW, desiredYaw, accel, decel, overShoot, &phys);
    if (!veh->hasGoalYaw)
        return;
    // A reversal of the turn means it ran past: the way back is taken slowly.
    if (rateBefore * phys.rotVel[YAW] < 0.0f)
        veh->yawSlowDown = 1;
    const float diffAfter = AngleDelta(phys.angles[YAW], veh->goalYaw);
    auto arrived = [](float from, float to)
    { return std::fabs(from) > EPSILON && (to * from < 0.0f || std::fabs(to) < EPSILON); };
    if (arrived(diffStart, diffBefore) || arrived(diffBefore, diffAfter))
        VEH_Notify(ent, scr_const.goal_yaw);
}

float VEH_UpdateMove_GetDesiredYaw(scr_vehicle_s* veh, const float* desiredDir)
{
    const vehicle_physic_t& phys = veh->phys;
    if (const gentity_s* target = veh->lookAtEnt.ent())
    {
        const float toTarget[3] = {target->r.currentOrigin[0] - phys.origin[0],
                                   target->r.currentOrigin[1] - phys.origin[1],
                                   target->r.currentOrigin[2] - phys.origin[2]};
        return vectoyaw(toTarget);
    }
    const bool hovering = VEH_IsHovering(veh);
    if (veh->hasGoalYaw && (veh->stopping || hovering))
    {
        // Turn to the arrival heading early enough to end the turn as the vehicle comes to rest.
        const float timeToStop = veh->speed / veh->manualDecel;
        const float rate = phys.maxAngleVel[YAW];
        float timeToTurn = 2.0f * rate / phys.yawAccel;
        const float turnAngle = 0.5f * rate * timeToTurn;
        const float diff = std::fabs(AngleDelta(veh->goalYaw, phys.angles[YAW]));
        if (timeToTurn < timeToStop && turnAngle < diff)
            timeToTurn += (diff - turnAngle) / rate;
        if (timeToTurn >= timeToStop)
            return veh->goalYaw;
    }
    if (veh->hasTargetYaw)
        return veh->targetYaw;
    if (hovering)
        return phys.angles[YAW];
    return vectoyaw(desiredDir);
}

// Decides whether the vehicle brakes for its goal now; the part of the step it then spends braking (the
// rest of the step it coasts at its old velocity).
float VEH_UpdateMove_CheckStop(scr_vehicle_s* veh, float distToGoal)
{
    const float newSpeed =
        VEH_AccelerateSpeed(veh->speed, veh->manualSpeed, veh->manualAccel, VEH_THINK_STEP);
    const float time = newSpeed / veh->manualDecel;
    const float stopDist = 0.5f * newSpeed * time;
    if (distToGoal - VEH_THINK_STEP * newSpeed <= stopDist && veh->speed > 0.0f)
    {
        veh->stopping = 1;
        if (distToGoal > stopDist)
            return Clamp(VEH_THINK_STEP - (distToGoal - stopDist) / veh->speed, 0.0f, VEH_THINK_STEP);
        return VEH_THINK_STEP;
    }
    veh->stopping = 0;
    return VEH_THINK_STEP;
}

int VEH_UpdateMove_CheckGoalReached(gentity_s* ent, float distToGoal)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (!veh->stopAtGoal)
    {
        // Passing through: the goal lies within this step.
        if (distToGoal > VEH_THINK_STEP * veh->speed)
            return 0;
        VEH_Notify(ent, scr_const.goal);
        return 1;
    }
    const float radius = veh->hover.hoverRadius;
    const bool reached = radius != 0.0f ? distToGoal <= radius && veh->speed < MAX_SPEED_FOR_HOVER
                                        : (veh->stopping || distToGoal == 0.0f) && veh->speed == 0.0f;
    if (!reached)
        return 0;
    veh->moveState = VEH_MOVESTATE_HOVER;
    if (radius == 0.0f)
    {
        for (int i = 0; i < 3; ++i)
        {
            veh->phys.accel[i] = 0.0f;
            veh->phys.vel[i] = 0.0f;
        }
    }
    VEH_Notify(ent, scr_const.goal);
    return 1;
}

void VEH_UpdateMove_CheckNearGoal(gentity_s* ent, float distToGoal)
{
    const float near = ent->scr_vehicle->nearGoalNotifyDist;
    if (near != 0.0f && distToGoal < near)
        VEH_Notify(ent, scr_const.near_goal);
}

// The lean term: the body leans further the faster it goes, fully at maxDragSpeed. A speed of 0 or
// less gives no lean at all (it would divide by it).
void VEH_AddFakeDrag(const float* vel, float maxDragSpeed, float* accelVec)
{
    if (!(maxDragSpeed > 0.0f))
        return;
    const float h = Length2(vel);
    if (h == 0.0f)
        return;
    const float f = std::fmin(h, maxDragSpeed) / maxDragSpeed;
    const float scale = COEFFICIENT * f * f / h;
    accelVec[0] += scale * vel[0];
    accelVec[1] += scale * vel[1];
}

float VEH_GetAccelForAngles(scr_vehicle_s* veh)
{
    VehicleHover& hover = veh->hover;
    if (!VEH_IsHovering(veh))
    {
        hover.useHoverAccelForAngles = 0;
        return veh->manualAccel;
    }
    if (hover.useHoverAccelForAngles)
        return hover.hoverAccel;
    // The hover's gentle tilt takes over only once the body is level and calm.
    const vehicle_physic_t& phys = veh->phys;
    if (std::fabs(phys.angles[PITCH]) > MAX_HOVER_ANGLE || std::fabs(phys.angles[ROLL]) > MAX_HOVER_ANGLE ||
        std::fabs(phys.rotVel[PITCH]) > MAX_HOVER_ANGLE_VEL ||
        std::fabs(phys.rotVel[ROLL]) > MAX_HOVER_ANGLE_VEL)
        return veh->manualAccel;
    hover.useHoverAccelForAngles = 1;
    return hover.hoverAccel;
}

void VEH_UpdateMoveOrientation(gentity_s* ent, const float* desiredDir, float distToGoal, float yawAtStart)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    VEH_UpdateYawAndNotify(ent, VEH_UpdateMove_GetDesiredYaw(veh, desiredDir), yawAtStart);

    float accelVec[3];
    Copy(phys.accel, accelVec);
    VEH_AddFakeDrag(phys.vel, veh->maxDragSpeed, accelVec);
    const float horizontalAccel = Length2(accelVec) / VEH_THINK_STEP;
    Vec3NormalizeTo(accelVec, accelVec);

    const float sinYaw = sinf(phys.angles[YAW] * DEG2RAD_F);
    const float cosYaw = cosf(phys.angles[YAW] * DEG2RAD_F);
    const float bodyDir[2] = {cosYaw, sinYaw};
    const float perpDir[2] = {sinYaw, -cosYaw};

    const float frac = VEH_CalcAccelFraction(horizontalAccel, veh->infoIdx);
    float stoppingFactor = 1.0f;
    if (veh->stopping && horizontalAccel > 0.0f)
    {
        const float t = Length2(phys.vel) / horizontalAccel;
        const float total = VEH_CalcStoppingTime(frac);
        if (t < total)
            stoppingFactor = t / total;
    }
    const float amount = VEH_CalcAngleForAccel(frac);
    const float tiltAccel =
        VEH_CalcAngularAccel(VEH_CalcAccelFraction(VEH_GetAccelForAngles(veh), veh->infoIdx));
    const float tiltDecel = TILT_DECEL_SCALE * tiltAccel;
    const float pitch = amount * phys.maxPitchAngle * Dot2(bodyDir, accelVec) * stoppingFactor;
    const float roll = amount * phys.maxRollAngle * Dot2(perpDir, accelVec) * stoppingFactor;
    VEH_UpdateAngleAndAngularVel(PITCH, pitch, tiltAccel, tiltDecel, 0.0f, &phys);
    VEH_UpdateAngleAndAngularVel(ROLL, roll, tiltAccel, tiltDecel, 0.0f, &phys);
}

// Brakes so as to stop at the goal, or, passing through it, when the turn into it is too tight.
void VEH_CheckHorizontalVelocityToGoal(scr_vehicle_s* veh, const float* vecToGoal, float accelMax,
                                       float* accelVec)
{
    const float dist = Length2(vecToGoal);
    if (dist < 1.0f)
        return;
    float* vel = veh->phys.vel;
    const float v = Length2(vel);
    if (veh->stopAtGoal)
    {
        float next[2] = {vel[0] + accelVec[0], vel[1] + accelVec[1]};
        const float nextSpeed = Length2(next);
        if (!(nextSpeed > 0.0f))
            return;
        const float required = v * v / (2.0f * dist);
        if (!(required * VEH_THINK_STEP > std::fabs(nextSpeed - v)))
            return;
        // Braking never turns the vehicle round: at worst it comes to rest.
        const float braked = std::fmax(v - required * VEH_THINK_STEP, 0.0f);
        const float scale = braked / nextSpeed;
        accelVec[0] = next[0] * scale - vel[0];
        accelVec[1] = next[1] * scale - vel[1];
        return;
    }
    const float cross = std::fabs(vel[0] * vecToGoal[1] - vel[1] * vecToGoal[0]);
    if (cross <= dist)
        return;
    const float p = Dot2(vel, vecToGoal) / v;
    const float q = cross / v;
    // The circle that leaves along the velocity and runs through the goal.
    const float radius = (p * p + q * q) / (2.0f * q);
    if (radius <= 1.0f || v * v <= accelMax * radius)
        return;
    const float brake = std::fmin(v * v / radius, v);
    const float k = -veh->turningAbility * brake / v * VEH_THINK_STEP;
    for (int i = 0; i < 2; ++i)
    {
        const float change = k * vel[i];
        vel[i] += change;
        accelVec[i] += change;
    }
}

} // namespace

float VEH_AccelerateSpeed(float speed, float target, float accel, float dt)
{
    if (speed < target)
        return std::fmin(speed + accel * dt, target);
    if (speed > target)
        return std::fmax(speed - accel * dt, target);
    return speed;
}

void VEH_GetNewSpeedAndAccel(scr_vehicle_s* veh, float dt, int hovering, float speedScale, float* newSpeed,
                             float* accelMax)
{
    float target, accel, decel;
    if (hovering)
    {
        target = veh->hover.hoverSpeed;
        accel = veh->hover.hoverAccel;
        decel = veh->hover.hoverAccel * 0.5f;
    }
    else
    {
        target = veh->manualSpeed;
        accel = veh->manualAccel;
        decel = veh->manualDecel;
    }
    if (veh->stopping)
    {
        *newSpeed = VEH_AccelerateSpeed(veh->speed, 0.0f, decel, dt);
        *accelMax = decel;
    }
    else
    {
        *newSpeed = VEH_AccelerateSpeed(veh->speed, target, accel, dt);
        *accelMax = accel;
    }
    *newSpeed *= speedScale;
    *accelMax *= speedScale;
}

int VEH_IsHovering(const scr_vehicle_s* veh)
{
    return veh->moveState == VEH_MOVESTATE_HOVER;
}

void VEH_CancelAIMove(gentity_s* ent)
{
    ent->scr_vehicle->flags &= ~VEH_FLAG_GOAL_MOVE;
    if (Info(ent)->type == VEH_HELICOPTER)
        HELI_CancelAIMove(ent);
}

void VEH_UpdatePath(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    vehicle_pathpos_t next = veh->pathPos;
    if (next.nodeIdx < 0)
        return;
    const bool endedBefore = next.endOfPath != 0;

    const float prevSpeed = veh->speed;
    const float pathSpeed = veh->pathPos.speed;
    switch (veh->manualMode)
    {
    case 0:
        veh->speed = pathSpeed;
        break;
    case 1:
        veh->speed = VEH_AccelerateSpeed(veh->speed, veh->manualSpeed, veh->manualAccel, VEH_THINK_STEP);
        break;
    case 2:
        // Back to the path's speed, which then takes over.
        veh->speed = VEH_AccelerateSpeed(veh->speed, pathSpeed, veh->manualAccel, VEH_THINK_STEP);
        if (veh->speed == pathSpeed)
            veh->manualMode = 0;
        break;
    default:
        break;
    }

    // A path step covers 0.066 s at the path's speed: the vehicle's speed says how many it takes.
    if (pathSpeed > 0.0f)
        veh->manualTime += veh->speed / pathSpeed;
    else
        veh->manualTime = 0.0f;
    // A step reports the wait node from every position on the node's own segment: only the step that
    // comes onto it from before it has reached it.
    bool passedWaitNode = false;
    while (veh->manualTime >= 1.0f)
    {
        const int16_t from = next.nodeIdx;
        if (G_VehUpdatePathPos(&next, veh->waitNode) && from != veh->waitNode)
            passedWaitNode = true;
        veh->manualTime -= 1.0f;
    }
    veh->pathPos = next;
    // The step under way, only to place the body between its ends.
    if (veh->manualTime > 0.0f)
        G_VehUpdatePathPos(&next, -1);
    if (veh->pathPos.endOfPath)
        veh->speed = 0.0f;

    const float frac = veh->manualTime;
    Lerp(veh->pathPos.origin, next.origin, frac, phys.origin);
    for (int i = 0; i < 3; ++i)
        phys.angles[i] = LerpAngle(veh->pathPos.angles[i], next.angles[i], frac);
    phys.angles[PITCH] =
        DiffTrackAngle(phys.angles[PITCH], phys.prevAngles[PITCH], PATH_PITCH_RATE, VEH_THINK_STEP);
    phys.angles[YAW] = DiffTrackAngle(phys.angles[YAW], phys.prevAngles[YAW], PATH_YAW_RATE, VEH_THINK_STEP);
    phys.angles[ROLL] =
        DiffTrackAngle(phys.angles[ROLL], phys.prevAngles[ROLL], PATH_ROLL_RATE, VEH_THINK_STEP);
    if (IsWheeled(Info(ent)))
        VEH_GroundPlant(ent, &phys, 1);

    for (int i = 0; i < 3; ++i)
    {
        phys.vel[i] = (phys.origin[i] - phys.prevOrigin[i]) * VEH_INV_STEP;
        phys.rotVel[i] = AngleDelta(phys.angles[i], phys.prevAngles[i]) * VEH_INV_STEP;
    }
    phys.bodyVel[0] = veh->speed;
    phys.bodyVel[1] = 0.0f;
    phys.bodyVel[2] = 0.0f;

    if (passedWaitNode && veh->waitNode > -1)
        VEH_Notify(ent, scr_const.reached_wait_node);
    if (veh->pathPos.endOfPath)
        VEH_Notify(ent, scr_const.reached_end_node);
    // The end is told in every think the vehicle stands there; it was reached once.
    if (veh->pathPos.endOfPath && !endedBefore)
        ++veh_runCounts.pathEnds;
    const float wait = veh->waitSpeed;
    if (wait >= 0.0f &&
        ((prevSpeed <= wait && veh->speed >= wait) || (prevSpeed >= wait && veh->speed <= wait)))
        VEH_Notify(ent, scr_const.reached_wait_speed);
}

void VEH_UpdateMoveToGoal(gentity_s* ent, const float* goalPos)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    const bool tank = Info(ent)->type == VEH_TANK;
    const int hovering = VEH_IsHovering(veh);

    // The goal's height plays no part: only the way across the ground counts.
    const float vecToGoal[3] = {goalPos[0] - phys.origin[0], goalPos[1] - phys.origin[1], 0.0f};
    const float distToGoal = Length2(vecToGoal);
    float desiredDir[3] = {0.0f, 0.0f, 0.0f};
    if (distToGoal > 0.0f)
    {
        desiredDir[0] = vecToGoal[0] / distToGoal;
        desiredDir[1] = vecToGoal[1] / distToGoal;
    }
    const float desiredYaw = VEH_UpdateMove_GetDesiredYaw(veh, desiredDir);
    if (distToGoal == 0.0f)
    {
        phys.vel[0] = phys.vel[1] = phys.vel[2] = 0.0f;
        if (tank)
            VEH_GroundPlant(ent, &phys, 1);
        return;
    }

    const float yawAtStart = phys.angles[YAW];
    VEH_UpdateYawAngularVel(ent, desiredYaw);
    float prevVel[3];
    Copy(phys.vel, prevVel);
    const float dt = veh->stopAtGoal ? VEH_UpdateMove_CheckStop(veh, distToGoal) : VEH_THINK_STEP;

    // Facing away from the goal the vehicle gathers no speed until it has turned toward it.
    const float yawError = std::fabs(AngleDelta(desiredYaw, phys.angles[YAW]));
    const float speedScale = yawError < START_MOVE_ANGLE ? 1.0f - yawError / START_MOVE_ANGLE : 0.0f;
    float newSpeed, accelMax;
    VEH_GetNewSpeedAndAccel(veh, dt, hovering, speedScale, &newSpeed, &accelMax);

    float accelVec[3];
    for (int i = 0; i < 3; ++i)
        accelVec[i] = newSpeed * desiredDir[i] - prevVel[i];
    const float desiredVel[2] = {newSpeed * desiredDir[0], newSpeed * desiredDir[1]};
    if (!veh->stopping && veh->speed <= veh->manualSpeed && Dot2(prevVel, desiredVel) > 0.0f &&
        Dot2(prevVel, accelVec) < 0.0f)
    {
        // Turning toward the goal costs no speed.
        float along[2] = {prevVel[0], prevVel[1]};
        Vec2Normalize(along);
        const float d = Dot2(accelVec, along);
        accelVec[0] -= d * along[0];
        accelVec[1] -= d * along[1];
    }
    const float limit = accelMax * dt;
    const float accelLen = I_sqrt(LengthSq(accelVec));
    if (accelLen > limit)
    {
        const float scale = limit / accelLen;
        for (float& c : accelVec)
            c *= scale;
    }
    if (!hovering)
        VEH_CheckHorizontalVelocityToGoal(veh, vecToGoal, accelMax, accelVec);

    for (int i = 0; i < 3; ++i)
        phys.vel[i] = prevVel[i] + accelVec[i];
    veh->speed = I_sqrt(LengthSq(phys.vel));
    if (tank)
    {
        float forward[3];
        AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            phys.vel[i] = veh->speed * forward[i];
    }

    for (int i = 0; i < 3; ++i)
        phys.accel[i] += 0.5f * (accelVec[i] - phys.accel[i]);
    const float smoothedLen = I_sqrt(LengthSq(phys.accel));
    if (smoothedLen > limit && !veh->stopAtGoal)
    {
        const float scale = limit / smoothedLen;
        for (float& c : phys.accel)
            c *= scale;
    }

    // The part of the step before braking began is covered at the old velocity.
    if (dt < VEH_THINK_STEP)
        Mad(phys.origin, VEH_THINK_STEP - dt, prevVel, phys.origin);
    for (int i = 0; i < 3; ++i)
        phys.origin[i] += dt * (prevVel[i] + phys.vel[i]) * 0.5f;

    if (tank)
        VEH_GroundPlant(ent, &phys, 1);
    else
        VEH_UpdateMoveOrientation(ent, desiredDir, distToGoal, yawAtStart);

    if (!hovering)
    {
        VEH_UpdateMove_CheckNearGoal(ent, distToGoal);
        VEH_UpdateMove_CheckGoalReached(ent, distToGoal);
    }
}

void VEH_SetHoverGoal(gentity_s* ent)
{
    VehicleHover& hover = ent->scr_vehicle->hover;
    const float r = hover.hoverRadius;
    for (float& c : hover.hoverGoalPos)
    {
        // Less half the old offset: the next point tends to lie on the other side of the goal.
        c = r == 0.0f ? 0.0f : G_flrand(-r, r) - 0.5f * c;
    }
}

void VEH_UpdateHover(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    float point[3];
    for (int i = 0; i < 3; ++i)
        point[i] = veh->goalPosition[i] + veh->hover.hoverGoalPos[i];
    VEH_UpdateMoveToGoal(ent, point);
    // Measured across the ground, as the movement toward it is.
    const float d[2] = {point[0] - veh->phys.origin[0], point[1] - veh->phys.origin[1]};
    if (Length2(d) < NEW_HOVER_DIST_FACTOR * veh->hover.hoverRadius)
        VEH_SetHoverGoal(ent);
}

void VEH_UpdateAIMove(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    switch (veh->moveState)
    {
    case VEH_MOVESTATE_MOVE:
        VEH_UpdateMoveToGoal(ent, veh->goalPosition);
        break;
    case VEH_MOVESTATE_HOVER:
        VEH_UpdateHover(ent);
        break;
    case VEH_MOVESTATE_PLANE_ONCURVE:
        VEH_UpdatePlaneOnCurve(ent);
        break;
    case VEH_MOVESTATE_PLANE_FREE:
        VEH_UpdatePlaneFree(ent);
        break;
    case VEH_MOVESTATE_STOP:
    default:
        break;
    }
    VEH_UpdateNonPilotClient(ent);
}
