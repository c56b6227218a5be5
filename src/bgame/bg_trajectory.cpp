// Entity motion along trajectories on both sides, the origin range of the network encoding, and the
// networked entity state other clients see of a player, with his predictable events.
#include "bgame/bg_local.h"
#include "core/com_print.h"

#include <cmath>

namespace
{
constexpr float TR_GRAVITY_ACCEL = 800.0f; // fixed, whatever the game's gravity
// Fixed angles count 32nds of a degree, so 2.5 degrees is stored as 80.
constexpr float FIXED_FLOAT_SCALE = 32.0f;

// Events that BG_PlayerToEntityProcessEvents keeps out of the entity state. The -1 ends the list
// for InList and must stay last.
const int serverOnlyEvents[] = {EV_FIRE_MELEE, EV_RELOAD_ADDAMMO, EV_RELOAD_START_NOTIFY, -1};
// Events that concern the player alone, such as the answers to his stance requests; they are held
// back from the entity state in the same way.
const int singleClientEvents[] = {EV_STANCE_FORCE_STAND,
                                  EV_STANCE_FORCE_CROUCH,
                                  EV_STANCE_FORCE_PRONE,
                                  EV_SWITCH_OFFHAND,
                                  EV_EMPTY_OFFHAND,
                                  EV_RESET_ADS,
                                  EV_PREP_OFFHAND,
                                  EV_USE_OFFHAND,
                                  EV_SWITCH_OFFHAND,
                                  EV_MELEE_BLOOD,
                                  EV_BULLET_HIT_CLIENT_SMALL,
                                  EV_BULLET_HIT_CLIENT_LARGE,
                                  -1};

bool InList(const int* list, int event)
{
    for (; *list != -1; ++list)
        if (*list == event)
            return true;
    return false;
}

float Seconds(int atTime, int trTime)
{
    // In 64 bits: a trajectory's start may lie further from the time than an int difference holds.
    return static_cast<float>(static_cast<long long>(atTime) - trTime) * 0.001f;
}

// A duration of 0 would divide by zero: such a trajectory is taken as already complete.
float DurationSeconds(const trajectory_t* tr)
{
    return tr->trDuration ? static_cast<float>(tr->trDuration) * 0.001f : 0.0f;
}

float Length(const float* v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A zero vector gives a zero direction instead of a division by zero.
void Direction(const float* v, float* dir)
{
    float len = Length(v);
    for (int i = 0; i < 3; ++i)
        dir[i] = len != 0.0f ? v[i] / len : 0.0f;
}

// The steady rate that builds up the speed in trDelta over the whole duration: a length of 100
// over 2 seconds gives 50. A duration of 0 gives none.
float Acceleration(const trajectory_t* tr)
{
    float duration = DurationSeconds(tr);
    return duration != 0.0f ? Length(tr->trDelta) / duration : 0.0f;
}

// One full swing takes trDuration: 250 ms into 1000 gives a quarter turn, where the sine is 1.
float SinePhase(const trajectory_t* tr, int atTime)
{
    if (!tr->trDuration)
        return 0.0f;
    return 2.0f * static_cast<float>(M_PI) * static_cast<float>(static_cast<long long>(atTime) - tr->trTime) /
           static_cast<float>(tr->trDuration);
}

// Holds a late time at the trajectory's end; a time before the start passes unchanged. The sum is
// made in 64 bits because start plus duration may not fit an int.
int LimitedTime(const trajectory_t* tr, int atTime)
{
    long long end = static_cast<long long>(tr->trTime) + tr->trDuration;
    return atTime > end ? static_cast<int>(end) : atTime;
}

// Wraps to half a turn either side of 0 before scaling, so that the stored number stays small: 350
// becomes -10 and then -320.
FixedFloat ToFixed(float degrees)
{
    float normalized = degrees - 360.0f * floorf(degrees / 360.0f + 0.5f);
    return static_cast<FixedFloat>(lrintf(normalized * FIXED_FLOAT_SCALE));
}
} // namespace

// Writes the position at atTime into three floats. The types differ in what happens after the
// duration: linear, sine and gravity motion run on, while LINEAR_STOP, ACCELERATE and DECELERATE
// hold their last place.
void BG_EvaluateTrajectory(const trajectory_t* tr, int atTime, float* result)
{
    switch (tr->trType)
    {
    // These types carry no motion of their own, so the time is ignored.
    case TR_STATIONARY:
    case TR_INTERPOLATE:
    case TR_PHYSICS:
    case TR_RAGDOLL_INTERPOLATE:
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i];
        return;
    case TR_LINEAR:
    case TR_XDOLL:
    case TR_RAGDOLL:
    {
        float dt = Seconds(atTime, tr->trTime);
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i] + tr->trDelta[i] * dt;
        return;
    }
    case TR_LINEAR_STOP:
    {
        float dt = Seconds(LimitedTime(tr, atTime), tr->trTime);
        // LimitedTime bounds only the end; this keeps the entity at its base before the start.
        if (dt < 0.0f)
            dt = 0.0f;
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i] + tr->trDelta[i] * dt;
        return;
    }
    case TR_SINE:
    {
        float s = sinf(SinePhase(tr, atTime));
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i] + tr->trDelta[i] * s;
        return;
    }
    case TR_GRAVITY:
    case TR_RAGDOLL_GRAVITY:
    {
        float dt = Seconds(atTime, tr->trTime);
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i] + tr->trDelta[i] * dt;
        // Only the third axis falls: after half a second the drop is 0.5 * 800 * 0.25 = 100 units.
        result[2] -= 0.5f * TR_GRAVITY_ACCEL * dt * dt;
        return;
    }
    case TR_ACCELERATE:
    {
        float dt = Seconds(LimitedTime(tr, atTime), tr->trTime);
        float dir[3];
        Direction(tr->trDelta, dir);
        // From rest up to the speed in trDelta. With a speed of 100 and 2 seconds, the end is 0.5
        // * 50 * 4 = 100 units out, half of what linear motion would cover.
        float s = 0.5f * Acceleration(tr) * dt * dt;
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i] + dir[i] * s;
        return;
    }
    case TR_DECELERATE:
    {
        float dt = Seconds(LimitedTime(tr, atTime), tr->trTime);
        float dir[3];
        Direction(tr->trDelta, dir);
        float s = 0.5f * Acceleration(tr) * dt * dt;
        // trDelta is the starting speed here. The same numbers give 200 - 100 = 100 units, with
        // the speed reaching zero just as the duration ends.
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trBase[i] + tr->trDelta[i] * dt - dir[i] * s;
        return;
    }
    default:
        Com_Error(ERR_DROP, "BG_EvaluateTrajectory: unknown trType: %i", static_cast<int>(tr->trType));
    }
}

