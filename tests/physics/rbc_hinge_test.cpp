// The hinge: what set stores, which limits a step takes from the predicted poses (a wide range's limit only
// on its own side), the rows a sub-step builds and their bias, rows left out when they cannot be solved or
// do not fit, the last degree to a limit closed in one sub-step, and a door swung against its stops.
#include "physics/phys_solver.h"
#include "physics/physics_system.h"
#include "physics/rbc_hinge.h"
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

// One frame at 60 Hz in seconds; cases with longer or shorter steps are written against it, so
// that a floor or a cap in the bias shows up.
constexpr float kStep = 1.0f / 60.0f;
// One degree in radians. The limit cases use it as a gap that is still open but already small
// enough to wake the limit.
constexpr float kDegree = 0.017453292f;
// The two bits that do_collision works out afresh. The other bits of m_flags belong to the hinge's
// owner and must come through a step unchanged.
constexpr unsigned int kActive = RBC_HINGE_LOWER_ACTIVE | RBC_HINGE_UPPER_ACTIVE;

// The axes of a body turned by psi about z.
void TurnAboutZ(math::Mat43* m, float psi)
{
    // The rows of the matrix are the body's axes in world space. The position w is not written, so
    // a placed body can be turned without being moved.
    const float c = std::cos(psi);
    const float s = std::sin(psi);
    m->x = Dir3(c, s, 0.0f);
    m->y = Dir3(-s, c, 0.0f);
    m->z = Dir3(0.0f, 0.0f, 1.0f);
}

// The hinge angle of a body hinged about z to an unturned one, references along x.
float AngleAboutZ(const math::Mat43& m)
{
    // This holds only while the body's z axis stays on the hinge axis. The result wraps at half a
    // turn, which the swings measured here stay far from.
    return std::atan2(m.x.v.y, m.x.v.x);
}

// With a tolerance of 0 this demands equal components, though -0 still matches 0. A NaN component
// fails at any tolerance.
void ExpectDir(const Dir3& got, const Dir3& want, float tol)
{
    EXPECT_NEAR(got.v.x, want.v.x, tol);
    EXPECT_NEAR(got.v.y, want.v.y, tol);
    EXPECT_NEAR(got.v.z, want.v.z, tol);
}

struct AxisCase
{
    const char* name;
    Dir3 axis;
    // The unit axis and the two directions across it; axis, a1 and a2 form a right-handed set.
    Dir3 axis_unit, a1, a2;
};

TEST(HingeSet, StoresUnitAxesWithTheirPerpendicularsAndTurnedReferences)
{
    // The expected perpendiculars are a1 = axis x helper and a2 = axis x a1. For the z axis the
    // helper is x, giving z x x = y and then z x y = -x. An axis along x would give a zero product
    // with x, so y helps instead: x x y = z, then x x z = -y.
    const AxisCase cases[] = {
        {"along z, not unit", Dir3(0.0f, 0.0f, 2.0f), Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 1.0f, 0.0f),
         Dir3(-1.0f, 0.0f, 0.0f)},
        {"along x takes y", Dir3(3.0f, 0.0f, 0.0f), Dir3(1.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 1.0f),
         Dir3(0.0f, -1.0f, 0.0f)},
        {"zero gives zero perpendiculars", Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f),
         Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f)},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        rigid_body_constraint_hinge h;
        std::memset(static_cast<void*>(&h), 0, sizeof(h));
        // Starting with bits set makes the check below prove that set clears the flags. Callers
        // must therefore put their own flags in after set, not before.
        h.m_flags = 0xFFu;
        // Both bodies get the same axis and a reference of length 5, which must be stored as a
        // unit vector even when the axis is zero.
        h.set(Dir3(1.0f, 2.0f, 3.0f), Dir3(-1.0f, 0.0f, 0.0f), c.axis, c.axis, Dir3(0.0f, 5.0f, 0.0f),
              Dir3(0.0f, 5.0f, 0.0f), -0.5f, 0.5f, 2.0f);
        EXPECT_EQ(h.m_flags, 0u);
        EXPECT_EQ(h.m_b1_r_loc.v.z, 3.0f);
        EXPECT_EQ(h.m_b2_r_loc.v.x, -1.0f);
        EXPECT_EQ(h.m_damp_k, 2.0f);
        ExpectDir(h.m_b1_axis_loc, c.axis_unit, 0.0f);
        ExpectDir(h.m_b2_axis_loc, c.axis_unit, 0.0f);
        ExpectDir(h.m_b1_a1_loc, c.a1, 0.0f);
        ExpectDir(h.m_b1_a2_loc, c.a2, 0.0f);
        ExpectDir(h.m_b1_ref_loc, Dir3(0.0f, 1.0f, 0.0f), 0.0f);
        // Making a zero axis unit must not divide by its zero length, which would leave NaN here
        // and carry it into the alignment rows.
        for (const float f : {h.m_b1_a1_loc.v.x, h.m_b1_a1_loc.v.y, h.m_b1_a1_loc.v.z})
            EXPECT_FALSE(std::isnan(f));
    }
}

