// Props' physics objects and the level's constraints: built once across nested set-ups, the simulated
// body first, broken by damage past min_health, forgotten with either body.
#include "tests/effects/dynent_fixture.h"

#include "physics/physics_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Fixture for tests that need real rigid bodies and joints. A test first describes a joint with
// Join, then creates one prop's physics object, and the joints are built as part of that creation.
// The outcome is read from three places: the constraint's handle, the physics system's allocation
// counters, and the bodies reached through the client records.
class DynEntPhysTest : public DynEntTest
{
  protected:
    // The base level is set up first, then DynEntCl_InitEntities runs over it. The looping tests
    // call it again at the top of each pass to start from initialised props.
    void SetUp() override
    {
        DynEntTest::SetUp();
        DynEntCl_InitEntities(0);
    }
    // Hands over the definition, client record and pose of the same prop. A result of 0 means no
    // object was made, so callers assert on it before going on.
    int Create(int id)
    {
        return DynEntCl_CreatePhysObj(&defs_[static_cast<size_t>(id)], &Client(id), &Pose(id).pose);
    }
    // Goes through the client record's physObjId, so it may only be used once that prop has a
    // physics object.
    rigid_body* BodyOf(int id) { return Phys_GetUserData(Client(id).physObjId)->body; }
};

TEST_F(DynEntPhysTest, CreatingOneEndBuildsTheOtherEndsBodyAndTheConstraintOnce)
{
    const PhysConstraint& c = Join(0, CONSTRAINT_POINT, 0, 1);
    // Counters are compared with a baseline taken before creation, so constraints that already
    // exist do not matter.
    const int points = phys_sys::get_rbc_point_alloc_count();
    ASSERT_NE(Create(0), 0);
    // Only prop 0 was asked for. Prop 1 has an object because setting up the joint created the
    // body at its far end.
    ASSERT_NE(Client(1).physObjId, 0);
    // The nested set-up of prop 1 found the constraint in progress and left it to the outer one.
    EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), points + 1);
    // Both 0 (not built) and the in-progress mark are ruled out before the handle is turned into a
    // pointer.
    ASSERT_GT(c.constraintHandle, PHYS_CONSTRAINT_IN_PROGRESS);
    const auto* point = PhysConstraint_Get<rigid_body_constraint_point>(c);
    EXPECT_EQ(point->b1, BodyOf(0));
    EXPECT_EQ(point->b2, BodyOf(1));
}

TEST_F(DynEntPhysTest, AWorldFirstEndIsSwappedSoTheSimulatedBodyComesFirst)
{
    PhysConstraint& c = Join(0, CONSTRAINT_DISTANCE, 2, -1);
    // Type and index are swapped as a pair, so end 1 becomes the world and end 2 prop 2. The
    // bodies must still come out with prop 2 first.
    std::swap(c.attach_point_type1, c.attach_point_type2);
    std::swap(c.target_index1, c.target_index2);
    ASSERT_NE(Create(2), 0);
    ASSERT_GT(c.constraintHandle, PHYS_CONSTRAINT_IN_PROGRESS);
    const auto* dist = PhysConstraint_Get<rigid_body_constraint_distance>(c);
    EXPECT_EQ(dist->b1, BodyOf(2));
    EXPECT_EQ(dist->b2, phys_sys::get_environment_rigid_body());
}

