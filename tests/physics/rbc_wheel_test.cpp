// The ray-cast wheel: which rows a sub-step gets from it (free rolling, driving, braking, the hard stop
// near the end of travel), the rows left out when the scratch is short, the friction ellipse of its chain,
// and what it reports after the step; then a four-wheeled vehicle on the kit's ground, its wheel rays
// answered by the ground box's exact ray cast.
#include "physics/phys_check.h"
#include "physics/phys_solver.h"
#include "physics/physics_system.h"
#include "physics/rbc_wheel.h"
#include "physics/rigid_body.h"
#include "support/phys_kit_env.h"
#include "support/phys_test_vehicle.h"
#include "support/phys_world.h"
#include "tests/physics/joint_sub_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using math::Dir3;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kRadius = 2.0f;
constexpr float kChassisHeight = 10.0f; // the extended wheel's bottom is at 8
// A hard limit whose margin point is exactly 4 units of compression.
constexpr float kHardLimit = 4.0f + RBC_WHEEL_HARD_LIMIT_MARGIN;

void ExpectClose(float got, float want)
{
    EXPECT_NEAR(got, want, 1e-4f * std::fabs(want) + 1e-6f);
}

template <typename Row> std::vector<Row*> RowsOf(const phys_link_list<Row>& list)
{
    std::vector<Row*> rows;
    for (Row* r = list.m_first; r; r = r->m_next_link)
        rows.push_back(r);
    return rows;
}

// A wheel under a chassis at height 10 with identity axes, its suspension straight down, its axle along y
// (so it rolls along x), on flat ground of the fixed body compressed by `compression`.
class WheelRows : public JointSubStep
{
  protected:
    void SetUp() override
    {
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, kChassisHeight), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        std::memset(static_cast<void*>(&wheel_), 0, sizeof(wheel_));
        pulse_sum_cache_reset(wheel_.m_ps_cache_list, 4);
        rbcint::set(&wheel_, &moving_, nullptr);
        wheel_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, -1.0f), Dir3(0.0f, 1.0f, 0.0f), kRadius, 1.0f,
                   0.5f, 1000.0f, 50.0f, kHardLimit, 0.0f, 0.0f);
    }
    void Ground(float compression)
    {
        wheel_.set_collision(&fixed_, Dir3(0.0f, 0.0f, kChassisHeight - kRadius + compression),
                             Dir3(0.0f, 0.0f, 1.0f));
    }
    void Build(float dt = kStep, int row_bytes = 4096)
    {
        psys_.m_list_pulse_sum_wheel.remove_all();
        StartSubStep(row_bytes);
        wheel_.setup_constraint(&psys_, dt);
    }
    pulse_sum_wheel* Entry() const { return psys_.m_list_pulse_sum_wheel.m_first; }

    rigid_body_constraint_wheel wheel_;
};

TEST_F(WheelRows, AFreshWheelRollsFreelyWithSideGripBoundByItsLoad)
{
    wheel_.m_wheel_flags = 0x100; // an owner's mark, which set clears
    wheel_.set(wheel_.m_b1_wheel_center_loc, wheel_.m_b1_suspension_dir_loc, wheel_.m_b1_wheel_axis_loc,
               kRadius, 1.0f, 0.5f, 1000.0f, 50.0f, kHardLimit, 0.0f, 0.0f);
    EXPECT_EQ(wheel_.m_wheel_flags, 0u);
    EXPECT_EQ(wheel_.m_wheel_state, RBC_WHEEL_STATE_BRAKING);
    EXPECT_EQ(wheel_.m_braking_factor_k, 0.0f);
    EXPECT_EQ(wheel_.m_turning_radius_ratio_accel, 1.0f);
    EXPECT_EQ(wheel_.m_turning_radius_ratio_max_speed, 1.0f);

    Ground(2.0f); // the contact anchors at the chassis's origin: no arms
    moving_.m_t_vel = Dir3(6.0f, 0.0f, 0.0f);
    Build();
    pulse_sum_wheel* entry = Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(psys_.m_list_pulse_sum_normal.m_first, nullptr); // far from the hard limit
    ASSERT_NE(entry->m_side, nullptr);
    EXPECT_EQ(entry->m_fwd, nullptr);
    const pulse_sum_normal& side = *entry->m_side;
    EXPECT_EQ(side.m_flags, PSN_FLAG_PARENT_BOUNDS);
    EXPECT_EQ(side.m_pulse_parent, &entry->m_suspension);
    EXPECT_EQ(side.m_pulse_limit_ratio, 0.5f);
    EXPECT_EQ(side.m_ud.v.y, 1.0f);
    EXPECT_EQ(wheel_.m_wheel_fwd, 0.0f);
    ExpectClose(wheel_.m_wheel_vel, 3.0f); // the contact speed along x over the radius

    // The suspension pushes only away from the ground, as a spring-damper on the compression.
    const pulse_sum_normal& s = entry->m_suspension;
    EXPECT_EQ(s.m_pulse_sum_min, -1e7f);
    EXPECT_EQ(s.m_pulse_sum_max, 0.0f);
    EXPECT_EQ(s.m_ud.v.z, -1.0f);
    const float cfm = 1.0f / (kStep * 50.0f + kStep * kStep * 1000.0f);
    ExpectClose(s.m_cfm, cfm);
    ExpectClose(s.m_right_side, -(kStep * kStep * 1000.0f * cfm / kStep) * 2.0f);
}

