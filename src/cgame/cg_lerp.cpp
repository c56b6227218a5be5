// Placing client entities for the current client time.
#include "cgame/cg_lerp.h"

#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_physics/phys_object.h"
#include "server/sv_local.h"

#include <cmath>

// Works out where a client entity stands and faces at the current client time and writes the
// result to its pose. CG_CalcEntityLerpPositions tries the cases in a fixed order, and the first
// that applies and returns decides the placement. Network entities blend between the snapshot pair
// by frameInterpolation, while client-only entities run their own trajectory against the client
// clock. CG_LerpOriginAnglesError adds its shrinking errors on top of the pose, so it belongs
// after the frame's placement, which would otherwise overwrite them.
float angleCorrection = 360.0f;

namespace
{
bool IsRagdollTrajectory(int trType)
{
    return trType >= TR_FIRST_RAGDOLL && trType <= TR_LAST_RAGDOLL;
}

bool IsClientOnly(const centity_s* cent)
{
    // Client-only entities have no current snapshot state, so the number is read from nextState,
    // which both kinds fill.
    return cent->nextState.number >= CG_MAX_ENTITIES;
}

fake_centity_s* FakeOf(int localClientNum, centity_s* cent)
{
    // Number 1024 maps to slot 0 and 2047 to slot 1023; a network entity's number gives a negative
    // slot and so null.
    const int slot = cent->nextState.number - CG_MAX_ENTITIES;
    if (slot < 0 || slot >= CG_MAX_FAKE_ENTITIES)
        return nullptr;
    return &cg_fakeEntitiesArray[localClientNum][slot];
}

// The animation record of a player entity: the client game keeps one player slot.
clientInfo_t& PlayerInfo(cg_s* cgameGlob)
{
    return cgameGlob->bgs.clientinfo[0];
}

bool IsPredictedPlayerEntity(const cg_s* cgameGlob, const centity_s* cent)
{
    // The test is by address, not by number: an entry of cg_entitiesArray with the same entity
    // number does not match.
    return cent == &cgameGlob->predictedPlayerEntity;
}
} // namespace

void CG_InterpolateEntityOrigin(cg_s* cgameGlob, centity_s* cent, int localClientNum)
{
    if (!IsClientOnly(cent))
    {
        // Each end is evaluated from its own state at its own snapshot's time, so both snapshots
        // must be present. With 10 at snap, 20 at nextSnap and a fraction of 0.25, the result is
        // 12.5.
        float from[3];
        float to[3];
        BG_EvaluateTrajectory(&cent->currentState.pos, cgameGlob->snap->serverTime, from);
        BG_EvaluateTrajectory(&cent->nextState.lerp.pos, cgameGlob->nextSnap->serverTime, to);
        for (int i = 0; i < 3; ++i)
            cent->pose.origin[i] = from[i] + cgameGlob->frameInterpolation * (to[i] - from[i]);
        return;
    }
    const trajectory_t& pos = cent->nextState.lerp.pos;
    BG_EvaluateTrajectory(&pos, cgameGlob->time, cent->pose.origin);
    fake_centity_s* fake = FakeOf(localClientNum, cent);
    // The sum is widened before adding so that a late start plus a long duration cannot overflow
    // an int. The comparison is strict: a move starting at 1000 for 500 ms is reported from 1501
    // on, not at 1500.
    if (fake && (fake->flags & 1) && cgameGlob->time > static_cast<long long>(pos.trTime) + pos.trDuration)
    {
        // Cleared before the notify, so each move is reported once and a flag set again during the
        // notify would survive.
        fake->flags &= ~1u;
        CG_NotifyClientEntity(localClientNum, cent->nextState.number, "movedone");
    }
}

void CG_InterpolateEntityAngles(cg_s* cgameGlob, centity_s* cent, int localClientNum)
{
    if (!IsClientOnly(cent))
    {
        float from[3];
        float to[3];
        BG_EvaluateTrajectory(&cent->currentState.apos, cgameGlob->snap->serverTime, from);
        BG_EvaluateTrajectory(&cent->nextState.lerp.apos, cgameGlob->nextSnap->serverTime, to);
        const float f = cgameGlob->frameInterpolation;
        // Angles need LerpAngle rather than a plain blend: a turn from 350 to 10 degrees crosses 0
        // instead of sweeping back through 180.
        for (int i = 0; i < 3; ++i)
            cent->pose.angles[i] = LerpAngle(from[i], to[i], f);
        if (cent->nextState.eType == ET_PLAYER)
        {
            clientInfo_t& ci = PlayerInfo(cgameGlob);
            ci.lerpMoveDir = LerpAngle(static_cast<float>(cent->currentState.u.player.movementDir),
                                       static_cast<float>(cent->nextState.lerp.u.player.movementDir), f);
            // The full angles must be copied to the animation record before pitch and roll are
            // zeroed below; the pose itself keeps just the yaw.
            ci.playerAngles[0] = cent->pose.angles[0];
            ci.playerAngles[1] = cent->pose.angles[1];
            ci.playerAngles[2] = cent->pose.angles[2];
            ci.lerpLean =
                LerpAngle(cent->currentState.u.player.leanf, cent->nextState.lerp.u.player.leanf, f);
            cent->pose.angles[0] = 0.0f;
            cent->pose.angles[2] = 0.0f;
        }
        return;
    }
    const trajectory_t& apos = cent->nextState.lerp.apos;
    BG_EvaluateTrajectory(&apos, cgameGlob->time, cent->pose.angles);
    fake_centity_s* fake = FakeOf(localClientNum, cent);
    if (fake && (fake->flags & 2) && cgameGlob->time > static_cast<long long>(apos.trTime) + apos.trDuration)
    {
        fake->flags &= ~2u;
        CG_NotifyClientEntity(localClientNum, cent->nextState.number, "rotatedone");
    }
}

