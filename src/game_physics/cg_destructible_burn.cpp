// The client's destructibles between stage changes: burning pieces, the shake of pieces on a fake-shake
// constraint, and the 32 shared pose records that hold the wobbling bones.
#include "game_physics/destructible.h"

#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_explosions.h"
#include "cgame/cg_local.h"
#include "collision/cm_physconstraint.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "effects/fx_system.h"
#include "game/g_local.h"
#include "game_physics/phys_pose.h"

#include <cstring>

namespace
{
// The compare against this step is strict, so the gathered time must pass 300 before a check runs.
// With 33 ms frames the tenth frame brings it to 330, the check runs and 30 is carried over.
constexpr int destructibleMsecStep = 300; // the burn check runs once per this much frame time
constexpr int BURN_FULL_MSEC = 5000;      // the burn fraction reaches 1 after this long
constexpr int BURN_STOP_MSEC = 6000;      // a piece stops burning this long after it caught
// The grenade and bullet forces multiply the turn worked out from a hit, while burn_force is used
// directly as an angular velocity and knows nothing of where the hit landed.
constexpr float grenade_force = 10.0f;
constexpr float bullet_force = 1.4f;
constexpr float burn_force = 1.5f;
// Because lengths are compared squared, 0.0001 means a speed and an offset each shorter than 0.01.
constexpr float POSE_SETTLED = 0.0001f; // squared velocity and offset below which a bone is at rest

// A nonzero destructibleID marks a record as taken. Outside this array records are named by id,
// which is the index plus one, so that 0 can mean no pose.
DestructiblePose s_cgDestructiblePoses[DESTRUCTIBLE_POSE_COUNT];
int s_cgUpdateTime; // ms gathered towards the next burn check

// Gives 0 when there is no client array yet or the client number is past its end, so callers need
// no check of their own.
int CG_Time(int localClientNum)
{
    return cgArray && localClientNum < CG_MAX_LOCAL_CLIENTS ? cgArray[localClientNum].time : 0;
}

// Only the first constraint of a piece steers its wobble. A piece with an empty list gives null,
// just like one with no list at all.
const PhysConstraint* FirstConstraint(const DestructiblePiece& piece)
{
    return piece.physConstraints && piece.physConstraints->count ? &piece.physConstraints->data[0] : nullptr;
}

// Picks grenade_force over bullet_force in CG_DestructibleShake; a mod not listed here counts as a
// bullet.
bool CG_ShakeIsExplosive(int mod)
{
    return mod == MOD_BURNED || mod == MOD_EXPLOSIVE || mod == MOD_GRENADE_SPLASH ||
           mod == MOD_PROJECTILE_SPLASH;
}
} // namespace

// ---- burning ------------------------------------------------------------------------------------------

void CG_DestructibleSetBurn(centity_s* self, Destructible* d, int pieceIndex, bool burning)
{
    // Burn data is indexed by piece, so the index is checked against the definition before the
    // reference below is formed.
    if (!d || !d->ddef || pieceIndex < 0 || pieceIndex >= d->ddef->numPieces)
        return;
    const int localClientNum = d->clientNum;
    DestructibleBurnData& burn = d->burnData[pieceIndex];
    if (burning)
    {
        // A destructible catches once: its first burn blocks every later one.
        if (d->oldestBurnTime)
            return;
        const DestructiblePiece& piece = d->ddef->pieces[pieceIndex];
        const int now = CG_Time(localClientNum);
        // A handle that still resolves means the effect is already playing, so no second one is
        // spawned. Without an effect or an entity the piece still burns by the clock below, just
        // with nothing to see.
        if (!UniqueHandleToEffect(localClientNum, burn.fx) && piece.burnEffect && self)
        {
            // A piece with a bone has its effect tied to the entity number and that bone; one
            // without gets it at the entity's origin and angles as they are at this moment.
            if (piece.attachBoneHash)
            {
                burn.fx =
                    CG_PlayPhysicsBoltedFX(localClientNum, piece.burnEffect, d->entNum, piece.attachBoneHash);
            }
            else
            {
                float axis[3][3];
                AnglesToAxis(self->pose.angles, axis);
                burn.fx = FX_SpawnOrientedEffect(localClientNum, piece.burnEffect, now, self->pose.origin,
                                                 axis, FX_MARK_ENT_NONE);
            }
        }
        // The two times have different lives: burnTime is cleared when this piece goes out, while
        // oldestBurnTime stays to drive the burn fraction and to block another start.
        burn.burnTime = now;
        d->oldestBurnTime = now;
        ++destructible_runCounts.fires;
        COM_TRACE_CALL_ARGS("%d %d 1", d->entNum, pieceIndex);
        // Said as the breaks are, so that a run shows what its client set burning and put out.
        Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i burning\n", d->entNum, pieceIndex);
        return;
    }
    if (burn.burnTime)
        Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i burnt out\n", d->entNum, pieceIndex);
    // The handle is looked up again because the effect may have ended by itself, in which case
    // there is nothing to stop and only the fields are cleared.
    if (FxEffect* effect = burn.fx ? UniqueHandleToEffect(localClientNum, burn.fx) : nullptr)
        FX_ThroughWithEffect(localClientNum, effect, true);
    burn.fx = 0;
    burn.burnTime = 0;
    COM_TRACE_CALL_ARGS("%d %d 0", d->entNum, pieceIndex);
}

