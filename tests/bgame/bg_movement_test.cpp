// The player's movement through the movement level: traces and their cache, friction, acceleration
// and sprint, slides and steps, ground and landings, the modes, jumps, ladders and the melee charge.
#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "core/dvar.h"
#include "tests/bgame/pm_world.h"
#include "tools/pm_analytic_world.h"

#include <cmath>
#include <memory>

namespace
{
// Checks player movement in two ways: whole commands played through the fixture with Spawn and
// Run, and single movement functions called on a hand-filled slice from this helper. Both work on
// the fixture's pm_, ps_ and map_. The slice starts out zeroed, so a test that skips
// PM_GroundTrace has to set walking or the ground surface itself. The installed map, the trace
// hooks and the weapon table are global, and a test that swaps one puts it back. frametime and
// msec describe the same span: 0.05 gives 50.
pml_t SliceOf(float frametime)
{
    pml_t pml{};
    pml.frametime = frametime;
    pml.msec = static_cast<int>(frametime * 1000.0f);
    return pml;
}

// ---- traces ----------------------------------------------------------------------------------------

TEST_F(PmWorldTest, TracesInsideTheCachedBoxReuseItAndOnesTouchingItsFaceRebuild)
{
    Spawn(0, -150, 0);
    trace_t trace;
    const float a[3] = {0, -150, 10};
    const float b[3] = {20, -150, 10};
    // The counter is global and may hold rebuilds from before, so it is cleared directly before
    // the traces that are counted.
    pm_proximityRebuilds = 0;
    PM_trace(pm_.get(), &trace, a, pm_->mins, pm_->maxs, b, 0, pm_->tracemask);
    EXPECT_EQ(pm_proximityRebuilds, 1);
    // The way back covers the same space as the way there, so the cached box still contains it and
    // the count must stay at 1.
    PM_trace(pm_.get(), &trace, b, pm_->mins, pm_->maxs, a, 0, pm_->tracemask);
    EXPECT_EQ(pm_proximityRebuilds, 1);
    // The cached box reaches 70 beyond the first query box: a query box ending on that face rebuilds.
    float edge = pm_->proximity_data.m_mx[0];
    // The player's box reaches 15 units to each side and the query box one unit further, so a
    // start 16 units short of the edge puts the query's side exactly on the cached face.
    const float c[3] = {edge - 15.0f - 1.0f, -150, 10};
    PM_trace(pm_.get(), &trace, c, pm_->mins, pm_->maxs, c, 0, pm_->tracemask);
    EXPECT_EQ(pm_proximityRebuilds, 2);
}

TEST_F(PmWorldTest, AnOverflowingCacheFallsBackToTheWholeWorld)
{
    CMB_Description d = CMB_MovementDescription();
    // 25 columns and 10 rows of small boxes, 6 units apart, crowd into one corner. The trace below
    // runs among them, so its cache would have to list more primitives than it can hold.
    for (int i = 0; i < 250; ++i)
    {
        float mins[3] = {-900.0f + 6.0f * static_cast<float>(i % 25),
                         -900.0f + 6.0f * static_cast<float>(i / 25), 200.0f};
        float maxs[3] = {mins[0] + 2.0f, mins[1] + 2.0f, 202.0f};
        CMB_AddBox(&d, mins, maxs);
    }
    d.leafBrushLimit = 300;
    auto map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    Spawn(-860, -880, 150);
    trace_t trace;
    const float start[3] = {-860, -880, 150};
    const float end[3] = {-860, -880, 170};
    PM_trace(pm_.get(), &trace, start, pm_->mins, pm_->maxs, end, 0, pm_->tracemask);
    // On overflow the list is emptied rather than cut short. A partly filled list would let the
    // player pass through whatever did not fit.
    EXPECT_EQ(pm_->proximity_data.nprims, 0);
    EXPECT_LT(trace.fraction, 1.0f); // the whole world still answers: the boxes above are hit
    // The local map is freed when the test returns, so the fixture's own map has to be the
    // installed one again by then.
    CMB_Install(map_.get());
}

// The cache lists primitives of the clip map that built it: after a map change, whose shutdown frees the
// old map, the first trace rebuilds it from the new map even where the query box still fits.
TEST_F(PmWorldTest, AMapChangeRebuildsTheProximityCacheBeforeTheNextMove)
{
    Spawn(-800, 600, 0);
    Run(4);
    // Without a filled cache at this point the rest would prove nothing, as there would be no
    // stale list to reuse.
    ASSERT_GT(pm_->proximity_data.nprims, 0);
    ASSERT_EQ(ps_->groundEntityNum, ENTITYNUM_WORLD);
    // The old map is shut down while its memory still exists, and only then released by the reset.
    CM_Shutdown();
    map_.reset();
    // The same level with a wall 30 units ahead, inside the margin of the box cached before.
    CMB_Description d = CMB_MovementDescription();
    const float wallMins[3] = {-755, 500, 0};
    const float wallMaxs[3] = {-740, 700, 100};
    CMB_AddBox(&d, wallMins, wallMaxs);
    // The new map replaces the fixture's own, so it lives as long as the fixture does and does not
    // have to be swapped back.
    map_ = CMB_Build(d);
    CMB_Install(map_.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    // The player has 30 free units before his box meets the wall, and a second of running covers
    // far more. With the old list he would go straight through and end well beyond -770.
    Run(20, 127);
    EXPECT_NEAR(ps_->origin[0], -770.0f, 0.2f); // stopped by the wall, the box's half width short of it
    EXPECT_EQ(ps_->origin[1], 600.0f);
}

int g_hookCalls;
int g_hookMasks[4];

// The first trace starts inside another player's body.
void InsideABody(trace_t* results, const float*, const float*, const float*, const float*, int,
                 int contentMask, const col_prim_t*, int)
{
    // Masking with 3 keeps the index within the four slots however often the hook is called, while
    // the counter itself goes on counting.
    g_hookMasks[g_hookCalls++ & 3] = contentMask;
    *results = trace_t{};
    // A zeroed trace would say the move was blocked at once, so the free way has to be stated.
    results->fraction = 1.0f;
    // The body is reported only to a trace that asks for bodies. A second trace with a mask that
    // leaves them out therefore finds free space, which is the retry the test below expects.
    if (contentMask & CONTENTS_BODY)
    {
        results->startsolid = true;
        results->contents = CONTENTS_BODY;
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = 5;
    }
}

// The first trace starts solid in entity 5. The function notes the touch, takes the body bits out
// of the mask and traces again, and the second, free result is what the caller gets.
TEST_F(PmWorldTest, AStartInsideABodyTouchesItAndPassesBodiesFromThenOn)
{
    Spawn(0, 0, 50);
    g_hookCalls = 0;
    pm_traceHook = InsideABody;
    trace_t trace;
    PM_playerTrace(pm_.get(), &trace, ps_->origin, pm_->mins, pm_->maxs, ps_->origin, 0, pm_->tracemask);
    // Taken out before the expectations, so that a failed ASSERT cannot leave the hook in place
    // for later tests.
    pm_traceHook = nullptr;
    EXPECT_EQ(g_hookCalls, 2);
    EXPECT_EQ(g_hookMasks[1], MASK_PLAYERSOLID_CLIENT & ~CONTENTS_BODY_BITS);
    EXPECT_FALSE(trace.startsolid);
    // The reduced mask is stored in pm_, not only used for the retry, so later traces of the same
    // move pass through bodies too.
    EXPECT_EQ(pm_->tracemask, MASK_PLAYERSOLID_CLIENT & ~CONTENTS_BODY_BITS);
    ASSERT_EQ(pm_->numtouch, 1);
    EXPECT_EQ(pm_->touchents[0], 5);
}

TEST_F(PmWorldTest, TouchedEntitiesSkipTheWorldRepeatsAndAFullList)
{
    Spawn(0, 0, 0);
    PM_AddTouchEnt(pm_.get(), ENTITYNUM_WORLD);
    PM_AddTouchEnt(pm_.get(), 7);
    PM_AddTouchEnt(pm_.get(), 7);
    EXPECT_EQ(pm_->numtouch, 1);
    for (int i = 100; i < 140; ++i)
        PM_AddTouchEnt(pm_.get(), i);
    EXPECT_EQ(pm_->numtouch, MAXTOUCH);
    // Entity 7 has slot 0 and 100 has slot 1, so slot n holds 99 + n. The last slot holding 130
    // shows that the 32 slots filled in order and that later entities were dropped without
    // overwriting anything.
    EXPECT_EQ(pm_->touchents[MAXTOUCH - 1], 130);
}

TEST_F(PmWorldTest, TheCrouchClearanceOfAProneBodyLeavesTheCrouchHeight)
{
    Spawn(0, -150, 0);
    ps_->pm_flags = PMF_PRONE;
    EXPECT_TRUE(PM_CanCrouch(ps_.get(), pm_.get()));
    EXPECT_EQ(pm_->maxs[2], 50.0f);
    ps_->origin[0] = -264.0f; // inside the ladder wall
    ps_->origin[1] = 0.0f;
    // A different height is put in first, to show that the refused check writes the crouch height
    // of 50 as well, and not only the one that succeeds.
    pm_->maxs[2] = 30.0f;
    EXPECT_FALSE(PM_CanCrouch(ps_.get(), pm_.get()));
    EXPECT_EQ(pm_->maxs[2], 50.0f);
    EXPECT_FALSE(PM_CanStand(ps_.get(), pm_.get()));
    // The origin is still inside the wall. Without the prone flag the answer is yes regardless, so
    // the clearance is tested only for a body that has to get up.
    ps_->pm_flags = 0;
    EXPECT_TRUE(PM_CanStand(ps_.get(), pm_.get()));
}

TEST_F(PmWorldTest, ABuriedPlayerIsPushedOutOfNearbyTriangles)
{
    CMB_Description d;
    CMB_Mesh wall; // a wall of two triangles in the plane x = 0, facing +x
    // Four corners are shared by two triangles. The order of the indices decides which side is the
    // front, and the push goes towards the front, so reversing it would send the player to -x.
    wall.verts = {0, -100, 0, 0, 100, 0, 0, 100, 100, 0, -100, 100};
    wall.tris = {0, 2, 1, 0, 3, 2};
    wall.material = 0;
    d.meshes.push_back(wall);
    auto map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    Spawn(5, 0, 20);
    trace_t trace;
    // A trace from the spot to itself moves nothing, but it fills the proximity cache, from which
    // the push takes its triangles.
    PM_trace(pm_.get(), &trace, ps_->origin, pm_->mins, pm_->maxs, ps_->origin, 0, pm_->tracemask);
    ASSERT_GT(pm_->proximity_data.nprims, 0);
    // From x = 5 the sphere of radius 15 overlaps the wall by 10. The push uses a radius of 15.001
    // and leaves another 0.001 of room, which gives 15.002.
    resolve_collisions(*pm_);
    EXPECT_NEAR(ps_->origin[0], 15.002f, 0.001f); // the lowest sphere ends its radius + 0.001 clear
    EXPECT_EQ(ps_->origin[1], 0.0f);
    EXPECT_NEAR(ps_->origin[2], 20.0f, 0.001f);
    CMB_Install(map_.get());
}

// A wall of two triangles in the plane x = at, facing +x, from z0 to z1.
CMB_Mesh WallFacingPlusX(float at, float z0, float z1)
{
    CMB_Mesh wall;
    wall.verts = {at, -100, z0, at, 100, z0, at, 100, z1, at, -100, z1};
    wall.tris = {0, 2, 1, 0, 3, 2};
    wall.material = 0;
    return wall;
}

// A player standing 10 units behind a wall is pushed out through its front, 25 units; a second wall
// whose front the middle sphere then sits in adds 15 more. A push that long is undone where the line
// from the old place to the new one, raised by a third and then by two thirds of the box's height,
// crosses a triangle: the player is left at his old place raised by that much.
TEST_F(PmWorldTest, APushThroughAWallIsUndoneRaisedByAThirdOrTwoThirdsOfTheHeight)
{
    // A third of the height of 70 is 23.31 units, and two thirds are 46.62. The wall heights in
    // the cases are chosen around these two lines.
    const float offs = 0.333f * 70.0f;
    struct Case
    {
        float lowTop;     // top of the wall the player stands behind
        float highBottom; // the second wall, 0 for none
        float highTop;
        float moved; // how far the three spheres pushed him
        float x, z;  // where he ends
    };
    // In the first case 23.31 meets the wall up to 30 and 46.62 clears it. In the second the wall
    // up to 100 stops both. In the third 46.62 clears the first wall but meets the second, which
    // spans 31 to 100. In the last 23.31 passes between the tops at 20 and the bottom at 31, and
    // 46.62 passes just over 46.
    const Case cases[] = {
        {30, 0, 0, 25.002f, -10.0f, offs},             // the raised line crosses the wall once
        {100, 0, 0, 25.002f, -10.0f, 2.0f * offs},     // and again higher up
        {30, 31, 100, 40.002f, -10.0f, 2.0f * offs},   // 40 units: the higher line crosses the second
        {20, 31, 46, 40.002f, -10.0f + 40.002f, 0.0f}, // both raised lines pass the walls: kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.lowTop) + " " + std::to_string(c.highTop));
        CMB_Description d;
        d.meshes.push_back(WallFacingPlusX(0.0f, 0.0f, c.lowTop));
        if (c.highTop > 0.0f)
            d.meshes.push_back(WallFacingPlusX(15.0f, c.highBottom, c.highTop));
        auto map = CMB_Build(d);
        CMB_Install(map.get());
        CM_ValidateMap();
        Spawn(-10, 0, 0);
        trace_t trace;
        PM_trace(pm_.get(), &trace, ps_->origin, pm_->mins, pm_->maxs, ps_->origin, 0, pm_->tracemask);
        ASSERT_GT(pm_->proximity_data.nprims, 0);
        // The push is first measured alone and then taken back, so that resolve_collisions starts
        // from the same spot and does its own push and check.
        float pushed[3] = {ps_->origin[0], ps_->origin[1], ps_->origin[2]};
        push_in_world(*pm_, 15.001f);
        EXPECT_NEAR(ps_->origin[0] - pushed[0], c.moved, 0.002f);
        BG_Copy(pushed, ps_->origin);
        resolve_collisions(*pm_);
        EXPECT_NEAR(ps_->origin[0], c.x, 0.002f);
        EXPECT_EQ(ps_->origin[1], 0.0f);
        EXPECT_NEAR(ps_->origin[2], c.z, 0.002f);
    }
    // The map of the last case went out of scope with the loop, so the fixture's map is installed
    // again for what follows.
    CMB_Install(map_.get());
}

// ---- friction, acceleration and scales --------------------------------------------------------------

TEST_F(PmWorldTest, FrictionStopsSlowPlayersDeadAndSkipsSlickGround)
{
    Spawn(0, 0, 0);
    pml_t pml = SliceOf(0.05f);
    pml.walking = 1;
    // While walking only the speed along the ground counts. Had the 30 units upward counted,
    // friction would have left a part of them; instead the slow 0.9 stops the player and the
    // vertical speed is cleared as well.
    ps_->velocity[0] = 0.9f;
    ps_->velocity[2] = 30.0f;
    PM_Friction(ps_.get(), &pml);
    EXPECT_EQ(ps_->velocity[2], 0.0f);

    ps_->velocity[0] = 200.0f;
    ps_->velocity[2] = 0.0f;
    pml.groundTrace.surfaceFlags = SURF_SLICK;
    PM_Friction(ps_.get(), &pml);
    EXPECT_EQ(ps_->velocity[0], 200.0f);
    // Water brakes even on slick ground: 200 x 1 x 0.05 = 10 units, which leaves 190.
    ps_->waterlevel = 1;
    PM_Friction(ps_.get(), &pml);
    EXPECT_FLOAT_EQ(ps_->velocity[0], 200.0f * (1.0f - 0.05f));
    // Out of the water and off the slick surface, ground friction acts on the 190 left by the step
    // before. That is above the stop speed of 100, so the speed itself is the control value, and
    // 137.75 remains.
    ps_->waterlevel = 0;
    pml.groundTrace.surfaceFlags = 0;
    PM_Friction(ps_.get(), &pml); // control 190 x 5.5 x 0.05 = 52.25 units
    EXPECT_FLOAT_EQ(ps_->velocity[0], 190.0f - 52.25f);
}

TEST_F(PmWorldTest, AccelerationNeverRemovesSpeedAndUsesTheStopSpeedFloor)
{
    Spawn(0, 0, 0);
    pml_t pml = SliceOf(0.05f);
    const float dir[3] = {1, 0, 0};
    // The player is already 110 faster along the wished direction than the 190 asked for. The
    // missing speed is negative, and it must not be taken off.
    ps_->velocity[0] = 300.0f;
    PM_Accelerate(ps_.get(), &pml, dir, 190.0f, 9.0f);
    EXPECT_EQ(ps_->velocity[0], 300.0f);
    ps_->velocity[0] = 0.0f;
    // The wished 50 lies under the stop speed, so 100 is used in its place. With 50 the gain would
    // be only 22.5.
    PM_Accelerate(ps_.get(), &pml, dir, 50.0f, 9.0f); // 100 x 9 x 0.05 = 45 below what is missing
    EXPECT_FLOAT_EQ(ps_->velocity[0], 45.0f);
    PM_Accelerate(ps_.get(), &pml, dir, 50.0f, 9.0f); // capped at the 5 missing
    EXPECT_FLOAT_EQ(ps_->velocity[0], 50.0f);
}

TEST_F(PmWorldTest, WalkScalesFromDeflectionStanceAndWater)
{
    Spawn(0, 0, 0);
    usercmd_s cmd{};
    cmd.forwardmove = 127;
    // The scale turns a stick deflection into units per second, so multiplying it by 127 gives
    // back the wished speed.
    float straight = PM_CmdScale_Walk(pm_.get(), &cmd);
    cmd.rightmove = 127;
    float diagonal = PM_CmdScale_Walk(pm_.get(), &cmd);
    EXPECT_FLOAT_EQ(straight * 127.0f, 190.0f);
    EXPECT_FLOAT_EQ(diagonal * sqrtf(2.0f) * 127.0f, 190.0f); // same wished speed along the diagonal
    cmd.rightmove = 0;
    // Crouching and deep water slow the player together, down to 0.325 of his walking speed of
    // 190.
    ps_->viewHeightTarget = PM_VIEWHEIGHT_CROUCH;
    ps_->waterlevel = 2;
    EXPECT_FLOAT_EQ(PM_CmdScale_Walk(pm_.get(), &cmd) * 127.0f, 190.0f * 0.325f);
    ps_->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    ps_->waterlevel = 0;
    ps_->pm_flags = PMF_SPRINTING;
    EXPECT_FLOAT_EQ(PM_CmdScale_Walk(pm_.get(), &cmd) * 127.0f, 190.0f * 1.5f);
    EXPECT_FLOAT_EQ(PM_DamageScale_Walk(0), 1.0f);
    // The scale runs from the minimum back to 1 as the time runs out. 375 is half of the default
    // 750, so it lies halfway between 0.5 and 1.
    Dvar_SetFloatByName("player_dmgtimer_minScale", 0.5f);
    EXPECT_FLOAT_EQ(PM_DamageScale_Walk(375), 0.75f);
}

// ---- sprint ----------------------------------------------------------------------------------------

class SprintTest : public PmWorldTest
{
  protected:
    void SetUp() override
    {
        // The fixture's own setup has to run first, as Spawn and Run use what it creates. The two
        // commands without input then let the player settle on the ground and leave the sprint
        // button released before the first press.
        PmWorldTest::SetUp();
        Spawn(-800, -800, 0);
        Run(2);
    }
};

// 105 is the default of player_sprintForwardMinimum, and the deflection has to be greater than it:
// ten commands at 105 do nothing, while a single one at 106 starts the sprint.
TEST_F(SprintTest, AForwardDeflectionOf105NeverStartsASprint)
{
    Run(10, 105, 0, BUTTON_SPRINT);
    EXPECT_FALSE(ps_->pm_flags & PMF_SPRINTING);
    Run(1, 106, 0, BUTTON_SPRINT);
    EXPECT_TRUE(ps_->pm_flags & PMF_SPRINTING);
    EXPECT_EQ(ps_->sprintState.sprintStartMaxLength, 4000);
}

TEST_F(SprintTest, ASprintEndedByAJumpCosts1600MoreThanOneEndedByTheStick)
{
    Run(1, 127, 0, BUTTON_SPRINT);
    Run(10, 127, 0, BUTTON_SPRINT);
    // Both ways of ending have to start from the very same moment, so the player and the move are
    // copied here and put back before the second one.
    playerState_s saved = *ps_;
    pmove_t savedPm = *pm_;
    Run(1, 0, 0, BUTTON_SPRINT);
    int byStick = PM_GetSprintLeft(ps_.get(), ps_->commandTime + 100);
    *ps_ = saved;
    *pm_ = savedPm;
    pm_->ps = ps_.get();
    Run(1, 127, 0, BUTTON_SPRINT | BUTTON_JUMP);
    int byJump = PM_GetSprintLeft(ps_.get(), ps_->commandTime + 100);
    EXPECT_FALSE(ps_->pm_flags & PMF_SPRINTING);
    // Both readings are taken 100 ms after the same command time, so everything but the jump's own
    // cost cancels out.
    EXPECT_EQ(byStick - byJump, 1600);
    EXPECT_EQ(ps_->sprintState.sprintButtonUpRequired, 0); // the jump cleared it
}

TEST_F(SprintTest, ARunOutSprintRestartsAtOnceWithoutARechargePause)
{
    Dvar_SetFloatByName("player_sprintTime", 1.5f);
    Run(1, 127, 0, BUTTON_SPRINT);
    ASSERT_TRUE(ps_->pm_flags & PMF_SPRINTING);
    Run(40, 127, 0, BUTTON_SPRINT); // 2 seconds: the 1.5 s meter ran out
    EXPECT_EQ(ps_->sprintState.sprintDelay, 1);
    EXPECT_EQ(ps_->sprintState.sprintButtonUpRequired, 1);
    // One command without the sprint button, since the flag checked above blocks a new sprint
    // until the button was released.
    Run(1, 127);
    // The default recharge pause is 0, so the meter fills from the start of this rest.
    Run(30, 0, 0, 0); // 1.5 s of recharge
    Run(1, 127, 0, BUTTON_SPRINT);
    EXPECT_TRUE(ps_->pm_flags & PMF_SPRINTING);
}

// ---- slides and steps ------------------------------------------------------------------------------

TEST_F(PmWorldTest, RunningIntoAWallHeadOnStopsAndAtAnAngleSlides)
{
    Spawn(-200, 0, 0, 180.0f); // the ladder wall's face is at x = -256
    Run(20, 127);
    // The box stops with its side on the wall, so the origin rests 15 units, half its width, in
    // front of it.
    EXPECT_NEAR(ps_->origin[0], -256.0f + 15.0f, 0.2f);
    EXPECT_EQ(ps_->velocity[0], 0.0f);
    Spawn(-230, -30, 0, 135.0f); // 45 degrees into the wall: slides along +y
    Run(10, 127);
    EXPECT_NEAR(ps_->origin[0], -241.0f, 0.2f);
    // Only the part of the motion into the wall may be lost. From y = -30 the player has to keep
    // going sideways past 0.
    EXPECT_GT(ps_->origin[1], 0.0f);
}

TEST_F(PmWorldTest, RunningIntoACornerStopsThePlayer)
{
    // The level's south-west corner, walls at x = -1024 and y = -1024, run into diagonally.
    Spawn(-990, -990, 0, 225.0f);
    // Sliding along either wall leads into the other one, so no direction is left and the move has
    // to end at rest instead of jittering between the two.
    Run(20, 127);
    EXPECT_NEAR(ps_->origin[0], -1024.0f + 15.0f, 0.2f);
    EXPECT_NEAR(ps_->origin[1], -1024.0f + 15.0f, 0.2f);
    EXPECT_LE(fabsf(ps_->velocity[0]), 1.0f); // at most the clip's push off the walls
    EXPECT_LE(fabsf(ps_->velocity[1]), 1.0f);
}

// The step limit is 18 units: the 16-unit step lies below it and is walked over, while the 24-unit
// block lies above it and stops the player like a wall.
TEST_F(PmWorldTest, AStepOf16IsClimbedAndOf24Blocks)
{
    Spawn(60, 0, 0);
    Run(40, 127);
    EXPECT_GT(ps_->origin[0], 207.0f);
    EXPECT_NEAR(ps_->origin[2], 0.0f, 0.3f); // and down again on the far side
    Spawn(250, 0, 0);
    Run(20, 127);
    EXPECT_NEAR(ps_->origin[0], 320.0f - 15.0f, 0.2f);
}

TEST_F(PmWorldTest, ClimbingA16UnitStepKeepsTheStepShareOfTheSpeed)
{
    Spawn(110, 0, 0);
    ps_->velocity[0] = 100.0f;
    pml_t pml = SliceOf(0.05f);
    // The step move depends on the ground found here, so the trace has to come first. If it did
    // not report walking, the result below would mean nothing.
    PM_GroundTrace(pm_.get(), &pml);
    ASSERT_TRUE(pml.walking);
    PM_StepSlideMove(pm_.get(), &pml, 0);
    EXPECT_NEAR(ps_->origin[2], 16.0f, 0.2f);
    float rise = ps_->origin[2]; // 16, and the trace's clip epsilon
    // The higher the step, the more speed it costs. For 16 of 18 units the share is 0.2 + 0.8 x (1
    // - 16/18), about 0.29, so some 29 of the 100 remain.
    EXPECT_NEAR(ps_->velocity[0], 100.0f * (0.19999999f + 0.8f * (1.0f - rise / 18.0f)), 0.01f);
    EXPECT_NEAR(pm_->viewChange, 16.0f, 0.2f);
}

TEST_F(PmWorldTest, WalkingDownStairsStaysOnTheSteps)
{
    Spawn(140, 300, 64, 180.0f); // on the top step, walking down
    Run(2);
    // One command at a time, because the ground has to be there after each. Without being pulled
    // down at a step's edge the player would be in the air in between, which the position at the
    // end would not show.
    for (int i = 0; i < 20; ++i)
    {
        Run(1, 127);
        EXPECT_NE(ps_->groundEntityNum, ENTITYNUM_NONE) << i;
    }
    EXPECT_LT(ps_->origin[0], 0.0f);
    EXPECT_NEAR(ps_->origin[2], 0.0f, 0.3f);
}

TEST_F(PmWorldTest, AKnockbackSlideEndsWithItsEntryVelocityAndGravity)
{
    Spawn(-600, 600, 200);
    ps_->velocity[0] = 300.0f;
    // The running timer is what makes the slide give back the velocity it started with. Gravity is
    // kept on top of it: 800 x 0.05 = 40 downwards.
    ps_->pm_time = 500;
    pml_t pml = SliceOf(0.05f);
    PM_SlideMove(pm_.get(), &pml, 1);
    EXPECT_EQ(ps_->velocity[0], 300.0f);
    EXPECT_FLOAT_EQ(ps_->velocity[2], -40.0f);
}

TEST(PmovePlanes, ClipProjectAndPermute)
{
    const float up[3] = {0, 0, 1};
    const float in[3] = {100, 0, -50};
    float out[3];
    PM_ClipVelocity(in, up, out);
    // The clip takes out the 50 units into the plane and adds a thousandth of them, 0.05, so that
    // the next trace does not start on the plane itself.
    EXPECT_NEAR(out[2], 0.05f, 1e-5f); // pushed just off the plane
    const float ramp[3] = {-0.5f, 0.0f, 0.8660254f};
    float v[3] = {100, 0, 0};
    // Input and output are the same array, so the function must be done reading before it writes.
    // Following this ramp alone would lengthen the velocity to about 115; it is scaled back to
    // 100.
    PM_ProjectVelocity(v, ramp, v);
    EXPECT_NEAR(BG_Length(v), 100.0f, 0.01f); // follows the ramp without changing its length
    EXPECT_GT(v[2], 0.0f);
    // The velocity (0, 10, 0) gives 0, 0 and -10 against the three planes. The one it runs into
    // most comes first, and its value is returned.
    const float planes[3][3] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
    const float vel[3] = {0, 10, 0};
    int perm[3];
    EXPECT_FLOAT_EQ(PM_PermuteRestrictiveClipPlanes(vel, 3, planes, perm), -10.0f);
    EXPECT_EQ(perm[0], 2);
    EXPECT_EQ(perm[1], 1); // a later plane goes before an equal earlier one
    EXPECT_EQ(perm[2], 0);
}

// ---- ground, landing and water ---------------------------------------------------------------------

TEST_F(PmWorldTest, FallDamageRowsStunAndSpeedFactor)
{
    // Damage grows from 0 at 200 units to 100 at 350, so 215 gives 10 and 275 gives 50, halved to
    // 25 in water. The stun is 35 x damage + 500, at most 2000: 10 gives 850 and 50 is capped. The
    // speed factor falls from 0.5 at a stun of 500 to 0.2 at 1500.
    struct Case
    {
        float height;
        int waterlevel;
        int damage;
        int stun;
        float factor;
    } cases[] = {
        {199, 0, 0, 0, 0.67f}, // a hard landing without damage
        {215, 0, 10, 850, 0.395f}, {275, 0, 50, 2000, 0.2f},
        {400, 0, 100, 0, 0.67f},   {275, 2, 25, 1375, 0.5f - 0.3f * 0.875f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        Spawn(0, 0, 0);
        ps_->waterlevel = c.waterlevel;
        ps_->velocity[0] = 100.0f;
        pml_t pml = SliceOf(0.05f);
        pml.groundTrace.surfaceFlags = 5 << 20;
        pml.previous_origin[2] = 0.0f;
        // The landing code works the height out from the speed, so the test goes the other way: a
        // fall of h units under gravity 800 ends at the root of 2 x 800 x h.
        pml.previous_velocity[2] = -sqrtf(2.0f * 800.0f * c.height);
        PM_CrashLand(ps_.get(), &pml);
        EXPECT_EQ(ps_->pm_time, c.stun);
        EXPECT_NEAR(ps_->velocity[0], 100.0f * c.factor, 0.01f);
        // Exactly one event must have been added, and the checks below read it from slot 0.
        ASSERT_EQ(ps_->eventSequence, 1);
        if (c.waterlevel)
            EXPECT_EQ(ps_->events[0], EV_LANDING_PAIN_WATER); // in water the surface is water
        else if (c.damage)
        {
            EXPECT_EQ(ps_->events[0], EV_LANDING_PAIN_CONCRETE);
            EXPECT_EQ(static_cast<int>(ps_->eventParms[0]), c.damage);
        }
        else
            EXPECT_EQ(ps_->events[0], EV_LANDING_CONCRETE);
    }
}

TEST_F(PmWorldTest, EqualFallHeightsWarnAndDamageNothing)
{
    Spawn(0, 0, 0);
    // With both heights at 200 the damage scale would divide by a range of zero. The 300-unit fall
    // is well past both, so the plain landing event shows that damage was left out altogether.
    Dvar_SetFloatByName("bg_fallDamageMaxHeight", 200.0f);
    pml_t pml = SliceOf(0.05f);
    pml.groundTrace.surfaceFlags = 5 << 20;
    pml.previous_velocity[2] = -sqrtf(2.0f * 800.0f * 300.0f);
    MarkConsole();
    PM_CrashLand(ps_.get(), &pml);
    EXPECT_NE(ConsoleText().find("bg_fallDamageMaxHeight must be greater than bg_fallDamageMinHeight\n"),
              std::string::npos);
    EXPECT_EQ(ps_->events[0], EV_LANDING_CONCRETE);
}

TEST_F(PmWorldTest, WithoutGravityALandingIsFinite)
{
    Spawn(0, 0, 0);
    // The fall height is the speed squared over twice the gravity, which has no finite value here.
    // The landing must end without an event or a stun instead of passing such a number on.
    ps_->gravity = 0;
    pml_t pml = SliceOf(0.05f);
    pml.groundTrace.surfaceFlags = 5 << 20;
    pml.previous_origin[2] = 1.0f;
    pml.previous_velocity[2] = -20.0f;
    PM_CrashLand(ps_.get(), &pml);
    EXPECT_EQ(ps_->eventSequence, 0);
    EXPECT_EQ(ps_->pm_time, 0);
}

TEST_F(PmWorldTest, AFallOntoTheFloorLandsOnConcreteWithItsEvent)
{
    // A free fall of 300 units under gravity 800 takes about 0.87 seconds, and 30 commands give
    // 1.5, so the player has landed by the end of the run.
    Spawn(-800, 0, 300);
    Run(30);
    EXPECT_EQ(ps_->groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(ps_->origin[2], 0.0f, 0.3f);
    EXPECT_EQ(ps_->events[0], EV_LANDING_PAIN_CONCRETE); // about 300 units of fall
    Spawn(600, 350, 300);                                // onto the cushion
    Run(30);
    EXPECT_EQ(ps_->events[0], EV_LANDING_CUSHION);
}

TEST_F(PmWorldTest, WaterLevelsByDepthOfTheFeet)
{
    struct Case
    {
        float z;
        int level;
    } cases[] = {{76, 2}, {77, 1}, {97, 1}, {98, 0}, {55, 3}, {46, 4}, {40, 5}};
    for (const Case& c : cases)
    {
        Spawn(-600, 0, c.z);
        EXPECT_EQ(PM_GetWaterLevel(pm_.get(), ps_.get()), c.level) << c.z;
    }
}

TEST_F(PmWorldTest, ASteepRampIsGroundButNotWalkable)
{
    Spawn(20, 650, 50.0f); // the capsule's lower sphere on the 60-degree face
    pml_t pml = SliceOf(0.05f);
    PM_GroundTrace(pm_.get(), &pml);
    // A 60-degree face has a normal with z = 0.5, too steep to walk on. The plane is still
    // recorded for clipping, but the player has no ground entity and keeps sliding down.
    EXPECT_TRUE(pml.groundPlane);
    EXPECT_TRUE(pml.almostGroundPlane);
    EXPECT_FALSE(pml.walking);
    EXPECT_EQ(ps_->groundEntityNum, ENTITYNUM_NONE);
    Run(10);
    EXPECT_LT(ps_->origin[2], 45.0f); // slid down
}

TEST_F(PmWorldTest, MovingUpOffTheGroundLeavesItForTheSlice)
{
    Spawn(0, -150, 0);
    Run(1);
    // The feet still touch the floor, but the upward speed has to win. Treated as walking, the
    // player would be held down and could not leave the ground.
    ps_->velocity[2] = 50.0f;
    pml_t pml = SliceOf(0.05f);
    PM_GroundTrace(pm_.get(), &pml);
    EXPECT_EQ(ps_->groundEntityNum, ENTITYNUM_NONE);
    EXPECT_FALSE(pml.walking);
}

TEST_F(PmWorldTest, ABuriedPlayerIsNudgedOutByOneUnitOffset)
{
    Spawn(0, -150, -0.5f); // half a unit into the floor
    pml_t pml = SliceOf(0.05f);
    PM_GroundTrace(pm_.get(), &pml);
    // The player may be lifted only as far as needed. The unchanged x shows that the free spot was
    // found straight above and not to the side.
    EXPECT_NEAR(ps_->origin[2], 0.0f, 0.3f);
    EXPECT_EQ(ps_->origin[0], 0.0f);
    EXPECT_TRUE(pml.walking);
}

// ---- modes -----------------------------------------------------------------------------------------

TEST_F(PmWorldTest, IceAcceleratesSlowly)
{
    Spawn(520, 0, 1);
    Run(2);
    Run(1, 127);
    float onIce = ps_->velocity[0];
    Spawn(-800, -800, 0);
    Run(2);
    Run(1, 127);
    // The same single command is played on both surfaces after the same settling, so the surface
    // is the only difference. Ice must give less than a fifth of the speed.
    EXPECT_LT(onIce * 5.0f, ps_->velocity[0]);
}

TEST_F(PmWorldTest, SwimmersCannotRiseAtLevel3AndFloatUpDeeper)
{
    Spawn(-600, 0, 55);
    ps_->waterlevel = 3;
    // Looking steeply up while pressing forward would carry a swimmer upwards; at level 3 that
    // part has to be held back.
    SetView(-80.0f, 0.0f);
    Run(1, 127);
    EXPECT_LE(ps_->velocity[2], 0.0f);
    Spawn(-600, 0, 20);
    // No input is given here, so the 5 units per second upwards come from the water alone.
    Run(3);
    EXPECT_GE(ps_->waterlevel, 4);
    EXPECT_EQ(ps_->velocity[2], 5.0f);
}

TEST_F(PmWorldTest, SpectatorsRiseWithAttackAndSinkWithTheSight)
{
    Spawn(-800, 800, 200);
    ps_->pm_type = PM_SPECTATOR;
    Run(5, 0, 0, BUTTON_ATTACK);
    EXPECT_GT(ps_->origin[2], 200.0f);
    float high = ps_->origin[2];
    Run(10, 0, 0, BUTTON_ADS);
    EXPECT_LT(ps_->origin[2], high);
}

TEST_F(PmWorldTest, NoclipPassesWallsAndUfoStopsDead)
{
    Spawn(-230, 0, 0, 180.0f);
    ps_->pm_type = PM_NOCLIP;
    Run(20, 127);
    // The wall's face is at -256, so a position beyond -300 can be reached only by passing through
    // it.
    EXPECT_LT(ps_->origin[0], -300.0f);
    ps_->pm_type = PM_UFO;
    Run(1, 127);
    // One command without input is enough to stop; the ufo mode must not coast to a halt under
    // friction.
    Run(1);
    EXPECT_EQ(ps_->velocity[0], 0.0f);
}

TEST_F(PmWorldTest, BackwardAndSlightlyRightGivesASmallPositiveDirection)
{
    Spawn(-800, -800, 0);
    Run(1);
    // The move points to about -171 degrees. For a backward move the direction is turned by 180,
    // which gives about 9, so the legs keep facing forward.
    Run(4, -127, 20);
    EXPECT_GT(ps_->movementDir, 0);
    EXPECT_LT(ps_->movementDir, 20);
}

TEST_F(PmWorldTest, ADeadBodyLoses20UnitsPerSecondEachSlice)
{
    Spawn(0, 0, 0);
    pml_t pml = SliceOf(0.05f);
    pml.walking = 1;
    // The loss is a fixed 20 for each call and is not scaled by the slice's length. The second
    // call would go to -10, so it has to stop at zero and not turn the body round.
    ps_->velocity[0] = 30.0f;
    PM_DeadMove(ps_.get(), &pml);
    EXPECT_FLOAT_EQ(ps_->velocity[0], 10.0f);
    PM_DeadMove(ps_.get(), &pml);
    EXPECT_EQ(ps_->velocity[0], 0.0f);
}

// ---- jump ------------------------------------------------------------------------------------------

TEST_F(PmWorldTest, TheTakeOffSpeedLiftsTheBodyExactlyTheJumpHeight)
{
    Spawn(-800, -800, 0);
    Run(2);
    Run(1, 0, 0, BUTTON_JUMP);
    EXPECT_EQ(ps_->jumpTime, ps_->commandTime);
    EXPECT_NEAR(ps_->jumpOriginZ, 0.0f, 0.3f);
    EXPECT_EQ(ps_->events[0], EV_JUMP);
    EXPECT_EQ(ps_->eventParms[0], 5u);
    float top = 0.0f;
    // Slices of 10 ms sample the arc finely enough to catch its top. The rise takes 249.8 / 800 =
    // 0.31 seconds, and the loop covers 0.3 after the first command.
    for (int i = 0; i < 30; ++i)
    {
        Run(1, 0, 0, BUTTON_JUMP, 10);
        top = fmaxf(top, ps_->origin[2]);
    }
    EXPECT_NEAR(top, 39.0f, 1.5f);
    pml_t pml = SliceOf(0.05f);
    Spawn(0, 0, 0);
    Jump_Start(pm_.get(), &pml, 39.0f);
    // The speed that lifts a body by 39 units is the root of 2 x 800 x 39, which is 249.8.
    EXPECT_NEAR(ps_->velocity[2], 249.8f, 0.05f);
}

TEST_F(PmWorldTest, JumpsNeedAFreshPressHalfASecondApartAndAStandingBody)
{
    Spawn(-800, -800, 0);
    Run(2);
    Run(1, 0, 0, BUTTON_JUMP);
    int first = ps_->jumpTime;
    Run(30, 0, 0, BUTTON_JUMP); // held through the landing
    EXPECT_EQ(ps_->jumpTime, first);
    // A command without the button is needed between two jumps; holding it through 1.5 seconds did
    // not count as a new press.
    Run(1);
    Run(1, 0, 0, BUTTON_JUMP);
    EXPECT_GT(ps_->jumpTime, first);
    // Gives the second jump time to land, so that the crouch is what prevents the third and not
    // the air.
    Run(30);
    Run(1, 0, 0, BUTTON_CROUCH); // a crouched body does not jump
    int second = ps_->jumpTime;
    Run(1, 0, 0, BUTTON_CROUCH | BUTTON_JUMP);
    EXPECT_EQ(ps_->jumpTime, second);
}

TEST_F(PmWorldTest, ASlowedJumpReachesLessHeight)
{
    Dvar_SetBoolByName("jump_slowdownEnable", true);
    Spawn(0, 0, 0);
    // Flag and timer together make this a jump soon after another one. The height is divided by 1
    // + 1.5 x 800 / 1700, about 1.71, which leaves 22.9 of the 39.
    ps_->pm_flags = PMF_JUMPING;
    ps_->pm_time = 800;
    pml_t pml = SliceOf(0.05f);
    Jump_Start(pm_.get(), &pml, 39.0f);
    float height = ps_->velocity[2] * ps_->velocity[2] / (2.0f * 800.0f);
    EXPECT_NEAR(height, 39.0f / (1.0f + 1.5f * 800.0f / 1700.0f), 0.01f);
    EXPECT_NEAR(height, 22.9f, 0.05f);
}

TEST_F(PmWorldTest, StepsInTheAirNeverRaiseTheJumpAboveItsTop)
{
    Spawn(290, 0, 0); // run-up to the 24-unit block
    Run(2);
    float top = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        // The jump comes in the second command, on the run towards the block. A step up near the
        // top of the arc would add its height to the jump if it were not held to the jump's limit.
        Run(1, 127, 0, i == 1 ? BUTTON_JUMP : 0, 20);
        top = fmaxf(top, ps_->origin[2]);
    }
    EXPECT_LE(top, 39.0f + 0.01f);
    EXPECT_NEAR(ps_->origin[2], 24.0f, 0.3f); // on top of the block
}

// ---- ladders ---------------------------------------------------------------------------------------

TEST_F(PmWorldTest, TheLadderIsCaughtOnlyWithForwardInputWithinReach)
{
    Spawn(-238, 0, 0, 180.0f); // the probe box 9 units from the ladder's face
    Run(2);
    EXPECT_FALSE(ps_->pm_flags & PMF_LADDER);
    // This command still begins out of reach and only brings the player closer, so the ladder is
    // caught by the next one.
    Run(1, 127);
    EXPECT_FALSE(ps_->pm_flags & PMF_LADDER);
    Run(1, 127);
    EXPECT_TRUE(ps_->pm_flags & PMF_LADDER);
    // The stored vector points out of the ladder towards the player, who faces -x.
    EXPECT_FLOAT_EQ(ps_->vLadderVec[0], 1.0f);
    Run(20, 127);
    EXPECT_GT(ps_->origin[2], 40.0f); // climbed
    EXPECT_LE(ps_->origin[0], -240.0f);
}

TEST_F(PmWorldTest, ALadderIsNotCaughtSoonAfterAJumpNorWhenProne)
{
    Spawn(-236, 0, 0, 180.0f);
    Run(2);
    // A jump 100 ms ago has to block the ladder although the player is in reach and pressing
    // forward.
    ps_->jumpTime = ps_->commandTime - 100;
    Run(1, 127);
    EXPECT_FALSE(ps_->pm_flags & PMF_LADDER);
    // Puts the last jump far in the past, so that lying prone is the only reason left for the
    // refusal.
    ps_->jumpTime = -10000;
    Run(8, 0, 0, BUTTON_PRONE); // lie down: two eye lerps of 200 and 400 ms
    ASSERT_EQ(ps_->viewHeightTarget, PM_VIEWHEIGHT_PRONE);
    Run(1, 127, 0, BUTTON_PRONE);
    EXPECT_FALSE(ps_->pm_flags & PMF_LADDER);
}

TEST_F(PmWorldTest, AfterLeavingALadderInTheAirItWaitsForTheGround)
{
    Spawn(-236, 0, 0, 180.0f);
    Run(1);
    Run(15, 127);
    ASSERT_TRUE(ps_->pm_flags & PMF_LADDER);
    // Without this a recent jump could block the push-off itself.
    ps_->jumpTime = -10000;
    Run(1, 0, 0, BUTTON_JUMP); // push off
    EXPECT_FALSE(ps_->pm_flags & PMF_LADDER);
    EXPECT_NEAR(ps_->velocity[0], 128.0f, 1.0f); // away from the ladder
}

TEST_F(PmWorldTest, ReleasingTheLadderInputStopsTheClimb)
{
    Spawn(-236, 0, 0, 180.0f);
    Run(1);
    Run(15, 127);
    ASSERT_TRUE(ps_->pm_flags & PMF_LADDER);
    float z = ps_->origin[2];
    Run(5);
    // Holding on without input must stop the climb completely, and gravity must not pull the
    // player down. The 10 units allowed below are for the short way it takes to stop.
    EXPECT_EQ(ps_->velocity[2], 0.0f);
    EXPECT_NEAR(ps_->origin[2], z, 10.0f);
    EXPECT_TRUE(ps_->pm_flags & PMF_LADDER);
}

// The ladder's least side friction of 1 unit per second would turn a slower slide round; it stops it.
TEST_F(PmWorldTest, TheLaddersSideFrictionStopsASlowSlideInsteadOfTurningIt)
{
    Spawn(-241, 0, 40, 180.0f);
    // PM_LadderMove is called alone here, so the flag and the ladder's direction, which the ladder
    // check would otherwise supply, are set by hand.
    ps_->pm_flags = PMF_LADDER;
    ps_->vLadderVec[0] = 1.0f;
    ps_->velocity[1] = 0.5f;
    pml_t pml = SliceOf(0.05f);
    PM_LadderMove(pm_.get(), &pml);
    EXPECT_EQ(ps_->velocity[1], 0.0f);
}

// ---- melee charge and small steps --------------------------------------------------------------------

TEST_F(PmWorldTest, AMeleeChargeLaunchesToStopAtTheTarget)
{
    Spawn(0, 0, 0);
    ps_->meleeChargeDist = 100;
    int time = 0;
    float vel[3] = {0, 0, 0};
    PM_CalcMeleeChargeTime(ps_.get(), &time, vel);
    // Braking at 1200 over 100 units needs a start speed of the root of 2 x 1200 x 100 = 489.9,
    // and that speed is used up after 489.9 / 1200 = 0.408 seconds.
    EXPECT_EQ(time, 408);
    EXPECT_NEAR(vel[0], sqrtf(240000.0f), 0.01f);

    WeaponDef bayonet{};
    bayonet.bHasBayonet = true;
    bg_weaponDefs[2] = &bayonet;
    ps_->weapon = 2;
    // A bayonet charge stops player_bayonetTargetDist, 100 units, before the target. At a distance
    // of 100 no way is left, so time and speed are both zero.
    PM_CalcMeleeChargeTime(ps_.get(), &time, vel);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(vel[0], 0.0f);
    ps_->meleeChargeDist = 60;
    PM_CalcMeleeChargeTime(ps_.get(), &time, vel);
    EXPECT_LT(vel[0], 0.0f); // short of the stop distance: pushed back
    // The table must not keep a pointer to the local definition once the test is over.
    bg_weaponDefs[2] = nullptr;
}

TEST_F(PmWorldTest, AChargeEndsOnALadderAndWhenItsTimeRunsOut)
{
    Spawn(-800, 0, 0);
    Run(1);
    ps_->pm_flags |= PMF_MELEE_CHARGE;
    ps_->meleeChargeDist = 100;
    pml_t pml = SliceOf(0.05f);
    pm_->cmd.meleeChargeDist = 100;
    PM_MeleeChargeUpdate(pm_.get(), &pml);
    // The charge starts with its 408 ms, and the slice of 50 ms is already taken off by the same
    // call.
    EXPECT_EQ(ps_->meleeChargeTime, 358);
    EXPECT_NEAR(ps_->velocity[0], 489.9f, 0.1f);
    // The ladder ends a charge that still had time left, and the stored distance is cleared with
    // it so that nothing remains to be resumed.
    ps_->pm_flags |= PMF_LADDER;
    PM_MeleeChargeUpdate(pm_.get(), &pml);
    EXPECT_FALSE(ps_->pm_flags & PMF_MELEE_CHARGE);
    EXPECT_EQ(ps_->meleeChargeDist, 0);
}

TEST_F(PmWorldTest, TimersAndTheNightVisionToggle)
{
    Spawn(0, 0, 0);
    // Less than the slice's 50 ms, so the timer must end at 0 and not at -10. Its end is also what
    // clears both flags and the jump's origin height.
    ps_->pm_time = 40;
    ps_->pm_flags = PMF_JUMPING | PMF_TIME_KNOCKBACK;
    ps_->jumpOriginZ = 5.0f;
    ps_->legsTimer = 30;
    pml_t pml = SliceOf(0.05f);
    PM_DropTimers(ps_.get(), &pml);
    EXPECT_EQ(ps_->pm_time, 0);
    EXPECT_EQ(ps_->pm_flags, 0);
    EXPECT_EQ(ps_->jumpOriginZ, 0.0f);
    EXPECT_EQ(ps_->legsTimer, 0);
    pm_->cmd.buttons = BUTTON_NIGHTVISION;
    TurretNVGTrigger(pm_.get());
    // The button now counts as held since the last command. Only the change from released to
    // pressed switches the goggles, so the second call adds no event.
    pm_->oldcmd.buttons = BUTTON_NIGHTVISION;
    TurretNVGTrigger(pm_.get());
    EXPECT_TRUE(ps_->weapFlags & PWF_NIGHTVISION);
    EXPECT_EQ(ps_->eventSequence, 1);
    EXPECT_EQ(ps_->events[0], EV_NIGHTVISION_WEAR);
}

// ---- prone -----------------------------------------------------------------------------------------

TEST_F(PmWorldTest, ProneOnOpenFloorFitsFlat)
{
    // Starting values far from any flat result, so that the checks near zero show that both
    // pitches were really written.
    float torso = 99.0f, waist = 99.0f;
    const float pos[3] = {-800, 0, 0};
    EXPECT_TRUE(BG_CheckProneValid(0, pos, 15, 48, 0, &torso, &waist, false, true, true, PMOVE_HANDLER_SERVER,
                                   PCT_ACTOR, 50));
    EXPECT_NEAR(torso, 0.0f, 0.5f);
    EXPECT_NEAR(waist, 0.0f, 0.5f);
    EXPECT_TRUE(BG_CheckProne(0, pos, 15, 30, 0, &torso, &waist, true, true, true, PMOVE_HANDLER_CLIENT,
                              PCT_CLIENT, 50));
    EXPECT_NEAR(torso, 0.0f, 0.5f);
}

TEST_F(PmWorldTest, ProneIsRefusedAgainstAWallBehindStuckOrOnUnwalkableGround)
{
    const float nearWall[3] = {-246, 0, 0}; // the ladder wall 10 units behind, facing +x
    // The body of a prone player stretches out behind him, so the wall at his back leaves no room
    // for the legs. The null pointers show that the pitches are optional.
    EXPECT_FALSE(BG_CheckProneValid(0, nearWall, 15, 48, 0, nullptr, nullptr, true, true, true,
                                    PMOVE_HANDLER_SERVER, PCT_ACTOR, 50));
    const float inWall[3] = {-264, 0, 0};
    EXPECT_FALSE(BG_CheckProneValid(0, inWall, 15, 48, 0, nullptr, nullptr, false, true, true,
                                    PMOVE_HANDLER_SERVER, PCT_ACTOR, 50));
    const float open[3] = {-800, 0, 0};
    // The spot is the open floor on which prone fits in the test above, so the refusal here comes
    // from the ground being given as not walkable.
    EXPECT_FALSE(BG_CheckProneValid(0, open, 15, 48, 0, nullptr, nullptr, true, true, false,
                                    PMOVE_HANDLER_SERVER, PCT_ACTOR, 50));
    float torso = 9.0f, waist = 9.0f;
    const float air[3] = {-800, 0, 300};
    // In the air there is no ground to judge, so the prone body is allowed to stay prone and both
    // pitches are set flat.
    EXPECT_TRUE(BG_CheckProneValid(0, air, 15, 48, 0, &torso, &waist, true, false, false,
                                   PMOVE_HANDLER_SERVER, PCT_ACTOR, 50));
    EXPECT_EQ(torso, 0.0f);
    EXPECT_EQ(waist, 0.0f);
}
} // namespace

namespace
{
// The analytic twin of the level that the command fuzz moves through answers as the level does.
TEST_F(PmWorldTest, TheAnalyticTwinAnswersTheLevelsTraces)
{
    // The analytic world has to be in place before the hooks below send the movement code's traces
    // and water queries to it.
    PMW_SetWorld(PMW_MovementWorld());
    pm_traceHook = PMW_Trace;
    pm_waterHeightHook = PMW_WaterHeight;
    Spawn(-800, -800, 0.1f);
    Run(20, 127);
    EXPECT_EQ(ps_->groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(ps_->velocity[0], 190.0f, 1.0f);
    Spawn(60, 0, 0);
    Run(10, 127);
    // The step is 16 units high and the trace stops 0.125 above it.
    EXPECT_NEAR(ps_->origin[2], 16.125f, 0.01f); // up the step, resting the clip epsilon above it
    Spawn(-238, 0, 0, 180.0f);
    Run(3, 127);
    EXPECT_TRUE(ps_->pm_flags & PMF_LADDER);
    Spawn(-600, 0, 20);
    EXPECT_EQ(PM_GetWaterLevel(pm_.get(), ps_.get()), 5);
    trace_t trace;
    const float inWall[3] = {-264, 0, 10};
    // Start and end are the same point inside the wall, so no part of the trace is free.
    PMW_Trace(&trace, inWall, pm_->mins, pm_->maxs, inWall, 0, MASK_PLAYERSOLID_CLIENT, nullptr, 0);
    EXPECT_TRUE(trace.allsolid);
    // The hooks are global. Left in place, they would make later tests ask the analytic world in
    // place of their own level.
    pm_traceHook = nullptr;
    pm_waterHeightHook = nullptr;
}
} // namespace
