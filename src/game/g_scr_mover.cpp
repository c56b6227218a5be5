// Script movers: the motion plans of their moves and rotations, the phase changes when a phase ends, the
// three spawn functions and the methods level scripts move, turn, shake and launch them with.
#include "game/g_scr_mover.h"

#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_funcs.h"

#include "anim/dobj.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Moves and turns script entities along planned trajectories. A script method checks its entity
// and times, then ScriptMover_Move, ScriptMover_Rotate or ScriptMover_RotateSpeed writes the first
// phase into the entity's trajectory (pos for place, apos for angles) and the corner points, times
// and speed of the later phases into ent->mover. Once a phase's time has run out,
// Reached_ScriptMover has ScriptMover_UpdateMove load the next one, or bring the entity to rest
// and notify the script. Gravity moves, vibration and physics launches write the trajectories
// without such a plan. The spawn functions leave an entity at rest.
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;
constexpr int EF_NONSOLID = 0x1;
constexpr int EF_SCRIPT_MOVER = 0x10;
constexpr int SVF_SCRIPT_MODEL = 0x4;
constexpr int SPAWNFLAG_DYNAMIC_PATH = 1;
constexpr int CONTENTS_SCRIPT_MODEL = 0x2080;
// Seconds; one whole millisecond, so that a total time does not truncate to a duration of 0.
constexpr float MIN_TOTAL_TIME = 0.001f;
// Times that add up to the total may exceed it by rounding; this much is taken as equal.
constexpr float TIME_ROUNDING = 1.0f + 0x1p-21f;
constexpr float INV_360 = 0.0027777778f;

// Milliseconds truncated to a whole number; a time beyond the clock's range saturates, and one that is not
// a number is none.
int ToWholeMsec(float msec)
{
    // Only a NaN differs from itself. It has to be caught first, since it would fail both range
    // tests and reach the cast.
    if (!(msec == msec))
        return 0;
    // As a float this bound is 2147483648, the first value an int cannot hold. Converting a float
    // outside the int range is undefined, so both ends are cut off before the cast.
    if (msec >= 2147483647.0f)
        return 2147483647;
    if (msec <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(msec);
}

// Seconds to whole milliseconds, truncated.
int ToMsec(float seconds)
{
    // Truncation can lose part of a millisecond: 1.0005 seconds become 1000.
    return ToWholeMsec(seconds * 1000.0f);
}

// The velocity that carries the whole distance over a phase of the duration; a phase too short to last a
// millisecond carries nothing rather than an infinite velocity.
void PhaseDelta(const float* distance, int durationMsec, float* delta)
{
    // Trajectory deltas are per second while durations are in milliseconds: 100 units over 500 ms
    // give 200. Using the truncated duration matters: a move of 1.0005 seconds runs 1000 ms, and
    // 100 units then need a speed of 100, not 99.95, to be covered in full.
    const float scale = durationMsec ? 1000.0f / static_cast<float>(durationMsec) : 0.0f;
    for (int i = 0; i < 3; ++i)
        delta[i] = distance[i] * scale;
}

float AngleNormalize180Exact(float a)
{
    // Subtracts the nearest number of whole turns, which leaves about -180 to 180: 270 is 0.75
    // turns, floor(1.25) is 1, and -0.25 turns are -90.
    return 360.0f * (a * INV_360 - floorf(a * INV_360 + 0.5f));
}

void Copy(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void NotifyString(gentity_s* ent, const char* name)
{
    // The reference taken here keeps the string alive during the notify, and is dropped only
    // afterwards.
    const unsigned int string = SL_GetString(name, 0, G_SCRIPT);
    Scr_Notify(ent, static_cast<unsigned short>(string), 0);
    SL_RemoveRefToString(G_SCRIPT, string);
}

bool ClassIs(const gentity_s* ent, const char* name)
{
    // Compares string numbers, not text. The test for a nonzero classname keeps an entity without
    // one from matching when the lookup finds no such string and gives 0.
    return ent->classname && ent->classname == SL_FindString(name, G_SCRIPT);
}

// The time parameters of a move method; false when a script error refused them.
bool ScriptEnt_GetCommandTimes(float* totalTime, float* accelTime, float* decelTime)
{
    *totalTime = Scr_GetFloat(1, G_SCRIPT);
    // Parameter 0 belongs to the method itself (a distance, point, velocity or angles), so the
    // times start at 1. The total is required and must be above zero; the two ramps are optional
    // and default to none.
    if (*totalTime <= 0.0f)
    {
        Scr_ParamError(1, "total time must be positive", G_SCRIPT);
        return false;
    }
    // Tiny positive times are raised, not refused: 0.0002 becomes 0.001.
    if (*totalTime < MIN_TOTAL_TIME)
        *totalTime = MIN_TOTAL_TIME;
    *accelTime = 0.0f;
    *decelTime = 0.0f;
    // The count includes parameter 0, so an accel time is present from three parameters on and a
    // decel time from four.
    const unsigned int count = Scr_GetNumParam(G_SCRIPT);
    if (count > 2)
    {
        *accelTime = Scr_GetFloat(2, G_SCRIPT);
        if (*accelTime < 0.0f)
        {
            Scr_ParamError(2, "accel time must be nonnegative", G_SCRIPT);
            return false;
        }
    }
    if (count > 3)
    {
        *decelTime = Scr_GetFloat(3, G_SCRIPT);
        if (*decelTime < 0.0f)
        {
            Scr_ParamError(3, "decel time must be nonnegative", G_SCRIPT);
            return false;
        }
    }
    // Both ramps must fit into the total: 1 and 1 within 1.5 is an error. An excess within
    // rounding stretches the total by the same factor instead, so that the cruise time, total
    // minus both ramps, does not come out negative.
    if (*accelTime + *decelTime > *totalTime)
    {
        if (*accelTime + *decelTime > *totalTime * TIME_ROUNDING)
        {
            Scr_Error(G_SCRIPT, "accel time plus decel time is greater than total time", false);
            return false;
        }
        *totalTime *= TIME_ROUNDING;
    }
    return true;
}

// The entity a method is called on; a script error aborts the method otherwise.
gentity_s* ScriptEnt_Self(scr_entref_t entref, bool anyEntity)
{
    // The class comes before the lookup because entnum indexes g_entities only for class 0; for a
    // HUD element it would be a slot of another array.
    if (entref.classnum != CLASS_NUM_ENTITY)
    {
        Scr_ObjectError("not an entity", G_SCRIPT);
        return nullptr;
    }
    gentity_s* ent = &g_entities[entref.entnum];
    if (!anyEntity && !ClassIs(ent, "script_brushmodel") && !ClassIs(ent, "script_model") &&
        !ClassIs(ent, "script_origin") && !ClassIs(ent, "light"))
    {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "entity %i is not a script_brushmodel, script_model, script_origin, or light",
                      entref.entnum);
        Scr_ObjectError(text, G_SCRIPT);
        return nullptr;
    }
    return ent;
}

// Shared by movex, movey and movez. The distance is added along a world axis to where the entity
// is now: movex of 64 from (10, 0, 0) heads for (74, 0, 0). Nothing is changed before the times
// have passed their checks.
void ScriptEnt_MoveAxis(scr_entref_t entref, int axis)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    const float distance = Scr_GetFloat(0, G_SCRIPT);
    float totalTime, accelTime, decelTime;
    if (!ScriptEnt_GetCommandTimes(&totalTime, &accelTime, &decelTime))
        return;
    float target[3];
    Copy(ent->r.currentOrigin, target);
    target[axis] += distance;
    ScriptMover_Move(ent, target, totalTime, accelTime, decelTime);
}