// Puts out pieces whose time is up. Stopping clears burnTime, so a piece is stopped once and later
// checks pass over it.
void CG_DestructibleUpdateBurn(Destructible& d)
{
    if (!d.ddef)
    {
        d.oldestBurnTime = 0;
        return;
    }
    if (!d.oldestBurnTime)
        return;
    // oldestBurnTime stays: the fraction holds at 1 and the destructible never catches again.
    const int now = CG_Time(d.clientNum);
    centity_s* self = CG_DestructibleEntity(d);
    for (int i = 0; i < d.ddef->numPieces && i < DESTRUCTIBLE_MAX_PIECES; ++i)
        if (d.burnData[i].burnTime && now - d.burnData[i].burnTime > BURN_STOP_MSEC)
            CG_DestructibleSetBurn(self, &d, i, false);
}

// Measures from the first burn and clamps to 0..1: 2500 ms after catching gives 0.5, and from 5000
// ms on it stays 1, even once the piece has gone out. A destructible that never caught gives 0.
float CG_DestructibleGetBurnFrac(const Destructible* d)
{
    if (!d || !d->oldestBurnTime)
        return 0.0f;
    const float frac = static_cast<float>(CG_Time(d->clientNum) - d->oldestBurnTime) / BURN_FULL_MSEC;
    return frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
}

void CG_UpdateDestructibles(int msec)
{
    s_cgUpdateTime += msec;
    if (s_cgUpdateTime > destructibleMsecStep)
    {
        // One check a call: a long frame leaves its remainder for the frames after it.
        s_cgUpdateTime -= destructibleMsecStep;
        if (Destructible* table = CG_DestructibleClientTable())
            for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
                if (table[i].entNum != DESTRUCTIBLE_FREE_ENTNUM)
                    CG_DestructibleUpdateBurn(table[i]);
    }
    // Poses advance on every call with the full frame time, outside the burn step, since the
    // wobble is integrated over msec.
    CG_DestructibleUpdatePoses(msec);
}

// ---- shared poses -------------------------------------------------------------------------------------

uint8_t CG_GetFreeDestructiblePose()
{
    // Returns an id, not an index: a free first record gives 1, and 0 says that all are taken.
    // Nothing is reserved here; the record counts as free until the caller sets destructibleID.
    for (int i = 0; i < DESTRUCTIBLE_POSE_COUNT; ++i)
        if (!s_cgDestructiblePoses[i].destructibleID)
            return static_cast<uint8_t>(i + 1);
    return 0;
}

DestructiblePose* CG_GetDestructiblePose(short id)
{
    if (id < 1 || id > DESTRUCTIBLE_POSE_COUNT)
        return nullptr;
    return &s_cgDestructiblePoses[id - 1];
}

// Undoes the three links made in CG_DestructibleShake: record to destructible, destructible to
// record, and entity to record. Id 0 or one out of range does nothing.
void CG_FreeDestructiblePose(unsigned char id)
{
    DestructiblePose* pose = CG_GetDestructiblePose(id);
    if (!pose)
        return;
    if (pose->destructibleID)
    {
        if (Destructible* d = CG_GetDestructibleByIndex(pose->destructibleID))
        {
            // Only the holder's own slot is cleared: a reused record may hold another pose by now.
            if (d->destructiblePoseID == id)
                d->destructiblePoseID = 0;
            if (d->entNum != DESTRUCTIBLE_FREE_ENTNUM)
                if (centity_s* cent = CG_DestructibleEntity(*d); cent && cent->pose.destructiblePose == id)
                    cent->pose.destructiblePose = 0;
        }
    }
    // Clearing destructibleID is what makes the record free. Old angles and velocities may stay
    // behind, because the whole record is reset when it is next claimed.
    pose->destructibleID = 0;
    for (Destructible_BonePose& bone : pose->bones)
        bone.boneid = 0;
    pose->numBones = 0;
}

