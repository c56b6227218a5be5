// Stance and view: the eye-height curves and their reversal, every forced stance, refusals, script
// bans, the view clamps moving into delta_angles, lean against a wall and the prone body's turn, on a
// tiny world of a floor at height 0, an optional ceiling and an optional wall.
#include "bgame/bg_local.h"
#include "core/dvar_fixture.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "support/test_support.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// The tiny world: floor z = 0, ceiling z = g_ceiling, a wall facing +y at y = g_wallY.
float g_ceiling = FLT_MAX;
// At these extremes neither surface can be reached, which is how a test has no ceiling or no wall.
// They are globals because the trace hook's parameters leave no place to pass them in.
float g_wallY = -FLT_MAX;

// Sweeps the box from start to end against the three planes and keeps the nearest contact. The
// entity number, content mask and primitives are ignored, so everything here is solid to every
// caller.
void TinyWorldTrace(trace_t* tr, const float* start, const float* mins, const float* maxs, const float* end,
                    int passEntityNum, int contentMask, const col_prim_t*, int)
{
    *tr = trace_t{};
    tr->fraction = 1.0f;
    tr->walkable = true;
    // A box that starts inside a surface reports fraction 0 and no normal. The comparisons are
    // strict, so touching is not inside: feet exactly on the floor are free. Under a ceiling of
    // 60, a 50-high box at height 0 fits and a 70-high one is solid.
    if (start[2] + maxs[2] > g_ceiling || start[2] + mins[2] < 0.0f || start[1] + mins[1] < g_wallY)
    {
        tr->startsolid = tr->allsolid = true;
        tr->fraction = 0.0f;
        return;
    }
    auto hit = [&](float f, float nx, float ny, float nz)
    {
        // On a tie the earlier surface stays, in the order ceiling, floor, wall.
        if (f < tr->fraction)
        {
            tr->fraction = f;
            tr->normal = hybrid_vector{};
            tr->normal[0] = nx;
            tr->normal[1] = ny;
            tr->normal[2] = nz;
        }
    };
    // The box starts at or below the ceiling and ends above it, so the divisor is above zero; the
    // floor and wall tests hold in the same way. For a ceiling of 100, a 70-high box rising from 0
    // to 60 stops at (100 - 0 - 70) / 60 = 0.5.
    if (end[2] + maxs[2] > g_ceiling)
        hit((g_ceiling - start[2] - maxs[2]) / (end[2] - start[2]), 0, 0, -1);
    if (end[2] + mins[2] < 0.0f)
        hit((start[2] + mins[2]) / (start[2] - end[2]), 0, 0, 1);
    if (end[1] + mins[1] < g_wallY)
        hit((start[1] + mins[1] - g_wallY) / (start[1] - end[1]), 0, 1, 0);
}

