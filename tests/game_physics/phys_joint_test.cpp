// Joints: hinges and swivels set up in each body's own frame, the swivel's twist clamp and cones, damping
// from friction, the pool's limit, and handles that die with the bodies.
#include "game_physics/phys_joint.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/physics_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Absolute, not relative. The quarter turn is built from a rounded square root, so rotated vectors
// come out close to their round values but seldom exact.
constexpr float TOL = 1e-5f;

void ExpectDirNear(const math::Dir3& got, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(got.v.x, x, TOL) << what;
    EXPECT_NEAR(got.v.y, y, TOL) << what;
    EXPECT_NEAR(got.v.z, z, TOL) << what;
}

void ExpectDirEq(const math::Dir3& got, const math::Dir3& want, const char* what)
{
    ExpectDirNear(got, want.v.x, want.v.y, want.v.z, what);
}

// Each test starts with two live bodies in the ragdoll world and no joints. `a_` and `b_` are
// object handles, with 0 meaning that creation failed.
class PhysJointTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The reset comes before the init, so a world left running is dropped first. One test
        // relies on this by calling SetUp a second time in its body.
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        // The console text outlives a world. Emptying it here means ConsoleHolds can only find
        // what was printed after this setup.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        preset_.name = "joint";
        preset_.mass = 1.0f;
        preset_.friction = 0.5f;
        // Body 1 sits at (10, 0, 0) turned a quarter turn about z: its x axis is world y, its y axis world
        // -x. Body 2 sits at (0, 0, 30) unturned. A frame mix-up shows in every local vector.
        const float pos1[3] = {10.0f, 0.0f, 0.0f};
        // Quaternions here are x, y, z, w. A turn of 90 degrees takes the sine and cosine of 45
        // degrees, which are both sqrt(0.5), about 0.7071.
        const float h = std::sqrt(0.5f);
        const float quarterZ[4] = {0.0f, 0.0f, h, h};
        const float pos2[3] = {0.0f, 0.0f, 30.0f};
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        a_ = Make(pos1, quarterZ);
        b_ = Make(pos2, identity);
        ASSERT_NE(a_, 0);
        ASSERT_NE(b_, 0);
    }
    void TearDown() override
    {
        // The scale is global and one test sets it to 0.5, while others compute with 0.04. Putting
        // it back here works even when a test stopped early at a failed ASSERT.
        Dvar_SetFloatByName("phys_ragdoll_joint_damp_scale", 0.04f);
        Phys_ResetForTest();
    }

    // Makes a motionless box reaching 5 units each way from its centre. Returns the object handle,
    // 0 on failure.
    int Make(const float* pos, const float* quat)
    {
        const float half[3] = {5.0f, 5.0f, 5.0f};
        const float mins[3] = {-half[0], -half[1], -half[2]};
        const float still[3] = {};
        return Phys_ObjCreate(PHYS_WORLD_RAGDOLLS, pos, quat, still, &preset_,
                              create_aabb_gjk_geom(mins, half, 1, 0, false), -1);
    }
    // Anchor and axis are given in world space; turning them into each body's frame is left to the
    // function under test. It may be called repeatedly for the same two bodies, which is how the
    // pool tests fill up.
    int Hinge(float damping = 0.0f, float low = -0.5f, float high = 1.0f)
    {
        const float anchor[3] = {10.0f, 0.0f, 15.0f};
        const float axis[3] = {1.0f, 0.0f, 0.0f};
        return Phys_CreateHinge(a_, b_, anchor, axis, 123.0f, damping, low, high);
    }
    // The count is passed on unchecked so that a test can send a bad one, though the arrays always
    // hold three entries. The values in `junk` appear in no expectation, so a result that picked
    // them up would show.
    int Swivel(int count, const float* low, const float* high)
    {
        const float anchor[3] = {10.0f, 0.0f, 15.0f};
        const float axes[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        const float junk[3] = {7.0f, 8.0f, 9.0f};
        return Phys_CreateSwivel(a_, b_, anchor, count, axes, junk, junk, low, high);
    }
    // Looks at one console line at a time, so a text spread over two lines is not found.
    static bool ConsoleHolds(const std::string& text)
    {
        for (const auto& line : com_consoleBuffer)
            if (std::string(line).find(text) != std::string::npos)
                return true;
        return false;
    }

    PhysPreset preset_{};
    int a_ = 0;
    int b_ = 0;
};