TEST(HingeSet, TurnsB2sReferenceByEachLimitRightHanded)
{
    rigid_body_constraint_hinge h;
    // The axis of length 3 and the reference of length 2 must be made unit before the turn, or the
    // results would be scaled. Turning x about z by a quarter turn gives +y and by -0.5 gives a
    // negative y, which fixes the sign of the hinge angle.
    h.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 1.0f), Dir3(0.0f, 0.0f, 3.0f),
          Dir3(1.0f, 0.0f, 0.0f), Dir3(2.0f, 0.0f, 0.0f), -0.5f, 1.5707964f, 0.0f);
    ExpectDir(h.m_b2_ref_min_loc, Dir3(std::cos(0.5f), -std::sin(0.5f), 0.0f), 1e-6f);
    ExpectDir(h.m_b2_ref_max_loc, Dir3(0.0f, 1.0f, 0.0f), 1e-6f);
}

// A moving body b1 hinged about z to a fixed, unturned b2; the references are both bodies' x.
class HingeStep : public JointSubStep
{
  protected:
    void SetUp() override { Make(-0.5f, 0.5f, 0.0f); }
    // Rebuilds the whole fixture, so that a table of cases can call it once per case without
    // flags, poses or cached impulses leaking from the case before.
    void Make(float theta_min, float theta_max, float damp_k)
    {
        std::memset(static_cast<void*>(&hinge_), 0, sizeof(hinge_));
        // This has to follow the memset, which would wipe the reset slots. The checks below find
        // the pivot at slot 0, damping at 3, alignment at 4 and 5, the lower limit at 6 and the
        // upper at 7.
        pulse_sum_cache_reset(hinge_.m_ps_cache, 8);
        JointTestBody(&moving_, Dir3(0.0f, 0.0f, 0.0f), 1.0f);
        JointTestBody(&fixed_, Dir3(0.0f, 0.0f, 0.0f), 0.0f);
        // m_col_mat holds the predicted pose that do_collision reads. Both bodies need a valid
        // one, since Pose later changes only the moving body's.
        moving_.m_col_mat = moving_.m_mat;
        fixed_.m_col_mat = fixed_.m_mat;
        rbcint::set(&hinge_, &moving_, &fixed_);
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        hinge_.set(Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f), z, z, x, x, theta_min, theta_max, damp_k);
    }
    // The current and the predicted angle are set apart, so that a case can show which of the two
    // a decision rests on.
    void Pose(float psi_now, float psi_predicted)
    {
        TurnAboutZ(&moving_.m_mat, psi_now);
        TurnAboutZ(&moving_.m_col_mat, psi_predicted);
    }

    rigid_body_constraint_hinge hinge_;
};

struct LimitCase
{
    const char* name;
    float theta_min, theta_max;
    // Bits set by the hinge's owner, which also have to be found unchanged after the step.
    unsigned int owner_flags;
    float psi_now, psi_predicted;
    unsigned int active;
};

