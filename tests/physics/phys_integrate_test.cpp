// The body side of a solver sub-step on hand-made nodes: velocity prediction (forces, gravity, the
// gyroscopic term, the speed cap and the energy guard), integration, re-orthonormalisation and the rest
// test of a partition.
#include "physics/phys_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
using math::Dir3;
using math::Dir3_Zero;
using math::Mat43;

constexpr float kPi = 3.14159265f;

// Twice the rotational energy, in the body's axes.
float RotationalEnergy(const rigid_body& rb)
{
    const Dir3 w = phys_inv_multiply(rb.m_mat, rb.m_a_vel);
    const Dir3 moments = math::Inv(rb.m_inv_inertia);
    return (w.v.x * moments.v.x * w.v.x + w.v.y * moments.v.y * w.v.y) + w.v.z * moments.v.z * w.v.z;
}

// A partition of up to four bodies, each with its node in the solver's list, as the driver makes them.
class IntegrateTest : public ::testing::Test
{
  protected:
    rigid_body* Body(float mass, const Dir3& inertia, const Dir3& t_vel, const Dir3& a_vel,
                     const Mat43& mat = PHYS_IDENTITY_MATRIX)
    {
        rigid_body* rb = &m_bodies[m_count];
        rb->set(mass, inertia, mat, t_vel, a_vel, 0);
        rb->m_gravity_acc_vec = Dir3_Zero();
        pulse_sum_node* node = &m_nodes[m_count];
        rbint::setup_constraint(rb, node);
        node->t_vel = Dir3(5.0f); // whatever the scratch held
        node->a_vel = Dir3(5.0f);
        m_solver.m_list_pulse_sum_node.append(node);
        ++m_count;
        return rb;
    }
    // One sub-step without rows: nodes rebuilt, velocities predicted, bodies integrated.
    void SubStep(float dt)
    {
        m_solver.m_si.m_delta_t = dt;
        for (int i = 0; i < m_count; ++i)
            rbint::setup_constraint(&m_bodies[i], &m_nodes[i]);
        m_solver.predict_velocities();
        m_solver.integrate_bodies();
    }
    void Integrate(float dt)
    {
        m_solver.m_si.m_delta_t = dt;
        m_solver.integrate_bodies();
    }
    void Predict(float dt)
    {
        m_solver.m_si.m_delta_t = dt;
        m_solver.predict_velocities();
    }

    pulse_sum_constraint_solver m_solver{};
    rigid_body m_bodies[4];
    pulse_sum_node m_nodes[4];
    int m_count = 0;
};

bool SameBits(const Dir3& a, const Dir3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST_F(IntegrateTest, FreeFallFollowsTheSemiImplicitSum)
{
    rigid_body* rb = Body(2.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3_Zero(), Dir3_Zero());
    const Dir3 g(0.0f, -9.8f, 0.0f);
    rb->m_gravity_acc_vec = g;
    const float dt = 1.0f / 60.0f;

    Predict(dt);
    EXPECT_TRUE(SameBits(rb->m_t_vel, g * dt));
    EXPECT_TRUE(SameBits(rb->m_last_t_vel, Dir3_Zero()));
    EXPECT_TRUE(SameBits(m_nodes[0].t_vel, Dir3_Zero()));
    EXPECT_TRUE(SameBits(m_nodes[0].a_vel, Dir3_Zero()));
    Integrate(dt);

    Dir3 v = g * dt;
    Dir3 p = dt * v;
    for (int i = 1; i < 120; ++i)
    {
        SubStep(dt);
        v += dt * g;
        p += dt * v;
    }
    EXPECT_TRUE(SameBits(rb->m_t_vel, v));
    EXPECT_TRUE(SameBits(toDir3(rb->m_mat.w), p));
    EXPECT_TRUE(std::memcmp(&rb->m_mat, &PHYS_IDENTITY_MATRIX, 3 * sizeof(Dir3)) == 0);
    EXPECT_NEAR(p.v.y, -0.5f * 9.8f * 4.0f, 0.2f); // two seconds of fall, to the first order in dt
}

TEST_F(IntegrateTest, ForceAndTorqueActThroughMassAndWorldInertia)
{
    const Mat43 turned = []
    {
        Mat43 m = PHYS_IDENTITY_MATRIX;
        make_rotate(m, math::UnitDirZ(), 0.0f, 1.0f); // a quarter turn: body x along world y
        return m;
    }();
    rigid_body* rb = Body(4.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(1.0f, 0.0f, 0.0f), Dir3_Zero(), turned);
    rb->m_inv_inertia = Dir3(0.5f, 1.0f, 1.0f); // the body's x axis, along world y, turns most easily
    rbint::setup_constraint(rb, &m_nodes[0]);
    rb->m_force_sum = Dir3(8.0f, 0.0f, 0.0f);
    rb->m_torque_sum = Dir3(0.0f, 3.0f, 0.0f); // about world y, the body's x
    Predict(0.5f);
    EXPECT_NEAR(rb->m_t_vel.v.x, 1.0f + 0.5f * (0.25f * 8.0f), 1e-6f);
    EXPECT_NEAR(rb->m_a_vel.v.y, 0.5f * 0.5f * 3.0f, 1e-6f);
    EXPECT_NEAR(rb->m_a_vel.v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->m_a_vel.v.z, 0.0f, 1e-6f);
    EXPECT_TRUE(SameBits(rb->m_last_t_vel, Dir3(1.0f, 0.0f, 0.0f)));
}

// The explicit Euler step of a free spin is corrected back onto the energy it started with, so the spin
// can only shed energy; the direction still precesses.
TEST_F(IntegrateTest, GyroscopicTermNeverRaisesRotationalEnergy)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::uniform_real_distribution<float> moment(0.2f, 4.0f);
    for (int i = 0; i < 4; ++i)
        Body(1.0f, Dir3(moment(rng), moment(rng), moment(rng)), Dir3_Zero(), Dir3(u(rng), u(rng), u(rng)));
    for (int step = 0; step < 50; ++step)
    {
        float before[4];
        for (int i = 0; i < m_count; ++i)
            before[i] = RotationalEnergy(m_bodies[i]);
        SubStep(1.0f / 30.0f);
        for (int i = 0; i < m_count; ++i)
            EXPECT_LE(RotationalEnergy(m_bodies[i]), before[i] * (1.0f + 1e-5f))
                << "body " << i << " step " << step;
    }

    // A spin about no principal axis changes direction in the body by (I w) x w.
    m_solver.m_list_pulse_sum_node.remove_all();
    m_count = 0;
    rigid_body* rb = Body(1.0f, Dir3(1.0f, 2.0f, 3.0f), Dir3_Zero(), Dir3(1.0f, 1.0f, 1.0f));
    Predict(0.01f);
    const float e0 = 6.0f;
    EXPECT_NEAR(RotationalEnergy(*rb), e0, 1e-5f);
    const Dir3 expected_dir(0.99f, 1.01f, 1.0f - 0.01f / 3.0f);
    const float n = std::sqrt(math::AbsSquared(rb->m_a_vel));
    const float ne = std::sqrt(math::AbsSquared(expected_dir));
    EXPECT_NEAR(rb->m_a_vel.v.x / n, expected_dir.v.x / ne, 1e-6f);
    EXPECT_NEAR(rb->m_a_vel.v.y / n, expected_dir.v.y / ne, 1e-6f);
    EXPECT_NEAR(rb->m_a_vel.v.z / n, expected_dir.v.z / ne, 1e-6f);
}