void ScriptEnt_RotateAxis(scr_entref_t entref, int axis)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    const float degrees = Scr_GetFloat(0, G_SCRIPT);
    float totalTime, accelTime, decelTime;
    if (!ScriptEnt_GetCommandTimes(&totalTime, &accelTime, &decelTime))
        return;
    float target[3];
    Copy(ent->r.currentAngles, target);
    // Degrees are added as given, without the short way round that rotateto takes: 720 makes two
    // full turns.
    target[axis] += degrees;
    ScriptMover_Rotate(ent, target, totalTime, accelTime, decelTime);
}

void ScriptEntCmd_MoveTo(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    float point[3];
    Scr_GetVector(0, point, G_SCRIPT);
    float totalTime, accelTime, decelTime;
    if (!ScriptEnt_GetCommandTimes(&totalTime, &accelTime, &decelTime))
        return;
    ScriptMover_Move(ent, point, totalTime, accelTime, decelTime);
}

void ScriptEntCmd_MoveX(scr_entref_t entref)
{
    ScriptEnt_MoveAxis(entref, 0);
}

void ScriptEntCmd_MoveY(scr_entref_t entref)
{
    ScriptEnt_MoveAxis(entref, 1);
}

void ScriptEntCmd_MoveZ(scr_entref_t entref)
{
    ScriptEnt_MoveAxis(entref, 2);
}

void ScriptEntCmd_GravityMove(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    float velocity[3];
    Scr_GetVector(0, velocity, G_SCRIPT);
    float totalTime, accelTime, decelTime;
    if (!ScriptEnt_GetCommandTimes(&totalTime, &accelTime, &decelTime))
        return;
    // An infinite or NaN component would spread into the origin through the trajectory, so it is
    // refused before anything is stored. The accel and decel times are checked too but play no
    // part in the fall, which uses only the total time.
    if (!std::isfinite(velocity[0]) || !std::isfinite(velocity[1]) || !std::isfinite(velocity[2]))
    {
        char text[256];
        std::snprintf(text, sizeof(text), "invalid velocity parameter in movegravity command: %f %f %f",
                      velocity[0], velocity[1], velocity[2]);
        Scr_Error(G_SCRIPT, text, false);
        return;
    }
    ScriptMover_GravityMove(ent, velocity, totalTime);
}

