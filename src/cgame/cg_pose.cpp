// The skeleton of a client animated object for this frame and the bone controllers that override its
// local bone matrices before the model-space skeleton is computed. Skeletons live in the world shifted by
// the client game's view offset, so the root bones are placed there last.
#include "cgame/cg_pose.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_animation.h"
#include "cgame/cg_controllers.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"
#include "client/cl_pose.h"
#include "core/q_angles.h"
#include "game_physics/phys_pose.h"
#include "game_script/scr_const.h"

#include <cmath>

namespace
{
// 16-bit angle units to degrees.
constexpr float SHORT_TO_DEGREES = 0.0054931640625f;
// 1 / 65535 as the wheel fractions are scaled.
constexpr float WHEEL_FRACTION_SCALE = 1.5259021893143654e-05f;
// The suspension trace starts this far above the wheel.
constexpr float WHEEL_TRACE_ABOVE = 40.0f;

// Both wheel functions index the vehicle's per-wheel arrays up to this count, so those arrays need
// at least this many entries, and the tag list in FerroxVehicleWheels must keep the same order.
constexpr int WHEEL_COUNT = 6;

bool InPartBits(const int* partBits, int bone)
{
    // Bones are numbered from the top bit of each word down: bone 33 is word 1, mask 0x40000000.
    // The shift is done unsigned so that the top bit can be reached without signed overflow.
    return (partBits[bone >> 5] & static_cast<int>(0x80000000u >> (bone & 31))) != 0;
}

void AddPartBit(int* partBits, int bone)
{
    partBits[bone >> 5] |= static_cast<int>(0x80000000u >> (bone & 31));
}

// The entity whose object this is; null for the view model and anything outside the entity numbers.
centity_s* PoseEntity(const cpose_t* pose, const DObj_s* obj)
{
    // The object holds its entity number plus one, so a stored 0 becomes -1, for which
    // CG_EntityByNumber gives null.
    return CG_EntityByNumber(pose->localClientNum, DObjGetEntNum(obj) - 1);
}

void ApplyPlayerControllers(const clientControllers_t* control, const unsigned char* tags, DObj_s* obj,
                            int* partBits)
{
    // tags and control->angles run in parallel: entry i of one names the bone that entry i of the
    // other turns.
    for (int i = 0; i < NUM_ANIM_CONTROLLERS; ++i)
    {
        float angles[3] = {control->angles[i][0], control->angles[i][1], control->angles[i][2]};
        DObjSetControlTagAngles(obj, partBits, tags[i], angles);
    }
    // Bone 0 is claimed here with an offset relative to the entity, which makes
    // CG_DoBaseOriginController compose it with the pose later instead of overwriting it.
    DObjSetLocalTag(obj, partBits, 0, control->tag_origin_offset, control->tag_origin_angles);
}

// The difference brought into [-180, 180).
float AngleCentered(float d)
{
    // Subtracts the nearest whole number of turns: 350 gives 360 * (0.9722 - 1) = -10, and exactly
    // 180 gives -180.
    return 360.0f * (d * (1.0f / 360.0f) - floorf(d * (1.0f / 360.0f) + 0.5f));
}

// q = p x q (Hamilton product, quaternions as x, y, z, w).
void QuatMultiplyInto(const float* p, const float* q, float* out)
{
    // The product turns by q first and then by p. All four parts are computed before any is
    // stored, so out may be the same array as p or q.
    const float w = p[3] * q[3] - (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]);
    const float x = p[3] * q[0] + q[3] * p[0] + (p[1] * q[2] - p[2] * q[1]);
    const float y = p[3] * q[1] + q[3] * p[1] + (p[2] * q[0] - p[0] * q[2]);
    const float z = p[3] * q[2] + q[3] * p[2] + (p[0] * q[1] - p[1] * q[0]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// R(p) t, the rotation built with the weight 2 / |p|^2 (2 and the identity when p is 0).
void RotateByQuat(const float* pIn, const float* t, float* out)
{
    float p[4] = {pIn[0], pIn[1], pIn[2], pIn[3]};
    const float len2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
    // Dividing by the squared length keeps a quaternion that is not of unit length a pure
    // rotation: (0, 0, 2, 0) has len2 4 and s 0.5, so x and y are both scaled by 1 - 0.5 * 4 = -1,
    // a half turn about z.
    float s = 2.0f;
    if (len2 == 0.0f)
        p[3] = 1.0f;
    else
        s = 2.0f / len2;
    const float x = p[0], y = p[1], z = p[2], w = p[3];
    // Row k is where local axis k ends up, so the result is the sum of the rows weighted by t.
    const float row[3][3] = {
        {1.0f - s * (y * y + z * z), s * (x * y + z * w), s * (x * z - y * w)},
        {s * (x * y - z * w), 1.0f - s * (x * x + z * z), s * (y * z + x * w)},
        {s * (x * z + y * w), s * (y * z - x * w), 1.0f - s * (x * x + y * y)},
    };
    for (int i = 0; i < 3; ++i)
        out[i] = t[0] * row[0][i] + t[1] * row[1][i] + t[2] * row[2][i];
}

void ScriptVehicleWheels(const CEntVehicleInfo& vehicle, DObj_s* obj, int* partBits)
{
    static const float zero[3] = {};
    // 16384 units make 90 degrees. Despite its name this value is the spin given to the wheels'
    // children below; the steering comes from steerYaw.
    const float steerPitch = static_cast<float>(vehicle.steerPitch) * SHORT_TO_DEGREES;
    const XModel* baseModel = DObjGetModel(obj, 0);
    for (int i = 0; i < WHEEL_COUNT; ++i)
    {
        const unsigned int bone = vehicle.wheelBoneIndex[i];
        // An index of 254 or more stands for no bone. The second test claims the bone for this
        // pass, and a bone it refuses is left as it is.
        if (bone >= 254 || !DObjSetRotTransIndex(obj, partBits, static_cast<int>(bone)))
            continue;
        const float f = static_cast<float>(vehicle.wheelFraction[i]) * WHEEL_FRACTION_SCALE;
        // vehicle.time acts as the suspension travel here. With a travel of 10, a full fraction
        // gives 40 - 50 = -10 (wheel hanging), 0.8 gives 40 - 40 = 0, and 0.5 gives 40 - max(25,
        // 30) = 10, where the second operand stops the wheel from rising further.
        const float lift = WHEEL_TRACE_ABOVE - std::fmax((WHEEL_TRACE_ABOVE + vehicle.time) * f,
                                                         WHEEL_TRACE_ABOVE - vehicle.time);
        // Placing the base-pose position in the world, moving it along the pose's up axis and bringing it
        // back into the bone's frame leaves only the lift on the bone's own z.
        const float trans[3] = {0.0f, 0.0f, lift};
        // Only the wheels in slots 0 and 1 steer.
        const float steer = i < 2 ? static_cast<float>(vehicle.steerYaw) * SHORT_TO_DEGREES : 0.0f;
        const float angles[3] = {0.0f, steer, 0.0f};
        DObjSetLocalTagInternal(obj, trans, angles, static_cast<int>(bone));
        // Without spin the children need no override, and wheel bones beyond the first model's own
        // bones do not have their children spun.
        if (vehicle.steerPitch == 0 || bone >= baseModel->numBones)
            continue;
        // The wheel's spin turns its children.
        unsigned char children[DOBJ_MAX_BONES];
        const int count = DObjGetChildBones(obj, static_cast<unsigned char>(bone), children, DOBJ_MAX_BONES);
        const float spin[3] = {steerPitch, 0.0f, 0.0f};
        for (int c = 0; c < count; ++c)
            if (DObjSetRotTransIndex(obj, partBits, children[c]))
                DObjSetLocalTagInternal(obj, zero, spin, children[c]);
    }
}

void FerroxVehicleWheels(const CEntVehicleInfo& vehicle, DObj_s* obj, int* partBits)
{
    static const float zero[3] = {};
    if (!DObjGetRotTransArray(obj))
        return;
    // The order matters: entry i takes its height, rotation and yaw from index i of the
    // ferroxWheel arrays.
    const unsigned short wheelTags[WHEEL_COUNT] = {
        scr_const.tag_wheel_front_left, scr_const.tag_wheel_front_right, scr_const.tag_wheel_back_left,
        scr_const.tag_wheel_back_right, scr_const.tag_wheel_middle_left, scr_const.tag_wheel_middle_right,
    };
    for (int i = 0; i < WHEEL_COUNT; ++i)
    {
        // Set again for each wheel, because 254 means no cached bone and makes the lookup search
        // by name instead of starting from the previous wheel's result.
        unsigned char bone = 254;
        if (!DObjGetBoneIndex(obj, wheelTags[i], &bone) || !DObjSetRotTransIndex(obj, partBits, bone))
            continue;
        const float height[3] = {0.0f, 0.0f, vehicle.ferroxWheelHeight[i]};
        DObjSetLocalTagInternal(obj, height, nullptr, bone);
        unsigned char children[4];
        const int count = DObjGetChildBones(obj, bone, children, 4);
        // Spin and steering both go to the children here and the wheel bone gets the height,
        // whereas ScriptVehicleWheels steers the wheel bone itself.
        const float angles[3] = {vehicle.ferroxWheelRotation[i], vehicle.ferroxWheelYaw[i], 0.0f};
        for (int c = 0; c < count; ++c)
            if (DObjSetRotTransIndex(obj, partBits, children[c]))
                DObjSetLocalTagInternal(obj, zero, angles, children[c]);
    }
}
} // namespace

void BG_Player_DoControllers(const clientInfo_t* ci, DObj_s* obj, int* partBits, const unsigned char* bones)
{
    // The caller supplies the bone list, which must hold NUM_ANIM_CONTROLLERS entries in the order
    // of the controller angles.
    ApplyPlayerControllers(&ci->control, bones, obj, partBits);
}

void CG_Player_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    // Without controller data the player's bones stay with the animation, and the root is still
    // placed afterwards by CG_DoBaseOriginController.
    if (pose->player.control)
        ApplyPlayerControllers(pose->player.control, pose->player.tag, obj, partBits);
}

