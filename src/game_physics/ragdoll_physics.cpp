// A ragdoll body's physics: one capsule per bone definition in physics world 2, the broad-phase group
// that keeps the body's capsules apart except through its self pairs, the joints between the capsules,
// placement on a captured pose, the velocities between two captured poses, and the check that no capsule
// starts inside or beyond a wall. Client side, main thread only.
#include "game_physics/ragdoll_physics.h"

#include "anim/dobj.h"
#include "anim/xanim_goal.h"
#include "cgame/cg_entities.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_joint.h"
#include "game_physics/phys_object.h"
#include "game_physics/ragdoll.h"
#include "game_physics/ragdoll_pose.h"
#include "game_physics/ragdoll_quat.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/rbc_ragdoll.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A half turn about z, on the right of the orientation of a mirrored bone.
constexpr float quatZRot[4] = {0.0f, 0.0f, 1.0f, 0.0f};

void Ragdoll_PhysicsQuat(const BoneDef& boneDef, const float* quat, float* out)
{
    if (boneDef.mirror)
    {
        Ragdoll_QuatMul(quat, quatZRot, out);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = quat[i];
}

namespace
{
// The "flesh" surface of the material surface types.
constexpr int RAGDOLL_BONE_SURFACE_TYPE = 7;
constexpr int RAGDOLL_BONE_TRACE_CONTENTS = 0x0280E491;
constexpr unsigned int RAGDOLL_GROUP_FLAGS = 0x2;
constexpr unsigned int RAGDOLL_GROUP_MEMBER_FLAG = 0x100;
// Bone 3's capsule reaches this much further along its axis than its skeleton bones do.
constexpr int RAGDOLL_EXTENDED_BONE = 3;
constexpr float RAGDOLL_EXTENDED_BONE_REACH = 2.0f;
// Joint friction becomes joint damping at this scale.
constexpr float RAGDOLL_JOINT_FRICTION_SCALE = 15.0f;
// The limit a joint definition without limit axes is given, radians about the child's z.
constexpr float RAGDOLL_DEFAULT_LIMIT = 1.5707964f;
constexpr int RAGDOLL_PULL_PASSES = 100;
constexpr float RAGDOLL_PULL_DONE_SQ = 0.00001f;
constexpr float RAGDOLL_MAX_INITIAL_SPEED = 600.0f;
// A bone whose centre the root cannot see is pulled back this far along the clear part of the way.
constexpr float RAGDOLL_PULL_BACK_FRACTION = 0.8f;
constexpr float RAGDOLL_ANIM_CLEAR_BLEND = 0.2f;


// Every bone's geometry id is distinct across the pool, made of the body's index and the bone's.
unsigned int Ragdoll_BoneGeomId(const RagdollBody* body, int bone)
{
    const unsigned int bodyIndex = static_cast<unsigned int>(Ragdoll_BodyHandle(body) - 1);
    return phys_geom_id(PHYS_GEOM_ID_RAGDOLL, bodyIndex) + static_cast<unsigned int>(bone);
}

// The bone's single broad-phase entry, while its object still holds it; null otherwise.
broad_phase_info* Ragdoll_BoneEntry(const Bone& bone)
{
    if (!bone.rigidBody)
        return nullptr;
    broad_phase_base* bpb = Phys_GetUserData(bone.rigidBody)->m_bpb;
    return bpb && bpb->is_bpi() ? bpb->get_bpi() : nullptr;
}

bool Ragdoll_CreatePhysObj(RagdollBody* body, const BoneDef* boneDef, int boneIndex)
{
    Bone* bone = &body->bones[boneIndex];
    bone->rigidBody = 0;
    const DObj_s* obj = Ragdoll_BodyDObj(body);
    const cpose_t* pose = Ragdoll_BodyPose(body);
    if (!obj || !pose)
        return false;
    bone->animBones[0] = 0;
    bone->animBones[1] = 0;
    // A bone the skeleton lacks has no capsule; the body still runs without it.
    if (!DObjGetBoneIndex(obj, boneDef->animBoneNames[0], &bone->animBones[0]))
        return true;
    if (boneDef->animBoneNames[1] && !DObjGetBoneIndex(obj, boneDef->animBoneNames[1], &bone->animBones[1]))
    {
        bone->animBones[0] = RAGDOLL_NO_ANIM_BONE;
        bone->animBones[1] = RAGDOLL_NO_ANIM_BONE;
        return true;
    }

    float poseOrigin[3];
    CG_GetPoseOrigin(pose, poseOrigin);
    float invAxis[3][3];
    Ragdoll_PoseInvAxis(pose, invAxis);
    float startOrigin[3];
    float startQuat[4];
    Ragdoll_GetDObjBaseBoneOriginQuat(obj, poseOrigin, invAxis, bone->animBones[0], startOrigin, startQuat);
    float physQuat[4];
    Ragdoll_PhysicsQuat(*boneDef, startQuat, physQuat);

    float endOrigin[3] = {startOrigin[0], startOrigin[1], startOrigin[2]};
    if (boneDef->animBoneNames[1])
        Ragdoll_GetDObjBaseBoneOrigin(obj, poseOrigin, invAxis, bone->animBones[1], endOrigin);
    const float d[3] = {endOrigin[0] - startOrigin[0], endOrigin[1] - startOrigin[1],
                        endOrigin[2] - startOrigin[2]};
    bone->length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    bone->center[0] = 0.0f;
    bone->center[1] = 0.0f;
    bone->center[2] = 0.0f;

    float halfLength = 0.5f * bone->length;
    const int along = boneIndex == 0 ? 2 : 0;
    bone->center[along] += halfLength;
    if (boneIndex == RAGDOLL_EXTENDED_BONE)
    {
        bone->center[along] += RAGDOLL_EXTENDED_BONE_REACH;
        halfLength += RAGDOLL_EXTENDED_BONE_REACH;
    }

    gjk_base_t* geom =
        create_capsule_gjk_geom(bone->center, boneDef->radius, halfLength, 0,
                                Ragdoll_BoneGeomId(body, boneIndex), RAGDOLL_BONE_SURFACE_TYPE, false);
    PhysPreset preset{};
    preset.name = "ragdoll_bone";
    preset.type = 0;
    preset.mass = boneDef->mass;
    preset.bounce = 0.0f;
    preset.friction = boneDef->friction;
    preset.bulletForceScale = 1.0f;
    preset.explosiveForceScale = 1.0f;
    preset.sndAliasPrefix = nullptr;
    const int handle =
        geom ? Phys_ObjCreate(PHYS_WORLD_RAGDOLLS, startOrigin, physQuat, vec3_origin, &preset, geom, -1) : 0;
    if (!handle)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "Ragdoll: Failed to create rigid body\n");
        return false;
    }
    bone->rigidBody = handle;
    Phys_ObjSetBuoyancy(handle, boneDef->buoyancy);
    bone->parentBone = boneDef->parentBone;
    return true;
}