// Holds one player and its move across steps. The tests drive either the stance check, through
// Duck, or the view angle update on the same state, and then look at flags, eye height and raised
// events.
class StanceTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        BG_RegisterDvars();
        // TearDown leaves these two alone, so a roof or wall from an earlier test has to be taken
        // away here.
        g_ceiling = FLT_MAX;
        g_wallY = -FLT_MAX;
        pm_traceHook = TinyWorldTrace;
        pm_proximityCacheOff = true; // no clip map: the tiny world answers every trace
        ps_ = std::make_unique<playerState_s>();
        pm_ = std::make_unique<pmove_t>();
        // A lerp start time of 0 stands for no lerp running, so the clock begins well away from 0.
        ps_->commandTime = 1000;
        ps_->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        ps_->viewHeightCurrent = 60.0f;
        ps_->groundEntityNum = ENTITYNUM_WORLD;
        ps_->clientNum = 0;
        pm_->ps = ps_.get();
        pm_->handler = PMOVE_HANDLER_SERVER;
        pm_->tracemask = MASK_PLAYERSOLID_CLIENT;
    }

    void TearDown() override
    {
        // The hook is global. It is taken out so that no later test traces against the tiny world.
        pm_traceHook = nullptr;
        pm_proximityCacheOff = false;
        DvarTest::TearDown();
    }

    // One stance step of msec at the next command time with these buttons.
    void Duck(int buttons, int msec = 50)
    {
        // The command clock wraps as the console's does.
        ps_->commandTime = static_cast<int>(static_cast<uint32_t>(ps_->commandTime) + uint32_t(msec));
        pm_->cmd.serverTime = ps_->commandTime;
        pm_->cmd.buttons = buttons;
        // The per-move locals start from zero on each step, while ps_ and pm_ carry over, since
        // the running lerp lives in the player state. proneChange is not cleared here either; a
        // test that checks it twice resets it itself.
        pml_ = pml_t{};
        pml_.msec = msec;
        pml_.frametime = msec * 0.001f;
        PM_CheckDuck(pm_.get(), &pml_);
    }

    // Collects what was raised since the last ForgetEvents, oldest first. The events sit in a ring
    // whose size must be a power of two for the mask to work, and older entries are overwritten
    // once more than MAX_PS_EVENTS have come in.
    std::vector<int> Events() const
    {
        std::vector<int> out;
        for (int seq = seenSequence_; seq < ps_->eventSequence; ++seq)
            out.push_back(ps_->events[seq & (MAX_PS_EVENTS - 1)]);
        return out;
    }

    // eventSequence counts the events raised so far and points at the next slot, so the newest is
    // one back. It means something only after an event was raised.
    unsigned LastParm() const { return ps_->eventParms[(ps_->eventSequence - 1) & (MAX_PS_EVENTS - 1)]; }

    // Moves the reading mark and leaves the ring as it is, so the player state keeps its own
    // sequence.
    void ForgetEvents() { seenSequence_ = ps_->eventSequence; }

    // Puts the player at the end of lying down, eye included, without stepping through the lerps.
    // A PMF_DUCKED flag already set stays set, and proneDirection is left as it was.
    void MakeProne()
    {
        ps_->pm_flags |= PMF_PRONE;
        ps_->eFlags |= EF_PRONE;
        ps_->viewHeightTarget = PM_VIEWHEIGHT_PRONE;
        ps_->viewHeightCurrent = 11.0f;
        ps_->viewHeightLerpTime = 0;
    }

    std::unique_ptr<playerState_s> ps_;
    std::unique_ptr<pmove_t> pm_;
    pml_t pml_{};
    int seenSequence_ = 0;
};

// The height expected at a percentage of the way from standing to crouching. It runs through the
// code's own table lerp on rows kept here; at 50 that is 56 + 20/50 * (44 - 56) = 51.2.
float StandCrouchAt(int frac)
{
    // The rows must rise in their first number, the percentage, and the -1 row ends the table.
    static const viewLerpWaypoint_s rows[] = {{0, 60.0f, 0},  {1, 59.5f, 0},   {4, 58.5f, 0},
                                              {30, 56.0f, 0}, {80, 44.0f, 0},  {90, 41.5f, 0},
                                              {95, 40.5f, 0}, {100, 40.0f, 0}, {-1, 0.0f, 0}};
    return PM_ViewHeightTableLerp(frac, rows, nullptr);
}
} // namespace

TEST(StanceTables, TableLerpHitsRowsBlendsBetweenAndFallsBackPastTheEnd)
{
    const viewLerpWaypoint_s rows[] = {
        {0, 40.0f, 0}, {45, 16.0f, 4}, {50, 15.0f, 8}, {100, 11.0f, 0}, {-1, 0, 0}};
    float offset = -1.0f;
    EXPECT_FLOAT_EQ(PM_ViewHeightTableLerp(0, rows, &offset), 40.0f);
    EXPECT_FLOAT_EQ(PM_ViewHeightTableLerp(50, rows, &offset), 15.0f);
    EXPECT_FLOAT_EQ(offset, 8.0f);
    // 47 is two fifths of the way from 45 to 50, so the height is 15.6 and the offset 5.6.
    EXPECT_FLOAT_EQ(PM_ViewHeightTableLerp(47, rows, &offset), 16.0f - 0.4f);
    EXPECT_FLOAT_EQ(offset, 4.0f + 0.4f * 4.0f);
    // Past the last row the answer is the first row's height, not the last one's. The null offset
    // shows that this output may be left out.
    EXPECT_FLOAT_EQ(PM_ViewHeightTableLerp(101, rows, nullptr), 40.0f);
    EXPECT_FLOAT_EQ(StandCrouchAt(25), 58.5f + 21.0f / 26.0f * -2.5f);
}