void CG_mg42_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    const CEntTurretInfo& turret = pose->turret;
    float aim[3] = {};
    float barrel[3] = {};
    if (turret.playerUsing)
    {
        if (turret.viewAngles)
        {
            // Tag angles are relative to the turret, so its own angles are taken off. The wrap
            // matters across north: a view yaw of 10 on a turret at 350 gives -340, which becomes
            // 20. In use but without view angles, the aim stays zero.
            aim[0] = AngleCentered(turret.viewAngles[0] - pose->angles[0]);
            aim[1] = AngleCentered(turret.viewAngles[1] - pose->angles[1]);
        }
    }
    else
    {
        // The unmanned turret's pitch is split between two tags: a pitch of 30 with a barrel pitch
        // of 10 turns the aim tags by 20 and the flash tag by 10.
        aim[0] = turret.angles.pitch - turret.angles.barrelPitch;
        aim[1] = turret.angles.yaw;
        barrel[0] = turret.angles.barrelPitch;
    }
    DObjSetControlTagAngles(obj, partBits, turret.tag_aim, aim);
    DObjSetControlTagAngles(obj, partBits, turret.tag_aim_animated, aim);
    DObjSetControlTagAngles(obj, partBits, turret.tag_flash, barrel);
}

void CG_Vehicle_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    static const float zero[3] = {};
    const CEntVehicleInfo& vehicle = pose->vehicle;
    // Only pitch and roll tilt the body; the heading comes from the pose's angles when the root is
    // placed.
    const float body[3] = {static_cast<float>(vehicle.pitch) * SHORT_TO_DEGREES, 0.0f,
                           static_cast<float>(vehicle.roll) * SHORT_TO_DEGREES};
    const float turret[3] = {0.0f, static_cast<float>(vehicle.yaw) * SHORT_TO_DEGREES, 0.0f};
    const float barrel[3] = {static_cast<float>(vehicle.barrelPitch) * SHORT_TO_DEGREES, 0.0f, 0.0f};
    DObjSetLocalTag(obj, partBits, vehicle.tag_body, zero, body);
    DObjSetLocalTag(obj, partBits, vehicle.tag_turret, zero, turret);
    DObjSetLocalTag(obj, partBits, vehicle.tag_barrel, zero, barrel);
    for (int i = 0; i < 4; ++i)
    {
        const float gunnerTurret[3] = {0.0f, static_cast<float>(vehicle.gunnerYaw[i]) * SHORT_TO_DEGREES,
                                       0.0f};
        const float gunnerBarrel[3] = {static_cast<float>(vehicle.gunnerPitch[i]) * SHORT_TO_DEGREES, 0.0f,
                                       0.0f};
        DObjSetLocalTag(obj, partBits, vehicle.tag_gunner_turret[i], zero, gunnerTurret);
        DObjSetLocalTag(obj, partBits, vehicle.tag_gunner_barrel[i], zero, gunnerBarrel);
    }
    // The entity decides which wheel data is used. An object without an entity takes the script
    // wheels.
    const centity_s* cent = PoseEntity(pose, obj);
    if (cent && cent->ferroxVeh)
        FerroxVehicleWheels(vehicle, obj, partBits);
    else
        ScriptVehicleWheels(vehicle, obj, partBits);
}