void Ragdoll_DestroyPhysObjs(RagdollBody* body)
{
    destroy_broad_phase_collision_pair_list(body->m_list_bpcp);
    body->m_list_bpcp = nullptr;
    if (broad_phase_group* group = body->m_bpg)
    {
        // Out of the sweep and prune first, so that no active pair is left naming the group while its
        // members go.
        aasap_remove_node(group);
        destroy_broad_phase_info_list(group->m_list_bpi_head);
        group->m_list_bpi_head = nullptr;
        group->m_bpi_count = 0;
        destroy_broad_phase_group(group);
        body->m_bpg = nullptr;
    }
    for (int i = 0; i < RAGDOLL_MAX_BONES; ++i)
    {
        Bone& bone = body->bones[i];
        if (!bone.rigidBody)
            continue;
        Phys_ObjDestroy(PHYS_WORLD_RAGDOLLS, bone.rigidBody);
        bone.rigidBody = 0;
    }
}

// The joints go with their bodies: only the handles are forgotten.
void Ragdoll_DestroyPhysJoints(RagdollBody* body)
{
    for (Joint& joint : body->joints)
    {
        joint.joint = 0;
        joint.joint2 = 0;
    }
}

// The body's capsules become one node of the sweep and prune; its listed self pairs are the only way
// two of them meet.
bool Ragdoll_GroupPhysObjs(RagdollBody* body, const RagdollDef* def)
{
    for (int i = 0; i < def->numSelfPairs; ++i)
    {
        const SelfPairDef& pairDef = def->selfPairDefs[i];
        if (pairDef.bones[0] >= body->numBones || pairDef.bones[1] >= body->numBones)
            continue;
        broad_phase_info* a = Ragdoll_BoneEntry(body->bones[pairDef.bones[0]]);
        broad_phase_info* b = Ragdoll_BoneEntry(body->bones[pairDef.bones[1]]);
        if (!a || !b)
            continue;
        broad_phase_collision_pair* pair = create_broad_phase_collision_pair();
        if (!pair)
            continue;
        pair->m_bpi1 = a;
        pair->m_bpi2 = b;
        pair->m_next_bpcp = body->m_list_bpcp;
        body->m_list_bpcp = pair;
    }

    // Without a group every capsule would meet every other one of the body.
    broad_phase_group* group = create_broad_phase_group();
    if (!group)
        return false;
    group->m_flags = RAGDOLL_GROUP_FLAGS;
    group->m_env_collision_flags = 0;
    group->m_sap_node = nullptr;
    group->m_list_bpb_cluster_next = nullptr;
    group->m_list_bpi_head = nullptr;
    group->m_bpi_count = 0;
    group->m_rbvm = nullptr;
    group->m_list_wci = nullptr;
    body->m_bpg = group;
    for (int i = 0; i < body->numBones; ++i)
    {
        Bone& bone = body->bones[i];
        broad_phase_info* bpi = Ragdoll_BoneEntry(bone);
        if (!bpi)
            continue;
        aasap_remove_node(bpi);
        bpb_list_remove(bpi);
        bpi->m_flags |= RAGDOLL_GROUP_MEMBER_FLAG;
        bpi->m_list_bpb_next = group->m_list_bpi_head;
        group->m_list_bpi_head = bpi;
        ++group->m_bpi_count;
        // The group owns the entry from here on; the object's destruction must leave it alone.
        Phys_GetUserData(bone.rigidBody)->m_bpb = nullptr;
    }
    aasap_add_node(group);
    return true;
}

