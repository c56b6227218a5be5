// The actor body movement on a clip world: ground, walking, steps, walls, falls, bodies, footsteps and
// foliage.
#include "actor_body_fixture.h"

#include "bgame/bg_dvars.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The tests build a clip world of boxes, put an actor in it and drive its body through Move, which
// stores the wish delta and runs Actor_Physics once. Results are read back from the actor's
// Physics record, which lasts between calls, so a loop of Move calls plays successive frames.
// Where a test needs obstacles, it adds its boxes before BuildWorld. The footstep and foliage
// tests skip the move and call Actor_PostPhysics on the same record, setting velocity, ground and
// time by hand. One test feeds plain vectors to AIPhys_ClipVelocity and needs no world.
class ActorPhysicsTest : public ActorBodyTest
{
  protected:
    // One frame's move of the actor's body by the wish delta.
    static int Move(actor_s* actor, float dx, float dy, float dz = 0.0f)
    {
        // The wish delta is the distance wanted in this frame, not a speed: 5 units in a 50 ms
        // frame come out as a velocity of 100.
        actor->Physics.vWishDelta[0] = dx;
        actor->Physics.vWishDelta[1] = dy;
        actor->Physics.vWishDelta[2] = dz;
        return Actor_Physics(&actor->Physics);
    }
};

TEST_F(ActorPhysicsTest, StandingStillOnTheWorldTracesNothing)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    // Stale values tell the outputs that are cleared from those that are kept. The floor is flat,
    // so a ground trace would have written a slope of 1 over the 0.5.
    a->Physics.vVelocity[0] = 50.0f;
    a->Physics.bHasGroundPlane = 1;
    a->Physics.groundplaneSlope = 0.5f;
    a->Physics.iHitEntnum = 7;
    a->Physics.iNumTouch = 3;
    EXPECT_EQ(Move(a, 0, 0), 1);
    EXPECT_EQ(a->Physics.vVelocity[0], 0.0f);
    EXPECT_EQ(a->Physics.bHasGroundPlane, 1); // last frame's outputs stay
    EXPECT_EQ(a->Physics.groundplaneSlope, 0.5f);
    EXPECT_EQ(a->Physics.iHitEntnum, ENTITYNUM_NONE);
    EXPECT_EQ(a->Physics.iNumTouch, 0);
}

TEST_F(ActorPhysicsTest, WalksOnFlatGround)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    EXPECT_EQ(Move(a, 5, 0), 1);
    EXPECT_NEAR(a->Physics.vOrigin[0], 5.0f, 0.01f);
    EXPECT_NEAR(a->Physics.vOrigin[2], kRest, 0.01f);
    EXPECT_NEAR(a->Physics.vVelocity[0], 100.0f, 0.01f); // 5 units in 50 ms
    EXPECT_EQ(a->Physics.groundEntNum, ENTITYNUM_WORLD);
    EXPECT_EQ(a->Physics.bHasGroundPlane, 1);
    EXPECT_NEAR(a->Physics.groundplaneSlope, 1.0f, 1e-5f);
    EXPECT_EQ(a->Physics.iHitEntnum, ENTITYNUM_NONE);
    EXPECT_EQ(a->Physics.iSurfaceType, 13); // the floor's material
}

TEST_F(ActorPhysicsTest, ClimbsStepsUpToItsStepHeight)
{
    struct Case
    {
        float rise;
        bool prone;
        bool climbs;
    } cases[] = {
        {9.0f, false, true},  {9.0f, true, true},    {14.0f, false, true},
        {14.0f, true, false}, {20.0f, false, false},
    };
    // Three lanes side by side along y, one for each height, all with their front face at x = 20.
    // The 100 unit gaps between them keep an actor in the middle of a lane clear of the other
    // boxes.
    AddBox(20, -100, 0, 200, 100, 9);
    AddBox(20, 200, 0, 200, 400, 14);
    AddBox(20, 500, 0, 200, 700, 20);
    BuildWorld();
    for (const Case& c : cases)
    {
        // Picks the middle of the lane with this rise: 9 gives y = 0, 14 gives 300 and 20 gives
        // 600.
        const float y = c.rise == 9.0f ? 0.0f : c.rise == 14.0f ? 300.0f : 600.0f;
        actor_s* a = SpawnActor(0, y, 0);
        a->Physics.prone = c.prone;
        // The body reaches 15 units ahead of its origin, so it meets the step at x = 5, within the
        // first move of 8. The other two frames show that a climber goes on and that a blocked
        // actor stays blocked.
        for (int frame = 0; frame < 3; ++frame)
            Move(a, 8, 0);
        if (c.climbs)
        {
            EXPECT_NEAR(a->Physics.vOrigin[2], c.rise + kRest, 0.05f) << c.rise << " prone " << c.prone;
            EXPECT_GT(a->Physics.vOrigin[0], 10.0f);
        }
        else
        {
            EXPECT_NEAR(a->Physics.vOrigin[2], kRest, 0.05f) << c.rise << " prone " << c.prone;
            EXPECT_LT(a->Physics.vOrigin[0], 5.1f);
            // A move starts by clearing the hit entity, so this block comes from the third frame,
            // not from an earlier one.
            EXPECT_EQ(a->Physics.iHitEntnum, ENTITYNUM_WORLD);
            EXPECT_NEAR(a->Physics.vHitNormal[0], -1.0f, 1e-4f);
        }
        // The lanes with rises 9 and 14 are used twice. A body left linked there would stand in
        // the way of the next case's actor.
        SV_UnlinkEntity(a->ent);
    }
}