// The state and its factor choose the forward row; a factor below 0.0001 is no drive and no brake.
TEST_F(WheelRows, TheStateAndItsFactorChooseFreeRollingDrivingOrBraking)
{
    struct Case
    {
        const char* name;
        bool accelerating;
        float factor;
        bool forward_row;
    } cases[] = {
        {"accelerating 0.00005", true, 0.00005f, false},
        {"accelerating 0.0001", true, 0.0001f, true},
        {"braking 0.00005", false, 0.00005f, false},
        {"braking 0.0001", false, 0.0001f, true},
    };
    Ground(2.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.accelerating)
            wheel_.set_wheel_state_accelerating(10.0f, c.factor);
        else
            wheel_.set_wheel_state_braking(c.factor);
        Build();
        pulse_sum_wheel* entry = Entry();
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->m_side, nullptr);
        EXPECT_EQ(entry->m_fwd != nullptr, c.forward_row);
        EXPECT_EQ(wheel_.m_ps_fwd_fric, entry->m_fwd);
        if (!c.forward_row)
        {
            EXPECT_EQ(entry->m_side->m_flags, PSN_FLAG_PARENT_BOUNDS);
            EXPECT_EQ(wheel_.m_wheel_fwd, 0.0f);
            continue;
        }
        // With a forward row both friction rows are bounded only by the ellipse.
        EXPECT_EQ(entry->m_side->m_flags, 0u);
        EXPECT_EQ(entry->m_side->m_pulse_sum_max, 1e7f);
        EXPECT_EQ(entry->m_side->m_pulse_limit_ratio, 0.5f);
        EXPECT_EQ(entry->m_fwd->m_pulse_limit_ratio, 1.0f);
        EXPECT_EQ(entry->m_fwd->m_ud.v.x, 1.0f);
        ExpectClose(wheel_.m_wheel_fwd, 1.0f); // a unit mass with no arm
        if (c.accelerating)
            continue;
        EXPECT_EQ(entry->m_fwd->m_right_side, 0.0f);
        EXPECT_EQ(entry->m_fwd->m_cfm, 0.0f);
        ExpectClose(entry->m_fwd->m_pulse_sum_max, kStep * c.factor);
        ExpectClose(entry->m_fwd->m_pulse_sum_min, -kStep * c.factor);
    }
}

