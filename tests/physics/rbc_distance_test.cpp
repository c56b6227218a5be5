// The rope: its rows as the solver receives them for one sub-step (the bias of a slack or stretched rope,
// the strict minimum, the sideways damping and its direction), what it leaves out when its rows cannot be
// made or do not fit, and the easing of its maximum over a frame.
#include "physics/phys_solver.h"
#include "physics/rbc_distance.h"
#include "physics/rigid_body.h"
#include "tests/physics/joint_sub_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using math::Dir3;
using math::Position3;

constexpr float kStep = 1.0f / 60.0f;

// A solver as one sub-step of a partition holds it: the moving body's node made, then the rows' heap
// over its own block (of a chosen size, so that a block one row short shows what is written past it).
class RopeRows : public JointSubStep
{
  protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&rope_), 0, sizeof(rope_));
        pulse_sum_cache_reset(rope_.m_ps_cache_list, 3);
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        rbcint::set(&rope_, &moving_, &fixed_);
    }
    // The node first, then the rows' heap over `row_bytes` bytes of their own.
    std::vector<pulse_sum_normal*> Rows() const
    {
        std::vector<pulse_sum_normal*> rows;
        for (pulse_sum_normal* r = psys_.m_list_pulse_sum_normal.m_first; r; r = r->m_next_link)
            rows.push_back(r);
        return rows;
    }
    void Place(float distance) { fixed_.m_mat.w = Position3(distance, 0.0f, 0.0f); }

    rigid_body_constraint_distance rope_;
};

TEST_F(RopeRows, SetEnablesTheRopeWithItsMaximumAndNoRate)
{
    rope_.m_damp_coef = 3.0f;
    rope_.m_flags = 0x7;
    rope_.set(Dir3(1.0f, 2.0f, 3.0f), Dir3(4.0f, 5.0f, 6.0f), 0.0f, 5.0f);
    EXPECT_EQ(rope_.m_flags, RBC_DIST_ENABLED);
    EXPECT_EQ(rope_.m_min_distance, 0.0f);
    EXPECT_EQ(rope_.m_max_distance, 5.0f);
    EXPECT_EQ(rope_.m_next_max_distance, 5.0f);
    EXPECT_EQ(rope_.m_max_distance_vel, 0.0f);
    EXPECT_EQ(rope_.m_damp_coef, 0.0f);
    EXPECT_EQ(rope_.m_b1_r_loc.v.y, 2.0f);
    EXPECT_EQ(rope_.m_b2_r_loc.v.z, 6.0f);
    for (const pulse_sum_cache& c : rope_.m_ps_cache_list)
        EXPECT_EQ(c.m_visit_key, PULSE_SUM_CACHE_FRESH);
}

struct BiasCase
{
    const char* name;
    float distance, max_distance, min_distance, delta_t, rate;
    int rows;
    float max_right_side, max_big_dirt;
    float min_right_side, min_big_dirt; // with two rows
};

// Slack closes by at most its length in a sub-step; a violation is taken out by three tenths, capped.
const BiasCase kBiasCases[] = {
    {"slack", 4.0f, 5.0f, 0.0f, kStep, 0.25f, 1, 60.25f, 0.0f, 0, 0},
    {"stretched", 5.5f, 5.0f, 0.0f, kStep, 0.25f, 1, 0.25f, -9.0f, 0, 0},
    {"torn far apart", 100.0f, 5.0f, 0.0f, kStep, 0.0f, 1, 0.0f, -1700.0f, 0, 0},
    {"sub-step below the correction floor", 4.0f, 5.0f, 0.0f, 1.0f / 480.0f, 0.0f, 1, 240.0f, 0.0f, 0, 0},
    {"minimum of exactly 0.01", 4.0f, 5.0f, 0.01f, kStep, 0.0f, 1, 60.0f, 0.0f, 0, 0},
    {"minimum slack", 4.0f, 5.0f, 2.0f, kStep, 0.0f, 2, 60.0f, 0.0f, 120.0f, 0.0f},
    {"minimum violated", 1.5f, 5.0f, 2.0f, kStep, 0.0f, 2, 210.0f, 0.0f, 0.0f, -9.0f},
};