TEST_F(ActorPhysicsTest, SlidesAlongAWallAndRecordsTheBlock)
{
    AddBox(20, -500, 0, 60, 500, 200);
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    // The wall face is at x = 20 and the body's half width is 15, so x ends at 5 while the y part
    // of the wish is kept.
    EXPECT_EQ(Move(a, 10, 10), 1);
    EXPECT_NEAR(a->Physics.vOrigin[0], 5.0f, 0.2f); // stopped at the wall
    EXPECT_GT(a->Physics.vOrigin[1], 9.0f);         // went on along it
    EXPECT_EQ(a->Physics.iHitEntnum, ENTITYNUM_WORLD);
    EXPECT_NEAR(a->Physics.vHitNormal[0], -1.0f, 1e-4f);
    EXPECT_EQ(a->Physics.bStuck, 0);
    EXPECT_EQ(a->Physics.bDeflected, 1);
    EXPECT_EQ(a->Physics.iNumTouch, 0); // the world is never listed
}

TEST_F(ActorPhysicsTest, FallsUnderGravityInTheAir)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 100);
    // With a zero wish, an actor standing on the world is left where it is, as in the first test.
    // It must be off the ground for gravity to act.
    a->Physics.groundEntNum = ENTITYNUM_NONE;
    EXPECT_EQ(Move(a, 0, 0), 1);
    EXPECT_EQ(a->Physics.groundEntNum, ENTITYNUM_NONE);
    EXPECT_NEAR(a->Physics.vVelocity[2], -40.0f, 1e-3f);              // 800 * 0.05
    // The speed goes from 0 to -40 within the frame, so the mean is -20, and 20 * 0.05 gives a
    // drop of 1 unit.
    EXPECT_NEAR(a->Physics.vOrigin[2], 100.0f + kRest - 1.0f, 1e-3f); // at the frame's mean speed
    EXPECT_EQ(a->Physics.bHasGroundPlane, 0);
    // A fall of 100 units at 800 takes half a second, about 10 frames. The rest of the 40 check
    // that the landed actor stays put.
    for (int frame = 0; frame < 40; ++frame)
        Move(a, 0, 0);
    EXPECT_NEAR(a->Physics.vOrigin[2], kRest, 0.05f);
    EXPECT_EQ(a->Physics.groundEntNum, ENTITYNUM_WORLD);
}

TEST_F(ActorPhysicsTest, NoClipAndNoGravityMoves)
{
    AddBox(20, -500, 0, 60, 500, 200);
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    a->Physics.ePhysicsType = AIPHYS_NOCLIP;
    EXPECT_EQ(Move(a, 40, 0, 30), 1);
    // The wall spans x 20 to 60, so the actor ends inside it. The delta is simply added to the
    // origin, which is why the comparison can be exact.
    EXPECT_EQ(a->Physics.vOrigin[0], 40.0f); // through the wall
    EXPECT_EQ(a->Physics.vOrigin[2], 30.0f + kRest);

    // At x = 2 the body's front is at 17, short of the wall, so this move tests the missing
    // gravity alone. The rise of 3 units in 50 ms gives the velocity of 60.
    actor_s* b = SpawnActor(0, 100, 50);
    b->Physics.ePhysicsType = AIPHYS_NOGRAVITY;
    EXPECT_EQ(Move(b, 2, 0, 3), 1);
    EXPECT_NEAR(b->Physics.vOrigin[0], 2.0f, 1e-4f);
    EXPECT_NEAR(b->Physics.vOrigin[2], 53.0f + kRest, 1e-4f); // no fall
    EXPECT_NEAR(b->Physics.vVelocity[2], 60.0f, 1e-3f);
}