TEST_F(DynEntPhysTest, DamagePastMinHealthBreaksTheConstraint)
{
    // Damage is the definition's health less the client's and must exceed min_health: 100 - 49 =
    // 51 breaks at 50, while 100 - 50 = 50 holds. The third row has damage 600 and the fourth 500,
    // so it is their zero fields that keep them whole.
    const struct
    {
        int minHealth;
        int defHealth;
        int health;
        bool broken;
    } cases[] = {
        {50, 100, 49, true},   // damage 51
        {50, 100, 50, false},  // damage 50
        {0, 100, -500, false}, // min_health 0 never breaks
        {50, 0, -500, false},  // a definition without health counts no damage
    };
    for (const auto& c : cases)
    {
        // The row before left a body and a lowered health on prop 0, so each row initialises the
        // props again.
        DynEntCl_InitEntities(0);
        PhysConstraint& constraint = Join(0, CONSTRAINT_POINT, 0, -1);
        constraint.min_health = c.minHealth;
        defs_[0].health = c.defHealth;
        ASSERT_NE(Create(0), 0);
        ASSERT_GT(constraint.constraintHandle, PHYS_CONSTRAINT_IN_PROGRESS);
        const int points = phys_sys::get_rbc_point_alloc_count();
        // Health drops only after creation, so the joint is first built whole and then judged by
        // the update.
        Client(0).health = c.health;
        DynEnt_UpdateConstraints(&Client(0), &defs_[0]);
        EXPECT_EQ(constraint.constraintHandle == 0, c.broken) << c.minHealth << " " << c.health;
        EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), points - (c.broken ? 1 : 0));
        // Empties the slot that Join filled, ready for the next row.
        defs_[0].physConstraints[0] = DYNENT_NO_CONSTRAINT;
    }
}

TEST_F(DynEntPhysTest, ABrokenRopeIsDestroyedAndNotRebuiltWhileTheDamageLasts)
{
    for (const ConstraintType type : {CONSTRAINT_ROPE, CONSTRAINT_DISTANCE})
    {
        DynEntCl_InitEntities(0);
        PhysConstraint& rope = Join(0, type, 0, 1);
        rope.min_health = 50;
        // A rope is counted among the distance constraints, so one counter serves both passes.
        const int dists = phys_sys::get_rbc_dist_alloc_count();
        ASSERT_NE(Create(0), 0);
        ASSERT_EQ(phys_sys::get_rbc_dist_alloc_count(), dists + 1);
        Client(0).health = 40;
        DynEnt_UpdateConstraints(&Client(0), &defs_[0]);
        EXPECT_EQ(rope.constraintHandle, 0u);
        EXPECT_EQ(phys_sys::get_rbc_dist_alloc_count(), dists) << "a forgotten rope keeps pulling";
        // Health is still 40 here. Without a damage check in the set-up, this call would bring the
        // broken joint straight back.
        DynEnt_SetupConstraints(&defs_[0]);
        EXPECT_EQ(rope.constraintHandle, 0u);
        EXPECT_EQ(phys_sys::get_rbc_dist_alloc_count(), dists);
        // The joint is listed by both props it connects, so both lists are emptied before the next
        // type.
        for (uint8_t& index : defs_[0].physConstraints)
            index = DYNENT_NO_CONSTRAINT;
        for (uint8_t& index : defs_[1].physConstraints)
            index = DYNENT_NO_CONSTRAINT;
    }
}

TEST_F(DynEntPhysTest, ReleasingEitherEndZeroesTheHandlesOfItsConstraints)
{
    for (const int released : {0, 1})
    {
        DynEntCl_InitEntities(0);
        PhysConstraint& hinge = Join(0, CONSTRAINT_HINGE, 0, 1);
        // The ground joint hangs on whichever prop is released. When that is prop 1, creating prop
        // 0 still builds it, through the set-up of prop 1 at the hinge's far end.
        PhysConstraint& ground = Join(1, CONSTRAINT_POINT, released, -1);
        const int hinges = phys_sys::get_rbc_hinge_alloc_count();
        const int points = phys_sys::get_rbc_point_alloc_count();
        ASSERT_NE(Create(0), 0);
        ASSERT_GT(hinge.constraintHandle, PHYS_CONSTRAINT_IN_PROGRESS);
        ASSERT_GT(ground.constraintHandle, PHYS_CONSTRAINT_IN_PROGRESS);
        DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, &defs_[static_cast<size_t>(released)], &Client(released));
        EXPECT_EQ(Client(released).physObjId, 0);
        EXPECT_EQ(hinge.constraintHandle, 0u) << released;
        EXPECT_EQ(ground.constraintHandle, 0u) << released;
        // They died with the body.
        EXPECT_EQ(phys_sys::get_rbc_hinge_alloc_count(), hinges);
        EXPECT_EQ(phys_sys::get_rbc_point_alloc_count(), points);
        // The slots are single bytes, so a memset with the marker fills every slot with it.
        for (DynEntityDef& def : defs_)
            std::memset(def.physConstraints, DYNENT_NO_CONSTRAINT, sizeof(def.physConstraints));
    }
}

