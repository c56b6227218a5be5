// The client script methods that move and turn entities over time: each turns its arguments into the
// first phase of one trajectory of the entity's state, which the client game evaluates every frame. A
// client-only entity's move or turn also raises the flag that has the client game notify "movedone" or
// "rotatedone" when the trajectory's time has run out.
#include "cgame/cscr_movers.h"

#include "bgame/bg_animation.h"
#include "bgame/bgame.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_entity_methods.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "script/scr_error.h"

#include <climits>
#include <cmath>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
// The two flags are separate bits, so an entity that moves and turns at once can carry both.
constexpr unsigned int FAKE_FLAG_MOVE = 1;
constexpr unsigned int FAKE_FLAG_ROTATE = 2;

// Whole milliseconds of a time in seconds, cut toward zero; times past the int range hold its end.
int Msec(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Written as a negated comparison so that NaN lands here too, before the cast. 0.25 s gives
    // 250, and 0.0015 s is cut to 1.
    if (!(ms < 2147483648.0f))
        return std::isnan(ms) ? 0 : INT_MAX;
    if (ms <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(ms);
}

// 1000 / duration, the factor from a distance over the whole phase to units per second; 0 for a phase of
// no whole millisecond, which covers no distance.
float PerSecond(int duration)
{
    // A phase of 2000 ms gives 0.5, so a distance of 100 becomes 50 units per second.
    return duration ? 1000.0f / static_cast<float>(duration) : 0.0f;
}

// The simulation time at which the entity's present value is taken: the shared simulation's, or the
// client's while no frame runs.
int SimulationTime()
{
    return bgs ? bgs->time : cgArray[0].time;
}

// The entity after the entity check, with the flag of a client-only entity raised.
centity_s* MoverEntity(scr_entref_t entref, unsigned int flag)
{
    centity_s* cent = CScr_CheckedEntityForRef(entref);
    // Client-only entities are numbered from CG_MAX_ENTITIES upward, so the offset is taken off to
    // index their array. The null test comes first, so an entref that failed the check is not used
    // as an index.
    if (cent && entref.entnum >= CG_MAX_ENTITIES)
        cg_fakeEntitiesArray[entref.client][entref.entnum - CG_MAX_ENTITIES].flags |= flag;
    return cent;
}

// Moves along one world axis relative to the present pose: with the origin's z at 10, an argument
// of 5 on axis 2 gives a target z of 15. Argument 0 is the distance; the times follow from
// argument 1.
void Move(scr_entref_t entref, int axis)
{
    centity_s* cent = MoverEntity(entref, FAKE_FLAG_MOVE);
    if (!cent)
        return;
    float target[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]};
    target[axis] += Scr_GetFloat(0, CL);
    float total;
    float accel;
    float decel;
    if (CScrCmdGetCommandTimes(&total, &accel, &decel))
        CScriptMover_Move(cent, target, total, accel, decel);
}

void Rotate(scr_entref_t entref, int axis)
{
    centity_s* cent = MoverEntity(entref, FAKE_FLAG_ROTATE);
    if (!cent)
        return;
    float target[3] = {cent->pose.angles[0], cent->pose.angles[1], cent->pose.angles[2]};
    // The sum is not wrapped, so an argument of 720 asks for two full turns. CScrCmd_RotateTo
    // works from an angle difference instead.
    target[axis] += Scr_GetFloat(0, CL);
    float total;
    float accel;
    float decel;
    if (CScrCmdGetCommandTimes(&total, &accel, &decel))
        CScriptMover_Rotate(cent, target, total, accel, decel);
}
} // namespace

