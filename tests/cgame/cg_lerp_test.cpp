// Placing client entities for the client time: the snapshot pair's interpolation, client-only moves with
// their notifies, carrying by movers, and the smoothing of abrupt placement changes.
#include "cg_fixture.h"

#include "cgame/cg_lerp.h"
#include "cgame/cg_snapshot.h"
#include "core/kx_glue.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The tests write trajectories straight into an entity's current and next state, set the client
// time, call one placement function and read the pose. SetUp points snap and nextSnap at two
// separate records, because Snapshots writes a server time through each of them.
class CgLerpTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
    }
    void Snapshots(int current, int next, int time)
    {
        cg().snap->serverTime = current;
        cg().nextSnap->serverTime = next;
        cg().time = time;
        // The fraction comes from the three times just set, so this call must follow them. A test
        // that changes cg().time alone keeps the old fraction.
        CG_SetFrameInterpolation(0);
    }
    centity_s& Ent(int number)
    {
        // The entity is the real array slot and just its number is written, so repeated calls in
        // one test return it with its earlier state.
        centity_s& cent = cg_entitiesArray[0][number];
        cent.nextState.number = number;
        return cent;
    }
    // The start goes into the current state and the end into the next one, along x alone. Both
    // trajectories are marked as interpolated.
    static void Interpolated(centity_s& cent, float from, float to)
    {
        cent.currentState.pos.trType = TR_INTERPOLATE;
        cent.currentState.pos.trBase[0] = from;
        cent.nextState.lerp.pos.trType = TR_INTERPOLATE;
        cent.nextState.lerp.pos.trBase[0] = to;
    }
    static std::vector<std::string> Notifies()
    {
        std::vector<std::string> out;
        // Names and arguments are parallel arrays, so one index gives a call and the text it was
        // made with.
        for (int i = 0; i < com_callTraceCount; ++i)
            if (std::string(com_callTrace[i]) == "CG_NotifyClientEntity")
                out.push_back(com_callTraceArgs[i]);
        return out;
    }
};

TEST_F(CgLerpTest, NetworkEntitiesFollowTheFrameFractionAndExtrapolatePastTheNextSnapshot)
{
    struct Case
    {
        // The fraction is (time - current) / (next - current), and x runs from 10 to 110. Time 150
        // between 100 and 200 gives 0.5 and 10 + 0.5 * 100 = 60; time 250 gives 1.5 and 160.
        int current, next, time;
        float fraction, x;
    } cases[] = {
        {100, 100, 150, 0.0f, 10.0f}, // one time for both: no division, the current state
        {100, 200, 150, 0.5f, 60.0f},
        {100, 200, 250, 1.5f, 160.0f}, // late next snapshot: no upper clamp
        {100, 200, 50, 0.0f, 10.0f},   // before the current one: clamped to it
    };
    for (const Case& c : cases)
    {
        Snapshots(c.current, c.next, c.time);
        EXPECT_FLOAT_EQ(cg().frameInterpolation, c.fraction) << c.time;
        centity_s& cent = Ent(5);
        Interpolated(cent, 10.0f, 110.0f);
        CG_CalcEntityLerpPositions(0, &cent);
        EXPECT_FLOAT_EQ(cent.pose.origin[0], c.x) << c.time;
    }
}

TEST_F(CgLerpTest, AnglesTakeTheShortWayAndAPlayerKeepsOnlyItsYaw)
{
    Snapshots(100, 200, 150);
    centity_s& cent = Ent(3);
    cent.nextState.eType = ET_PLAYER;
    cent.currentState.apos.trType = TR_INTERPOLATE;
    cent.currentState.apos.trBase[0] = 10.0f;
    cent.currentState.apos.trBase[1] = 350.0f;
    cent.nextState.lerp.apos.trType = TR_INTERPOLATE;
    cent.nextState.lerp.apos.trBase[0] = 20.0f;
    cent.nextState.lerp.apos.trBase[1] = 10.0f;
    cent.currentState.u.player.leanf = 0.2f;
    cent.nextState.lerp.u.player.leanf = 0.4f;
    CG_CalcEntityLerpPositions(0, &cent);
    EXPECT_FLOAT_EQ(cent.pose.angles[1], 360.0f); // 350 to 10 by the short way, halfway
    // The pitch is kept out of the pose and goes to the client info instead, as 15, halfway from
    // 10 to 20.
    EXPECT_EQ(cent.pose.angles[0], 0.0f);
    const clientInfo_t& ci = cg().bgs.clientinfo[0];
    EXPECT_FLOAT_EQ(ci.playerAngles[0], 15.0f);
    // The lean is interpolated by the same fraction: halfway from 0.2 to 0.4.
    EXPECT_FLOAT_EQ(ci.lerpLean, 0.3f);
}