TEST_F(PhysJointTest, AHingeIsAnchoredAndAxedInEachBodysFrameWithTheXAxisAsReference)
{
    const int joint = Hinge(0.5f, -0.5f, 1.0f);
    ASSERT_NE(joint, 0);
    const rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint);
    ASSERT_NE(rbc, nullptr);
    EXPECT_EQ(rbc->b1, Phys_GetUserData(a_)->body);
    EXPECT_EQ(rbc->b2, Phys_GetUserData(b_)->body);
    // The anchor (10, 0, 15) is (0, 0, 15) from body 1 and (10, 0, -15) from body 2.
    ExpectDirNear(rbc->m_b1_r_loc, 0.0f, 0.0f, 15.0f, "anchor in body 1");
    ExpectDirNear(rbc->m_b2_r_loc, 10.0f, 0.0f, -15.0f, "anchor in body 2");
    // World x is body 1's -y.
    ExpectDirNear(rbc->m_b1_axis_loc, 0.0f, -1.0f, 0.0f, "axis in body 1");
    ExpectDirNear(rbc->m_b2_axis_loc, 1.0f, 0.0f, 0.0f, "axis in body 2");
    // The reference is body 1's own x axis, not world x carried into its frame: that would be (0,
    // -1, 0), the same as the hinge axis above.
    ExpectDirNear(rbc->m_b1_ref_loc, 1.0f, 0.0f, 0.0f, "reference in body 1");
    EXPECT_NE(rbc->m_flags & PHYS_RAGDOLL_HINGE, 0u);

    // The stops reach the library unchanged, and the reference of body 2 is its own x axis.
    rigid_body_constraint_ragdoll want{};
    // The expected stops come from the library's own set_hinge, so this checks which arguments
    // were passed, not the library's arithmetic.
    want.set_hinge(rbc->m_b1_axis_loc, rbc->m_b2_axis_loc, math::UnitDirX(), math::UnitDirX(), -0.5f, 1.0f);
    ExpectDirEq(rbc->m_b2_ref_min_loc, want.m_b2_ref_min_loc, "low stop");
    ExpectDirEq(rbc->m_b2_ref_max_loc, want.m_b2_ref_max_loc, "high stop");
    // Damping given at creation is stored as it is: 0.5 stays 0.5. The scale dvar only comes in
    // through the setters.
    EXPECT_FLOAT_EQ(rbc->m_damp_k, 0.5f);
    EXPECT_NE(rbc->m_flags & PHYS_RAGDOLL_DAMPED, 0u);
}

TEST_F(PhysJointTest, AHingeMadeWithoutDampingStaysUndampedUntilASetterGivesSome)
{
    const int joint = Hinge(0.0f);
    rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint);
    ASSERT_NE(rbc, nullptr);
    EXPECT_EQ(rbc->m_flags & PHYS_RAGDOLL_DAMPED, 0u);

    // Has to be a copy. The setter works on this same constraint, so a reference would be compared
    // with itself.
    const math::Dir3 minBefore = rbc->m_b2_ref_min_loc;
    // Only the second value shows in the damping: 2 * 0.04 = 0.08. Had 50 been taken instead, the
    // result would be 2.
    Phys_SetHingeParams(joint, 50.0f, 2.0f, 60.0f, 70.0f);
    EXPECT_FLOAT_EQ(rbc->m_damp_k, 2.0f * 0.04f);
    EXPECT_NE(rbc->m_flags & PHYS_RAGDOLL_DAMPED, 0u);
    ExpectDirEq(rbc->m_b2_ref_min_loc, minBefore, "the setter leaves the stops alone");

    // Zero clears the flag again, so the setter can switch damping off as well as on.
    Phys_SetHingeParams(joint, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(rbc->m_flags & PHYS_RAGDOLL_DAMPED, 0u);
}

// The stops asked for, then the stops expected after the clamp.
struct TwistCase
{
    float low, high;
    float wantLow, wantHigh;
};

