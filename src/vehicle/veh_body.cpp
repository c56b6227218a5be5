// The body of a script vehicle that no wheeled model moves: the driver's box physics, the ground plant
// on the wheels, the jolt and shown steering, and the start-of-think backup with its check against
// player-driven vehicles.
#include "vehicle/veh_body_local.h"

#include "ai/actor_physics.h"
#include "bgame/bg_public.h"
#include "collision/collision.h"
#include "core/q_angles.h"
#include "game/g_trace.h"
#include "server/sv_game.h"

#include <cmath>

using namespace veh_body;

namespace
{

// Depends on the think step: 800 * 0.066 = 52.8. This value, VEH_INV_STEP and VEH_JOLT_WAVE_STEP
// are written out as numbers, so a change to VEH_THINK_STEP must be carried into all three.
constexpr float VEH_GRAVITY_STEP = 52.8f;  // 800 units/s² over one integration step
constexpr float VEH_INV_STEP = 15.151515f; // 1 / VEH_THINK_STEP
constexpr float VEH_GROUND_PROBE = 0.25f;
// The upright part of a unit normal: 0.7 is a slope of about 45.6 degrees, and anything steeper
// does not count as ground to drive on.
constexpr float VEH_MIN_WALK_NORMAL = 0.7f;
constexpr float VEH_OVERCLIP = 1.01f;
constexpr int VEH_MAX_BUMPS = 4;
constexpr int VEH_MAX_CLIP_PLANES = 5;
constexpr float VEH_STEP_SIZE = 18.0f;
// A wheel's ray runs from 64 above its place to 256 below, 320 units in all, so a hit fraction of
// 0.2 means ground exactly at the wheel's own place.
constexpr float VEH_WHEEL_TRACE_UP = 64.0f;
constexpr float VEH_WHEEL_TRACE_DOWN = 256.0f;
constexpr float VEH_PRIM_MARGIN = 30.0f;
constexpr float VEH_TILT_RATE = 6.0f;
constexpr float VEH_TILT_LIMIT = 60.0f;
constexpr float VEH_JOLT_TIME = 1.3f;
constexpr float VEH_JOLT_WAVE_STEP = 47.52f; // degrees of the rocking per step
constexpr float VEH_STEER_SCALE = 10.0f;
constexpr float VEH_STEER_LIMIT = 45.0f;
constexpr float VEH_CONTACT_MARGIN = 64.0f;

constexpr int VEH_MASK_WHEEL = 0x211;
constexpr int VEH_MASK_WHEEL_DRIVEN = 0x10000;

constexpr int VEH_EF_DRIVING = 0x80000; // player-state entity flag of a driver at the wheel
constexpr int VEH_PMF_NO_INPUT = 0x400 | 0x800;
constexpr int VEH_BUTTON_TURN_TO_VIEW = 0x800;
// The largest signed char, matching the division by 127 that turns a stick value into a fraction.
constexpr signed char VEH_MOVE_FULL = 127;

// Where a body stuck in solid is tried, nearest first: up, the four sides, down, then the diagonals.
constexpr float s_correctSolidDeltas[26][3] = {
    {0, 0, 1},   {-1, 0, 1},   {0, -1, 1},  {1, 0, 1},   {0, 1, 1},   {-1, 0, 0}, {0, -1, 0},
    {1, 0, 0},   {0, 1, 0},    {0, 0, -1},  {-1, 0, -1}, {0, -1, -1}, {1, 0, -1}, {0, 1, -1},
    {-1, -1, 1}, {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},  {-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
    {-1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1},
};

// Holds the vehicle being thought only: the think zeroes it before any movement.
VehicleLocalPhysics s_phys;

// The start-of-think copy of the vehicle being thought.
struct VehiclePositionBackup
{
    // Kept beside the physics so that a vehicle put back in place is also put back on its path.
    // Restoring only one would leave the two disagreeing.
    vehicle_pathpos_t pathPos;
    vehicle_physic_t phys;
};
// One slot serves all vehicles, so VEH_VerifyPosition must run after VEH_BackupPosition for the
// same vehicle and before another one is backed up.
VehiclePositionBackup s_backup;

// Sweeps the unrotated box of the physics state and passes over the vehicle itself. With start
// equal to end it becomes a plain test for being in solid.
void BodyTrace(gentity_s* ent, trace_t* tr, const float* start, const float* end)
{
    const vehicle_physic_t& phys = ent->scr_vehicle->phys;
    G_TraceCapsule(tr, start, phys.mins, phys.maxs, end, ent->s.number, ent->clipmask, nullptr, 0);
}

} // namespace

void VEH_ClearLocalPhysics()
{
    s_phys = VehicleLocalPhysics{};
}

// Callers pass the same array as in and out, so the result must stay correct when the two overlap.
void VEH_ClipVelocity(const float* in, const float* normal, float* out)
{
    // The clip of the actors' movement: on walkable ground the body keeps its heading and climbs or
    // descends along the plane.
    AIPhys_ClipVelocity(in, normal, normal[2] >= VEH_MIN_WALK_NORMAL, out, VEH_OVERCLIP);
}

// Picks a target speed for each body axis and divides the difference by the step, so one step
// reaches the target unless a limit cuts it. For example, at speed 100 with accel 200 and a full
// stick, the target is 113.2 and the acceleration 200. move holds forward, turn and turn-to-view.
void VEH_CalcAccel(gentity_s* ent, const signed char* move, float* accel, float* rotAccel)
{
    const scr_vehicle_s* veh = ent->scr_vehicle;
    const vehicle_info_t* info = Info(ent);
    const vehicle_physic_t& phys = veh->phys;

    float limit;
    float acc;
    // While a jolt lasts, its own speed limit and deceleration replace the vehicle's, which is how
    // VEH_JoltBody slows a vehicle without touching its velocity.
    if (veh->joltTime > 0.0f)
    {
        limit = veh->joltSpeed;
        acc = veh->joltDecel;
    }
    else
    {
        limit = veh->maxSpeedOverride > 0.0f ? veh->maxSpeedOverride : info->maxSpeed;
        acc = info->accel;
    }
    // The fraction scales the present speed as well as the gain, so easing the stick slows the
    // vehicle rather than only making it speed up less.
    const float forwardFrac = static_cast<float>(std::abs(move[0])) / 127.0f;
    const float sideFrac = static_cast<float>(std::abs(move[1])) / 127.0f;

    float target[3];
    if (move[0] > 0)
        target[0] = forwardFrac * (phys.bodyVel[0] + VEH_THINK_STEP * acc);
    else if (move[0] < 0)
        target[0] = forwardFrac * (phys.bodyVel[0] - VEH_THINK_STEP * acc);
    else
        target[0] = 0.0f;
    // A sideways target of zero acts as grip: any side slip is braked, by at most acc. The
    // vertical target is the present speed, so accel[2] is zero while that speed is within the
    // limit.
    target[1] = 0.0f;
    target[2] = phys.bodyVel[2];
    for (int i = 0; i < 3; ++i)
    {
        target[i] = Clamp(target[i], -limit, limit);
        accel[i] = Clamp((target[i] - phys.bodyVel[i]) / VEH_THINK_STEP, -acc, acc);
    }

    const gentity_s* owner = ent->r.ownerNum.ent();
    // Turning to the view uses the yaw saved at the start of the think. The rate is held to
    // rotRate but reached in a single step: 90 degrees off asks for about 1364 degrees per second
    // and gets rotRate.
    if (move[2] > 0 && owner && owner->client)
    {
        const float diff = AngleNormalize180(owner->client->ps.viewangles[1] - phys.prevAngles[1]);
        const float rate = Clamp(diff / VEH_THINK_STEP, -info->rotRate, info->rotRate);
        rotAccel[1] = (rate - phys.rotVel[1]) / VEH_THINK_STEP;
    }
    else
    {
        float rate;
        // Yaw grows to the left, so a positive, rightward stick lowers the rate and a negative one
        // raises it.
        if (move[1] < 0)
            rate = sideFrac * (phys.rotVel[1] + VEH_THINK_STEP * info->rotAccel);
        else if (move[1] > 0)
            rate = sideFrac * (phys.rotVel[1] - VEH_THINK_STEP * info->rotAccel);
        else
            rate = 0.0f;
        rate = Clamp(rate, -info->rotRate, info->rotRate);
        rotAccel[1] = Clamp((rate - phys.rotVel[1]) / VEH_THINK_STEP, -info->rotAccel, info->rotAccel);
    }
    // The step of two skips yaw, which is set above. Pitch and roll rates are only ever braked
    // towards zero here.
    for (int i = 0; i < 3; i += 2)
        rotAccel[i] = Clamp(-phys.rotVel[i] / VEH_THINK_STEP, -info->rotAccel, info->rotAccel);
}

// One step runs in a fixed order: input, acceleration, yaw, velocity, ground trace, move, wheels,
// and last the body-frame speed that the next step starts from. A ferroxVehicle leaves at once
// with its state unchanged.
void VEH_UpdateClient(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (veh->ferroxVehicle)
        return;
    vehicle_physic_t& phys = veh->phys;

    // Stays zero without a driver, or while either no-input flag is set. VEH_CalcAccel then takes
    // all targets but the vertical one as zero.
    signed char move[3] = {0, 0, 0};
    gentity_s* driver = VEH_GetSeatOccupantEntity(veh, VEH_POS_DRIVER);
    if (driver && driver->client)
    {
        gclient_s* client = driver->client;
        client->ps.eFlags |= VEH_EF_DRIVING;
        if (!(client->ps.pm_flags & VEH_PMF_NO_INPUT))
        {
            move[0] = client->sess.cmd.forwardmove;
            move[1] = client->sess.cmd.rightmove;
            move[2] = (client->sess.cmd.buttons & VEH_BUTTON_TURN_TO_VIEW) ? VEH_MOVE_FULL : 0;
            if (move[2] > 0)
                client->ps.eFlags &= ~VEH_EF_DRIVING;
        }
    }

    float accel[3];
    float rotAccel[3];
    VEH_CalcAccel(ent, move, accel, rotAccel);
    for (int i = 0; i < 3; ++i)
        phys.rotVel[i] += VEH_THINK_STEP * rotAccel[i];
    // The yaw is turned before the acceleration is applied, so thrust follows the new heading.
    // Pitch and roll are zeroed to keep the axes level, and VEH_GroundPlant sets them again from
    // the ground.
    phys.angles[1] = AngleNormalize180(phys.angles[1] + VEH_THINK_STEP * phys.rotVel[1]);
    phys.angles[0] = 0.0f;
    phys.angles[2] = 0.0f;

    float axis[3][3];
    AnglesToAxis(phys.angles, axis);
    float worldAccel[3];
    AxisTransformVec3(axis, accel, worldAccel);
    Mad(phys.vel, VEH_THINK_STEP, worldAccel, phys.vel);

    // A body at exact rest is neither traced nor moved. Otherwise the trace must come first, since
    // it decides between the two moves and fills the plane both clip against.
    if (phys.vel[0] != 0.0f || phys.vel[1] != 0.0f || phys.vel[2] != 0.0f)
    {
        VEH_GroundTrace(ent);
        if (s_phys.onGround)
            VEH_GroundMove(ent);
        else
            VEH_AirMove(ent, 1);
    }
    if (IsWheeled(Info(ent)))
        VEH_GroundPlant(ent, &phys, 1);

    // Uses the level axes built before the plant, so bodyVel is measured along the heading and not
    // along the tilted body. speed keeps only the size of the forward part, so reversing also
    // reads as positive.
    Vec3Rotate(phys.vel, axis, phys.bodyVel);
    veh->speed = std::fabs(phys.bodyVel[0]);
}

// Tries the body one unit away in each listed direction and keeps the first free spot, then lowers
// it by up to one unit to find the ground. Stuck at z 10 with room above, it tries 11, and a
// downward fraction of 0.4 leaves it at 10.6. If no spot is free it returns 0 with the origin
// unchanged, but trace holds the last attempt.
int VEH_CorrectAllSolid(gentity_s* ent, trace_t* trace)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    for (const float* delta : s_correctSolidDeltas)
    {
        float point[3];
        for (int i = 0; i < 3; ++i)
            point[i] = phys.origin[i] + delta[i];
        BodyTrace(ent, trace, point, point);
        if (trace->startsolid)
            continue;
        Copy(point, phys.origin);
        float down[3] = {point[0], point[1], point[2] - 1.0f};
        BodyTrace(ent, trace, point, down);
        s_phys.groundTrace = *trace;
        Lerp(point, down, trace->fraction, phys.origin);
        return 1;
    }
    return 0;
}