TEST_F(ActorPhysicsTest, GroundInsideAnotherBodyTouchesItAndIgnoresBodies)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    actor_s* b = SpawnActor(10, 0, 0); // overlaps a
    EXPECT_EQ(Move(a, 5, 0), 1);
    ASSERT_GE(a->Physics.iNumTouch, 1);
    EXPECT_EQ(a->Physics.iTouchEnts[0], b->ent->s.number);
    EXPECT_NEAR(a->Physics.vOrigin[0], 5.0f, 0.01f); // moved on through the body
    // g_apl still holds the state of the move just made. With this bit gone from the trace mask, b
    // no longer stops the actor.
    EXPECT_EQ(g_apl.iTraceMask & 0x2000000, 0);
}

TEST_F(ActorPhysicsTest, WalkingIntoABodyIsBlockedByIt)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    actor_s* b = SpawnActor(40, 0, 0);
    EXPECT_EQ(Move(a, 20, 0), 1);
    // Both bodies are 15 units from centre to side: b's near side is at 25, so a stops with its
    // origin at 10.
    EXPECT_NEAR(a->Physics.vOrigin[0], 10.0f, 0.2f);
    EXPECT_EQ(a->Physics.iHitEntnum, b->ent->s.number);
    // Unlike the world, a body that blocks the move is listed as touched, and just once.
    ASSERT_EQ(a->Physics.iNumTouch, 1);
    EXPECT_EQ(a->Physics.iTouchEnts[0], b->ent->s.number);
}

TEST_F(ActorPhysicsTest, StartingInSolidOnSolidGroundFails)
{
    AddBox(-100, -100, 0, 100, 100, 200);
    BuildWorld();
    // The box encloses the whole body, so there is no free place to move from and the move reports
    // 0.
    actor_s* a = SpawnActor(0, 0, 10);
    EXPECT_EQ(Move(a, 5, 0), 0);
}

TEST_F(ActorPhysicsTest, ClipVelocityKeepsDirectionOnWalkableGround)
{
    // A unit normal of a slope that rises along +y by 0.6 / 0.8 = 0.75 for each unit.
    const float slope[3] = {0.0f, -0.6f, 0.8f};
    const float in[3] = {100.0f, 0.0f, 0.0f};
    float out[3];
    AIPhys_ClipVelocity(in, slope, true, out, 1.001f);
    // Even straight across the slope the horizontal speed is scaled by the normal's z: 100 * 0.8.
    // Uphill, the same 80 gets a height of 80 * 0.75 = 60, so the total speed is still 100.
    EXPECT_FLOAT_EQ(out[0], 80.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    const float up[3] = {0.0f, 100.0f, 0.0f};
    AIPhys_ClipVelocity(up, slope, true, out, 1.001f); // uphill: the height follows the slope
    EXPECT_FLOAT_EQ(out[1], 80.0f);
    EXPECT_FLOAT_EQ(out[2], 60.0f);
    const float wall[3] = {-1.0f, 0.0f, 0.0f};
    AIPhys_ClipVelocity(in, wall, false, out, 1.001f);
    // The speed into the wall is 100, and the overbounce takes away 100 * 1.001, leaving -0.1.
    EXPECT_NEAR(out[0], -0.1f, 1e-4f); // pushed just off the plane
}

TEST_F(ActorPhysicsTest, FootstepsEveryHalfSecondOnTheGround)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    a->Physics.ePhysicsType = AIPHYS_NORMAL_ABSOLUTE;
    // The 50 ms frame makes this 1250. That is more than two steps' worth, yet one event is sent
    // and the timer keeps the remainder of 500, which is 250.
    a->Physics.iFootstepTimer = 1200;
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(CallCount("Actor_BroadcastPointEvent"), 1);
    EXPECT_EQ(a->Physics.iFootstepTimer, 250);
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(CallCount("Actor_BroadcastPointEvent"), 1);
    EXPECT_EQ(a->Physics.iFootstepTimer, 300);

    struct Case
    {
        uint16_t ground;
        aiphys_t type;
        int alive;
    } quiet[] = {
        {ENTITYNUM_NONE, AIPHYS_NORMAL_ABSOLUTE, 1},
        {ENTITYNUM_WORLD, AIPHYS_NOCLIP, 1},
        {ENTITYNUM_WORLD, AIPHYS_NOGRAVITY, 1},
    };
    for (const Case& c : quiet)
    {
        a->Physics.groundEntNum = c.ground;
        a->Physics.ePhysicsType = c.type;
        // One more frame would pass 500 and make a step with 49 left over, so a 0 shows that the
        // timer was reset instead.
        a->Physics.iFootstepTimer = 499;
        Actor_PostPhysics(&a->Physics);
        EXPECT_EQ(a->Physics.iFootstepTimer, 0);
    }
    a->Physics.groundEntNum = ENTITYNUM_WORLD;
    a->Physics.ePhysicsType = AIPHYS_ZONLY_PHYSICS_RELATIVE;
    a->Physics.bIsAlive = 0;
    a->Physics.iFootstepTimer = 499;
    Actor_PostPhysics(&a->Physics); // the dead make no steps; the timer is left alone
    EXPECT_EQ(a->Physics.iFootstepTimer, 499);
    EXPECT_EQ(CallCount("Actor_BroadcastPointEvent"), 1);
}