// The drive is a soft motor toward radius x wanted spin, one-sided unless the spin is about zero; its
// softness 1/sigma has a floor that jumps: a sigma at or below 0.000001 counts as 0.00001.
TEST_F(WheelRows, TheDriveRowPushesTowardTheWantedSpinOnlyInItsDirection)
{
    struct Case
    {
        const char* name;
        float speed, factor, speed_ratio;
        float lo, hi, cfm;
    } cases[] = {
        {"forward", 10.0f, 240.0f, 1.0f, 0.0f, 1e7f, 1.0f},
        {"backward", -10.0f, 240.0f, 1.0f, -1e7f, 0.0f, 1.0f},
        {"steered to nearly zero", 10.0f, 240.0f, 0.000005f, -1e7f, 1e7f, 1.0f},
        {"sigma just above the floor", 10.0f, 0.00024f * 1.01f, 1.0f, 0.0f, 1e7f, 1e6f / 1.01f},
        {"sigma just below the floor", 10.0f, 0.00024f * 0.99f, 1.0f, 0.0f, 1e7f, 1e5f},
    };
    Ground(2.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wheel_.set_wheel_state_accelerating(c.speed, c.factor);
        wheel_.m_turning_radius_ratio_max_speed = c.speed_ratio;
        Build();
        ASSERT_NE(Entry(), nullptr);
        const pulse_sum_normal* fwd = Entry()->m_fwd;
        ASSERT_NE(fwd, nullptr);
        EXPECT_EQ(fwd->m_pulse_sum_min, c.lo);
        EXPECT_EQ(fwd->m_pulse_sum_max, c.hi);
        ExpectClose(fwd->m_right_side, kRadius * c.speed * c.speed_ratio);
        EXPECT_NEAR(fwd->m_cfm, c.cfm, 1e-3f * c.cfm);
        EXPECT_NEAR(fwd->m_denom, 1.0f + c.cfm, 1e-3f * c.cfm);
    }
}