// The outputs may be partly written when this returns false, so callers use them only on true. On
// true, total is above 0 and accel plus decel does not exceed it, which CScriptMover_SetupMove
// relies on for its divisor.
bool CScrCmdGetCommandTimes(float* total, float* accel, float* decel)
{
    *total = Scr_GetFloat(1, CL);
    if (*total <= 0.0f)
    {
        Scr_ParamError(1, "total time must be positive", CL);
        return false;
    }
    // One millisecond is the shortest move, so that Msec does not cut the total to 0: 0.0004
    // becomes 0.001, which is 1 ms.
    if (*total < 0.001f)
        *total = 0.001f;
    *accel = 0.0f;
    *decel = 0.0f;
    // Accel and decel are optional and stay 0 when left out, which means constant speed.
    if (Scr_GetNumParam(CL) > 2)
    {
        *accel = Scr_GetFloat(2, CL);
        if (*accel < 0.0f)
        {
            Scr_ParamError(2, "accel time must be nonnegative", CL);
            return false;
        }
    }
    if (Scr_GetNumParam(CL) > 3)
    {
        *decel = Scr_GetFloat(3, CL);
        if (*decel < 0.0f)
        {
            Scr_ParamError(3, "decel time must be nonnegative", CL);
            return false;
        }
    }
    // A sum that exceeds the total by no more than float rounding is accepted by stretching the
    // total to the compared limit. Total 1 with 0.6 and 0.5 is a real excess and is refused.
    if (*accel + *decel > *total)
    {
        if (*accel + *decel > *total * 1.0000005f)
        {
            Scr_Error(CL, "accel time plus decel time is greater than total time", false);
            return false;
        }
        *total *= 1.0000005f;
    }
    return true;
}

void CScriptMover_SetupMove(trajectory_t* tr, const float* target, float total, float accel, float decel,
                            float* current)
{
    // The distance is measured from the value the caller passed in, so this must stay ahead of the
    // evaluation below, which overwrites current.
    float move[3];
    for (int i = 0; i < 3; ++i)
        move[i] = target[i] - current[i];
    // A trajectory already running supplies the starting value, so the new one takes over from
    // where the old one stands now. A stationary one leaves the caller's value.
    if (tr->trType != TR_STATIONARY)
        BG_EvaluateTrajectory(tr, SimulationTime(), current);
    // With no ramps the whole move is one phase. Dividing by the cut duration, not by total, makes
    // the phase end on the full distance: 100 units in 2 s give 2000 ms and 50 units per second.
    if (accel == 0.0f && decel == 0.0f)
    {
        tr->trDuration = Msec(total);
        const float perSecond = PerSecond(tr->trDuration);
        for (int i = 0; i < 3; ++i)
            tr->trDelta[i] = move[i] * perSecond;
        tr->trType = TR_LINEAR_STOP;
    }
    else
    {
        const float mid = total - accel - decel;
        const float length = I_sqrt(move[0] * move[0] + move[1] * move[1] + move[2] * move[2]);
        // The cruising speed whose ramps and middle part add up to the length, each ramp averaging
        // half of it. Length 90, total 10, accel 2 and decel 0 give 180 / 18 = 10: 10 units in the
        // ramp and 80 in the remaining 8 s.
        const float speed = 2.0f * length / (2.0f * total - accel - decel);
        float velocity[3];
        Vec3NormalizeTo(move, velocity);
        for (int i = 0; i < 3; ++i)
            velocity[i] *= speed;
        // Only the first phase with any time in it is written: the acceleration, else the constant
        // part, else the deceleration.
        if (accel != 0.0f)
        {
            tr->trDuration = Msec(accel);
            for (int i = 0; i < 3; ++i)
                tr->trDelta[i] = velocity[i];
            tr->trType = TR_ACCELERATE;
        }
        else if (mid != 0.0f)
        {
            tr->trDuration = Msec(mid);
            // Cutting the duration would shorten the distance, so the velocity is scaled to make
            // up for it: a mid of 0.0015 s becomes 1 ms at 1.5 times the velocity.
            const float perSecond = PerSecond(tr->trDuration);
            for (int i = 0; i < 3; ++i)
                tr->trDelta[i] = velocity[i] * mid * perSecond;
            tr->trType = TR_LINEAR_STOP;
        }
        else
        {
            // Reached only when decel takes the whole time, since the case of both ramps being 0
            // was handled above.
            tr->trDuration = Msec(decel);
            for (int i = 0; i < 3; ++i)
                tr->trDelta[i] = velocity[i];
            tr->trType = TR_DECELERATE;
        }
    }
    tr->trTime = cgArray[0].time;
    for (int i = 0; i < 3; ++i)
        tr->trBase[i] = current[i];
    // The caller gets back the value of the new trajectory, no longer that of the one it replaced.
    BG_EvaluateTrajectory(tr, SimulationTime(), current);
}