void VEH_ClearGround(gentity_s* ent)
{
    (void)ent;
    // Only this flag is dropped. The stored plane and onGround stay as they were until the next
    // VEH_GroundTrace.
    s_phys.hasGround = 0;
}

// Probes a quarter unit above and below the body. hasGround means some surface is touched, and
// onGround that it is also flat enough to drive on. A steep slope sets only the first, which sends
// the body to VEH_AirMove with a plane to slide along.
void VEH_GroundTrace(gentity_s* ent)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    const float start[3] = {phys.origin[0], phys.origin[1], phys.origin[2] + VEH_GROUND_PROBE};
    const float end[3] = {phys.origin[0], phys.origin[1], phys.origin[2] - VEH_GROUND_PROBE};
    BodyTrace(ent, &s_phys.groundTrace, start, end);
    s_phys.hasGround = 0;
    s_phys.onGround = 0;
    if (s_phys.groundTrace.allsolid && !VEH_CorrectAllSolid(ent, &s_phys.groundTrace))
        return;
    const trace_t& tr = s_phys.groundTrace;
    if (tr.fraction == 1.0f)
        return;
    // A rising body that leaves the plane faster than 10 units per second counts as airborne. With
    // an upward speed of 20 on a flat floor the product is 20 and the ground is dropped, while a
    // climb along a slope gives nearly 0 and keeps it.
    if (phys.vel[2] > 0.0f && Dot(phys.vel, tr.normal.xyz()) > 10.0f)
        return; // leaving the ground
    s_phys.hasGround = 1;
    if (tr.normal[2] >= VEH_MIN_WALK_NORMAL)
        s_phys.onGround = 1;
}

