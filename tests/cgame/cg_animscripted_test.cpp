// Linked entities placed from their parents, scripted animations, and the jump recorded when an entity
// goes back to its networked placement.
#include "cg_snapshot_fixture.h"

#include "cgame/cg_animscripted.h"
#include "game/g_configstring_index.h"
#include "support/static_pools.h"

#include <gtest/gtest.h>

namespace
{
class CgAnimScriptedTest : public CgSnapshotTest
{
  protected:
    void SetUp() override
    {
        CgSnapshotTest::SetUp();
        StaticPools_Init();
        // The parent: in the snapshot, at (100, 0, 0) turned 90 degrees left.
        centity_s& parent = Mover(30);
        parent.nextValid = true;
        parent.pose.origin[0] = 100.0f;
        parent.pose.angles[1] = 90.0f;
    }
    void TearDown() override
    {
        for (int n : {30, 31, 32})
            CG_FreeEntityScriptRecords(0, &cent(n));
        CgSnapshotTest::TearDown();
    }

    centity_s& Mover(int number)
    {
        centity_s& c = cent(number);
        c.nextState.number = number;
        c.nextState.eType = ET_SCRIPTMOVER;
        c.nextState.lerp.u.scriptMover.attachedEntNum = CG_ENTNUM_NONE;
        return c;
    }
    // A mover riding the parent with a networked offset of (10, 0, 0) and no turn.
    centity_s& Rider(int number = 31)
    {
        centity_s& c = Mover(number);
        c.nextState.lerp.u.scriptMover.attachedEntNum = 30;
        c.nextState.lerp.pos.trDelta[0] = 10.0f;
        return c;
    }
};

TEST_F(CgAnimScriptedTest, AMoverLinkedWithoutATagRidesTheParentsOriginAtItsNetworkedOffset)
{
    centity_s& rider = Rider();
    CG_LinkedEntUpdate(0, &rider);
    ASSERT_NE(rider.linkInfo, nullptr);
    EXPECT_EQ(rider.linkInfo->linkEnt, 30);
    EXPECT_EQ(rider.linkInfo->linkTag, -1);
    ASSERT_TRUE(CG_EntityLinked(0, &rider));
    float origin[3];
    float angles[3];
    CG_LinkTransformForEntity(0, &rider, origin, angles);
    EXPECT_NEAR(origin[0], 100.0f, 1e-4f); // 10 forward of a parent that faces +y
    EXPECT_NEAR(origin[1], 10.0f, 1e-4f);
    EXPECT_NEAR(angles[1], 90.0f, 1e-3f);
    CG_LinkTransformForEntity(0, &rider, nullptr, angles); // either output may be left out

    // The offset is read once per parent: a new delta alone changes nothing.
    rider.nextState.lerp.pos.trDelta[0] = 50.0f;
    CG_LinkedEntUpdate(0, &rider);
    EXPECT_EQ(rider.linkInfo->axis[3][0], 10.0f);
    // A parent that leaves the snapshot no longer carries it.
    cent(30).nextValid = false;
    EXPECT_FALSE(CG_EntityLinked(0, &rider));
    // Detached (1023, or any number past the network entities): the record goes.
    for (int none : {CG_ENTNUM_NONE, 4000})
    {
        rider.nextState.lerp.u.scriptMover.attachedEntNum = static_cast<uint16_t>(none);
        CG_LinkedEntUpdate(0, &rider);
        EXPECT_EQ(rider.linkInfo, nullptr);
        rider.nextState.lerp.u.scriptMover.attachedEntNum = 30;
        CG_LinkedEntUpdate(0, &rider);
        EXPECT_EQ(rider.linkInfo->axis[3][0], 50.0f) << none; // a new link reads the offset again
    }
    // Only movers, actors, players and actor corpses link.
    centity_s& item = cent(32);
    item.nextState.eType = ET_ITEM;
    CG_LinkedEntUpdate(0, &item);
    EXPECT_EQ(item.linkInfo, nullptr);
}

TEST_F(CgAnimScriptedTest, ATagOnAParentOutsideTheSnapshotWarnsAndUsesTheWorldFrame)
{
    SetConfigString(CS_TAGS + 2, "tag_seat");
    centity_s& rider = Rider();
    rider.nextState.lerp.u.scriptMover.attachedTagIndex = 2;
    SL_GetString("tag_seat", 0, SCRIPTINSTANCE_SERVER);
    CG_LinkedEntUpdate(0, &rider);
    EXPECT_EQ(rider.linkInfo->linkTag, static_cast<int>(SL_FindString("tag_seat", SCRIPTINSTANCE_SERVER)));
    cent(30).nextValid = false;
    float parentAxis[4][3];
    CG_CalcTagParentAxis(0, &rider, parentAxis);
    EXPECT_NE(Printed().find("An actor is linking to an entity that was not included in latest snapshot.\n"),
              std::string::npos);
    // The identity tag frame leaves the offset itself.
    EXPECT_EQ(parentAxis[3][0], 10.0f);
    EXPECT_EQ(parentAxis[0][0], 1.0f);
    EXPECT_EQ(parentAxis[1][1], 1.0f);
}

TEST_F(CgAnimScriptedTest, AScriptedAnimationStartingWhileLinkedPlaysInTheParentsFrame)
{
    centity_s& rider = Rider();
    CG_LinkedEntUpdate(0, &rider);
    rider.nextState.lerp.u.scriptMover.animScriptedAnim = 4;
    rider.nextState.lerp.apos.trDelta[1] = 45.0f;
    CG_ScriptedAnimUpdate(0, &rider);
    ASSERT_NE(rider.scripted, nullptr);
    EXPECT_EQ(rider.scripted->anim, 4);
    EXPECT_EQ(rider.scripted->bStarted, 1);
    EXPECT_EQ(rider.scripted->axis[3][0], 10.0f); // the start frame from the networked deltas
    EXPECT_NEAR(rider.scripted->axis[0][1], 0.70710678f, 1e-6f);
    // The link offset is zeroed: the animation moves the rider from the parent's frame.
    EXPECT_EQ(rider.linkInfo->axis[3][0], 0.0f);
    EXPECT_EQ(rider.linkInfo->axis[0][0], 1.0f);
    // Without a model the placement stays where it was: no jump.
    EXPECT_TRUE(rider.originAnglesError);
    EXPECT_EQ(rider.originError[0], 0.0f);
    // The same animation again does not restart; another one does.
    rider.scripted->axis[3][0] = 77.0f;
    CG_ScriptedAnimUpdate(0, &rider);
    EXPECT_EQ(rider.scripted->axis[3][0], 77.0f);
    rider.nextState.lerp.u.scriptMover.animScriptedAnim = 5;
    CG_ScriptedAnimUpdate(0, &rider);
    EXPECT_EQ(rider.scripted->axis[3][0], 10.0f);
    // A type that plays no scripted animation drops the record.
    rider.nextState.eType = ET_GENERAL;
    CG_ScriptedAnimUpdate(0, &rider);
    EXPECT_EQ(rider.scripted, nullptr);
}

TEST_F(CgAnimScriptedTest, EndingAScriptedAnimationRebuildsTheLinkAndRecordsTheJump)
{
    SnapSpec first;
    first.serverTime = 1000;
    Receive(first);
    CG_ProcessSnapshots(0);
    centity_s& rider = Rider();
    rider.nextState.lerp.u.scriptMover.animScriptedAnim = 4;
    CG_ScriptedAnimUpdate(0, &rider);
    CG_LinkedEntUpdate(0, &rider);
    ASSERT_EQ(rider.linkInfo->axis[3][0], 0.0f); // taken while the animation ran

    // The animation left the rider at (40, 5, 0) facing 30; the networked placement is (30, 0, 0).
    rider.pose.origin[0] = 40.0f;
    rider.pose.origin[1] = 5.0f;
    rider.pose.angles[1] = 30.0f;
    rider.currentState.pos.trType = rider.nextState.lerp.pos.trType = TR_STATIONARY;
    rider.currentState.pos.trBase[0] = rider.nextState.lerp.pos.trBase[0] = 30.0f;
    rider.currentState.apos.trType = rider.nextState.lerp.apos.trType = TR_STATIONARY;
    rider.originAnglesError = false;
    rider.nextState.lerp.u.scriptMover.animScriptedAnim = 0;
    CG_ScriptedAnimUpdate(0, &rider);
    EXPECT_EQ(rider.scripted, nullptr);
    ASSERT_NE(rider.linkInfo, nullptr);
    EXPECT_EQ(rider.linkInfo->axis[3][0], 10.0f); // rebuilt from the networked offset
    EXPECT_TRUE(rider.originAnglesError);
    EXPECT_FLOAT_EQ(rider.originError[0], 10.0f);
    EXPECT_FLOAT_EQ(rider.originError[1], 5.0f);
    EXPECT_FLOAT_EQ(rider.anglesError[1], 30.0f);
}

TEST_F(CgAnimScriptedTest, OnlyThePitchIsWrappedBeforeInterpolating)
{
    centity_s& e = Mover(32);
    e.currentState.apos.trType = e.nextState.lerp.apos.trType = TR_STATIONARY;
    e.currentState.pos.trType = e.nextState.lerp.pos.trType = TR_STATIONARY;
    for (trajectory_t* tr : {&e.currentState.apos, &e.nextState.lerp.apos})
    {
        tr->trBase[0] = 350.0f;
        tr->trBase[1] = 350.0f;
        tr->trBase[2] = 350.0f;
    }
    e.pose.angles[0] = -10.0f;
    e.pose.angles[1] = -10.0f;
    CG_CalcCurrentOriginAnglesError(0, &e);
    EXPECT_NEAR(e.currentState.apos.trBase[0], -10.0f, 1e-4f);
    EXPECT_NEAR(e.nextState.lerp.apos.trBase[0], -10.0f, 1e-4f);
    EXPECT_EQ(e.nextState.lerp.apos.trBase[1], 350.0f);
    EXPECT_NEAR(e.anglesError[0], 0.0f, 1e-4f);
    EXPECT_NEAR(e.anglesError[1], 0.0f, 1e-4f); // the same direction either way round

    const trajectory_t a{TR_STATIONARY, 0, 0, {0.0f, 10.0f, 0.0f}, {}};
    const trajectory_t b{TR_STATIONARY, 0, 0, {8.0f, 30.0f, 4.0f}, {}};
    float out[3];
    LerpFrame(&a, 0, &b, 50, 0.25f, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 15.0f);
    EXPECT_EQ(out[2], 1.0f);
}
} // namespace
