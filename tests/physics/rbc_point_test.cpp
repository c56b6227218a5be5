// The ball joint: its row as the solver receives it (rigid or spring, the first side traded when it is
// fixed, left out when it cannot be made or does not fit), its stress, and a rigid joint closing half its
// gap in each sub-step.
#include "physics/phys_solver.h"
#include "physics/rbc_point.h"
#include "physics/rigid_body.h"
#include "tests/physics/joint_sub_step.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using math::Dir3;

constexpr float kStep = 1.0f / 60.0f;

// One sub-step's solver: the moving body's node, then the rows' heap over a block of its own.
class JointRow : public JointSubStep
{
  protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&joint_), 0, sizeof(joint_));
        pulse_sum_cache_reset(joint_.m_ps_cache_list, 3);
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.3f, 0.0f, 0.0f), 0.0f);
        rbcint::set(&joint_, &moving_, &fixed_);
        joint_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    }
    pulse_sum_point* OnlyRow() const
    {
        pulse_sum_point* row = psys_.m_list_pulse_sum_point.m_first;
        if (row == nullptr || row->m_next_link != nullptr)
            return nullptr;
        return row;
    }

    rigid_body_constraint_point joint_;
};

TEST_F(JointRow, SetTakesTheAnchorsAndLeavesTheSpringAndStress)
{
    joint_.m_spring_enabled = true;
    joint_.m_spring_k = 40.0f;
    joint_.m_damp_k = 0.5f;
    joint_.m_stress = 9.0f;
    joint_.set(Dir3(1.0f, 2.0f, 3.0f), Dir3(-4.0f, 5.0f, -6.0f));
    EXPECT_EQ(joint_.m_b1_r_loc.v.z, 3.0f);
    EXPECT_EQ(joint_.m_b2_r_loc.v.x, -4.0f);
    EXPECT_TRUE(joint_.m_spring_enabled);
    EXPECT_EQ(joint_.m_spring_k, 40.0f);
    EXPECT_EQ(joint_.m_damp_k, 0.5f);
    EXPECT_EQ(joint_.m_stress, 9.0f);
}

struct RowCase
{
    const char* name;
    float delta_t;
    bool spring;
    float spring_k, damp_k;
    float big_dirt_x; // the gap is (-0.3, 0, 0)
    bool soft;
};

const RowCase kRowCases[] = {
    {"rigid", kStep, false, 0.0f, 0.0f, 9.0f, false},
    {"rigid below the correction floor", 1.0f / 480.0f, false, 0.0f, 0.0f, 36.0f, false},
    {"spring of no constants holds rigidly", kStep, true, 0.0f, 0.0f, 9.0f, false},
    {"spring", kStep, true, 40.0f, 0.5f, 0.0f, true},
    {"pure damper", kStep, true, 0.0f, 0.5f, 0.0f, true},
};

TEST_F(JointRow, RigidRowsCorrectHalfTheGapAndSpringsMix)
{
    for (const RowCase& c : kRowCases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        joint_.m_spring_enabled = c.spring;
        joint_.m_spring_k = c.spring_k;
        joint_.m_damp_k = c.damp_k;
        StartSubStep();
        joint_.setup_constraint(&psys_, c.delta_t);
        pulse_sum_point* row = OnlyRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->m_b1, moving_.m_node);
        EXPECT_EQ(row->m_b2, nullptr);
        EXPECT_EQ(row->m_pulse_sum_cache, &joint_.m_ps_cache_list[0]);
        EXPECT_FLOAT_EQ(row->m_big_dirt.v.x, c.big_dirt_x);
        EXPECT_TRUE(std::isfinite(row->m_cr23.v.x));
        if (!c.soft)
        {
            EXPECT_EQ(row->m_cfm, 0.0f);
            EXPECT_EQ(row->m_right_side.v.x, 0.0f);
            continue;
        }
        // The mixing 1 / (dt d + dt^2 k) and the spring's pull toward the other anchor.
        const float dt = c.delta_t;
        EXPECT_FLOAT_EQ(row->m_cfm, 1.0f / (dt * c.damp_k + dt * dt * c.spring_k));
        const float erp = row->m_cfm * (dt * dt * c.spring_k);
        EXPECT_FLOAT_EQ(row->m_right_side.v.x, erp / dt * 0.3f);
    }
}

// The environment as b1: the row moves b2 and reads b1's anchor as fixed.
TEST_F(JointRow, AFixedFirstBodyTradesSides)
{
    rbcint::set(&joint_, &fixed_, &moving_);
    joint_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    StartSubStep();
    joint_.setup_constraint(&psys_, kStep);
    pulse_sum_point* row = OnlyRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_b1, moving_.m_node);
    EXPECT_EQ(row->m_b2, nullptr);
    EXPECT_FLOAT_EQ(row->m_big_dirt.v.x, 9.0f); // toward the fixed anchor all the same
}

TEST_F(JointRow, NoRowWithoutAMovingBodyOrRoomForIt)
{
    struct Case
    {
        const char* name;
        bool no_node;
        bool no_second;
        int row_bytes;
    } cases[] = {
        {"no moving body", true, false, 4096},
        {"no second body", false, true, 4096},
        {"one byte short", false, false, static_cast<int>(sizeof(pulse_sum_point)) - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.no_second)
            joint_.b2 = nullptr;
        StartSubStep(c.row_bytes);
        if (c.no_node)
            moving_.m_node = nullptr;
        char* cur = psys_.m_solver_memory_allocater.m_buffer_cur;
        joint_.setup_constraint(&psys_, kStep);
        EXPECT_EQ(psys_.m_list_pulse_sum_point.m_first, nullptr);
        EXPECT_EQ(psys_.m_solver_memory_allocater.m_buffer_cur, cur);
    }
}

TEST(JointStress, IsTheSquaredForceOfTheLastSubStep)
{
    rigid_body_constraint_point joint;
    joint.m_ps_cache_list[0].m_pulse_sum = 3.0f;
    joint.m_ps_cache_list[1].m_pulse_sum = -4.0f;
    joint.m_ps_cache_list[2].m_pulse_sum = 12.0f;
    joint.m_stress = 1.0f;
    joint.epilog_vel_constraint(kStep);
    EXPECT_EQ(joint.m_stress, 169.0f);
}

// A weightless body joined to the world 0.4 away from its anchor: each sub-step's position pass takes out
// half of what is left.
TEST(JointScene, ARigidJointHalvesItsGapEachSubStep)
{
    PhysTestWorld w;
    rigid_body* body = w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.4f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(body, nullptr);
    rigid_body_constraint_point* joint =
        phys_sys::create_rbc_point(body, phys_sys::get_environment_rigid_body(), 0);
    ASSERT_NE(joint, nullptr);
    joint->set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
    float gap = 0.4f;
    for (int frame = 0; frame < 3; ++frame)
    {
        w.advance(kStep);
        gap *= 0.5f;
        EXPECT_NEAR(body->m_mat.w.v.x, gap, 1e-3f * 0.4f) << "after frame " << frame;
    }
}
} // namespace