TEST_F(DynEntPhysTest, AConstraintAnchorsAtItsPositionInTheBodysFrame)
{
    // End 1 is given 4 along the prop's x and end 2 gets 7 along the world's.
    PhysConstraint& c = Join(0, CONSTRAINT_POINT, 3, -1);
    c.pos[0] = 4.0f;
    c.pos2[0] = 7.0f;
    ASSERT_NE(Create(3), 0);
    const auto* point = PhysConstraint_Get<rigid_body_constraint_point>(c);
    // The prop's end is stored moved by the body's own shift from cg2rb, so 4 becomes 4 plus that
    // shift; the world end stays at 7.
    const math::Position3& shift = Phys_GetUserData(Client(3).physObjId)->cg2rb.w;
    EXPECT_EQ(point->m_b1_r_loc.v.x, 4.0f + shift.v.x);
    EXPECT_EQ(point->m_b2_r_loc.v.x, 7.0f);
}
TEST_F(DynEntPhysTest, AHingesAxisAndReferenceAreTakenIntoTheSpawnFrameOfThePropBeingSetUp)
{
    // Prop 4 spawned a quarter turn about z; the hinge's frame is the world's (no angles).
    const float s = std::sqrt(0.5f);
    // z and w both at the root of one half make a quarter turn, since sine and cosine of the half
    // angle, 45 degrees, are equal. It is set on the definition before creation because that is
    // the spawn frame the hinge is taken into.
    defs_[4].pose.quat[2] = s;
    defs_[4].pose.quat[3] = s;
    PhysConstraint& c = Join(0, CONSTRAINT_HINGE, 4, -1);
    c.minAngle = -90.0f;
    c.maxAngle = 90.0f;
    ASSERT_NE(Create(4), 0);
    const auto* hinge = PhysConstraint_Get<rigid_body_constraint_hinge>(c);
    const float axis1[3] = {0.0f, 0.0f, 1.0f};
    const float ref1[3] = {0.0f, -1.0f, 0.0f}; // world x seen from the turned prop
    for (unsigned long k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(hinge->m_b1_axis_loc[k], axis1[k], 1e-6f) << k;
        EXPECT_NEAR(hinge->m_b1_ref_loc[k], ref1[k], 1e-6f) << k;
        // The turn is about z, so the axis is the same on both ends; the reference vector is what
        // shows that the turn was applied.
        EXPECT_NEAR(hinge->m_b2_axis_loc[k], axis1[k], 1e-6f) << k;
    }
}

TEST_F(DynEntPhysTest, ASunkPropStaysWaterLoggedAcrossItsBodies)
{
    // Past the longest float: a water-logged body has sunk.
    physGlob->timeLastUpdate = Dvar_GetInt("phys_maxFloatTime") + 2;
    // The flag in the client record, not the clock, makes the new body start sunk; further down,
    // the same clock without the flag gives a body that floats.
    Client(5).flags |= DYNENT_CL_WATERLOGGED;
    ASSERT_NE(Create(5), 0);
    EXPECT_TRUE(Phys_ObjIsWaterLogged(Client(5).physObjId));
    // Destroying the object writes its state back to the flag: kept for a sunk body, left clear
    // for the later one that was not.
    DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, &defs_[5], &Client(5));
    EXPECT_NE(Client(5).flags & DYNENT_CL_WATERLOGGED, 0);
    Client(5).flags &= static_cast<uint16_t>(~DYNENT_CL_WATERLOGGED);
    ASSERT_NE(Create(5), 0);
    EXPECT_FALSE(Phys_ObjIsWaterLogged(Client(5).physObjId));
    DynEnt_DestroyPhysics(PHYS_WORLD_ENTITIES, &defs_[5], &Client(5));
    EXPECT_EQ(Client(5).flags & DYNENT_CL_WATERLOGGED, 0);
}
} // namespace