void ScriptEntCmd_RotateTo(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    float angles[3];
    Scr_GetVector(0, angles, G_SCRIPT);
    float totalTime, accelTime, decelTime;
    if (!ScriptEnt_GetCommandTimes(&totalTime, &accelTime, &decelTime))
        return;
    // The short way round to each angle.
    float target[3];
    // From yaw 350 to 10 the plain difference is -340, which normalizes to 20; the target is then
    // 370 and the entity turns 20 degrees forward. The target may leave the usual range, and
    // Reached_ScriptMover brings the angles back into it at rest.
    for (int i = 0; i < 3; ++i)
        target[i] = ent->r.currentAngles[i] + AngleNormalize180Exact(angles[i] - ent->r.currentAngles[i]);
    ScriptMover_Rotate(ent, target, totalTime, accelTime, decelTime);
}

void ScriptEntCmd_RotatePitch(scr_entref_t entref)
{
    ScriptEnt_RotateAxis(entref, 0);
}

void ScriptEntCmd_RotateYaw(scr_entref_t entref)
{
    ScriptEnt_RotateAxis(entref, 1);
}

void ScriptEntCmd_RotateRoll(scr_entref_t entref)
{
    ScriptEnt_RotateAxis(entref, 2);
}

void ScriptEntCmd_DevAddPitch(scr_entref_t entref)
{
    ScriptEnt_Self(entref, false);
}

void ScriptEntCmd_DevAddYaw(scr_entref_t entref)
{
    ScriptEnt_Self(entref, false);
}

void ScriptEntCmd_DevAddRoll(scr_entref_t entref)
{
    ScriptEnt_Self(entref, false);
}

void ScriptEntCmd_Vibrate(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    if (Scr_GetNumParam(G_SCRIPT) != 4)
    {
        Scr_Error(G_SCRIPT, "illegal call to vibrate()\n", false);
        return;
    }
    float direction[3];
    Scr_GetVector(0, direction, G_SCRIPT);
    const float amplitude = Scr_GetFloat(1, G_SCRIPT);
    const float period = Scr_GetFloat(2, G_SCRIPT);
    const float time = Scr_GetFloat(3, G_SCRIPT);
    float n[3];
    // The direction only gives the axis of the shake; its length is dropped and the amplitude sets
    // the size.
    Vec3NormalizeTo(direction, n);
    float v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = amplitude * n[i];
    // The shake is given in world space, while pitch and roll belong to the entity. Projecting it
    // on the entity's forward and left axes gives the share of each, and yaw gets none.
    float axis[3][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    // The axis rows are forward, left and up: the right vector is the negated left one.
    const float pitch = axis[0][0] * v[0] + axis[0][1] * v[1] + axis[0][2] * v[2];
    const float roll = axis[1][0] * v[0] + axis[1][1] * v[1] + axis[1][2] * v[2];
    // ScriptMover_UpdateMove ends a sine by resting at the third point, so it must hold the angles
    // the shake started from. Without this the entity would snap to the end of an earlier
    // rotation.
    Copy(ent->r.currentAngles, ent->mover.apos3);
    trajectory_t& apos = ent->s.lerp.apos;
    apos.trDuration = ToMsec(period);
    // The shaking time goes into trTime and the period into trDuration. Reached_ScriptMover adds
    // the two, so a period of 0.5 and a time of 2 seconds end 2500 ms after the call.
    apos.trTime = Q_ClampedSum(level.time, ToMsec(time));
    Copy(ent->r.currentAngles, apos.trBase);
    apos.trDelta[0] = pitch;
    apos.trDelta[1] = 0.0f;
    apos.trDelta[2] = roll;
    apos.trType = TR_SINE;
}

void ScriptEntCmd_RotateVelocity(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    float velocity[3];
    Scr_GetVector(0, velocity, G_SCRIPT);
    float totalTime, accelTime, decelTime;
    if (!ScriptEnt_GetCommandTimes(&totalTime, &accelTime, &decelTime))
        return;
    // The vector is in degrees per second, and where the turn ends follows from it and the times;
    // rotateto works the other way round.
    ScriptMover_RotateSpeed(ent, velocity, totalTime, accelTime, decelTime);
}

// Whether solid and notsolid may change the entity; a script origin is never solid.
bool ScriptEnt_CanBeSolid(gentity_s* ent)
{
    // Entities of the other accepted classes pass. For an origin only a developer message is
    // printed, and the script runs on without an error.
    if (!ClassIs(ent, "script_origin"))
        return true;
    Com_DPrintf(CON_CHANNEL_PARSERSCRIPT,
                "cannot use the solid/notsolid commands on a script_origin entity( number %i )\n",
                ent->s.number);
    return false;
}

void ScriptEntCmd_Solid(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent || !ScriptEnt_CanBeSolid(ent))
        return;
    // The contents and the EF_NONSOLID flag state the same fact in two places; solid and notsolid
    // change both, then link the entity again with the new contents.
    ent->r.contents = ClassIs(ent, "script_model") ? CONTENTS_SCRIPT_MODEL : CONTENTS_SOLID;
    ent->s.lerp.eFlags &= ~EF_NONSOLID;
    SV_LinkEntity(ent);
}

