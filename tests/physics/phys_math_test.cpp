// The value types' particular lanes and ties, the one-step square root, the two rotations and the
// re-orthonormalisation.
#include "physics/phys_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
bool SameBits(const math::Mat43& a, const math::Mat43& b)
{
    return std::memcmp(&a, &b, sizeof(math::Mat43)) == 0;
}

// A matrix whose every lane holds rubbish, so that what a routine leaves alone shows.
math::Mat43 Rubbish()
{
    math::Mat43 m;
    for (int i = 0; i < 16; ++i)
        (&m.x.v.x)[i] = 100.0f + static_cast<float>(i);
    return m;
}

TEST(PhysSqrtTest, ZeroIsZeroAndOthersAreCloseToTheRoot)
{
    EXPECT_EQ(phys_sqrt(0.0f), 0.0f);
    EXPECT_EQ(phys_sqrt(-0.0f), 0.0f);
    EXPECT_EQ(phys_sqrt(4.0f), 2.0f);
    for (float x : {1e-30f, 1e-10f, 0.000081f, 0.25f, 2.0f, 3.0f, 10.0f, 12345.678f, 1e6f, 3e30f})
    {
        const float r = std::sqrt(x);
        EXPECT_NEAR(phys_sqrt(x), r, r * 3e-7f) << x;
    }
}