// Moves the body through one think step, bending its velocity along what it hits, for at most four
// traces. Returns 0 only when the first trace runs its full length, which tells VEH_StepSlideMove
// that no step is needed.
int VEH_SlideMove(gentity_s* ent, int gravity)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    float* vel = phys.vel;
    float timeLeft = VEH_THINK_STEP;
    float endVel[3];
    Copy(vel, endVel);
    if (gravity)
    {
        // The body travels at the mean of its speeds before and after gravity. From rest, endVel
        // falls to -52.8 while the move uses -26.4, a drop of about 1.74 units. Both velocities
        // are then clipped side by side.
        endVel[2] -= VEH_GRAVITY_STEP;
        vel[2] = (vel[2] + endVel[2]) * 0.5f;
        if (s_phys.hasGround)
            VEH_ClipVelocity(vel, s_phys.groundTrace.normal.xyz(), vel);
    }

    // Besides surfaces that are hit, the list holds the ground and the direction of travel. The
    // latter keeps clipping from turning the body back against its own move. With both present,
    // three places are left for new surfaces.
    float planes[VEH_MAX_CLIP_PLANES][3];
    int numPlanes = 0;
    if (s_phys.hasGround)
        Copy(s_phys.groundTrace.normal.xyz(), planes[numPlanes++]);
    Vec3NormalizeTo(vel, planes[numPlanes++]);

    int bump = 0;
    for (; bump < VEH_MAX_BUMPS; ++bump)
    {
        float end[3];
        Mad(phys.origin, timeLeft, vel, end);
        trace_t tr;
        BodyTrace(ent, &tr, phys.origin, end);
        // The body cannot move at all. Dropping the vertical speed keeps a fall from building up
        // while it is stuck, and the horizontal speed remains.
        if (tr.allsolid)
        {
            vel[2] = 0.0f;
            return 1;
        }
        if (tr.fraction > 0.0f)
            Lerp(phys.origin, end, tr.fraction, phys.origin);
        if (tr.fraction == 1.0f)
            break;
        // The fraction applies to the time still left, not to the whole step: a hit at 0.25 of
        // 0.066 leaves 0.0495.
        timeLeft -= timeLeft * tr.fraction;
        if (numPlanes >= VEH_MAX_CLIP_PLANES)
        {
            vel[0] = vel[1] = vel[2] = 0.0f;
            return 1;
        }
        const float* normal = tr.normal.xyz();
        // Hitting the same plane again: nudge off it instead of clipping into a crease with itself.
        bool same = false;
        for (int i = 0; i < numPlanes; ++i)
        {
            if (Dot(normal, planes[i]) > 0.99f)
            {
                for (int k = 0; k < 3; ++k)
                    vel[k] += normal[k];
                same = true;
                break;
            }
        }
        if (same)
            continue;
        Copy(normal, planes[numPlanes++]);

        for (int i = 0; i < numPlanes; ++i)
        {
            // Planes the velocity already leaves need no clip. The first one it runs into is
            // resolved together with the others, and then the loop ends with a break.
            if (Dot(vel, planes[i]) >= 0.1f)
                continue;
            float clipVel[3];
            float endClipVel[3];
            VEH_ClipVelocity(vel, planes[i], clipVel);
            VEH_ClipVelocity(endVel, planes[i], endClipVel);
            for (int j = 0; j < numPlanes; ++j)
            {
                if (j == i || Dot(clipVel, planes[j]) >= 0.1f)
                    continue;
                VEH_ClipVelocity(clipVel, planes[j], clipVel);
                VEH_ClipVelocity(endClipVel, planes[j], endClipVel);
                // Clipping to the second plane has turned the velocity back into the first, so
                // neither clip alone will do. Both velocities are reduced to their part along the
                // line where the two planes meet.
                if (Dot(clipVel, planes[i]) >= 0.0f)
                    continue;
                float dir[3];
                Cross(planes[i], planes[j], dir);
                const float len = std::sqrt(LengthSq(dir));
                // Parallel planes have a cross product of length zero, and the factor of 1 avoids
                // dividing by it.
                const float inv = len == 0.0f ? 1.0f : 1.0f / len;
                for (int k = 0; k < 3; ++k)
                    dir[k] *= inv;
                const float d = Dot(dir, vel);
                const float de = Dot(dir, endVel);
                for (int k = 0; k < 3; ++k)
                {
                    clipVel[k] = dir[k] * d;
                    endClipVel[k] = dir[k] * de;
                }
                for (int k = 0; k < numPlanes; ++k)
                {
                    // A third plane blocks movement along that line too, so the body is in a
                    // corner and stops dead.
                    if (k == i || k == j || Dot(clipVel, planes[k]) >= 0.1f)
                        continue;
                    vel[0] = vel[1] = vel[2] = 0.0f;
                    return 1;
                }
            }
            Copy(clipVel, vel);
            Copy(endClipVel, endVel);
            break;
        }
    }
    // The step ends with the full gravity of the step in the velocity. The averaged one served
    // only to measure the distance.
    if (gravity)
        Copy(endVel, vel);
    return bump != 0;
}

