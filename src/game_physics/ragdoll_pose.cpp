// The ragdoll bone controller, which writes a simulated body's snapshot into the animated skeleton in
// place of the animation, and the bone reads through which the ragdoll code sees the skeleton and its
// base pose.
#include "game_physics/ragdoll_pose.h"

#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pose.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game_physics/phys_pose.h"
#include "game_physics/ragdoll.h"
#include "game_physics/ragdoll_quat.h"
#include "render/r_pose.h"

const float* Ragdoll_ViewOffset()
{
    return cgArray[R_GetLocalClientNum()].refdef.viewOffset;
}

namespace
{
bool Ragdoll_BodyShowsPhysics(const RagdollBody* body)
{
    return body->state == BS_TUNNEL_TEST || body->state == BS_RUNNING || body->state == BS_IDLE;
}

// A snapshot quaternion of zero length stands for no rotation; any other length is carried by the
// weight, so the skeleton's matrix expansion needs no normalised quaternion.
void Ragdoll_WriteSkelBone(DObjAnimMat* mat, const BoneOrientation* snapshot, const float* viewOffset)
{
    for (int i = 0; i < 4; ++i)
        mat->quat[i] = snapshot->orientation[i];
    for (int i = 0; i < 3; ++i)
        mat->trans[i] = snapshot->origin[i] - viewOffset[i];
    const float lengthSq = mat->quat[0] * mat->quat[0] + mat->quat[1] * mat->quat[1] +
                           mat->quat[2] * mat->quat[2] + mat->quat[3] * mat->quat[3];
    if (lengthSq == 0.0f)
    {
        mat->quat[3] = 1.0f;
        mat->transWeight = 2.0f;
        return;
    }
    mat->transWeight = 2.0f / lengthSq;
}

} // namespace

// The claim refuses indices outside the object's bones, so a bone the skeleton lacks (0xFF) stays as the
// animation left it.
void Ragdoll_SetSkelBone(DObj_s* obj, int* partBits, DObjAnimMat* mats, int boneIndex,
                         const BoneOrientation* snapshot, const float* viewOffset)
{
    if (!DObjSetSkelRotTransIndex(obj, partBits, boneIndex))
        return;
    Ragdoll_WriteSkelBone(&mats[boneIndex], snapshot, viewOffset);
}

void Ragdoll_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits)
{
    // 0 is no ragdoll; a handle past the pool names no body either, rather than memory beyond it.
    if (!pose->isRagdoll || pose->ragdollHandle < 1 || pose->ragdollHandle > RAGDOLL_MAX_BODIES)
        return;
    RagdollBody* body = Ragdoll_HandleBody(pose->ragdollHandle);
    if (!Ragdoll_BodyShowsPhysics(body))
        return;
    DObjAnimMat* mats = DObjGetRotTransArray(obj);
    if (!mats)
        return;
    const BoneOrientation* snapshot = Ragdoll_BodyBoneOrientations(body);
    const float* viewOffset = Ragdoll_ViewOffset();
    for (int i = 0; i < body->numBones; ++i)
        Ragdoll_SetSkelBone(obj, partBits, mats, body->bones[i].animBones[0], &snapshot[i], viewOffset);
    for (int j = 0; j < body->numLerpBones; ++j)
        Ragdoll_SetSkelBone(obj, partBits, mats, body->lerpBones[j].animBone, &snapshot[body->numBones + j],
                            viewOffset);
}

DObjAnimMat* Ragdoll_GetDObjLocalBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex)
{
    if (boneIndex < 0 || boneIndex >= DObjNumBones(obj))
        return nullptr;
    CG_DObjCalcBone(pose, obj, boneIndex);
    DObjAnimMat* mats = DObjGetRotTransArray(obj);
    return mats ? &mats[boneIndex] : nullptr;
}

bool Ragdoll_GetDObjWorldBoneOriginQuat(int, const cpose_t* pose, DObj_s* obj, int boneIndex, float* origin,
                                        float* quat)
{
    const DObjAnimMat* mat = Ragdoll_GetDObjLocalBoneMatrix(pose, obj, boneIndex);
    if (!mat)
        return false;
    for (int i = 0; i < 4; ++i)
        quat[i] = mat->quat[i];
    const float* viewOffset = Ragdoll_ViewOffset();
    for (int i = 0; i < 3; ++i)
        origin[i] = mat->trans[i] + viewOffset[i];
    return true;
}

void Ragdoll_GetDObjBaseBoneMatrix(const DObj_s* obj, int boneIndex, DObjAnimMat* mat)
{
    DObjGetBasePoseMatrix(obj, static_cast<unsigned char>(boneIndex), mat);
}

bool Ragdoll_GetDObjBaseBoneOrigin(const DObj_s* obj, const float* offset, const float (*axis)[3],
                                   int boneIndex, float* origin)
{
    DObjAnimMat base;
    Ragdoll_GetDObjBaseBoneMatrix(obj, boneIndex, &base);
    float turned[3];
    Vec3Rotate(base.trans, axis, turned);
    for (int i = 0; i < 3; ++i)
        origin[i] = offset[i] + turned[i];
    return true;
}

bool Ragdoll_GetDObjBaseBoneOriginQuat(const DObj_s* obj, const float* offset, const float (*axis)[3],
                                       int boneIndex, float* origin, float* quat)
{
    DObjAnimMat base;
    Ragdoll_GetDObjBaseBoneMatrix(obj, boneIndex, &base);
    float turned[3];
    Vec3Rotate(base.trans, axis, turned);
    for (int i = 0; i < 3; ++i)
        origin[i] = offset[i] + turned[i];
    float placement[4];
    Ragdoll_Mat33ToQuat(axis, placement);
    Ragdoll_QuatMul(placement, base.quat, quat);
    return true;
}

void Ragdoll_PoseInvAxis(const cpose_t* pose, float (*invAxis)[3])
{
    float axis[3][3];
    AnglesToAxis(pose->angles, axis);
    AxisTranspose(axis, invAxis);
}