void CG_Actor_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    const CEntActorInfo& actor = pose->actor;
    // proneType also decides what height_or_yaw means: the head's yaw when it is 0, the root's
    // height otherwise.
    if (actor.proneType == 0)
    {
        const float angles[3] = {actor.pitch, actor.height_or_yaw, actor.roll};
        // All zero: the head is left to the animation.
        if (angles[0] == 0.0f && angles[1] == 0.0f && angles[2] == 0.0f)
            return;
        static const float zero[3] = {};
        DObjSetLocalTag(obj, partBits, actor.headBone, zero, angles);
        return;
    }
    DObjAnimMat* mats = DObjGetRotTransArray(obj);
    // The root is written directly below, so it has to be claimed first; if that is refused, its
    // present matrix must stay.
    if (!mats || !DObjSetRotTransIndex(obj, partBits, 0))
        return;
    // Quaternions take half the angle: a pitch of 90 degrees gives 0.785 radians, so sp and cp are
    // both about 0.707.
    const float hp = actor.pitch * 0.0087266462f; // pi / 360
    const float hr = actor.roll * 0.0087266462f;
    const float sp = sinf(hp), cp = cosf(hp);
    DObjAnimMat* root = &mats[0];
    if (actor.proneType == 2)
    {
        const float sr = sinf(hr), cr = cosf(hr);
        // This is the pitch quaternion times the roll quaternion, so the roll is applied first.
        // With a roll of 0 it equals the other branch, which ignores roll.
        root->quat[0] = sr * cp;
        root->quat[1] = cr * sp;
        root->quat[2] = -sr * sp;
        root->quat[3] = cr * cp;
    }
    else
    {
        root->quat[0] = 0.0f;
        root->quat[1] = sp;
        root->quat[2] = 0.0f;
        root->quat[3] = cp;
    }
    // The height is still relative to the entity; CG_DoBaseOriginController adds the pose's origin
    // and angles.
    const float trans[3] = {0.0f, 0.0f, actor.height_or_yaw};
    DObjSetTrans(root, trans);
}