// Slides once as it stands. If something was hit, it starts over from the old place raised by up
// to 18 units, slides again and comes down by the height it was raised, which carries the body
// over kerbs and stairs.
void VEH_StepSlideMove(gentity_s* ent, int gravity)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    float startOrigin[3];
    float startVel[3];
    Copy(phys.origin, startOrigin);
    Copy(phys.vel, startVel);
    if (!VEH_SlideMove(ent, gravity))
        return;

    trace_t tr;
    const float down[3] = {startOrigin[0], startOrigin[1], startOrigin[2] - VEH_STEP_SIZE};
    BodyTrace(ent, &tr, startOrigin, down);
    // A body moving upwards may step only when ground it could drive on lies within 18 units below
    // its start. Otherwise one in mid-air would climb ledges.
    if (phys.vel[2] > 0.0f && (tr.fraction == 1.0f || tr.normal[2] < VEH_MIN_WALK_NORMAL))
        return;

    const float up[3] = {startOrigin[0], startOrigin[1], startOrigin[2] + VEH_STEP_SIZE};
    BodyTrace(ent, &tr, startOrigin, up);
    if (tr.allsolid)
        return;
    float reached[3];
    Lerp(startOrigin, up, tr.fraction, reached);
    // A low ceiling shortens the lift: with 10 units of room the fraction is about 0.56 and
    // stepSize is 10, so the body is later lowered by 10 and not by 18.
    const float stepSize = reached[2] - startOrigin[2];
    Copy(reached, phys.origin);
    // The first slide bent or stopped the velocity, so the second needs the one from before the
    // hit.
    Copy(startVel, phys.vel);
    VEH_SlideMove(ent, gravity);

    const float settle[3] = {phys.origin[0], phys.origin[1], phys.origin[2] - stepSize};
    BodyTrace(ent, &tr, phys.origin, settle);
    if (!tr.allsolid)
        Lerp(phys.origin, settle, tr.fraction, phys.origin);
    if (tr.fraction < 1.0f)
        VEH_ClipVelocity(phys.vel, tr.normal.xyz(), phys.vel);
}