// Takes fewer types than BG_EvaluateTrajectory: TR_PHYSICS, TR_XDOLL and the three ragdoll types
// end in the error below, so callers must not ask for their motion.
void BG_EvaluateTrajectoryDelta(const trajectory_t* tr, int atTime, float* result)
{
    long long end = static_cast<long long>(tr->trTime) + tr->trDuration;
    switch (tr->trType)
    {
    case TR_STATIONARY:
    case TR_INTERPOLATE:
        result[0] = result[1] = result[2] = 0.0f;
        return;
    case TR_LINEAR:
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trDelta[i];
        return;
    case TR_LINEAR_STOP:
        // The speed drops to zero only after the end; at the end time itself it is still trDelta.
        for (int i = 0; i < 3; ++i)
            result[i] = atTime > end ? 0.0f : tr->trDelta[i];
        return;
    case TR_SINE:
    {
        float c = 0.5f * cosf(SinePhase(tr, atTime));
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trDelta[i] * c;
        return;
    }
    case TR_GRAVITY:
        for (int i = 0; i < 3; ++i)
            result[i] = tr->trDelta[i];
        // Half a second after the start, 400 has been taken from the upward speed.
        result[2] -= TR_GRAVITY_ACCEL * Seconds(atTime, tr->trTime);
        return;
    case TR_ACCELERATE:
    case TR_DECELERATE:
    {
        float dt = Seconds(atTime, tr->trTime);
        float k = tr->trType == TR_ACCELERATE ? dt * dt : dt;
        for (int i = 0; i < 3; ++i)
            result[i] = atTime > end ? 0.0f : tr->trDelta[i] * k;
        return;
    }
    default:
        Com_Error(ERR_DROP, "BG_EvaluateTrajectoryDelta: unknown trType: %i", static_cast<int>(tr->trType));
    }
}