TEST_F(RopeRows, MaximumAndMinimumRowsShapeTheirBias)
{
    for (const BiasCase& c : kBiasCases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        rope_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), c.min_distance, c.max_distance);
        rope_.m_max_distance_vel = c.rate;
        Place(c.distance);
        StartSubStep();
        rope_.setup_constraint(&psys_, c.delta_t);
        const std::vector<pulse_sum_normal*> rows = Rows();
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);

        const pulse_sum_normal& mx = *rows[0];
        EXPECT_FLOAT_EQ(mx.m_right_side, c.max_right_side);
        EXPECT_FLOAT_EQ(mx.m_big_dirt, c.max_big_dirt);
        EXPECT_EQ(mx.m_cfm, 0.0f);
        EXPECT_EQ(mx.m_pulse_sum_min, -1e7f);
        EXPECT_EQ(mx.m_pulse_sum_max, 0.0f);
        EXPECT_EQ(mx.m_pulse_sum_cache, &rope_.m_ps_cache_list[0]);
        EXPECT_FLOAT_EQ(mx.get_pos(), c.distance);
        EXPECT_FLOAT_EQ(mx.m_ud.v.x, -1.0f); // pulls b1 toward b2
        if (c.rows == 2)
        {
            const pulse_sum_normal& mn = *rows[1];
            EXPECT_FLOAT_EQ(mn.m_right_side, c.min_right_side);
            EXPECT_FLOAT_EQ(mn.m_big_dirt, c.min_big_dirt);
            EXPECT_EQ(mn.m_pulse_sum_min, -1e7f);
            EXPECT_EQ(mn.m_pulse_sum_max, 0.0f);
            EXPECT_EQ(mn.m_pulse_sum_cache, &rope_.m_ps_cache_list[1]);
            EXPECT_FLOAT_EQ(mn.m_ud.v.x, 1.0f);
        }
    }
}

// Inside the step the rope's length is the one-step root of its squared length, which for 49 is one unit in
// the last place below 7: the direction is the offset over that length, a hair longer than a unit.
TEST_F(RopeRows, TheDirectionIsTheOffsetOverItsOneStepLength)
{
    rope_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 0.0f, 10.0f);
    Place(7.0f);
    StartSubStep();
    rope_.setup_constraint(&psys_, kStep);
    const std::vector<pulse_sum_normal*> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_NE(phys_sqrt(49.0f), 7.0f);
    EXPECT_EQ(rows[0]->m_ud.v.x, -(7.0f / phys_sqrt(49.0f)));
}

// The environment as b1: the row moves b2 and still reads the rope's own distance.
TEST_F(RopeRows, AFixedFirstBodyLeavesTheBiasAsItIs)
{
    JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
    JointTestBody(&moving_, Dir3(5.5f, 0.0f, 0.0f), 1.0f);
    rbcint::set(&rope_, &fixed_, &moving_);
    rope_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 0.0f, 5.0f);
    StartSubStep();
    rope_.setup_constraint(&psys_, kStep);
    const std::vector<pulse_sum_normal*> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_b1, moving_.m_node);
    EXPECT_EQ(rows[0]->m_b2, nullptr);
    EXPECT_FLOAT_EQ(rows[0]->m_big_dirt, -9.0f);
}

TEST_F(RopeRows, NothingIsBuiltWithoutAnEnabledRopeADirectionOrAMovingBody)
{
    struct Case
    {
        const char* name;
        float distance;
        unsigned int flags;
        bool fixed_first;
    } cases[] = {
        {"disabled", 4.0f, 0x0, false},
        {"disabled, damping at b2", 4.0f, RBC_DIST_DAMP_AT_B2, false},
        {"anchors 0.0009 apart", 0.0009f, RBC_DIST_ENABLED, false},
        {"no moving body", 4.0f, RBC_DIST_ENABLED, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        rope_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 1.0f, 5.0f);
        rope_.m_flags = c.flags;
        rope_.m_damp_coef = 2.0f;
        Place(c.distance);
        StartSubStep();
        if (c.fixed_first)
            moving_.m_node = nullptr;
        rope_.setup_constraint(&psys_, kStep);
        EXPECT_TRUE(Rows().empty());
    }
}

// The scratch holds the maximum row only: the minimum row is left out and nothing is written past the
// block (the address checker watches its end).
TEST_F(RopeRows, ARowThatDoesNotFitIsLeftOut)
{
    rope_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 2.0f, 5.0f);
    rope_.m_damp_coef = 2.0f;
    Place(5.0f);
    moving_.m_t_vel = Dir3(0.0f, 3.0f, 0.0f);
    StartSubStep(static_cast<int>(sizeof(pulse_sum_normal)));
    rope_.setup_constraint(&psys_, kStep);
    const std::vector<pulse_sum_normal*> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_pulse_sum_cache, &rope_.m_ps_cache_list[0]);
    EXPECT_EQ(psys_.m_solver_memory_allocater.m_buffer_cur, psys_.m_solver_memory_allocater.m_buffer_end);
}

struct DampCase
{
    const char* name;
    Dir3 b1_anchor;
    Dir3 b2_pos;
    Dir3 b1_vel;
    unsigned int flags;
    bool damped;
    Dir3 dir;
    Dir3 b1_r; // the damping row's arm on b1
};