void CScriptMover_SetupMoveSpeed(trajectory_t* tr, const float* velocity, float total, float accel,
                                 float decel, float* current)
{
    if (tr->trType != TR_STATIONARY)
        BG_EvaluateTrajectory(tr, SimulationTime(), current);
    const float mid = total - accel - decel;
    // Phases are chosen as in CScriptMover_SetupMove, but the velocity is stored unscaled because
    // there is no target distance to meet.
    if (accel == 0.0f && decel == 0.0f)
    {
        tr->trDuration = Msec(total);
        tr->trType = TR_LINEAR_STOP;
    }
    else if (accel != 0.0f)
    {
        tr->trDuration = Msec(accel);
        tr->trType = TR_ACCELERATE;
    }
    else if (mid != 0.0f)
    {
        tr->trDuration = Msec(mid);
        tr->trType = TR_LINEAR_STOP;
    }
    else
    {
        tr->trDuration = Msec(decel);
        tr->trType = TR_DECELERATE;
    }
    for (int i = 0; i < 3; ++i)
        tr->trDelta[i] = velocity[i];
    tr->trTime = cgArray[0].time;
    for (int i = 0; i < 3; ++i)
        tr->trBase[i] = current[i];
    BG_EvaluateTrajectory(tr, SimulationTime(), current);
}

void CScriptMover_Move(centity_s* cent, const float* target, float total, float accel, float decel)
{
    // A local copy, so the evaluated value that comes back does not change the entity's pose.
    float current[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]};
    CScriptMover_SetupMove(&cent->nextState.lerp.pos, target, total, accel, decel, current);
}

void CScriptMover_Rotate(centity_s* cent, const float* target, float total, float accel, float decel)
{
    float current[3] = {cent->pose.angles[0], cent->pose.angles[1], cent->pose.angles[2]};
    CScriptMover_SetupMove(&cent->nextState.lerp.apos, target, total, accel, decel, current);
}

void CScriptMover_RotateSpeed(centity_s* cent, const float* velocity, float total, float accel, float decel)
{
    // The pose's own angles are passed here, not a copy, so they are overwritten with the
    // evaluated value.
    CScriptMover_SetupMoveSpeed(&cent->nextState.lerp.apos, velocity, total, accel, decel, cent->pose.angles);
}

void CScrCmd_MoveTo(scr_entref_t entref)
{
    centity_s* cent = MoverEntity(entref, FAKE_FLAG_MOVE);
    if (!cent)
        return;
    float target[3];
    // Argument 0 is an absolute position, unlike the distance that the single-axis methods take.
    Scr_GetVector(0, target, CL);
    float total;
    float accel;
    float decel;
    if (CScrCmdGetCommandTimes(&total, &accel, &decel))
        CScriptMover_Move(cent, target, total, accel, decel);
}

void CScrEntCmd_MoveX(scr_entref_t entref)
{
    Move(entref, 0);
}

void CScrEntCmd_MoveY(scr_entref_t entref)
{
    Move(entref, 1);
}

void CScrEntCmd_MoveZ(scr_entref_t entref)
{
    Move(entref, 2);
}

void CScrCmd_RotateTo(scr_entref_t entref)
{
    centity_s* cent = MoverEntity(entref, FAKE_FLAG_ROTATE);
    if (!cent)
        return;
    float angles[3];
    Scr_GetVector(0, angles, CL);
    const float* base = cent->currentState.apos.trBase;
    float target[3];
    // The target is the base plus a signed difference, so it may lie outside 0 to 360. From base
    // 350 to angle 10, a difference of 20 gives 370, and the turn does not run back through 340
    // degrees.
    for (int i = 0; i < 3; ++i)
        target[i] = base[i] + AngleDelta(angles[i], base[i]);
    float total;
    float accel;
    float decel;
    if (CScrCmdGetCommandTimes(&total, &accel, &decel))
        CScriptMover_Rotate(cent, target, total, accel, decel);
}

void CScrCmd_RotatePitch(scr_entref_t entref)
{
    Rotate(entref, 0);
}

void CScrCmd_RotateYaw(scr_entref_t entref)
{
    Rotate(entref, 1);
}

void CScrCmd_RotateRoll(scr_entref_t entref)
{
    Rotate(entref, 2);
}

void CScrCmd_RotateVelocity(scr_entref_t entref)
{
    centity_s* cent = MoverEntity(entref, FAKE_FLAG_ROTATE);
    if (!cent)
        return;
    float velocity[3];
    // Argument 0 holds a rate for each axis and not a target, so the times alone decide how far
    // the entity turns.
    Scr_GetVector(0, velocity, CL);
    float total;
    float accel;
    float decel;
    if (CScrCmdGetCommandTimes(&total, &accel, &decel))
        CScriptMover_RotateSpeed(cent, velocity, total, accel, decel);
}