TEST(PhysSqrtTest, RSqrtRoundsTheDoubleRootFirst)
{
    EXPECT_EQ(math::RSqrt(4.0f), 0.5f);
    EXPECT_EQ(math::RSqrt(2.0f), 1.0f / static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(math::RSqrt(0.0f), INFINITY);
}

TEST(LaneTest, MaxAndMinGiveTheSecondOnTiesAndUnordered)
{
    const math::Dir3 a(Float4{1, 2, 3, 4});
    const math::Dir3 b(Float4{1, 5, 0, 4});
    const math::Dir3 mx = phys_max(a, b);
    EXPECT_EQ(mx.v.x, 1.0f);
    EXPECT_EQ(mx.v.y, 5.0f);
    EXPECT_EQ(mx.v.z, 3.0f);
    EXPECT_EQ(mx.v.w, 4.0f);
    // Signed zeros tie, so the second argument's sign shows which one came back.
    const math::Dir3 za(Float4{0.0f, -0.0f, NAN, 1.0f});
    const math::Dir3 zb(Float4{-0.0f, 0.0f, 7.0f, NAN});
    for (const math::Dir3& r : {phys_max(za, zb), phys_min(za, zb)})
    {
        EXPECT_TRUE(std::signbit(r.v.x));
        EXPECT_FALSE(std::signbit(r.v.y));
        EXPECT_EQ(r.v.z, 7.0f);
        EXPECT_TRUE(std::isnan(r.v.w));
    }
    const math::Dir3 mn = phys_min(a, b);
    EXPECT_EQ(mn.v.y, 2.0f);
    EXPECT_EQ(mn.v.z, 0.0f);
    EXPECT_EQ((kx_max<int, int>(3, -4)), 3);
    EXPECT_EQ((kx_max<int, int>(-4, 3)), 3);
}

TEST(LaneTest, CrossClearsAndDotIgnoresTheFourthLane)
{
    const math::Dir3 a(Float4{1, 2, 3, 50});
    const math::Dir3 b(Float4{4, 5, 6, NAN});
    const math::Dir3 c = math::Cross(a, b);
    EXPECT_EQ(c.v.x, -3.0f);
    EXPECT_EQ(c.v.y, 6.0f);
    EXPECT_EQ(c.v.z, -3.0f);
    EXPECT_EQ(c.v.w, 0.0f);
    EXPECT_EQ(math::Dot(a, b), 32.0f);
    EXPECT_EQ(math::AbsSquared(a), 14.0f);
}

TEST(RotateTest, BelowTheThresholdIsExactlyTheIdentity)
{
    for (const math::Dir3& a :
         {math::Dir3(0.000009f, 0, 0), math::Dir3(0, -0.000009f, 0), math::Dir3(0, 0, 0)})
    {
        math::Mat43 m = Rubbish();
        make_rotate(&m, a, 1.0f, 1000.0f);
        EXPECT_TRUE(SameBits(m, PHYS_IDENTITY_MATRIX)) << a.v.x << " " << a.v.y;
    }
    // At the threshold the rotation is built, and the translation row is left as it was.
    math::Mat43 m = Rubbish();
    make_rotate(&m, math::Dir3(0, 0, 0.00001f), 1000.0f, 1000.0f);
    EXPECT_FALSE(SameBits(m, PHYS_IDENTITY_MATRIX));
    EXPECT_NEAR(m.x.v.y, std::sin(0.01f), 1e-6f);
    EXPECT_EQ(m.w.v.x, Rubbish().w.v.x);
    EXPECT_EQ(m.x.v.w, 0.0f);
}

TEST(RotateTest, TheAngleIsCappedOnlyAboveTheCap)
{
    // A rate of 2 has an exact one-step length, so a·dt meets the cap to the bit.
    const math::Dir3 a_vel(0, 0, 2.0f);
    const math::Dir3 axis(0, 0, 1.0f);
    const float cap = PHYS_MAX_PREDICTION_ANGLE;
    struct Case
    {
        float delta_t;
        float angle; // the angle the rotation must have
    };
    const Case cases[] = {
        {cap / 2, cap},
        {std::nextafter(cap / 2, 1.0f), cap},
        {10.0f, cap},
        {0.25f, 0.5f},
    };
    for (const Case& c : cases)
    {
        math::Mat43 m = Rubbish();
        make_rotate(&m, a_vel, c.delta_t, cap);
        math::Mat43 ref = Rubbish();
        make_rotate(ref, axis, cosf(c.angle), sinf(c.angle));
        EXPECT_TRUE(SameBits(m, ref)) << "dt " << c.delta_t;
    }
    // Without a cap in reach the same rate turns much further.
    math::Mat43 free_turn = Rubbish();
    make_rotate(&free_turn, a_vel, 1.0f, 1000.0f);
    math::Mat43 ref = Rubbish();
    make_rotate(ref, axis, cosf(2.0f), sinf(2.0f));
    EXPECT_TRUE(SameBits(free_turn, ref));
}

TEST(RotateTest, QuarterTurnAboutZTurnsXIntoY)
{
    math::Mat43 m = Rubbish();
    make_rotate(m, math::Dir3(0, 0, 1), 0.0f, 1.0f);
    const math::Dir3 x = math::UnitDirX() * m;
    EXPECT_EQ(x.v.x, 0.0f);
    EXPECT_EQ(x.v.y, 1.0f);
    EXPECT_EQ(x.v.z, 0.0f);
    const math::Dir3 y = math::UnitDirY() * m;
    EXPECT_EQ(y.v.x, -1.0f);
    EXPECT_EQ(y.v.y, 0.0f);
    // From a rate: pi/2 per second for one second.
    make_rotate(&m, math::Dir3(0, 0, 2.0f), 0.78539816f, 1000.0f);
    const math::Dir3 xr = math::UnitDirX() * m;
    EXPECT_NEAR(xr.v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(xr.v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(xr.v.z, 0.0f, 1e-6f);
}

TEST(OrthonormalizeTest, SkewedRowsBecomeOrthonormalWithXKept)
{
    math::Mat43 m;
    m.x.v = {2.0f, 0.5f, 0.1f, 9.0f};
    m.y.v = {1.0f, 3.0f, 0.2f, 0.0f};
    m.z.v = {5.0f, 5.0f, 5.0f, 5.0f};
    m.w.v = {7.0f, 8.0f, 9.0f, 1.0f};
    const math::Dir3 old_x(m.x.v.x, m.x.v.y, m.x.v.z);
    orthonormalize(&m);
    const math::Dir3 rows[3] = {m.x, m.y, m.z};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(math::AbsSquared(rows[i]), 1.0f, 1e-6f) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_NEAR(math::Dot(rows[i], rows[j]), 0.0f, 1e-6f) << i << j;
    }
    const math::Dir3 along = math::Cross(m.x, old_x);
    EXPECT_NEAR(math::AbsSquared(along), 0.0f, 1e-10f);
    EXPECT_GT(math::Dot(m.x, old_x), 0.0f);
    // Right-handed: z is x cross y, with its fourth lane cleared; x keeps its own fourth lane.
    EXPECT_GT(math::Dot(math::Cross(m.x, m.y), m.z), 0.999f);
    EXPECT_EQ(m.z.v.w, 0.0f);
    EXPECT_EQ(m.x.v.w, 9.0f);
    EXPECT_EQ(m.w.v.x, 7.0f);
    EXPECT_EQ(m.w.v.w, 1.0f);
}
} // namespace
