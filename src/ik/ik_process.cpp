// One IK pass: the IK bones are read out of the skeleton (relative to their IK parents), the layers
// edit them, each edit becomes a correction transform, and the corrections are written back, either
// into the parent-relative values before the skeleton combines them or into its model-space bones.
#include "ik/ik.h"
#include "ik/ik_import.h"
#include "ik/ik_math.h"

#include "anim/dobj.h"
#include "core/q_angles.h"
#include "core/q_math.h"

#include <cmath>
#include <cstring>

namespace
{
const DObj_s* Obj(const IKState* state)
{
    return (const DObj_s*)state->model;
}

bool HasBit(const int* bits, int b)
{
    return (bits[b >> 5] & (int)(0x80000000u >> (b & 31))) != 0;
}

void RefreshWeight(DObjAnimMat* m)
{
    float sq =
        m->quat[0] * m->quat[0] + m->quat[1] * m->quat[1] + m->quat[2] * m->quat[2] + m->quat[3] * m->quat[3];
    if (sq == 0.0f)
    {
        m->quat[3] = 1.0f;
        m->transWeight = 2.0f;
    }
    else
        m->transWeight = 2.0f / sq;
}

// p . q with (x, y, z, w) components.
void QuatMul(const float* p, const float* q, float* out)
{
    float r[4];
    r[0] = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
    r[1] = p[3] * q[1] + p[1] * q[3] + p[2] * q[0] - p[0] * q[2];
    r[2] = p[3] * q[2] + p[2] * q[3] + p[0] * q[1] - p[1] * q[0];
    r[3] = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
    std::memcpy(out, r, sizeof(r));
}

void MatOfBone(const DObjAnimMat* m, float (*out)[4])
{
    ikQuatTransToMatrix44(m->quat, m->trans, out);
}

void Axes33(const float (*m)[4], float (*axis)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axis[i][j] = m[i][j];
}

float Length(const float* a, const float* b)
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    float sq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return sq == 0.0f ? 0.0f : std::sqrt(sq);
}
} // namespace

void IK_Process(IKState* state, bool isLocalBones)
{
    IKMat pre[IKBONE_COUNT], post[IKBONE_COUNT], xforms[IKBONE_COUNT], cache[IKBONE_COUNT],
        cachePre[IKBONE_COUNT];
    state->matArrayPreIK = pre;
    state->matArrayPostIK = post;
    state->matArrayXforms = xforms;
    state->matArrayCache = cache;
    state->matArrayCachePre = cachePre;
    std::memset(cache, 0, sizeof(cache));
    std::memset(cachePre, 0, sizeof(cachePre));
    state->cacheActive = 0;
    state->bHasActiveLayers = true;
    if (IK_HasAnimatedBones(state))
    {
        state->modifiedIKBones = 0;
        IK_GeneratePreIKMatrices(state, isLocalBones);
        std::memcpy(post, pre, sizeof(post));
        if (!state->bJointVarsValid)
            IK_GetJointVars(state);
        IK_ProcessLayers(state);
        if (state->bHasActiveLayers)
            IK_GenerateIKXformMatrices(state, isLocalBones);
        IKImport_ApplyIKToSkeleton(state, isLocalBones);
    }
    state->matArrayPreIK = nullptr;
    state->matArrayPostIK = nullptr;
    state->matArrayXforms = nullptr;
    state->matArrayCache = nullptr;
    state->matArrayCachePre = nullptr;
}

bool IK_HasAnimatedBones(IKState* state)
{
    for (int bone = IKBONE_TORSO; bone < IKBONE_COUNT; ++bone)
        if (IK_IsCalcBone(state, bone))
            return true;
    return false;
}

void IK_GetJointVars(IKState* state)
{
    for (int j = 0; j < 2; ++j)
    {
        IKJointVars* vars = &state->jointVars[j];
        if (vars->bValid)
            continue;
        const IKJointBones* joint = &ikSystem.joints[j];
        float child[4][4], mid[4][4], parent[4][4];
        ikCalcBoneModelMatrix(state, joint->childBone, state->matArrayPostIK, child);
        ikCalcBoneModelMatrix(state, joint->jointBone, state->matArrayPostIK, mid);
        ikCalcBoneModelMatrix(state, joint->parentBone, state->matArrayPostIK, parent);
        float u = Length(mid[3], parent[3]);
        float l = Length(child[3], mid[3]);
        vars->LowerLength = l;
        vars->UpperLength = u;
        vars->UpperIKc = 1.0f / (2.0f * u);
        vars->UpperIKInvc = (u * u - l * l) / (2.0f * u);
        vars->LowerIKc = 1.0f / (2.0f * l);
        vars->LowerIKInvc = (l * l - u * u) / (2.0f * l);
        vars->bValid = true;
    }
    state->bJointVarsValid = 1;
}