void ScriptEntCmd_NotSolid(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent || !ScriptEnt_CanBeSolid(ent))
        return;
    ent->r.contents = 0;
    ent->s.lerp.eFlags |= EF_NONSOLID;
    SV_LinkEntity(ent);
}

void ScriptEntCmd_SetCanDamage(scr_entref_t entref)
{
    // Works on any entity, not only on the mover classes, hence the true.
    gentity_s* ent = ScriptEnt_Self(entref, true);
    if (!ent)
        return;
    if (Scr_GetNumParam(G_SCRIPT) != 1)
    {
        Scr_Error(G_SCRIPT, "illegal call to setcandamage()\n", false);
        return;
    }
    ent->takedamage = static_cast<uint8_t>(Scr_GetInt(0, G_SCRIPT));
}

// Whether the brush model's collision model holds no brush at all.
bool BrushModelHasNoBrushes(const gentity_s* ent)
{
    const cmodel_t* model = CM_ClipHandleToModel(static_cast<unsigned int>(ent->s.index.brushmodel));
    const unsigned int node = static_cast<unsigned int>(model->leaf.leafBrushNode);
    // The bound is tested before the array is read. A negative index turns into a huge unsigned
    // number, fails the bound and counts as having brushes, so the launch goes ahead.
    return node < cm.leafbrushNodesCount && cm.leafbrushNodes[node].leafBrushCount == 0;
}

void ScriptEntCmd_PhysicsLaunch(scr_entref_t entref)
{
    gentity_s* ent = ScriptEnt_Self(entref, false);
    if (!ent)
        return;
    float contactPoint[3] = {};
    float force[3] = {};
    // The two vectors come together or not at all: with any other number of parameters both stay
    // zero and the entity is launched without a push.
    if (Scr_GetNumParam(G_SCRIPT) == 2)
    {
        Scr_GetVector(0, contactPoint, G_SCRIPT);
        Scr_GetVector(1, force, G_SCRIPT);
    }
    if (ClassIs(ent, "script_brushmodel") && BrushModelHasNoBrushes(ent))
    {
        Com_PrintWarning(CON_CHANNEL_PHYS, "WARNING: Brushmodel without brushes '%s' (%.1f %.1f %.1f)\n",
                         ent->targetname ? SL_ConvertToString(ent->targetname, G_SCRIPT) : "",
                         ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        return;
    }
    ScriptMover_SetupPhysicsLaunch(&ent->s.lerp.pos, &ent->s.lerp.apos, contactPoint, force);
}

// One row ties a method name, as scripts write it, to its function. The type is 1 on the three
// devadd rows and 0 on the others.
struct ScriptEntMethodDef
{
    const char* actionString;
    void (*actionFunc)(scr_entref_t);
    int type;
};

// ScriptEnt_GetMethodName hands out names by position here, and ScriptEnt_GetMethodCount takes its
// count from the array's size, so a new row needs no other change.
const ScriptEntMethodDef methods[] = {
    {"moveto", ScriptEntCmd_MoveTo, 0},
    {"movex", ScriptEntCmd_MoveX, 0},
    {"movey", ScriptEntCmd_MoveY, 0},
    {"movez", ScriptEntCmd_MoveZ, 0},
    {"movegravity", ScriptEntCmd_GravityMove, 0},
    {"rotateto", ScriptEntCmd_RotateTo, 0},
    {"rotatepitch", ScriptEntCmd_RotatePitch, 0},
    {"rotateyaw", ScriptEntCmd_RotateYaw, 0},
    {"rotateroll", ScriptEntCmd_RotateRoll, 0},
    {"devaddpitch", ScriptEntCmd_DevAddPitch, 1},
    {"devaddyaw", ScriptEntCmd_DevAddYaw, 1},
    {"devaddroll", ScriptEntCmd_DevAddRoll, 1},
    {"vibrate", ScriptEntCmd_Vibrate, 0},
    {"rotatevelocity", ScriptEntCmd_RotateVelocity, 0},
    {"solid", ScriptEntCmd_Solid, 0},
    {"notsolid", ScriptEntCmd_NotSolid, 0},
    {"setcandamage", ScriptEntCmd_SetCanDamage, 0},
    {"physicslaunch", ScriptEntCmd_PhysicsLaunch, 0},
};
} // namespace

// ---- motion plans ---------------------------------------------------------------------------------------

