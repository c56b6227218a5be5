// The player-driven helicopter: sticks to target velocities, limited acceleration and deceleration, the
// tilt spring with its hover jitter, soft collisions ahead of walls and the script's collision warnings.
#include "vehicle/veh_body_local.h"
#include "vehicle/veh_level.h"

#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"

#include <cmath>

using namespace veh_body;

namespace
{

constexpr float HELI_MPH_TO_IPS = 17.6f;    // inches per second in a mile per hour
constexpr float HELI_INV_STEP = 15.151515f; // 1 / VEH_THINK_STEP
constexpr float HELI_STICK_FULL = 127.0f;
constexpr int HELI_STEP_MSEC = 66;       // one integration step, in the jitter's milliseconds
constexpr int HELI_JITTER_MIN_MSEC = 66; // a jitter target never lasts less than a step
// Measured in world units and squared where it is compared. It also keeps HELI_SoftenCollisions
// from dividing by a squared error near zero.
constexpr float HELI_SOFT_MIN_ERROR = 1.0f;

constexpr int HELI_EF_PILOTING = 0x80000; // player-state entity flag: the view follows the helicopter
// Either bit is enough to silence the sticks, since the test is a bitwise AND against the pair.
constexpr int HELI_PMF_NO_INPUT = 0x400 | 0x800;
constexpr int HELI_BUTTON_FREE_LOOK = 0x800;
constexpr int HELI_BUTTON_LEFT_BUMPER = 0x4000;
constexpr int HELI_BUTTON_RIGHT_BUMPER = 0x8000;

// The switch in ReadSticks names only the two bumper layouts, so a setting outside this list
// behaves like HELI_CONTROLS_STICK.
enum HeliYawAltitudeControls
{
    HELI_CONTROLS_STICK = 0,
    HELI_CONTROLS_YAW_ON_BUMPERS = 1,
    HELI_CONTROLS_ALTITUDE_ON_BUMPERS = 2,
};

// Reads the float member, so it suits float settings only; switches and enumerations here are read
// through enabled and integer instead.
float Dvar(const dvar_s* d)
{
    return d->current.value;
}

float Length(const float* v)
{
    return std::sqrt(LengthSq(v));
}

bool IsZero(const float* v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// The change DiffTrack makes in one step, as a rate per second, within the axis's limit.
float TrackAccel(float target, float current, float rate, float limit)
{
    return Clamp((DiffTrack(target, current, rate, VEH_THINK_STEP) - current) / VEH_THINK_STEP, -limit,
                 limit);
}

// Forward and left of a yaw, flat.
void YawAxes(float yaw, float* forward, float* left)
{
    float right[3];
    YawVectors(yaw, forward, right);
    for (int i = 0; i < 3; ++i)
        left[i] = -right[i];
}

// The driver's sticks as four bytes: forward, sideways, altitude and yaw.
void ReadSticks(gentity_s* ent, signed char* move)
{
    // Zeroed before any return, so a helicopter without an owning client, or with input blocked,
    // gets centred sticks and brakes to a hover.
    move[0] = move[1] = move[2] = move[3] = 0;
    gentity_s* owner = ent->r.ownerNum.ent();
    if (!owner || !owner->client)
        return;
    gclient_s* client = owner->client;
    // Set before the input check, so a driver whose input is blocked keeps the helicopter's view;
    // only free look takes the flag away again.
    client->ps.eFlags |= HELI_EF_PILOTING;
    client->linkAnglesFrac = 0.0f;
    if (client->ps.pm_flags & HELI_PMF_NO_INPUT)
        return;

    const usercmd_s& cmd = client->sess.cmd;
    move[0] = cmd.forwardmove;
    move[1] = cmd.rightmove;
    if (cmd.buttons & HELI_BUTTON_FREE_LOOK)
    {
        // The pilot looks round within the turret's spans; the helicopter holds its height and heading.
        const vehicle_info_t* info = Info(ent);
        client->ps.eFlags &= ~HELI_EF_PILOTING;
        // The lower bounds are negated because the definition stores spans as magnitudes: a span
        // of 20 up and 10 down allows pitch from -20 to 10.
        client->linkAnglesMinClamp[0] = -info->turretVertSpanUp;
        client->linkAnglesMinClamp[1] = -info->turretHorizSpanRight;
        client->linkAnglesMaxClamp[0] = info->turretVertSpanDown;
        client->linkAnglesMaxClamp[1] = info->turretHorizSpanLeft;
        return;
    }

    const auto bumpers = [&](int positive, int negative) -> signed char
    {
        // The positive button is tested first, so it wins when both bumpers are held.
        if (cmd.buttons & positive)
            return 127;
        if (cmd.buttons & negative)
            return -127;
        return 0;
    };
    switch (vehHelicopterYawAltitudeControls->current.integer)
    {
    case HELI_CONTROLS_YAW_ON_BUMPERS:
        move[2] = cmd.pitchmove;
        move[3] = bumpers(HELI_BUTTON_RIGHT_BUMPER, HELI_BUTTON_LEFT_BUMPER);
        break;
    case HELI_CONTROLS_ALTITUDE_ON_BUMPERS:
        move[2] = bumpers(HELI_BUTTON_LEFT_BUMPER, HELI_BUTTON_RIGHT_BUMPER);
        move[3] = cmd.yawmove;
        break;
    default:
        move[2] = cmd.pitchmove;
        move[3] = cmd.yawmove;
        break;
    }
    // A byte of -128 would negate to itself: it saturates to a full push the other way.
    if (vehHelicopterInvertUpDown->current.enabled)
        move[2] = static_cast<signed char>(move[2] == -128 ? 127 : -move[2]);
}

} // namespace

// Turns the stick bytes into fractions of full deflection, in the order ReadSticks fills them. The
// first two are treated as one stick and shaped together; altitude and yaw only get a dead zone
// each.
void HELI_CmdScale(const signed char* move, float* outFracs)
{
    for (int i = 0; i < 4; ++i)
        outFracs[i] = static_cast<float>(move[i]) / HELI_STICK_FULL;

    // A centred stick must skip this block, because the scale would divide zero by zero.
    if (move[0] != 0 || move[1] != 0)
    {
        const float m0 = static_cast<float>(move[0]);
        const float m1 = static_cast<float>(move[1]);
        // Pulls the corners of the square stick range back onto a circle. With both bytes at 127
        // the scale is 127 / 179.6 = 0.707, so each fraction becomes 0.707 and the pair has length
        // 1; a push along one axis keeps scale 1.
        const float scale = std::fmax(std::fabs(m0), std::fabs(m1)) / std::sqrt(m0 * m0 + m1 * m1);
        outFracs[0] *= scale;
        outFracs[1] *= scale;
        // Tested after the scaling, so the dead zone is in scaled units. Only the sideways axis
        // has one here; small forward input passes.
        if (std::fabs(outFracs[1]) < Dvar(vehHelicopterStrafeDeadzone))
            outFracs[1] = 0.0f;
        if (vehHelicopterScaleMovement->current.enabled)
        {
            const float a0 = std::fabs(outFracs[0]);
            const float a1 = std::fabs(outFracs[1]);
            const int smaller = a0 < a1 ? 0 : 1;
            // Weakens the lesser axis by its distance from the greater, which favours straight
            // flight. Fractions of 0.8 and 0.3 differ by 0.5, so 0.3 becomes 0.15; equal fractions
            // are left unchanged.
            outFracs[smaller] *= 1.0f - (std::fmax(a0, a1) - std::fmin(a0, a1));
        }
    }
    for (int i = 2; i < 4; ++i)
    {
        if (std::fabs(outFracs[i]) < Dvar(vehHelicopterRightStickDeadzone))
            outFracs[i] = 0.0f;
    }
}

// Works in two stages: jitterAccel walks in equal steps toward a random target, and jitterPos
// follows it through DiffTrack, which smooths the corners between targets. With both periods at
// zero nothing is updated and jitterPos keeps its last value.
void HELI_UpdateJitter(VehicleJitter* jitter)
{
    if (jitter->jitterPeriodMin == 0 && jitter->jitterPeriodMax == 0)
        return;
    if (level.time > jitter->jitterEndTime)
    {
        const int periodMin = jitter->jitterPeriodMin > 0 ? jitter->jitterPeriodMin : HELI_JITTER_MIN_MSEC;
        int delay = G_irand(periodMin, jitter->jitterPeriodMax);
        // A maximum below the minimum draws below it, down to nothing and less: the step divides by the
        // delay, and one shorter than a step would carry the target past its draw.
        if (delay < HELI_JITTER_MIN_MSEC)
            delay = HELI_JITTER_MIN_MSEC;
        jitter->jitterEndTime = level.time + delay;
        for (int i = 0; i < 3; ++i)
        {
            const float range = jitter->jitterOffsetRange[i];
            // An axis without range takes no draw from the game's generator and rests level.
            const float target = range == 0.0f ? 0.0f : G_flrand(-range, range);
            // The change is spread over the delay in steps of 66 ms: going from 0 to 10 with a
            // delay of 660 adds 1 per call.
            jitter->jitterDeltaAccel[i] = (target - jitter->jitterAccel[i]) *
                                          static_cast<float>(HELI_STEP_MSEC) / static_cast<float>(delay);
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        jitter->jitterAccel[i] += jitter->jitterDeltaAccel[i];
        jitter->jitterPos[i] = DiffTrack(jitter->jitterAccel[i], jitter->jitterPos[i],
                                         Dvar(vehHelicopterJitterJerkyness), VEH_THINK_STEP);
    }
}

// Computes the step's accelerations from the sticks and last step's motion. Beware of rotAccel:
// element 1 is a yaw acceleration, but elements 0 and 2 are finished pitch and roll angles, which
// VEH_UpdateClientChopper assigns without integrating. It also advances the tilt spring and the
// jitter, so it must run once per step.
void HELI_CalcAccel(gentity_s* ent, const signed char* move, float* bodyAccel, float* rotAccel)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;

    const float settingSpeed[3] = {HELI_MPH_TO_IPS * Dvar(vehHelicopterMaxSpeed),
                                   HELI_MPH_TO_IPS * Dvar(vehHelicopterMaxSpeed),
                                   HELI_MPH_TO_IPS * Dvar(vehHelicopterMaxSpeedVertical)};
    const float settingAccel[3] = {HELI_MPH_TO_IPS * Dvar(vehHelicopterMaxAccel),
                                   HELI_MPH_TO_IPS * Dvar(vehHelicopterMaxAccel),
                                   HELI_MPH_TO_IPS * Dvar(vehHelicopterMaxAccelVertical)};
    float topSpeed[3];
    float accel[3];
    float rate[3];
    for (int i = 0; i < 3; ++i)
    {
        // While a jolt lasts, its speed and deceleration replace the settings on all three axes,
        // vertical included.
        const bool jolted = veh->joltTime > 0.0f;
        topSpeed[i] = jolted ? veh->joltSpeed : settingSpeed[i];
        accel[i] = jolted ? veh->joltDecel : settingAccel[i];
        // The rate is the limit over the top speed, so 500 over 1000 gives 0.5 per second. A top
        // speed of zero takes 1 to avoid the division.
        rate[i] = topSpeed[i] == 0.0f ? 1.0f : accel[i] / topSpeed[i];
    }

    float fracs[4];
    HELI_CmdScale(move, fracs);
    // The sideways byte counts to the right, as in every player command; the frame's second axis is left.
    float target[3];
    target[0] = topSpeed[0] * fracs[0];
    target[1] = -topSpeed[1] * fracs[1];
    target[2] = topSpeed[2] * fracs[2];
    // Climbing follows the rotor: along the body's up of the last frame's pitch and roll.
    const float attitude[3] = {phys.prevAngles[0], 0.0f, phys.prevAngles[2]};
    float attitudeAxis[3][3];
    AnglesToAxis(attitude, attitudeAxis);
    const float* up = attitudeAxis[2];
    // The climb is spread along the tilted up vector, so at 30 degrees nose down a climb of 100
    // gives 50 forward and 86.6 up. The vertical part is scaled last because the two lines before
    // it need the full value.
    target[0] += target[2] * up[0];
    target[1] += target[2] * up[1];
    target[2] *= up[2];

    const float targetSpeed = Length(target);
    float dir[3] = {0.0f, 0.0f, 0.0f};
    if (targetSpeed > 0.0f)
    {
        for (int i = 0; i < 3; ++i)
            dir[i] = target[i] / targetSpeed;
    }
    // Splits the velocity into a part along the wanted direction and the drift across it. With
    // velocity (300, 100, 0) and target (500, 0, 0), 300 is parallel and the 100 sideways is drift
    // to brake. With centred sticks dir stays zero, so the whole velocity counts as drift.
    const float along = Dot(phys.bodyVel, dir);
    float parallel[3];
    float orthogonal[3];
    for (int i = 0; i < 3; ++i)
    {
        parallel[i] = along * dir[i];
        orthogonal[i] = phys.bodyVel[i] - parallel[i];
    }

    const float decelFrac[2] = {Dvar(vehHelicopterDecelerationFwd), Dvar(vehHelicopterDecelerationSide)};
    float accelPart[2];
    float decelPart[2];
    for (int i = 0; i < 2; ++i)
    {
        decelPart[i] = TrackAccel(0.0f, orthogonal[i], decelFrac[i] * rate[i], accel[i]);
        if (targetSpeed > along)
        {
            accelPart[i] = TrackAccel(target[i], parallel[i], rate[i], accel[i]);
        }
        else
        {
            // Faster than wanted along the wanted direction: shedding that is braking too.
            accelPart[i] = 0.0f;
            decelPart[i] += TrackAccel(target[i], parallel[i], decelFrac[i] * rate[i], accel[i]);
        }
        // Each part is limited on its own, so their sum could reach twice the limit without this
        // clamp.
        bodyAccel[i] = Clamp(accelPart[i] + decelPart[i], -accel[i], accel[i]);
    }
    bodyAccel[2] = TrackAccel(target[2], phys.bodyVel[2], rate[2], accel[2]);

    const float maxYawRate = Dvar(vehHelicopterMaxYawRate);
    const float maxYawAccel = Dvar(vehHelicopterMaxYawAccel);
    const float yawRate = phys.rotVel[1];
    // The left stick adds yaw only when pushed diagonally, since its two fractions are multiplied:
    // 0.5 and 0.5 contribute a quarter of the setting. The clamp covers the sum of both sources.
    const float targetYawRate =
        Clamp(maxYawRate * fracs[3] - Dvar(vehHelicopterYawOnLeftStick) * fracs[0] * fracs[1], -maxYawRate,
              maxYawRate);
    rotAccel[1] = TrackAccel(targetYawRate, yawRate, maxYawAccel / maxYawRate, maxYawAccel);

    // A jolt may leave no speed or acceleration to scale the tilt by.
    for (int i = 0; i < 2; ++i)
    {
        if (topSpeed[i] <= 0.0f)
            topSpeed[i] = settingSpeed[i];
        if (accel[i] <= 0.0f)
            accel[i] = settingAccel[i];
    }
    float tilt[2];
    for (int i = 0; i < 2; ++i)
    {
        // Tilt is a fraction of the maximum angle, built from velocity, stick target, acceleration
        // and braking, each scaled by its own limit and weight.
        tilt[i] = Dvar(vehHelicopterTiltFromVelocity) * phys.bodyVel[i] / topSpeed[i] +
                  Dvar(vehHelicopterTiltFromControllerAxes) * target[i] / topSpeed[i] +
                  Dvar(vehHelicopterTiltFromAcceleration) * accelPart[i] / accel[i] +
                  Dvar(vehHelicopterTiltFromDeceleration) * decelPart[i] / accel[i];
    }
    if (phys.bodyVel[0] > 0.0f && yawRate != 0.0f)
    {
        const float speedFrac = phys.bodyVel[0] / topSpeed[0];
        const float fullAt = Dvar(vehHelicopterTiltFromFwdAndYaw_VelAtMaxTilt);
        // Banking into a turn grows with forward speed: at 0.3 of top speed with fullAt 0.6, k is
        // 0.5. A fullAt of zero takes the other branch, so it is never divided by.
        const float k = speedFrac < fullAt ? speedFrac / fullAt : 1.0f;
        tilt[1] += -yawRate / maxYawRate * Dvar(vehHelicopterTiltFromFwdAndYaw) * k;
    }
    tilt[0] = Clamp(tilt[0], -1.0f, 1.0f);
    tilt[1] = Clamp(tilt[1], -1.0f, 1.0f);

    // The spring runs in world space so that yawing carries no tilt round with it.
    float forward[3];
    float left[3];
    YawAxes(phys.prevAngles[1], forward, left);
    const float momentum = Dvar(vehHelicopterTiltMomentum);
    const float tiltSpeed = Dvar(vehHelicopterTiltSpeed);
    for (int i = 0; i < 2; ++i)
    {
        const float goal = tilt[0] * forward[i] + tilt[1] * left[i];
        const float oldRate = phys.worldTiltVel[i];
        // The tilt rate is drawn toward tiltSpeed times the remaining error, and a larger momentum
        // makes it respond more slowly. With tiltSpeed 2, momentum 0.5, goal 1 and everything at
        // rest, the acceleration is 4, the new rate 0.264 and the tilt moves by about 0.0087,
        // using the mean of old and new rate.
        const float tiltAccel = (tiltSpeed * (goal - phys.worldTilt[i]) - oldRate) / momentum;
        phys.worldTiltVel[i] = oldRate + VEH_THINK_STEP * tiltAccel;
        phys.worldTilt[i] += VEH_THINK_STEP * 0.5f * (oldRate + phys.worldTiltVel[i]);
        if (phys.worldTilt[i] > 1.0f)
        {
            phys.worldTilt[i] = 1.0f;
            // At the stop only the outward rate is dropped, so the tilt can swing back at once
            // instead of first unwinding stored speed.
            if (phys.worldTiltVel[i] > 0.0f)
                phys.worldTiltVel[i] = 0.0f;
        }
        else if (phys.worldTilt[i] < -1.0f)
        {
            phys.worldTilt[i] = -1.0f;
            if (phys.worldTiltVel[i] < 0.0f)
                phys.worldTiltVel[i] = 0.0f;
        }
    }
    // Projects the world tilt back onto the present heading and scales it to angles.
    // HELI_CancelAIMove does the inverse, so the two must change together.
    rotAccel[0] = Dot(phys.worldTilt, forward) * Dvar(vehHelicopterMaxPitch);
    rotAccel[2] = Dot(phys.worldTilt, left) * Dvar(vehHelicopterMaxRoll);

    const float threshold = Dvar(vehHelicopterHoverSpeedThreshold);
    const float horizontal = std::sqrt(phys.bodyVel[0] * phys.bodyVel[0] + phys.bodyVel[1] * phys.bodyVel[1]);
    // Jitter fades in as the helicopter slows: with a threshold of 100 and a speed of 25 it has
    // weight 0.75. A zero threshold never enters, so the division is sound. Above the threshold
    // the jitter is not advanced and resumes where it stopped.
    if (horizontal < threshold)
    {
        const float hover = (threshold - horizontal) / threshold;
        HELI_UpdateJitter(&veh->jitter);
        rotAccel[0] += hover * veh->jitter.jitterPos[0];
        rotAccel[2] += hover * veh->jitter.jitterPos[2];
    }
}

// Runs the real slide move on the live state, then puts origin and velocity back, returning the
// position reached and whether it was clipped. outPos must not be phys.origin itself, or the
// restore would overwrite the result.
int VEH_TestSlideMove(gentity_s* ent, float* outPos)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    float origin[3];
    float vel[3];
    Copy(phys.origin, origin);
    Copy(phys.vel, vel);
    const int clipped = VEH_SlideMove(ent, 0);
    Copy(phys.origin, outPos);
    Copy(origin, phys.origin);
    Copy(vel, phys.vel);
    return clipped;
}