void IK_GeneratePreIKMatrices(IKState* state, bool isLocalBones)
{
    IKImport_GetBoneMatrixArray(state, isLocalBones);
    if (isLocalBones)
        return;
    IKMat* pre = state->matArrayPreIK;
    IKMat inv[IKBONE_COUNT];
    for (int i = 0; i < IKBONE_COUNT; ++i)
        MatrixInverse44(pre[i], inv[i]);
    for (int i = 0; i < IKBONE_COUNT; ++i)
    {
        int parent = IKBoneParents[i];
        if (parent == IKBONE_NONE)
            continue;
        float local[4][4];
        ikMatrixMultiply44(pre[i], inv[parent], local);
        std::memcpy(pre[i], local, sizeof(local));
    }
}

void IKImport_GetBoneMatrixArray(IKState* state, bool isLocalBones)
{
    const DObj_s* obj = Obj(state);
    DObjAnimMat* mats = obj->skel.mat;
    IKMat* pre = state->matArrayPreIK;
    std::memcpy(state->rootOffset, mats[0].trans, sizeof(state->rootOffset));
    std::memcpy(state->rootQuat, mats[0].quat, sizeof(state->rootQuat));
    if (!isLocalBones)
    {
        bool haveRoot = state->rootOffset[0] != 0.0f || state->rootOffset[1] != 0.0f ||
                        state->rootOffset[2] != 0.0f || state->rootQuat[0] != 0.0f ||
                        state->rootQuat[1] != 0.0f || state->rootQuat[2] != 0.0f ||
                        state->rootQuat[3] != 0.0f;
        float root[4][4], invRoot[4][4];
        if (haveRoot)
        {
            ikQuatTransToMatrix44(state->rootQuat, state->rootOffset, root);
            MatrixInverse44(root, invRoot);
        }
        for (int i = 0; i < IKBONE_COUNT; ++i)
        {
            float m[4][4];
            MatOfBone(&mats[state->ikBoneToObjBone[i]], m);
            if (haveRoot)
                ikMatrixMultiply44(m, invRoot, pre[i]);
            else
                std::memcpy(pre[i], m, sizeof(m));
        }
        return;
    }
    // The root rests while the pass runs; the hand-off puts it back.
    mats[0].trans[0] = mats[0].trans[1] = mats[0].trans[2] = 0.0f;
    mats[0].quat[0] = mats[0].quat[1] = mats[0].quat[2] = 0.0f;
    mats[0].quat[3] = 1.0f;
    const XModel* model = obj->models[0];
    for (int b = 0; b < model->numBones; ++b)
        if (HasBit(obj->skel.partBits.anim, b))
            RefreshWeight(&mats[b]);
    for (int i = 0; i < IKBONE_COUNT; ++i)
    {
        int b = state->ikBoneToObjBone[i];
        DObjAnimMat m = mats[b];
        IKImport_AccumulateParentObjBones(state, model->parentList, model->numRootBones, model->trans, b,
                                          mats, &m);
        ikQuatTransToMatrix44(m.quat, m.trans, pre[i]);
    }
}

void IKImport_AccumulateParentObjBones(IKState* state, const unsigned char* parentList, int numRootBones,
                                       const float* trans, int objBoneIndex, DObjAnimMat* matArray,
                                       DObjAnimMat* outMat)
{
    int b = objBoneIndex;
    while (b >= numRootBones)
    {
        int k = b - numRootBones;
        int parent = b - parentList[k];
        if (parent < 0 || parent >= b)
            return;
        if (state->objBoneToIKBone[parent])
        {
            RefreshWeight(outMat);
            for (int c = 0; c < 3; ++c)
                outMat->trans[c] += trans[3 * k + c];
            return;
        }
        const DObjAnimMat* p = &matArray[parent];
        QuatMul(p->quat, outMat->quat, outMat->quat);
        RefreshWeight(outMat);
        for (int c = 0; c < 3; ++c)
            outMat->trans[c] += trans[3 * k + c];
        // The parent's rotation rows, with its stored weight as the factor.
        float x = p->quat[0], y = p->quat[1], z = p->quat[2], w = p->quat[3], s = p->transWeight;
        const float r[3][3] = {
            {1.0f - s * (y * y + z * z), s * (x * y + z * w), s * (x * z - y * w)},
            {s * (x * y - z * w), 1.0f - s * (x * x + z * z), s * (y * z + x * w)},
            {s * (x * z + y * w), s * (y * z - x * w), 1.0f - s * (x * x + y * y)},
        };
        float t[3];
        for (int c = 0; c < 3; ++c)
            t[c] = p->trans[c] + outMat->trans[0] * r[0][c] + outMat->trans[1] * r[1][c] +
                   outMat->trans[2] * r[2][c];
        std::memcpy(outMat->trans, t, sizeof(t));
        b = parent;
    }
}

