// The ragdoll joint: what its set-up stores (unit axes, perpendiculars, turned references, cones, damping),
// the cones it refuses past two, the pull that closes a ragdoll's gaps over passes; which limits a step
// takes from the predicted poses (a wide range's only on its own side), the rows a sub-step builds in their
// order with their bias, and the rows left out when they cannot be solved or do not fit; in worlds, the last
// degree to a hinge's limit closed in one sub-step, and a chain of capsule bones dropped on the ground and
// hung from the world.
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rbc_ragdoll.h"
#include "physics/rigid_body.h"
#include "support/phys_kit_env.h"
#include "support/phys_ragdoll_chain.h"
#include "support/phys_world.h"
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

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDegree = 0.017453292f;
constexpr float U = PULSE_SUM_UNBOUNDED;
constexpr unsigned int kAxisAngle = PHYS_RAGDOLL_HINGE_MIN_ACTIVE | PHYS_RAGDOLL_HINGE_MAX_ACTIVE;
constexpr unsigned int kCones = PHYS_RAGDOLL_LIMIT_ACTIVE | (PHYS_RAGDOLL_LIMIT_ACTIVE << 1);
constexpr unsigned int kActivity = kAxisAngle | kCones;

// The axes of a body twisted by psi about its own z and then tipped by alpha about the world's x.
void TwistThenTip(math::Mat43* m, float psi, float alpha)
{
    const float c = std::cos(psi);
    const float s = std::sin(psi);
    const Dir3 axes[3] = {Dir3(c, s, 0.0f), Dir3(-s, c, 0.0f), Dir3(0.0f, 0.0f, 1.0f)};
    Dir3* rows[3] = {&m->x, &m->y, &m->z};
    const float ca = std::cos(alpha);
    const float sa = std::sin(alpha);
    for (int i = 0; i < 3; ++i)
    {
        const Dir3& v = axes[i];
        *rows[i] = Dir3(v.v.x, v.v.y * ca - v.v.z * sa, v.v.y * sa + v.v.z * ca);
    }
}

enum class Shape
{
    hinge,
    swivel,
};

// A moving body b1 joined to a fixed, unturned b2 at their origins. Both axes are the bodies' z and both
// references their x, so b1 twisted by psi stands at angle psi; a swivel's cone lies about b1's z.
class RagdollStep : public JointSubStep
{
  protected:
    void Make(Shape shape, float theta_min, float theta_max, unsigned int owner_flags = 0)
    {
        Fresh(&joint_);
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        moving_.m_col_mat = moving_.m_mat;
        fixed_.m_col_mat = fixed_.m_mat;
        rbcint::set(&joint_, &moving_, &fixed_);
        joint_.m_flags = owner_flags;
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        joint_.set(math::Dir3_Zero(), math::Dir3_Zero());
        if (shape == Shape::hinge)
            joint_.set_hinge(z, z, x, x, theta_min, theta_max);
        else
            joint_.set_swivel(z, z, x, x, theta_min, theta_max);
    }
    // b1 now and as predicted for the step's end.
    void Pose(float psi_now, float alpha_now, float psi_predicted, float alpha_predicted)
    {
        TwistThenTip(&moving_.m_mat, psi_now, alpha_now);
        TwistThenTip(&moving_.m_col_mat, psi_predicted, alpha_predicted);
    }
    void Pose(float psi, float alpha = 0.0f) { Pose(psi, alpha, psi, alpha); }
    // One step's decision and one sub-step's rows.
    void Build(float delta_t, int row_bytes = 4096)
    {
        StartSubStep(row_bytes);
        joint_.do_collision(delta_t);
        joint_.setup_constraint(&psys_, delta_t);
    }

    rigid_body_constraint_ragdoll joint_;
};

struct ActivityCase
{
    const char* name;
    Shape shape;
    float theta_min, theta_max;
    float cone; // a swivel's cone about b1's z, none when 0
    unsigned int owner_flags;
    float psi_now, alpha_now, psi_predicted, alpha_predicted;
    unsigned int active;
};

