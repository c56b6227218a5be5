// Bodies: set-up of the three kinds, forces, the velocities between two poses, the sub-step predictions,
// the solver node's inertia, and the refusal of the owner's impossible values.
#include "physics/physics_system.h"
#include "physics/rigid_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using math::Dir3;
using math::Dir3_Zero;
using math::Mat43;

constexpr float kPi = 3.14159265f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The rotation comes from the cosine and sine of angle about axis, and the position goes into the
// fourth row.
Mat43 Pose(const Dir3& axis, float angle, const Dir3& pos)
{
    Mat43 m = PHYS_IDENTITY_MATRIX;
    // At angle zero the axis is not read and the three rotation rows keep the exact bits of
    // PHYS_IDENTITY_MATRIX. The sub-step test compares those rows bit for bit, so it depends on
    // this branch.
    if (angle != 0.0f)
        make_rotate(m, axis, cosf(angle), sinf(angle));
    m.w = math::Position3(pos.v.x, pos.v.y, pos.v.z);
    return m;
}

// Stricter than comparing floats: +0 and -0 differ here, two NaNs with the same bits match, and
// fourth lanes count as well. It suits values that must be plain copies, not results of
// arithmetic.
bool SameBits(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// The fourth lane is not compared. A tolerance of 0.0f asks for equal values, which several tests
// use for results that floats hold exactly.
void ExpectNear3(const Dir3& a, const Dir3& b, float tol)
{
    EXPECT_NEAR(a.v.x, b.v.x, tol);
    EXPECT_NEAR(a.v.y, b.v.y, tol);
    EXPECT_NEAR(a.v.z, b.v.z, tol);
}

// The position row w is left out, so poses at different places still match when their rotations
// do.
void ExpectRotationNear(const Mat43& a, const Mat43& b, float tol)
{
    ExpectNear3(a.x, b.x, tol);
    ExpectNear3(a.y, b.y, tol);
    ExpectNear3(a.z, b.z, tol);
}

// The comparison is exact and includes the fourth lane, so a result that leaves something behind
// in w fails even when x, y and z are right.
void ExpectEq4(const Dir3& a, float x, float y, float z, float w)
{
    EXPECT_EQ(a.v.x, x);
    EXPECT_EQ(a.v.y, y);
    EXPECT_EQ(a.v.z, z);
    EXPECT_EQ(a.v.w, w);
}

// Points the library at a world record in its collision phase for the length of a test.
class CollisionPhase
{
  public:
    explicit CollisionPhase(float sub_delta_t)
    {
        // The old pointer has to be read before the global is overwritten below, or the destructor
        // would have nothing to put back.
        m_saved = g_physics_system;
        m_world.m_flags = PHYS_WORLD_FLAG_COLLISION;
        // This is the time over which a body set during the phase is swept: with 0.1, a speed of
        // 10 carries it 1 unit.
        m_world.m_outside_sub_delta_t = sub_delta_t;
        g_physics_system = &m_world;
    }
    // Restoring in the destructor means the global goes back on every way out of the test, and so
    // never keeps pointing at an m_world that has been destroyed.
    ~CollisionPhase() { g_physics_system = m_saved; }
    // A copy would restore m_saved a second time, while the global went on pointing at the first
    // object's m_world.
    CollisionPhase(const CollisionPhase&) = delete;
    CollisionPhase& operator=(const CollisionPhase&) = delete;

  private:
    // Held by value: the global points inside this object, so the world record lives just as long
    // as the phase does.
    physics_system m_world;
    physics_system* m_saved;
};
} // namespace

// Each moment is the volume times the sum of the squares of the other two sides, over 12. For
// sides 1, 2, 3 the volume is 6, so x is 6 * (4 + 9) / 12 = 6.5, y is 6 * (1 + 9) / 12 = 5 and z
// is 6 * (1 + 4) / 12 = 2.5.
TEST(CalcBoxInertia, GivesVolumeAndMomentsPerUnitDensity)
{
    struct Case
    {
        Dir3 sides;
        float volume;
        Dir3 moments;
    };
    const Case cases[] = {
        {Dir3(1.0f, 2.0f, 3.0f), 6.0f, Dir3(6.5f, 5.0f, 2.5f)},
        {Dir3(2.0f, 2.0f, 2.0f), 8.0f, Dir3(5.3333335f, 5.3333335f, 5.3333335f)},
    };
    for (const Case& c : cases)
    {
        // Both outputs start at values that no case expects, so a call that wrote nothing would
        // fail.
        Dir3 moments(7.0f);
        float volume = 0.0f;
        nuge::calc_box_inertia(c.sides, &moments, &volume);
        EXPECT_EQ(volume, c.volume);
        ExpectEq4(moments, c.moments.v.x, c.moments.v.y, c.moments.v.z, 0.0f);
    }
}

