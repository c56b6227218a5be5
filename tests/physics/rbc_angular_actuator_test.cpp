// The angular actuator: the target carried over a frame at one rate and landed on the wanted one, its
// three rows as the solver receives them (goal axes in b1's pose, bounds from the power, the error and the
// target's rate), what it leaves out, and a servo turning a free box after its moving target.
#include "physics/phys_solver.h"
#include "physics/rbc_angular_actuator.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"
#include "tests/physics/joint_sub_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using math::Dir3;
using math::Mat43;

constexpr float kStep = 1.0f / 60.0f;

// The rotation about world z by angle, as rows (x turns toward y); w is zero.
Mat43 TurnZ(float angle)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.x = Dir3(c, s, 0.0f);
    m.y = Dir3(-s, c, 0.0f);
    return m;
}

// The rotation about world x by angle (y turns toward z).
Mat43 TurnX(float angle)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.y = Dir3(0.0f, c, s);
    m.z = Dir3(0.0f, -s, c);
    return m;
}

void ExpectNearDir(const Dir3& got, const Dir3& want, float tol)
{
    EXPECT_NEAR(got.v.x, want.v.x, tol);
    EXPECT_NEAR(got.v.y, want.v.y, tol);
    EXPECT_NEAR(got.v.z, want.v.z, tol);
}

void ExpectSameRows(const Mat43& got, const Mat43& want)
{
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(Mat43)), 0);
}

TEST(ActuatorTarget, SetHoldsTheTargetAtFullPowerScaleAndEnabled)
{
    rigid_body_constraint_angular_actuator a;
    std::memset(static_cast<void*>(&a), 0xff, sizeof(a));
    Mat43 target = TurnZ(0.25f);
    target.w = math::Position3(1.0f, 2.0f, 3.0f);
    a.set(40.0f, target);
    EXPECT_EQ(a.m_power, 40.0f);
    EXPECT_EQ(a.m_power_scale, 1.0f);
    EXPECT_TRUE(a.m_enabled);
    EXPECT_EQ(math::AbsSquared(a.m_a_vel), 0.0f);
    ExpectSameRows(a.m_target_mat, target);
    ExpectSameRows(a.m_next_target_mat, target);
}

