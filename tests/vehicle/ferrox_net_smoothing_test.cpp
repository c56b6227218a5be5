// A client's wheeled vehicle corrected from the server's samples: what a sample may change, the snap and
// its kept error, and the error fading while the vehicle is drawn.
#include "vehicle/ferrox_net_smoothing.h"

#include "bgame/bg_public.h"
#include "core/q_angles.h"
#include "physics/rigid_body.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float kTol = 1e-3f;

// Holds the two trajectories a correction reads. Both start zeroed, so a test that sets no trDelta
// describes a vehicle at rest.
struct Sample
{
    trajectory_t pos{};
    trajectory_t apos{};
};

// Yaw goes into index 1 of the angles, and pitch and roll stay zero.
Sample At(float x, float y, float z, float yaw = 0.0f)
{
    Sample s;
    s.pos.trBase[0] = x;
    s.pos.trBase[1] = y;
    s.pos.trBase[2] = z;
    s.apos.trBase[1] = yaw;
    return s;
}

struct Body
{
    rigid_body rb{};
    float errorOrigin[3] = {};
    float errorAngles[3] = {};

    // Identity axes at the origin make the corrected position equal to the jump itself, so
    // expected values can be read straight off the sample.
    Body()
    {
        rb.m_mat.x = math::Dir3(1, 0, 0);
        rb.m_mat.y = math::Dir3(0, 1, 0);
        rb.m_mat.z = math::Dir3(0, 0, 1);
        rb.m_mat.w = math::Position3(0, 0, 0);
    }
    // Changes rb and both error arrays in place and returns whether the pose was snapped. With no
    // cgToBody the offset is zero, so the body's centre and the sample's origin coincide.
    bool Correct(const Sample& s, float timeDifference, const float* cgToBody = nullptr)
    {
        static const float none[3] = {};
        return FerroxNet_CorrectBody(rb, cgToBody ? cgToBody : none, s.pos, s.apos, timeDifference,
                                     errorOrigin, errorAngles);
    }
    float Yaw() const
    {
        const float forward[3] = {rb.m_mat.x[0], rb.m_mat.x[1], rb.m_mat.x[2]};
        return vectoyaw(forward);
    }
};

// The smallest speed whose square reaches the cap, and the largest below it.
float SpeedAtCap(bool below)
{
    // The rounded root may square to either side of the cap, so the loops walk one float at a
    // time: up until the square reaches the cap, then, if asked, down until it first falls short.
    float v = sqrtf(FERROX_NET_VELOCITY_CAP_SQ);
    while (v * v < FERROX_NET_VELOCITY_CAP_SQ)
        v = nextafterf(v, 1000.0f);
    while (below && v * v >= FERROX_NET_VELOCITY_CAP_SQ)
        v = nextafterf(v, 0.0f);
    return v;
}