// The hard stop exists only with flag 0x2, which the collision pose sets from a compression of the hard
// limit less 3.4, the comparison not strict; without contact the flag keeps its value.
TEST_F(WheelRows, TheHardLimitRowComesWithinItsMarginOfTheLimit)
{
    ASSERT_EQ(kHardLimit - RBC_WHEEL_HARD_LIMIT_MARGIN, 4.0f);
    struct Case
    {
        const char* name;
        bool grounded;
        float compression;
        unsigned int flag_before;
        bool near;
    } cases[] = {
        {"at the margin", true, 4.0f, 0u, true},
        {"just short of it", true, std::nextafter(12.0f, 0.0f) - 8.0f, RBC_WHEEL_NEAR_HARD_LIMIT, false},
        {"no contact keeps it set", false, 0.0f, RBC_WHEEL_NEAR_HARD_LIMIT, true},
        {"no contact keeps it clear", false, 5.0f, 0u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ground(c.compression);
        if (!c.grounded)
            wheel_.set_no_collision();
        moving_.m_col_mat = moving_.m_mat;
        fixed_.m_col_mat = fixed_.m_mat;
        wheel_.m_wheel_flags = (wheel_.m_wheel_flags & ~RBC_WHEEL_NEAR_HARD_LIMIT) | c.flag_before;
        wheel_.do_collision(kStep);
        EXPECT_EQ((wheel_.m_wheel_flags & RBC_WHEEL_NEAR_HARD_LIMIT) != 0, c.near);
        if (!c.grounded)
            continue;
        Build();
        const std::vector<pulse_sum_normal*> stops = RowsOf(psys_.m_list_pulse_sum_normal);
        ASSERT_EQ(stops.size(), c.near ? 1u : 0u);
        if (c.near)
        {
            EXPECT_EQ(stops[0]->m_pulse_sum_cache, &wheel_.m_ps_cache_list[0]);
            EXPECT_EQ(stops[0]->m_pulse_sum_max, 0.0f);
        }
    }
}

// Inside the limit the stop only forbids closing faster than the gap allows; past it the position pass
// pushes out 0.3 of the depth per sub-step, at most 170, the sub-step not counted below 1/240 s.
TEST_F(WheelRows, TheHardStopClosesTheGapOrPushesOutOfTheLimit)
{
    struct Case
    {
        const char* name;
        float past; // beyond the hard limit; negative: short of it
        float dt;
        float right_side, big_dirt;
    } cases[] = {
        {"past by 1", 1.0f, 1.0f / 60.0f, 0.0f, -18.0f},
        {"past by 20", 20.0f, 1.0f / 60.0f, 0.0f, -170.0f},
        {"past by 1, a short sub-step", 1.0f, 1.0f / 480.0f, 0.0f, -72.0f},
        {"short by 2", -2.0f, 1.0f / 60.0f, 120.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ground(kHardLimit + c.past);
        wheel_.m_wheel_flags |= RBC_WHEEL_NEAR_HARD_LIMIT;
        Build(c.dt);
        pulse_sum_normal* stop = psys_.m_list_pulse_sum_normal.m_first;
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->m_cfm, 0.0f);
        ExpectClose(stop->m_right_side, c.right_side);
        ExpectClose(stop->m_big_dirt, c.big_dirt);
    }
}

// A short scratch: the hard stop first, then the wheel's entry; without the entry there is neither side nor
// forward row, and a forward row that does not fit leaves the tyre rolling freely. Nothing is written
// past the block (the address checker watches its end).
TEST_F(WheelRows, RowsThatDoNotFitAreLeftOutWithTheRowsThatHangOnThem)
{
    constexpr int kStop = static_cast<int>(sizeof(pulse_sum_normal));
    constexpr int kEntry = static_cast<int>(sizeof(pulse_sum_wheel));
    struct Case
    {
        const char* name;
        int bytes;
        bool stop, entry, side;
    } cases[] = {
        {"room for nothing", 0, false, false, false},
        {"the stop only", kStop, true, false, false},
        {"stop and entry", kStop + kEntry, true, true, false},
        {"no room for the forward row", kStop + kEntry + kStop, true, true, true},
    };
    Ground(4.0f);
    wheel_.m_wheel_flags |= RBC_WHEEL_NEAR_HARD_LIMIT;
    wheel_.set_wheel_state_accelerating(10.0f, 240.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(kStep, c.bytes);
        EXPECT_EQ(psys_.m_list_pulse_sum_normal.m_first != nullptr, c.stop);
        EXPECT_EQ(Entry() != nullptr, c.entry);
        EXPECT_EQ(wheel_.m_ps_suspension != nullptr, c.entry);
        EXPECT_EQ(wheel_.m_ps_side_fric != nullptr, c.side);
        EXPECT_EQ(wheel_.m_ps_fwd_fric, nullptr);
        EXPECT_EQ(wheel_.m_wheel_fwd, 0.0f);
        if (c.entry)
        {
            EXPECT_EQ(Entry()->m_side, wheel_.m_ps_side_fric);
            EXPECT_EQ(Entry()->m_fwd, nullptr);
        }
        if (c.side)
        {
            EXPECT_EQ(wheel_.m_ps_side_fric->m_flags, PSN_FLAG_PARENT_BOUNDS);
        }
    }
}

// After the step, without rows: the displacement rises at once, is never above the hard limit, and falls
// at most 51 units a second; the spin keeps its value and turns the angle only above 0.35, the angle not
// wrapped.
TEST_F(WheelRows, TheStepReportsDisplacementAndAngleWithTheirLimits)
{
    struct Case
    {
        const char* name;
        bool grounded;
        float compression, prev, spin, pos;
        float displacement, pos_after;
    } cases[] = {
        {"rises at once", true, 4.0f, 0.5f, 0.0f, 0.0f, 4.0f, 0.0f},
        {"capped at the limit", true, kHardLimit + 3.0f, 0.0f, 0.0f, 0.0f, kHardLimit, 0.0f},
        {"falls at most 51 dt", false, 0.0f, 4.0f, 0.35f, 1.0f, 4.0f - 51.0f * kStep, 1.0f},
        {"falls to the compression", true, 3.5f, 4.0f, 0.36f, 1.0f, 3.5f, 1.0f + 0.36f * kStep},
        {"reaches zero", false, 0.0f, 0.5f, -0.5f, 7.0f, 0.0f, 7.0f - 0.5f * kStep},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ground(c.compression);
        if (!c.grounded)
            wheel_.set_no_collision();
        wheel_.m_ps_suspension = wheel_.m_ps_side_fric = wheel_.m_ps_fwd_fric = nullptr;
        wheel_.m_wheel_displaced_center_dist = c.prev;
        wheel_.m_wheel_vel = c.spin;
        wheel_.m_wheel_pos = c.pos;
        wheel_.m_wheel_normal_force = -5.0f;
        wheel_.epilog_vel_constraint(kStep);
        ExpectClose(wheel_.m_wheel_displaced_center_dist, c.displacement);
        EXPECT_EQ(wheel_.m_wheel_vel, c.spin);
        ExpectClose(wheel_.m_wheel_pos, c.pos_after);
        EXPECT_EQ(wheel_.m_wheel_normal_force, 0.0f);
    }
}

// After the step with rows: the tyre slid when the free-rolling side row ended at its bound or the
// ellipse held the forward row; a driven wheel spins by its contact speed plus what its forward row's next
// impulse would add (here a drive of cfm 1 toward 20 on a unit mass: an impulse of 10, a speed of 10 over
// the radius of 2). The next set-up clears the mark.
TEST_F(WheelRows, TheStepReportsTheSlideAndTheSpinOfItsRows)
{
    struct Case
    {
        const char* name;
        bool driving;
        unsigned int row_flags; // on the side row when rolling freely, else on the forward row
        bool slid;
        float spin; // the contact's 6 along x over the radius, plus the drive's
    } cases[] = {
        {"rolling, side row within its bound", false, 0u, false, 3.0f},
        {"rolling, side row at its bound", false, PSN_FLAG_BOUNDED, true, 3.0f},
        {"driving inside the ellipse", true, 0u, false, 3.0f + 5.0f},
        {"driving held by the ellipse", true, PSN_FLAG_FRICTION_LIMIT, true, 3.0f + 5.0f},
    };
    Ground(2.0f);
    moving_.m_t_vel = Dir3(6.0f, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.driving)
            wheel_.set_wheel_state_accelerating(10.0f, 240.0f);
        else
            wheel_.set_wheel_state_braking(0.0f);
        Build();
        ASSERT_NE(Entry(), nullptr);
        EXPECT_EQ(wheel_.m_wheel_flags & RBC_WHEEL_SLID, 0u);
        moving_.m_node->t_vel = Dir3(0.0f, 0.0f, 0.0f);
        moving_.m_node->a_vel = Dir3(0.0f, 0.0f, 0.0f);
        pulse_sum_normal* marked = c.driving ? Entry()->m_fwd : Entry()->m_side;
        ASSERT_NE(marked, nullptr);
        marked->m_flags |= c.row_flags;
        if (c.driving)
            marked->m_pulse_sum = 0.0f;
        wheel_.epilog_vel_constraint(kStep);
        EXPECT_EQ((wheel_.m_wheel_flags & RBC_WHEEL_SLID) != 0, c.slid);
        ExpectClose(wheel_.m_wheel_vel, c.spin);
    }
}