// A next target 0.5 rad about one of b1's axes, a frame of 0.1 s in four sub-steps: the rate is 5 about
// that axis, the target turns 0.125 rad a sub-step, and the frame ends exactly on the wanted target.
TEST(ActuatorTarget, TurnsAtOneRateOverTheFrameAndLandsOnTheNextTarget)
{
    struct Case
    {
        const char* name;
        Mat43 (*turn)(float);
        Dir3 a_vel;
    } cases[] = {{"about z", TurnZ, Dir3(0.0f, 0.0f, 5.0f)}, {"about x", TurnX, Dir3(5.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigid_body_constraint_angular_actuator a;
        a.set(10.0f, PHYS_IDENTITY_MATRIX);
        a.m_target_mat.w = math::Position3(7.0f, 8.0f, 9.0f); // not part of the target
        const Mat43 next = c.turn(0.5f);
        a.m_next_target_mat = next;
        a.m_next_target_mat.w = math::Position3(-1.0f, 0.0f, 4.0f);

        a.outer_prolog_update(0.1f);
        EXPECT_EQ(a.m_target_mat.w.v.x, 0.0f);
        EXPECT_EQ(a.m_next_target_mat.w.v.z, 0.0f);
        EXPECT_NEAR(std::sqrt(math::AbsSquared(a.m_a_vel)), 5.0f, 1e-4f);
        ExpectNearDir(a.m_a_vel, c.a_vel, 1e-4f);

        for (int sub = 1; sub <= 4; ++sub)
        {
            SCOPED_TRACE(sub);
            a.inner_update(0.025f);
            const Mat43 want = c.turn(0.125f * static_cast<float>(sub));
            ExpectNearDir(a.m_target_mat.x, want.x, 1e-5f);
            ExpectNearDir(a.m_target_mat.y, want.y, 1e-5f);
            ExpectNearDir(a.m_target_mat.z, want.z, 1e-5f);
        }
        a.outer_epilog_update(0.1f);
        Mat43 landed = next;
        landed.w = math::Position3(0.0f, 0.0f, 0.0f);
        ExpectSameRows(a.m_target_mat, landed);
    }
}

// A target that does not move, and frames without time, give no rate: the sub-steps leave the target where
// it is, and the epilog still lands it.
TEST(ActuatorTarget, NoRateWithoutATurnOrAFrameTime)
{
    struct Case
    {
        const char* name;
        float turn, frame;
    } cases[] = {
        {"next equals current", 0.0f, 0.1f},
        {"zero frame", 0.5f, 0.0f},
        {"negative frame", 0.5f, -0.1f},
        {"frame not a number", 0.5f, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigid_body_constraint_angular_actuator a;
        a.set(10.0f, TurnX(0.3f));
        a.m_a_vel = Dir3(1.0f, 2.0f, 3.0f);
        a.m_next_target_mat = TurnX(0.3f + c.turn);
        a.outer_prolog_update(c.frame);
        EXPECT_EQ(math::AbsSquared(a.m_a_vel), 0.0f);
        a.inner_update(kStep);
        ExpectSameRows(a.m_target_mat, TurnX(0.3f));
        a.outer_epilog_update(c.frame);
        ExpectSameRows(a.m_target_mat, a.m_next_target_mat);
    }
}

// b1 moves and is yawed a quarter turn (its x along world y), b2 is fixed.
class ActuatorRows : public JointSubStep
{
  protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&act_), 0, sizeof(act_));
        pulse_sum_cache_reset(act_.m_ps_cache_list, 3);
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(1.0f, 0.0f, 0.0f), 0.0f);
        const Mat43 yaw = TurnZ(1.57079637f);
        moving_.m_mat.x = yaw.x;
        moving_.m_mat.y = yaw.y;
        moving_.m_mat.z = yaw.z;
        rbcint::set(&act_, &moving_, &fixed_);
        act_.set(50.0f, PHYS_IDENTITY_MATRIX);
    }
    // b2's axes: b1's turned further by `angle` about world `axis` (0 x, 1 y, 2 z).
    void TurnB2(int axis, float angle)
    {
        const Mat43 turn = axis == 0 ? TurnX(angle) : axis == 2 ? TurnZ(angle) : TurnY(angle);
        fixed_.m_mat.x = moving_.m_mat.x * turn;
        fixed_.m_mat.y = moving_.m_mat.y * turn;
        fixed_.m_mat.z = moving_.m_mat.z * turn;
    }
    static Mat43 TurnY(float angle)
    {
        Mat43 m = PHYS_IDENTITY_MATRIX;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        m.x = Dir3(c, 0.0f, -s);
        m.z = Dir3(s, 0.0f, c);
        return m;
    }

    rigid_body_constraint_angular_actuator act_;
};

// The rows' axes are the goal's y, z and x in world space (b1's pose applied), in that order, with their
// caches in order; the bounds are the sub-step's share of the power, scaled.
TEST_F(ActuatorRows, AxesCachesAndBoundsFollowThePowerAndTheGoal)
{
    struct Case
    {
        const char* name;
        float power, scale, delta_t, limit;
    } cases[] = {
        {"full power", 60.0f, 1.0f, 0.025f, 1.5f},
        {"half scale", 60.0f, 0.5f, 0.025f, 0.75f},
        {"power 0", 0.0f, 1.0f, 0.025f, 0.0f},
        {"scale 0", 60.0f, 0.0f, 0.025f, 0.0f},
    };
    const Dir3 axes[3] = {Dir3(-1.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 1.0f, 0.0f)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        act_.m_power = c.power;
        act_.m_power_scale = c.scale;
        TurnB2(0, 0.0f);
        StartSubStep();
        act_.setup_constraint(&psys_, c.delta_t);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const pulse_sum_angular& r = *rows[static_cast<size_t>(i)];
            ExpectNearDir(r.m_ud, axes[i], 1e-6f);
            EXPECT_EQ(r.m_pulse_sum_cache, &act_.m_ps_cache_list[i]);
            EXPECT_FLOAT_EQ(r.m_pulse_sum_max, c.limit);
            EXPECT_FLOAT_EQ(r.m_pulse_sum_min, -c.limit);
            EXPECT_EQ(r.m_cfm, 0.0f);
            EXPECT_NEAR(r.get_pos(), 0.0f, 1e-6f); // b2 on its goal
            EXPECT_EQ(r.m_b1, moving_.m_node);
            EXPECT_EQ(r.m_b2, nullptr);
        }
    }
}

