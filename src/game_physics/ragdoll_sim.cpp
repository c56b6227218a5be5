// The life of a ragdoll body: the state machine that waits for the animated object, captures two poses,
// builds and tests the physics, runs it while snapshotting the bones and easing the joints, puts the body
// to rest and wakes it for explosions; and the pushes of explosions and bullets. Client side, main thread,
// once per frame from Ragdoll_Update, plus the client game's entry points.
#include "game_physics/ragdoll.h"

#include "anim/dobj.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "client/cl_main.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "effects/fx_dynent.h"
#include "game/g_local.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_joint.h"
#include "game_physics/phys_object.h"
#include "game_physics/ragdoll_physics.h"
#include "game_physics/ragdoll_pose.h"
#include "game_physics/ragdoll_quat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{

// Updates a body may spend in its previous state before a move into the wait gives up on the object.
constexpr int RAGDOLL_DOBJ_WAIT_FRAMES = 3;
// Bullet pushes a body holds until its next running update.
constexpr int RAGDOLL_MAX_STORED_LAUNCHES = 2;
// A body falling faster than this on average (units/s, downward) is given up as falling forever.
constexpr float RAGDOLL_MAX_FALL_SPEED = -1600.0f;
// Share of the bones that must sleep, and for how long (ms), before the body is put to rest.
constexpr float RAGDOLL_SLEEP_SHARE = 0.75f;
constexpr int RAGDOLL_STABLE_MSEC = 250;
// A base-lerp bone farther than this from the bone it follows has been pulled apart by the animation:
// it takes its base-pose offset at once.
constexpr float RAGDOLL_MAX_LERP_OFFSET = 400.0f;
// Joint friction under water, in place of the rising scale of the air.
constexpr float RAGDOLL_WATER_FRICTION_SCALE = 0.01f;

RagdollRunCounts ragdollRunCounts;

using EnterExitFunc = bool (*)(RagdollBody* body, RagdollBodyState prevState, RagdollBodyState newState);
using UpdateFunc = void (*)(RagdollBody* body, int msec);

struct StateEnt
{
    EnterExitFunc enterFunc;
    EnterExitFunc exitFunc;
    UpdateFunc updateFunc;
};

// ---- small vector and quaternion helpers ---------------------------------------------------------------