TEST_F(RagdollStep, TheStepTakesItsLimitsFromThePredictedPoses)
{
    const ActivityCase cases[] = {
        {"hinge inside its range", Shape::hinge, -0.5f, 0.5f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {"hinge a degree above the lower", Shape::hinge, -0.5f, 0.5f, 0.0f, 0, -0.5f + kDegree, 0.0f,
         -0.5f + kDegree, 0.0f, PHYS_RAGDOLL_HINGE_MIN_ACTIVE},
        {"hinge 3 degrees short of the upper", Shape::hinge, -0.5f, 0.5f, 0.0f, 0, 0.5f - 3.0f * kDegree,
         0.0f, 0.5f - 3.0f * kDegree, 0.0f, 0},
        {"hinge past the upper", Shape::hinge, -0.5f, 0.5f, 0.0f, 0, 0.8f, 0.0f, 0.8f, 0.0f,
         PHYS_RAGDOLL_HINGE_MAX_ACTIVE},
        {"approaching: the predicted pose decides", Shape::hinge, -0.5f, 0.5f, 0.0f, 0, 0.0f, 0.0f, 0.5f,
         0.0f, PHYS_RAGDOLL_HINGE_MAX_ACTIVE},
        {"leaving: the predicted pose decides", Shape::hinge, -0.5f, 0.5f, 0.0f, 0, 0.6f, 0.0f, 0.0f, 0.0f,
         0},
        {"wide range, deep inside", Shape::hinge, -2.0f, 2.0f, 0.0f, 0, 1.5f, 0.0f, 1.5f, 0.0f, 0},
        {"wide range, near the upper", Shape::hinge, -2.0f, 2.0f, 0.0f, 0, 1.98f, 0.0f, 1.98f, 0.0f,
         PHYS_RAGDOLL_HINGE_MAX_ACTIVE},
        {"wide range, past the lower", Shape::hinge, -2.0f, 2.0f, 0.0f, 0, -2.3f, 0.0f, -2.3f, 0.0f,
         PHYS_RAGDOLL_HINGE_MIN_ACTIVE},
        {"under half a turn keeps the sine test", Shape::hinge, -1.5f, 1.5f, 0.0f, 0, 3.0f, 0.0f, 3.0f, 0.0f,
         kAxisAngle},
        {"swivel inside its cone", Shape::swivel, -0.5f, 0.5f, 0.5f, 0, 0.0f, 0.3f, 0.0f, 0.3f, 0},
        {"swivel 2 degrees short of its cone", Shape::swivel, -0.5f, 0.5f, 0.5f, 0, 0.0f,
         0.5f - 2.0f * kDegree, 0.0f, 0.5f - 2.0f * kDegree, PHYS_RAGDOLL_LIMIT_ACTIVE},
        {"swivel out of its cone", Shape::swivel, -0.5f, 0.5f, 0.5f, 0, 0.0f, 0.7f, 0.0f, 0.7f,
         PHYS_RAGDOLL_LIMIT_ACTIVE},
        // Unswung, b1's tipped reference would read 0.43 and leave the upper limit inactive.
        {"swivel tipped, twist measured after the swing", Shape::swivel, -0.5f, 0.5f, 0.5f, 0, 0.48f, 0.4f,
         0.48f, 0.4f, PHYS_RAGDOLL_HINGE_MAX_ACTIVE},
        {"a tiny cone is always reached", Shape::swivel, -0.5f, 0.5f, 0.02f, 0, 0.0f, 0.0f, 0.0f, 0.0f,
         PHYS_RAGDOLL_LIMIT_ACTIVE},
        {"all limits active, however far", Shape::swivel, -0.5f, 0.5f, 0.5f, PHYS_RAGDOLL_ALL_LIMITS_ACTIVE,
         0.0f, 0.0f, 0.0f, 0.0f, PHYS_RAGDOLL_LIMIT_ACTIVE | kAxisAngle},
    };
    for (const ActivityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(c.shape, c.theta_min, c.theta_max, c.owner_flags);
        if (c.cone > 0.0f)
            joint_.add_joint_limit(Dir3(0.0f, 0.0f, 1.0f), c.cone);
        Pose(c.psi_now, c.alpha_now, c.psi_predicted, c.alpha_predicted);
        // Last step's bits are decided again, not kept; a cone not in use is left as it was.
        joint_.m_flags |= kAxisAngle | (c.cone > 0.0f ? PHYS_RAGDOLL_LIMIT_ACTIVE : 0u);
        joint_.do_collision(kStep);
        EXPECT_EQ(joint_.m_flags & kActivity, c.active);
    }
}

// While every limit is to count, nothing the joint stands at clears a bit, not even a cone it lacks.
TEST_F(RagdollStep, AllLimitsActiveClearsNothing)
{
    Make(Shape::swivel, -0.5f, 0.5f, PHYS_RAGDOLL_ALL_LIMITS_ACTIVE | (PHYS_RAGDOLL_LIMIT_ACTIVE << 1));
    Pose(0.0f);
    joint_.do_collision(kStep);
    EXPECT_EQ(joint_.m_flags & kActivity, kAxisAngle | (PHYS_RAGDOLL_LIMIT_ACTIVE << 1));
}

struct RowWant
{
    int cache;
    float min, max;
    float right_side, big_dirt;
};

struct RowsCase
{
    const char* name;
    Shape shape;
    unsigned int owner_flags;
    float damp_k;
    int cones;
    float psi, alpha;
    float delta_t;
    std::vector<RowWant> rows;
};

const RowWant kAlign1{4, -U, U, 0.0f, 0.0f};
const RowWant kAlign2{5, -U, U, 0.0f, 0.0f};

// A limit passed by 0.2 rad at 1/60 s: -sin(0.2) * 60 * 0.3; by 0.5: -28.77 * 0.3, capped at -5.
constexpr float kPast02 = -3.5760f;

TEST_F(RagdollStep, ASubStepBuildsTheRowsOfItsStateInOrder)
{
    const float k = 2.0f;
    const RowWant damping{3, -k * kStep, k * kStep, 0.0f, 0.0f};
    // Cones about b1's z of 0.5 and about (sin 0.2, 0, cos 0.2) of 1 rad; twist within +-0.5.
    const std::vector<RowsCase> cases = {
        {"hinge inside, undamped", Shape::hinge, 0, 0.0f, 0, 0.0f, 0.0f, kStep, {kAlign1, kAlign2}},
        {"hinge a degree above the lower: closes the degree within 1/60 s",
         Shape::hinge,
         0,
         0.0f,
         0,
         -0.5f + kDegree,
         0.0f,
         kStep,
         {kAlign1, kAlign2, {6, -U, 0.0f, 0.0174524f * 60.0f, 0.0f}}},
        {"hinge a degree above the lower at 1/500: within 1/240 s",
         Shape::hinge,
         0,
         0.0f,
         0,
         -0.5f + kDegree,
         0.0f,
         1.0f / 500.0f,
         {kAlign1, kAlign2, {6, -U, 0.0f, 0.0174524f * 240.0f, 0.0f}}},
        {"hinge 0.2 past the upper",
         Shape::hinge,
         0,
         0.0f,
         0,
         0.7f,
         0.0f,
         kStep,
         {kAlign1, kAlign2, {7, -U, 0.0f, 0.0f, kPast02}}},
        {"hinge 0.5 past the lower: capped",
         Shape::hinge,
         0,
         0.0f,
         0,
         -1.0f,
         0.0f,
         kStep,
         {kAlign1, kAlign2, {6, -U, 0.0f, 0.0f, -5.0f}}},
        {"damped hinge: damping first",
         Shape::hinge,
         0,
         k,
         0,
         0.0f,
         0.0f,
         kStep,
         {damping, kAlign1, kAlign2}},
        {"damped at 1/500: its bounds take the sub-step itself",
         Shape::hinge,
         0,
         k,
         0,
         0.0f,
         0.0f,
         1.0f / 500.0f,
         {{3, -k / 500.0f, k / 500.0f, 0.0f, 0.0f}, kAlign1, kAlign2}},
        {"swivel inside everything", Shape::swivel, 0, 0.0f, 2, 0.0f, 0.0f, kStep, {}},
        {"swivel 0.2 out of its first cone",
         Shape::swivel,
         0,
         0.0f,
         2,
         0.0f,
         -0.7f,
         kStep,
         {{8, -U, 0.0f, 0.0f, kPast02}}},
        {"swivel tipped 0.3 and twisted 0.2 past its upper, damped",
         Shape::swivel,
         0,
         k,
         2,
         0.7f,
         0.3f,
         kStep,
         {damping, {7, -U, 0.0f, 0.0f, kPast02}}},
        {"all limits active: cones and twist in order",
         Shape::swivel,
         PHYS_RAGDOLL_ALL_LIMITS_ACTIVE,
         0.0f,
         2,
         0.0f,
         -0.3f,
         kStep,
         {{8, -U, 0.0f, std::sin(0.2f) * 60.0f, 0.0f},
          {9, -U, 0.0f, std::sin(1.0f - std::acos(std::cos(0.3f) * std::cos(0.2f))) * 60.0f, 0.0f},
          {6, -U, 0.0f, std::sin(0.5f) * 60.0f, 0.0f},
          {7, -U, 0.0f, std::sin(0.5f) * 60.0f, 0.0f}}},
        {"no cone limits: the twist stays",
         Shape::swivel,
         PHYS_RAGDOLL_ALL_LIMITS_ACTIVE | PHYS_RAGDOLL_NO_CONE_LIMITS,
         0.0f,
         2,
         0.0f,
         -0.3f,
         kStep,
         {{6, -U, 0.0f, std::sin(0.5f) * 60.0f, 0.0f}, {7, -U, 0.0f, std::sin(0.5f) * 60.0f, 0.0f}}},
        {"hinge and swivel: both groups",
         Shape::hinge,
         PHYS_RAGDOLL_SWIVEL,
         0.0f,
         2,
         0.7f,
         0.0f,
         kStep,
         {kAlign1, kAlign2, {7, -U, 0.0f, 0.0f, kPast02}, {7, -U, 0.0f, 0.0f, kPast02}}},
    };
    for (const RowsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(c.shape, -0.5f, 0.5f, c.owner_flags);
        if (c.damp_k > 0.0f)
            joint_.set_damp_k(c.damp_k);
        if (c.cones > 0)
        {
            joint_.add_joint_limit(Dir3(0.0f, 0.0f, 1.0f), 0.5f);
            joint_.add_joint_limit(Dir3(std::sin(0.2f), 0.0f, std::cos(0.2f)), 1.0f);
        }
        Pose(c.psi, c.alpha);
        Build(c.delta_t);
        ASSERT_EQ(PointRows(), 1);
        EXPECT_EQ(psys_.m_list_pulse_sum_point.m_first->m_pulse_sum_cache, &joint_.m_ps_cache_list[0]);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE(i);
            const RowWant& want = c.rows[i];
            const pulse_sum_angular* row = rows[i];
            EXPECT_EQ(row->m_pulse_sum_cache, &joint_.m_ps_cache_list[want.cache]);
            EXPECT_EQ(row->m_b1, moving_.m_node);
            EXPECT_EQ(row->m_b2, nullptr);
            EXPECT_NEAR(std::sqrt(math::AbsSquared(row->m_ud)), 1.0f, 1e-5f);
            EXPECT_FLOAT_EQ(row->m_pulse_sum_min, want.min);
            EXPECT_FLOAT_EQ(row->m_pulse_sum_max, want.max);
            EXPECT_NEAR(row->m_right_side, want.right_side, 2e-4f * (1.0f + std::fabs(want.right_side)));
            EXPECT_NEAR(row->m_big_dirt, want.big_dirt, 2e-4f * (1.0f + std::fabs(want.big_dirt)));
            EXPECT_EQ(row->m_cfm, 0.0f);
        }
    }
}