void CG_Destructible_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    static const float zero[3] = {};
    const DestructiblePose* record = CG_GetDestructiblePose(pose->destructiblePose);
    if (!record)
        return;
    for (const Destructible_BonePose& bonePose : record->bones)
    {
        // The first entry without a bone name ends the list, so used entries must be packed at the
        // front.
        if (!bonePose.boneid)
            break;
        unsigned char bone = 254;
        // This runs after the entity type's controllers, so a bone they have already claimed keeps
        // their angles.
        if (!DObjGetBoneIndex(obj, bonePose.boneid, &bone) || !DObjSetRotTransIndex(obj, partBits, bone))
            continue;
        float angles[3];
        for (int i = 0; i < 3; ++i)
            angles[i] = bonePose.angles_original[i] + bonePose.angles_offset[i];
        DObjSetLocalTagInternal(obj, zero, angles, bone);
    }
}

void CG_DoBaseOriginController(const cpose_t* pose, DObj_s* obj, const int* setPartBits)
{
    const int rootCount = DObjGetRootBoneCount(obj);
    // Stays true for an object without root bones, which then returns below.
    bool allSet = true;
    for (int b = 0; b < rootCount; ++b)
        allSet = allSet && InPartBits(setPartBits, b);
    DObjAnimMat* mats = DObjGetRotTransArray(obj);
    if (allSet || !mats)
        return;
    float p[4];
    AnglesToQuat(pose->angles, p);
    const float* viewOffset = cgArray[pose->localClientNum].refdef.viewOffset;
    for (int b = 0; b < rootCount; ++b)
    {
        // A bone set by an earlier pass this frame is already in skeleton space; composing it
        // again would apply the pose and the view offset twice.
        if (InPartBits(setPartBits, b))
            continue;
        // A private mask holding just this bone means the claim below fails only for a bone
        // already set, not for one the caller did not request. Unset roots are therefore placed
        // whatever was asked for.
        int partBits[4] = {};
        AddPartBit(partBits, b);
        DObjAnimMat* mat = &mats[b];
        float trans[3];
        if (DObjSetRotTransIndex(obj, partBits, b))
        {
            for (int i = 0; i < 4; ++i)
                mat->quat[i] = p[i];
            for (int i = 0; i < 3; ++i)
                trans[i] = pose->origin[i];
        }
        else
        {
            // A controller of this pass placed the bone relative to the entity: compose with the pose.
            const float q[4] = {mat->quat[0], mat->quat[1], mat->quat[2], mat->quat[3]};
            // For a pose at (100, 0, 0) with yaw 90, a bone offset of (10, 0, 0) turns to (0, 10,
            // 0) and lands at (100, 10, 0); a view offset of (90, 0, 0) then leaves (10, 10, 0).
            QuatMultiplyInto(p, q, mat->quat);
            RotateByQuat(p, mat->trans, trans);
            for (int i = 0; i < 3; ++i)
                trans[i] += pose->origin[i];
        }
        // The functions that return world positions add the same offset back, so both sides must
        // use the same client's refdef.
        for (int i = 0; i < 3; ++i)
            trans[i] -= viewOffset[i];
        DObjSetTrans(mat, trans);
    }
}