void Ragdoll_Copy3(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// A zero vector stays zero.
void Ragdoll_Normalize3(float* v)
{
    const float lengthSq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (lengthSq == 0.0f)
        return;
    const float inv = 1.0f / std::sqrt(lengthSq);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

// v turned by the rotation of q; q need not be unit length, its length is no scale.
void Ragdoll_RotateByQuat(const float* v, const float* q, float* out)
{
    float u[4] = {q[0], q[1], q[2], q[3]};
    Ragdoll_QuatNormalize(u);
    // v + 2w (u x v) + 2 u x (u x v)
    const float t[3] = {2.0f * (u[1] * v[2] - u[2] * v[1]), 2.0f * (u[2] * v[0] - u[0] * v[2]),
                        2.0f * (u[0] * v[1] - u[1] * v[0])};
    out[0] = v[0] + u[3] * t[0] + (u[1] * t[2] - u[2] * t[1]);
    out[1] = v[1] + u[3] * t[1] + (u[2] * t[0] - u[0] * t[2]);
    out[2] = v[2] + u[3] * t[2] + (u[0] * t[1] - u[1] * t[0]);
}

// The pose of `mat` in the frame of `parent`: mat times the inverse of parent (rows are axes, then the
// translation), as a quaternion and an offset.
void Ragdoll_RelativeOrientation(const DObjAnimMat* mat, const DObjAnimMat* parent, float* quat,
                                 float* offset)
{
    float m[4][3];
    float p[4][3];
    float pInv[4][3];
    float rel[4][3];
    Ragdoll_AnimMatToMat43(mat, m);
    Ragdoll_AnimMatToMat43(parent, p);
    MatrixInverseOrthogonal43(p, pInv);
    MatrixMultiply43(m, pInv, rel);
    Ragdoll_Mat33ToQuat(rel, quat);
    Ragdoll_Copy3(rel[3], offset);
}

bool Ragdoll_BodyIsSimulating(const RagdollBody* body)
{
    return body->state == BS_TUNNEL_TEST || body->state == BS_RUNNING;
}

bool Ragdoll_BodyHasPhysics(const RagdollBody* body)
{
    if (body->m_bpg)
        return true;
    for (const Bone& bone : body->bones)
        if (bone.rigidBody)
            return true;
    return false;
}

// The other buffer becomes the current one.
void Ragdoll_FlipOrientationBuffer(RagdollBody* body)
{
    body->curOrientationBuffer ^= 1;
}

// A point near the bone's centre of mass, each coordinate moved by up to one unit, so that pushes turn
// bones a little as real hits do.
void Ragdoll_JitteredCenterOfMass(int rigidBody, float* point)
{
    Phys_ObjGetCenterOfMass(rigidBody, point);
    // One draw per coordinate, in order.
    const float dx = flrand(-1.0f, 1.0f);
    const float dy = flrand(-1.0f, 1.0f);
    const float dz = flrand(-1.0f, 1.0f);
    point[0] += dx;
    point[1] += dy;
    point[2] += dz;
}

// ---- snapshots -----------------------------------------------------------------------------------------

// Each base-lerp bone's pose relative to the bone it follows, blended from the animation towards the base
// pose over its lerp time, placed on that bone's entry of the current buffer.
void Ragdoll_SnapshotBaseLerpBones(RagdollBody* body, BoneOrientation* buffer)
{
    DObj_s* obj = Ragdoll_BodyDObj(body);
    const cpose_t* pose = Ragdoll_BodyPose(body);
    if (!obj || !pose)
        return;
    const RagdollDef* def = Ragdoll_BodyDef(body);
    const BoneOrientation* current = Ragdoll_BodyBoneOrientations(body);
    for (int i = 0; i < def->numBaseLerpBones; ++i)
    {
        const int lerpTime = def->baseLerpBoneDefs[i].lerpTime;
        float f = 1.0f;
        if (lerpTime > 0)
            f = std::clamp(static_cast<float>(body->stateMsec) / static_cast<float>(lerpTime), 0.0f, 1.0f);
        const LerpBone& lerp = body->lerpBones[i];
        if (lerp.parentBone < 0 || lerp.parentBone >= RAGDOLL_MAX_BONES)
            return;
        const DObjAnimMat* lerpMat = Ragdoll_GetDObjLocalBoneMatrix(pose, obj, lerp.animBone);
        const DObjAnimMat* parentMat =
            Ragdoll_GetDObjLocalBoneMatrix(pose, obj, body->bones[lerp.parentBone].animBones[0]);
        if (!lerpMat || !parentMat || lerpMat == parentMat)
            return;
        float curQuat[4];
        float curOffset[3];
        Ragdoll_RelativeOrientation(lerpMat, parentMat, curQuat, curOffset);
        const BoneOrientation& base = body->lerpBoneOffsets[i];
        float localQuat[4];
        float localOffset[3];
        const float distSq =
            curOffset[0] * curOffset[0] + curOffset[1] * curOffset[1] + curOffset[2] * curOffset[2];
        if (distSq > RAGDOLL_MAX_LERP_OFFSET * RAGDOLL_MAX_LERP_OFFSET)
        {
            std::memcpy(localQuat, base.orientation, sizeof(localQuat));
            Ragdoll_Copy3(base.origin, localOffset);
        }
        else
        {
            Ragdoll_QuatLerp(curQuat, base.orientation, f, localQuat);
            for (int k = 0; k < 3; ++k)
                localOffset[k] = curOffset[k] + f * (base.origin[k] - curOffset[k]);
        }
        const BoneOrientation& followed = current[lerp.parentBone];
        BoneOrientation& out = buffer[body->numBones + i];
        Ragdoll_QuatMul(followed.orientation, localQuat, out.orientation);
        float turned[3];
        Ragdoll_RotateByQuat(localOffset, followed.orientation, turned);
        for (int k = 0; k < 3; ++k)
            out.origin[k] = followed.origin[k] + turned[k];
    }
}

// The animated skeleton's world poses into the buffer; false (the body dead) without the object or pose.
bool Ragdoll_SnapshotAnimOrientations(RagdollBody* body, BoneOrientation* buffer)
{
    DObj_s* obj = Ragdoll_BodyDObj(body);
    const cpose_t* pose = Ragdoll_BodyPose(body);
    if (!obj || !pose)
    {
        Ragdoll_BodyNewState(body, BS_DEAD);
        return false;
    }
    for (int i = 0; i < body->numBones; ++i)
    {
        const int index = body->bones[i].animBones[0];
        if (index == RAGDOLL_NO_ANIM_BONE)
            continue;
        Ragdoll_GetDObjWorldBoneOriginQuat(body->localClientNum, pose, obj, index, buffer[i].origin,
                                           buffer[i].orientation);
    }
    return true;
}

// The simulated bones' drawn poses into the buffer, then the bones that follow them.
void Ragdoll_SnapshotBonePositions(RagdollBody* body, BoneOrientation* buffer)
{
    if (!Ragdoll_BodyIsSimulating(body))
        return;
    const RagdollDef* def = Ragdoll_BodyDef(body);
    for (int i = 0; i < body->numBones; ++i)
    {
        const int rigidBody = body->bones[i].rigidBody;
        if (!rigidBody)
            continue;
        float quat[4];
        Phys_ObjGetInterpolatedState(rigidBody, buffer[i].origin, quat);
        Ragdoll_PhysicsQuat(def->boneDefs[i], quat, buffer[i].orientation);
    }
    Ragdoll_SnapshotBaseLerpBones(body, buffer);
}

void Ragdoll_FilterBonePositions(RagdollBody* body)
{
    Ragdoll_SnapshotBonePositions(body, Ragdoll_BodyBoneOrientations(body));
}

// ---- running -------------------------------------------------------------------------------------------

// Joint friction rises from its configured value to twice that over the joint lerp time, so a fresh
// ragdoll is loose and a settling one stiff; under water the joints go almost free.
void Ragdoll_UpdateFriction(RagdollBody* body)
{
    float scale = RAGDOLL_WATER_FRICTION_SCALE;
    if (!(body->flags & RAGDOLL_FLAG_UNDERWATER))
    {
        const float lerpTime = static_cast<float>(ragdoll_jointlerp_time->current.integer);
        scale = 1.0f + std::clamp(static_cast<float>(body->stateMsec) / lerpTime, 0.0f, 1.0f);
    }
    const RagdollDef* def = Ragdoll_BodyDef(body);
    for (int i = 0; i < def->numJoints && i < RAGDOLL_MAX_JOINTS; ++i)
    {
        const int joint = body->joints[i].joint;
        if (!joint)
            continue;
        const JointDef& jointDef = def->jointDefs[i];
        if (jointDef.type == RAGDOLL_JOINT_HINGE)
        {
            Phys_SetHingeParams(joint, 0.0f, jointDef.axisFriction[0] * scale, jointDef.minAngles[0],
                                jointDef.maxAngles[0]);
        }
        else if (jointDef.type == RAGDOLL_JOINT_SWIVEL)
        {
            const float friction[3] = {jointDef.axisFriction[0] * scale, jointDef.axisFriction[1] * scale,
                                       jointDef.axisFriction[2] * scale};
            Phys_SetAngularMotorParams(joint, vec3_origin, friction, jointDef.minAngles, jointDef.maxAngles);
        }
    }
}

// True when the body should rest: falling without end, past its lifetime, or mostly asleep for a while.
// Under water it never rests, and its lifetime starts over every update.
bool Ragdoll_CheckIdle(RagdollBody* body, int msec)
{
    int count = 0;
    float sumVerticalVel = 0.0f;
    bool underWater = false;
    int timeBuoyant = 0;
    for (int i = 0; i < body->numBones; ++i)
    {
        const int rigidBody = body->bones[i].rigidBody;
        if (!rigidBody)
            continue;
        ++count;
        float linear[3];
        float angular[3];
        Phys_ObjGetVelocities(rigidBody, linear, angular);
        sumVerticalVel += linear[2];
        if (Phys_ObjUnderWater(rigidBody))
        {
            body->stateMsec = 0;
            body->stableTime = 0;
            const int since = Phys_ObjGetTimeBuoyant(rigidBody);
            timeBuoyant = underWater ? std::max(timeBuoyant, since) : since;
            underWater = true;
        }
    }
    if (count && sumVerticalVel / static_cast<float>(count) < RAGDOLL_MAX_FALL_SPEED)
        return true;
    if (underWater)
    {
        if (body->flags & RAGDOLL_FLAG_SCRIPT_MOVER)
            timeBuoyant = Phys_GetCurrentTime();
        body->flags |= RAGDOLL_FLAG_UNDERWATER;
        for (int i = 0; i < body->numBones; ++i)
            if (body->bones[i].rigidBody)
                Phys_ObjSetTimeBuoyant(body->bones[i].rigidBody, timeBuoyant);
        return false;
    }
    body->flags &= ~RAGDOLL_FLAG_UNDERWATER;
    if (body->stateMsec > ragdoll_max_life->current.integer)
        return true;
    // Each bone by itself: the joints put every bone in one island, which sleeps only as a whole (and
    // never while another body touching it moves), so only the bones' own rest can make up a share.
    int asleep = 0;
    for (int i = 0; i < body->numBones; ++i)
        if (body->bones[i].rigidBody && Phys_ObjIsAsleepSingle(body->bones[i].rigidBody))
            ++asleep;
    if (static_cast<float>(asleep) > RAGDOLL_SLEEP_SHARE * static_cast<float>(count))
        body->stableTime += msec;
    else
        body->stableTime = 0;
    return body->stableTime > RAGDOLL_STABLE_MSEC;
}

// The queued bullet pushes: on the bones at the hit location's bone, or spread over every bone.
void Ragdoll_LaunchUpdate(RagdollBody* body)
{
    const RagdollDef* def = Ragdoll_BodyDef(body);
    for (int n = 0; n < body->storedLaunchCount; ++n)
    {
        const int hitLoc = body->storedLaunchHitLoc[n];
        unsigned int boneName = 0;
        if (hitLoc != HITLOC_NONE)
            MapHitLocationToRagdollBoneName(hitLoc, boneName);
        for (int i = 0; i < body->numBones; ++i)
        {
            const int rigidBody = body->bones[i].rigidBody;
            if (!rigidBody)
                continue;
            if (hitLoc != HITLOC_NONE && def->boneDefs[i].animBoneNames[1] != boneName)
                continue;
            float point[3];
            Ragdoll_JitteredCenterOfMass(rigidBody, point);
            Phys_ObjAddForce(rigidBody, point, body->storedLaunchForce[n]);
        }
    }
    body->storedLaunchCount = 0;
}

// ---- the states ----------------------------------------------------------------------------------------

void Ragdoll_UpdateDObjWait(RagdollBody* body, int)
{
    if (body->stateFrames > RAGDOLL_DOBJ_WAIT_FRAMES)
    {
        // Bodies hold no direct pointer to their object, so there is none to print.
        Com_PrintWarning(CON_CHANNEL_PHYS, "Ragdoll activation timed out waiting for dobj 0x%x\n", 0u);
        ++ragdollRunCounts.failed;
        Ragdoll_BodyNewState(body, BS_DEAD);
        return;
    }
    if (Ragdoll_ValidateBodyObj(body))
        Ragdoll_BodyNewState(body, BS_VELOCITY_CAPTURE);
}

// Two animated poses a frame apart give the physics its starting velocities; without a captured
// velocity both buffers hold the same pose.
void Ragdoll_UpdateVelocityCapture(RagdollBody* body, int)
{
    if (body->stateFrames == 0)
    {
        Ragdoll_FlipOrientationBuffer(body);
        if (!Ragdoll_SnapshotAnimOrientations(body, Ragdoll_BodyBoneOrientations(body)))
            return;
        if (!(body->flags & RAGDOLL_FLAG_NO_VEL_CAPTURE))
            return;
        body->velCaptureMsec = 1;
        Ragdoll_FlipOrientationBuffer(body);
        if (!Ragdoll_SnapshotAnimOrientations(body, Ragdoll_BodyBoneOrientations(body)))
            return;
        Ragdoll_BodyNewState(body, BS_TUNNEL_TEST);
        return;
    }
    body->velCaptureMsec = body->stateMsec;
    Ragdoll_FlipOrientationBuffer(body);
    if (!Ragdoll_SnapshotAnimOrientations(body, Ragdoll_BodyBoneOrientations(body)))
        return;
    Ragdoll_BodyNewState(body, BS_TUNNEL_TEST);
}

void Ragdoll_UpdateRunning(RagdollBody* body, int msec)
{
    if (Ragdoll_CheckIdle(body, msec))
    {
        Ragdoll_BodyNewState(body, BS_IDLE);
        return;
    }
    Ragdoll_FilterBonePositions(body);
    Ragdoll_UpdateFriction(body);
    Ragdoll_LaunchUpdate(body);
}

bool Ragdoll_EnterDead(RagdollBody* body, RagdollBodyState prevState, RagdollBodyState)
{
    if (prevState == BS_TUNNEL_TEST)
        ++ragdollRunCounts.failed;
    Ragdoll_RemoveBodyPhysics(body);
    const int references = body->references;
    std::memset(body, 0, sizeof(*body));
    body->references = references;
    return true;
}

// Base-lerp bones of the definition are still snapshotted from its list, but none is written into the
// skeleton while the body holds none.
bool Ragdoll_ExitDead(RagdollBody* body, RagdollBodyState, RagdollBodyState)
{
    const RagdollDef* def = Ragdoll_BodyDef(body);
    body->numBones = def->numBones;
    body->numJoints = def->numJoints;
    body->numLerpBones = 0;
    return true;
}

// A move into the wait passes straight on to the capture, ends dead on a time-out, or is refused.
bool Ragdoll_EnterDobjWait(RagdollBody* body, RagdollBodyState prevState, RagdollBodyState)
{
    Ragdoll_UpdateDObjWait(body, 0);
    // Still waiting means refused; a time-out has left the body dead.
    if (prevState == BS_DEAD && body->state != BS_DOBJ_WAIT)
        ++ragdollRunCounts.started;
    return body->state == BS_VELOCITY_CAPTURE;
}

bool Ragdoll_ExitDObjWait(RagdollBody* body, RagdollBodyState, RagdollBodyState newState)
{
    if (newState == BS_DEAD)
        return true;
    return Ragdoll_BindBodyBones(body);
}

bool Ragdoll_EnterTunnelTest(RagdollBody* body, RagdollBodyState, RagdollBodyState)
{
    // A body sent back through the wait while it ran still holds its objects: they go before new ones
    // are built.
    if (Ragdoll_BodyHasPhysics(body))
        Ragdoll_RemoveBodyPhysics(body);
    if (!Ragdoll_CreateBodyPhysics(body))
    {
        Ragdoll_BodyNewState(body, BS_DEAD);
        return false;
    }
    BoneOrientation* current = Ragdoll_BodyBoneOrientations(body);
    Ragdoll_SetCurrentPoseFromSnapshot(body, current);
    Ragdoll_EstimateInitialVelocities(body);
    const bool passed = Ragdoll_TunnelTest(body);
    if (const cpose_t* pose = Ragdoll_BodyPose(body))
        for (int k = 0; k < 3; ++k)
            body->poseOffset[k] = pose->origin[k] - current[0].origin[k];
    Ragdoll_SnapshotBaseLerpBones(body, current);
    Ragdoll_BodyNewState(body, passed ? BS_RUNNING : BS_DEAD);
    return true;
}

bool Ragdoll_EnterRunning(RagdollBody* body, RagdollBodyState, RagdollBodyState)
{
    // This body counts itself.
    if (Ragdoll_CountPhysicsBodies() >= ragdoll_max_simulating->current.integer)
    {
        Ragdoll_BodyNewState(body, BS_IDLE);
        return false;
    }
    ++ragdollRunCounts.ran;
    return true;
}

// The pose shown stays the last snapshot taken while running.
bool Ragdoll_EnterIdle(RagdollBody* body, RagdollBodyState, RagdollBodyState)
{
    ++ragdollRunCounts.idle;
    Ragdoll_RemoveBodyPhysics(body);
    return true;
}

// Waking rebuilds the physics on the resting pose, without velocities.
bool Ragdoll_ExitIdle(RagdollBody* body, RagdollBodyState, RagdollBodyState newState)
{
    if (newState == BS_DEAD || newState == BS_DOBJ_WAIT)
        return true;
    if (!Ragdoll_ValidateBodyObj(body))
        return false;
    if (Ragdoll_CountPhysicsBodies() >= ragdoll_max_simulating->current.integer)
        return false;
    if (!Ragdoll_CreateBodyPhysics(body))
        return false;
    Ragdoll_SetCurrentPoseFromSnapshot(body, Ragdoll_BodyBoneOrientations(body));
    return true;
}

const StateEnt stateEntries[] = {
    {Ragdoll_EnterDead, Ragdoll_ExitDead, nullptr},                        // BS_DEAD
    {Ragdoll_EnterDobjWait, Ragdoll_ExitDObjWait, Ragdoll_UpdateDObjWait}, // BS_DOBJ_WAIT
    {nullptr, nullptr, Ragdoll_UpdateVelocityCapture},                     // BS_VELOCITY_CAPTURE
    {Ragdoll_EnterTunnelTest, nullptr, nullptr},                           // BS_TUNNEL_TEST
    {Ragdoll_EnterRunning, nullptr, Ragdoll_UpdateRunning},                // BS_RUNNING
    {Ragdoll_EnterIdle, Ragdoll_ExitIdle, nullptr},                        // BS_IDLE
};
static_assert(std::size(stateEntries) == RAGDOLL_NUM_STATES, "one entry per body state");

bool Ragdoll_ExplosionHitsBody(const RagdollBody* body, bool isCylinder, const float* origin, float outer2)
{
    float torso[3];
    Ragdoll_GetTorsoPosition(body, torso);
    const float dx = torso[0] - origin[0];
    const float dy = torso[1] - origin[1];
    const float dz = isCylinder ? 0.0f : torso[2] - origin[2];
    return dx * dx + dy * dy + dz * dz < outer2;
}
} // namespace

// ---- the state machine ---------------------------------------------------------------------------------

// Counters clear only after a successful enter, so an enter routine sees the previous state's; an enter
// routine that itself changes state makes this change report false and keeps where that change left.
bool Ragdoll_BodyNewState(RagdollBody* body, RagdollBodyState state)
{
    const RagdollBodyState prevState = body->state;
    if (state == prevState)
        return true;
    if (const EnterExitFunc exitFunc = stateEntries[prevState].exitFunc)
        if (!exitFunc(body, prevState, state))
            return false;
    body->state = state;
    if (const EnterExitFunc enterFunc = stateEntries[state].enterFunc)
    {
        if (!enterFunc(body, prevState, state))
        {
            if (body->state == state)
                body->state = prevState;
            return false;
        }
    }
    body->stateFrames = 0;
    body->stateMsec = 0;
    body->stableTime = 0;
    return true;
}

// A body passes through as many states in one frame as its updates move it on.
void Ragdoll_BodyUpdate(int msec, RagdollBody* body)
{
    for (;;)
    {
        const RagdollBodyState state = body->state;
        const UpdateFunc updateFunc = stateEntries[state].updateFunc;
        if (!updateFunc)
            break;
        updateFunc(body, msec);
        if (body->state == state)
            break;
    }
    ++body->stateFrames;
    body->stateMsec += msec;
}

void Ragdoll_Update(int msec)
{
    COM_TRACE_CALL();
    if (!ragdollInited)
        return;
    ragdollCount = 0;
    if (!ragdoll_enable->current.enabled)
        return;
    // The client game's pause variable is the one it registers as "cl_paused"; no variable of the other
    // name ever exists, and looking for it left every ragdoll waiting for good.
    static DvarKeptLookup paused{"cl_paused"};
    const dvar_s* cgPaused = Dvar_FindVarKept(&paused);
    if (!cgPaused || Dvar_IntValue(cgPaused))
        return;
    for (RagdollBody& body : ragdollBodies)
    {
        if (body.references <= 0)
            continue;
        ++ragdollCount;
        Ragdoll_BodyUpdate(msec, &body);
    }
}

// ---- base-lerp offsets ---------------------------------------------------------------------------------

void Ragdoll_SnapshotBaseLerpOffsets(RagdollBody* body)
{
    const DObj_s* obj = Ragdoll_BodyDObj(body);
    if (!obj)
        return;
    const RagdollDef* def = Ragdoll_BodyDef(body);
    const int numAnimBones = DObjNumBones(obj);
    for (int i = 0; i < def->numBaseLerpBones; ++i)
    {
        const LerpBone& lerp = body->lerpBones[i];
        if (lerp.parentBone < 0 || lerp.parentBone >= RAGDOLL_MAX_BONES)
            continue;
        const int parentIndex = body->bones[lerp.parentBone].animBones[0];
        if (lerp.animBone >= numAnimBones || parentIndex >= numAnimBones)
            continue;
        DObjAnimMat lerpMat;
        DObjAnimMat parentMat;
        Ragdoll_GetDObjBaseBoneMatrix(obj, lerp.animBone, &lerpMat);
        Ragdoll_GetDObjBaseBoneMatrix(obj, parentIndex, &parentMat);
        BoneOrientation& offset = body->lerpBoneOffsets[i];
        Ragdoll_RelativeOrientation(&lerpMat, &parentMat, offset.orientation, offset.origin);
    }
}

// ---- pushes --------------------------------------------------------------------------------------------

// A null impulse is taken as the zero vector: radial.
void Ragdoll_ExplosionEvent(int localClientNum, bool isCylinder, const float* origin, float innerRadius,
                            float outerRadius, const float* impulse, float inScale)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g", localClientNum, static_cast<int>(isCylinder),
                        static_cast<double>(innerRadius), static_cast<double>(outerRadius),
                        static_cast<double>(inScale));
    if (localClientNum != CL_GetFirstActiveLocalClient() || outerRadius == 0.0f)
        return;
    const float outer2 = outerRadius * outerRadius;
    const float inner2 = innerRadius * innerRadius;
    const float k = outer2 > inner2 ? 1.0f / (outer2 - inner2) : 0.0f;
    const bool radial = !impulse || (impulse[0] == 0.0f && impulse[1] == 0.0f && impulse[2] == 0.0f);
    for (RagdollBody& body : ragdollBodies)
    {
        if (body.references <= 0 || (body.state != BS_RUNNING && body.state != BS_IDLE))
            continue;
        if (!Ragdoll_ExplosionHitsBody(&body, isCylinder, origin, outer2))
            continue;
        if (body.state == BS_IDLE)
        {
            if (!Ragdoll_BodyNewState(&body, BS_RUNNING))
                continue;
            ++ragdollRunCounts.woken;
        }
        body.stateMsec = 0;
        const float boneShare = body.numBones > 0 ? 1.0f / static_cast<float>(body.numBones) : 0.0f;
        for (int i = 0; i < body.numBones; ++i)
        {
            const int rigidBody = body.bones[i].rigidBody;
            if (!rigidBody)
                continue;
            float point[3];
            Ragdoll_JitteredCenterOfMass(rigidBody, point);
            float delta[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
            const float distSq = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
            if (distSq >= outer2)
                continue;
            float scale = inScale;
            if (distSq > inner2)
                scale = inScale * k * (outer2 - distSq);
            float dir[3];
            if (radial)
            {
                Ragdoll_Copy3(delta, dir);
                if (isCylinder)
                    dir[2] = 0.0f;
                Ragdoll_Normalize3(dir);
            }
            else
            {
                Ragdoll_Copy3(impulse, dir);
            }
            dir[2] += ragdoll_explode_upbias->current.value;
            Ragdoll_Normalize3(dir);
            const float magnitude = boneShare * scale * ragdoll_explode_force->current.value;
            const float force[3] = {dir[0] * magnitude, dir[1] * magnitude, dir[2] * magnitude};
            Phys_ObjAddForce(rigidBody, point, force);
        }
    }
}