TEST(StanceTables, LerpDurationsByTargetAndDirection)
{
    playerState_s ps{};
    // The arguments after the state are the target height and whether the eye goes down. Reaching
    // the crouch height takes 200 ms from above but 400 ms from prone below.
    EXPECT_EQ(PM_GetViewHeightLerpTime(&ps, 11, 1), 400);
    EXPECT_EQ(PM_GetViewHeightLerpTime(&ps, 40, 1), 200);
    EXPECT_EQ(PM_GetViewHeightLerpTime(&ps, 40, 0), 400);
    EXPECT_EQ(PM_GetViewHeightLerpTime(&ps, 60, 0), 200);
}

TEST_F(StanceTest, CrouchLowersTheEyeAlongTheStandCrouchCurve)
{
    Duck(BUTTON_CROUCH); // the lerp starts; the eye moves from the next move on
    EXPECT_EQ(ps_->viewHeightTarget, 40);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 60.0f);
    EXPECT_EQ(ps_->viewHeightLerpTarget, 40);
    EXPECT_EQ(ps_->viewHeightLerpDown, 1);
    EXPECT_FLOAT_EQ(pm_->maxs[2], 50.0f);
    EXPECT_TRUE(ps_->eFlags & EF_CROUCHING);
    // The drop to a crouch takes 200 ms, so each step of 50 ms covers another 25%.
    const float expected[] = {StandCrouchAt(25), StandCrouchAt(50), StandCrouchAt(75), 40.0f};
    for (float height : expected)
    {
        Duck(BUTTON_CROUCH);
        EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, height);
    }
    EXPECT_EQ(ps_->viewHeightLerpTime, 0);
    // Ties the helper to a value worked by hand, since the heights above were computed by the same
    // lerp that the move uses.
    EXPECT_FLOAT_EQ(StandCrouchAt(50), 51.2f);
}

TEST_F(StanceTest, AStandTargetHalfWayDownReversesFromTheMirroredPoint)
{
    Duck(BUTTON_CROUCH);
    Duck(BUTTON_CROUCH); // 25%
    // Sprinting forces the stand target while the crouch lerp runs.
    ps_->pm_flags |= PMF_SPRINTING;
    Duck(0); // 50%: height 51.2, then the lerp turns round
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 51.2f);
    EXPECT_EQ(ps_->viewHeightTarget, 60);
    EXPECT_EQ(ps_->viewHeightLerpTarget, 60);
    EXPECT_EQ(ps_->viewHeightLerpDown, 0);
    // Half of the way down leaves half of the way up, so the new 200 ms lerp is dated 100 ms back.
    // The eye carries on from 51.2 without a jump.
    EXPECT_EQ(ps_->viewHeightLerpTime, ps_->commandTime - 100);
    Duck(0); // 75% of the crouch-stand curve
    // 75% of the way up is the same point as 25% of the way down, about 56.48.
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 56.0f + 5.0f / 26.0f * 2.5f);
    Duck(0);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 60.0f);
    EXPECT_EQ(ps_->viewHeightLerpTime, 0);
}

TEST_F(StanceTest, ALerpAcrossTheClockWrapGoesOnAndTurnsRound)
{
    // The steps land at INT_MAX - 70, then INT_MAX - 20, then 30 ms past the maximum. The elapsed
    // time must come from a wrapping difference, as the start is a large positive number and the
    // clock is then negative.
    ps_->commandTime = INT_MAX - 120;
    Duck(BUTTON_CROUCH); // starts 70 ms before the wrap
    Duck(BUTTON_CROUCH); // 25%
    Duck(BUTTON_CROUCH); // 50%, past the wrap
    EXPECT_LT(ps_->commandTime, 0);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, StandCrouchAt(50));
    ps_->pm_flags |= PMF_SPRINTING;
    Duck(0); // 75%, then the lerp turns round to 25% of the way up
    EXPECT_EQ(ps_->viewHeightLerpTarget, 60);
    // At 75% down, 25% of the way up is already behind the eye: 50 of the 200 ms. The three steps
    // that follow bring it to 50, 75 and 100%.
    EXPECT_EQ(ps_->viewHeightLerpTime, static_cast<int>(static_cast<uint32_t>(ps_->commandTime) - 50u));
    Duck(0);
    Duck(0);
    Duck(0);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 60.0f);
    EXPECT_EQ(ps_->viewHeightLerpTime, 0);
}