void CG_AdjustPositionForMover(int localClientNum, const float* in, int moverNum, int fromTime, int toTime,
                               float* out, float* outDeltaAngles)
{
    if (outDeltaAngles)
        outDeltaAngles[0] = outDeltaAngles[1] = outDeltaAngles[2] = 0.0f;
    // A mover number outside this range, or an entity that is no script mover, leaves the point
    // where it was and the delta angles at zero.
    const centity_s* mover =
        moverNum > 0 && moverNum < ENTITYNUM_WORLD ? &cg_entitiesArray[localClientNum][moverNum] : nullptr;
    if (!mover || mover->nextState.eType != ET_SCRIPTMOVER)
    {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        return;
    }
    float oldOrigin[3];
    float origin[3];
    float oldAngles[3];
    float angles[3];
    // Both times are evaluated on the mover's current snapshot state, so the difference is its
    // travel along one trajectory. If it goes from x 100 to x 108, a point at x 50 moves to 58.
    BG_EvaluateTrajectory(&mover->currentState.pos, fromTime, oldOrigin);
    BG_EvaluateTrajectory(&mover->currentState.apos, fromTime, oldAngles);
    BG_EvaluateTrajectory(&mover->currentState.pos, toTime, origin);
    BG_EvaluateTrajectory(&mover->currentState.apos, toTime, angles);
    for (int i = 0; i < 3; ++i)
    {
        // Each component is read before it is written, so in and out may be the same array, as
        // CG_CalcEntityLerpPositions passes them.
        out[i] = in[i] + (origin[i] - oldOrigin[i]);
        if (outDeltaAngles)
            outDeltaAngles[i] = angles[i] - oldAngles[i];
    }
}

void CG_InterpolateVehicle(cg_s* cgameGlob, centity_s* cent, int curTime)
{
    CG_FerroxVehiclePose(cgameGlob, cent, curTime);
}