// Clipping to the slope changes the length of the velocity, so the earlier speed is put back,
// unless the clip turned the body away from its old direction. A velocity that is only vertical
// moves nothing, and gravity is off because the ground carries the body.
void VEH_GroundMove(gentity_s* ent)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    const float speed = std::sqrt(LengthSq(phys.vel));
    float oldVel[3];
    Copy(phys.vel, oldVel);
    VEH_ClipVelocity(phys.vel, s_phys.groundTrace.normal.xyz(), phys.vel);
    if (Dot(phys.vel, oldVel) > 0.0f)
    {
        Vec3NormalizeTo(phys.vel, phys.vel);
        for (int i = 0; i < 3; ++i)
            phys.vel[i] *= speed;
    }
    if (phys.vel[0] != 0.0f || phys.vel[1] != 0.0f)
        VEH_StepSlideMove(ent, 0);
}

void VEH_AirMove(gentity_s* ent, int gravity)
{
    vehicle_physic_t& phys = ent->scr_vehicle->phys;
    // Ground found here is too steep to drive on, so the velocity is first laid along it and the
    // body slides down rather than pressing in.
    if (s_phys.hasGround)
        VEH_ClipVelocity(phys.vel, s_phys.groundTrace.normal.xyz(), phys.vel);
    VEH_StepSlideMove(ent, gravity);
}