// Slides ahead over the look-ahead time and compares where the helicopter would get to with where
// it would be unobstructed. If they differ, worldAccel is altered in place; phys ends as it began.
// It must run before the acceleration is added to the velocity.
void HELI_SoftenCollisions(gentity_s* ent, float* worldAccel)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    if (IsZero(phys.vel))
        return;
    const float lookahead = Dvar(vehHelicopterLookaheadTime);
    float vel[3];
    Copy(phys.vel, vel);
    // One slide step over the look-ahead time instead of one think.
    const float stretch = lookahead / VEH_THINK_STEP;
    for (int i = 0; i < 3; ++i)
        phys.vel[i] *= stretch;
    float wanted[3];
    Mad(phys.origin, lookahead, vel, wanted);
    float reachable[3];
    const int clipped = VEH_TestSlideMove(ent, reachable);
    // VEH_TestSlideMove restores the velocity it was given, which is the stretched one, so the
    // real one must be put back before any return.
    Copy(vel, phys.vel);
    if (!clipped)
        return;

    float error[3];
    for (int i = 0; i < 3; ++i)
        error[i] = wanted[i] - reachable[i];
    const float errorSq = LengthSq(error);
    if (errorSq < HELI_SOFT_MIN_ERROR * HELI_SOFT_MIN_ERROR)
        return;
    const float into = Dot(worldAccel, error);
    if (into > 0.0f)
    {
        // Removes just the part of the acceleration that pushes into the obstruction. For
        // acceleration (100, 50, 0) and error (10, 0, 0), into is 1000 and errorSq 100, leaving
        // (0, 50, 0).
        for (int i = 0; i < 3; ++i)
            worldAccel[i] -= into / errorSq * error[i];
    }
    // Adds what changes the velocity, within one step, to the one that just arrives at the
    // reachable point. At 300 per second with 200 reachable in one second, the change is -100, or
    // about -1515 per second squared. The limits of HELI_CalcAccel are not applied again.
    for (int i = 0; i < 3; ++i)
        worldAccel[i] += ((reachable[i] - phys.origin[i]) / lookahead - vel[i]) * HELI_INV_STEP;
}