const LimitCase kLimitCases[] = {
    {"inside a half-unit range", -0.5f, 0.5f, 0, 0.0f, 0.0f, 0},
    {"a degree short of the upper", -0.5f, 0.5f, 0, 0.5f - kDegree, 0.5f - kDegree, RBC_HINGE_UPPER_ACTIVE},
    {"a degree short of the lower", -0.5f, 0.5f, 0, -0.5f + kDegree, -0.5f + kDegree, RBC_HINGE_LOWER_ACTIVE},
    {"approaching: the predicted pose decides", -0.5f, 0.5f, 0, 0.0f, 0.5f - kDegree, RBC_HINGE_UPPER_ACTIVE},
    {"leaving: the predicted pose decides", -0.5f, 0.5f, 0, 0.5f - kDegree, 0.0f, 0},
    {"past the upper", -0.5f, 0.5f, 0, 0.8f, 0.8f, RBC_HINGE_UPPER_ACTIVE},
    {"limits off", -0.5f, 0.5f, RBC_HINGE_LIMITS_OFF, 0.8f, 0.8f, 0},
    {"nearest, upper side", -0.5f, 0.5f, RBC_HINGE_NEAREST_LIMIT, 0.2f, 0.2f, RBC_HINGE_UPPER_ACTIVE},
    {"nearest, lower side", -0.5f, 0.5f, RBC_HINGE_NEAREST_LIMIT, -0.2f, -0.2f, RBC_HINGE_LOWER_ACTIVE},
    {"nearest, one angle, above", 0.3f, 0.3f, RBC_HINGE_NEAREST_LIMIT, 1.0f, 1.0f, RBC_HINGE_LOWER_ACTIVE},
    {"nearest, one angle, below", 0.3f, 0.3f, RBC_HINGE_NEAREST_LIMIT, -1.0f, -1.0f, RBC_HINGE_LOWER_ACTIVE},
    {"wide range, inside", -2.0f, 2.0f, 0, 1.5f, 1.5f, 0},
    {"wide range, inside, nearest", -2.0f, 2.0f, RBC_HINGE_NEAREST_LIMIT, 1.5f, 1.5f, RBC_HINGE_UPPER_ACTIVE},
    {"wide range, near the upper", -2.0f, 2.0f, 0, 1.98f, 1.98f, RBC_HINGE_UPPER_ACTIVE},
    {"wide range, past the lower", -2.0f, 2.0f, 0, -2.3f, -2.3f, RBC_HINGE_LOWER_ACTIVE},
    {"wide range, far past the upper", -2.0f, 2.0f, 0, 3.0f, 3.0f, RBC_HINGE_UPPER_ACTIVE},
    {"under half a turn keeps the sine test", -1.5f, 1.5f, 0, 3.0f, 3.0f, kActive},
};

TEST_F(HingeStep, TheStepTakesItsLimitsFromThePredictedPoses)
{
    for (const LimitCase& c : kLimitCases)
    {
        SCOPED_TRACE(c.name);
        // Make runs set, which clears the flags, so the case's flags can go in only after it.
        Make(c.theta_min, c.theta_max, 0.0f);
        Pose(c.psi_now, c.psi_predicted);
        hinge_.m_flags = c.owner_flags | kActive; // last step's bits are recomputed, not kept
        hinge_.do_collision(kStep);
        // The two checks split the flags by the mask: first the recomputed bits, then the owner's.
        EXPECT_EQ(hinge_.m_flags & kActive, c.active);
        EXPECT_EQ(hinge_.m_flags & ~kActive, c.owner_flags);
    }
}

// One expected angular row. The cache slot tells which row it is, min and max bound its impulse,
// right_side carries the speed an open gap still allows, and big_dirt the correction of a
// violation.
struct RowSpec
{
    int cache;
    // Zero for the alignment rows, whose directions lie across the z axis; +1 for damping and the
    // upper limit, -1 for the lower, so that both limits push with a negative impulse.
    float ud_z;
    float min, max;
    float right_side, big_dirt;
};

struct RowsCase
{
    const char* name;
    unsigned int owner_flags;
    float psi;
    float damp_k;
    float delta_t;
    // Whether the point row is expected; it sits in a list of its own, apart from the angular
    // rows.
    bool pivot;
    std::vector<RowSpec> rows;
};

