// The two-bone arm solve: the law of cosines in the bend plane, mapped into IK model space. The left
// arm bends to the other side, twisted about the shoulder-to-target line, with a fixed roll after.
#include "ik/ik_math.h"

#include "core/q_angles.h"

#include <cmath>

namespace
{
// Turns a wanted hand position into model-space matrices for the upper and lower arm.
// ikSolveArmJoint pulls the target within reach, ikSolve2D finds each bone's angle against the
// shoulder-to-target line, and ikMap2DTo3D places both bones in a frame built round that line. A
// target exactly on the shoulder has no direction; the NaN this gives is carried through to the
// finiteness test in ikSolveArmJoint, which reports failure.
float Distance(const float* v)
{
    float sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return sq == 0.0f ? 0.0f : std::sqrt(sq);
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float ClampCos(float c)
{
    // Comparisons with NaN are false, so without this test NaN would pass the range check below
    // unchanged.
    if (std::isnan(c))
        return -1.0f;
    return c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
}
} // namespace

void ikSolve2D(const float* base, const float* target, float UpperIKc, float LowerIKc, float UpperIKInvc,
               float LowerIKInvc, float* dir, float& SinUpper, float& CosUpper, float& SinLower,
               float& CosLower)
{
    float v[3] = {target[0] - base[0], target[1] - base[1], target[2] - base[2]};
    float d = Distance(v);
    float inv = 1.0f / d;
    for (int c = 0; c < 3; ++c)
        dir[c] = v[c] * inv;
    // The law of cosines is split into a 1/d part and a d part. Two bones of length 10 need
    // UpperIKc 0.05 and UpperIKInvc 0, so d = 10 gives 0.5, or 60 degrees. The clamp also keeps
    // the square roots below from a negative input.
    CosUpper = ClampCos(UpperIKInvc / d + UpperIKc * d);
    CosLower = ClampCos(LowerIKInvc / d + LowerIKc * d);
    SinUpper = std::sqrt(1.0f - CosUpper * CosUpper);
    SinLower = std::sqrt(1.0f - CosLower * CosLower);
}

void ikMap2DTo3D(float UpperLimbLength, float SinUpper, float CosUpper, float SinLower, float CosLower,
                 const float* ModelBaseJoint, const float* targetDir, const float* bendRef, float sinTwist,
                 float cosTwist, float (*UpperLocalToModel)[4], float (*LowerLocalToModel)[4])
{
    float z[3], y[3];
    Cross(targetDir, bendRef, z);
    float n = Distance(z);
    float div = n <= 0.0f ? 1.0f : n;
    for (int c = 0; c < 3; ++c)
        z[c] /= div;
    // n nears zero when bendRef is tiny or lies along the target line; the bend plane is then
    // undefined, so a fixed normal stands in.
    if (n < 0.0099999998f)
    {
        z[0] = 0.0f;
        z[1] = 0.0f;
        z[2] = 1.0f;
    }
    Cross(z, targetDir, y);
    float frame[4][4];
    ikMat44Set(frame, targetDir, y, z, ModelBaseJoint);

    float sT = sinTwist, cT = cosTwist;
    const float upper[4][4] = {
        {CosUpper, SinUpper * cT, SinUpper * sT, 0},
        {-SinUpper, CosUpper * cT, CosUpper * sT, 0},
        {0, -sT, cT, 0},
        {0, 0, 0, 1},
    };
    ikMatrixMultiply44(upper, frame, UpperLocalToModel);
    float u = UpperLimbLength;
    // The fourth row is the elbow, the upper bone's x row times its length: u = 10, cosine 0.6,
    // sine 0.8 and no twist put it at (6, 8, 0) in the frame.
    const float lower[4][4] = {
        {CosLower, -SinLower * cT, -SinLower * sT, 0},
        {SinLower, CosLower * cT, CosLower * sT, 0},
        {0, -sT, cT, 0},
        {u * CosUpper, u * SinUpper * cT, u * SinUpper * sT, 1},
    };
    ikMatrixMultiply44(lower, frame, LowerLocalToModel);
}

bool ikSolveArmJoint(IKState* state, const IKJointBones* joint, const IKJointVars* vars, float* handPos,
                     float (*upperOut)[4], float (*lowerOut)[4], bool flipHack)
{
    static const float fMaxHandReachSubtract = 0.0f;
    static const float wiiTwist = -52.0f;
    static const float upperTwist = 70.0f;

    float p[4][4];
    ikCalcBoneModelMatrix(state, joint->parentBone, state->matArrayPostIK, p);
    const float* shoulder = p[3];
    float h[3] = {handPos[0] - shoulder[0], handPos[1] - shoulder[1], handPos[2] - shoulder[2]};
    float len = Distance(h);
    float div = len == 0.0f ? 1.0f : len;
    float reach = vars->UpperLength + vars->LowerLength - fMaxHandReachSubtract;
    // The caller's handPos is changed in place: with lengths 12 and 10, a hand 30 away ends 22
    // away on the same line.
    if (len > reach)
        for (int c = 0; c < 3; ++c)
            handPos[c] = shoulder[c] + reach * (h[c] / div);

    float t[3], sinUpper, cosUpper, sinLower, cosLower;
    ikSolve2D(shoulder, handPos, vars->UpperIKc, vars->LowerIKc, vars->UpperIKInvc, vars->LowerIKInvc, t,
              sinUpper, cosUpper, sinLower, cosLower);
    bool left = joint->childBone == IKBONE_LHAND;
    float sT = 0.0f, cT = 1.0f;
    // Both sines must change sign together, or the forearm would no longer end at the target.
    if (left)
    {
        sinUpper = -sinUpper;
        sinLower = -sinLower;
        float rad = wiiTwist * (3.14159265358979f / 180.0f);
        sT = std::sin(rad);
        cT = std::cos(rad);
    }
    float m[3];
    // ikMap2DTo3D crosses t with m again, which leaves the part of p[2] at right angles to t as
    // the frame's z row.
    Cross(p[2], t, m);
    ikMap2DTo3D(vars->UpperLength, sinUpper, cosUpper, sinLower, cosLower, shoulder, t, m, sT, cT, upperOut,
                lowerOut);
    // Both outputs are already written here, so a caller must not use them after a false return.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(upperOut[i][j]) || !std::isfinite(lowerOut[i][j]))
                return false;
    if (left)
    {
        float axis[3][3], angles[3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                axis[i][j] = upperOut[i][j];
        AxisToAngles(axis, angles);
        float r = angles[2] + upperTwist;
        // Wraps the angle into -180 up to 180: 150 + 70 = 220 becomes -140.
        angles[2] = 360.0f * (r / 360.0f - std::floor(r / 360.0f + 0.5f));
        AnglesToAxis(angles, axis);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                upperOut[i][j] = axis[i][j];
    }
    if (flipHack)
    {
        IK_FlipHack(upperOut);
        IK_FlipHack(lowerOut);
    }
    return true;
}