TEST_F(StanceTest, StandToProneRunsTwoLerpsAndRaisesProneChangeOnTheSecond)
{
    Duck(BUTTON_PRONE);
    // The eye goes down by way of the crouch height. The prone target and the change flag wait
    // until that first lerp has ended, four steps later.
    EXPECT_EQ(ps_->viewHeightTarget, 40);
    EXPECT_EQ(pm_->proneChange, 0);
    for (int i = 0; i < 4; ++i)
        Duck(BUTTON_PRONE);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 40.0f);
    EXPECT_EQ(ps_->viewHeightLerpTime, 0);
    // A yaw other than 0 shows that the body's direction is taken from the view at the moment of
    // lying down.
    ps_->viewangles[1] = 30.0f;
    Duck(BUTTON_PRONE);
    EXPECT_EQ(ps_->viewHeightTarget, 11);
    EXPECT_EQ(pm_->proneChange, 1);
    EXPECT_EQ(ps_->viewHeightLerpTarget, 11);
    EXPECT_FLOAT_EQ(pm_->maxs[2], 30.0f);
    EXPECT_TRUE(ps_->pm_flags & PMF_PRONE);
    EXPECT_TRUE(ps_->eFlags & EF_PRONE);
    EXPECT_FLOAT_EQ(ps_->proneDirection, 30.0f);
    // The second lerp takes 400 ms, hence eight steps.
    for (int i = 0; i < 8; ++i)
        Duck(BUTTON_PRONE);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 11.0f);
}

TEST_F(StanceTest, ProneInWaterIsForcedToCrouchOrStand)
{
    MakeProne();
    ps_->waterlevel = 1;
    Duck(BUTTON_PRONE);
    EXPECT_EQ(ps_->viewHeightTarget, 40);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_CROUCH});
    EXPECT_TRUE(ps_->pm_flags & PMF_NO_STANCE_CHANGE);
    EXPECT_FALSE(ps_->pm_flags & PMF_PRONE);
    EXPECT_FLOAT_EQ(pm_->maxs[2], 70.0f); // the box keeps the standing size on this move

    ForgetEvents();
    // The first step took the prone flag away, so the player is laid down again. In the deeper
    // water both refusals fire in one step, crouch first and then stand, and the order of the
    // events is checked.
    MakeProne();
    ps_->waterlevel = 3;
    Duck(BUTTON_PRONE);
    EXPECT_EQ(ps_->viewHeightTarget, 60);
    EXPECT_EQ(Events(), (std::vector<int>{EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_STAND}));
}

TEST_F(StanceTest, DuckedInDeepWaterOrAVehicleAndSprintingAreForcedToStand)
{
    struct Case
    {
        int waterlevel;
        int eFlags;
        int pmFlags;
    };
    const Case cases[] = {
        {2, 0, PMF_DUCKED}, {0, EF_VEHICLE_ACTIVE, PMF_DUCKED}, {0, 0, PMF_SPRINTING | PMF_DUCKED}};
    for (const Case& c : cases)
    {
        ForgetEvents();
        ps_->waterlevel = c.waterlevel;
        ps_->eFlags = c.eFlags | EF_CROUCHING;
        ps_->pm_flags = c.pmFlags;
        // Starts each case as a settled crouch, with the crouch button held as well, so the stand
        // can only come from the forcing condition.
        ps_->viewHeightTarget = 40;
        Duck(BUTTON_CROUCH);
        EXPECT_EQ(ps_->viewHeightTarget, 60);
        EXPECT_FALSE(ps_->pm_flags & (PMF_PRONE | PMF_DUCKED));
        EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_STAND});
    }
}

TEST_F(StanceTest, ProneRefusedOnGroundTellsTheClientButNotInTheAirOrWhileHeld)
{
    ps_->waterlevel = 1; // wet ground refuses prone
    // The event names the stance the player is left in: stand here, crouch for the ducked player
    // below.
    Duck(BUTTON_PRONE);
    EXPECT_TRUE(ps_->pm_flags & PMF_NO_STANCE_CHANGE);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_STAND});

    ForgetEvents();
    ps_->pm_flags = PMF_DUCKED;
    ps_->viewHeightTarget = 40;
    Duck(BUTTON_PRONE);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_CROUCH});

    ForgetEvents();
    Duck(BUTTON_PRONE | BUTTON_STANCE_HELD);
    EXPECT_TRUE(Events().empty());

    ForgetEvents();
    // Clears the PMF_NO_STANCE_CHANGE left by the refusals above, so the last check shows that a
    // refusal in the air does not set it.
    ps_->pm_flags = 0;
    ps_->groundEntityNum = ENTITYNUM_NONE;
    Duck(BUTTON_PRONE);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(ps_->pm_flags & (PMF_PRONE | PMF_NO_STANCE_CHANGE));
}