TEST_F(CgLerpTest, AClientOnlyMoveAndRotationNotifyOnceEachWhenTheyEnd)
{
    fake_centity_s& fake = cg_fakeEntitiesArray[0][3];
    centity_s& cent = fake.cent;
    // Client-only entities are numbered after the networked ones, so slot 3 appears as 1027 in the
    // notifies.
    cent.nextState.number = CG_MAX_ENTITIES + 3;
    // Two bits are set, one move and one rotation are pending, and the flags must read 0 once both
    // have ended.
    fake.flags = 3;
    trajectory_t& pos = cent.nextState.lerp.pos;
    pos.trType = TR_LINEAR_STOP;
    pos.trTime = 0;
    pos.trDuration = 1000;
    pos.trDelta[0] = 100.0f;
    trajectory_t& apos = cent.nextState.lerp.apos;
    apos.trType = TR_LINEAR_STOP;
    apos.trTime = 0;
    apos.trDuration = 2000;
    apos.trDelta[1] = 45.0f;
    Snapshots(0, 0, 0);

    // The move ends at 1000 and the rotation at 2000. The times fall before, on and after the
    // first end and on both sides of the second, with later ones that would add a further entry if
    // a notify were repeated.
    for (int time : {500, 1000, 1001, 1500, 2001, 3000})
    {
        cg().time = time;
        CG_CalcEntityLerpPositions(0, &cent);
    }
    EXPECT_EQ(Notifies(), (std::vector<std::string>{"1027 movedone", "1027 rotatedone"}));
    EXPECT_FLOAT_EQ(cent.pose.origin[0], 100.0f);
    // 45 degrees a second for 2,000 ms gives 90, and the later sample at 3000 does not turn it
    // further.
    EXPECT_FLOAT_EQ(cent.pose.angles[1], 90.0f);
    EXPECT_EQ(fake.flags, 0u);
}

TEST_F(CgLerpTest, AMoverCarriesAPointByItsTranslationOnly)
{
    centity_s& mover = Ent(40);
    mover.nextState.eType = ET_SCRIPTMOVER;
    mover.currentState.pos.trType = TR_LINEAR;
    mover.currentState.pos.trDelta[0] = 100.0f; // 100 units a second along x
    mover.currentState.apos.trType = TR_LINEAR;
    mover.currentState.apos.trDelta[1] = 90.0f; // and turning

    const float in[3] = {50.0f, 0.0f, 0.0f};
    float out[3];
    // Filled with 7 so that an axis the function failed to write would show.
    float deltaAngles[3] = {7.0f, 7.0f, 7.0f};
    // From 1000 to 1500 is half a second: the mover travels 50 units, taking the point from 50 to
    // 100, and turns 45 degrees.
    CG_AdjustPositionForMover(0, in, 40, 1000, 1500, out, deltaAngles);
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f); // not swung about the mover's origin
    EXPECT_FLOAT_EQ(deltaAngles[1], 45.0f);
    EXPECT_FLOAT_EQ(deltaAngles[0], 0.0f);

    // None of these is a mover; entity 41 was never given a type. The point must come back
    // unchanged and the angles zero, although both arrays still hold the results of the carried
    // case.
    for (int number : {0, ENTITYNUM_WORLD, CG_ENTNUM_NONE, 41})
    {
        CG_AdjustPositionForMover(0, in, number, 1000, 1500, out, deltaAngles);
        EXPECT_EQ(std::memcmp(out, in, sizeof(out)), 0) << number;
        EXPECT_EQ(deltaAngles[1], 0.0f) << number;
    }
}

