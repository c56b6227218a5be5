// The upright keeper: the lean it measures (sign, upside down, an up direction along the forward axis, the
// threshold below which there is none), its roll row as the solver receives it, what it leaves out, and a
// rolled box settling level, or rolled by its lean axis's angle the other way.
#include "physics/phys_solver.h"
#include "physics/rbc_upright.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"
#include "tests/physics/joint_sub_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using math::Dir3;
using math::Mat43;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

// Rotations as rows (row vector times matrix), right-handed about world x, y and z.
Mat43 TurnX(float a)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.y = Dir3(0.0f, std::cos(a), std::sin(a));
    m.z = Dir3(0.0f, -std::sin(a), std::cos(a));
    return m;
}
Mat43 TurnY(float a)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.x = Dir3(std::cos(a), 0.0f, -std::sin(a));
    m.z = Dir3(std::sin(a), 0.0f, std::cos(a));
    return m;
}
Mat43 TurnZ(float a)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.x = Dir3(std::cos(a), std::sin(a), 0.0f);
    m.y = Dir3(-std::sin(a), std::cos(a), 0.0f);
    return m;
}
// a's turn followed by b's.
Mat43 Then(const Mat43& a, const Mat43& b)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    m.x = a.x * b;
    m.y = a.y * b;
    m.z = a.z * b;
    return m;
}
void SetAxes(rigid_body* rb, const Mat43& r)
{
    rb->m_mat.x = r.x;
    rb->m_mat.y = r.y;
    rb->m_mat.z = r.z;
}

// A vehicle's frame: forward x, right -y, up z; the up direction world z; the lean axis the up axis
// turned by `lean` about the forward axis.
void Configure(rigid_body_constraint_upright* u, float lean = 0.0f)
{
    u->m_b1_forward_axis_loc = Dir3(1.0f, 0.0f, 0.0f);
    u->m_b1_right_axis_loc = Dir3(0.0f, -1.0f, 0.0f);
    u->m_b1_up_axis_loc = Dir3(0.0f, 0.0f, 1.0f);
    u->m_b1_lean_axis_loc = u->m_b1_up_axis_loc * TurnX(lean);
    u->m_b2_up_axis_loc = Dir3(0.0f, 0.0f, 1.0f);
    u->m_lean_angle = 0.0f;
    u->m_lean_angle_calc_delta_t = 0.0f;
    u->m_enabled = true;
}

class UprightRow : public JointSubStep
{
  protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&up_), 0, sizeof(up_));
        pulse_sum_cache_reset(up_.m_ps_cache_list, 1);
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        rbcint::set(&up_, &moving_, &fixed_);
        Configure(&up_);
    }

    rigid_body_constraint_upright up_;
};