TEST_F(StanceTest, StandingUpFromProneUnderALowRoof)
{
    MakeProne();
    g_ceiling = 60.0f; // a crouch fits, a stand does not
    // No stance button is a request to stand. The 70-high box does not fit, so the player ends in
    // a crouch, and since he did rise no event is raised.
    Duck(0);
    EXPECT_TRUE(ps_->pm_flags & PMF_DUCKED);
    EXPECT_FALSE(ps_->pm_flags & PMF_PRONE);
    EXPECT_EQ(ps_->viewHeightTarget, 40);
    EXPECT_EQ(pm_->proneChange, 1);
    EXPECT_TRUE(Events().empty());

    MakeProne();
    // The crouch reached above left PMF_DUCKED on, and MakeProne does not clear it.
    ps_->pm_flags &= ~PMF_DUCKED;
    pm_->proneChange = 0;
    // Now the 50-high crouch box does not fit either, while the 30-high prone one does.
    g_ceiling = 40.0f;
    Duck(0);
    EXPECT_TRUE(ps_->pm_flags & PMF_PRONE);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_PRONE});
    // The parameter tells which request was blocked: 1 for standing, 2 for crouching.
    EXPECT_EQ(LastParm(), 1u);

    ForgetEvents();
    Duck(BUTTON_CROUCH);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_PRONE});
    EXPECT_EQ(LastParm(), 2u);
}

TEST_F(StanceTest, CrouchedUnderARoofCannotStand)
{
    ps_->pm_flags = PMF_DUCKED;
    ps_->viewHeightTarget = 40;
    ps_->viewHeightCurrent = 40.0f;
    // Between the crouch height of 50 and the standing height of 70.
    g_ceiling = 55.0f;
    Duck(0);
    EXPECT_TRUE(ps_->pm_flags & PMF_DUCKED);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_CROUCH});
    EXPECT_EQ(LastParm(), 1u);
}

TEST_F(StanceTest, ScriptBansReplaceTheRequest)
{
    struct Case
    {
        int bans;
        int startFlags;
        int buttons;
        int event;
        int buttonsAfter;
    };
    // A banned stance gives way to another one that is allowed: crouch falls to prone, or to stand
    // if prone is banned too. A banned prone or stand keeps a crouched or prone player where he
    // is.
    const Case cases[] = {
        {PMF_NO_CROUCH, 0, BUTTON_CROUCH, EV_STANCE_FORCE_PRONE, BUTTON_PRONE},
        {PMF_NO_CROUCH | PMF_NO_PRONE, 0, BUTTON_CROUCH, EV_STANCE_FORCE_STAND, 0},
        {PMF_NO_PRONE, 0, BUTTON_PRONE, EV_STANCE_FORCE_STAND, 0},
        {PMF_NO_PRONE, PMF_DUCKED, BUTTON_PRONE, EV_STANCE_FORCE_CROUCH, BUTTON_CROUCH},
        {PMF_NO_STAND, 0, 0, EV_STANCE_FORCE_CROUCH, BUTTON_CROUCH},
        {PMF_NO_STAND, PMF_PRONE, 0, EV_STANCE_FORCE_PRONE, BUTTON_PRONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bans);
        ForgetEvents();
        ps_->pm_flags = c.bans | c.startFlags;
        ps_->viewHeightTarget = (c.startFlags & PMF_PRONE) ? 11 : (c.startFlags & PMF_DUCKED) ? 40 : 60;
        ps_->viewHeightLerpTime = 0;
        Duck(c.buttons);
        ASSERT_FALSE(Events().empty());
        EXPECT_EQ(Events()[0], c.event);
        // The command's own buttons are rewritten, so code that reads them after the stance check
        // sees the replaced request.
        EXPECT_EQ(pm_->cmd.buttons & (BUTTON_PRONE | BUTTON_CROUCH), c.buttonsAfter);
    }
}

