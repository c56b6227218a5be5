// The layer stage of an IK pass: the hand targets are taken from the animated pose, the layers move
// them, the left arm is solved onto its target and the right forearm and hand follow theirs.
#include "ik/ik.h"
#include "ik/ik_import.h"
#include "ik/ik_math.h"

#include "core/dvar.h"
#include "core/q_math.h"

#include <cmath>
#include <cstring>

void IK_ProcessLayers(IKState* ikState)
{
    static const float elbowLerp = 0.75f;

    if (!ikState->bJointVarsValid)
        return;
    IKMat* post = ikState->matArrayPostIK;
    ikCalcBoneModelMatrix(ikState, IKBONE_LHAND, post, ikState->handMats[0]);
    ikCalcBoneModelMatrix(ikState, IKBONE_RHAND, post, ikState->handMats[1]);
    float inv[4][4];
    MatrixInverse44(ikState->handMats[1], inv);
    ikMatrixMultiply44(ikState->handMats[0], inv, ikState->leftHandFromRightHandMat);

    float rShoulder[4][4], rElbow[4][4], elbowFromHand[4][4], rHandStart[4][4];
    ikCalcBoneModelMatrix(ikState, IKBONE_RUPPERARM, post, rShoulder);
    ikCalcBoneModelMatrix(ikState, IKBONE_RFOREARM, post, rElbow);
    ikMatrixMultiply44(rElbow, inv, elbowFromHand);
    std::memcpy(rHandStart, ikState->handMats[1], sizeof(rHandStart));

    IK_Layer_HandTest(ikState);
    bool wii = wiiIkEnabled && wiiIkEnabled->current.enabled;
    if (wii)
        IK_Layer_Wii_Hands(ikState);
    if (!ikState->bHasActiveLayers)
        return;
    if (wii)
        IK_Layer_ApplyHandIK(ikState, &ikSystem.joints[0], &ikState->jointVars[0], ikState->handMats[0]);

    float blend[4][4], newElbow[4][4];
    ikMatrixLerp44(rHandStart, ikState->handMats[1], elbowLerp, blend, true);
    for (int c = 0; c < 3; ++c)
        blend[3][c] = ikState->handMats[1][3][c];
    ikMatrixMultiply44(elbowFromHand, blend, newElbow);
    ikCommitBoneMatrix(ikState, IKBONE_RFOREARM, newElbow, rShoulder);
    ikCommitBoneMatrix(ikState, IKBONE_RHAND, ikState->handMats[1], newElbow);
}

void IK_Layer_HandTest(IKState* ikState)
{
    static const float offset[3] = {2.0f, 0.0f, 3.0f};

    float w = ikState->lerpInfo[IKLAYER_HAND_TEST].lerp;
    if (w <= 0.0f)
        return;
    ikState->lastFrameMS[IKLAYER_HAND_TEST] = ikState->timeMS;
    float s = (float)ikState->timeMS / 500.0f;
    float k = 1.0f + std::sin(s);
    static const IKBoneNames hands[2] = {IKBONE_LHAND, IKBONE_RHAND};
    for (int hand = 0; hand < 2; ++hand)
        if (IK_IsCalcBone(ikState, hands[hand]))
            for (int c = 0; c < 3; ++c)
                ikState->handMats[hand][3][c] += w * offset[c] * k;
}

// A target at the shoulder gives no finite arm: that arm keeps its animated pose for the pass.
void IK_Layer_ApplyHandIK(IKState* ikState, const IKJointBones* jointBones, const IKJointVars* jointVars,
                          float (*childMat)[4])
{
    if (!ikState->bJointVarsValid || !IK_IsCalcBone(ikState, jointBones->childBone))
        return;
    float upper[4][4], lower[4][4], base[4][4];
    if (!ikSolveArmJoint(ikState, jointBones, jointVars, childMat[3], upper, lower, false))
        return;
    ikCalcBoneModelMatrix(ikState, jointBones->baseBone, ikState->matArrayPostIK, base);
    ikCommitBoneMatrix(ikState, jointBones->parentBone, upper, base);
    ikCommitBoneMatrix(ikState, jointBones->jointBone, lower, upper);
    ikCommitBoneMatrix(ikState, jointBones->childBone, childMat, lower);
}
