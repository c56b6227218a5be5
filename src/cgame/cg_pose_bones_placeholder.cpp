// A bone's world matrix with the least behaviour until poses are built: the bone sits where its base pose
// puts it relative to the pose's origin and angles.
#include "cgame/cg_pose_bones.h"

#include "anim/dobj.h"
#include "cgame/cg_local.h"
#include "core/q_angles.h"

bool CG_DObjGetWorldBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex, float (*axis)[3],
                               float* origin)
{
    if (!obj || boneIndex < 0 || boneIndex >= 254)
        return false;
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, static_cast<unsigned char>(boneIndex), &mat);
    float boneAxis[3][3];
    float placeAxis[3][3];
    QuatToAxis(mat.quat, boneAxis);
    AnglesToAxis(pose->angles, placeAxis);
    for (int i = 0; i < 3; ++i)
    {
        origin[i] = pose->origin[i] + mat.trans[0] * placeAxis[0][i] + mat.trans[1] * placeAxis[1][i] +
                    mat.trans[2] * placeAxis[2][i];
        for (int j = 0; j < 3; ++j)
            axis[i][j] = boneAxis[i][0] * placeAxis[0][j] + boneAxis[i][1] * placeAxis[1][j] +
                         boneAxis[i][2] * placeAxis[2][j];
    }
    return true;
}
