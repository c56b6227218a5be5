// Vector, matrix and random math: the scalar kernels, the generators' sequences, trackers, vectors,
// matrices and bounds.
#include "core/q_math.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Compares the math library with values worked out by hand, with the standard library and with
// geometric properties that must hold for many inputs. The tests need no fixture. The state they
// share is the random generators' seeds, and a test that depends on a sequence sets its seed
// first, so the tests can run in any order. A tolerance of 0 in this helper demands exact
// equality, used where the arithmetic involves only exactly representable numbers.
void ExpectVec3Near(const float* actual, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
    EXPECT_NEAR(actual[2], z, tolerance);
}

TEST(MathKernels, SquareRootIsExactAtZeroAndCloseElsewhere)
{
    // Zero is a case of its own: a root formed as x times its reciprocal root would be zero times
    // infinity there, which is NaN.
    EXPECT_EQ(I_sqrt(0.0f), 0.0f);
    // The tolerance grows with the root because float error is relative: for 1e12 the root is 1e6
    // and may be off by 2.
    for (float x : {1e-6f, 0.25f, 1.0f, 2.0f, 3.0f, 100.0f, 12345.678f, 1e12f})
        EXPECT_NEAR(I_sqrt(x), std::sqrt(x), std::sqrt(x) * 2e-6f) << x;
    EXPECT_NEAR(I_rsqrt(4.0f), 0.5f, 1e-6f);
    // The bare estimate is only good to about 12 bits.
    EXPECT_NEAR(I_rsqrtEstimate(4.0f), 0.5f, 0.5f / 2048.0f);
}

TEST(MathKernels, SinCosStaysWithinItsErrorOverManyTurns)
{
    float s, c;
    math::SinCos(0.0f, &s, &c);
    EXPECT_NEAR(s, 0.0f, 5e-6f);
    EXPECT_NEAR(c, 1.0f, 3e-8f);

    float worst = 0.0f;
    for (int i = -20000; i <= 20000; ++i)
    {
        // Computed from the index rather than summed, so rounding does not pile up over the 40001
        // steps from -20 to 20 radians.
        const float a = static_cast<float>(i) * 0.001f;
        math::SinCos(a, &s, &c);
        worst = std::fmax(worst, std::fabs(s - static_cast<float>(std::sin(static_cast<double>(a)))));
        worst = std::fmax(worst, std::fabs(c - static_cast<float>(std::cos(static_cast<double>(a)))));
    }
    EXPECT_LT(worst, 6e-6f);

    // The paired evaluation gives exactly what one lane at a time gives.
    for (float a : {0.0f, -0.0f, 1e-7f, 0.5f, -2.0f, 3.14159265f, 100.0f, -12345.678f, 1e9f, -3e12f})
    {
        // The sine is the cosine lane with its angle moved on by three quarters of a turn, since
        // cos(a + 3π/2) = sin(a). At 1e9 neighbouring floats lie 64 radians apart, so the large
        // angles check only that both paths agree, not that they are accurate.
        math::SinCos(a, &s, &c);
        EXPECT_EQ(s, math::SinCosLane(a + math::Sin_3PiOver2[0], math::Cos_Inv2PI[0])) << a;
        EXPECT_EQ(c, math::SinCosLane(a, math::Cos_Inv2PI[1])) << a;
    }

    math::SinCos(90.0f * DEG2RAD_F, &s, &c);
    EXPECT_NEAR(s, 1.0f, 5e-6f);
    EXPECT_NEAR(c, 0.0f, 5e-6f);
    math::SinCos(-180.0f * DEG2RAD_F, &s, &c);
    EXPECT_NEAR(s, 0.0f, 5e-6f);
    EXPECT_NEAR(c, -1.0f, 5e-6f);
}