TEST_F(PhysJointTest, TheSwivelsTwistStopsAreClampedToOnePointTwoEitherWay)
{
    // Both ends clamped, neither, only the low one, only the high one. Each end is limited by
    // itself: -1.3 becomes -1.2 while its partner stays at 0.2.
    const TwistCase cases[] = {
        {-2.0f, 2.0f, -1.2f, 1.2f},
        {-0.5f, 0.3f, -0.5f, 0.3f},
        {-1.3f, 0.2f, -1.2f, 0.2f},
        {-0.1f, 1.25f, -0.1f, 1.2f},
    };
    for (const TwistCase& c : cases)
    {
        const float low[3] = {c.low, 0.0f, 0.0f};
        const float high[3] = {c.high, 0.0f, 0.0f};
        const int joint = Swivel(1, low, high);
        const rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint);
        ASSERT_NE(rbc, nullptr) << c.low << " .. " << c.high;
        EXPECT_NE(rbc->m_flags & PHYS_RAGDOLL_SWIVEL, 0u);
        // Twist about world x, reference world -y: in body 1 (turned a quarter about z) -y and -x.
        ExpectDirNear(rbc->m_b1_axis_loc, 0.0f, -1.0f, 0.0f, "twist in body 1");
        ExpectDirNear(rbc->m_b2_axis_loc, 1.0f, 0.0f, 0.0f, "twist in body 2");
        ExpectDirNear(rbc->m_b1_ref_loc, -1.0f, 0.0f, 0.0f, "reference in body 1");
        rigid_body_constraint_ragdoll want{};
        // The vectors are written out rather than read from the joint, and the stops are the
        // clamped ones.
        want.set_swivel(math::Dir3(0.0f, -1.0f, 0.0f), math::Dir3(1.0f, 0.0f, 0.0f), math::Dir3(-1.0f, 0.0f, 0.0f),
                        math::Dir3(0.0f, -1.0f, 0.0f), c.wantLow, c.wantHigh);
        ExpectDirEq(rbc->m_b2_ref_min_loc, want.m_b2_ref_min_loc, "low twist");
        ExpectDirEq(rbc->m_b2_ref_max_loc, want.m_b2_ref_max_loc, "high twist");
        // The damping is the ragdoll's to set.
        EXPECT_EQ(rbc->m_flags & PHYS_RAGDOLL_DAMPED, 0u);
        EXPECT_EQ(rbc->m_damp_k, 0.0f);
    }
}

// The size of `halfAngles` is the number of cones expected; the angles are in radians.
struct ConeCase
{
    int count;
    float low[3], high[3];
    std::vector<float> halfAngles;
};

TEST_F(PhysJointTest, EachAxisPastTheFirstAddsAConeAboutTheTwistAxisOfHalfItsSpan)
{
    // In the second row the span is 0.5 - (-0.3) = 0.8, so the half angle is 0.4; the lopsided
    // range gives the same cone as the even one in the third row. Limits beyond the count are
    // ignored: the first row makes no cone, and the 9.0 in the second has no effect.
    const ConeCase cases[] = {
        {1, {-0.2f, -0.3f, -0.4f}, {0.2f, 0.5f, 0.4f}, {}},
        {2, {-0.2f, -0.3f, -9.0f}, {0.2f, 0.5f, 9.0f}, {0.4f}},
        {2, {-0.2f, -0.4f, 0.0f}, {0.2f, 0.4f, 0.0f}, {0.4f}},
        {3, {-0.2f, -0.3f, -0.1f}, {0.2f, 0.5f, 0.3f}, {0.4f, 0.2f}},
    };
    for (const ConeCase& c : cases)
    {
        const int joint = Swivel(c.count, c.low, c.high);
        const rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint);
        ASSERT_NE(rbc, nullptr);
        // Fatal, because the loop below indexes the cones by the expected number and must not read
        // entries that were not filled.
        ASSERT_EQ(rbc->m_joint_limits_count, static_cast<int>(c.halfAngles.size())) << c.count;
        for (size_t i = 0; i < c.halfAngles.size(); ++i)
        {
            const ragdoll_joint_limit_info& cone = rbc->m_joint_limits[i];
            // The cone is stored as the cosine of its half angle, so 0.4 is kept as about 0.921.
            EXPECT_NEAR(cone.m_b1_ud_limit_co_, std::cos(c.halfAngles[i]), TOL) << c.count << " cone " << i;
            ExpectDirNear(cone.m_b1_ud_loc, 0.0f, -1.0f, 0.0f, "cone direction: the twist axis in body 1");
        }
    }
}

TEST_F(PhysJointTest, ASwivelWithAnAxisCountOutsideOneToThreeMakesNoJoint)
{
    const float low[3] = {-0.2f, -0.2f, -0.2f};
    const float high[3] = {0.2f, 0.2f, 0.2f};
    for (const int count : {0, -1, 4})
    {
        EXPECT_EQ(Swivel(count, low, high), 0) << count;
        // A refused swivel must not leave a constraint allocated either.
        EXPECT_EQ(phys_sys::get_rbc_ragdoll_alloc_count(), 0) << count;
    }
}