// Finds the ground under each wheel, lets the wheels fall or rise to it, fits a plane through
// them, and takes the body's tilt from that plane, and for some vehicles its height. Wheels 0 and
// 1 are the front pair, 0 and 2 the left one.
void VEH_GroundPlant(gentity_s* ent, vehicle_physic_t* phys, int gravity)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    vehicle_cache_t& cache = veh->vehicle_cache;
    const vehicle_info_t* info = Info(ent);
    const int wheels = info->type == VEH_WHEELS_4 ? 4 : VEH_WHEEL_COUNT;
    const int mask = VEH_MASK_WHEEL | ((veh->flags & VEH_FLAG_PLAYER_DRIVEN) ? VEH_MASK_WHEEL_DRIVEN : 0);

    float axis[3][3];
    AnglesToAxis(phys->angles, axis);
    float starts[VEH_WHEEL_COUNT][3];
    float ends[VEH_WHEEL_COUNT][3];
    float mins[3];
    float maxs[3];
    // The bounds take in all the rays, so the nearby primitives are gathered once and shared by
    // every wheel.
    ClearBounds(mins, maxs);
    for (int w = 0; w < wheels; ++w)
    {
        float local[3];
        VEH_GetWheelOrigin(ent, w, local, nullptr);
        float world[3];
        AxisTransformVec3(axis, local, world);
        for (int i = 0; i < 3; ++i)
            world[i] += phys->origin[i];
        Copy(world, starts[w]);
        Copy(world, ends[w]);
        starts[w][2] += VEH_WHEEL_TRACE_UP;
        ends[w][2] -= VEH_WHEEL_TRACE_DOWN;
        AddPointToBounds(starts[w], mins, maxs);
        AddPointToBounds(ends[w], mins, maxs);
    }
    const float margin[3] = {VEH_PRIM_MARGIN, VEH_PRIM_MARGIN, VEH_PRIM_MARGIN};
    cache.proximity_data.update(mins, maxs, mask, margin);

    float points[VEH_WHEEL_COUNT][3];
    for (int w = 0; w < wheels; ++w)
    {
        trace_t tr = {};
        tr.fraction = 1.0f;
        // The saved index goes back in as a hint, with its normal and surface flags already in tr.
        // The three are stored together and must keep describing the same hit.
        if (cache.hit_indices[w] > 0)
        {
            for (int i = 0; i < 3; ++i)
                tr.normal[i] = cache.hit_normals[w][i];
            tr.surfaceFlags = cache.hit_sflags[w];
        }
        int hint = cache.hit_indices[w];
        trace_point_vs_env(&tr, starts[w], ends[w], cache.proximity_data.prims, cache.proximity_data.nprims,
                           hint);
        cache.hit_indices[w] = hint;
        if (hint > 0)
        {
            for (int i = 0; i < 3; ++i)
                cache.hit_normals[w][i] = tr.normal[i];
            cache.hit_sflags[w] = tr.surfaceFlags;
        }
        float hit[3];
        if (tr.fraction < 1.0f)
        {
            Lerp(starts[w], ends[w], tr.fraction, hit);
            // The surface type is the five bits from bit 20 up, so flags of 0x500000 give type 5.
            // A wheel over nothing gets 0.
            phys->wheelSurfType[w] = (tr.surfaceFlags >> 20) & 0x1F;
        }
        else
        {
            Copy(ends[w], hit);
            phys->wheelSurfType[w] = 0;
        }
        if (gravity)
        {
            // Ground that rises lifts a wheel at once, but ground that drops away leaves it to
            // fall. From height 100 over ground at 90, it is at about 96.5 after one step, and the
            // second step would take it to 89.5, so it is set to 90 and its speed cleared.
            phys->wheelZVel[w] -= VEH_GRAVITY_STEP;
            phys->wheelZPos[w] += VEH_THINK_STEP * phys->wheelZVel[w];
            if (phys->wheelZPos[w] < hit[2])
            {
                phys->wheelZPos[w] = hit[2];
                phys->wheelZVel[w] = 0.0f;
            }
        }
        else
        {
            phys->wheelZPos[w] = hit[2];
            phys->wheelZVel[w] = 0.0f;
        }
        points[w][0] = hit[0];
        points[w][1] = hit[1];
        points[w][2] = phys->wheelZPos[w];
    }

    // The plane through the four corner wheels; no wheel may hang further than the travel above it.
    float right[3];
    float forward[3];
    for (int i = 0; i < 3; ++i)
    {
        right[i] = (points[1][i] + points[3][i]) * 0.5f - (points[0][i] + points[2][i]) * 0.5f;
        forward[i] = (points[0][i] + points[1][i]) * 0.5f - (points[2][i] + points[3][i]) * 0.5f;
    }
    Vec3NormalizeTo(right, right);
    Vec3NormalizeTo(forward, forward);
    float normal[3];
    // Right crossed with forward points up. The other order would turn the plane, and with it the
    // body, upside down.
    Cross(right, forward, normal);
    // The plane starts at wheel 0 and is raised only when a wheel stands too far above it. With a
    // travel of 8 and a wheel 12 above, dist grows by 4.
    float dist = Dot(normal, points[0]);
    for (int w = 1; w < wheels; ++w)
    {
        const float d = Dot(normal, points[w]);
        if (d - dist > info->suspensionTravel)
            dist = d - info->suspensionTravel;
    }

    float plane[3][3];
    // Builds axes that lie in the plane yet keep the present heading: the normal crossed with
    // forward gives left, and left crossed with the normal gives forward again.
    Cross(normal, axis[0], plane[1]);
    Vec3NormalizeTo(plane[1], plane[1]);
    Cross(plane[1], normal, plane[0]);
    Vec3NormalizeTo(plane[0], plane[0]);
    Copy(normal, plane[2]);
    float target[3];
    AxisToAngles(plane, target);
    // Pitch and roll ease from last think's angles towards the plane's, so a bump does not snap
    // the body over, and both stay within 60 degrees.
    phys->angles[0] = Clamp(DiffTrackAngle(target[0], phys->prevAngles[0], VEH_TILT_RATE, VEH_THINK_STEP),
                            -VEH_TILT_LIMIT, VEH_TILT_LIMIT);
    phys->angles[2] = Clamp(DiffTrackAngle(target[2], phys->prevAngles[2], VEH_TILT_RATE, VEH_THINK_STEP),
                            -VEH_TILT_LIMIT, VEH_TILT_LIMIT);

    // Solves the plane equation for the height at the body's x and y. A player-driven vehicle off
    // its path keeps the height that its slide move gave it. A vertical plane has no such height,
    // hence the test against zero.
    if (((veh->flags & VEH_FLAG_ON_PATH) || !(veh->flags & VEH_FLAG_PLAYER_DRIVEN)) && normal[2] != 0.0f)
        phys->origin[2] = (dist - normal[0] * phys->origin[0] - normal[1] * phys->origin[1]) / normal[2];

    // Replaces the rates with the turn that really took place since the backup. Normalising
    // handles the wrap: from 179 to -179 is 2 degrees, or about 30 per second, and not -358.
    for (int i = 0; i < 3; ++i)
        phys->rotVel[i] = AngleNormalize180(phys->angles[i] - phys->prevAngles[i]) * VEH_INV_STEP;
}

