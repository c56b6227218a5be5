// The ragdoll joint: what its set-up stores (unit axes, perpendiculars, turned references, cones, damping),
// the cones it refuses past two, and the pull that closes a ragdoll's gaps over passes.
#include "physics/physics_system.h"
#include "physics/rbc_ragdoll.h"
#include "physics/rigid_body.h"
#include "tests/physics/joint_sub_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using math::Dir3;

void ExpectDir(const Dir3& got, const Dir3& want, float tol)
{
    EXPECT_NEAR(got.v.x, want.v.x, tol);
    EXPECT_NEAR(got.v.y, want.v.y, tol);
    EXPECT_NEAR(got.v.z, want.v.z, tol);
}

// A record as the pool hands it out: caches fresh, no flag, no cone.
void Fresh(rigid_body_constraint_ragdoll* j)
{
    std::memset(static_cast<void*>(j), 0, sizeof(*j));
    pulse_sum_cache_reset(j->m_ps_cache_list, 10);
}

struct AxisCase
{
    const char* name;
    Dir3 axis;
    Dir3 axis_unit, a1, a2;
};

TEST(RagdollSet, AHingeStoresUnitAxesAndAPerpendicularFrame)
{
    const AxisCase cases[] = {
        {"along x: the first cross is zero, y is taken", Dir3(1.0f, 0.0f, 0.0f), Dir3(1.0f, 0.0f, 0.0f),
         Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, -1.0f, 0.0f)},
        {"along z", Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 1.0f, 0.0f),
         Dir3(-1.0f, 0.0f, 0.0f)},
        {"along z, not unit", Dir3(0.0f, 0.0f, 2.0f), Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 1.0f, 0.0f),
         Dir3(-1.0f, 0.0f, 0.0f)},
        {"along -x, long", Dir3(-7.0f, 0.0f, 0.0f), Dir3(-1.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, -1.0f),
         Dir3(0.0f, -1.0f, 0.0f)},
        {"zero: zero perpendiculars, nothing divided", Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f),
         Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f)},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigid_body_constraint_ragdoll j;
        Fresh(&j);
        j.m_flags = PHYS_RAGDOLL_DAMPED;
        j.set(Dir3(1.0f, 2.0f, 3.0f), Dir3(0.0f, 0.0f, -4.0f));
        j.set_hinge(c.axis, c.axis, Dir3(0.0f, 3.0f, 0.0f), Dir3(0.0f, 3.0f, 0.0f), -0.5f, 0.5f);
        EXPECT_EQ(j.m_flags, PHYS_RAGDOLL_DAMPED | PHYS_RAGDOLL_HINGE);
        // Anchors are kept as given, not normalised.
        ExpectDir(j.m_b1_r_loc, Dir3(1.0f, 2.0f, 3.0f), 0.0f);
        ExpectDir(j.m_b2_r_loc, Dir3(0.0f, 0.0f, -4.0f), 0.0f);
        ExpectDir(j.m_b1_axis_loc, c.axis_unit, 0.0f);
        ExpectDir(j.m_b2_axis_loc, c.axis_unit, 0.0f);
        ExpectDir(j.m_b1_a1_loc, c.a1, 0.0f);
        ExpectDir(j.m_b1_a2_loc, c.a2, 0.0f);
        ExpectDir(j.m_b1_ref_loc, Dir3(0.0f, 1.0f, 0.0f), 0.0f);
        EXPECT_EQ(j.m_b1_a1_loc.v.w, 0.0f);
    }
}

TEST(RagdollSet, AnAxisOfAnyLengthGivesTheRecordOfItsUnitVector)
{
    const Dir3 unit(0.6f, 0.0f, 0.8f);
    const Dir3 ref(0.8f, 0.0f, -0.6f);
    rigid_body_constraint_ragdoll a;
    rigid_body_constraint_ragdoll b;
    Fresh(&a);
    Fresh(&b);
    a.set_hinge(unit, unit, ref, ref, -0.3f, 0.7f);
    b.set_hinge(unit * 5.0f, unit * 0.25f, ref * 3.0f, ref * 2.0f, -0.3f, 0.7f);
    const std::pair<Dir3, Dir3> fields[] = {
        {a.m_b1_axis_loc, b.m_b1_axis_loc},       {a.m_b2_axis_loc, b.m_b2_axis_loc},
        {a.m_b1_a1_loc, b.m_b1_a1_loc},           {a.m_b1_a2_loc, b.m_b1_a2_loc},
        {a.m_b1_ref_loc, b.m_b1_ref_loc},         {a.m_b2_ref_min_loc, b.m_b2_ref_min_loc},
        {a.m_b2_ref_max_loc, b.m_b2_ref_max_loc},
    };
    for (const auto& [x, y] : fields)
        ExpectDir(y, x, 1e-6f);
}

struct TurnCase
{
    const char* name;
    Dir3 b2_axis;
    float theta_min, theta_max;
    Dir3 ref_min, ref_max;
};