TEST_F(PhysJointTest, TheMotorSetterDampsWithTheLargerOfTheFirstTwoFrictions)
{
    const float low[3] = {-0.2f, -0.2f, -0.2f};
    const float high[3] = {0.2f, 0.2f, 0.2f};
    const int joint = Swivel(3, low, high);
    rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint);
    ASSERT_NE(rbc, nullptr);
    const float junk[3] = {100.0f, 100.0f, 100.0f};
    // The third friction is the largest on purpose. If it counted, the damping would be 5 * 0.04 =
    // 0.2 instead of 0.7 * 0.04 = 0.028.
    const float friction[3] = {0.2f, 0.7f, 5.0f};
    Phys_SetAngularMotorParams(joint, junk, friction, junk, junk);
    EXPECT_FLOAT_EQ(rbc->m_damp_k, 0.7f * 0.04f);
    // Three axes gave two cones, and the motor setter leaves them in place.
    EXPECT_EQ(rbc->m_joint_limits_count, 2);

    // The scale is read at each call, so a change applies to the next one: 0.9 * 0.5 = 0.45. The
    // larger friction is now the first.
    Dvar_SetFloatByName("phys_ragdoll_joint_damp_scale", 0.5f);
    const float firstLarger[3] = {0.9f, 0.1f, 0.0f};
    Phys_SetAngularMotorParams(joint, junk, firstLarger, junk, junk);
    EXPECT_FLOAT_EQ(rbc->m_damp_k, 0.45f);
    EXPECT_NE(rbc->m_flags & PHYS_RAGDOLL_DAMPED, 0u);
}

TEST_F(PhysJointTest, WhenThePoolIsOutTheWarningNamesThePlansCountAndNoJointIsMade)
{
    std::vector<int> joints;
    for (;;)
    {
        const int joint = Hinge();
        if (!joint)
            break;
        joints.push_back(joint);
        // Ends the loop should the pool never run out.
        ASSERT_LT(joints.size(), 1000u);
    }
    EXPECT_EQ(joints.size(), 88u);
    EXPECT_TRUE(ConsoleHolds("Physics: Out of hinge joints (88 max)\n"));
    for (const int joint : joints)
        EXPECT_NE(Phys_GetJoint(joint), nullptr);
}

TEST_F(PhysJointTest, AJointGoesWithEitherBodyAndItsHandleNamesNothingEvenWhenTheSlotsAreReused)
{
    const int joint = Hinge();
    const rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint);
    ASSERT_NE(rbc, nullptr);
    // The handle is not the constraint's address cut down to an int.
    EXPECT_NE(joint, static_cast<int>(reinterpret_cast<intptr_t>(rbc)));

    // Destroying one body is enough: the constraint is freed although `a_` lives on. From here
    // `rbc` may only be compared as an address, not read.
    Phys_ObjDestroy(PHYS_WORLD_RAGDOLLS, b_);
    EXPECT_EQ(phys_sys::get_rbc_ragdoll_alloc_count(), 0);
    EXPECT_EQ(Phys_GetJoint(joint), nullptr);
    Phys_SetHingeParams(joint, 0.0f, 1.0f, 0.0f, 0.0f); // names nothing, does nothing

    // The same objects' slots, the same library slot for the constraint: still a new joint.
    const float pos[3] = {0.0f, 0.0f, 30.0f};
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    b_ = Make(pos, identity);
    const int again = Hinge();
    ASSERT_NE(again, 0);
    EXPECT_EQ(Phys_GetJoint(again), rbc); // the library handed out the same constraint
    // Same bodies' slots and same constraint, yet a different handle, so the handle cannot depend
    // on the slot alone.
    EXPECT_NE(again, joint);
    EXPECT_EQ(Phys_GetJoint(joint), nullptr);
}

TEST_F(PhysJointTest, JointsThatWentWithTheirBodiesFreeTheirPlaceInTheTable)
{
    // `b_` lives through all rounds and only `a_` is replaced. If its joints kept their places,
    // the second round would make none instead of 88.
    for (int round = 0; round < 3; ++round)
    {
        int made = 0;
        while (Hinge())
            ++made;
        EXPECT_EQ(made, 88) << round;
        Phys_ObjDestroy(PHYS_WORLD_RAGDOLLS, a_);
        const float pos[3] = {10.0f, 0.0f, 0.0f};
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        a_ = Make(pos, identity);
    }
}
} // namespace

namespace
{
// A world started anew reuses the memory of the last one: bodies, records and constraints at the same
// places under the same object handles. Joints of the old world must neither name the new ones nor keep
// their places in the table.
TEST_F(PhysJointTest, AWorldStartedAnewKeepsNoJointOfTheLastOne)
{
    std::vector<int> old;
    while (const int joint = Hinge())
        old.push_back(joint);
    ASSERT_EQ(old.size(), 88u);

    SetUp(); // the world reset and started, the two objects made again
    int made = 0;
    while (const int joint = Hinge())
    {
        // Comparing against all the old handles, not just the one at the same position, catches a
        // handle given out again in a different order.
        EXPECT_EQ(std::count(old.begin(), old.end(), joint), 0);
        ++made;
    }
    EXPECT_EQ(made, 88);
    // Checked once the table is full again, when an old handle matched by place alone would find a
    // new joint.
    for (const int joint : old)
        EXPECT_EQ(Phys_GetJoint(joint), nullptr);
}
} // namespace