TEST_F(CgLerpTest, AnEntityStandingOnAMoverIsCarriedFromTheSnapshotTime)
{
    // Both snapshots share the time 1000 and the client is 500 ms beyond it, so a mover rising 10
    // units a second lifts its rider by 5.
    Snapshots(1000, 1000, 1500);
    centity_s& mover = Ent(40);
    mover.nextState.eType = ET_SCRIPTMOVER;
    mover.currentState.pos.trType = TR_LINEAR;
    mover.currentState.pos.trDelta[2] = 10.0f;
    centity_s& rider = Ent(7);
    // This link makes the mover the rider's carrier.
    rider.nextState.groundEntityNum = 40;
    rider.currentState.pos.trType = TR_STATIONARY;
    rider.nextState.lerp.pos.trType = TR_STATIONARY;
    CG_CalcEntityLerpPositions(0, &rider);
    EXPECT_FLOAT_EQ(rider.pose.origin[2], 5.0f);
    // An interpolated entity already moves with its carrier in the snapshots.
    Interpolated(rider, 0.0f, 0.0f);
    CG_CalcEntityLerpPositions(0, &rider);
    EXPECT_FLOAT_EQ(rider.pose.origin[2], 0.0f);
}

TEST_F(CgLerpTest, OriginErrorsOfTenUnitsApplyAtOnceAndSmallerOnesFadeAtFiveASecond)
{
    cg().frametime = 100; // 0.5 units a frame
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float error[3] = {10.0f, 0.0f, 0.0f};
    CG_ReduceOriginError(0, origin, error, 5.0f);
    EXPECT_FLOAT_EQ(origin[0], 10.0f);
    EXPECT_EQ(error[0], 0.0f);

    float shown[3] = {0.0f, 0.0f, 0.0f};
    // Just under the ten-unit limit, so the error fades. One frame takes 0.5 off, and the 9.4 that
    // remains is added to the origin.
    float fading[3] = {9.9f, 0.0f, 0.0f};
    CG_ReduceOriginError(0, shown, fading, 5.0f);
    EXPECT_NEAR(fading[0], 9.4f, 1e-5f);
    EXPECT_NEAR(shown[0], 9.4f, 1e-5f);
    int frames = 1;
    // The frame limit ends the loop even if the error never reaches zero.
    while (fading[0] != 0.0f && frames < 100)
    {
        // The remaining error is added to whatever origin is passed in, so the origin starts
        // afresh each frame; otherwise the errors would pile up in it.
        shown[0] = 0.0f;
        CG_ReduceOriginError(0, shown, fading, 5.0f);
        ++frames;
    }
    // Nineteen full steps take 9.5 and leave 0.4, less than a step, which the twentieth clears.
    EXPECT_EQ(frames, 20); // 9.9 units at 0.5 a frame; the last frame takes the rest
}

TEST_F(CgLerpTest, AngleErrorsRunDownLinearlyAndTheLastStepIsNotNormalised)
{
    cg().frametime = 50; // 18 degrees a frame at 360 a second
    float angles[3] = {350.0f, 10.0f, 5.0f};
    // The three errors are one larger than the step of 18 and two of exactly its size, one of each
    // sign. The larger one leaves 30 - 18 = 12 to be added; the others are applied whole and
    // cleared.
    float error[3] = {30.0f, 18.0f, -18.0f};
    CG_ReduceAnglesError(0, angles, error, 360.0f);
    EXPECT_FLOAT_EQ(error[0], 12.0f);
    EXPECT_NEAR(angles[0], 2.0f, 1e-3f); // 350 + 12, normalised
    EXPECT_EQ(error[1], 0.0f);
    EXPECT_FLOAT_EQ(angles[1], 28.0f);
    EXPECT_EQ(error[2], 0.0f);
    EXPECT_FLOAT_EQ(angles[2], -13.0f); // the step's size exactly: finished without normalising
}

