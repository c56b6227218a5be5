// The matrix library's operations, each in one fixed order of float operations.
#include "host/mtx/mtx.h"

#include <cstring>

// Opposite sides must differ on each axis, or the reciprocals divide by zero and put infinities or
// NaNs in the matrix.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f)
{
    const float invWidth = 1.0f / (r - l);
    const float invHeight = 1.0f / (t - b);
    const float invDepth = 1.0f / (f - n);
    m[0][0] = 2.0f * invWidth;
    m[0][1] = 0.0f;
    m[0][2] = 0.0f;
    m[0][3] = -(r + l) * invWidth;
    m[1][0] = 0.0f;
    m[1][1] = 2.0f * invHeight;
    m[1][2] = 0.0f;
    m[1][3] = -(t + b) * invHeight;
    m[2][0] = 0.0f;
    m[2][1] = 0.0f;
    // With n = 1 and f = 3 this row is -0.5 * z - 1.5, so z = -1 gives -1 and z = -3 gives 0.
    m[2][2] = -invDepth;
    m[2][3] = -f * invDepth;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void PSMTXIdentity(Mtx m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void PSMTXTrans(Mtx m, float x, float y, float z)
{
    // The identity comes first because it also zeroes the fourth column, which would wipe a
    // translation set before it.
    PSMTXIdentity(m);
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab)
{
    // Built apart from ab, since later rows still read a and b when ab is one of them.
    Mtx out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        // b's implicit fourth row (0, 0, 0, 1) carries a's translation through.
        out[r][3] = a[r][0] * b[0][3] + a[r][1] * b[1][3] + a[r][2] * b[2][3] + a[r][3];
    }
    memcpy(ab, out, sizeof(out));
}

void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst)
{
    // Copied first: with dst equal to src, storing x would otherwise spoil the y and z sums.
    const Vec v = *src;
    dst->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
    dst->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
    dst->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}
