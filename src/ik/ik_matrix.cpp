// IK bone matrices: model matrices with a per-pass cache, commits of new poses, bone edits, angle and
// matrix blends, and the small matrix utilities of the IK code.
#include "ik/ik_math.h"

#include "core/q_angles.h"
#include "core/q_math.h"

#include <cmath>
#include <cstring>

namespace
{
IKMat* CacheFor(IKState* state, IKMat* inMatArray)
{
    if (inMatArray == state->matArrayPostIK)
        return state->matArrayCache;
    if (inMatArray == state->matArrayPreIK)
        return state->matArrayCachePre;
    return nullptr;
}

void ClearPostCache(IKState* state)
{
    if (!state->cacheActive)
        return;
    std::memset(state->matArrayCache, 0, sizeof(IKMat) * IKBONE_COUNT);
    state->cacheActive = 0;
}

void CopyMat(const float (*in)[4], float (*out)[4])
{
    std::memcpy(out, in, sizeof(IKMat));
}

// Rows 0-2 of m become themselves times the 3x3 axes; the translation row is kept.
void TurnAxes(float (*m)[4], const float (*axis)[3])
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i][0] * axis[0][j] + m[i][1] * axis[1][j] + m[i][2] * axis[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
}

void Axes33(const float (*m)[4], float (*axis)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axis[i][j] = m[i][j];
}

// The edits of a bone are the same for a turn and a move except for what they do to a matrix.
template <typename Edit> void ikEditBone(IKState* state, IKBoneNames bone, bool local, Edit edit)
{
    if (!IK_IsCalcBone(state, bone))
        return;
    float(*target)[4] = bone == IKBONE_LHAND   ? state->handMats[0]
                        : bone == IKBONE_RHAND ? state->handMats[1]
                                               : state->matArrayPostIK[bone];
    if (local)
        edit(target);
    else
    {
        float w[4][4], p[4][4], inv[4][4];
        ikCalcBoneModelMatrix(state, bone, state->matArrayPostIK, w);
        edit(w);
        int parent = IKBoneParents[bone];
        if (parent == IKBONE_NONE)
            CopyMat(w, target);
        else
        {
            ikCalcBoneModelMatrix(state, parent, state->matArrayPostIK, p);
            MatrixInverse44(p, inv);
            ikMatrixMultiply44(w, inv, target);
        }
    }
    state->bHasActiveLayers = true;
    ClearPostCache(state);
    state->modifiedIKBones |= 1 << bone;
}
} // namespace

void ikMatrixMultiply44(const float (*a)[4], const float (*b)[4], float (*out)[4])
{
    MatrixMultiply44(a, b, out);
}

void ikCalcBoneModelMatrix(IKState* state, int boneNum, IKMat* inMatArray, float (*out)[4])
{
    IKMat* cache = CacheFor(state, inMatArray);
    if (cache && cache[boneNum][3][3] != 0.0f)
    {
        CopyMat(cache[boneNum], out);
        return;
    }
    int parent = IKBoneParents[boneNum];
    if (parent == IKBONE_NONE)
        CopyMat(inMatArray[boneNum], out);
    else
    {
        float parentModel[4][4];
        if (cache && cache[parent][3][3] != 0.0f)
            CopyMat(cache[parent], parentModel);
        else
            ikCalcBoneModelMatrix(state, parent, inMatArray, parentModel);
        ikMatrixMultiply44(inMatArray[boneNum], parentModel, out);
    }
    if (cache)
    {
        CopyMat(out, cache[boneNum]);
        state->cacheActive = 1;
    }
}

void ikCommitBoneMatrix(IKState* state, IKBoneNames bone, const float (*newModel)[4],
                        const float (*parentModel)[4])
{
    float inv[4][4];
    MatrixInverse44(parentModel, inv);
    ikMatrixMultiply44(newModel, inv, state->matArrayPostIK[bone]);
    state->bHasActiveLayers = true;
    ClearPostCache(state);
    state->modifiedIKBones |= 1 << bone;
}

void ikRotateBone(IKState* state, IKBoneNames boneName, const float* rot, bool local)
{
    float axis[3][3];
    AnglesToAxis(rot, axis);
    ikEditBone(state, boneName, local, [&](float(*m)[4]) { TurnAxes(m, axis); });
}

void ikTranslateBone(IKState* state, IKBoneNames boneName, const float* trans, bool local)
{
    ikEditBone(state, boneName, local,
               [&](float(*m)[4])
               {
                   for (int c = 0; c < 3; ++c)
                       m[3][c] += trans[c];
               });
}