void ScriptMover_SetupMove(trajectory_t* tr, const float* target, float totalTime, float accelTime,
                           float decelTime, float* current, float* speed, float* midTime, float* decelTimeOut,
                           float* pos1, float* pos2, float* pos3)
{
    float move[3];
    for (int i = 0; i < 3; ++i)
        move[i] = target[i] - current[i];
    if (tr->trType != TR_STATIONARY)
        BG_EvaluateTrajectory(tr, level.time, current);

    // Without ramps the plan is one linear phase. The cruise and decel times must be written all
    // the same: a decel time left by an earlier plan would make ScriptMover_UpdateMove add a
    // slow-down after this phase.
    if (accelTime == 0.0f && decelTime == 0.0f)
    {
        tr->trTime = level.time;
        tr->trDuration = ToMsec(totalTime);
        *midTime = totalTime;
        *decelTimeOut = 0.0f;
        Copy(target, pos3);
        Copy(current, tr->trBase);
        // Over the whole milliseconds, so that the move ends exactly at the target.
        PhaseDelta(move, tr->trDuration, tr->trDelta);
        tr->trType = TR_LINEAR_STOP;
        BG_EvaluateTrajectory(tr, level.time, current);
        return;
    }

    *midTime = totalTime - accelTime - decelTime;
    *decelTimeOut = decelTime;
    float dir[3];
    // Each ramp covers half of what cruising for the same time would, so distance = speed * (total
    // - accel / 2 - decel / 2), solved for speed below. For 90 units in 4 seconds with ramps of 1
    // and 1, speed is 180 / 6 = 30, made up of 15, 60 and 15 units. The divisor stays positive
    // because the ramps together do not exceed the total.
    const float dist = Vec3NormalizeTo(move, dir);
    *speed = 2.0f * dist / (2.0f * totalTime - accelTime - decelTime);
    float velocity[3];
    for (int i = 0; i < 3; ++i)
        velocity[i] = *speed * dir[i];

    // The trajectory holds one phase at a time, so only the first is loaded here; the later ones
    // are rebuilt from the points and times when their turn comes.
    if (accelTime != 0.0f)
    {
        tr->trTime = level.time;
        tr->trDuration = ToMsec(accelTime);
        Copy(current, tr->trBase);
        // For a ramp the delta is the full cruising speed: what an accelerating phase ends with
        // and a decelerating one begins with.
        Copy(velocity, tr->trDelta);
        tr->trType = TR_ACCELERATE;
        // The first corner is taken from the trajectory's own end, whole milliseconds included, so
        // the cruise begins where the ramp really stops. A saturated duration added to level.time
        // would overflow an int, hence the clamped sum.
        BG_EvaluateTrajectory(tr, Q_ClampedSum(level.time, tr->trDuration), pos1);
    }
    else
    {
        // With no ramp up, the first corner is the start itself, and the plan opens with the
        // cruise or, if there is none, with the slow-down.
        Copy(current, pos1);
        if (*midTime != 0.0f)
        {
            tr->trTime = level.time;
            tr->trDuration = ToMsec(*midTime);
            Copy(current, tr->trBase);
            float cruise[3];
            // The cruise distance is worked out from the exact time and then spread over the whole
            // milliseconds, so truncating the duration does not shorten the way.
            for (int i = 0; i < 3; ++i)
                cruise[i] = *midTime * velocity[i];
            PhaseDelta(cruise, tr->trDuration, tr->trDelta);
            tr->trType = TR_LINEAR_STOP;
        }
        else
        {
            tr->trDuration = ToMsec(decelTime);
            Copy(current, tr->trBase);
            Copy(velocity, tr->trDelta);
            tr->trType = TR_DECELERATE;
            tr->trTime = level.time;
        }
    }
    // The second corner, where the slow-down starts. With no cruise time it coincides with the
    // first.
    for (int i = 0; i < 3; ++i)
        pos2[i] = pos1[i] + *midTime * velocity[i];
    Copy(target, pos3);
    BG_EvaluateTrajectory(tr, level.time, current);
}