// b2's reference x turned about b2's axis by each limit.
TEST(RagdollSet, EachLimitTurnsB2sReferenceAboutB2sAxis)
{
    const float capped = 1000.0f; // the turn's cap
    const TurnCase cases[] = {
        {"right-handed about z", Dir3(0.0f, 0.0f, 3.0f), -0.5f, 1.5707964f,
         Dir3(std::cos(0.5f), -std::sin(0.5f), 0.0f), Dir3(0.0f, 1.0f, 0.0f)},
        {"both zero: the reference itself", Dir3(0.0f, 0.0f, 1.0f), 0.0f, 0.0f, Dir3(1.0f, 0.0f, 0.0f),
         Dir3(1.0f, 0.0f, 0.0f)},
        {"a zero axis turns nothing", Dir3(0.0f, 0.0f, 0.0f), -0.5f, 0.5f, Dir3(1.0f, 0.0f, 0.0f),
         Dir3(1.0f, 0.0f, 0.0f)},
        {"past 1000 rad turned by 1000, a negative angle uncapped", Dir3(0.0f, 0.0f, 1.0f), -1001.0f, 1001.0f,
         Dir3(cosf(-1001.0f), sinf(-1001.0f), 0.0f), Dir3(cosf(capped), sinf(capped), 0.0f)},
    };
    for (const TurnCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigid_body_constraint_ragdoll j;
        Fresh(&j);
        j.set_swivel(Dir3(0.0f, 0.0f, 1.0f), c.b2_axis, Dir3(1.0f, 0.0f, 0.0f), Dir3(2.0f, 0.0f, 0.0f),
                     c.theta_min, c.theta_max);
        ExpectDir(j.m_b2_ref_min_loc, c.ref_min, 2e-6f);
        ExpectDir(j.m_b2_ref_max_loc, c.ref_max, 2e-6f);
    }
}

TEST(RagdollSet, AHingeMadeASwivelKeepsBothShapesAndItsFrame)
{
    rigid_body_constraint_ragdoll j;
    Fresh(&j);
    const Dir3 z(0.0f, 0.0f, 1.0f);
    const Dir3 x(1.0f, 0.0f, 0.0f);
    j.set_hinge(z, z, x, x, -0.5f, 0.5f);
    j.set_swivel(x, x, z, z, -0.2f, 0.2f);
    EXPECT_EQ(j.m_flags, PHYS_RAGDOLL_HINGE | PHYS_RAGDOLL_SWIVEL);
    // The swivel overwrote the axes but left the hinge's perpendiculars.
    ExpectDir(j.m_b1_axis_loc, x, 0.0f);
    ExpectDir(j.m_b1_a1_loc, Dir3(0.0f, 1.0f, 0.0f), 0.0f);
    ExpectDir(j.m_b1_a2_loc, Dir3(-1.0f, 0.0f, 0.0f), 0.0f);
}

struct ConeCase
{
    const char* name;
    float theta;
    float co, si, active_co;
};