// Resets only the records and the burn timer; the ids held by destructibles and entities are not
// touched here.
void CG_FreeAllDestructiblePoses()
{
    std::memset(s_cgDestructiblePoses, 0, sizeof(s_cgDestructiblePoses));
    s_cgUpdateTime = 0;
}

// Finds or claims the destructible's pose record, finds or claims an entry in it for the piece's
// bone, then adds a kick to that entry's angular velocity. The offset itself moves later, in
// CG_DestructibleUpdatePoses. For MOD_BURNED, dir and hitp are not read.
void CG_DestructibleShake(centity_s* cent, int pieceIndex, const float* dir, const float* hitp, int mod)
{
    Destructible* d = cent ? cent->destructible : nullptr;
    if (!d || !d->ddef || pieceIndex < 0 || pieceIndex >= d->ddef->numPieces)
        return;
    const DestructiblePiece& piece = d->ddef->pieces[pieceIndex];
    if (!piece.attachBoneHash)
        return;
    DestructiblePose* pose = CG_GetDestructiblePose(d->destructiblePoseID);
    if (!pose)
    {
        const uint8_t slot = CG_GetFreeDestructiblePose();
        // With every record in use the shake is dropped; no other destructible loses its pose for
        // it.
        if (!slot)
            return;
        pose = CG_GetDestructiblePose(slot);
        *pose = DestructiblePose{};
        pose->destructibleID = static_cast<short>(CG_GetDestructibleIndex(d));
        d->destructiblePoseID = slot;
        cent->pose.destructiblePose = slot;
    }

    Destructible_BonePose* bone = nullptr;
    // Entries in use are packed at the front, since removal moves the last one into the gap. The
    // first empty entry therefore comes after every used one, and claiming it cannot duplicate a
    // bone found further on.
    for (Destructible_BonePose& entry : pose->bones)
    {
        if (entry.boneid == piece.attachBoneHash)
        {
            bone = &entry;
            break;
        }
        if (entry.boneid)
            continue;
        const XModel* model = d->ddef->pieces[0].dmodels[0].model;
        uint8_t index = 0;
        // When the model lacks the bone, a record claimed just above is left with no bones, and
        // the next pose update frees it.
        if (!model || !XModelGetBoneIndex(model, piece.attachBoneHash, 0, &index))
            return;
        const DObjAnimMat* base = XModelGetBasePose(model);
        // A reclaimed entry keeps the motion of the bone that settled there; the new bone starts at rest.
        entry = Destructible_BonePose{};
        if (base)
            UnitQuatToAngles(base[index].quat, entry.angles_original);
        entry.boneid = piece.attachBoneHash;
        entry.pieceIndex = pieceIndex;
        ++pose->numBones;
        bone = &entry;
        break;
    }
    // All entries belong to other bones that are still moving, so this shake is dropped.
    if (!bone)
        return;
    // Said as the breaks are, so that a run shows what its client shook.
    Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i shaken\n", cent->nextState.number, pieceIndex);

    const float s = CG_ShakeIsExplosive(mod) ? grenade_force : bullet_force;
    float kick[3];
    // Burning gives a fixed kick of 0.75, 0 and 1.5, with no lever arm and no constraint scale.
    if (mod == MOD_BURNED)
    {
        kick[0] = 0.5f * burn_force;
        kick[1] = 0.0f;
        kick[2] = burn_force;
    }
    else
    {
        const PhysConstraint* constraint = FirstConstraint(piece);
        // Without a constraint the scales are zero, so a hit adds no motion.
        const float scale[3] = {constraint ? constraint->scale[0] : 0.0f,
                                constraint ? constraint->scale[1] : 0.0f,
                                constraint ? constraint->scale[2] : 0.0f};
        const float arm[3] = {hitp[0] - cent->pose.origin[0], hitp[1] - cent->pose.origin[1],
                              hitp[2] - cent->pose.origin[2]};
        // This is the cross product of arm and direction, so a hit further from the origin turns
        // the piece harder. An arm of (0, 0, 40) hit along (1, 0, 0) gives (0, 40, 0).
        const float rot[3] = {arm[1] * dir[2] - arm[2] * dir[1], arm[2] * dir[0] - arm[0] * dir[2],
                              arm[0] * dir[1] - arm[1] * dir[0]};
        float axis[3][3];
        AnglesToAxis(bone->angles_original, axis);
        float local[3];
        // Projects the turn onto the bone's rest axes, as the offsets are kept relative to its
        // original angles.
        for (int i = 0; i < 3; ++i)
            local[i] = rot[0] * axis[i][0] + rot[1] * axis[i][1] + rot[2] * axis[i][2];
        // The yaw term takes the world's z of the turn, not the bone's.
        kick[0] = local[1] * s * scale[1];
        // Angles run pitch, yaw, roll while scale runs x, y, z, hence the crossed indices. With
        // the turn (0, 40, 0), zero rest angles and a bullet, pitch gains 40 * 1.4 * scale[1], or
        // 56 * scale[1].
        kick[1] = rot[2] * s * scale[2];
        kick[2] = local[0] * s * scale[0];
    }
    // Kicks add up, so a hit on a bone that is already swinging can strengthen or weaken its
    // motion.
    for (int i = 0; i < 3; ++i)
        bone->angles_vel[i] += kick[i];
}