TEST(WheelSet, RefusesARadiusThatIsNotFiniteAndPositive)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         0.0f, -1.0f};
    for (const float radius : bad)
    {
        SCOPED_TRACE(radius);
        rigid_body_constraint_wheel wheel{};
        const Dir3 z(0.0f, 0.0f, 0.0f);
        EXPECT_DEATH(wheel.set(z, z, z, radius, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f),
                     "rigid_body_constraint_wheel::set: ");
    }
}

// ---------------------------------------------------------------------------------------------------------
// The chain's friction ellipse, on a unit-mass node: side impulses along y, forward along x, the load a
// suspension impulse of -10 with ratios 0.5 (side) and 1 (forward), so the semi-axes are 5 and 10.

class WheelEllipse : public JointSubStep
{
  protected:
    void Chain(float load, float s, float f, unsigned int stale_flags)
    {
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        pulse_sum_cache_reset(caches_, 3);
        StartSubStep();
        const Dir3 zero(0.0f, 0.0f, 0.0f);
        moving_.m_node->t_vel = zero;
        moving_.m_node->a_vel = zero;
        chain_.m_suspension.set(&moving_, zero, &fixed_, zero, Dir3(0.0f, 0.0f, -1.0f), &caches_[0], zero);
        side_.set(&moving_, zero, &fixed_, zero, Dir3(0.0f, 1.0f, 0.0f), &caches_[1], zero);
        fwd_.set(&moving_, zero, &fixed_, zero, Dir3(1.0f, 0.0f, 0.0f), &caches_[2], zero);
        side_.m_pulse_limit_ratio = 0.5f;
        fwd_.m_pulse_limit_ratio = 1.0f;
        chain_.m_side = &side_;
        chain_.m_fwd = &fwd_;
        chain_.m_suspension.m_pulse_sum = load;
        side_.m_pulse_sum = s;
        fwd_.m_pulse_sum = f;
        fwd_.m_flags = stale_flags;
        chain_.addp_pulse_chain();
    }
    // The impulses' change as the node received it.
    Dir3 Applied() const { return moving_.m_node->t_vel; }