// Plans from a given velocity and finds the end, where ScriptMover_SetupMove is given the end and
// finds the speed. At 90 degrees per second for 4 seconds with ramps of 1 and 1, the turn covers
// 45 + 180 + 45 = 270 degrees.
void ScriptMover_SetupMoveSpeed(trajectory_t* tr, const float* velocity, float totalTime, float accelTime,
                                float decelTime, float* current, float* speed, float* midTime,
                                float* decelTimeOut, float* pos1, float* pos2, float* pos3)
{
    // A motion under way is first brought up to the present, so the new plan starts from there and
    // not from a stale position. It must happen before the trajectory is overwritten.
    if (tr->trType != TR_STATIONARY)
        BG_EvaluateTrajectory(tr, level.time, current);

    if (accelTime == 0.0f && decelTime == 0.0f)
    {
        tr->trTime = level.time;
        tr->trDuration = ToMsec(totalTime);
        *midTime = totalTime;
        *decelTimeOut = 0.0f;
        Copy(current, tr->trBase);
        Copy(velocity, tr->trDelta);
        tr->trType = TR_LINEAR_STOP;
        BG_EvaluateTrajectory(tr, level.time, current);
        // No target was given, so the end is read off the trajectory; ScriptMover_UpdateMove needs
        // it as the place of rest.
        BG_EvaluateTrajectory(tr, Q_ClampedSum(level.time, tr->trDuration), pos3);
        return;
    }

    *midTime = totalTime - accelTime - decelTime;
    *decelTimeOut = decelTime;
    *speed = sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    tr->trTime = level.time;
    Copy(current, tr->trBase);
    Copy(velocity, tr->trDelta);
    if (accelTime != 0.0f)
    {
        tr->trDuration = ToMsec(accelTime);
        tr->trType = TR_ACCELERATE;
        BG_EvaluateTrajectory(tr, Q_ClampedSum(level.time, tr->trDuration), pos1);
    }
    else
    {
        Copy(current, pos1);
        if (*midTime != 0.0f)
        {
            tr->trDuration = ToMsec(*midTime);
            tr->trType = TR_LINEAR_STOP;
        }
        else
        {
            tr->trDuration = ToMsec(decelTime);
            tr->trType = TR_DECELERATE;
        }
    }
    for (int i = 0; i < 3; ++i)
        pos2[i] = pos1[i] + *midTime * velocity[i];
    if (decelTime != 0.0f)
    {
        // A throwaway trajectory runs the slow-down from the second corner to find the end point.
        // It starts at level.time just for convenience, since only the time elapsed counts.
        trajectory_t decel{};
        decel.trType = TR_DECELERATE;
        decel.trTime = level.time;
        decel.trDuration = ToMsec(decelTime);
        Copy(pos2, decel.trBase);
        Copy(velocity, decel.trDelta);
        BG_EvaluateTrajectory(&decel, Q_ClampedSum(level.time, decel.trDuration), pos3);
    }
    else
        Copy(pos2, pos3);
    BG_EvaluateTrajectory(tr, level.time, current);
}

// Steps through accelerate, cruise, decelerate and rest, skipping phases without time. Call it
// only when the current phase has run out. It returns true once the motion is over and the
// trajectory is stationary.
bool ScriptMover_UpdateMove(trajectory_t* tr, float* current, float speed, float midTime, float decelTime,
                            const float* pos1, const float* pos2, const float* pos3)
{
    const float midMsec = midTime * 1000.0f;
    if (tr->trType == TR_ACCELERATE && midMsec > 0.0f)
    {
        // The next phase starts now, not when the last one was due: one due at 1000 and handled at
        // 1040 is followed by a phase that runs from 1040.
        tr->trTime = level.time;
        tr->trDuration = ToWholeMsec(midMsec);
        Copy(pos1, tr->trBase);
        // Velocity from corner to corner: 60 units in 2000 ms give 30 per second.
        for (int i = 0; i < 3; ++i)
            tr->trDelta[i] = (pos2[i] - pos1[i]) * (1000.0f / midMsec);
        tr->trType = TR_LINEAR_STOP;
        return false;
    }
    // Reached from a ramp up with no cruise after it, or from the cruise. A linear move without
    // ramps has a decel time of 0 and falls through to rest.
    if ((tr->trType == TR_ACCELERATE || tr->trType == TR_LINEAR_STOP) && decelTime > 0.0f)
    {
        tr->trTime = level.time;
        tr->trDuration = ToMsec(decelTime);
        Copy(pos2, tr->trBase);
        // The direction is not stored with the plan, so it is recovered from the last two points;
        // the stored speed then gives the slow-down its starting velocity.
        const float toEnd[3] = {pos3[0] - pos2[0], pos3[1] - pos2[1], pos3[2] - pos2[2]};
        float dir[3];
        Vec3NormalizeTo(toEnd, dir);
        for (int i = 0; i < 3; ++i)
            tr->trDelta[i] = speed * dir[i];
        tr->trType = TR_DECELERATE;
        return false;
    }
    // A fall has no planned end, so it rests where it has got to. This must come before the time
    // and type change below, as a stationary trajectory no longer describes the fall. Other
    // motions settle exactly on the third point.
    if (tr->trType == TR_GRAVITY || tr->trType == TR_RAGDOLL_GRAVITY)
        BG_EvaluateTrajectory(tr, level.time, tr->trBase);
    else
        Copy(pos3, tr->trBase);
    tr->trTime = level.time;
    tr->trType = TR_STATIONARY;
    return true;
}