void CG_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    int setPartBits[4];
    // Taken before any controller runs, because afterwards a bone set in this pass could not be
    // told from one set earlier in the frame, and the root placement treats the two differently.
    DObjGetSetBones(obj, setPartBits);
    switch (pose->eType)
    {
    case ET_PLAYER:
        CG_Player_DoControllers(pose, obj, partBits);
        break;
    case ET_MG42:
        CG_mg42_DoControllers(pose, obj, partBits);
        break;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        CG_Vehicle_DoControllers(pose, obj, partBits);
        break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        CG_Actor_DoControllers(pose, obj, partBits);
        break;
    default:
        break;
    }
    // Comes after the type's controllers, which have first claim on a bone, and before the root
    // placement, which must see every entity-relative root.
    if (pose->destructiblePose)
        CG_Destructible_DoControllers(pose, obj, partBits);
    CG_DoBaseOriginController(pose, obj, setPartBits);
    if (pose->isRagdoll && pose->ragdollHandle > 0)
        Ragdoll_DoControllers(pose, obj, partBits);
    if (pose->eType == ET_EVENTS)
        return;
    const centity_s* cent = PoseEntity(pose, obj);
    if (!cent || !cent->destructible || !Destructible_XDollActive(cent->destructible))
        return;
    const int pieces = Destructible_GetPieceCount(cent->destructible);
    for (int i = 0; i < pieces; ++i)
        if (const int handle = Destructible_GetXDollHandle(cent->destructible, i))
            XDoll_DoControllers(handle, partBits, pose->localClientNum);
}

DObjAnimMat* CG_DObjCalcPose(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    DObjAnimMat* mats = nullptr;
    // A true result skips the computation, and mats is returned as the call left it.
    if (!CL_DObjCreateSkelForBones(obj, partBits, &mats))
    {
        // A bone's model-space matrix builds on its parent's, so the ancestors are added before
        // the controllers run. The caller's partBits is changed in place.
        DObjCompleteHierarchyBits(obj, partBits);
        CG_DoControllers(pose, obj, partBits);
        DObjCalcSkel(obj, partBits);
    }
    return mats;
}

void CG_UsedDObjCalcPose(cpose_t* pose)
{
    // Raises the mark only from 0, so that a model already culled in at 2 is not lowered to 1.
    if (pose->cullIn == 0)
        pose->cullIn = 1;
}

void CG_CullIn(cpose_t* pose)
{
    // Overwrites either earlier mark, so the order of the two calls does not matter: the result is
    // 2.
    pose->cullIn = 2;
}