void IK_GenerateIKXformMatrices(IKState* state, bool isLocalBones)
{
    IKMat* pre = state->matArrayPreIK;
    IKMat* post = state->matArrayPostIK;
    IKMat* xf = state->matArrayXforms;
    for (int i = 0; i < IKBONE_COUNT; ++i)
    {
        if (!isLocalBones)
        {
            float preModel[4][4], postModel[4][4], inv[4][4];
            ikCalcBoneModelMatrix(state, i, pre, preModel);
            ikCalcBoneModelMatrix(state, i, post, postModel);
            MatrixInverse44(preModel, inv);
            ikMatrixMultiply44(postModel, inv, xf[i]);
            continue;
        }
        float a[4][4];
        ikMatrixInverse34(pre[i], a);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                xf[i][r][c] = post[i][r][0] * a[0][c] + post[i][r][1] * a[1][c] + post[i][r][2] * a[2][c];
            xf[i][r][3] = 0.0f;
            xf[i][3][r] = post[i][3][r] - pre[i][3][r];
        }
        xf[i][3][3] = 1.0f;
    }
}

int IKImport_FindIKBoneOrParentForObjBoneIndex(const IKState* state, int objBoneIndex,
                                               const unsigned char* parentList, int numRootBones)
{
    int b = objBoneIndex;
    if (b < numRootBones)
        return -1;
    if (state->objBoneToIKBone[b])
        return state->objBoneToIKBone[b] - 1;
    for (;;)
    {
        int parent = b - parentList[b - numRootBones];
        if (parent < 0 || parent >= b)
            return -1;
        if (state->objBoneToIKBone[parent])
            return state->objBoneToIKBone[parent] - 1;
        if (parent < numRootBones)
            return -1;
        b = parent;
    }
}

void IKImport_ApplyIKToSkeleton(IKState* state, bool isLocalBones)
{
    const DObj_s* obj = Obj(state);
    DObjAnimMat* mats = obj->skel.mat;
    IKMat* xf = state->matArrayXforms;
    const XModel* model = obj->models[0];
    if (!isLocalBones)
    {
        if (!state->bHasActiveLayers)
            return;
        for (int b = model->numRootBones; b < model->numBones; ++b)
        {
            if (!HasBit(obj->skel.partBits.anim, b))
                continue;
            int ik =
                IKImport_FindIKBoneOrParentForObjBoneIndex(state, b, model->parentList, model->numRootBones);
            if (ik < 0)
                continue;
            float bm[4][4], k[4][4], invK[4][4], t0[4][4], t1[4][4], n[4][4];
            MatOfBone(&mats[b], bm);
            MatOfBone(&mats[state->ikBoneToObjBone[ik]], k);
            MatrixInverse44(k, invK);
            ikMatrixMultiply44(bm, invK, t0);
            ikMatrixMultiply44(t0, xf[ik], t1);
            ikMatrixMultiply44(t1, k, n);
            float axis[3][3];
            Axes33(n, axis);
            AxisToQuat(axis, mats[b].quat);
            for (int c = 0; c < 3; ++c)
                mats[b].trans[c] = n[3][c];
            RefreshWeight(&mats[b]);
        }
        return;
    }
    if (state->bHasActiveLayers)
    {
        for (int i = 0; i < IKBONE_COUNT; ++i)
        {
            if (!(state->modifiedIKBones & (1 << i)))
                continue;
            DObjAnimMat* m = &mats[state->ikBoneToObjBone[i]];
            if (i > 0)
            {
                float axis[3][3], q[4];
                Axes33(xf[i], axis);
                AxisToQuat(axis, q);
                QuatMul(m->quat, q, m->quat);
                RefreshWeight(m);
            }
            for (int c = 0; c < 3; ++c)
                m->trans[c] += xf[i][3][c];
        }
    }
    float current[4][4], root[4][4], restored[4][4];
    MatOfBone(&mats[0], current);
    ikQuatTransToMatrix44(state->rootQuat, state->rootOffset, root);
    ikMatrixMultiply44(current, root, restored);
    ikMatrix44ToQuatTrans(restored, mats[0].quat, mats[0].trans);
}