TEST_F(HingeStep, ASubStepBuildsTheRowsOfItsStateInOrder)
{
    // Bounds of -U to U make a row hold both ways, while -U to 0 lets a limit push but never pull.
    constexpr float U = PULSE_SUM_UNBOUNDED;
    const RowSpec align1{4, 0.0f, -U, U, 0.0f, 0.0f};
    const RowSpec align2{5, 0.0f, -U, U, 0.0f, 0.0f};
    // An open gap gives its sine over the step: 0.0174524 * 60 is about 1.047 rad/s, and a step of
    // 1/480 is counted as 1/240, hence the factor 240. A violation gives three tenths of its sine
    // over the step: for 0.3 at 1/30 that is 0.29552 * 0.3 * 30, about 2.66, and at 1/60 it would
    // be 5.32, so the cap of 5 holds. Damping is bounded by damp_k times the step, so 2 at 1/60
    // and 1 at 1/30 give the same bound.
    const std::vector<RowsCase> cases = {
        {"at rest inside", 0, 0.0f, 0.0f, kStep, true, {align1, align2}},
        {"without its pivot", RBC_HINGE_NO_PIVOT, 0.0f, 0.0f, kStep, false, {align1, align2}},
        {"damped",
         0,
         0.0f,
         2.0f,
         kStep,
         true,
         {align1, align2, {3, 1.0f, -2.0f * kStep, 2.0f * kStep, 0.0f, 0.0f}}},
        {"a degree short of the upper",
         0,
         0.5f - kDegree,
         0.0f,
         kStep,
         true,
         {align1, align2, {7, 1.0f, -U, 0.0f, 0.0174524f * 60.0f, 0.0f}}},
        {"a degree short, sub-step below the floor",
         0,
         0.5f - kDegree,
         0.0f,
         1.0f / 480.0f,
         true,
         {align1, align2, {7, 1.0f, -U, 0.0f, 0.0174524f * 240.0f, 0.0f}}},
        {"0.3 past the upper at 1/60: capped",
         0,
         0.8f,
         0.0f,
         kStep,
         true,
         {align1, align2, {7, 1.0f, -U, 0.0f, 0.0f, -5.0f}}},
        {"0.3 past the upper at 1/30",
         0,
         0.8f,
         0.0f,
         2.0f * kStep,
         true,
         {align1, align2, {7, 1.0f, -U, 0.0f, 0.0f, -2.6596f}}},
        {"0.3 past the lower at 1/30, damped",
         0,
         -0.8f,
         1.0f,
         2.0f * kStep,
         true,
         {align1,
          align2,
          {3, 1.0f, -2.0f * kStep, 2.0f * kStep, 0.0f, 0.0f},
          {6, -1.0f, -U, 0.0f, 0.0f, -2.6596f}}},
    };
    for (const RowsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(-0.5f, 0.5f, c.damp_k);
        Pose(c.psi, c.psi);
        hinge_.m_flags = c.owner_flags;
        // The moving body's node and the rows' heap must exist before setup_constraint, and
        // do_collision must have chosen the limits by then. Between these two the order is free.
        StartSubStep();
        hinge_.do_collision(c.delta_t);
        hinge_.setup_constraint(&psys_, c.delta_t);
        EXPECT_EQ(PointRows(), c.pivot ? 1 : 0);
        if (c.pivot)
        {
            EXPECT_EQ(psys_.m_list_pulse_sum_point.m_first->m_pulse_sum_cache, &hinge_.m_ps_cache[0]);
        }
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        // An assertion that ends the test, since the loop below indexes the expected rows by the
        // built ones.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE(i);
            const RowSpec& want = c.rows[i];
            const pulse_sum_angular* row = rows[i];
            EXPECT_EQ(row->m_pulse_sum_cache, &hinge_.m_ps_cache[want.cache]);
            EXPECT_EQ(row->m_b1, moving_.m_node);
            // The fixed body has no node, so the row acts on b1 alone.
            EXPECT_EQ(row->m_b2, nullptr);
            EXPECT_EQ(row->m_ud.v.z, want.ud_z);
            EXPECT_FLOAT_EQ(row->m_pulse_sum_min, want.min);
            EXPECT_FLOAT_EQ(row->m_pulse_sum_max, want.max);
            // The tolerance is absolute near zero and grows with the wanted value: 1e-4 for 0,
            // 6e-4 for -5.
            EXPECT_NEAR(row->m_right_side, want.right_side, 1e-4f * (1.0f + std::fabs(want.right_side)));
            EXPECT_NEAR(row->m_big_dirt, want.big_dirt, 1e-4f * (1.0f + std::fabs(want.big_dirt)));
            EXPECT_EQ(row->m_cfm, 0.0f);
            EXPECT_GT(row->m_denom, 0.0f);
        }
    }
}