void VEH_BackupPosition(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    // The previous place is set before the copy is taken, so a restored state has equal old and
    // new positions and shows no movement to later code.
    Copy(veh->phys.origin, veh->phys.prevOrigin);
    Copy(veh->phys.angles, veh->phys.prevAngles);
    s_backup.pathPos = veh->pathPos;
    s_backup.phys = veh->phys;
}

// Undoes this think's move when the vehicle touches the box of another one that a player drives.
// The box is widened by 64 units sideways but not in height. The first contact settles it, since
// the whole state goes back at once.
void VEH_VerifyPosition(gentity_s* ent)
{
    if (!ent->r.bmodel)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        const scr_vehicle_s& other = level.vehicles[i];
        // An empty slot has to be skipped before its entNum is used as an index into the entities.
        if (other.entNum == ENTITYNUM_NONE || &other == veh || !(other.flags & VEH_FLAG_PLAYER_DRIVEN))
            continue;
        const gentity_s& otherEnt = g_entities[other.entNum];
        float mins[3];
        float maxs[3];
        for (int k = 0; k < 3; ++k)
        {
            const float margin = k < 2 ? VEH_CONTACT_MARGIN : 0.0f;
            mins[k] = otherEnt.r.currentOrigin[k] + other.phys.mins[k] - margin;
            maxs[k] = otherEnt.r.currentOrigin[k] + other.phys.maxs[k] + margin;
        }
        ExpandBoundsToWidth(mins, maxs);
        if (!SV_EntityContact(mins, maxs, ent))
            continue;
        veh->pathPos = s_backup.pathPos;
        veh->phys = s_backup.phys;
        VEH_SetPosition(ent, veh->phys.origin, veh->phys.vel, veh->phys.angles);
        veh->speed = 0.0f;
        return;
    }
}