// A push without a hit location is shared among the bones. A body without bones takes none.
void Ragdoll_Launch(int localClientNum, int ragdollHandle, const float* force, int hitLocation)
{
    COM_TRACE_CALL_ARGS("%d %d %d", localClientNum, ragdollHandle, hitLocation);
    if (localClientNum != CL_GetFirstActiveLocalClient())
        return;
    if (ragdollHandle < 1 || ragdollHandle > RAGDOLL_MAX_BODIES)
        return;
    RagdollBody* body = Ragdoll_HandleBody(ragdollHandle);
    if (body->storedLaunchCount >= RAGDOLL_MAX_STORED_LAUNCHES)
        return;
    const int share = hitLocation != HITLOC_NONE ? 1 : body->numBones;
    if (share <= 0)
        return;
    const float scale = ragdoll_bullet_force->current.value / static_cast<float>(share);
    const int n = body->storedLaunchCount++;
    body->storedLaunchHitLoc[n] = hitLocation;
    for (int k = 0; k < 3; ++k)
        body->storedLaunchForce[n][k] = force[k] * scale;
}

// ---- queries -------------------------------------------------------------------------------------------

int Ragdoll_GetRBForBone(int dobj, unsigned int boneName)
{
    for (RagdollBody& body : ragdollBodies)
    {
        if (body.references <= 0 || body.dobj != dobj)
            continue;
        const RagdollDef* def = Ragdoll_BodyDef(&body);
        for (int i = 0; i < body.numBones; ++i)
            if (def->boneDefs[i].animBoneNames[1] == boneName)
                return body.bones[i].rigidBody;
        return 0;
    }
    return 0;
}

void Ragdoll_GetTorsoPosition(const RagdollBody* body, float* center)
{
    Ragdoll_Copy3(body->boneOrientations[body->curOrientationBuffer][0].origin, center);
}

RagdollRunCounts Ragdoll_GetRunCounts()
{
    return ragdollRunCounts;
}