TEST_F(CgLerpTest, TheErrorFlagSmoothsTheComputedPlacement)
{
    cg().frametime = 100;
    centity_s& cent = Ent(9);
    cent.pose.origin[0] = 100.0f;
    cent.originError[0] = 2.0f;
    CG_LerpOriginAnglesError(0, &cent); // the flag is clear
    EXPECT_EQ(cent.pose.origin[0], 100.0f);
    cent.originAnglesError = 1;
    CG_LerpOriginAnglesError(0, &cent);
    // At 100 ms a frame the error of 2 drops by 0.5, and the remaining 1.5 is added to the origin.
    EXPECT_FLOAT_EQ(cent.pose.origin[0], 101.5f);
    // The flag stays set while some error is left, so the next frame goes on with the smoothing.
    EXPECT_TRUE(cent.originAnglesError);
}

TEST_F(CgLerpTest, AnEntityLeavingPhysicsGoesOnFromItsLastPhysicsPose)
{
    Snapshots(100, 100, 100);
    centity_s& cent = Ent(12);
    Sys_SetupKXCallbacks(0, 0);
    // Physics is reset before its start here and again at the end, so no object passes from one
    // test to another.
    Phys_ResetForTest();
    Phys_Init();
    PhysPreset preset{};
    preset.mass = 1.0f;
    const float at[3] = {33.0f, 0.0f, 0.0f}, quat[4] = {0, 0, 0, 1}, still[3] = {};
    const float mins[3] = {-2, -2, -2}, maxs[3] = {2, 2, 2};
    // The id stored in the pose ties the entity to its physics object. The test needs a real one,
    // hence the assertion that follows.
    cent.pose.physObjId = Phys_ObjCreate(PHYS_WORLD_ENTITIES, at, quat, still, &preset,
                                         create_aabb_gjk_geom(mins, maxs, 1, 0, false), 12);
    ASSERT_NE(cent.pose.physObjId, 0);
    cent.pose.origin[0] = 33.0f;
    // Only the pose holds this yaw; neither trajectory does. Finding 45 in the current state's
    // angles afterwards shows that the pose was copied there.
    cent.pose.angles[1] = 45.0f;
    cent.currentState.pos.trType = TR_STATIONARY;
    cent.nextState.lerp.pos.trType = TR_STATIONARY;
    cent.nextState.lerp.pos.trBase[0] = 33.0f;
    CG_CalcEntityLerpPositions(0, &cent);
    // Leaving physics clears the id as well as freeing the object, so the pose does not keep the
    // number of an object that is gone.
    EXPECT_EQ(cent.pose.physObjId, 0);
    EXPECT_EQ(cent.currentState.pos.trBase[0], 33.0f);
    EXPECT_EQ(cent.currentState.apos.trBase[1], 45.0f);
    EXPECT_EQ(cent.pose.origin[0], 33.0f);
    EXPECT_EQ(cent.pose.angles[1], 45.0f);
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 0); // its object went
    Phys_ResetForTest();
}

TEST_F(CgLerpTest, PhysicsAndRagdollTrajectoriesHandTheEntityToTheirSimulation)
{
    Snapshots(100, 100, 100);
    centity_s& cent = Ent(13);
    cent.currentState.pos.trType = TR_PHYSICS;
    // The trajectory's base is 0, so a pose still at 12 shows that the trajectory did not place
    // the entity.
    cent.pose.origin[0] = 12.0f;
    CG_CalcEntityLerpPositions(0, &cent);
    // Without an animated object the physics makes no object and leaves the pose.
    EXPECT_EQ(cent.pose.physObjId, 0);
    EXPECT_EQ(cent.pose.origin[0], 12.0f);
    EXPECT_TRUE(Trace().empty());
    cent.currentState.pos.trType = TR_RAGDOLL_GRAVITY;
    CG_CalcEntityLerpPositions(0, &cent);
    // A ragdoll is asked for; with no ragdoll definition filled none starts, and the entity stays where
    // its interpolated trajectory puts it.
    EXPECT_TRUE(cent.pose.isRagdoll);
    EXPECT_EQ(cent.pose.ragdollHandle, 0);
    // The pose moved from 12 to the trajectory's base of 0, unlike in the physics case above.
    EXPECT_EQ(cent.pose.origin[0], 0.0f);
}
} // namespace