TEST_F(UprightRow, LeanIsTheRollAboutTheForwardAxisPositiveAsTheRightSideSinks)
{
    struct Case
    {
        const char* name;
        Mat43 pose;
        Dir3 up;
        float lean;
    } cases[] = {
        {"level", PHYS_IDENTITY_MATRIX, Dir3(0, 0, 1), 0.0f},
        {"rolled right 0.3", TurnX(0.3f), Dir3(0, 0, 1), 0.3f},
        {"rolled left 0.3", TurnX(-0.3f), Dir3(0, 0, 1), -0.3f},
        {"rolled right 0.3, then yawed", Then(TurnX(0.3f), TurnZ(1.0f)), Dir3(0, 0, 1), 0.3f},
        {"pitched 0.4 only", TurnY(0.4f), Dir3(0, 0, 1), 0.0f},
        {"forward axis along the up direction", TurnY(-kPi / 2.0f), Dir3(0, 0, 1), 0.0f},
        {"up direction along forward, off by 1e-4", PHYS_IDENTITY_MATRIX, Dir3(1.0f, 1e-4f, 0.0f), 0.0f},
        {"up direction along forward, off by 1.5e-4", PHYS_IDENTITY_MATRIX, Dir3(1.0f, 1.5e-4f, 0.0f),
         kPi / 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetAxes(&moving_, c.pose);
        up_.m_b2_up_axis_loc = c.up;
        EXPECT_NEAR(up_.calc_current_lean_angle(), c.lean, 1e-6f);
    }
}

TEST_F(UprightRow, UpsideDownLeansByPi)
{
    SetAxes(&moving_, TurnX(kPi));
    EXPECT_NEAR(std::fabs(up_.calc_current_lean_angle()), kPi, 1e-6f);
}

// b1 yawed a quarter turn (forward along world y): the row acts about the forward axis in world space and
// halves the lean direction's roll error per sub-step, less below 1/240 s.
TEST_F(UprightRow, TheRowHalvesTheRollErrorAboutTheWorldForwardAxis)
{
    struct Case
    {
        const char* name;
        float lean, delta_t;
        float pos, big_dirt;
    } cases[] = {
        {"lean axis the up axis", 0.0f, kStep, 0.0f, 0.0f},
        {"lean axis turned 0.2", 0.2f, kStep, 0.198669329f, -5.96007986f},
        {"lean axis turned -0.2", -0.2f, kStep, -0.198669329f, 5.96007986f},
        {"sub-step below the correction floor", 0.2f, 1.0f / 480.0f, 0.198669329f, -23.8403194f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Configure(&up_, c.lean);
        SetAxes(&moving_, TurnZ(kPi / 2.0f));
        StartSubStep();
        up_.setup_constraint(&psys_, c.delta_t);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(rows.size(), 1u);
        const pulse_sum_angular& r = *rows[0];
        EXPECT_NEAR(r.m_ud.v.x, 0.0f, 1e-6f);
        EXPECT_NEAR(r.m_ud.v.y, 1.0f, 1e-6f);
        EXPECT_NEAR(r.get_pos(), c.pos, 1e-6f);
        EXPECT_NEAR(r.m_big_dirt, c.big_dirt, 1e-4f);
        EXPECT_EQ(r.m_right_side, 0.0f);
        EXPECT_EQ(r.m_cfm, 0.0f);
        EXPECT_EQ(r.m_pulse_sum_min, -1e7f);
        EXPECT_EQ(r.m_pulse_sum_max, 1e7f);
        EXPECT_EQ(r.m_pulse_sum_cache, &up_.m_ps_cache_list[0]);
        EXPECT_EQ(r.m_b1, moving_.m_node);
    }
}

TEST_F(UprightRow, NoRowDisabledWithoutAMovingBodyOrRoomForIt)
{
    struct Case
    {
        const char* name;
        bool enabled, moving;
        int row_bytes;
    } cases[] = {
        {"disabled", false, true, 4096},
        {"no moving body", true, false, 4096},
        {"scratch one byte short", true, true, static_cast<int>(sizeof(pulse_sum_angular)) - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        up_.m_enabled = c.enabled;
        StartSubStep(c.row_bytes);
        if (!c.moving)
            moving_.m_node = nullptr;
        up_.setup_constraint(&psys_, kStep);
        EXPECT_TRUE(AngularRows().empty());
    }
}

// Each simulated step measures the lean and adds its time; a disabled keeper changes neither.
TEST_F(UprightRow, TheStepEndMeasuresTheLeanWhileEnabled)
{
    struct Case
    {
        const char* name;
        bool enabled;
        float lean, time;
    } cases[] = {{"enabled", true, 0.3f, 0.5f + kStep}, {"disabled", false, -2.0f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        SetAxes(&moving_, TurnX(0.3f));
        up_.m_enabled = c.enabled;
        up_.m_lean_angle = -2.0f;
        up_.m_lean_angle_calc_delta_t = 0.5f;
        up_.epilog_vel_constraint(kStep);
        EXPECT_NEAR(up_.m_lean_angle, c.lean, 1e-6f);
        EXPECT_FLOAT_EQ(up_.m_lean_angle_calc_delta_t, c.time);
    }
}

// A weightless box rolled right by 0.3, kept upright against the world: it settles level with its lean axis
// the up axis, and rolled left by 0.2 with its lean axis turned right by 0.2.
TEST(UprightScene, ARolledBoxSettlesOnItsLeanAxis)
{
    struct Case
    {
        const char* name;
        float lean_axis, settled;
    } cases[] = {{"level", 0.0f, 0.0f}, {"lean axis turned 0.2", 0.2f, -0.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorldCounts counts;
        counts.uprights = 1;
        PhysTestWorld w(counts);
        rigid_body* box = w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
        ASSERT_NE(box, nullptr);
        SetAxes(box, TurnX(0.3f));
        rigid_body_constraint_upright* u =
            phys_sys::create_rbc_upright(box, phys_sys::get_environment_rigid_body(), 0);
        ASSERT_NE(u, nullptr);
        Configure(u, c.lean_axis);
        for (int frame = 0; frame < 30; ++frame)
            w.advance(kStep);
        EXPECT_NEAR(u->m_lean_angle, c.settled, 1e-3f);
        EXPECT_NEAR(u->calc_current_lean_angle(), c.settled, 1e-3f);
        EXPECT_NEAR(u->m_lean_angle_calc_delta_t, 30.0f * kStep, 1e-4f);
        EXPECT_NEAR(box->m_mat.x.v.x, 1.0f, 1e-5f); // the roll leaves the forward axis where it was
    }
}
} // namespace

namespace
{
// A slot handed back and taken again starts as a new keeper: disabled, its measures zero, so that a
// box it is given to is not held to the last user's axes before its owner sets them.
TEST(RbcUpright, ReusedSlotStartsDisabledAndZero)
{
    PhysTestWorldCounts counts;
    counts.uprights = 1;
    PhysTestWorld w(counts);
    rigid_body* box = w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(box, nullptr);
    rigid_body_constraint_upright* first = phys_sys::create_rbc_upright(box, phys_sys::get_environment_rigid_body(), 0);
    ASSERT_NE(first, nullptr);
    Configure(first, 0.2f);
    first->m_lean_angle = 1.0f;
    first->m_lean_angle_calc_delta_t = 2.0f;
    phys_sys::destroy(first);
    rigid_body_constraint_upright* again = phys_sys::create_rbc_upright(box, phys_sys::get_environment_rigid_body(), 0);
    ASSERT_EQ(again, first);
    EXPECT_FALSE(again->m_enabled);
    EXPECT_EQ(again->m_lean_angle, 0.0f);
    EXPECT_EQ(again->m_lean_angle_calc_delta_t, 0.0f);
    EXPECT_EQ(again->m_b1_lean_axis_loc.v.z, 0.0f);
    EXPECT_EQ(again->m_b2_up_axis_loc.v.z, 0.0f);
}
} // namespace
