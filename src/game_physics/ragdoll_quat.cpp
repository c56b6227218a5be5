// Quaternion and bone-matrix arithmetic of the ragdolls.
#include "game_physics/ragdoll_quat.h"

#include "core/q_angles.h"
#include "core/q_math.h"

#include <cmath>

// Multiplies, conjugates, normalises and blends quaternions, and converts them to and from
// matrices and rotation vectors for the ragdoll code. The functions keep no state; each writes its
// result through a pointer, and the compound ones build on the product and the conjugate. No
// function checks its input's length, so callers must supply unit quaternions where the maths
// assumes them.
void Ragdoll_QuatMul(const float* a, const float* b, float* out)
{
    // Each component reads all of a and b, so an out sharing their storage would feed finished
    // results into later lines.
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2];
    out[2] = a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

void Ragdoll_QuatConjugate(const float* q, float* out)
{
    out[0] = -q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = q[3];
}

void Ragdoll_QuatInverse(const float* q, float* out)
{
    Ragdoll_QuatConjugate(q, out);
}

void Ragdoll_QuatMulInvSecond(const float* a, const float* b, float* out)
{
    float inv[4];
    Ragdoll_QuatConjugate(b, inv);
    // For unit inputs the result r satisfies r b = a: it is the turn leading from b to a.
    Ragdoll_QuatMul(a, inv, out);
}

void Ragdoll_QuatPointRotate(const float* p, const float* q, float* out)
{
    const float point[4] = {p[0], p[1], p[2], 0.0f};
    float inv[4];
    Ragdoll_QuatInverse(q, inv);
    // q q^-1 comes first, so the point meets |q|^2 and no rotation at all.
    float turn[4];
    Ragdoll_QuatMul(q, inv, turn);
    float result[4];
    Ragdoll_QuatMul(turn, point, result);
    out[0] = result[0];
    out[1] = result[1];
    out[2] = result[2];
}

void Ragdoll_QuatNormalize(float* q)
{
    Vec4Normalize(q);
}

void Ragdoll_Mat33ToQuat(const float (*m)[3], float* q)
{
    const float t = 1.0f + m[0][0] + m[1][1] + m[2][2];
    if (t > 0.000001f)
    {
        // t equals 4w², so 0.25 / s gives w back: the identity has t = 4, s = 0.25 and w = 1.
        const float s = 0.5f / std::sqrt(t);
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
        q[3] = 0.25f / s;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        // Near a half turn w vanishes, so the largest component becomes the divisor, with s four
        // times it. The diagonal (1, -1, -1) has t = 0, s = 4 and yields (1, 0, 0, 0).
        const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        q[0] = 0.25f * s;
        q[1] = (m[0][1] + m[1][0]) / s;
        q[2] = (m[0][2] + m[2][0]) / s;
        q[3] = (m[2][1] - m[1][2]) / s;
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        q[0] = (m[0][1] + m[1][0]) / s;
        q[1] = 0.25f * s;
        q[2] = (m[1][2] + m[2][1]) / s;
        q[3] = (m[0][2] - m[2][0]) / s;
    }
    else
    {
        // The strict comparisons above send ties with z here.
        const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
        q[0] = (m[0][2] + m[2][0]) / s;
        q[1] = (m[1][2] + m[2][1]) / s;
        q[2] = 0.25f * s;
        q[3] = (m[1][0] - m[0][1]) / s;
    }
}

void Ragdoll_QuatToAxisAngle(const float* q, float* out)
{
    const float half = Q_acos(q[3]);
    const float s = sinf(half);
    // The sine vanishes at w = 1 and at w = -1, both meaning no turn, and would make the division
    // blow up.
    if (std::fabs(s) > 0.000001f)
    {
        const float scale = 2.0f * half / s;
        out[0] = q[0] * scale;
        out[1] = q[1] * scale;
        out[2] = q[2] * scale;
        return;
    }
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 0.0f;
}

void Ragdoll_QuatLerp(const float* a, const float* b, float t, float* out)
{
    // t is not clamped, so values outside 0 to 1 extrapolate.
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
    Vec4Normalize(out);
}

void Ragdoll_AnimMatToMat43(const DObjAnimMat* mat, float (*out)[3])
{
    Q_QuatToAxisScaled(mat->quat, mat->transWeight, out);
    // The translation is copied as it stands; transWeight affects only the rotation rows.
    out[3][0] = mat->trans[0];
    out[3][1] = mat->trans[1];
    out[3][2] = mat->trans[2];
}