void VEH_JoltBody(gentity_s* ent, const float* dir, float intensity, float speedFrac, float decel)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    const vehicle_info_t* info = Info(ent);
    intensity = Clamp(intensity, 0.0f, 1.0f);
    float axis[3][3];
    AnglesToAxis(veh->phys.angles, axis);
    veh->joltDir[0] = Dot(dir, axis[0]);
    veh->joltDir[1] = -Dot(dir, axis[1]);
    Vec2Normalize(veh->joltDir);
    veh->joltDir[0] *= info->maxBodyPitch * intensity;
    veh->joltDir[1] *= info->maxBodyRoll * intensity;
    veh->joltTime = VEH_JOLT_TIME;
    veh->joltWave = 0.0f;
    veh->joltSpeed = veh->speed * speedFrac;
    veh->joltDecel = decel;
}

void VEH_UpdateBody(gentity_s* ent)
{
    scr_vehicle_s* veh = ent->scr_vehicle;
    if (veh->joltTime <= 0.0f)
        return;
    // A sine that fades in step with the time left. The first step shows 0 and the second about
    // 0.95 * 0.74 = 0.70 of the full tilt. The twentieth is the last and shows almost none.
    const float factor = (veh->joltTime / VEH_JOLT_TIME) * sinf(veh->joltWave * DEG2RAD_F);
    LerpEntityStateVehicle& net = ent->s.lerp.u.vehicle;
    net.bodyPitch = VEH_DegreesToFixed(factor * veh->joltDir[0]);
    net.bodyRoll = VEH_DegreesToFixed(factor * veh->joltDir[1]);
    veh->joltTime -= VEH_THINK_STEP;
    veh->joltWave += VEH_JOLT_WAVE_STEP;
}

// The shown wheel angle is ten times the yaw turned in this think, so 2 degrees show as 20 and
// anything from 4.5 up as 45. In reverse the sign flips, because the same wheel angle then turns
// the body the other way.
void VEH_UpdateSteering(gentity_s* ent)
{
    const scr_vehicle_s* veh = ent->scr_vehicle;
    LerpEntityStateVehicle& net = ent->s.lerp.u.vehicle;
    if (!Info(ent)->steerWheels)
    {
        net.steerYaw = 0;
        return;
    }
    const vehicle_physic_t& phys = veh->phys;
    float forward[3];
    AngleVectors(phys.angles, forward, nullptr, nullptr);
    const bool moving = phys.vel[0] != 0.0f || phys.vel[1] != 0.0f || phys.vel[2] != 0.0f;
    const bool reverse = moving && Dot(phys.vel, forward) < 0.0f;
    const float turn = AngleNormalize180(phys.angles[1] - phys.prevAngles[1]);
    const float yaw = turn * (reverse ? -VEH_STEER_SCALE : VEH_STEER_SCALE);
    net.steerYaw = VEH_DegreesToFixed(Clamp(yaw, -VEH_STEER_LIMIT, VEH_STEER_LIMIT));
}