void Reached_ScriptMover(gentity_s* ent)
{
    mover_ent_t& mover = ent->mover;
    trajectory_t& pos = ent->s.lerp.pos;
    // Widened to 64 bits because a saturated duration plus the start time would wrap to a negative
    // int and end the motion at once.
    if (pos.trType != TR_STATIONARY && static_cast<long long>(pos.trTime) + pos.trDuration <= level.time)
    {
        const bool done = ScriptMover_UpdateMove(&pos, ent->r.currentOrigin, mover.speed, mover.midTime,
                                                 mover.decelTime, mover.pos1, mover.pos2, mover.pos3);
        // Brings the origin to the start of the phase just loaded, or to the place of rest, and
        // links the entity there before any script is told.
        BG_EvaluateTrajectory(&pos, level.time, ent->r.currentOrigin);
        SV_LinkEntity(ent);
        if (done)
        {
            NotifyString(ent, "movedone");
            // A thread woken by the notify may have removed the entity.
            if (!ent->r.inuse)
                return;
        }
    }
    // The angles run on a plan of their own, so a move and a rotation may overlap, end at
    // different times and send separate notifies.
    trajectory_t& apos = ent->s.lerp.apos;
    if (apos.trType != TR_STATIONARY && static_cast<long long>(apos.trTime) + apos.trDuration <= level.time)
    {
        const bool done = ScriptMover_UpdateMove(&apos, ent->r.currentAngles, mover.aSpeed, mover.aMidTime,
                                                 mover.aDecelTime, mover.apos1, mover.apos2, mover.apos3);
        BG_EvaluateTrajectory(&apos, level.time, ent->r.currentAngles);
        SV_LinkEntity(ent);
        if (done)
        {
            // The angles at rest, kept equal in the trajectory so that a later move does not turn them.
            for (float* angles : {ent->r.currentAngles, apos.trBase})
            {
                angles[PITCH] = AngleNormalize180Exact(angles[PITCH]);
                angles[YAW] = AngleNormalize360(angles[YAW]);
                angles[ROLL] = AngleNormalize180Exact(angles[ROLL]);
            }
            NotifyString(ent, "rotatedone");
        }
    }
}

void ScriptMover_Move(gentity_s* ent, const float* target, float totalTime, float accelTime, float decelTime)
{
    mover_ent_t& m = ent->mover;
    float current[3];
    // ScriptMover_SetupMove writes to the position it is given; a local copy takes that, and the
    // entity's own origin is left alone here.
    Copy(ent->r.currentOrigin, current);
    ScriptMover_SetupMove(&ent->s.lerp.pos, target, totalTime, accelTime, decelTime, current, &m.speed,
                          &m.midTime, &m.decelTime, m.pos1, m.pos2, m.pos3);
    SV_LinkEntity(ent);
}

void ScriptMover_Rotate(gentity_s* ent, const float* targetAngles, float totalTime, float accelTime,
                        float decelTime)
{
    // Rotations use the a-prefixed half of the mover record, so planning one leaves the plan of a
    // move in progress intact.
    mover_ent_t& m = ent->mover;
    float current[3];
    Copy(ent->r.currentAngles, current);
    ScriptMover_SetupMove(&ent->s.lerp.apos, targetAngles, totalTime, accelTime, decelTime, current,
                          &m.aSpeed, &m.aMidTime, &m.aDecelTime, m.apos1, m.apos2, m.apos3);
    SV_LinkEntity(ent);
}

void ScriptMover_RotateSpeed(gentity_s* ent, const float* angularVelocity, float totalTime, float accelTime,
                             float decelTime)
{
    mover_ent_t& m = ent->mover;
    // Here the entity's own angles are passed, so they are brought up to date in place.
    ScriptMover_SetupMoveSpeed(&ent->s.lerp.apos, angularVelocity, totalTime, accelTime, decelTime,
                               ent->r.currentAngles, &m.aSpeed, &m.aMidTime, &m.aDecelTime, m.apos1, m.apos2,
                               m.apos3);
    SV_LinkEntity(ent);
}

void ScriptMover_GravityMove(gentity_s* ent, const float* velocity, float time)
{
    trajectory_t& pos = ent->s.lerp.pos;
    // The points and times in ent->mover are left as they were; ScriptMover_UpdateMove does not
    // use them for a gravity trajectory.
    pos.trTime = level.time;
    pos.trDuration = ToMsec(time);
    Copy(ent->r.currentOrigin, pos.trBase);
    Copy(velocity, pos.trDelta);
    pos.trType = TR_GRAVITY;
    BG_EvaluateTrajectory(&pos, level.time, ent->r.currentOrigin);
    SV_LinkEntity(ent);
}

void ScriptMover_SetupPhysicsLaunch(trajectory_t* pos, trajectory_t* apos, const float* contactPoint,
                                    const float* force)
{
    // The duration counts the launches; the client pushes once more each time it rises.
    if (pos->trType == TR_PHYSICS)
        ++pos->trDuration;
    else
        pos->trDuration = 0;
    pos->trTime = level.time;
    float at[3];
    BG_EvaluateTrajectory(pos, level.time, at);
    Copy(at, pos->trBase);
    // The angles are read off the old trajectory while its delta and type are still in place; the
    // force overwrites that delta below.
    BG_EvaluateTrajectory(apos, level.time, at);
    Copy(at, apos->trBase);
    // In a physics trajectory the deltas are not velocities: pos carries the contact point and
    // apos the force.
    Copy(contactPoint, pos->trDelta);
    Copy(force, apos->trDelta);
    pos->trType = TR_PHYSICS;
    apos->trType = TR_PHYSICS;
}