    pulse_sum_cache caches_[3];
    pulse_sum_wheel chain_{};
    pulse_sum_normal side_{};
    pulse_sum_normal fwd_{};
};

TEST_F(WheelEllipse, InsideKeepsTheImpulsesAndOnOrOutsidePullsThemBackAlongTheirRay)
{
    struct Case
    {
        const char* name;
        float load, s, f;
        bool sliding;
        float s_after, f_after;
    } cases[] = {
        {"inside", -10.0f, 3.0f, 7.0f, false, 3.0f, 7.0f},
        {"on the ellipse counts as outside", -10.0f, 3.0f, 8.0f, true, 3.0f, 8.0f},
        {"outside", -10.0f, 6.0f, 8.0f, true, 6.0f * 0.6933752f, 8.0f * 0.6933752f},
        {"unloaded", 0.0f, 0.5f, -0.25f, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Chain(c.load, c.s, c.f, c.sliding ? 0u : PSN_FLAG_FRICTION_LIMIT); // the last step's mark, wrong

        EXPECT_EQ((fwd_.m_flags & PSN_FLAG_FRICTION_LIMIT) != 0, c.sliding);
        ExpectClose(side_.m_pulse_sum, c.s_after);
        ExpectClose(fwd_.m_pulse_sum, c.f_after);
        ExpectClose(Applied().v.y, side_.m_pulse_sum - c.s);
        ExpectClose(Applied().v.x, fwd_.m_pulse_sum - c.f);
        // The pulled-back point lies on (or in) the ellipse and keeps the direction of the pull.
        const float a = 0.5f * -c.load;
        const float b = 1.0f * -c.load;
        const float s = side_.m_pulse_sum;
        const float f = fwd_.m_pulse_sum;
        EXPECT_LE(b * b * s * s + a * a * f * f, a * a * b * b * (1.0f + 1e-6f));
        if (c.sliding && c.load != 0.0f)
            ExpectClose(s / f, c.s / c.f);
    }
}
// The pull-back's factor is the one-step root of rhs / lhs, as every root inside the step is: for a side
// impulse of 5 and a forward one of 7.5 it is one unit in the last place below 0.8.
TEST_F(WheelEllipse, ThePullBackScalesByTheOneStepRoot)
{
    Chain(-10.0f, 5.0f, 7.5f, 0u);
    const float lhs = 25.0f * (7.5f * 7.5f) + 100.0f * (5.0f * 5.0f);
    const float k = phys_sqrt(2500.0f / lhs);
    ASSERT_NE(k, std::sqrt(2500.0f / lhs));
    EXPECT_EQ(side_.m_pulse_sum, k * 5.0f);
    EXPECT_EQ(fwd_.m_pulse_sum, k * 7.5f);
}

// One relaxation pass of an entry whose suspension already carries a load of -10: a friction row hangs on
// the side row (a forward row without one is never solved), a lone side row is measured as it relaxes and
// knows no ellipse, and a pair is measured only after the ellipse pulled it back.
TEST_F(WheelEllipse, TheChainRelaxesTheFrictionRowsOnlyThroughTheSideRow)
{
    struct Case
    {
        const char* name;
        bool side, fwd;
        float s_after, f_after, error_sq;
    } cases[] = {
        {"forward without side", false, true, 0.0f, 0.0f, 0.0f},
        {"side alone", true, false, 8.0f, 0.0f, 64.0f},
        {"side and forward", true, true, 8.0f * 0.5852057f, 6.0f * 0.5852057f, phys_sqr(8.0f * 0.5852057f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Chain(-10.0f, 0.0f, 0.0f, 0u);
        moving_.m_node->t_vel = Dir3(0.0f, 0.0f, 10.0f); // the load's own push, which it already meets
        chain_.m_suspension.m_right_side = -10.0f;
        chain_.m_suspension.m_pulse_sum_min = -1e7f;
        for (pulse_sum_normal* r : {&side_, &fwd_})
        {
            r->m_pulse_sum_min = -1e7f;
            r->m_pulse_sum_max = 1e7f;
        }
        side_.m_right_side = 8.0f;
        fwd_.m_right_side = 6.0f;
        chain_.m_side = c.side ? &side_ : nullptr;
        chain_.m_fwd = c.fwd ? &fwd_ : nullptr;
        float error_sq = 0.0f;
        chain_.SOLVER_apply_relaxation(error_sq);
        EXPECT_EQ(chain_.m_suspension.m_pulse_sum, -10.0f);
        ExpectClose(side_.m_pulse_sum, c.s_after);
        ExpectClose(fwd_.m_pulse_sum, c.f_after);
        ExpectClose(error_sq, c.error_sq);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The test vehicle on the kit's ground at the scenes' gravity: 100 of mass, so each wheel carries 2,450 at
// rest on a suspension that sinks 2 under it.

class VehicleScene : public ::testing::Test
{
  protected:
    void SetUp() override { Start(); }
    // A fresh world with the ground and the vehicle above it, at rest.
    void Start()
    {
        v_.reset();
        env_.reset();
        world_.reset();
        PhysTestWorldCounts counts;
        counts.custom_orientations = 1;
        world_ = std::make_unique<PhysTestWorld>(counts);
        env_ = std::make_unique<PhysKitEnvironment>();
        PhysKitInstall(env_.get());
        v_ = std::make_unique<PhysTestVehicle>();
        ASSERT_TRUE(PhysTestVehicleBuild(v_.get()));
        slid_ = false;
        tilt_max_ = 0.0f;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            world_->advance(kStep);
            for (const rigid_body_constraint_wheel* w : v_->wheels)
                slid_ = slid_ || (w->m_wheel_flags & RBC_WHEEL_SLID) != 0;
            tilt_max_ = std::fmax(tilt_max_, Tilt());
        }
    }
    float Speed() const { return std::sqrt(math::AbsSquared(v_->chassis->m_t_vel)); }
    float Tilt() const { return std::acos(std::fmin(1.0f, v_->chassis->m_mat.z.v.z)); }
    const math::Dir3& Position() const { return toDir3(v_->chassis->m_mat.w); }

    std::unique_ptr<PhysTestWorld> world_;
    std::unique_ptr<PhysKitEnvironment> env_;
    std::unique_ptr<PhysTestVehicle> v_;
    bool slid_ = false;
    float tilt_max_ = 0.0f;
};

TEST_F(VehicleScene, SettlesOnItsSuspensionAndSleeps)
{
    Frames(180);
    EXPECT_NEAR(Position().v.z, PhysTestVehicle::RestHeight(), 0.05f);
    EXPECT_TRUE(v_->chassis->m_flags & RB_FLAG_ASLEEP);
    float load = 0.0f;
    for (const rigid_body_constraint_wheel* w : v_->wheels)
    {
        EXPECT_EQ(w->m_wheel_flags, RBC_WHEEL_GROUNDED); // far from the hard limit, not sliding
        EXPECT_EQ(w->b2, phys_sys::get_environment_rigid_body());
        EXPECT_NEAR(w->m_wheel_displaced_center_dist, PhysTestVehicle::kRestCompression, 0.05f);
        EXPECT_NEAR(w->m_wheel_vel, 0.0f, 0.01f);
        load += w->m_wheel_normal_force;
    }
    EXPECT_NEAR(load, -v_->weight, 0.02f * v_->weight);
    EXPECT_FALSE(slid_);
}

// Driven toward a spin of 20 the vehicle rolls straight toward 80 a second with its wheels turning as they
// roll; braked with half its weight it stops no sooner than that force allows.
TEST_F(VehicleScene, DrivesAndBrakesToAStop)
{
    Frames(60);
    v_->Drive(20.0f, 0.001f);
    Frames(240);
    const float speed = Speed();
    EXPECT_GT(speed, 60.0f);
    EXPECT_LT(speed, 80.5f);
    EXPECT_NEAR(v_->chassis->m_t_vel.v.x, speed, 0.01f * speed);
    EXPECT_NEAR(Position().v.y, 0.0f, 0.5f);
    for (const rigid_body_constraint_wheel* w : v_->wheels)
    {
        EXPECT_NEAR(w->m_wheel_vel, speed / PhysTestVehicle::kWheelRadius, 0.03f * speed);
        EXPECT_NEAR(w->m_wheel_pos, Position().v.x / PhysTestVehicle::kWheelRadius, 0.05f * w->m_wheel_pos);
    }
    EXPECT_FALSE(slid_);

    const float x0 = Position().v.x;
    v_->Brake(0.5f);
    int frames = 0;
    while (Speed() > 0.5f && frames < 300)
    {
        Frames(1);
        ++frames;
    }
    EXPECT_LT(frames, 150);
    const float least_distance = speed * speed / (2.0f * 0.5f * 98.0f);
    EXPECT_GT(Position().v.x - x0, 0.95f * least_distance);
    EXPECT_LT(Position().v.x - x0, 1.3f * least_distance);
    const float angle = v_->wheels[0]->m_wheel_pos;
    Frames(30);
    EXPECT_EQ(v_->wheels[0]->m_wheel_pos, angle); // the wheels stand still below 0.35
}

// Steered 0.3 either way the vehicle follows the circle its steering gives (curvature tan 0.3 over the
// wheelbase of 28), and each wheel spins by its own distance from the turning centre.
TEST_F(VehicleScene, SteersByItsTurningRatios)
{
    for (const float angle : {0.3f, -0.3f})
    {
        SCOPED_TRACE(angle);
        Start();
        Frames(60);
        v_->Drive(10.0f, 0.002f);
        v_->Steer(angle);
        Frames(420);
        const float curvature = v_->chassis->m_a_vel.v.z / Speed();
        EXPECT_NEAR(curvature, std::tan(angle) / 28.0f, 0.05f * std::tan(std::fabs(angle)) / 28.0f);
        for (int axle = 0; axle < 2; ++axle)
        {
            const rigid_body_constraint_wheel* left = v_->wheels[2 * axle];
            const rigid_body_constraint_wheel* right = v_->wheels[2 * axle + 1];
            EXPECT_NEAR(left->m_wheel_vel / right->m_wheel_vel,
                        left->m_turning_radius_ratio_max_speed / right->m_turning_radius_ratio_max_speed,
                        0.02f);
        }
        EXPECT_FALSE(slid_);
        EXPECT_LT(tilt_max_, 0.1f);
    }
}

// A drive far beyond the tyres' grip spins the wheels faster than the vehicle rolls and marks them as
// sliding; a gentle one never does.
TEST_F(VehicleScene, SlidesUnderHardInput)
{
    struct Case
    {
        const char* name;
        float spin, strength;
        bool slides;
    } cases[] = {
        {"gentle", 20.0f, 0.001f, false},
        {"hard", 50.0f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        Frames(60);
        v_->Drive(c.spin, c.strength);
        bool spun = false;
        for (int i = 0; i < 60; ++i)
        {
            Frames(1);
            spun = spun || v_->wheels[2]->m_wheel_vel > 1.2f * Speed() / PhysTestVehicle::kWheelRadius + 0.5f;
        }
        EXPECT_EQ(slid_, c.slides);
        EXPECT_EQ(spun, c.slides);
    }
}

// Knocked into a hard roll at speed the vehicle ends on its side, unless the orientation keeper holds it:
// then it leans, comes back level and drives on.
TEST_F(VehicleScene, StaysUprightUnderCustomOrientation)
{
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        Start();
        v_->KeepUpright(keep);
        Frames(60);
        v_->Drive(10.0f, 0.002f);
        Frames(180);
        v_->chassis->m_a_vel = v_->chassis->m_a_vel + Dir3(12.0f, 0.0f, 0.0f);
        Frames(240);
        if (keep)
        {
            EXPECT_LT(tilt_max_, 0.6f);
            EXPECT_LT(Tilt(), 0.05f);
            EXPECT_GT(Speed(), 30.0f);
        }
        else
        {
            EXPECT_GT(Tilt(), 1.2f);
        }
    }
}
} // namespace