// The rope runs along x, 5 long, its maximum 5: taut.
const DampCase kDampCases[] = {
    {"sideways swing", Dir3(0, 0, 0), Dir3(5, 0, 0), Dir3(0, 3, 0), RBC_DIST_ENABLED, true, Dir3(0, 1, 0),
     Dir3(0, 0, 0)},
    {"along the line, anchor on the line", Dir3(0, 0, 0), Dir3(5, 0, 0), Dir3(3, 0, 0), RBC_DIST_ENABLED,
     false, Dir3(0, 0, 0), Dir3(0, 0, 0)},
    {"along the line, anchor off it", Dir3(1, 1, 0), Dir3(6, 1, 0), Dir3(3, 0, 0), RBC_DIST_ENABLED, true,
     Dir3(0, 1, 0), Dir3(1, 1, 0)},
    {"at b2's anchor", Dir3(1, 1, 0), Dir3(6, 1, 0), Dir3(3, 0, 0), RBC_DIST_ENABLED | RBC_DIST_DAMP_AT_B2,
     true, Dir3(0, 1, 0), Dir3(6, 1, 0)},
};

TEST_F(RopeRows, TautRopeDampsTheSidewaysSwingOfItsEnds)
{
    for (const DampCase& c : kDampCases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        rope_.set(c.b1_anchor, Dir3(0.0f, 0.0f, 0.0f), 0.0f, 5.0f);
        rope_.m_flags = c.flags;
        rope_.m_damp_coef = 2.0f;
        fixed_.m_mat.w = toPosition3(c.b2_pos);
        moving_.m_t_vel = c.b1_vel;
        StartSubStep();
        rope_.setup_constraint(&psys_, kStep);
        const std::vector<pulse_sum_normal*> rows = Rows();
        ASSERT_EQ(rows.size(), c.damped ? 2u : 1u);
        if (!c.damped)
            continue;
        const pulse_sum_normal& d = *rows[1];
        EXPECT_NEAR(std::fabs(d.m_ud.v.x - c.dir.v.x) + std::fabs(d.m_ud.v.y - c.dir.v.y) +
                        std::fabs(d.m_ud.v.z - c.dir.v.z),
                    0.0f, 1e-6f);
        EXPECT_EQ(d.m_b1_r.v.x, c.b1_r.v.x);
        EXPECT_EQ(d.m_b1_r.v.y, c.b1_r.v.y);
        EXPECT_EQ(d.m_pulse_sum_cache, &rope_.m_ps_cache_list[2]);
        EXPECT_FLOAT_EQ(d.m_cfm, 30.0f); // 1 / (dt * 2)
        EXPECT_EQ(d.m_right_side, 0.0f);
        EXPECT_EQ(d.m_big_dirt, 0.0f);
        EXPECT_EQ(d.m_pulse_sum_min, -1e7f);
        EXPECT_EQ(d.m_pulse_sum_max, 1e7f);
    }
}

TEST_F(RopeRows, DampingWaitsForTheRopeToBeTautAndItsCoefficientToCount)
{
    struct Case
    {
        const char* name;
        float distance, damp_coef;
        bool damped;
    } cases[] = {
        {"0.1 short of the maximum", 4.9f, 2.0f, true},
        {"0.1 past the maximum", 5.1f, 2.0f, true},
        {"slack", 4.5f, 2.0f, false},
        {"coefficient 1e-5", 5.0f, 1e-5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        rope_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 0.0f, 5.0f);
        rope_.m_damp_coef = c.damp_coef;
        Place(c.distance);
        moving_.m_t_vel = Dir3(0.0f, 0.0f, 3.0f);
        StartSubStep();
        rope_.setup_constraint(&psys_, kStep);
        EXPECT_EQ(Rows().size(), c.damped ? 2u : 1u);
    }
}

TEST(RopeEasing, TheMaximumMovesOverTheFrameAndLandsExactlyOnTheWantedValue)
{
    rigid_body_constraint_distance rope;
    rope.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 0.0f, 5.0f);
    rope.m_next_max_distance = 3.0f;
    rope.outer_prolog_update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(rope.m_max_distance_vel, -60.0f);
    rope.inner_update(kStep);
    EXPECT_FLOAT_EQ(rope.m_max_distance, 4.0f);
    rope.inner_update(kStep);
    EXPECT_NEAR(rope.m_max_distance, 3.0f, 1e-5f);
    rope.outer_epilog_update(1.0f / 30.0f);
    EXPECT_EQ(rope.m_max_distance, 3.0f);
}

TEST(RopeEasing, AFrameWithoutTimeHasNoRate)
{
    const float frames[] = {0.0f, -1.0f / 60.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float frame : frames)
    {
        SCOPED_TRACE(frame);
        rigid_body_constraint_distance rope;
        rope.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), 0.0f, 5.0f);
        rope.m_max_distance_vel = 7.0f;
        rope.m_next_max_distance = 3.0f;
        rope.outer_prolog_update(frame);
        EXPECT_EQ(rope.m_max_distance_vel, 0.0f);
        rope.inner_update(kStep);
        EXPECT_EQ(rope.m_max_distance, 5.0f);
        rope.outer_epilog_update(frame);
        EXPECT_EQ(rope.m_max_distance, 3.0f);
    }
}
} // namespace