// Runs each bone as a damped spring pulled back to zero offset, drops bones that have come to
// rest, and frees a record once its last bone is gone.
void CG_DestructibleUpdatePoses(int msec)
{
    const float dt = 0.001f * static_cast<float>(msec);
    for (int p = 0; p < DESTRUCTIBLE_POSE_COUNT; ++p)
    {
        DestructiblePose& pose = s_cgDestructiblePoses[p];
        if (!pose.destructibleID)
            continue;
        const Destructible* d = CG_GetDestructibleByIndex(pose.destructibleID);
        const DestructibleDef* ddef = d ? d->ddef : nullptr;
        for (int b = 0; b < pose.numBones && b < DESTRUCTIBLE_POSE_BONES; ++b)
        {
            Destructible_BonePose& bone = pose.bones[b];
            if (!ddef || bone.pieceIndex < 0 || bone.pieceIndex >= ddef->numPieces)
                continue;
            const PhysConstraint* constraint = FirstConstraint(ddef->pieces[bone.pieceIndex]);
            if (!constraint)
                continue;
            const float k = constraint->power;
            const float damp = constraint->damp;
            for (int a = 0; a < 3; ++a)
            {
                // Order matters: the spring changes the velocity, damping acts on that new
                // velocity, and the offset moves by the result. With dt 0.05, power 100, damp 2,
                // offset 1 and no velocity, the velocity becomes -5, then -4.5, and the offset
                // 0.775.
                bone.angles_vel[a] -= k * bone.angles_offset[a] * dt;
                bone.angles_vel[a] -= damp * bone.angles_vel[a] * dt;
                bone.angles_offset[a] += dt * bone.angles_vel[a];
            }
            const float vel2 = bone.angles_vel[0] * bone.angles_vel[0] +
                               bone.angles_vel[1] * bone.angles_vel[1] +
                               bone.angles_vel[2] * bone.angles_vel[2];
            const float off2 = bone.angles_offset[0] * bone.angles_offset[0] +
                               bone.angles_offset[1] * bone.angles_offset[1] +
                               bone.angles_offset[2] * bone.angles_offset[2];
            // Both must be small: a swinging bone has no offset as it crosses the middle and no
            // speed at its furthest point.
            if (vel2 >= POSE_SETTLED || off2 >= POSE_SETTLED)
                continue;
            // The last bone takes the settled one's place; it is advanced on the next update.
            --pose.numBones;
            pose.bones[b] = pose.bones[pose.numBones];
            // Clearing boneid on the vacated entry keeps it free for CG_DestructibleShake. When
            // the settled bone was itself the last, the copy is onto itself and this line alone
            // removes it.
            pose.bones[pose.numBones].boneid = 0;
        }
        // Also catches a record that was claimed but never got a bone. The id is the index plus
        // one.
        if (pose.numBones <= 0)
            CG_FreeDestructiblePose(static_cast<unsigned char>(p + 1));
    }
}