TEST_F(IntegrateTest, AngularSpeedAboveTheCapIsScaledToIt)
{
    struct Case
    {
        Dir3 a_vel;
        Dir3 expected;
    };
    const Case cases[] = {
        {Dir3(30.0f, 40.0f, 0.0f), Dir3(6.0f, 8.0f, 0.0f)},
        {Dir3(0.0f, 0.0f, -25.0f), Dir3(0.0f, 0.0f, -10.0f)},
        {Dir3(6.0f, 8.0f, 0.0f), Dir3(6.0f, 8.0f, 0.0f)}, // exactly at the cap: untouched
    };
    for (const Case& c : cases)
        Body(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3_Zero(), c.a_vel)->m_max_avel = 10.0f;
    Predict(0.01f);
    // Speeds whose scaling rounds exactly: the cap is met to the bit.
    for (int i = 0; i < m_count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameBits(m_bodies[i].m_a_vel, cases[i].expected));
        EXPECT_EQ(math::AbsSquared(m_bodies[i].m_a_vel), 100.0f);
    }
}

// A long step makes the gyroscopic term gain energy; the guard takes it back only above 1e-5.
TEST_F(IntegrateTest, EnergyGuardIgnoresTinySpins)
{
    struct Case
    {
        float scale; // of the spin (1, 1, 1) 1e-3, with the step shrunk to keep the same turn
        bool guarded;
    };
    const Case cases[] = {{1.0f, false}, {1.1f, true}};
    for (const Case& c : cases)
    {
        m_solver.m_list_pulse_sum_node.remove_all();
        m_count = 0;
        const float s = 1e-3f * c.scale;
        rigid_body* rb = Body(1.0f, Dir3(1.0f, 2.0f, 3.0f), Dir3_Zero(), Dir3(s, s, s));
        const float e0 = RotationalEnergy(*rb);
        Predict(1000.0f / c.scale);
        const float e1 = RotationalEnergy(*rb);
        SCOPED_TRACE(c.scale);
        if (c.guarded)
        {
            EXPECT_NEAR(e1, e0, e0 * 1e-5f);
        }
        else
        {
            EXPECT_GT(e1, e0 * 1.4f);
            EXPECT_LE(e1, 1e-5f);
        }
    }
}