// b1 tipped by 0.1 about x: the two alignment rows together ask for half the tilt's sine per sub-step,
// never faster than over 1/240 s, and turn b1 back toward b2's axis.
TEST_F(HingeStep, AlignmentHalvesATiltOfTheAxesPerSubStep)
{
    for (const float delta_t : {kStep, 1.0f / 480.0f})
    {
        SCOPED_TRACE(delta_t);
        // The default hinge is undamped and, with no turn about z, away from both limits, so the
        // two alignment rows are the only angular ones.
        SetUp();
        const float c = std::cos(0.1f);
        const float s = std::sin(0.1f);
        // The x axis stays as it was; y and z turn by +0.1 about it, so the sine of the tilt is
        // about 0.0998.
        moving_.m_mat.y = Dir3(0.0f, c, s);
        moving_.m_mat.z = Dir3(0.0f, -s, c);
        moving_.m_col_mat = moving_.m_mat;
        StartSubStep();
        hinge_.do_collision(delta_t);
        hinge_.setup_constraint(&psys_, delta_t);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(rows.size(), 2u);
        // At 1/60 the wanted speed is 0.5 * 0.0998 * 60, about 3.0 rad/s. At 1/480 the floor of
        // 1/240 takes over and gives about 12.0 instead of 24.0.
        const float dt_pos = delta_t > MIN_NERP_DELTA_T ? delta_t : MIN_NERP_DELTA_T;
        const float bd1 = rows[0]->m_big_dirt;
        const float bd2 = rows[1]->m_big_dirt;
        // The two rows act along perpendicular directions, so the root of their squares is the
        // whole correction however the tilt is shared between them.
        EXPECT_NEAR(std::sqrt(bd1 * bd1 + bd2 * bd2), 0.5f * s / dt_pos, 1e-4f * s / dt_pos);
        // The correction as an angular velocity of b1: it turns b1's axis back about -x.
        const Dir3 w = rows[0]->m_ud * bd1 + rows[1]->m_ud * bd2;
        EXPECT_LT(w.v.x, 0.0f);
    }
}