void CG_CalcEntityLerpPositions(int localClientNum, centity_s* cent)
{
    // There is a single client state, so index 0 is used whatever localClientNum says.
    cg_s* cgameGlob = &cgArray[0];

    // A wheeled vehicle the client simulates itself follows its simulation.
    if (cent->nextState.eType == ET_VEHICLE && sv_clientSideVehicles &&
        sv_clientSideVehicles->current.enabled)
    {
        const vehicle_info_t* def = CG_VehicleDefForEntity(localClientNum, cent);
        // The simulation is taken on first use and kept in the entity. When none can be had,
        // ferroxVeh stays null, the entity falls through to the ordinary cases below, and the next
        // call tries again.
        if (def && CG_VehicleDefIsFerrox(def) && !cent->ferroxVeh)
            cent->ferroxVeh = CG_AddFerroxVehicle(localClientNum, cent, def);
        if (cent->ferroxVeh)
        {
            CG_InterpolateVehicle(cgameGlob, cent, cgameGlob->time);
            return;
        }
    }

    // A physics entity takes its place from the client's physics.
    if (cent->currentState.pos.trType == TR_PHYSICS)
    {
        CG_CalcEntityPhysicsPositions(localClientNum, cent);
        return;
    }

    // Leaving physics: the entity goes on from where the physics left it.
    if (cent->pose.physObjId != 0 && cent->pose.physObjId != -1)
    {
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, cent->pose.physObjId);
        // Zero marks that no physics object is held; with the old id left in place, the next call
        // would destroy it a second time.
        cent->pose.physObjId = 0;
        for (int i = 0; i < 3; ++i)
        {
            cent->currentState.pos.trBase[i] = cent->pose.origin[i];
            cent->currentState.apos.trBase[i] = cent->pose.angles[i];
        }
    }

    // The first entity on a path that stops is only interpolated.
    if (cent->currentState.pos.trType == TR_LINEAR_STOP && cent->nextState.number == 0)
    {
        CG_InterpolateEntityOrigin(cgameGlob, cent, 0);
        CG_InterpolateEntityAngles(cgameGlob, cent, 0);
        return;
    }

    // A ragdoll interpolates, then its bones follow the ragdoll.
    if (IsRagdollTrajectory(cent->currentState.pos.trType))
    {
        CG_InterpolateEntityOrigin(cgameGlob, cent, 0);
        CG_InterpolateEntityAngles(cgameGlob, cent, 0);
        CG_CalcEntityRagdollPositions(localClientNum, cent);
        return;
    }

    // Every other entity interpolates and rides the mover under it.
    CG_InterpolateEntityOrigin(cgameGlob, cent, localClientNum);
    if (cent->currentState.pos.trType != TR_INTERPOLATE && !IsPredictedPlayerEntity(cgameGlob, cent))
    {
        // The shift covers the mover's travel from the snapshot's time to the client time, in
        // place on the pose. Null is passed for the angles, so the mover's turn is not applied to
        // the entity here.
        CG_AdjustPositionForMover(localClientNum, cent->pose.origin, cent->nextState.groundEntityNum,
                                  cgameGlob->snap->serverTime, cgameGlob->time, cent->pose.origin, nullptr);
    }
    // A client-only entity must take this branch whatever its trajectory type, because its
    // rotation lives in nextState and its "rotatedone" notify is sent from there.
    if (cent->currentState.apos.trType == TR_INTERPOLATE || IsClientOnly(cent))
    {
        CG_InterpolateEntityAngles(cgameGlob, cent, localClientNum);
        return;
    }
    BG_EvaluateTrajectory(&cent->currentState.apos, cgameGlob->time, cent->pose.angles);
    if (cent->nextState.eType == ET_PLAYER)
    {
        // Here direction and lean come unblended from the next snapshot, unlike in
        // CG_InterpolateEntityAngles. The angles are again saved before pitch and roll are
        // cleared.
        clientInfo_t& ci = PlayerInfo(cgameGlob);
        ci.lerpMoveDir = static_cast<float>(cent->nextState.lerp.u.player.movementDir);
        ci.lerpLean = cent->nextState.lerp.u.player.leanf;
        ci.playerAngles[0] = cent->pose.angles[0];
        ci.playerAngles[1] = cent->pose.angles[1];
        ci.playerAngles[2] = cent->pose.angles[2];
        cent->pose.angles[0] = 0.0f;
        cent->pose.angles[2] = 0.0f;
    }
}

void CG_ReduceOriginError(int localClientNum, float* origin, float* error, float rate)
{
    // Besides saving work, this keeps the division by the error's length below from dividing by
    // zero.
    if (error[0] == 0.0f && error[1] == 0.0f && error[2] == 0.0f)
        return;
    // Frame time is in milliseconds, so a 50 ms frame at rate 5 gives a step of 0.25 units.
    const float step = 0.001f * static_cast<float>(cgArray[0].frametime) * rate;
    const float lengthSq = error[0] * error[0] + error[1] * error[1] + error[2] * error[2];
    const float f = step / std::sqrt(lengthSq);
    // An error no longer than one step, or of 10 units or more, is added whole one last time and
    // then cleared, so it no longer offsets later frames.
    if (f >= 1.0f || lengthSq >= 100.0f)
    {
        for (int i = 0; i < 3; ++i)
        {
            origin[i] += error[i];
            error[i] = 0.0f;
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        // Scaling all three components shortens the error by one step and keeps its direction.
        // Error (3, 4, 0) has length 5; with a step of 0.25, f is 0.05 and (2.85, 3.8, 0) remains.
        error[i] *= 1.0f - f;
        origin[i] += error[i];
    }
}

void CG_ReduceAnglesError(int localClientNum, float* angles, float* error, float rate)
{
    // Unlike the origin error, each axis runs down by itself. At 360 degrees per second a 50 ms
    // frame takes off 18 degrees: an error of 30 leaves 12, which the next such frame adds whole
    // and clears.
    const float step = 0.001f * static_cast<float>(cgArray[0].frametime) * rate;
    for (int i = 0; i < 3; ++i)
    {
        if (error[i] == 0.0f)
            continue;
        if (error[i] > step)
        {
            error[i] -= step;
            angles[i] = AngleNormalize360(angles[i] + error[i]);
        }
        else if (error[i] < -step)
        {
            error[i] += step;
            angles[i] = AngleNormalize360(angles[i] + error[i]);
        }
        else
        {
            angles[i] += error[i];
            error[i] = 0.0f;
        }
    }
}

void CG_LerpOriginAnglesError(int localClientNum, centity_s* cent)
{
    // The entity's flag gates the smoothing; it is not cleared here when the errors reach zero,
    // and zero errors then change nothing.
    if (!cent->originAnglesError)
        return;
    CG_ReduceOriginError(localClientNum, cent->pose.origin, cent->originError, 5.0f);
    CG_ReduceAnglesError(localClientNum, cent->pose.angles, cent->anglesError, angleCorrection);
}