void VEH_CheckForPredictedCrash(gentity_s* ent)
{
    const vehicle_physic_t& phys = ent->scr_vehicle->phys;
    const float lookahead = Dvar(vehHelicopterLookaheadTime);
    if (lookahead == 0.0f || IsZero(phys.vel))
        return;
    float end[3];
    Mad(phys.origin, lookahead, phys.vel, end);
    trace_t tr;
    // A straight sweep of the hull with no sliding: it only warns the scripts and leaves the
    // movement alone.
    G_TraceCapsule(&tr, phys.origin, phys.mins, phys.maxs, end, ent->s.number, ent->clipmask, nullptr, 0);
    if (tr.fraction < 1.0f && ScriptsRun())
    {
        Scr_AddVector(tr.normal.xyz(), SCRIPTINSTANCE_SERVER);
        Scr_AddVector(phys.vel, SCRIPTINSTANCE_SERVER);
        Scr_Notify(ent, scr_const.veh_predictedcollision, 2);
    }
}

// Runs one step for a driven helicopter. Sticks become accelerations, yaw is integrated, pitch and
// roll are set, and the velocity is updated before the slide move. The body velocity is derived
// last, because the next step's HELI_CalcAccel starts from it.
void VEH_UpdateClientChopper(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;

    signed char move[4];
    ReadSticks(ent, move);
    float bodyAccel[3];
    float rotAccel[3];
    HELI_CalcAccel(ent, move, bodyAccel, rotAccel);

    phys.rotVel[1] += VEH_THINK_STEP * rotAccel[1];
    phys.angles[1] = AngleNormalize180(phys.prevAngles[1] + VEH_THINK_STEP * phys.rotVel[1]);
    phys.angles[0] = rotAccel[0];
    phys.angles[2] = rotAccel[2];

    // Accelerations live in a frame turned by yaw alone, so pitch and roll do not tip them. The
    // same axes turn the velocity back at the end, which keeps bodyVel in that frame.
    const float yawOnly[3] = {0.0f, phys.angles[1], 0.0f};
    float axis[3][3];
    AnglesToAxis(yawOnly, axis);
    float worldAccel[3];
    AxisTransformVec3(axis, bodyAccel, worldAccel);
    if (vehHelicopterSoftCollisions->current.enabled)
        HELI_SoftenCollisions(ent, worldAccel);

    Mad(phys.vel, VEH_THINK_STEP, worldAccel, phys.vel);
    if (!IsZero(phys.vel))
    {
        float start[3];
        float startVel[3];
        Copy(phys.origin, start);
        // The slide can alter phys.vel, so the velocity before impact is kept for the expected end
        // point and for the scripts.
        Copy(phys.vel, startVel);
        VEH_ClearGround(ent);
        if (VEH_SlideMove(ent, 0))
        {
            float correction[3];
            // The difference between the actual and the unobstructed end point gives the direction
            // of the push. Starting at 0 with velocity 100, the free end is 6.6; stopping at 5
            // gives -1.6, pointing back from the obstacle. A zero difference reports no collision.
            for (int i = 0; i < 3; ++i)
                correction[i] = phys.origin[i] - (start[i] + VEH_THINK_STEP * startVel[i]);
            float dir[3];
            if (Vec3NormalizeTo(correction, dir) > 0.0f)
            {
                ++veh_runCounts.collisions;
                if (ScriptsRun())
                {
                    Scr_AddVector(dir, SCRIPTINSTANCE_SERVER);
                    Scr_AddVector(startVel, SCRIPTINSTANCE_SERVER);
                    Scr_Notify(ent, scr_const.veh_collision, 2);
                }
            }
        }
    }

    VEH_CheckForPredictedCrash(ent);
    // Taken after the slide, so speed lost against a wall is already gone from bodyVel and from
    // speed, which counts vertical motion too.
    Vec3Rotate(phys.vel, axis, phys.bodyVel);
    veh->speed = Length(phys.vel);
}

// Rebuilds the tilt spring from the present pitch and roll, so the next HELI_CalcAccel continues
// from that attitude instead of an older tilt. A pitch of 15 with a maximum of 30 becomes a tilt
// of 0.5 along forward; a maximum of zero divides by 1 instead.
void HELI_CancelAIMove(gentity_s* ent)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    float forward[3];
    float left[3];
    YawAxes(phys.angles[1], forward, left);
    const float maxPitch = Dvar(vehHelicopterMaxPitch);
    const float maxRoll = Dvar(vehHelicopterMaxRoll);
    const float pitch = phys.angles[0] / (maxPitch > 0.0f ? maxPitch : 1.0f);
    const float roll = phys.angles[2] / (maxRoll > 0.0f ? maxRoll : 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        phys.worldTilt[i] = pitch * forward[i] + roll * left[i];
        // The spring restarts at rest, as the angles alone give no tilt rate.
        phys.worldTiltVel[i] = 0.0f;
    }
}