// Damping is on and the pose is 0.3 past the upper limit, so with room and a valid axis each case
// would want the pivot and four angular rows. What is missing from the count was left out for the
// case's own reason.
TEST_F(HingeStep, NoRowIsBuiltThatCannotBeSolvedOrDoesNotFit)
{
    struct Case
    {
        const char* name;
        bool zero_axis;
        bool no_node;
        int row_bytes;
        int point_rows, angular_rows;
    } cases[] = {
        {"zero axis: only the pivot", true, false, 4096, 1, 0},
        {"no moving body", false, true, 4096, 0, 0},
        {"room for the pivot and one more", false, false,
         static_cast<int>(sizeof(pulse_sum_point) + sizeof(pulse_sum_angular)), 1, 1},
        {"a pivot one byte short: the smaller rows still come", false, false,
         static_cast<int>(sizeof(pulse_sum_point)) - 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(-0.5f, 0.5f, 2.0f);
        if (c.zero_axis)
        {
            // The pivot needs no axis, but alignment, damping and limit rows would all have a zero
            // direction and nothing to turn about.
            const Dir3 zero = math::Dir3_Zero();
            const Dir3 x(1.0f, 0.0f, 0.0f);
            hinge_.set(zero, zero, zero, zero, x, x, -0.5f, 0.5f, 2.0f);
        }
        Pose(0.8f, 0.8f);
        hinge_.do_collision(kStep);
        StartSubStep(c.row_bytes);
        // Cleared only after StartSubStep, which makes the node.
        if (c.no_node)
            moving_.m_node = nullptr;
        hinge_.setup_constraint(&psys_, kStep);
        EXPECT_EQ(PointRows(), c.point_rows);
        const std::vector<pulse_sum_angular*> rows = AngularRows();
        ASSERT_EQ(static_cast<int>(rows.size()), c.angular_rows);
        if (!rows.empty())
        {
            // Rows are placed in their usual order, so the one that fits is the first alignment
            // row and not the damping or the limit.
            EXPECT_EQ(rows[0]->m_pulse_sum_cache, &hinge_.m_ps_cache[4]);
        }
    }
}

// A unit cube hinged at its centre about z to the world, a degree short of its upper limit.
TEST(HingeScene, ALimitLetsTheLastDegreeCloseInOneSubStepButNoMore)
{
    // The limit allows a closing speed of about 0.01745 * 60 = 1.047 rad/s. A spin of 20 would
    // cover 0.333 in the frame and is cut down to just reach 0.5. A spin of 0.5 covers 0.0083, is
    // under the allowed speed, and ends about 0.0091 short, because a one-sided row does not draw
    // the body in.
    struct Case
    {
        const char* name;
        float spin;      // rad/s toward the limit
        float psi_after; // one frame later
    } cases[] = {
        {"swung hard: stops at the limit", 20.0f, 0.5f},
        {"slow: the limit does not pull", 0.5f, 0.5f - kDegree + 0.5f * kStep},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysTestWorldCounts counts;
        counts.hinges = 1;
        PhysTestWorld w(counts);
        rigid_body* body =
            w.box(1.0f, Dir3(1.0f, 1.0f, 1.0f), Dir3(0.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 0.0f));
        ASSERT_NE(body, nullptr);
        TurnAboutZ(&body->m_mat, 0.5f - kDegree);
        body->m_a_vel = Dir3(0.0f, 0.0f, c.spin);
        rigid_body_constraint_hinge* h =
            phys_sys::create_rbc_hinge(body, phys_sys::get_environment_rigid_body(), 0);
        ASSERT_NE(h, nullptr);
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        h->set(math::Dir3_Zero(), math::Dir3_Zero(), z, z, x, x, -0.5f, 0.5f, 0.0f);
        w.advance(kStep);
        // The gap is measured by its sine, which for a degree is about 1e-6 less than the angle;
        // the tolerance leaves room for that and for rounding.
        EXPECT_NEAR(AngleAboutZ(body->m_mat), c.psi_after, 2e-5f);
    }
}

// A door of the game's size, 40 x 4 x 80 units, hinged along its edge to the world with a damping torque,
// under gravity, swung hard either way. It stops at its stop, never more than 0.05 past; the damping takes
// out the little the stop gives back, and the door rests there.
TEST(HingeScene, ADoorSwungHardStopsAtItsLimitAndRests)
{
    for (const float spin : {12.0f, -12.0f})
    {
        SCOPED_TRACE(spin);
        PhysTestWorldCounts counts;
        counts.hinges = 1;
        PhysTestWorld w(counts);
        rigid_body* door =
            w.box(20.0f, Dir3(40.0f, 4.0f, 80.0f), Dir3(20.0f, 0.0f, 40.0f), Dir3(0.0f, 0.0f, -800.0f));
        ASSERT_NE(door, nullptr);
        door->m_a_vel = Dir3(0.0f, 0.0f, spin);
        // The centre lies 20 units from the hinge along x, so turning about the edge moves it at
        // spin * 20 along y, 240 units/s for a spin of 12. With another velocity the edge would
        // start off moving away from its pivot.
        door->m_t_vel = Dir3(0.0f, 20.0f * spin, 0.0f); // turning about its edge
        rigid_body_constraint_hinge* h =
            phys_sys::create_rbc_hinge(door, phys_sys::get_environment_rigid_body(), 0);
        ASSERT_NE(h, nullptr);
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        // The first anchor is in the door's space, from its centre to its edge; the second is the
        // world point where that edge starts, as the centre stands at (20, 0, 40).
        h->set(Dir3(-20.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 40.0f), z, z, x, x, -0.5f, 0.5f, 20000.0f);
        const float stop = spin > 0.0f ? 0.5f : -0.5f;
        // Starting from zero, this stays zero while the door is inside its range and otherwise
        // keeps the largest overshoot at either stop over the 240 frames, 4 seconds.
        float worst = 0.0f;
        for (int frame = 0; frame < 240; ++frame)
        {
            w.advance(kStep);
            const float psi = AngleAboutZ(door->m_mat);
            worst = std::fmax(worst, std::fabs(psi) - 0.5f);
        }
        EXPECT_LT(worst, 0.05f);
        // This and the speed checks look at the last frame only: the door must have ended at the
        // stop it was swung toward and be nearly still.
        EXPECT_NEAR(AngleAboutZ(door->m_mat), stop, 0.05f);
        EXPECT_LT(std::sqrt(math::AbsSquared(door->m_a_vel)), 0.05f);
        EXPECT_LT(std::sqrt(math::AbsSquared(door->m_t_vel)), 0.5f);
        // The edge stays on its pivot.
        const Dir3 edge = Dir3(-20.0f, 0.0f, 0.0f) * door->m_mat + toDir3(door->m_mat.w);
        ExpectDir(edge, Dir3(0.0f, 0.0f, 40.0f), 0.05f);
    }
}
} // namespace