void ikLerpAngles(const float* from, const float* to, float lerp, float* out)
{
    for (int i = 0; i < 3; ++i)
    {
        float q = (to[i] - from[i]) * 0.0027777778f;
        float diff = 360.0f * (q - std::floor(q + 0.5f));
        out[i] = from[i] + lerp * diff;
    }
}

void ikMatrixLerp44(const float (*from)[4], const float (*to)[4], float lerp, float (*res)[4], bool bAngular)
{
    float fromAxis[3][3], toAxis[3][3], axis[3][3];
    Axes33(from, fromAxis);
    Axes33(to, toAxis);
    if (!bAngular)
    {
        float qa[4], qb[4], q[4];
        AxisToQuat(fromAxis, qa);
        AxisToQuat(toAxis, qb);
        QuatSlerp(qa, qb, lerp, q);
        QuatToAxis(q, axis);
    }
    else
    {
        float aa[3], ab[3], a[3];
        AxisToAngles(fromAxis, aa);
        AxisToAngles(toAxis, ab);
        ikLerpAngles(aa, ab, lerp, a);
        AnglesToAxis(a, axis);
    }
    float trans[3];
    for (int c = 0; c < 3; ++c)
        trans[c] = from[3][c] + lerp * (to[3][c] - from[3][c]);
    ikMatrixSet44(res, trans, axis, 1.0f);
}

void ikMatrixIdentity33(float (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = i == j ? 1.0f : 0.0f;
}

void ikMatrixSet44(float (*out)[4], const float* trans, const float (*axis)[3], float scale)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = axis[i][j] * scale;
        out[i][3] = 0.0f;
        out[3][i] = trans[i];
    }
    out[3][3] = 1.0f;
}

void ikMat44Set(float (*out)[4], const float* r0, const float* r1, const float* r2, const float* r3)
{
    const float* rows[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = rows[i][j];
        out[i][3] = i == 3 ? 1.0f : 0.0f;
    }
}

void ikMatrixInverse34(const float (*in)[4], float (*out)[4])
{
    float c[3][3];
    c[0][0] = in[1][1] * in[2][2] - in[1][2] * in[2][1];
    c[0][1] = in[0][2] * in[2][1] - in[0][1] * in[2][2];
    c[0][2] = in[0][1] * in[1][2] - in[0][2] * in[1][1];
    c[1][0] = in[1][2] * in[2][0] - in[1][0] * in[2][2];
    c[1][1] = in[0][0] * in[2][2] - in[0][2] * in[2][0];
    c[1][2] = in[0][2] * in[1][0] - in[0][0] * in[1][2];
    c[2][0] = in[1][0] * in[2][1] - in[1][1] * in[2][0];
    c[2][1] = in[0][1] * in[2][0] - in[0][0] * in[2][1];
    c[2][2] = in[0][0] * in[1][1] - in[0][1] * in[1][0];
    float det = in[0][0] * c[0][0] + in[0][1] * c[1][0] + in[0][2] * c[2][0];
    float inv = 1.0f / det;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out[i][j] = c[i][j] * inv;
        out[i][3] = 0.0f;
    }
}

void ikQuatTransToMatrix44(const float* quat, const float* trans, float (*out)[4])
{
    float x = quat[0], y = quat[1], z = quat[2], w = quat[3];
    float s = 2.0f / (x * x + y * y + z * z + w * w);
    out[0][0] = 1.0f - s * (y * y + z * z);
    out[0][1] = s * (x * y + z * w);
    out[0][2] = s * (x * z - y * w);
    out[1][0] = s * (x * y - z * w);
    out[1][1] = 1.0f - s * (x * x + z * z);
    out[1][2] = s * (y * z + x * w);
    out[2][0] = s * (x * z + y * w);
    out[2][1] = s * (y * z - x * w);
    out[2][2] = 1.0f - s * (x * x + y * y);
    for (int i = 0; i < 3; ++i)
    {
        out[i][3] = 0.0f;
        out[3][i] = trans[i];
    }
    out[3][3] = 1.0f;
}

void ikMatrix44ToQuatTrans(const float (*in)[4], float* quat, float* trans)
{
    float axis[3][3];
    Axes33(in, axis);
    AxisToQuat(axis, quat);
    for (int c = 0; c < 3; ++c)
        trans[c] = in[3][c];
}

void IK_FlipHack(float (*mat)[4])
{
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            mat[i][j] = -mat[i][j];
}