TEST(RagdollSet, AConeStoresItsCosineSineAndActivationCosine)
{
    const ConeCase cases[] = {
        {"0.5 rad", 0.5f, 0.8775826f, 0.4794255f, 0.8976595f},
        {"1 rad", 1.0f, 0.5403023f, 0.8414710f, 0.5764925f},
        {"0.02 rad, under 2.5 degrees: active in every step", 0.02f, 0.9998f, 0.019998667f, 1.0f},
    };
    for (const ConeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ragdoll_joint_limit_info info;
        info.set(Dir3(0.0f, -3.0f, 0.0f), c.theta);
        ExpectDir(info.m_b1_ud_loc, Dir3(0.0f, -1.0f, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(info.m_b1_ud_limit_co_, c.co);
        EXPECT_FLOAT_EQ(info.m_b1_ud_limit_si_, c.si);
        EXPECT_FLOAT_EQ(info.m_b1_ud_active_limit_co_, c.active_co);
    }
}

// The record holds two cones: a third is ignored, and nothing after the two entries is written.
TEST(RagdollSet, ConesKeepTheirOrderAndAThirdIsIgnored)
{
    rigid_body_constraint_ragdoll j;
    Fresh(&j);
    j.set_damp_k(3.0f);
    j.add_joint_limit(Dir3(1.0f, 0.0f, 0.0f), 0.5f);
    j.add_joint_limit(Dir3(0.0f, 2.0f, 0.0f), 1.0f);
    j.add_joint_limit(Dir3(0.0f, 0.0f, 1.0f), 0.2f);
    EXPECT_EQ(j.m_joint_limits_count, 2);
    ExpectDir(j.m_joint_limits[0].m_b1_ud_loc, Dir3(1.0f, 0.0f, 0.0f), 0.0f);
    ExpectDir(j.m_joint_limits[1].m_b1_ud_loc, Dir3(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(j.m_joint_limits[1].m_b1_ud_active_limit_co_, 0.5764925f);
    EXPECT_EQ(j.m_damp_k, 3.0f);
    EXPECT_EQ(j.m_flags, PHYS_RAGDOLL_DAMPED);
}

TEST(RagdollSet, OnlyADampingConstantAbove0Damps)
{
    const struct
    {
        float damp_k;
        bool damped;
    } cases[] = {
        {2.5f, true},
        {1e-30f, true},
        {0.0f, false},
        {-1.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damp_k);
        rigid_body_constraint_ragdoll j;
        Fresh(&j);
        j.m_flags = PHYS_RAGDOLL_DAMPED | PHYS_RAGDOLL_SWIVEL;
        j.set_damp_k(c.damp_k);
        EXPECT_EQ(j.m_flags, c.damped ? PHYS_RAGDOLL_DAMPED | PHYS_RAGDOLL_SWIVEL : PHYS_RAGDOLL_SWIVEL);
        EXPECT_EQ(std::memcmp(&j.m_damp_k, &c.damp_k, sizeof(float)), 0);
    }
}

// Bodies k and k+1 joined by joint k, the anchors a unit either side of each body's origin along its own x.
class RagdollPull : public ::testing::Test
{
  protected:
    static constexpr int kJoints = 3;
    void SetUp() override
    {
        const Dir3 start[kJoints + 1] = {Dir3(0.0f, 0.0f, 0.0f), Dir3(5.0f, 1.0f, 0.0f),
                                         Dir3(2.0f, -3.0f, 4.0f), Dir3(-6.0f, 0.0f, 2.0f)};
        for (int i = 0; i <= kJoints; ++i)
            JointTestBody(&bodies_[i], start[i], 1.0f);
        // Body 2 lies turned a quarter about z: its x is the world's y.
        bodies_[2].m_mat.x = Dir3(0.0f, 1.0f, 0.0f);
        bodies_[2].m_mat.y = Dir3(-1.0f, 0.0f, 0.0f);
        for (int i = 0; i < kJoints; ++i)
        {
            Fresh(&joints_[i]);
            rbcint::set(&joints_[i], &bodies_[i], &bodies_[i + 1]);
            joints_[i].set(Dir3(1.0f, 0.0f, 0.0f), Dir3(-1.0f, 0.0f, 0.0f));
        }
    }
    static Dir3 Anchor(const rigid_body& rb, const Dir3& r) { return r * rb.m_mat + toDir3(rb.m_mat.w); }

    rigid_body bodies_[kJoints + 1];
    rigid_body_constraint_ragdoll joints_[kJoints];
};

TEST_F(RagdollPull, MovesOnlyBody2sPositionAndReturnsTheSquaredGap)
{
    bodies_[1].m_t_vel = Dir3(1.0f, 2.0f, 3.0f);
    const math::Mat43 before1 = bodies_[1].m_mat;
    // Body 0's anchor (1, 0, 0), body 1's (4, 1, 0): a gap of (-3, -1, 0).
    EXPECT_EQ(joints_[0].pull_together(), 10.0f);
    ExpectDir(toDir3(bodies_[1].m_mat.w), Dir3(2.0f, 0.0f, 0.0f), 0.0f);
    ExpectDir(bodies_[1].m_mat.x, before1.x, 0.0f);
    ExpectDir(bodies_[1].m_t_vel, Dir3(1.0f, 2.0f, 3.0f), 0.0f);
    ExpectDir(toDir3(bodies_[0].m_mat.w), Dir3(0.0f, 0.0f, 0.0f), 0.0f);
    // Met anchors: nothing more to close.
    EXPECT_EQ(joints_[0].pull_together(), 0.0f);
    ExpectDir(toDir3(bodies_[1].m_mat.w), Dir3(2.0f, 0.0f, 0.0f), 0.0f);
}

// Walked from the far end, each pass reopens the gaps behind it, so a chain of three closes over three
// passes; the fourth finds nothing left.
TEST_F(RagdollPull, AChainClosesOverPasses)
{
    std::vector<bool> open_after_pass;
    for (int pass = 0; pass < 4; ++pass)
    {
        float largest = 0.0f;
        for (int i = kJoints - 1; i >= 0; --i)
            largest = std::fmax(largest, joints_[i].pull_together());
        open_after_pass.push_back(largest > 1e-10f);
    }
    EXPECT_EQ(open_after_pass, (std::vector<bool>{true, true, true, false}));
    for (int i = 0; i < kJoints; ++i)
    {
        SCOPED_TRACE(i);
        ExpectDir(Anchor(bodies_[i + 1], joints_[i].m_b2_r_loc), Anchor(bodies_[i], joints_[i].m_b1_r_loc),
                  1e-5f);
    }
    ExpectDir(toDir3(bodies_[0].m_mat.w), Dir3(0.0f, 0.0f, 0.0f), 0.0f);
}

} // namespace