bool Ragdoll_CreatePhysObjs(RagdollBody* body)
{
    const RagdollDef* def = Ragdoll_BodyDef(body);
    for (int i = 0; i < body->numBones; ++i)
        if (!Ragdoll_CreatePhysObj(body, &def->boneDefs[i], i))
            return false;
    return Ragdoll_GroupPhysObjs(body, def);
}

// A joint the library cannot supply is reported by the joint code and the ragdoll runs without it.
bool Ragdoll_CreatePhysJoint(RagdollBody* body, JointDef* jointDef, Joint* joint)
{
    joint->joint = 0;
    joint->joint2 = 0;
    if (jointDef->bone >= body->numBones)
        return true;
    const Bone& child = body->bones[jointDef->bone];
    if (!child.rigidBody || child.parentBone < 0 || child.parentBone >= body->numBones)
        return true;
    const Bone& parent = body->bones[child.parentBone];
    if (!parent.rigidBody)
        return true;

    float anchor[3];
    float axis[3][3];
    Phys_ObjGetPosition(child.rigidBody, anchor, axis);

    if (jointDef->numLimitAxes == 0)
    {
        jointDef->numLimitAxes = 1;
        jointDef->limitAxes[0][0] = 0.0f;
        jointDef->limitAxes[0][1] = 0.0f;
        jointDef->limitAxes[0][2] = 1.0f;
        jointDef->axisFriction[0] = 0.0f;
        jointDef->minAngles[0] = -RAGDOLL_DEFAULT_LIMIT;
        jointDef->maxAngles[0] = RAGDOLL_DEFAULT_LIMIT;
    }
    const int numAxes = std::min(jointDef->numLimitAxes, RAGDOLL_MAX_LIMIT_AXES);
    float worldAxes[RAGDOLL_MAX_LIMIT_AXES][3] = {};
    float friction[RAGDOLL_MAX_LIMIT_AXES] = {};
    for (int a = 0; a < numAxes; ++a)
    {
        const float* local = jointDef->limitAxes[a];
        for (int k = 0; k < 3; ++k)
            worldAxes[a][k] = (local[0] * axis[0][k] + local[1] * axis[1][k]) + local[2] * axis[2][k];
        friction[a] = jointDef->axisFriction[a] * RAGDOLL_JOINT_FRICTION_SCALE;
    }

    switch (jointDef->type)
    {
    case RAGDOLL_JOINT_HINGE:
        joint->joint = Phys_CreateHinge(child.rigidBody, parent.rigidBody, anchor, worldAxes[0], 0.0f,
                                        friction[0], jointDef->minAngles[0], jointDef->maxAngles[0]);
        break;
    case RAGDOLL_JOINT_SWIVEL:
        joint->joint = Phys_CreateSwivel(child.rigidBody, parent.rigidBody, anchor, numAxes, worldAxes,
                                         vec3_origin, friction, jointDef->minAngles, jointDef->maxAngles);
        break;
    case RAGDOLL_JOINT_NONE:
        break;
    }
    return true;
}