// Tells whether each axis lies within half the range of its bit count around the reference, both
// limits included. 18 bits reach 131072 units to either side.
bool BG_ValidateOrigin(const float* point, int horizontalBits, int verticalBits, const float* reference)
{
    float h = static_cast<float>(1 << (horizontalBits - 1));
    float v = static_cast<float>(1 << (verticalBits - 1));
    const int axes[3] = {2, 0, 1};
    for (int axis : axes)
    {
        float range = axis == 2 ? v : h;
        // A place or reference past the long long range (or not a number) is far outside any range; it is
        // refused before a conversion could not hold it.
        constexpr float LONG_LONG_LIMIT = 9.2233715e18f; // the float below 2^63
        // The tests are written as a negated less-than because comparisons with a NaN are false,
        // so such a value is refused here too.
        if (!(std::fabs(point[axis]) < LONG_LONG_LIMIT) ||
            !(std::fabs(reference[axis]) + range < LONG_LONG_LIMIT))
            return false;
        // Fractions are cut off before comparing, so a place less than one unit beyond a whole
        // limit still passes.
        long long p = static_cast<long long>(point[axis]);
        if (p < static_cast<long long>(reference[axis] - range) ||
            p > static_cast<long long>(reference[axis] + range))
            return false;
    }
    return true;
}

// Clamps in place and returns the same pointer. A NaN axis comes out as the lower limit, since
// fmaxf prefers the number.
float* BG_ClipOrigin(float* origin, int horizontalBits, int verticalBits, const float* reference)
{
    float h = static_cast<float>(1 << (horizontalBits - 1));
    float v = static_cast<float>(1 << (verticalBits - 1));
    for (int i = 0; i < 3; ++i)
    {
        float range = i == 2 ? v : h;
        origin[i] = fminf(fmaxf(origin[i], reference[i] - range), reference[i] + range);
    }
    return origin;
}

float* BG_ClipOriginForEType(float* origin, int eType, const float* reference)
{
    // 18 and 17 bits allow 131072 units sideways and 65536 up or down from the reference. The
    // entity type has no influence.
    return BG_ClipOrigin(origin, 18, 17, reference);
}

// Position and angles go out as plain bases without speed or start time, which
// BG_EvaluateTrajectory returns unchanged at any time.
static void BG_PlayerToEntitySetTrajectory(const playerState_s* ps, entityState_s* s, int snap)
{
    trajectory_t* tracks[2] = {&s->lerp.pos, &s->lerp.apos};
    const float* bases[2] = {ps->origin, ps->viewangles};
    for (int t = 0; t < 2; ++t)
    {
        trajectory_t* tr = tracks[t];
        tr->trType = TR_INTERPOLATE;
        tr->trTime = 0;
        tr->trDuration = 0;
        for (int i = 0; i < 3; ++i)
        {
            tr->trDelta[i] = 0.0f;
            // Snapping cuts towards zero and does not round: -10.7 becomes -10.
            tr->trBase[i] = snap ? truncf(bases[t][i]) : bases[t][i];
        }
    }
    s->lerp.u.player.movementDir = static_cast<int16_t>(ps->movementDir);
}

static void BG_PlayerToEntitySetFlags(const playerState_s* ps, entityState_s* s)
{
    // Both bits are dropped and worked out again from pm_type and pm_flags, so an old value in
    // eFlags cannot reach other clients. The dead test relies on the order of the pm_type values:
    // PM_DEAD and everything after it counts as dead.
    int flags = ps->eFlags & ~(EF_DEAD | EF_AIMDOWNSIGHT);
    if (ps->pm_type >= PM_DEAD)
        flags |= EF_DEAD;
    if (ps->pm_flags & PMF_SIGHT_AIMING)
        flags |= EF_AIMDOWNSIGHT;
    s->lerp.eFlags = flags;
}

static void BG_PlayerToEntitySetMisc(const playerState_s* ps, entityState_s* s)
{
    s->un2.anim.legsAnim = static_cast<uint16_t>(ps->legsAnim);
    s->un2.anim.torsoAnim = static_cast<uint16_t>(ps->torsoAnim);
    s->lerp.u.player.leanf = ps->leanf;
    // Written only on a turret; otherwise the field keeps what it held.
    if (ps->eFlags & EF_TURRET_ACTIVE)
        s->otherEntityNum = static_cast<uint16_t>(ps->viewlocked_entNum);
    s->eType = (ps->otherFlags & (0x2 | 0x4)) ? ET_PLAYER : ET_INVISIBLE;
    s->clientNum = ps->clientNum;
    s->weapon = static_cast<uint8_t>(ps->weapon);
    // The weapon number is an index here, so one outside the table gives model 0.
    s->weaponModel = ps->weapon < MAX_PLAYER_WEAPONS ? ps->weaponmodels[ps->weapon] : 0;
    s->groundEntityNum = static_cast<uint16_t>(ps->groundEntityNum);
}