TEST_F(ActorPhysicsTest, FoliageSoundsBySpeedAndInterval)
{
    AddBox(-200, -200, 0, 200, 200, 40, CONTENTS_FOLIAGE);
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    gentity_s* ent = a->ent;
    // Events are counted from here, so those sent during the spawn don't matter.
    const int before = ent->s.eventSequence;
    level.time = 10000;
    a->Physics.vVelocity[0] = 30.0f; // below the 40 minimum
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(ent->s.eventSequence, before);

    a->Physics.vVelocity[0] = 180.0f; // fast: every 500 ms
    Actor_PostPhysics(&a->Physics);
    ASSERT_EQ(ent->s.eventSequence, before + 1);
    // The events sit in a ring of four, so the sequence number is masked to find the slot.
    EXPECT_EQ(ent->s.events[before & 3], EV_FOLIAGE_SOUND);
    EXPECT_EQ(a->Physics.foliageSoundTime, 10000);
    // Exactly 500 ms is not enough; the interval has to be exceeded, as it is at 10501.
    level.time = 10500;
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(ent->s.eventSequence, before + 1);
    level.time = 10501;
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(ent->s.eventSequence, before + 2);

    // Slow for longer than the reset interval: the next sound comes at once.
    a->Physics.vVelocity[0] = 10.0f;
    level.time = 11100;
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(a->Physics.foliageSoundTime, 0);
    // Just above the minimum speed. Only 665 ms have passed since the last sound, but the cleared
    // time makes the gap count from 0.
    a->Physics.vVelocity[0] = 41.0f;
    level.time = 11166;
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(ent->s.eventSequence, before + 3);
}

TEST_F(ActorPhysicsTest, FoliageWithAnEmptySpeedRangeCountsAsFast)
{
    AddBox(-200, -200, 0, 200, 200, 40, CONTENTS_FOLIAGE);
    BuildWorld();
    // The maximum now equals the minimum of 40, so the speed range is empty and can't be divided
    // by to place a speed within it.
    Dvar_SetFloatByName("bg_foliagesnd_maxspeed", 40.0f);
    actor_s* a = SpawnActor(0, 0, 0);
    a->Physics.vVelocity[0] = 40.0f;
    a->Physics.foliageSoundTime = 9600;
    level.time = 10000;
    Actor_PostPhysics(&a->Physics); // 400 ms since the last: not yet at the fast interval
    EXPECT_EQ(a->Physics.foliageSoundTime, 9600);
    // 501 ms after 9600, just past the fast interval of 500.
    level.time = 10101;
    Actor_PostPhysics(&a->Physics);
    EXPECT_EQ(a->Physics.foliageSoundTime, 10101);
}

TEST_F(ActorPhysicsTest, ZeroFrameTimeMovesNothing)
{
    BuildWorld();
    actor_s* a = SpawnActor(0, 0, 0);
    // Velocity is distance over frame time, so a zero time must not reach the division and leave
    // infinities or NaN in the origin.
    a->Physics.iMsec = 0;
    EXPECT_EQ(Move(a, 5, 0), 1);
    EXPECT_TRUE(std::isfinite(a->Physics.vOrigin[0]));
    EXPECT_EQ(a->Physics.vOrigin[0], 0.0f);
    EXPECT_EQ(a->Physics.vVelocity[0], 0.0f);
}
} // namespace