bool Ragdoll_CreatePhysJoints(RagdollBody* body)
{
    RagdollDef* def = Ragdoll_BodyDef(body);
    const int count = std::min(body->numJoints, def->numJoints);
    for (int j = 0; j < count; ++j)
        if (!Ragdoll_CreatePhysJoint(body, &def->jointDefs[j], &body->joints[j]))
            return false;
    return true;
}

// Point traces against the world. A segment passes unless solid lies across it both ways or both of
// its ends are inside solid: a bone that starts inside a wall and reaches open space is fine.
bool Ragdoll_BoneTrace(trace_t* trace, trace_t* revTrace, const float* start, const float* end)
{
    CM_BoxTrace(trace, start, end, vec3_origin, vec3_origin, 0, RAGDOLL_BONE_TRACE_CONTENTS);
    if (trace->startsolid)
    {
        CM_BoxTrace(revTrace, end, start, vec3_origin, vec3_origin, 0, RAGDOLL_BONE_TRACE_CONTENTS);
        return !revTrace->startsolid;
    }
    if (trace->fraction == 1.0f)
        return true;
    CM_BoxTrace(revTrace, end, start, vec3_origin, vec3_origin, 0, RAGDOLL_BONE_TRACE_CONTENTS);
    return revTrace->fraction == 1.0f;
}

// The entity's animation lets go of the skeleton from its root.
void Ragdoll_PlayAnim(RagdollBody* body)
{
    const DObj_s* obj = Com_GetClientDObj(body->dobj, 0);
    if (!obj)
        return;
    if (XAnimTree_s* tree = DObjGetTree(obj))
        XAnimClearTreeGoalWeightsStrict(tree, 0, RAGDOLL_ANIM_CLEAR_BLEND);
}
} // namespace

bool Ragdoll_CreateBodyPhysics(RagdollBody* body)
{
    if (!Ragdoll_CreatePhysObjs(body))
    {
        Ragdoll_DestroyPhysObjs(body);
        return false;
    }
    if (!Ragdoll_CreatePhysJoints(body))
    {
        Ragdoll_DestroyPhysObjs(body);
        Ragdoll_DestroyPhysJoints(body);
        return false;
    }
    return true;
}

void Ragdoll_RemoveBodyPhysics(RagdollBody* body)
{
    Ragdoll_DestroyPhysJoints(body);
    Ragdoll_DestroyPhysObjs(body);
}

void Ragdoll_SetCurrentPoseFromSnapshot(RagdollBody* body, const BoneOrientation* buffer)
{
    const RagdollDef* def = Ragdoll_BodyDef(body);
    for (int i = 0; i < body->numBones; ++i)
    {
        const Bone& bone = body->bones[i];
        if (!bone.rigidBody)
            continue;
        float quat[4];
        Ragdoll_PhysicsQuat(def->boneDefs[i], buffer[i].orientation, quat);
        Phys_ObjSetOrientation(bone.rigidBody, buffer[i].origin, quat);
    }
    for (int pass = 0; pass < RAGDOLL_PULL_PASSES; ++pass)
    {
        float largest = 0.0f;
        for (int j = 0; j < body->numJoints; ++j)
            if (rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(body->joints[j].joint))
                largest = std::max(largest, rbc->pull_together());
        if (largest <= RAGDOLL_PULL_DONE_SQ)
            break;
    }
}