// Blends the prone pitches in and out with the eye, so the body seen by others does not snap when
// the stance changes.
static void BG_PlayerToEntitySetPitchAngles(const playerState_s* ps, entityState_s* s)
{
    if (PM_GetEffectiveStance(ps) != PM_STANCE_PRONE)
    {
        s->un2.anim.fTorsoPitch = 0;
        s->un2.anim.fWaistPitch = 0;
        return;
    }
    float f = 1.0f;
    if (ps->viewHeightLerpTime)
    {
        int duration = PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown);
        f = duration
                ? static_cast<float>(ps->commandTime - ps->viewHeightLerpTime) / static_cast<float>(duration)
                : 1.0f;
        f = fminf(fmaxf(f, 0.0f), 1.0f);
        // Rising runs the weight backwards: 100 ms into a leg of 400 gives 0.25 going down and
        // 0.75 coming up.
        if (!ps->viewHeightLerpDown)
            f = 1.0f - f;
    }
    s->un2.anim.fTorsoPitch = ToFixed(f * ps->fTorsoPitch);
    s->un2.anim.fWaistPitch = ToFixed(f * ps->fWaistPitch);
}

// Hands out one event parameter per call, using entityEventSequence as the reading position. With
// nothing waiting the parameter is 0.
static void BG_PlayerToEntityEventParm(playerState_s* ps, entityState_s* s)
{
    int seq = ps->entityEventSequence;
    // The position is kept in 8 bits, so one far ahead of the sequence belongs to the round
    // before. 255 against a sequence of 2 becomes -1, which is three events behind.
    if (seq > ps->eventSequence + 64)
        seq -= 256;
    ps->entityEventSequence = seq;
    if (seq >= ps->eventSequence)
    {
        s->eventParm = 0;
        return;
    }
    // Older parameters have been overwritten in the ring, so reading resumes at the oldest one
    // left.
    if (ps->eventSequence - seq > MAX_PS_EVENTS)
        seq = ps->eventSequence - MAX_PS_EVENTS;
    // The mask finds the slot only if MAX_PS_EVENTS is a power of two; it then works for negative
    // positions as well.
    s->eventParm = static_cast<uint16_t>(ps->eventParms[seq & (MAX_PS_EVENTS - 1)]);
    ps->entityEventSequence = (seq + 1) & 0xFF;
}

// Copies the player's new events into the entity's own ring, minus the two lists above.
static void BG_PlayerToEntityProcessEvents(playerState_s* ps, entityState_s* s)
{
    // Only the last MAX_PS_EVENTS events still exist in the ring; anything before them is skipped.
    if (ps->eventSequence - ps->oldEventSequence > MAX_PS_EVENTS)
        ps->oldEventSequence = ps->eventSequence - MAX_PS_EVENTS;
    // If the sequence stepped back, nothing counts as new and the loop below does not run.
    if (ps->oldEventSequence > ps->eventSequence)
        ps->oldEventSequence = ps->eventSequence;
    for (int i = ps->oldEventSequence; i < ps->eventSequence; ++i)
    {
        int slot = i & (MAX_PS_EVENTS - 1);
        int event = ps->events[slot] & 0xFF;
        if (InList(serverOnlyEvents, event) || InList(singleClientEvents, event))
            continue;
        // The entity counts its events separately, because the filtered ones leave no gap; the
        // slots of the two rings need not match.
        int to = s->eventSequence & (MAX_PS_EVENTS - 1);
        s->events[to] = static_cast<uint8_t>(event);
        s->eventParms[to] = static_cast<uint16_t>(ps->eventParms[slot]);
        s->eventSequence = (s->eventSequence + 1) & 0xFF;
    }
    // Marks the filtered events as handled too, so a second call with the same state adds nothing.
    ps->oldEventSequence = ps->eventSequence;
}

// Not a pure copy: the event steps advance positions in ps, so each call uses up events.
void BG_PlayerStateToEntityState(playerState_s* ps, entityState_s* s, int snap, unsigned char handler)
{
    BG_PlayerToEntitySetTrajectory(ps, s, snap);
    BG_PlayerToEntitySetFlags(ps, s);
    BG_PlayerToEntitySetMisc(ps, s);
    BG_PlayerToEntitySetPitchAngles(ps, s);
    BG_PlayerToEntityEventParm(ps, s);
    BG_PlayerToEntityProcessEvents(ps, s);
    s->loopSound = ps->loopSound;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
    {
        // Comes after BG_PlayerToEntitySetMisc, so in a vehicle this value replaces whatever that
        // step wrote for a turret.
        s->otherEntityNum = static_cast<uint16_t>(ps->viewlocked_entNum);
        s->lerp.u.player.vehicleAnimBoneIndex = ps->vehicleAnimBoneIndex;
        s->lerp.u.player.vehicleSeat = ps->vehiclePos;
        s->lerp.u.player.vehicleType = ps->vehicleType;
    }
}