TEST(MathRandom, RuntimeGeneratorHasTheConsoleRangeAndSequence)
{
    Q_srand(1);
    // The same numbers the C standard's sample rand gives for seed 1.
    const int expected[] = {16838, 5758, 10113, 17515, 31051};
    for (int value : expected)
        EXPECT_EQ(Q_rand(), value);

    // Seeding again restarts the sequence. Q_random uses up the first value and crandom the
    // second, which it maps to -1 up to 1: 5758 / 32768 is about 0.1757, so the result is about
    // -0.6486.
    Q_srand(1);
    EXPECT_FLOAT_EQ(Q_random(), 16838.0f / 32768.0f);
    EXPECT_FLOAT_EQ(crandom(), 2.0f * (5758.0f / 32768.0f) - 1.0f);

    Q_srand(12345);
    for (int i = 0; i < 10000; ++i)
    {
        const int r = Q_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(MathRandom, RandWithSeedStepsTheCallersSeed)
{
    int seed = 0;
    // The seed is stepped first and the result taken from the new seed: 12345 / 65536 is 0.
    EXPECT_EQ(RandWithSeed(&seed), 0);
    EXPECT_EQ(seed, 12345);
    // A negative seed divides toward zero before the mask.
    EXPECT_EQ(RandWithSeed(&seed), 21469);
    // Divided by 65536 this seed is about -11299.9, which truncates to -11299, and the mask with
    // 32767 makes that 21469. A right shift would round down to -11300 and give 21468.
    EXPECT_EQ(seed, -740551042);
    EXPECT_EQ(RandWithSeed(&seed), 9989);
    EXPECT_EQ(RandWithSeed(&seed), 22118);
    EXPECT_EQ(RandWithSeed(&seed), 3498);
    EXPECT_EQ(seed, 229283573);
}

TEST(MathRandom, FlrandAndIrandShareTheHeldSeed)
{
    // Both functions advance this one seed, so the expected values hold only for exactly this
    // order of calls.
    holdrand = 0x89ABCDEFu;
    EXPECT_FLOAT_EQ(flrand(0.0f, 1.0f), 14289.0f / 32768.0f);
    // A range of 32768 returns the 15-bit draw itself.
    EXPECT_EQ(irand(0, 32768), 8079);
    // The draw is scaled by the range and shifted: 4474 * 10 >> 15 is 1, so the result is 11. The
    // upper bound is never reached, as even 32767 * 10 >> 15 is only 9.
    EXPECT_EQ(irand(10, 20), 10 + ((4474 * 10) >> 15));
    EXPECT_FLOAT_EQ(flrand(-2.0f, 2.0f), -2.0f + 24230.0f * 4.0f / 32768.0f);
    EXPECT_EQ(irand(-100, 100), -100 + ((4947 * 200) >> 15));

    // An empty range returns its bound.
    EXPECT_EQ(irand(5, 5), 5);
    float highest = 0.0f;
    for (int i = 0; i < 100000; ++i)
        highest = std::fmax(highest, flrand(0.0f, 1.0f));
    EXPECT_LE(highest, 32767.0f / 32768.0f);
    // A range too wide for 32-bit products still lands inside it.
    for (int i = 0; i < 1000; ++i)
    {
        // The range is 4000000000, more than a signed 32-bit int holds, and its product with a
        // 15-bit draw reaches about 1.3e14.
        const int r = irand(-2000000000, 2000000000);
        ASSERT_GE(r, -2000000000);
        ASSERT_LT(r, 2000000000);
    }
}

TEST(MathTrackers, LinearAndDiffTrack)
{
    // The target comes first, then the current value. A full step of 1 would pass the target, so
    // the result is the target itself.
    EXPECT_EQ(LinearTrack(10.0f, 9.9995f, 1.0f, 1.0f), 10.0f);
    // The step is rate times time, 1 * 0.5, in the direction of the target.
    EXPECT_EQ(LinearTrack(10.0f, 0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_EQ(LinearTrack(-10.0f, 0.0f, 1.0f, 0.5f), -0.5f);
    EXPECT_EQ(LinearTrack(1.0f, 0.0f, 4.0f, 1.0f), 1.0f);
    EXPECT_EQ(DiffTrack(10.0f, 0.0f, 3.0f, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(DiffTrack(10.0f, 0.0f, 0.5f, 0.1f), 0.5f);
}

TEST(MathTrackers, GraphValues)
{
    const float one[1][2] = {{0.0f, 5.0f}};
    // One knot makes no segment, and -1 reports that. A fraction past the last knot gets the same
    // answer below.
    EXPECT_EQ(GraphGetValueFromFraction(1, one, 0.0f), -1.0f);
    const float line[2][2] = {{0.0f, 0.0f}, {1.0f, 10.0f}};
    EXPECT_FLOAT_EQ(GraphGetValueFromFraction(2, line, 0.25f), 2.5f);
    EXPECT_EQ(GraphGetValueFromFraction(2, line, 2.0f), -1.0f);
    // Inside the last segment, 0.75 is halfway from 3 to 4. Below the first knot the slope of 10
    // gives (0.1 - 0.2) * 10 = -1, a computed value that happens to equal the failure value, so a
    // caller cannot tell the two apart by the result alone.
    const float bent[3][2] = {{0.2f, 0.0f}, {0.5f, 3.0f}, {1.0f, 4.0f}};
    EXPECT_FLOAT_EQ(GraphGetValueFromFraction(3, bent, 0.75f), 3.5f);
    // Below the first knot the first segment is extended.
    EXPECT_FLOAT_EQ(GraphGetValueFromFraction(3, bent, 0.1f), -1.0f);
    // A repeated x is a step, never a division by zero.
    const float step[3][2] = {{0.0f, 2.0f}, {0.0f, 6.0f}, {1.0f, 8.0f}};
    // At or before the repeated x the first of the two knots counts; past it the segment from 6 to
    // 8 does, which gives 7 at 0.5.
    for (const float f : {-0.5f, 0.0f})
        EXPECT_FLOAT_EQ(GraphGetValueFromFraction(3, step, f), 2.0f) << f;
    EXPECT_FLOAT_EQ(GraphGetValueFromFraction(3, step, 0.5f), 7.0f);
}

TEST(MathScalars, AcosAndClampChar)
{
    EXPECT_NEAR(Q_acos(1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Q_acos(0.0f), 1.5707964f, 1e-6f);
    EXPECT_NEAR(Q_acos(-1.0f), 3.1415927f, 1e-6f);
    EXPECT_NEAR(Q_acos(1.5f), 3.1415927f, 1e-6f);
    EXPECT_NEAR(Q_acos(-7.0f), 3.1415927f, 1e-6f);
    // The value saturates instead of wrapping; keeping only the low 8 bits of -1000 would give 24.
    EXPECT_EQ(ClampChar(-1000), -128);
    EXPECT_EQ(ClampChar(1000), 127);
    EXPECT_EQ(ClampChar(-5), -5);
}

TEST(MathScalars, ClampedIntAndSumHoldToTheRange)
{
    struct Case
    {
        float in;
        int out;
    };
    // Converting a float outside the int range is undefined in C++, so the edges are tested
    // closely. 2147483520 is the largest float below 2^31, and the next one up is already out of
    // range. Fractions are dropped toward zero, and NaN becomes 0.
    const Case cases[] = {
        {0.0f, 0},
        {1.9f, 1},
        {-1.9f, -1},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
        {2147483648.0f, INT_MAX},
        {1e30f, INT_MAX},
        {-2147483904.0f, INT_MIN},
        {-1e30f, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MAX},
        {-std::numeric_limits<float>::infinity(), INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Q_ClampedInt(c.in), c.out) << c.in;
    EXPECT_EQ(Q_ClampedSum(1000, 2000), 3000);
    EXPECT_EQ(Q_ClampedSum(1000, INT_MAX), INT_MAX);
    EXPECT_EQ(Q_ClampedSum(-1000, INT_MIN), INT_MIN);
    // The two extremes add up to -1 without overflow, so nothing may be clamped here.
    EXPECT_EQ(Q_ClampedSum(INT_MAX, INT_MIN), -1);
    EXPECT_EQ(Q_ClampedDifference(100, 30), 70);
    EXPECT_EQ(Q_ClampedDifference(-100, INT_MAX), INT_MIN);
    EXPECT_EQ(Q_ClampedDifference(100, INT_MIN), INT_MAX);
    // A difference cannot be built by negating the second value: INT_MIN has no positive
    // counterpart, and clamping it to INT_MAX first would give -1 here.
    EXPECT_EQ(Q_ClampedDifference(INT_MIN, INT_MIN), 0);
}

TEST(MathVectors, Normalisation)
{
    // Starts with values other than zero, so the check shows that the zero vector is really
    // written and not just left in place.
    float out[3] = {7.0f, 7.0f, 7.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Vec3NormalizeTo(zero, out), 0.0f);
    ExpectVec3Near(out, 0.0f, 0.0f, 0.0f, 0.0f);

    const float v[3] = {3.0f, 0.0f, 4.0f};
    // The return value is the length before normalising, which lets a caller get direction and
    // distance from one call.
    EXPECT_NEAR(Vec3NormalizeTo(v, out), 5.0f, 1e-5f);
    ExpectVec3Near(out, 0.6f, 0.0f, 0.8f, 1e-6f);

    float v2[2] = {0.0f, 0.0f};
    EXPECT_EQ(Vec2Normalize(v2), 0.0f);
    EXPECT_EQ(v2[0], 0.0f);
    EXPECT_EQ(v2[1], 0.0f);
    float v3[2] = {-6.0f, 8.0f};
    EXPECT_NEAR(Vec2Normalize(v3), 10.0f, 1e-5f);
    EXPECT_NEAR(v3[0], -0.6f, 1e-6f);
    EXPECT_NEAR(v3[1], 0.8f, 1e-6f);

    const float a[2] = {1.0f, 1.0f};
    const float b[2] = {4.0f, 5.0f};
    EXPECT_EQ(Vec2DistanceSq(a, b), 25.0f);
    EXPECT_NEAR(Vec2Distance(a, b), 5.0f, 1e-5f);
}

TEST(MathVectors, CompareWithEpsilon)
{
    const float a[3] = {1.0f, 2.0f, 3.0f};
    const float b[3] = {1.05f, 2.0f, 2.95f};
    EXPECT_TRUE(VecNCompareCustomEpsilon(a, b, 0.051f, 3));
    EXPECT_FALSE(VecNCompareCustomEpsilon(a, b, 0.04f, 3));
    // With no components to compare there is nothing to differ, so even a zero epsilon passes.
    EXPECT_TRUE(VecNCompareCustomEpsilon(a, b, 0.0f, 0));
}

TEST(MathVectors, PerpendicularVectorPicksTheSmallestComponent)
{
    float dst[3];
    // x and y are equally small, so x is picked; the x axis already lies in the plane across up
    // and comes back unchanged.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    PerpendicularVector(up, dst);
    ExpectVec3Near(dst, 1.0f, 0.0f, 0.0f, 1e-6f);

    // Equal x and y with a larger z: the tie goes to x.
    const float k = 0.5f;
    // The third component brings the vector to unit length: 1 - 2 * 0.25 is 0.5, and its root is
    // about 0.707, larger than the other two.
    const float tied[3] = {k, k, std::sqrt(1.0f - 2.0f * k * k)};
    PerpendicularVector(tied, dst);
    EXPECT_GT(std::fabs(dst[0]), std::fabs(dst[1]));

    const float dirs[][3] = {
        {1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}, {-0.36f, 0.48f, -0.8f}};
    for (const auto& dir : dirs)
    {
        PerpendicularVector(dir, dst);
        // A dot product of zero means perpendicular, and the next line checks unit length. The
        // input directions are themselves of unit length.
        EXPECT_NEAR(dst[0] * dir[0] + dst[1] * dir[1] + dst[2] * dir[2], 0.0f, 1e-6f);
        EXPECT_NEAR(dst[0] * dst[0] + dst[1] * dst[1] + dst[2] * dst[2], 1.0f, 1e-5f);
    }
}

TEST(MathVectors, ProjectionCoordsTable)
{
    struct Case
    {
        float n[3];
        int i, j;
    };
    // The axis with the largest component is dropped, and the order of the other two flips with
    // its sign, which keeps a winding's direction after projection. On a tie z is dropped before
    // the others and y before x, as the last two rows show.
    const Case cases[] = {
        {{0, 0, 1}, 0, 1}, {{0, 0, -1}, 1, 0}, {{0, 1, 0}, 2, 0},          {{0, -1, 0}, 0, 2},
        {{1, 0, 0}, 1, 2}, {{-1, 0, 0}, 2, 1}, {{0.5f, 0.5f, 0.5f}, 0, 1}, {{0.7f, 0.7f, 0.1f}, 2, 0},
    };
    for (const Case& c : cases)
    {
        int i = -1, j = -1;
        Vec3ProjectionCoords(c.n, &i, &j);
        EXPECT_EQ(i, c.i) << c.n[0] << " " << c.n[1] << " " << c.n[2];
        EXPECT_EQ(j, c.j) << c.n[0] << " " << c.n[1] << " " << c.n[2];
    }
}

TEST(MathVectors, ProjectionsAndLines)
{
    float out[3];
    const float start[3] = {1.0f, 1.0f, 0.0f};
    const float end[3] = {5.0f, 1.0f, 0.0f};
    const float p[3] = {3.0f, 7.0f, 2.0f};
    ProjectPointOntoVector(p, start, end, out);
    ExpectVec3Near(out, 3.0f, 1.0f, 0.0f, 1e-6f);
    // A segment of no length has no direction to project on, so the result is its start.
    ProjectPointOntoVector(p, start, start, out);
    ExpectVec3Near(out, 1.0f, 1.0f, 0.0f, 0.0f);

    const float dir[3] = {1.0f, 0.0f, 0.0f};
    PointOnLineClosestToPoint(p, start, dir, out);
    ExpectVec3Near(out, 3.0f, 1.0f, 0.0f, 1e-6f);

    // Only x and y count: the line runs along y = 1 and the point has y = 7, so 6 squared is 36,
    // whatever its z.
    EXPECT_FLOAT_EQ(PointToLineDistSq2D(p, start, end), 36.0f);

    const float normal[3] = {0.0f, 0.0f, 1.0f};
    // The plane passes through the origin, so only the part along the normal is removed.
    ProjectPointOnPlane(p, normal, out);
    ExpectVec3Near(out, 3.0f, 7.0f, 0.0f, 0.0f);
}

TEST(MathVectors, ColorNormalize)
{
    float out[3];
    const float black[3] = {0.0f, 0.0f, 0.0f};
    // Black has no largest component to divide by, so the result is white with a return value of
    // 0. Other colours are divided by their largest component, 0.8 in the case below.
    EXPECT_EQ(ColorNormalize(black, out), 0.0f);
    ExpectVec3Near(out, 1.0f, 1.0f, 1.0f, 0.0f);
    const float c[3] = {0.2f, 0.8f, 0.4f};
    EXPECT_FLOAT_EQ(ColorNormalize(c, out), 0.8f);
    ExpectVec3Near(out, 0.25f, 1.0f, 0.5f, 1e-6f);
}

TEST(MathVectors, RotateIntoAndOutOfAnAxis)
{
    // Forward (0, 1, 0), left (-1, 0, 0), up (0, 0, 1): yaw 90.
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const float world[3] = {2.0f, 3.0f, 4.0f};
    float local[3], back[3];
    // Each result is the dot product with one row of the axis: 3 along forward, -2 along left, 4
    // along up. The transposed call undoes this only because the rows are unit vectors at right
    // angles.
    Vec3Rotate(world, axis, local);
    ExpectVec3Near(local, 3.0f, -2.0f, 4.0f, 0.0f);
    Vec3RotateTranspose(local, axis, back);
    ExpectVec3Near(back, 2.0f, 3.0f, 4.0f, 0.0f);
}

TEST(MathMatrices, ProductsFollowRowVectors)
{
    // a: yaw 90 rotation; b: scale x by 2. p * (a * b) is p rotated, then scaled.
    const float a[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const float b[3][3] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float ab[3][3];
    MatrixMultiply(a, b, ab);
    const float p[3] = {1.0f, 0.0f, 0.0f};
    float out[3];
    Vec3RotateTranspose(p, ab, out); // p * M
    ExpectVec3Near(out, 0.0f, 1.0f, 0.0f, 0.0f);
    // This vector shows the order of the product: a turns it to (-1, 0, 0) and b then doubles x.
    // Scaling first would leave -1.
    const float q[3] = {0.0f, 1.0f, 0.0f};
    Vec3RotateTranspose(q, ab, out);
    ExpectVec3Near(out, -2.0f, 0.0f, 0.0f, 0.0f);

    // Here the vector stands on the right as a column, so the rotation runs the opposite way from
    // p * a. The call after it computes the same with its arguments in the other order.
    MatrixVecMultiply(a, p, out);
    ExpectVec3Near(out, 0.0f, -1.0f, 0.0f, 0.0f);
    MatrixTransposeTransformVector(p, a, out);
    ExpectVec3Near(out, 0.0f, -1.0f, 0.0f, 0.0f);

    float t[3][3];
    MatrixTranspose(a, t);
    EXPECT_EQ(t[0][1], -1.0f);
    EXPECT_EQ(t[1][0], 1.0f);
}

TEST(MathMatrices, AffineMatricesAndTheirInverse)
{
    const float m[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30}};
    const float p[3] = {1.0f, 2.0f, 3.0f};
    float world[3], local[3];
    // The fourth row is the translation: the rotation gives (-2, 1, 3), and adding (10, 20, 30)
    // gives (8, 21, 33). The way back subtracts the translation before it rotates.
    MatrixTransformVector43(p, m, world);
    ExpectVec3Near(world, 8.0f, 21.0f, 33.0f, 0.0f);
    MatrixTransposeTransformVector43(world, m, local);
    ExpectVec3Near(local, 1.0f, 2.0f, 3.0f, 1e-6f);

    float inv[4][3], back[3];
    // This inverse relies on the upper three rows being orthonormal; a matrix with scale or shear
    // needs MatrixInverse44.
    MatrixInverseOrthogonal43(m, inv);
    MatrixTransformVector43(world, inv, back);
    ExpectVec3Near(back, 1.0f, 2.0f, 3.0f, 1e-5f);

    float both[4][3], through[3];
    MatrixMultiply43(m, inv, both);
    MatrixTransformVector43(p, both, through);
    ExpectVec3Near(through, 1.0f, 2.0f, 3.0f, 1e-5f);

    float m44[4][4];
    // The factor 2 applies to the axis rows only: the translation keeps its 30, and the last
    // column stays 0, 0, 0, 1.
    MatrixSet44(m44, m[3], m, 2.0f);
    EXPECT_EQ(m44[0][1], 2.0f);
    EXPECT_EQ(m44[0][3], 0.0f);
    EXPECT_EQ(m44[3][2], 30.0f);
    EXPECT_EQ(m44[3][3], 1.0f);
}

TEST(MathMatrices, GeneralInverse)
{
    // The rows are neither of unit length nor at right angles, so a transpose would not do as the
    // inverse. The determinant is 25, well away from zero.
    const float m[4][4] = {{2, 0, 1, 0}, {1, 3, 0, 0}, {0, 1, 4, 0}, {5, -2, 7, 1}};
    float inv[4][4], product[4][4];
    MatrixInverse44(m, inv);
    MatrixMultiply44(m, inv, product);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product[i][j], identityMatrix44[i][j], 1e-5f) << i << "," << j;

    float t[4][4];
    MatrixTranspose44(m, t);
    EXPECT_EQ(t[3][0], 0.0f);
    EXPECT_EQ(t[0][3], 5.0f);
    float id[4][4];
    MatrixIdentity44(id);
    float id33[3][3];
    MatrixIdentity33(id33);
    EXPECT_EQ(id[2][2], 1.0f);
    EXPECT_EQ(id33[1][0], 0.0f);
}

TEST(MathMatrices, ProjectionMatrices)
{
    float m[4][4];
    const float zNear = 4.0f;
    InfinitePerspectiveMatrix(m, 1.0f, 0.75f, zNear);
    // Gives the depth after the division by w, for a point straight ahead at distance z.
    auto depth = [&](float z)
    {
        const float in[4] = {0.0f, 0.0f, z, 1.0f};
        float out[4];
        MatrixTransformVector44(in, m, out);
        return out[2] / out[3];
    };
    EXPECT_NEAR(depth(zNear), 0.0f, 1e-7f);
    EXPECT_LT(depth(1e30f), 1.0f);
    // At this distance subtracting the near distance of 4 is lost in float rounding, so the depth
    // stays below 1 only because the matrix scales it by slightly less than 1.
    EXPECT_LT(depth(1e10f), 1.0f);
    // The factor 0.99951171875 is 1 - 1/2048.
    EXPECT_FLOAT_EQ(m[1][1], 0.99951171875f / 0.75f);

    OrthographicMatrix(m, 640.0f, 480.0f, 100.0f);
    EXPECT_FLOAT_EQ(m[0][0], 2.0f / 640.0f);
    // Depth is z * 0.005 + 0.5, so z from -100 to 100 covers 0 to 1.
    EXPECT_FLOAT_EQ(m[2][2], 0.005f);
    EXPECT_EQ(m[3][2], 0.5f);
    EXPECT_EQ(m[3][3], 1.0f);
}

TEST(MathMatrices, ViewerMatrixPutsForwardOnZAndLeftOnMinusX)
{
    const float origin[3] = {100.0f, 0.0f, 50.0f};
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}; // looking along +y
    float m[4][4];
    MatrixForViewer(m, origin, axis);
    // Relative to the viewer the three points lie 10 ahead, 10 to the left and 3 up. Their w of 1
    // makes the translation count.
    const float ahead[4] = {100.0f, 10.0f, 50.0f, 1.0f};
    const float toLeft[4] = {90.0f, 0.0f, 50.0f, 1.0f};
    const float above[4] = {100.0f, 0.0f, 53.0f, 1.0f};
    float out[4];
    MatrixTransformVector44(ahead, m, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    EXPECT_NEAR(out[1], 0.0f, 1e-5f);
    EXPECT_NEAR(out[2], 10.0f, 1e-5f);
    EXPECT_EQ(out[3], 1.0f);
    MatrixTransformVector44(toLeft, m, out);
    EXPECT_NEAR(out[0], -10.0f, 1e-5f);
    MatrixTransformVector44(above, m, out);
    EXPECT_NEAR(out[1], 3.0f, 1e-5f);
}

TEST(MathBounds, ClearAddExpandExtend)
{
    float mins[3], maxs[3];
    // Empty bounds are inside out, so the first point added replaces both corners. This holds for
    // coordinates within 131072 of zero; a larger one would leave the opposite corner at its
    // starting value.
    ClearBounds(mins, maxs);
    EXPECT_EQ(mins[0], 131072.0f);
    EXPECT_EQ(maxs[2], -131072.0f);
    const float p[3] = {1.0f, 2.0f, 3.0f};
    AddPointToBounds(p, mins, maxs);
    ExpectVec3Near(mins, 1.0f, 2.0f, 3.0f, 0.0f);
    ExpectVec3Near(maxs, 1.0f, 2.0f, 3.0f, 0.0f);

    const float addMins[3] = {-1.0f, 5.0f, 3.0f};
    const float addMaxs[3] = {0.0f, 6.0f, 9.0f};
    ExpandBounds(addMins, addMaxs, mins, maxs);
    ExpectVec3Near(mins, -1.0f, 2.0f, 3.0f, 0.0f);
    ExpectVec3Near(maxs, 1.0f, 6.0f, 9.0f, 0.0f);

    const float move[3] = {2.0f, -3.0f, 0.0f};
    // The box grows to cover the whole move: a positive component pushes maxs and a negative one
    // mins, so x ends at 1 + 2 and y starts at 2 - 3.
    ExtendBounds(mins, maxs, move);
    ExpectVec3Near(mins, -1.0f, -1.0f, 3.0f, 0.0f);
    ExpectVec3Near(maxs, 3.0f, 6.0f, 9.0f, 0.0f);

    // The larger horizontal size is 20 and the height only 4, so z grows about its middle, 2, to
    // -8 and 12. The second box is already taller than it is wide and stays as it is.
    float wMins[3] = {-10.0f, -2.0f, 0.0f};
    float wMaxs[3] = {10.0f, 2.0f, 4.0f};
    ExpandBoundsToWidth(wMins, wMaxs);
    EXPECT_EQ(wMins[2], -8.0f);
    EXPECT_EQ(wMaxs[2], 12.0f);
    float tMins[3] = {0.0f, 0.0f, 0.0f};
    float tMaxs[3] = {1.0f, 1.0f, 4.0f};
    ExpandBoundsToWidth(tMins, tMaxs);
    EXPECT_EQ(tMins[2], 0.0f);
    EXPECT_EQ(tMaxs[2], 4.0f);
}

TEST(MathBounds, RadiiAndDistances)
{
    const float mins[3] = {-3.0f, -1.0f, -12.0f};
    const float maxs[3] = {1.0f, 4.0f, 2.0f};
    // The farthest corner from the origin takes the larger magnitude on each axis, here 3, 4 and
    // 12, which gives 169 and a radius of 13. The 2D versions leave z out.
    EXPECT_EQ(RadiusFromBoundsSq(mins, maxs), 9.0f + 16.0f + 144.0f);
    EXPECT_NEAR(RadiusFromBounds(mins, maxs), 13.0f, 1e-4f);
    EXPECT_EQ(RadiusFromBounds2DSq(mins, maxs), 25.0f);
    EXPECT_NEAR(RadiusFromBounds2D(mins, maxs), 5.0f, 1e-5f);

    const float inside[3] = {0.0f, 0.0f, 0.0f};
    const float outside[3] = {4.0f, -5.0f, 0.0f};
    EXPECT_EQ(PointToBoxDistSq(inside, mins, maxs), 0.0f);
    // Only the distance beyond the nearest side counts: 4 - 1 in x, -1 - (-5) in y and nothing in
    // z.
    EXPECT_EQ(PointToBoxDistSq(outside, mins, maxs), 9.0f + 16.0f);
    EXPECT_FALSE(BoxDistSqrdExceeds(mins, maxs, inside, 0.0f));
    // A distance equal to the limit does not exceed it.
    EXPECT_FALSE(BoxDistSqrdExceeds(mins, maxs, outside, 25.0f));
    EXPECT_TRUE(BoxDistSqrdExceeds(mins, maxs, outside, 24.9f));
}

TEST(MathBounds, WindingContainsPoint)
{
    // Clockwise in (x, y) with x to the right and y up.
    const float square[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const float centre[3] = {0.5f, 0.5f, 0.0f};
    const float onEdge[3] = {1.0f, 0.5f, 0.0f};
    const float outside[3] = {1.5f, 0.5f, 0.0f};
    EXPECT_TRUE(ProjectedWindingContainsCoplanarPoint(square, 4, 0, 1, centre));
    EXPECT_TRUE(ProjectedWindingContainsCoplanarPoint(square, 4, 0, 1, onEdge));
    EXPECT_FALSE(ProjectedWindingContainsCoplanarPoint(square, 4, 0, 1, outside));
    // With no points there is no edge that could reject the point, so an empty winding contains
    // everything.
    EXPECT_TRUE(ProjectedWindingContainsCoplanarPoint(square, 0, 0, 1, outside));
    // The same winding seen with the axes swapped runs the other way.
    EXPECT_FALSE(ProjectedWindingContainsCoplanarPoint(square, 4, 1, 0, centre));
}

// A winding that turns clockwise as seen from the side its normal faces keeps turning clockwise on the
// two axes picked for its normal, whatever the normal: its centre is inside, points past each side are
// not, and its projected signed area is negative.
TEST(MathBounds, ProjectedWindingKeepsItsTurningForEveryNormal)
{
    std::vector<std::array<float, 3>> normals = {
        {0, 0, 1}, {0, 0, -1},   {0, 1, 0},  {0, -1, 0}, {1, 0, 0},           {-1, 0, 0},
        {1, 1, 1}, {-1, -1, -1}, {1, -1, 0}, {-1, 1, 0}, {0.2f, -0.9f, 0.9f}, {-0.9f, 0.2f, -0.9f},
    };
    // A fixed seed gives the same 200 normals on every run, so a failure can be repeated.
    holdrand = 0x1234567u;
    for (int i = 0; i < 200; ++i)
        normals.push_back({flrand(-1.0f, 1.0f), flrand(-1.0f, 1.0f), flrand(-1.0f, 1.0f)});
    for (auto& n : normals)
    {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A very short vector is skipped rather than normalised.
        if (length < 0.01f)
            continue;
        for (float& c : n)
            c /= length;
        // u x v = n: seen from the front, u is right and v up.
        const float helper[3] = {std::fabs(n[0]) < 0.6f ? 1.0f : 0.0f, std::fabs(n[0]) < 0.6f ? 0.0f : 1.0f,
                                 0.0f};
        // u is the helper crossed with the normal. The helper is the x axis unless the normal
        // leans strongly along x, so the two are never parallel and the length divided by below is
        // at least about 0.6.
        float u[3] = {helper[1] * n[2] - helper[2] * n[1], helper[2] * n[0] - helper[0] * n[2],
                      helper[0] * n[1] - helper[1] * n[0]};
        const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (float& c : u)
            c /= ul;
        // v is n crossed with u; both are unit vectors at right angles, so v needs no normalising.
        const float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        const float centre[3] = {10.0f, -20.0f, 30.0f};
        // Gives the point a units right and b units up from the centre, in the plane of the
        // winding. The centre lies away from the origin, so the results must not depend on
        // position.
        auto at = [&](float a, float b, float* out)
        {
            for (int k = 0; k < 3; ++k)
                out[k] = centre[k] + a * u[k] + b * v[k];
        };
        // Top left, top right, bottom right, bottom left: clockwise from the front.
        float square[4][3];
        at(-4, 4, square[0]);
        at(4, 4, square[1]);
        at(4, -4, square[2]);
        at(-4, -4, square[3]);

        int i0 = -1, i1 = -1;
        Vec3ProjectionCoords(n.data(), &i0, &i1);
        // The same axis twice would flatten the square to a line, and the checks below would mean
        // nothing.
        ASSERT_NE(i0, i1);
        // Adds up cross products around the square, which gives twice its signed area. For the
        // normal (0, 0, 1) that is -128, twice the 64 of an 8 by 8 square, and the minus sign
        // means clockwise.
        float area = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float* a = square[k];
            const float* b = square[(k + 1) % 4];
            area += a[i0] * b[i1] - b[i0] * a[i1];
        }
        EXPECT_LT(area, 0.0f) << n[0] << " " << n[1] << " " << n[2];
        EXPECT_TRUE(ProjectedWindingContainsCoplanarPoint(square, 4, i0, i1, centre))
            << n[0] << " " << n[1] << " " << n[2];
        // The sides lie 4 from the centre, so these points are 2 past each one.
        const float past[4][2] = {{6, 0}, {-6, 0}, {0, 6}, {0, -6}};
        for (const auto& p : past)
        {
            float outside[3];
            at(p[0], p[1], outside);
            EXPECT_FALSE(ProjectedWindingContainsCoplanarPoint(square, 4, i0, i1, outside))
                << n[0] << " " << n[1] << " " << n[2] << " past " << p[0] << "," << p[1];
        }
    }
}

TEST(MathConstants, ConstantData)
{
    EXPECT_EQ(g_unit[3], 1.0f);
    EXPECT_EQ(g_zero[0], 0.0f);
    // Alignment to 16 bytes lets SIMD code load these four floats with aligned instructions.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_zero) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_unit) % 16, 0u);
    EXPECT_EQ(vec3_origin[2], 0.0f);
    EXPECT_FLOAT_EQ(math::Sin_3PiOver2[2], 4.712389f);
    EXPECT_FLOAT_EQ(math::Cos_Inv2PI[1], 0.15915494f);
}

} // namespace