TEST_F(StanceTest, AllStancesBannedIsADropError)
{
    ps_->pm_flags = PMF_NO_STAND | PMF_NO_CROUCH | PMF_NO_PRONE;
    EXPECT_COM_ERROR(ERR_DROP, "All stances disallowed for player", Duck(0));
    ps_->pm_type = PM_NORMAL_LINKED;
    // A linked player cannot lie down, so two bans already leave him no stance.
    ps_->pm_flags = PMF_NO_STAND | PMF_NO_CROUCH;
    EXPECT_COM_ERROR(ERR_DROP, "All stances (standing & crouching) disallowed for linked player", Duck(0));
}

TEST_F(StanceTest, LinkedPlayerNeverLiesDownAndLadderDropsTheStance)
{
    ps_->pm_type = PM_NORMAL_LINKED;
    Duck(BUTTON_PRONE);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_STAND});
    EXPECT_FALSE(ps_->pm_flags & (PMF_PRONE | PMF_DUCKED));

    ForgetEvents();
    ps_->pm_type = PM_NORMAL;
    ps_->pm_flags = PMF_LADDER;
    Duck(BUTTON_CROUCH);
    EXPECT_EQ(Events(), std::vector<int>{EV_STANCE_FORCE_STAND});
    EXPECT_EQ(ps_->viewHeightTarget, 60);
}

TEST_F(StanceTest, DeadAndLastStandEyesMoveLinearly)
{
    ps_->pm_type = PM_DEAD;
    Duck(0, 100);
    EXPECT_EQ(ps_->viewHeightTarget, 8);
    // These eyes move at 180 units a second from the very first step, without a table: 100 ms
    // takes off 18. For last stand, 40 - 18 lands exactly on the target of 22.
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 60.0f - 18.0f);
    ps_->pm_type = PM_LASTSTAND;
    ps_->viewHeightCurrent = 40.0f;
    Duck(0, 100);
    EXPECT_EQ(ps_->viewHeightTarget, 22);
    EXPECT_FLOAT_EQ(ps_->viewHeightCurrent, 22.0f);
}

TEST_F(StanceTest, LyingDownWhileMovingLeavesTheSightAndTheOverride)
{
    // Starting from a settled crouch lets the player go prone in this one step.
    ps_->viewHeightTarget = 40;
    ps_->viewHeightCurrent = 40.0f;
    ps_->pm_flags = PMF_DUCKED | PMF_SIGHT_AIMING;
    pm_->cmd.forwardmove = 127;
    Duck(BUTTON_PRONE);
    EXPECT_TRUE(ps_->pm_flags & PMF_PRONE);
    EXPECT_FALSE(ps_->pm_flags & (PMF_SIGHT_AIMING | PMF_PRONEMOVE_OVERRIDDEN));
    PM_SetProneMovementOverride(ps_.get());
    EXPECT_TRUE(ps_->pm_flags & PMF_PRONEMOVE_OVERRIDDEN);
}

// ---- view angles ---------------------------------------------------------------------------------------

namespace
{
int AngleToShort(float a)
{
    // A full turn is 65536 steps, and the mask wraps negative angles: -80 becomes 50972, which
    // reads back as about 280 degrees. Rounding to a step costs up to 0.003 degrees, hence the
    // loose comparisons of delta_angles.
    return static_cast<int>(std::lround(a * 65536.0f / 360.0f)) & 0xFFFF;
}
} // namespace

TEST_F(StanceTest, PitchBeyondTheLimitMovesIntoDeltaAngles)
{
    usercmd_s cmd{};
    cmd.angles[0] = AngleToShort(70.0f);
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(ps_->viewangles[0], 55.0f);
    // The view is the command's angle plus delta_angles. The limit cuts 70 to 55 and the 15 over
    // goes into the delta, so the player can turn back at once without first unwinding it.
    EXPECT_NEAR(ps_->delta_angles[0], -15.0f, 0.01f);
    cmd.angles[0] = 0; // releasing the input does not jump the view back
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_NEAR(ps_->viewangles[0], -15.0f, 0.01f);
    cmd.angles[0] = AngleToShort(-80.0f);
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(ps_->viewangles[0], -55.0f);
    EXPECT_NEAR(AngleDelta(ps_->delta_angles[0], 25.0f), 0.0f, 0.01f); // the same angle, from 280
}

