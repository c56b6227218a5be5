// Bone and tag matrices of client entities: each bone computed at most once a frame with the entity's
// controllers, and brought from the skeleton space (the world less the view offset) back to the world.
#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_view.h"
#include "client/cl_pose.h"
#include "core/q_angles.h"

namespace
{
// The axis of a bone quaternion whose translation weight takes the place of the factor 2.
void BoneAxis(const DObjAnimMat* mat, float (*axis)[3])
{
    Q_QuatToAxisScaled(mat->quat, mat->transWeight, axis);
}

void WorldOrigin(const cpose_t* pose, const DObjAnimMat* mat, float* origin)
{
    const float* viewOffset = cgArray[pose->localClientNum].refdef.viewOffset;
    for (int i = 0; i < 3; ++i)
        origin[i] = mat->trans[i] + viewOffset[i];
}

DObjAnimMat* TagMatrix(const cpose_t* pose, DObj_s* obj, unsigned int tagName)
{
    unsigned char bone = 254; // no cached bone: search by name
    if (!DObjGetBoneIndex(obj, tagName, &bone))
        return nullptr;
    return CG_DObjGetLocalBoneMatrix(pose, obj, bone);
}
} // namespace

void CG_DObjCalcBone(const cpose_t* pose, DObj_s* obj, int boneIndex)
{
    if (CL_DObjCreateSkelForBone(obj, boneIndex))
        return;
    int partBits[4];
    DObjGetHierarchyBits(obj, boneIndex, partBits);
    CG_DoControllers(pose, obj, partBits);
    DObjCalcSkel(obj, partBits);
}

DObjAnimMat* CG_DObjGetLocalBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex)
{
    CG_DObjCalcBone(pose, obj, boneIndex);
    DObjAnimMat* mats = DObjGetRotTransArray(obj);
    return mats ? &mats[boneIndex] : nullptr;
}

DObjAnimMat* CG_DObjGetLocalTagMatrix(const cpose_t* pose, DObj_s* obj, unsigned int tagName)
{
    return TagMatrix(pose, obj, tagName);
}

int CG_DObjGetWorldBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex, float (*axis)[3],
                              float* origin)
{
    const DObjAnimMat* mat = CG_DObjGetLocalBoneMatrix(pose, obj, boneIndex);
    if (!mat)
        return 0;
    BoneAxis(mat, axis);
    WorldOrigin(pose, mat, origin);
    return 1;
}

bool CG_DObjGetWorldTagMatrix(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float (*axis)[3],
                              float* origin)
{
    const DObjAnimMat* mat = TagMatrix(pose, obj, tagName);
    if (!mat)
        return false;
    BoneAxis(mat, axis);
    WorldOrigin(pose, mat, origin);
    return true;
}

bool CG_DObjGetWorldTagPos(const cpose_t* pose, DObj_s* obj, unsigned int tagName, float* pos)
{
    const DObjAnimMat* mat = TagMatrix(pose, obj, tagName);
    if (!mat)
        return false;
    WorldOrigin(pose, mat, pos);
    return true;
}

void CG_LocalToWorldOriginAndAngles(const float (*matrix)[3], const float* localOrigin,
                                    const float* localRotation, float* outOrigin, float* outAngles)
{
    MatrixTransformVector43(localOrigin, matrix, outOrigin);
    float localAxis[3][3];
    YawToAxis(RotationToYaw(localRotation), localAxis);
    float axis[3][3];
    MatrixMultiply(localAxis, matrix, axis);
    AxisToAngles(axis, outAngles);
}