// ---- the entities -------------------------------------------------------------------------------------

void InitScriptMover(gentity_s* ent)
{
    // Common setup of the three spawn functions. It sets the handler and clears svFlags, so a
    // caller's own values for these must come after the call, as in SP_script_model and
    // SP_script_origin.
    ent->handler = EH_SCRIPT_MOVER;
    ent->s.lerp.eFlags |= EF_SCRIPT_MOVER;
    ent->r.svFlags = 0;
    ent->s.eType = ET_SCRIPTMOVER;
    // Base and type are set together, so that evaluating the trajectory gives back the spawn
    // position, and likewise for the angles below.
    Copy(ent->r.currentOrigin, ent->s.lerp.pos.trBase);
    ent->s.lerp.pos.trType = TR_STATIONARY;
    Copy(ent->r.currentAngles, ent->s.lerp.apos.trBase);
    ent->s.lerp.apos.trType = TR_STATIONARY;
    ent->flags |= FL_LINKTO_ALLOWED;
    ent->s.lerp.u.scriptMover = {};
    // The clearing above leaves 0 here, which would name entity 0, so "none" has to be written
    // explicitly.
    ent->s.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
}

void SP_script_brushmodel(gentity_s* ent)
{
    // Only the inline models of the map are brush models; the world's model 0 is not one.
    const int model = ent->s.index.brushmodel;
    // The sign is tested before the cast, and the upper bound is exclusive: with 5 submodels, 1 to
    // 4 are accepted.
    if (model <= 0 || static_cast<unsigned int>(model) >= cm.numSubModels)
    {
        Com_PrintError(CON_CHANNEL_ERROR,
                       "Killing script_brushmodel at (%f %f %f) because the brush model is invalid.\n",
                       ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        // The entity is gone after this, so the caller must not go on using it as a mover.
        G_FreeEntity(ent);
        return;
    }
    SV_SetBrushModel(ent);
    InitScriptMover(ent);
    SV_LinkEntity(ent);
    if (ent->spawnflags & SPAWNFLAG_DYNAMIC_PATH)
        ent->flags |= FL_DYNAMIC_PATH | FL_AUTO_DISCONNECT_PATH;
}

void SP_script_model(gentity_s* ent)
{
    // Comes first because the contents and bounds below are taken from the entity's DObj.
    G_DObjUpdate(ent);
    InitScriptMover(ent);
    ent->r.svFlags |= SVF_SCRIPT_MODEL;
    ent->r.contents = CONTENTS_SCRIPT_MODEL;
    // Without a DObj the model keeps the basic contents and whatever bounds it already had.
    if (const DObj_s* obj = Com_GetServerDObj(ent->s.number))
    {
        ent->r.contents |= DObjGetContents(obj);
        DObjCalcBounds(obj, ent->r.mins, ent->r.maxs);
    }
    SV_LinkEntity(ent);
    ent->flags |= FL_SUPPORTS_ANIMSCRIPTED;
    // Replaces the EH_SCRIPT_MOVER handler that InitScriptMover set.
    ent->handler = EH_SCRIPT_MODEL;
    if (ent->spawnflags & SPAWNFLAG_DYNAMIC_PATH)
        ent->flags |= FL_DYNAMIC_PATH | FL_AUTO_DISCONNECT_PATH;
}

void SP_script_origin(gentity_s* ent)
{
    InitScriptMover(ent);
    // An origin is a bare point to move or attach things to: with no contents there is nothing to
    // hit, and solid and notsolid refuse to change that.
    ent->r.contents = 0;
    SV_LinkEntity(ent);
    ent->r.svFlags |= SVF_NOCLIENT;
}

// ---- the methods --------------------------------------------------------------------------------------

void ScriptEntCmdGetCommandTimes(float* totalTime, float* accelTime, float* decelTime)
{
    ScriptEnt_GetCommandTimes(totalTime, accelTime, decelTime);
}

// Looks a method up by exact, case-sensitive name. On a match the caller's pointer is redirected
// to the table's own string, which lasts as long as the program; with no match the result is null
// and the pointer is untouched.
void (*ScriptEnt_GetMethod(const char** pName))(scr_entref_t)
{
    for (const ScriptEntMethodDef& row : methods)
    {
        if (!std::strcmp(*pName, row.actionString))
        {
            *pName = row.actionString;
            return row.actionFunc;
        }
    }
    return nullptr;
}

int ScriptEnt_GetMethodCount()
{
    return static_cast<int>(sizeof(methods) / sizeof(methods[0]));
}

// Valid indexes run from 0 to the count minus one; anything else gives null, so a caller can also
// walk the names until null.
const char* ScriptEnt_GetMethodName(int index)
{
    return index >= 0 && index < ScriptEnt_GetMethodCount() ? methods[index].actionString : nullptr;
}