TEST(CalcVelocities, QuarterTurnAboutZInHalfASecond)
{
    const Mat43 mat0 = PHYS_IDENTITY_MATRIX;
    // A turn of pi/2 in 0.5 s is about 3.1416 rad/s, and the move (1, -2, 0.5) over the same time
    // is (2, -4, 1) per second.
    const Mat43 mat1 = Pose(math::UnitDirZ(), kPi / 2.0f, Dir3(1.0f, -2.0f, 0.5f));
    Dir3 t_vel, a_vel;
    nuge::calc_velocities(mat0, mat1, 0.5f, &t_vel, &a_vel);
    EXPECT_NEAR(a_vel.v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(a_vel.v.y, 0.0f, 1e-6f);
    // The accepted band, 3.14154 to 3.14174, contains pi and leaves room for a small error in the
    // angle recovered from the matrices. The linear velocity below is a plain division by 0.5 and
    // is compared exactly.
    EXPECT_NEAR(a_vel.v.z, 3.14164f, 1e-4f);
    ExpectEq4(t_vel, 2.0f, -4.0f, 1.0f, 0.0f);
}

// A zero turn has no axis, so dividing by its length would give NaN, which EXPECT_EQ rejects. The
// pose is deliberately neither at the origin nor unrotated, and the result must still be exactly
// zero.
TEST(CalcVelocities, EqualMatricesGiveNoVelocity)
{
    const Mat43 m = Pose(Dir3(0.6f, 0.0f, 0.8f), 1.1f, Dir3(3.0f, 4.0f, 5.0f));
    Dir3 t_vel(9.0f), a_vel(9.0f);
    nuge::calc_velocities(m, m, 1.0f / 60.0f, &t_vel, &a_vel);
    ExpectEq4(t_vel, 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectEq4(a_vel, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Whichever of the quaternion's four cases a turn falls in, turning mat0 by the angular velocity over the
// time lands on mat1's rotation.
TEST(CalcVelocities, TurnOverTheTimeReachesTheSecondPose)
{
    struct Case
    {
        Dir3 axis0;
        float angle0;
        Dir3 axis;
        float angle;
    };
    const Dir3 oblique(0.48f, 0.6f, 0.64f);
    // A rotation's trace is 1 + 2 cos(angle), so it is positive for 0.7, -1.2 and 0.05 but about
    // -0.71 for 2.6. With a negative trace the quaternion is built from the largest diagonal
    // element, which the axis decides; hence the large turns about X, Y and Z separately. The
    // oblique axis has unit length: 0.2304 + 0.36 + 0.4096 = 1.
    const Case cases[] = {
        {math::UnitDirX(), 0.0f, math::UnitDirX(), 0.7f},  {math::UnitDirX(), 0.0f, math::UnitDirY(), -1.2f},
        {math::UnitDirY(), 0.4f, math::UnitDirX(), 2.6f},  {math::UnitDirX(), 0.0f, math::UnitDirY(), 2.6f},
        {math::UnitDirZ(), -0.9f, math::UnitDirZ(), 2.6f}, {math::UnitDirX(), 0.0f, math::UnitDirX(), -2.6f},
        {math::UnitDirX(), 0.3f, oblique, 3.0f},           {oblique, 1.0f, math::UnitDirZ(), 0.05f},
    };
    // The largest turn, 3.0 rad, becomes an angular speed of 12 rad/s over this time.
    const float dt = 0.25f;
    for (const Case& c : cases)
    {
        const Mat43 mat0 = Pose(c.axis0, c.angle0, Dir3(0.0f, 0.0f, 0.0f));
        Mat43 turn = PHYS_IDENTITY_MATRIX;
        make_rotate(turn, c.axis, cosf(c.angle), sinf(c.angle));
        Mat43 mat1 = PHYS_IDENTITY_MATRIX;
        // Rotation products do not commute, so this order, mat0 and then the turn, must match the
        // one used to build reached below.
        mat1.SetM33(toMat33(mat0) * toMat33(turn));

        Dir3 t_vel, a_vel;
        nuge::calc_velocities(mat0, mat1, dt, &t_vel, &a_vel);
        Mat43 inc;
        // The velocity is turned back into a rotation over the same dt, so the test compares
        // rotations and needs no expected velocity for each case.
        make_rotate(&inc, a_vel, dt, 1000.0f);
        Mat43 reached = PHYS_IDENTITY_MATRIX;
        reached.SetM33(toMat33(mat0) * toMat33(inc));
        SCOPED_TRACE(c.angle);
        ExpectRotationNear(reached, mat1, 2e-4f);
    }
}

// The torque is the cross product of the offset and the force, times scale. In the third case (0,
// 3, 0) x (0, 0, 1) = (3, 0, 0), and half of that is 1.5 about x.
TEST(RigidBody, AddForceSumsForceAndTorqueAboutTheOrigin)
{
    struct Case
    {
        Dir3 offset; // from the body's origin
        Dir3 force;
        // Applies to the torque alone: the third case passes 0.5 and still expects the whole force
        // in m_force_sum.
        float scale;
        Dir3 torque;
    };
    const Case cases[] = {
        {Dir3(0.0f, 0.0f, 0.0f), Dir3(1.0f, 2.0f, 3.0f), 1.0f, Dir3(0.0f, 0.0f, 0.0f)},
        {Dir3(1.0f, 0.0f, 0.0f), Dir3(0.0f, 2.0f, 0.0f), 1.0f, Dir3(0.0f, 0.0f, 2.0f)},
        {Dir3(0.0f, 3.0f, 0.0f), Dir3(0.0f, 0.0f, 1.0f), 0.5f, Dir3(1.5f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        rigid_body rb;
        // The body stands away from the world origin and is turned, so a lever arm measured from
        // the world origin, or a torque expressed in the body's axes, would give other numbers.
        rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), Pose(math::UnitDirZ(), 0.3f, Dir3(5.0f, 6.0f, 7.0f)),
               Dir3_Zero(), Dir3_Zero(), 0);
        // The sums start non-zero to show that add_force adds to them and does not replace them.
        rb.m_force_sum = Dir3(1.0f, 1.0f, 1.0f);
        rb.m_torque_sum = Dir3(10.0f, 20.0f, 30.0f);
        // The mark in the fourth lane must survive: add_force may change only x, y and z of the
        // torque sum.
        rb.m_torque_sum.v.w = 7.0f;
        rb.add_force(c.force, Dir3(5.0f, 6.0f, 7.0f) + c.offset, c.scale);
        ExpectEq4(rb.m_force_sum, 1.0f + c.force.v.x, 1.0f + c.force.v.y, 1.0f + c.force.v.z, 0.0f);
        ExpectEq4(rb.m_torque_sum, 10.0f + c.torque.v.x, 20.0f + c.torque.v.y, 30.0f + c.torque.v.z, 7.0f);
    }
}

TEST(RigidBody, SetMakesAFreshBodyAndLeavesTheOwnersFields)
{
    rigid_body rb;
    int owner = 0;
    rb.m_userdata = &owner;
    // This address is only a mark to compare with later. It points at an int, so nothing may read
    // a node through it.
    rb.m_node = reinterpret_cast<pulse_sum_node*>(&owner);
    rb.m_constraint_count = 3;
    rb.m_contact_count = 4;
    rb.m_partition_node.m_partition_size = 5;
    // Unlike the marks above, the flags and the tick are state that set must wipe; both are
    // expected to be 0 afterwards.
    rb.m_flags = RB_FLAG_ASLEEP | RB_FLAG_KEEP_AWAKE;
    rb.m_tick = 4;

    const Mat43 mat = Pose(math::UnitDirY(), 0.5f, Dir3(1.0f, 2.0f, 3.0f));
    rb.set(4.0f, Dir3(2.0f, 4.0f, 0.5f), mat, Dir3(1.0f, 0.0f, -1.0f), Dir3(0.0f, 3.0f, 0.0f), 2);

    EXPECT_EQ(rb.m_inv_mass, 0.25f);
    // The body stores reciprocals: moments 2, 4 and 0.5 become 0.5, 0.25 and 2, just as mass 4
    // became 0.25.
    ExpectNear3(rb.m_inv_inertia, Dir3(0.5f, 0.25f, 2.0f), 0.0f);
    EXPECT_TRUE(SameBits(&rb.m_mat, &mat, sizeof mat));
    EXPECT_TRUE(SameBits(&rb.m_col_mat, &mat, sizeof mat));
    // The last safe position starts at the body's own position, so the first sweep has no leftover
    // distance to cover.
    ExpectEq4(rb.m_last_position, 1.0f, 2.0f, 3.0f, 0.0f);
    ExpectEq4(rb.m_moved_vec, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(rb.m_smallest_lambda, 0.0f);
    ExpectEq4(rb.m_t_vel, 1.0f, 0.0f, -1.0f, 0.0f);
    // The previous velocities start equal to the current ones, so a new body shows no change of
    // velocity.
    ExpectEq4(rb.m_last_t_vel, 1.0f, 0.0f, -1.0f, 0.0f);
    ExpectEq4(rb.m_a_vel, 0.0f, 3.0f, 0.0f, 0.0f);
    ExpectEq4(rb.m_last_a_vel, 0.0f, 3.0f, 0.0f, 0.0f);
    ExpectEq4(rb.m_force_sum, 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectEq4(rb.m_torque_sum, 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectEq4(rb.m_gravity_acc_vec, 0.0f, -9.8f, 0.0f, 0.0f);
    EXPECT_EQ(rb.m_stable_min_contact_count, 2);
    EXPECT_EQ(rb.m_flags, 0u);
    EXPECT_EQ(rb.m_tick, 0u);
    EXPECT_EQ(rb.m_max_delta_t, 0.033898305f);
    EXPECT_EQ(rb.m_max_avel, 1000.0f);
    EXPECT_EQ(rb.m_stable_energy_time, 0.0f);
    EXPECT_EQ(rb.m_stable_te, 1000.0f);

    EXPECT_EQ(rb.m_userdata, &owner);
    EXPECT_EQ(rb.m_node, reinterpret_cast<pulse_sum_node*>(&owner));
    EXPECT_EQ(rb.m_constraint_count, 3);
    EXPECT_EQ(rb.m_contact_count, 4);
    EXPECT_EQ(rb.m_partition_node.m_partition_size, 5);
}

// A body made while the owner gathers contacts is swept over the sub-step under way like every other.
TEST(RigidBody, SetInTheCollisionPhaseJoinsTheSubStep)
{
    // Over 0.1 s the velocity 10 moves the body 1 unit, from x = 1 to x = 2, and the angular
    // velocity 2 turns it by 0.2 rad.
    CollisionPhase phase(0.1f);
    rigid_body rb;
    const Mat43 mat = Pose(math::UnitDirX(), 0.2f, Dir3(1.0f, 2.0f, 3.0f));
    rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), mat, Dir3(10.0f, 0.0f, 0.0f), Dir3(0.0f, 0.0f, 2.0f), 0);

    EXPECT_EQ(rb.m_flags, RB_FLAG_IN_STEP);
    // Outside the phase set leaves this at 0. Here the sweep has begun, and it starts with the
    // whole path counted as free.
    EXPECT_EQ(rb.m_smallest_lambda, 1.0f);
    ExpectNear3(toDir3(rb.m_col_mat.w), Dir3(2.0f, 2.0f, 3.0f), 1e-6f);
    ExpectNear3(rb.m_moved_vec, Dir3(1.0f, 0.0f, 0.0f), 1e-6f);
    Mat43 expected = PHYS_IDENTITY_MATRIX;
    Mat43 turn = Pose(math::UnitDirZ(), 0.2f, Dir3(0.0f, 0.0f, 0.0f));
    expected.SetM33(toMat33(mat) * toMat33(turn));
    ExpectRotationNear(rb.m_col_mat, expected, 1e-6f);
    // Both positions were the start: the swap leaves them so.
    ExpectEq4(toDir3(rb.m_mat.w), 1.0f, 2.0f, 3.0f, 0.0f);
    ExpectEq4(rb.m_last_position, 1.0f, 2.0f, 3.0f, 0.0f);
}

TEST(UserRigidBody, SetFollowsTheOwnersMatrixUntilSetPosition)
{
    Mat43 owner = Pose(math::UnitDirZ(), 0.7f, Dir3(4.0f, 5.0f, 6.0f));
    user_rigid_body urb;
    // A non-zero start shows that set itself clears the inverse mass, which makes the body
    // immovable to forces.
    urb.m_inv_mass = 3.0f;
    urb.set(&owner);

    // The body keeps the address, not a copy, so the owner's matrix has to outlive this use or be
    // replaced through setPosition.
    EXPECT_EQ(urb.m_dictator, &owner);
    EXPECT_EQ(urb.m_flags, RB_FLAG_USER);
    EXPECT_EQ(urb.m_node, nullptr);
    EXPECT_EQ(urb.m_inv_mass, 0.0f);
    EXPECT_EQ(urb.m_max_delta_t, 0.033898305f);
    EXPECT_EQ(urb.m_smallest_lambda, 0.0f);
    for (const Dir3* d : {&urb.m_inv_inertia, &urb.m_t_vel, &urb.m_a_vel, &urb.m_last_t_vel,
                          &urb.m_last_a_vel, &urb.m_gravity_acc_vec, &urb.m_moved_vec})
        ExpectEq4(*d, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SameBits(&urb.m_mat, &owner, sizeof owner));
    EXPECT_TRUE(SameBits(&urb.m_col_mat, &owner, sizeof owner));
    ExpectEq4(urb.m_last_position, 4.0f, 5.0f, 6.0f, 0.0f);

    // setPosition copies: the owner's matrix may go, and the body has not moved yet.
    Mat43 next = Pose(math::UnitDirX(), 0.1f, Dir3(7.0f, 8.0f, 9.0f));
    urb.setPosition(&next);
    // Taken before next is altered, so the checks below can tell a stored copy from a pointer to
    // the caller's matrix.
    const Mat43 copy = next;
    next.w = math::Position3(0.0f, 0.0f, 0.0f);
    // The dictator pointer now refers to the matrix inside the body itself.
    EXPECT_EQ(urb.m_dictator, &urb.m_dictator_mat);
    EXPECT_TRUE(SameBits(&urb.m_dictator_mat, &copy, sizeof copy));
    // setPosition only records where to go; m_mat still holds the pose given to set.
    EXPECT_TRUE(SameBits(&urb.m_mat, &owner, sizeof owner));
}

TEST(UserRigidBody, SetInTheCollisionPhaseJoinsTheSubStepStanding)
{
    CollisionPhase phase(0.05f);
    Mat43 owner = Pose(math::UnitDirY(), 0.4f, Dir3(1.0f, 1.0f, 1.0f));
    user_rigid_body urb;
    urb.set(&owner);
    // The user flag stays on beside the in-step flag, whereas a simulated body carries the in-step
    // flag alone.
    EXPECT_EQ(urb.m_flags, RB_FLAG_USER | RB_FLAG_IN_STEP);
    ExpectEq4(urb.m_moved_vec, 0.0f, 0.0f, 0.0f, 0.0f);
    // For a user body this stays 0 even in the collision phase, where a simulated body gets 1.
    EXPECT_EQ(urb.m_smallest_lambda, 0.0f);
    // With zero velocities the prediction must reproduce the pose bit for bit, not merely come
    // close to it.
    EXPECT_TRUE(SameBits(&urb.m_col_mat, &owner, sizeof owner));
}

TEST(EnvironmentRigidBody, SetIsTheStaticWorld)
{
    environment_rigid_body env;
    // The fraction and the node pointer are dirtied first, so the checks show that set resets
    // them. The pointer is a mark and is never followed.
    env.m_smallest_lambda = 1.0f;
    env.m_node = reinterpret_cast<pulse_sum_node*>(&env);
    env.set();
    EXPECT_EQ(env.m_flags, RB_FLAG_ENVIRONMENT);
    EXPECT_EQ(env.m_inv_mass, 0.0f);
    EXPECT_EQ(env.m_node, nullptr);
    EXPECT_EQ(env.m_smallest_lambda, 0.0f);
    EXPECT_EQ(env.m_max_delta_t, 0.033898305f);
    EXPECT_TRUE(SameBits(&env.m_mat, &PHYS_IDENTITY_MATRIX, sizeof(Mat43)));
    EXPECT_TRUE(SameBits(&env.m_col_mat, &PHYS_IDENTITY_MATRIX, sizeof(Mat43)));
    for (const Dir3* d : {&env.m_inv_inertia, &env.m_last_position, &env.m_moved_vec, &env.m_t_vel,
                          &env.m_a_vel, &env.m_last_t_vel, &env.m_last_a_vel, &env.m_gravity_acc_vec})
        ExpectEq4(*d, 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(RigidBody, LastPositionSwapsAndAdvancesByTheSafeFraction)
{
    rigid_body rb;
    rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), Pose(math::UnitDirX(), 0.0f, Dir3(1.0f, 2.0f, 3.0f)), Dir3_Zero(),
           Dir3_Zero(), 0);
    rb.m_last_position = Dir3(-1.0f, -2.0f, -3.0f);
    // The swap carries the fourth lane too: this 5 turns up in m_mat.w, while m_last_position ends
    // with 0 there.
    rb.m_last_position.v.w = 5.0f;
    rb.swap_last_position();
    ExpectEq4(toDir3(rb.m_mat.w), -1.0f, -2.0f, -3.0f, 5.0f);
    ExpectEq4(rb.m_last_position, 1.0f, 2.0f, 3.0f, 0.0f);

    struct Case
    {
        float lambda;
        Dir3 expected;
    };
    // The new position is the last one plus lambda times the moved vector. For 0.5 that is (1, 2,
    // 3) + 0.5 * (1, 2, -2) = (1.5, 3, 2); at 0 the body stays put and at 1 it covers the whole
    // path.
    const Case cases[] = {
        {0.0f, Dir3(1.0f, 2.0f, 3.0f)}, {0.5f, Dir3(1.5f, 3.0f, 2.0f)}, {1.0f, Dir3(2.0f, 4.0f, 1.0f)}};
    for (const Case& c : cases)
    {
        // update_last_position changes this field in place, so it is reset on each pass or the
        // cases would add up.
        rb.m_last_position = Dir3(1.0f, 2.0f, 3.0f);
        rb.m_moved_vec = Dir3(1.0f, 2.0f, -2.0f);
        rb.m_smallest_lambda = c.lambda;
        rb.update_last_position();
        ExpectEq4(rb.m_last_position, c.expected.v.x, c.expected.v.y, c.expected.v.z, 0.0f);
    }
}

TEST(RigidBodyPredict, SweepsFromTheLastSafePositionWithTheTurnCapped)
{
    rigid_body rb;
    rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), Pose(math::UnitDirX(), 0.0f, Dir3(1.0f, 0.0f, 0.0f)),
           Dir3(0.0f, 4.0f, 0.0f), Dir3(0.0f, 0.0f, 100.0f), 0);
    rb.m_last_position = Dir3(0.0f, 0.0f, 0.0f); // the body was last safe at the origin
    // The end point is the current position plus velocity times time: (1, 0, 0) + 0.5 * (0, 4, 0)
    // = (1, 2, 0). The moved vector is measured from the last safe position, the origin, so it
    // also covers the unit along x that was still unconfirmed.
    rigid_body_predict(&rb, 0.5f);

    ExpectEq4(toDir3(rb.m_col_mat.w), 1.0f, 2.0f, 0.0f, 0.0f);
    ExpectEq4(rb.m_moved_vec, 1.0f, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(rb.m_smallest_lambda, 1.0f);
    // The sweep starts at the last safe position, and the current one waits in m_last_position.
    ExpectEq4(toDir3(rb.m_mat.w), 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectEq4(rb.m_last_position, 1.0f, 0.0f, 0.0f, 0.0f);
    // The velocity asks for 100 * 0.5 = 50 rad, so the cap decides the angle. It limits the turn
    // only; the linear move above is complete.
    ExpectRotationNear(rb.m_col_mat, Pose(math::UnitDirZ(), PHYS_MAX_PREDICTION_ANGLE, Dir3_Zero()), 1e-6f);
}

TEST(RigidBodyPredict, UserBodyTurnsUncappedAndDoesNotSwap)
{
    Mat43 owner = Pose(math::UnitDirX(), 0.0f, Dir3(1.0f, 0.0f, 0.0f));
    user_rigid_body urb;
    urb.set(&owner);
    urb.m_t_vel = Dir3(2.0f, 0.0f, 0.0f);
    urb.m_a_vel = Dir3(0.0f, 0.0f, 4.0f);
    // A mark that must come through untouched. Had the sweep started here, the moved vector would
    // be (-7, -9, -9) and not (1, 0, 0).
    urb.m_last_position = Dir3(9.0f, 9.0f, 9.0f);
    user_rigid_body_predict(&urb, 0.5f);

    ExpectEq4(toDir3(urb.m_col_mat.w), 2.0f, 0.0f, 0.0f, 0.0f);
    ExpectEq4(urb.m_moved_vec, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(urb.m_smallest_lambda, 0.0f);
    ExpectEq4(toDir3(urb.m_mat.w), 1.0f, 0.0f, 0.0f, 0.0f);
    ExpectEq4(urb.m_last_position, 9.0f, 9.0f, 9.0f, 0.0f);
    // The full 4 * 0.5 = 2 rad is expected, with no limit applied.
    ExpectRotationNear(urb.m_col_mat, Pose(math::UnitDirZ(), 2.0f, Dir3_Zero()), 1e-6f);
}

// The node's world inverse inertia turns a world torque as the body's own axes do: into them, scaled by
// the inverse moments, and back.
TEST(RbInt, NodeHoldsTheWorldInverseInertia)
{
    rigid_body rb;
    // The inverse moments come out as 1, 2 and 4. As they differ and the body is turned about an
    // oblique axis, mixing up axes or using the rotation the wrong way round changes the result.
    rb.set(2.0f, Dir3(1.0f, 0.5f, 0.25f), Pose(Dir3(0.48f, 0.6f, 0.64f), 0.9f, Dir3(3.0f, 2.0f, 1.0f)),
           Dir3_Zero(), Dir3_Zero(), 0);
    pulse_sum_node node;
    rbint::setup_constraint(&rb, &node);
    // The link runs both ways: the body finds its node and the node finds its body.
    EXPECT_EQ(rb.m_node, &node);
    EXPECT_EQ(node.m_rb, &rb);
    EXPECT_EQ(node.m_inv_mass, 0.5f);

    const phys_mat33& m = node.m_world_inv_inertia;
    // A diagonal matrix taken through a rotation and back is symmetric, so each pair of mirrored
    // elements must agree to within float rounding.
    EXPECT_FLOAT_EQ(m.x.y, m.y.x);
    EXPECT_FLOAT_EQ(m.x.z, m.z.x);
    EXPECT_FLOAT_EQ(m.y.z, m.z.y);
    const Dir3 torques[] = {Dir3(1.0f, 0.0f, 0.0f), Dir3(0.0f, -2.0f, 0.0f), Dir3(0.3f, 0.7f, -1.1f)};
    for (const Dir3& l : torques)
    {
        // Worked out from the body's matrix and inverse moments without the node, which makes it
        // an independent check. The 0.25 is the scale that inv_L is given as well.
        const Dir3 expected =
            0.25f * ((phys_inv_multiply(rb.m_mat, l) * toDiagMat33(rb.m_inv_inertia)) * rb.m_mat);
        ExpectNear3(rbint::inv_L(&rb, l, 0.25f), expected, 1e-5f);
    }
}

// The scratch could not hold the node: the body is fixed for the sub-step rather than left on a stale one.
TEST(RbInt, NoNodeLeavesTheBodyWithout)
{
    rigid_body rb;
    rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), PHYS_IDENTITY_MATRIX, Dir3_Zero(), Dir3_Zero(), 0);
    pulse_sum_node stale;
    // Set beforehand, so the null result below can only come from setup_constraint clearing it.
    rb.m_node = &stale;
    rbint::setup_constraint(&rb, nullptr);
    EXPECT_EQ(rb.m_node, nullptr);
}

TEST(RbInt, SubstepMovesAUserCopyAlongItsVelocities)
{
    struct Case
    {
        Dir3 a_vel;
        float dt;
        Mat43 turned; // the rotation after the sub-step, from the identity
    };
    // The turn is angular velocity times time: 9e-6 * 0.5 is too small to be applied, pi * 0.5 is
    // a quarter turn, and -2 * 0.25 is -0.5 rad about x.
    const Case cases[] = {
        {Dir3(0.0f, 0.0f, 9e-6f), 0.5f, PHYS_IDENTITY_MATRIX},
        {Dir3(0.0f, 0.0f, kPi), 0.5f, Pose(math::UnitDirZ(), kPi / 2.0f, Dir3_Zero())},
        {Dir3(-2.0f, 0.0f, 0.0f), 0.25f, Pose(math::UnitDirX(), -0.5f, Dir3_Zero())},
    };
    for (const Case& c : cases)
    {
        Mat43 owner = Pose(math::UnitDirX(), 0.0f, Dir3(1.0f, 2.0f, 3.0f));
        user_rigid_body urb;
        urb.set(&owner);
        urb.m_t_vel = Dir3(2.0f, 0.0f, -4.0f);
        urb.m_a_vel = c.a_vel;
        urb.m_tick = 3;
        rbint::substep(&urb, c.dt);
        // The tolerance can be zero because the factors are sums of powers of two: with dt 0.5, x
        // is 1 + 2 * 0.5 = 2 and z is 3 - 4 * 0.5 = 1, with no rounding.
        ExpectNear3(toDir3(urb.m_mat.w), Dir3(1.0f + 2.0f * c.dt, 2.0f, 3.0f - 4.0f * c.dt), 0.0f);
        ExpectRotationNear(urb.m_mat, c.turned, 1e-6f);
        // Comparing floats for equality works here because both sides come from the same literal;
        // it picks out the first case alone.
        if (c.a_vel.v.z == 9e-6f) // below the turning rate: the rotation is not touched at all
        {
            // The length covers the rows x, y and z at the start of the matrix and stops before
            // the position, which has moved.
            EXPECT_TRUE(SameBits(&urb.m_mat, &PHYS_IDENTITY_MATRIX, 3 * sizeof(Dir3)));
        }
        EXPECT_EQ(urb.m_tick, 3u); // a copy counts no integrations
    }
}

// The owner's impossible values stop the program at the call that took them.
using RigidBodyRefusal = ::testing::Test;

// One bad value in each place the call takes one; lanes and rows rotate through the table.
TEST_F(RigidBodyRefusal, MassAndMomentsMustBeFiniteAndPositive)
{
    // NaN needs its own case because ordered comparisons with it are false, so a test for "not
    // above zero" can let it through. Infinity is positive but has no useful reciprocal.
    const float bad[] = {kNaN, kInf, 0.0f, -1.0f};
    for (int i = 0; i < 4; ++i)
    {
        const float v = bad[i];
        SCOPED_TRACE(v);
        Dir3 inertia(1.0f, 1.0f, 1.0f);
        // The bad value goes to lanes x, y, z and x again, while the other moments stay valid, so
        // that single lane must cause the refusal.
        inertia[static_cast<unsigned long>(i % 3)] = v;
        rigid_body rb;
        // EXPECT_DEATH runs the call in a child process and matches the text against its error
        // output. The body in this process is left as it was, so the calls below can reuse it.
        EXPECT_DEATH(rb.set_mass(v), "rigid_body::set_mass");
        EXPECT_DEATH(rb.set_inertia(inertia), "rigid_body::set_inertia");
        // The colon and space matter: without them the pattern would also match messages from
        // set_mass and set_inertia.
        EXPECT_DEATH(rb.set(v, Dir3(1.0f, 1.0f, 1.0f), PHYS_IDENTITY_MATRIX, Dir3_Zero(), Dir3_Zero(), 0),
                     "rigid_body::set: ");
        EXPECT_DEATH(rb.set(1.0f, inertia, PHYS_IDENTITY_MATRIX, Dir3_Zero(), Dir3_Zero(), 0),
                     "rigid_body::set: ");
    }
}

TEST_F(RigidBodyRefusal, SetTakesOnlyAFiniteMatrixAndVelocities)
{
    // One value for each matrix row, with lanes rotating as well: NaN in x of the first row, +inf
    // in y of the second, -inf in z of the third, and NaN in x of the position.
    const float bad[] = {kNaN, kInf, -kInf, kNaN};
    for (int i = 0; i < 4; ++i)
    {
        const float v = bad[i];
        SCOPED_TRACE(i);
        Mat43 mat = PHYS_IDENTITY_MATRIX;
        // These point into mat itself, so the write below alters the matrix handed to set. The
        // position row needs toDir3 to be addressed as the same type as the others.
        Dir3* rows[] = {&mat.x, &mat.y, &mat.z, &toDir3(mat.w)};
        (*rows[i])[static_cast<unsigned long>(i % 3)] = v;
        rigid_body rb;
        EXPECT_DEATH(rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), mat, Dir3_Zero(), Dir3_Zero(), 0),
                     "rigid_body::set: ");
        // The velocities need no row, so the first two values, NaN and +inf, are enough for them.
        // The matrix passed here is the plain identity, which leaves the velocity as the only
        // reason to refuse.
        if (i < 2)
        {
            EXPECT_DEATH(rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), PHYS_IDENTITY_MATRIX, Dir3(0.0f, v, 0.0f),
                                Dir3_Zero(), 0),
                         "rigid_body::set: ");
            EXPECT_DEATH(rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), PHYS_IDENTITY_MATRIX, Dir3_Zero(),
                                Dir3(0.0f, 0.0f, v), 0),
                         "rigid_body::set: ");
        }
    }
    // A fourth lane means nothing and is not asked about.
    rigid_body rb;
    Mat43 mat = PHYS_IDENTITY_MATRIX;
    mat.x.v.w = kNaN;
    // Called directly, with no child process: a refusal here would stop the test program itself.
    rb.set(1.0f, Dir3(1.0f, 1.0f, 1.0f), mat, Dir3_Zero(), Dir3_Zero(), 0);
    EXPECT_EQ(rb.m_inv_mass, 1.0f);
}