// b2 off its goal about one axis: only the row about that axis sees the error (its sine), and the position
// pass takes it all out in the sub-step. The target's rate, carried into world space by b1, is the speed
// each row asks of b2 about its axis.
TEST_F(ActuatorRows, TheErrorGoesInOneSubStepAndTheRateIsFollowed)
{
    struct Case
    {
        const char* name;
        int axis; // world axis of b2's extra turn
        float angle;
        Dir3 a_vel_loc;
        float pos[3]; // per row: about goal y (world -x), goal z (world z), goal x (world y)
        float right_side[3];
    } cases[] = {
        {"on the goal, following", 0, 0.0f, Dir3(1.0f, 2.0f, 3.0f), {0, 0, 0}, {-2.0f, -3.0f, -1.0f}},
        {"0.3 about world z", 2, 0.3f, Dir3(0, 0, 0), {0, -0.295520207f, 0}, {0, 0, 0}},
        {"0.3 about world x", 0, 0.3f, Dir3(0, 0, 0), {0.295520207f, 0, 0}, {0, 0, 0}},
        {"-0.2 about world y", 1, -0.2f, Dir3(0, 0, 0), {0, 0, 0.198669329f}, {0, 0, 0}},
    };
    constexpr float dt = 0.025f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        act_.m_a_vel = c.a_vel_loc;
        TurnB2(c.axis, c.angle);
        StartSubStep();
        act_.setup_constraint(&psys_, dt);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const pulse_sum_angular& r = *rows[static_cast<size_t>(i)];
            EXPECT_NEAR(r.get_pos(), c.pos[i], 1e-6f);
            EXPECT_NEAR(r.m_big_dirt, -c.pos[i] / dt, 1e-4f);
            EXPECT_NEAR(r.m_right_side, c.right_side[i], 1e-6f);
        }
    }
}

TEST_F(ActuatorRows, NothingIsBuiltDisabledOrWithoutAMovingBody)
{
    struct Case
    {
        const char* name;
        bool enabled, moving;
    } cases[] = {{"disabled", false, true}, {"no moving body", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        act_.m_enabled = c.enabled;
        StartSubStep();
        if (!c.moving)
            moving_.m_node = nullptr;
        act_.setup_constraint(&psys_, kStep);
        EXPECT_TRUE(AngularRows().empty());
    }
}

// Room for two rows: the third is left out and nothing is written past the block.
TEST_F(ActuatorRows, ARowThatDoesNotFitIsLeftOut)
{
    StartSubStep(static_cast<int>(2 * sizeof(pulse_sum_angular)));
    act_.setup_constraint(&psys_, kStep);
    const std::vector<pulse_sum_angular*> rows = AngularRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->m_pulse_sum_cache, &act_.m_ps_cache_list[1]);
    EXPECT_EQ(psys_.m_solver_memory_allocater.m_buffer_cur, psys_.m_solver_memory_allocater.m_buffer_end);
}

// A weightless box held by the world, at rest on the identity. Its target turns 0.5 rad about z in a frame
// of 0.1 s: with power the box ends the frame on the target, turning at the target's rate; without power
// it stays put, and so does it with the actuator disabled, whose target still lands. A target already 0.5
// rad away that stands still is reached within the frame.
TEST(ActuatorScene, AServoTurnsTheBoxOntoItsTarget)
{
    struct Case
    {
        const char* name;
        float power;
        bool enabled;
        float from;  // the target at the frame's start, about z
        float angle; // the box's turn about z after the frame
        bool spin_checked;
        float spin; // its rate about z
    } cases[] = {
        {"powered", 1000.0f, true, 0.0f, 0.5f, true, 5.0f},
        {"no power", 0.0f, true, 0.0f, 0.0f, true, 0.0f},
        {"disabled", 1000.0f, false, 0.0f, 0.0f, true, 0.0f},
        {"a still target away", 1000.0f, true, 0.5f, 0.5f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorldCounts counts;
        counts.angular_actuators = 1;
        PhysTestWorld w(counts);
        rigid_body* box = w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
        ASSERT_NE(box, nullptr);
        rigid_body_constraint_angular_actuator* a =
            phys_sys::create_rbc_angular_actuator(phys_sys::get_environment_rigid_body(), box, 0);
        ASSERT_NE(a, nullptr);
        a->set(c.power, TurnZ(c.from));
        a->m_enabled = c.enabled;
        a->m_next_target_mat = TurnZ(0.5f);
        w.advance(0.1f);
        const Mat43 want = TurnZ(c.angle);
        ExpectNearDir(box->m_mat.x, want.x, 1e-3f);
        ExpectNearDir(box->m_mat.y, want.y, 1e-3f);
        if (c.spin_checked)
            ExpectNearDir(box->m_a_vel, Dir3(0.0f, 0.0f, c.spin), 1e-2f);
        ExpectSameRows(a->m_target_mat, a->m_next_target_mat);
    }
}
} // namespace