TEST_F(IntegrateTest, SolverChangesMoveAndTurnTheBody)
{
    rigid_body* rb = Body(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.0f, 1.0f, 0.0f), Dir3_Zero());
    rb->m_mat.w = math::Position3(1.0f, 0.0f, 0.0f);
    m_nodes[0].t_vel = Dir3(2.0f, 0.0f, 0.0f);
    m_nodes[0].a_vel = Dir3(0.0f, 0.0f, kPi);
    Integrate(0.5f);
    EXPECT_TRUE(SameBits(rb->m_t_vel, Dir3(2.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(SameBits(toDir3(rb->m_mat.w), Dir3(2.0f, 0.5f, 0.0f)));
    // A quarter turn about z: the body's x axis now points along world y.
    EXPECT_NEAR(rb->m_mat.x.v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->m_mat.x.v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(rb->m_mat.y.v.x, -1.0f, 1e-6f);
    EXPECT_NEAR(rb->m_mat.z.v.z, 1.0f, 1e-6f);
    EXPECT_EQ(rb->m_tick, 1u);
}

TEST_F(IntegrateTest, SixthIntegrationReorthonormalises)
{
    Mat43 skewed = PHYS_IDENTITY_MATRIX;
    skewed.x = Dir3(2.0f, 0.0f, 0.0f);
    skewed.y = Dir3(1.0f, 1.0f, 0.0f);
    skewed.z = Dir3(0.0f, 0.0f, 5.0f);
    rigid_body* rb = Body(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3_Zero(), Dir3_Zero(), skewed);
    for (unsigned int i = 1; i <= 5; ++i)
    {
        m_nodes[0].t_vel = Dir3_Zero();
        m_nodes[0].a_vel = Dir3_Zero();
        Integrate(0.01f);
        EXPECT_EQ(rb->m_tick, i);
    }
    EXPECT_TRUE(SameBits(rb->m_mat.x, skewed.x));
    EXPECT_TRUE(SameBits(rb->m_mat.z, skewed.z));
    Integrate(0.01f);
    EXPECT_EQ(rb->m_tick, 0u);
    EXPECT_NEAR(rb->m_mat.x.v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(rb->m_mat.y.v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->m_mat.y.v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(rb->m_mat.z.v.z, 1.0f, 1e-6f);
}

// The rest test's three thresholds each count when met exactly.
TEST_F(IntegrateTest, RestTestAcceptsItsThresholdsExactly)
{
    // (9, y, 0) has a squared length of exactly 141.61 in float arithmetic.
    const float y = 7.78524256f;
    struct Case
    {
        const char* name;
        float vy;
        float time_before;
        int contacts; // against a minimum of 2
        bool stable_before;
        bool stable_after;
        float time_after;
    };
    const Case cases[] = {
        {"on every threshold", y, 0.25f, 2, false, true, 0.5f},
        {"just above the speed", std::nextafter(y, 100.0f), 0.25f, 2, true, false, 0.0f},
        {"one contact short", y, 0.25f, 1, false, false, 0.5f},
        {"not long enough", y, 0.125f, 2, false, false, 0.375f},
        {"already stable", y, 0.1f, 0, true, true, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_solver.m_list_pulse_sum_node.remove_all();
        m_count = 0;
        rigid_body* rb = Body(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(9.0f, c.vy, 0.0f), Dir3_Zero());
        rb->m_stable_min_contact_count = 2;
        rb->m_contact_count = c.contacts;
        rb->m_stable_energy_time = c.time_before;
        rb->set_flag(RB_FLAG_STABLE, c.stable_before);
        m_nodes[0].t_vel = Dir3_Zero();
        m_nodes[0].a_vel = Dir3_Zero();
        Integrate(0.25f);
        if (c.vy == y)
        {
            ASSERT_EQ(rb->m_stable_te, 141.61f);
        }
        else
        {
            ASSERT_GT(rb->m_stable_te, 141.61f);
        }
        EXPECT_EQ((rb->m_flags & RB_FLAG_STABLE) != 0, c.stable_after);
        EXPECT_EQ(rb->m_stable_energy_time, c.time_after);
        EXPECT_EQ((rb->m_flags & RB_FLAG_ASLEEP) != 0, c.stable_after);
    }
}

// One body that must stay awake, or that moves, wakes the whole partition.
TEST_F(IntegrateTest, PartitionSleepsOnlyAsAWhole)
{
    struct Case
    {
        const char* name;
        unsigned int extra_flags; // on the middle body
        float speed;              // of the middle body
        bool asleep;
    };
    const Case cases[] = {
        {"all at rest", 0, 0.0f, true},
        {"one kept awake", RB_FLAG_KEEP_AWAKE, 0.0f, false},
        {"one moving", 0, 12.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_solver.m_list_pulse_sum_node.remove_all();
        m_count = 0;
        for (int i = 0; i < 3; ++i)
        {
            rigid_body* rb =
                Body(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(i == 1 ? c.speed : 0.0f, 0.0f, 0.0f), Dir3_Zero());
            rb->m_flags = RB_FLAG_STABLE | (c.asleep ? 0u : RB_FLAG_ASLEEP) | (i == 1 ? c.extra_flags : 0u);
            m_nodes[i].t_vel = Dir3_Zero();
            m_nodes[i].a_vel = Dir3_Zero();
        }
        Integrate(0.1f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((m_bodies[i].m_flags & RB_FLAG_ASLEEP) != 0, c.asleep) << "body " << i;
    }
}
