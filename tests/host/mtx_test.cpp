// The matrix library: the orthographic projection's corners, concatenation order, points through 3 × 4
// matrices, and outputs that alias an input.
#include "host/mtx/mtx.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
// 90 degrees about z: x to y, y to −x.
void RotateZ90(Mtx m)
{
    PSMTXIdentity(m);
    m[0][0] = 0, m[0][1] = -1;
    m[1][0] = 1, m[1][1] = 0;
}

Vec Apply(const Mtx m, Vec v)
{
    PSMTXMultVec(m, &v, &v);
    return v;
}

void ExpectVec(Vec v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(Mtx, OrthoMapsTheBoxOntoThePipesClipRange)
{
    Mtx44 m;
    // Extents of powers of two, so that every coefficient is exact.
    C_MTXOrtho(m, 4, -4, -2, 6, 1, 9);
    auto project = [&](float x, float y, float z)
    {
        return Vec{m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3],
                   m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
                   m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]};
    };
    ExpectVec(project(-2, 4, -1), -1, 1, -1); // left, top, near
    ExpectVec(project(6, -4, -9), 1, -1, 0);  // right, bottom, far
    EXPECT_EQ(m[3][0], 0.0f);
    EXPECT_EQ(m[3][1], 0.0f);
    EXPECT_EQ(m[3][2], 0.0f);
    EXPECT_EQ(m[3][3], 1.0f);
}

TEST(Mtx, TranslationMovesPointsAndConcatAppliesTheRightMatrixFirst)
{
    Mtx trans, rot, tr, rt;
    PSMTXTrans(trans, 10, 20, 30);
    ExpectVec(Apply(trans, {1, 2, 3}), 11, 22, 33);

    PSMTXTrans(trans, 1, 0, 0);
    RotateZ90(rot);
    PSMTXConcat(trans, rot, tr); // rotate, then move
    PSMTXConcat(rot, trans, rt); // move, then rotate
    ExpectVec(Apply(tr, {1, 0, 0}), 1, 1, 0);
    ExpectVec(Apply(rt, {1, 0, 0}), 0, 2, 0);

    Mtx identity;
    PSMTXIdentity(identity);
    ExpectVec(Apply(identity, {-3, 5, 7}), -3, 5, 7);
}

TEST(Mtx, OutputsMayBeAnInput)
{
    Mtx trans, rot, expected;
    PSMTXTrans(trans, 1, 2, 3);
    RotateZ90(rot);
    PSMTXConcat(trans, rot, expected);
    Mtx a;
    memcpy(a, trans, sizeof(a));
    PSMTXConcat(a, rot, a);
    EXPECT_EQ(memcmp(a, expected, sizeof(a)), 0);
    Mtx b;
    memcpy(b, rot, sizeof(b));
    PSMTXConcat(trans, b, b);
    EXPECT_EQ(memcmp(b, expected, sizeof(b)), 0);

    Vec v{1, 0, 0};
    PSMTXMultVec(expected, &v, &v);
    ExpectVec(v, 1, 3, 3);
}
} // namespace