TEST_F(RagdollStep, DampingResistsTheRelativeTurnFrictionallyOrViscously)
{
    const float k = 2.0f;
    const struct
    {
        const char* name;
        unsigned int owner_flags;
        Dir3 a_vel1, a_vel2;
        Dir3 ud;
        float bound, cfm;
    } cases[] = {
        {"friction: at most k", 0, Dir3(1.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(-1.0f, 0.0f, 0.0f),
         k * kStep, 0.0f},
        {"viscous: soft and unbounded", PHYS_RAGDOLL_VISCOUS_DAMPING, Dir3(0.0f, 3.0f, 0.0f),
         Dir3(0.0f, 1.0f, 0.0f), Dir3(0.0f, -1.0f, 0.0f), U, 1.0f / (kStep * k)},
        {"turning together: along b2's axis", 0, Dir3(0.0f, 1.0f, 0.0f), Dir3(0.0f, 1.0f, 0.0f),
         Dir3(0.0f, 0.0f, 1.0f), k * kStep, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(Shape::swivel, -0.5f, 0.5f, c.owner_flags);
        joint_.set_damp_k(k);
        Pose(0.0f);
        moving_.m_a_vel = c.a_vel1;
        fixed_.m_a_vel = c.a_vel2;
        Build(kStep);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(rows.size(), 1u);
        const pulse_sum_angular* row = rows[0];
        EXPECT_EQ(row->m_pulse_sum_cache, &joint_.m_ps_cache_list[3]);
        ExpectDir(row->m_ud, c.ud, 1e-6f);
        EXPECT_EQ(row->get_pos(), 0.0f);
        EXPECT_FLOAT_EQ(row->m_pulse_sum_min, -c.bound);
        EXPECT_FLOAT_EQ(row->m_pulse_sum_max, c.bound);
        EXPECT_FLOAT_EQ(row->m_cfm, c.cfm);
        EXPECT_FLOAT_EQ(row->m_denom, 1.0f + c.cfm); // b1's unit inverse inertia, and the softness
        EXPECT_EQ(row->m_right_side, 0.0f);
        EXPECT_EQ(row->m_big_dirt, 0.0f);
    }
}

// Every limit counts, so every row is asked for: only those that can be solved and fit are built.
TEST_F(RagdollStep, NoRowIsBuiltThatCannotBeSolvedOrDoesNotFit)
{
    const struct
    {
        const char* name;
        float cone;
        bool zero_axis;
        bool no_node;
        int row_bytes;
        int point_rows;
        std::vector<int> caches;
    } cases[] = {
        {"a cone of 0.5 rad, for comparison", 0.5f, false, false, 4096, 1, {3, 8, 6, 7}},
        {"a cone of no sine", 0.0f, false, false, 4096, 1, {3, 6, 7}},
        {"a cone of pi, whose sine is negative", 3.14159265f, false, false, 4096, 1, {3, 6, 7}},
        {"a cone straight along b2's axis", 0.02f, false, false, 4096, 1, {3, 6, 7}},
        {"zero axes: only the ball joint", 0.5f, true, false, 4096, 1, {}},
        {"no moving body", 0.5f, false, true, 4096, 0, {}},
        {"room for the ball joint and one more",
         0.5f,
         false,
         false,
         static_cast<int>(sizeof(pulse_sum_point) + sizeof(pulse_sum_angular)),
         1,
         {3}},
        {"a ball joint one byte short: a smaller row still comes",
         0.5f,
         false,
         false,
         static_cast<int>(sizeof(pulse_sum_point)) - 1,
         0,
         {3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(Shape::swivel, -0.5f, 0.5f, PHYS_RAGDOLL_ALL_LIMITS_ACTIVE);
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 zero = math::Dir3_Zero();
        joint_.add_joint_limit(c.cone == 0.02f ? Dir3(0.0f, -std::sin(0.3f), std::cos(0.3f)) : z, c.cone);
        if (c.zero_axis)
            joint_.set_swivel(zero, zero, Dir3(1.0f, 0.0f, 0.0f), Dir3(1.0f, 0.0f, 0.0f), -0.5f, 0.5f);
        // Tipped 0.3 about x; the straight cone lies along b2's axis in the world.
        Pose(0.0f, -0.3f);
        joint_.set_damp_k(2.0f);
        moving_.m_a_vel = c.zero_axis ? zero : Dir3(0.0f, 0.0f, 1.0f);
        StartSubStep(c.row_bytes);
        if (c.no_node)
            moving_.m_node = nullptr;
        joint_.do_collision(kStep);
        joint_.setup_constraint(&psys_, kStep);
        EXPECT_EQ(PointRows(), c.point_rows);
        std::vector<int> caches;
        for (const pulse_sum_angular* row : AngularRows())
        {
            caches.push_back(static_cast<int>(row->m_pulse_sum_cache - joint_.m_ps_cache_list));
            EXPECT_GT(row->m_denom, 0.0f);
            EXPECT_FALSE(std::isnan(row->m_right_side) || std::isnan(row->m_big_dirt));
        }
        EXPECT_EQ(caches, c.caches);
    }
}

// A unit cube held at its centre by a ragdoll hinge about z to the world, a degree short of its upper
// limit and turning toward it.
TEST(RagdollScene, AHingeLetsTheLastDegreeCloseInOneSubStepButNoMore)
{
    const struct
    {
        const char* name;
        float spin;      // rad/s toward the limit
        float psi_after; // one frame later
    } cases[] = {
        {"swung hard: stops at the limit", 20.0f, 0.5f},
        {"slow: the limit does not pull", 0.5f, 0.5f - kDegree + 0.5f * kStep},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorldCounts counts;
        counts.ragdolls = 1;
        PhysTestWorld w(counts);
        rigid_body* body = w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), math::Dir3_Zero(), math::Dir3_Zero());
        ASSERT_NE(body, nullptr);
        TwistThenTip(&body->m_mat, 0.5f - kDegree, 0.0f);
        body->m_a_vel = Dir3(0.0f, 0.0f, c.spin);
        rigid_body_constraint_ragdoll* j =
            phys_sys::create_rbc_ragdoll(body, phys_sys::get_environment_rigid_body(), 0);
        ASSERT_NE(j, nullptr);
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        j->set(math::Dir3_Zero(), math::Dir3_Zero());
        j->set_hinge(z, z, x, x, -0.5f, 0.5f);
        w.advance(kStep);
        EXPECT_NEAR(std::atan2(body->m_mat.x.v.y, body->m_mat.x.v.x), c.psi_after, 2e-5f);
    }
}

// A world for a ten-bone chain on the kit's ground, stepped as the game steps it.
class RagdollChainScene : public ::testing::Test
{
  protected:
    static PhysTestWorldCounts Counts()
    {
        PhysTestWorldCounts counts;
        PhysRagdollChainAddCounts(&counts, 10);
        return counts;
    }
    void SetUp() override
    {
        g_phys_kit_cpi_settings = PhysKitCpiSettings{};
        PhysKitInstall(&environment);
        phys_sys::set_max_delta_t(1.0f);
        phys_sys::set_v_tol(8);
    }

    PhysTestWorld world{Counts()};
    PhysKitEnvironment environment;
};

// A chain of ten capsule bones, 0.9 m each at 10 units to the metre, dropped flat from 2.5 m on the kit's
// ground while its bones swing and spin apart from their neighbours, so that every joint runs into its cone
// and its twist limits in the fall. Throughout, no joint is ever more than 0.05 rad past them and the
// anchors hold together; the chain lands, comes to rest on its skins and sleeps.
TEST_F(RagdollChainScene, ADroppedChainStaysWithinItsConesAndTwistLimitsAndSleeps)
{

    PhysRagdollChainDesc desc;
    desc.frame.x = Dir3(0.0f, 0.0f, -1.0f);
    desc.frame.y = Dir3(0.0f, 1.0f, 0.0f);
    desc.frame.z = Dir3(1.0f, 0.0f, 0.0f);
    desc.frame.w = Dir3(0.0f, 0.0f, 25.0f);
    desc.damp_k = 300.0f;
    PhysRagdollChain chain(desc);
    ASSERT_TRUE(chain.build());
    // Neighbours twist apart at 6 rad/s and swing apart at 8 rad/s.
    for (int i = 0; i < chain.bones(); ++i)
    {
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        chain.bone(i)->m_a_vel = desc.frame.z * (3.0f * side) + desc.frame.y * (4.0f * side);
    }

    float most_swing = 0.0f;
    float most_twist = 0.0f;
    float widest_gap = 0.0f;
    float lowest = 1e9f;
    int frame = 0;
    for (; frame < 600 && !chain.all_asleep(); ++frame)
    {
        world.advance(1.0f / 60.0f);
        for (int i = 0; i + 1 < chain.bones(); ++i)
        {
            const PhysRagdollChain::JointPose pose = chain.measure(i);
            most_swing = std::fmax(most_swing, pose.swing);
            most_twist = std::fmax(most_twist, std::fabs(pose.twist));
            widest_gap = std::fmax(widest_gap, pose.gap);
        }
        for (int i = 0; i < chain.bones(); ++i)
            lowest = std::fmin(lowest, chain.bone(i)->m_mat.w.v.z);
    }
    EXPECT_TRUE(chain.all_asleep()) << "still awake after " << frame << " frames";
    // The limits were reached, and held.
    EXPECT_GT(most_swing, desc.cone - 0.05f);
    EXPECT_LT(most_swing, desc.cone + 0.05f);
    EXPECT_GT(most_twist, desc.twist - 0.05f);
    EXPECT_LT(most_twist, desc.twist + 0.05f);
    EXPECT_LT(widest_gap, 1.0f);
    EXPECT_GT(lowest, desc.radius); // never into the ground
    for (int i = 0; i < chain.bones(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(chain.bone(i)->m_mat.w.v.z, desc.radius + 0.68f, 0.1f); // on the contacts' two skins
    }
}
// The same chain hung by its first bone from a point of the world: it hangs straight below the point, its
// anchors together, and rests there.
TEST_F(RagdollChainScene, AChainHungFromTheWorldHangsBelowItsPointAndSleeps)
{

    PhysRagdollChainDesc desc;
    desc.frame.x = Dir3(-1.0f, 0.0f, 0.0f);
    desc.frame.y = Dir3(0.0f, 1.0f, 0.0f);
    desc.frame.z = Dir3(0.0f, 0.0f, -1.0f);
    desc.frame.w = Dir3(0.0f, 0.0f, 200.0f);
    desc.hang = true;
    desc.damp_k = 300.0f;
    desc.stable_min_contact_count = 0;
    PhysRagdollChain chain(desc);
    ASSERT_TRUE(chain.build());
    ASSERT_NE(chain.hanger(), nullptr);
    int frame = 0;
    for (; frame < 600 && !chain.all_asleep(); ++frame)
        world.advance(1.0f / 60.0f);
    EXPECT_TRUE(chain.all_asleep()) << "still awake after " << frame << " frames";
    const float hj = chain.joint_offset();
    const Dir3 top = toDir3(chain.bone(0)->m_mat.w) + chain.bone(0)->m_mat.z * -hj;
    EXPECT_LT(std::sqrt(math::AbsSquared(top - Dir3(0.0f, 0.0f, 200.0f + hj))), 1.0f);
    const Dir3 bottom = toDir3(chain.bone(9)->m_mat.w);
    EXPECT_NEAR(bottom.v.x, 0.0f, 0.5f);
    EXPECT_NEAR(bottom.v.y, 0.0f, 0.5f);
    EXPECT_NEAR(bottom.v.z, 200.0f - 9.0f * 2.0f * hj, 2.0f);
}
} // namespace