TEST_F(StanceTest, ClampRangeOf180LeavesTheYawFreeAndJustBelowClamps)
{
    usercmd_s cmd{};
    cmd.angles[1] = AngleToShort(180.0f);
    ps_->eFlags = EF_VEHICLE_ACTIVE;
    ps_->viewAngleClampRange[0] = 180.0f;
    ps_->viewAngleClampRange[1] = 180.0f;
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    // 180 and -180 are the same yaw, so either sign is accepted.
    EXPECT_FLOAT_EQ(std::fabs(ps_->viewangles[1]), 180.0f);
    EXPECT_FLOAT_EQ(ps_->delta_angles[1], 0.0f);
    ps_->viewAngleClampRange[1] = 179.9f;
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_NEAR(ps_->viewangles[1], 179.9f, 0.001f);
    EXPECT_NEAR(ps_->delta_angles[1], -0.1f, 0.001f);
}

TEST_F(StanceTest, DeadPlayersOnlyLetTheLeanDecay)
{
    usercmd_s cmd{};
    cmd.angles[1] = AngleToShort(90.0f);
    ps_->pm_type = PM_DEAD;
    ps_->leanf = 0.5f;
    PM_UpdateViewAngles(ps_.get(), 140.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(ps_->viewangles[1], 0.0f);
    // The lean fades by 0.25 in 140 ms, while the turn in the command is ignored and the yaw stays
    // at 0.
    EXPECT_FLOAT_EQ(ps_->leanf, 0.25f);
}

TEST_F(StanceTest, LeanGrowsAtItsRateAndAWallAtHalfTheDistanceCutsItTo029)
{
    usercmd_s cmd{};
    cmd.buttons = BUTTON_LEANRIGHT;
    PM_UpdateViewAngles(ps_.get(), 70.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(ps_->leanf, 0.1f);
    // Five steps of 0.1 reach 0.5; the rest show that the lean stops there.
    for (int i = 0; i < 10; ++i)
        PM_UpdateViewAngles(ps_.get(), 70.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(ps_->leanf, 0.5f);

    // A wall half way to the full-lean point (leaning right at yaw 0 goes towards -y).
    float eye[3] = {0.0f, 0.0f, 60.0f};
    float full[3] = {eye[0], eye[1], eye[2]};
    AddLeanToPosition(full, 0.0f, 1.0f, 16.0f, 20.0f);
    ASSERT_LT(full[1], -1.0f);
    // The swept box reaches 8 to the side of the eye. With the wall 8 beyond the half-way point,
    // the trace stops at fraction 0.5.
    g_wallY = -8.0f + 0.5f * full[1];
    PM_UpdateViewAngles(ps_.get(), 70.0f, &cmd, PMOVE_HANDLER_SERVER);
    // Half the distance does not give half the lean: 1 - sqrt(1 - 0.5) is about 0.293.
    EXPECT_NEAR(ps_->leanf, 1.0f - std::sqrt(0.5f), 1e-4f);

    g_wallY = -FLT_MAX;
    cmd.buttons = 0;
    ps_->leanf = 0.5f;
    PM_UpdateViewAngles(ps_.get(), 140.0f, &cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(ps_->leanf, 0.25f);
}

TEST_F(StanceTest, ProneBodyFollowsTheViewAt55DegreesPerSecondWithinTheCap)
{
    MakeProne();
    usercmd_s cmd{};
    cmd.angles[1] = AngleToShort(100.0f);
    float lastBody = ps_->proneDirection;
    // In 50 ms the body turns by 55 * 0.05 = 2.75. The first step cuts the view to 2.75 + 85 =
    // 87.75 and moves the rest into the delta. The body goes on to 5.5 and 8.25, where the gap is
    // 79.5 and the turning ends; the last three steps change nothing.
    for (int i = 0; i < 6; ++i)
    {
        PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
        float off = std::fabs(AngleDelta(ps_->viewangles[1], ps_->proneDirection));
        EXPECT_LE(off, 85.0f + 1e-3f);
        EXPECT_LE(AngleDelta(ps_->proneDirection, lastBody), 2.75f + 1e-4f);
        lastBody = ps_->proneDirection;
    }
    // Three turns of 2.75 bring the view within 80 of the body; it stops there.
    EXPECT_NEAR(ps_->proneDirection, 8.25f, 1e-3f);
    EXPECT_NEAR(ps_->viewangles[1], 87.75f, 0.01f);
}

TEST_F(StanceTest, ProneViewPitchStaysWithin45OfTheTorso)
{
    MakeProne();
    ps_->proneTorsoPitch = -5.0f;
    usercmd_s cmd{};
    cmd.angles[0] = AngleToShort(50.0f);
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    // The cap counts from the torso: -5 + 45 = 40. The 10 over goes into the delta.
    EXPECT_NEAR(ps_->viewangles[0], 40.0f, 1e-3f);
    EXPECT_NEAR(ps_->delta_angles[0], -10.0f, 0.01f);
}

TEST_F(StanceTest, MantleHoldsTheYawWithinItsCap)
{
    ps_->pm_flags = PMF_MANTLE;
    ps_->mantleState.yaw = 0.0f;
    usercmd_s cmd{};
    cmd.angles[1] = AngleToShort(-70.0f);
    PM_UpdateViewAngles(ps_.get(), 50.0f, &cmd, PMOVE_HANDLER_SERVER);
    // The yaw is held 60 to the side of the mantle's yaw. It comes back in the range 0 to 360, so
    // -60 reads 300, and the delta takes the other 10.
    EXPECT_NEAR(ps_->viewangles[1], 300.0f, 0.01f);
    EXPECT_NEAR(ps_->delta_angles[1], 10.0f, 0.01f);
}

// ---- view bob ------------------------------------------------------------------------------------------

TEST(BobCycle, CycleStartsAtTwoPiAndAFullCycleIsFourPi)
{
    playerState_s ps{};
    // The cycle is 2 pi plus bobCycle / 255 of another 2 pi, so 0 gives 2 pi and 255 gives 4 pi.
    EXPECT_FLOAT_EQ(BG_GetBobCycle(&ps), 6.2831855f);
    ps.bobCycle = 255;
    EXPECT_FLOAT_EQ(BG_GetBobCycle(&ps), 2.0f * 6.2831855f);
    ps.bobCycle = 256 + 255; // only the low 8 bits count
    EXPECT_FLOAT_EQ(BG_GetBobCycle(&ps), 2.0f * 6.2831855f);
}

// The player state is a local one; the fixture is there for the variables that its SetUp
// registers.
TEST_F(StanceTest, BobAmplitudeGrowsWithSpeedByStanceAndIsCapped)
{
    playerState_s ps{};
    ps.viewHeightTarget = 60;
    const float cycle = 6.2831855f + 0.5f;
    // The vertical bob runs at twice the rate of the horizontal one, with a weaker overtone at
    // four times. The 0.5 added to the cycle keeps away from points where the sine is 0 and would
    // hide the amplitude.
    const float vShape = 0.75f * (std::sin(2.0f * cycle) + 0.2f * std::sin(4.0f * cycle + 1.5707964f));
    EXPECT_FLOAT_EQ(BG_GetVerticalBobFactor(&ps, cycle, 0.0f, 8.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(BG_GetVerticalBobFactor(&ps, cycle, 190.0f, 8.0f, 1.0f), 190.0f * 0.007f * vShape);
    EXPECT_FLOAT_EQ(BG_GetHorizontalBobFactor(&ps, cycle, 190.0f, 8.0f, 1.0f), 1.33f * std::sin(cycle));
    // 1200 * 0.007 = 8.4 is above the cap of 8, so the cap is used; 190 * 0.007 = 1.33 above stays
    // under it.
    EXPECT_FLOAT_EQ(BG_GetHorizontalBobFactor(&ps, cycle, 1200.0f, 8.0f, 1.0f), 8.0f * std::sin(cycle));

    // A crouched sprinter: vertical from the sprint values, horizontal from the ducked ones.
    ps.viewHeightTarget = 40;
    ps.pm_flags = PMF_SPRINTING;
    EXPECT_FLOAT_EQ(BG_GetVerticalBobFactor(&ps, cycle, 100.0f, 8.0f, 1.0f), 100.0f * 0.014f * vShape);
    EXPECT_FLOAT_EQ(BG_GetHorizontalBobFactor(&ps, cycle, 100.0f, 8.0f, 1.0f),
                    100.0f * 0.0075f * std::sin(cycle));

    // The sprint flag is still set, yet the vertical bob drops to the prone 0.005 instead of the
    // sprinting 0.014.
    ps.viewHeightTarget = 11;
    EXPECT_FLOAT_EQ(BG_GetVerticalBobFactor(&ps, cycle, 100.0f, 8.0f, 1.0f), 100.0f * 0.005f * vShape);
    EXPECT_FLOAT_EQ(BG_GetHorizontalBobFactor(&ps, cycle, 100.0f, 8.0f, 1.0f),
                    100.0f * 0.02f * std::sin(cycle));
}