void Ragdoll_EstimateInitialVelocities(RagdollBody* body)
{
    if (body->velCaptureMsec == 0)
        return;
    const float t = 1000.0f / static_cast<float>(body->velCaptureMsec);
    const BoneOrientation* current = Ragdoll_BodyBoneOrientations(body);
    const BoneOrientation* previous = Ragdoll_BodyPrevBoneOrientations(body);
    const float rotScale = ragdoll_rotvel_scale->current.value;
    for (int i = 0; i < body->numBones; ++i)
    {
        const int handle = body->bones[i].rigidBody;
        if (!handle)
            continue;
        const BoneOrientation& c = current[i];
        const BoneOrientation& p = previous[i];

        float v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = (c.origin[k] - p.origin[k]) * t;
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (speed > RAGDOLL_MAX_INITIAL_SPEED)
        {
            const float scale = RAGDOLL_MAX_INITIAL_SPEED / speed;
            for (float& component : v)
                component *= scale;
        }

        float qp[4];
        float qc[4];
        const float dot = p.orientation[0] * c.orientation[0] + p.orientation[1] * c.orientation[1] +
                          p.orientation[2] * c.orientation[2] + p.orientation[3] * c.orientation[3];
        for (int k = 0; k < 4; ++k)
        {
            qp[k] = dot < 0.0f ? -p.orientation[k] : p.orientation[k];
            qc[k] = c.orientation[k];
        }
        Ragdoll_QuatNormalize(qp);
        Ragdoll_QuatNormalize(qc);
        float delta[4];
        Ragdoll_QuatMulInvSecond(qc, qp, delta);
        Ragdoll_QuatNormalize(delta);
        float rotation[3];
        Ragdoll_QuatToAxisAngle(delta, rotation);
        float w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = rotation[k] * t * rotScale;

        Phys_ObjSetAngularVelocityRaw(handle, w);
        Phys_ObjSetVelocity(handle, v);
    }
}

bool Ragdoll_TunnelTest(RagdollBody* body)
{
    const RagdollDef* def = Ragdoll_BodyDef(body);
    const BoneOrientation* snapshot = Ragdoll_BodyBoneOrientations(body);
    const float* root = snapshot[0].origin;
    trace_t trace;
    trace_t revTrace;
    for (int i = 0; i < body->numBones; ++i)
    {
        const Bone& bone = body->bones[i];
        if (!bone.rigidBody)
            continue;
        float quat[4];
        Ragdoll_PhysicsQuat(def->boneDefs[i], snapshot[i].orientation, quat);
        float axis[3][3];
        QuatToAxis(quat, axis);
        const float* x = axis[0];
        const float* start = snapshot[i].origin;
        if (i == 0)
        {
            const float end[3] = {start[0] + bone.length * x[0], start[1] + bone.length * x[1],
                                  start[2] + bone.length * x[2]};
            if (!Ragdoll_BoneTrace(&trace, &revTrace, start, end))
                return false;
            continue;
        }
        const float half = 0.5f * bone.length;
        const float centre[3] = {start[0] + half * x[0], start[1] + half * x[1], start[2] + half * x[2]};
        CM_BoxTrace(&trace, root, centre, vec3_origin, vec3_origin, 0, RAGDOLL_BONE_TRACE_CONTENTS);
        if (trace.startsolid)
            return false;
        if (trace.fraction < 1.0f)
        {
            const float k = RAGDOLL_PULL_BACK_FRACTION * trace.fraction;
            const float to[3] = {root[0] + k * (centre[0] - root[0]), root[1] + k * (centre[1] - root[1]),
                                 root[2] + k * (centre[2] - root[2])};
            // Moved with its orientation kept, so that the object's own origin lands on the point.
            Phys_ObjSetOrientation(bone.rigidBody, to, quat);
        }
    }
    for (int i = 1; i < body->numBones; ++i)
        if (body->bones[i].rigidBody)
            Phys_ObjSetLastPosition(body->bones[i].rigidBody, root);
    if (body->m_bpg)
        body->m_bpg->set_flag(BPB_FLAG_RECOMPUTE_XFORM, 1);
    Ragdoll_PlayAnim(body);
    return true;
}