// A false return does not mean an untouched body: at offset 9 a speed of 4 is copied into m_t_vel,
// while a speed of 2 is ignored and the velocity stays 0.
TEST(FerroxNetSmoothing, ACorrectionUnderTenUnitsLeavesThePoseAndSnapsOnlyAVelocityThreeOff)
{
    const struct
    {
        float offset, speed;
        float speedAfter;
    } cases[] = {
        {9.0f, 2.0f, 0.0f},
        {9.0f, 4.0f, 4.0f},
        {9.9f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Body b;
        Sample s = At(c.offset, 0, 0);
        s.pos.trDelta[0] = c.speed;
        EXPECT_FALSE(b.Correct(s, 0.0f)) << c.offset << " " << c.speed;
        EXPECT_EQ(b.rb.m_mat.w.v.x, 0.0f);
        EXPECT_EQ(b.rb.m_t_vel[0], c.speedAfter) << c.offset << " " << c.speed;
        EXPECT_EQ(b.errorOrigin[0], 0.0f);
    }
}

TEST(FerroxNetSmoothing, SamplesHalfASecondAwayOrAtTheSpeedCapChangeNothing)
{
    const struct
    {
        float timeDifference, speed;
        bool taken;
        // Rows that leave x out get 100, well past the ten-unit limit, so an accepted sample has
        // to snap and return true. The first row replaces it with NAN.
        float x = 100.0f;
    } cases[] = {
        {0.0f, 0.0f, false, NAN},
        {NAN, 0.0f, false},
        {0.0f, NAN, false},
        {0.5f, 0.0f, false},
        {-0.5f, 0.0f, false},
        {0.49f, 0.0f, true},
        {-0.49f, 0.0f, true},
        {0.0f, SpeedAtCap(false), false},
        {0.0f, SpeedAtCap(true), true},
    };
    for (const auto& c : cases)
    {
        Body b;
        b.rb.m_a_vel = math::Dir3(0.0f, 0.0f, 0.0f);
        Sample s = At(c.x, 0, 0);
        s.pos.trDelta[1] = c.speed;
        // A spin the body lacks, so a refused sample that still leaked its angular velocity would
        // show up below.
        s.apos.trDelta[2] = 5.0f;
        EXPECT_EQ(b.Correct(s, c.timeDifference), c.taken) << c.timeDifference << " " << c.speed;
        if (!c.taken)
        {
            EXPECT_EQ(b.rb.m_mat.w.v.x, 0.0f);
            EXPECT_EQ(b.rb.m_t_vel[1], 0.0f);
            EXPECT_EQ(b.rb.m_a_vel[2], 0.0f);
            EXPECT_EQ(b.errorOrigin[0], 0.0f);
        }
    }
}

// Position runs on to 100 + 40 * 0.25 = 110. The spin adds 4 * 0.25 = 1 radian, 57.29578 degrees,
// to the yaw of 90.
TEST(FerroxNetSmoothing, ASnapKeepsTheJumpAsErrorAndTurnsTheBodyOnByItsSpin)
{
    Body b;
    Sample s = At(100, 0, 20, 90.0f);
    s.pos.trDelta[0] = 40.0f;
    s.apos.trDelta[2] = 4.0f; // rad/s about up, far enough off to be taken
    ASSERT_TRUE(b.Correct(s, 0.25f));
    EXPECT_NEAR(b.rb.m_mat.w.v.x, 110.0f, kTol);
    EXPECT_NEAR(b.rb.m_mat.w.v.z, 20.0f, kTol);
    EXPECT_NEAR(b.rb.m_last_position[0], 110.0f, kTol);
    EXPECT_NEAR(b.Yaw(), 90.0f + 57.29578f, 0.01f);
    // The error is the old pose minus the new one, 0 - 110, so adding it to the snapped pose gives
    // back the place where the vehicle was drawn before.
    EXPECT_NEAR(b.errorOrigin[0], -110.0f, kTol);
    EXPECT_NEAR(b.errorOrigin[2], -20.0f, kTol);
    EXPECT_NEAR(b.errorAngles[1], -(90.0f + 57.29578f), 0.01f);
    // The body stays orthonormal.
    const math::Dir3& x = b.rb.m_mat.x;
    const math::Dir3& y = b.rb.m_mat.y;
    EXPECT_NEAR(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 1.0f, kTol);
    EXPECT_NEAR(x[0] * y[0] + x[1] * y[1] + x[2] * y[2], 0.0f, kTol);
}

TEST(FerroxNetSmoothing, TheNetworkBodyCarriesTheCentreOfMassAlongTheSamplesAxes)
{
    // Centre of mass 20 ahead of the origin (the body frame offset is minus it), the sample facing yaw 90:
    // the body belongs 20 along +y of the origin.
    const float cgToBody[3] = {-20.0f, 0.0f, 0.0f};
    Body b;
    ASSERT_TRUE(b.Correct(At(0, 100, 0, 90.0f), 0.0f, cgToBody));
    EXPECT_NEAR(b.rb.m_mat.w.v.x, 0.0f, kTol);
    // The sample's forward axis is +y at yaw 90, so the 20 units are added to the origin's 100.
    // Unrotated, they would have landed on x.
    EXPECT_NEAR(b.rb.m_mat.w.v.y, 120.0f, kTol);
}

// The share left is 1 - 4 * elapsed seconds, floored at zero: 100 ms leaves 0.6, 50 ms leaves 0.8,
// and 400 ms leaves 0, not a negative error.
TEST(FerroxNetSmoothing, TheErrorFadesFourTimesASecondAndIsGoneAfterAQuarter)
{
    const struct
    {
        int last, now;
        float left; // share of the error still there
        int lastAfter;
    } cases[] = {
        {1000, 1100, 0.6f, 1100}, {1000, 1050, 0.8f, 1050}, {1000, 1250, 0.0f, 1250},
        {1000, 1400, 0.0f, 1400}, {0, 5000, 0.0f, 5000},  // the first draw after set-up
        {1000, 1000, 1.0f, 1000}, {1000, 900, 1.0f, 900}, // time running back reduces nothing
    };
    for (const auto& c : cases)
    {
        float origin[3] = {8.0f, -4.0f, 2.0f};
        float angles[3] = {10.0f, 40.0f, -20.0f};
        int last = c.last;
        FerroxNet_ReduceError(origin, angles, &last, c.now);
        // The stored time follows the clock even when it runs back from 1000 to 900, so fading
        // resumes from 900 on the next call.
        EXPECT_EQ(last, c.lastAfter);
        EXPECT_NEAR(origin[0], 8.0f * c.left, kTol) << c.last << " " << c.now;
        EXPECT_NEAR(origin[1], -4.0f * c.left, kTol) << c.last << " " << c.now;
        EXPECT_NEAR(angles[1], 40.0f * c.left, kTol) << c.last << " " << c.now;
        EXPECT_NEAR(angles[2], -20.0f * c.left, kTol) << c.last << " " << c.now;
    }
}

} // namespace
