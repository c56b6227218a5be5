// The IK bone matrices: model matrices with a per-pass cache, commits of new poses, bone edits, blends,
// the small matrix utilities and the two-bone arm solve.
#pragma once

#include "ik/ik.h"

void ikCalcBoneModelMatrix(IKState* state, int boneNum, IKMat* inMatArray, float (*out)[4]);
void ikCommitBoneMatrix(IKState* state, IKBoneNames bone, const float (*newModel)[4],
                        const float (*parentModel)[4]);
void ikRotateBone(IKState* state, IKBoneNames boneName, const float* rot, bool local);
void ikTranslateBone(IKState* state, IKBoneNames boneName, const float* trans, bool local);
void ikLerpAngles(const float* from, const float* to, float lerp, float* out);
void ikMatrixLerp44(const float (*from)[4], const float (*to)[4], float lerp, float (*res)[4], bool bAngular);

void ikMatrixIdentity33(float (*out)[3]);
void ikMatrixSet44(float (*out)[4], const float* trans, const float (*axis)[3], float scale);
void ikMat44Set(float (*out)[4], const float* r0, const float* r1, const float* r2, const float* r3);
void ikMatrixInverse34(const float (*in)[4], float (*out)[4]);
void ikQuatTransToMatrix44(const float* quat, const float* trans, float (*out)[4]);
void ikMatrix44ToQuatTrans(const float (*in)[4], float* quat, float* trans);
void IK_FlipHack(float (*mat)[4]);
// out = a x b (out may alias neither).
void ikMatrixMultiply44(const float (*a)[4], const float (*b)[4], float (*out)[4]);

void ikSolve2D(const float* base, const float* target, float UpperIKc, float LowerIKc, float UpperIKInvc,
               float LowerIKInvc, float* dir, float& SinUpper, float& CosUpper, float& SinLower,
               float& CosLower);
void ikMap2DTo3D(float UpperLimbLength, float SinUpper, float CosUpper, float SinLower, float CosLower,
                 const float* ModelBaseJoint, const float* targetDir, const float* bendRef, float sinTwist,
                 float cosTwist, float (*UpperLocalToModel)[4], float (*LowerLocalToModel)[4]);
// Returns false when the solve gave non-finite values (a target at the shoulder); the outputs then
// hold them and must not be committed.
bool ikSolveArmJoint(IKState* state, const IKJointBones* joint, const IKJointVars* vars, float* handPos,
                     float (*upperOut)[4], float (*lowerOut)[4], bool flipHack);
