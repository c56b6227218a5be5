// The move driver: slicing of long commands, the input filters and freezes, the end-of-move velocity
// rules, the stance getters, the event ring, and that a move takes no heap memory.
#include "bgame/bg_local.h"
#include "cgame/cg_pmove.h"
#include "game/g_pmove.h"
#include "support/cg_arrays.h"
#include "support/test_support.h"
#include "support/heap_count.h"
#include "tests/bgame/pm_world.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
// One slice as the hook saw it: its length, and the command's server time, which during a slice
// holds that slice's own end rather than the whole command's.
struct Slice
{
    int msec;
    int endTime;
};

// The hook receives no user data, so it reaches the running test through these globals. SetUp
// points them at the fixture and TearDown clears them before the fixture's vector is destroyed.
std::vector<Slice>* g_slices;
// Optional extra step for a test. It is a plain function pointer, so a lambda assigned here can't
// capture anything.
void (*g_sliceAction)(const pmove_t* pm, const pml_t* pml);

// The slice is recorded before the action runs, so the record holds the values the move driver
// passed in even if the action changes the player.
void RecordSlice(const pmove_t* pm, const pml_t* pml)
{
    if (g_slices)
        g_slices->push_back({pml->msec, pm->cmd.serverTime});
    if (g_sliceAction)
        g_sliceAction(pm, pml);
}

// A still player high above the open floor of the movement level, without gravity or speed.
class PmoveTest : public PmWorldTest
{
  protected:
    void SetUp() override
    {
        // The base runs first so that the values below have the last word.
        PmWorldTest::SetUp();
        // Every absolute time passed to MoveTo is measured from here: MoveTo(1150) asks for 150
        // ms.
        ps_->commandTime = 1000;
        ps_->origin[0] = -800.0f;
        ps_->origin[1] = 800.0f;
        ps_->origin[2] = 300.0f;
        ps_->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        ps_->groundEntityNum = ENTITYNUM_NONE;
        pm_->ps = ps_.get();
        pm_->handler = PMOVE_HANDLER_SERVER;
        pm_->localClientNum = -1;
        pm_->tracemask = MASK_PLAYERSOLID_CLIENT;
        g_slices = &slices_;
        g_sliceAction = nullptr;
        pm_sliceHook = RecordSlice;
    }

    // The hooks are global and would outlive this fixture, so they are all reset here, including
    // the trace hook that only some tests set.
    void TearDown() override
    {
        pm_sliceHook = nullptr;
        pm_traceHook = nullptr;
        g_slices = nullptr;
        g_sliceAction = nullptr;
        PmWorldTest::TearDown();
    }

    // Only the time changes. The other command fields carry over from the previous call, and Pmove
    // writes its filtered input back into them, so a test has to set a button or axis again if the
    // last move cleared it.
    void MoveTo(int serverTime)
    {
        pm_->cmd.serverTime = serverTime;
        Pmove(pm_.get());
    }

    std::vector<Slice> slices_;
};

// Every trace starts and stays in solid: the player moves only as the slice hook moves him.
void SealedTrace(trace_t* results, const float*, const float*, const float*, const float*, int, int,
                 const col_prim_t*, int)
{
    *results = trace_t{};
    // Zero fraction together with both solid flags reports a trace that got nowhere, whatever its
    // start, end or mask.
    results->fraction = 0.0f;
    results->startsolid = true;
    results->allsolid = true;
}

// From 1000 the slices end at 1066, 1132 and 1150, so the last one takes the 18 ms left over.
TEST_F(PmoveTest, LongCommandsRunInSlicesOfAtMost66Msec)
{
    MoveTo(1150);
    ASSERT_EQ(slices_.size(), 3u);
    EXPECT_EQ(slices_[0].msec, 66);
    EXPECT_EQ(slices_[1].msec, 66);
    EXPECT_EQ(slices_[2].msec, 18);
    EXPECT_EQ(slices_[2].endTime, 1150);
    EXPECT_EQ(ps_->commandTime, 1150);
    EXPECT_EQ(pm_->cmd.serverTime, 1150);
    EXPECT_EQ(pm_->oldcmd.serverTime, 1150);
}

// The gap is 5000 ms, but the start is pulled up to 5000, so the first slice ends at 5066. Fifteen
// slices of 66 ms make 990, and the sixteenth covers the last 10.
TEST_F(PmoveTest, OnlyTheLastSecondOfALongGapIsSimulated)
{
    MoveTo(6000);
    ASSERT_EQ(slices_.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(slices_[i].msec, 66) << i;
    EXPECT_EQ(slices_[15].msec, 10);
    EXPECT_EQ(slices_[0].endTime, 5066);
    EXPECT_EQ(ps_->commandTime, 6000);
}

TEST_F(PmoveTest, ACommandOfNowOrThePastMovesNothing)
{
    // A fractional speed makes the check sharper: had the end-of-move truncation run, 123.5 would
    // have become 123 and the byte comparison would fail.
    ps_->velocity[0] = 123.5f;
    playerState_s before = *ps_;
    MoveTo(1000);
    MoveTo(900);
    EXPECT_TRUE(slices_.empty());
    EXPECT_EQ(memcmp(&before, ps_.get(), sizeof(before)), 0);
}

// The true difference, 4294967295 ms, doesn't fit in a signed int. The result must still be the
// clamped last second, hence the same 16 slices as any long gap.
TEST_F(PmoveTest, ExtremeTimesDoNotOverflowTheCatchUp)
{
    ps_->commandTime = INT_MIN;
    MoveTo(INT_MAX);
    EXPECT_EQ(slices_.size(), 16u);
    EXPECT_EQ(ps_->commandTime, INT_MAX);
}

TEST_F(PmoveTest, AFrozenPlayerKeepsOnlyStanceButtonsAndStops)
{
    ps_->pm_flags = PMF_FROZEN;
    ps_->velocity[0] = 200.0f;
    // Minus one sets every button bit, so whatever remains afterwards is exactly what the filter
    // lets through.
    pm_->cmd.buttons = -1;
    pm_->cmd.forwardmove = 100;
    pm_->cmd.rightmove = -50;
    MoveTo(1050);
    EXPECT_EQ(pm_->cmd.buttons, BUTTON_PRONE | BUTTON_CROUCH);
    EXPECT_EQ(pm_->cmd.forwardmove, 0);
    EXPECT_EQ(pm_->cmd.rightmove, 0);
    EXPECT_EQ(ps_->velocity[0], 0.0f);
}

TEST_F(PmoveTest, TheSpawnHoldPassesAttackAndEndsWhenAttackAndProneAreReleased)
{
    ps_->pm_flags = PMF_RESPAWNED;
    pm_->cmd.buttons = BUTTON_ATTACK | BUTTON_JUMP | BUTTON_CROUCH;
    pm_->cmd.forwardmove = 127;
    MoveTo(1050);
    EXPECT_EQ(pm_->cmd.buttons, BUTTON_ATTACK | BUTTON_CROUCH);
    EXPECT_EQ(pm_->cmd.forwardmove, 0);
    EXPECT_TRUE(ps_->pm_flags & PMF_RESPAWNED);
    // Attack and prone are now both up, which ends the hold. Jump is still removed in this move,
    // so the input filter applies to the releasing move too.
    pm_->cmd.buttons = BUTTON_JUMP;
    MoveTo(1100);
    EXPECT_EQ(pm_->cmd.buttons, 0);
    EXPECT_FALSE(ps_->pm_flags & PMF_RESPAWNED);
}

TEST_F(PmoveTest, ADeadLikePlayerGetsNoForwardOrSideInput)
{
    for (int type : {PM_LASTSTAND, PM_REVIVE, PM_DEAD})
    {
        // The input is set again on each pass because the previous move zeroed it, and the time is
        // relative because a move that isn't later than commandTime does nothing.
        ps_->pm_type = type;
        pm_->cmd.forwardmove = 90;
        pm_->cmd.rightmove = 90;
        MoveTo(ps_->commandTime + 50);
        EXPECT_EQ(pm_->cmd.forwardmove, 0) << type;
        EXPECT_EQ(pm_->cmd.rightmove, 0) << type;
    }
}

TEST_F(PmoveTest, ADeadPlayerStopsCollidingWithBodies)
{
    ps_->pm_type = PM_DEAD;
    MoveTo(1050);
    // The move edits the request's own mask and leaves the other content bits alone. A caller that
    // reuses the request for a living player must set the mask again.
    EXPECT_EQ(pm_->tracemask, MASK_PLAYERSOLID_CLIENT & ~CONTENTS_BODY_BITS);
}

// Backward input sets the flag, while forward or purely sideways input clears it. With no input at
// all the earlier value stays, which the last two cases show for both values.
TEST_F(PmoveTest, TheBackwardFlagFollowsForwardInputAndStaysWithoutInput)
{
    struct Case
    {
        int before;
        int forward;
        int right;
        bool after;
    } cases[] = {
        {0, -10, 0, true},
        {PMF_BACKWARDS_RUN, 1, 0, false},
        {PMF_BACKWARDS_RUN, 0, 20, false},
        {PMF_BACKWARDS_RUN, 0, 0, true},
        {0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        ps_->pm_flags = c.before;
        pm_->cmd.forwardmove = static_cast<int8_t>(c.forward);
        pm_->cmd.rightmove = static_cast<int8_t>(c.right);
        MoveTo(ps_->commandTime + 50);
        EXPECT_EQ((ps_->pm_flags & PMF_BACKWARDS_RUN) != 0, c.after) << c.forward << " " << c.right;
    }
}

// The flags aren't reset between the steps, so each step checks that the move itself sets or
// clears EF_FIRING.
TEST_F(PmoveTest, FiringFlagNeedsAReadyWeaponAndNoFriendlyInSights)
{
    pm_->cmd.buttons = BUTTON_ATTACK;
    MoveTo(1050);
    EXPECT_TRUE(ps_->eFlags & EF_FIRING);
    ps_->weapFlags = PWF_FRIENDLY_FIRE;
    MoveTo(1100);
    EXPECT_FALSE(ps_->eFlags & EF_FIRING);
    ps_->weapFlags = 0;
    pm_->cmd.buttons = 0;
    ps_->weaponTime = 30; // the shot's fire time still runs
    MoveTo(1150);
    EXPECT_TRUE(ps_->eFlags & EF_FIRING);
    ps_->weaponstate = WEAPON_RELOADING;
    pm_->cmd.buttons = BUTTON_ATTACK;
    MoveTo(1200);
    EXPECT_FALSE(ps_->eFlags & EF_FIRING);
}

TEST_F(PmoveTest, ADeployedWeaponOffTheTurretAsksOnceToBreakDown)
{
    ps_->weaponstate = WEAPON_DEPLOYED;
    MoveTo(1050);
    // The weapon machine takes the request in the same move and breaks the weapon down.
    EXPECT_FALSE(ps_->weapFlags & PWF_BREAKDOWN_REQUESTED);
    // Start and finish of the breakdown land in ring slots 0 and 1 within a single move. The count
    // staying at 2 after the second move shows that nothing is asked again.
    EXPECT_EQ(ps_->eventSequence, 2);
    EXPECT_EQ(ps_->events[0], EV_WEAPON_BREAKING_DOWN);
    EXPECT_EQ(ps_->eventParms[0], 0u);
    EXPECT_EQ(ps_->events[1], EV_WEAPON_FINISH_BREAKING_DOWN);
    EXPECT_EQ(ps_->weaponstate, WEAPON_READY);
    MoveTo(1100);
    EXPECT_EQ(ps_->eventSequence, 2);
}

// The velocity the walk would have left is replaced by the slice's displacement when the player fell
// short of half of it, and is truncated to whole units either way.
TEST_F(PmoveTest, EndOfMoveVelocityFromDisplacementAndTruncated)
{
    // Each move is one slice of 50 ms. At speed 400 the full path is 20 units; a quarter of it is
    // 5 units, less than half, so the speed becomes 5 / 0.05 = 100. In the first case the full
    // path is covered and the velocity is only truncated toward zero: -3.7 gives -3, not -4.
    struct Case
    {
        float velocity[3];
        float moveFraction; // of velocity x frametime actually covered
        float expected[3];
    } cases[] = {
        {{10.9f, -3.7f, 0.2f}, 1.0f, {10, -3, 0}},
        {{400, 0, 0}, 0.25f, {100, 0, 0}},
        {{400, 0, 0}, 0.0f, {0, 0, 0}},
    };
    pm_traceHook = SealedTrace;
    // Static so that the lambda below can use it without a capture, which the function pointer
    // requires.
    static float s_fraction;
    g_sliceAction = [](const pmove_t* pm, const pml_t* pml)
    {
        for (int i = 0; i < 3; ++i)
            pm->ps->origin[i] += pm->ps->velocity[i] * pml->frametime * s_fraction;
    };
    for (const Case& c : cases)
    {
        s_fraction = c.moveFraction;
        for (int i = 0; i < 3; ++i)
        {
            ps_->velocity[i] = c.velocity[i];
            // Starting each case from the origin keeps the previous case's displacement out of
            // this one.
            ps_->origin[i] = 0.0f;
        }
        MoveTo(ps_->commandTime + 50);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ps_->velocity[i], c.expected[i]) << c.velocity[0] << " axis " << i;
    }
}

// The old velocity starts at zero and moves toward 100 by the slice's 0.05 s, giving 5. The action
// covers the full path, so the displacement rule doesn't replace the velocity first.
TEST_F(PmoveTest, OldVelocityBlendsTowardVelocityByTheSliceLength)
{
    pm_traceHook = SealedTrace;
    g_sliceAction = [](const pmove_t* pm, const pml_t* pml)
    {
        for (int i = 0; i < 3; ++i)
            pm->ps->origin[i] += pm->ps->velocity[i] * pml->frametime;
    };
    ps_->velocity[0] = 100.0f;
    MoveTo(1050);
    EXPECT_FLOAT_EQ(ps_->oldVelocity[0], 5.0f);
    EXPECT_EQ(ps_->oldVelocity[1], 0.0f);
}

TEST_F(PmoveTest, TheCommandsAnglesTurnTheView)
{
    // Command angles are 16-bit turns: 0x4000 is a quarter of 65536, or 90 degrees, and the delta
    // of 10 brings the view to 100.
    pm_->cmd.angles[1] = 0x4000;
    ps_->delta_angles[1] = 10.0f;
    MoveTo(1050);
    EXPECT_FLOAT_EQ(ps_->viewangles[1], 100.0f);
}

TEST_F(PmoveTest, AMoveTakesNoHeapMemory)
{
    // The recording hook grows a vector, and its allocations would be counted as the move's.
    pm_sliceHook = nullptr;
    pm_->cmd.buttons = BUTTON_ATTACK | BUTTON_SPRINT;
    pm_->cmd.forwardmove = 127;
    // The counter sees an allocation that the optimiser cannot drop: its address leaves through a
    // volatile.
    HeapCount_Start();
    void* volatile sentinel = ::operator new(sizeof(int));
    ::operator delete(sentinel);
    // Proves that the counter works; a dead counter would also report the zero expected below.
    EXPECT_GT(HeapCount_Stop(), 0);
    HeapCount_Start();
    for (int t = 1100; t <= 3000; t += 100)
        MoveTo(t);
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_EQ(ps_->commandTime, 3000);
}

// Eye height 22 reads as prone on dry ground, crouch at water level 1 and stand from level 2,
// while 11 stays prone even at level 3. Height 8 is lower than both yet counts as standing, so a
// plain "lower means prone" threshold would be wrong.
TEST(PmoveStance, EffectiveStanceFromEyeHeightAndWater)
{
    struct Case
    {
        int viewHeightTarget;
        int waterlevel;
        int stance;
    } cases[] = {
        {22, 0, PM_STANCE_PRONE}, {22, 1, PM_STANCE_CROUCH}, {22, 2, PM_STANCE_STAND},
        {22, 3, PM_STANCE_STAND}, {40, 0, PM_STANCE_CROUCH}, {11, 3, PM_STANCE_PRONE},
        {60, 0, PM_STANCE_STAND}, {8, 0, PM_STANCE_STAND},
    };
    for (const Case& c : cases)
    {
        playerState_s ps{};
        ps.viewHeightTarget = c.viewHeightTarget;
        ps.waterlevel = c.waterlevel;
        EXPECT_EQ(PM_GetEffectiveStance(&ps), c.stance) << c.viewHeightTarget << " " << c.waterlevel;
    }
    EXPECT_EQ(PM_GetStanceEx(PM_STANCE_CROUCH, 1), PM_STANCE_BACKWARD_CROUCH);
    EXPECT_EQ(PM_GetStanceEx(PM_STANCE_STAND, 1), PM_STANCE_BACKWARD_RUN);
    EXPECT_EQ(PM_GetStanceEx(PM_STANCE_PRONE, 0), PM_STANCE_PRONE);
}

// On the ground 30 and 40 combine to 50 and the vertical 70 is ignored. On a ladder only the 70
// counts, and it reads as zero until 500 ms after jumpTime: 1499 gives 0, 1500 gives 70.
TEST(PmoveSpeed, BobSpeedIsVerticalOnLaddersAndHorizontalElsewhere)
{
    playerState_s ps{};
    ps.velocity[0] = 30.0f;
    ps.velocity[1] = 40.0f;
    ps.velocity[2] = 70.0f;
    EXPECT_FLOAT_EQ(BG_GetSpeed(&ps, 0), 50.0f);
    ps.pm_flags = PMF_LADDER;
    ps.jumpTime = 1000;
    EXPECT_EQ(BG_GetSpeed(&ps, 1499), 0.0f);
    EXPECT_EQ(BG_GetSpeed(&ps, 1500), 70.0f);
}

TEST(PmoveEvents, TheRingKeepsTheLastFourAndTheSequenceWrapsAt256)
{
    playerState_s ps{};
    // EV_NONE is dropped without using up a slot or advancing the sequence.
    BG_AddPredictableEventToPlayerstate(EV_NONE, 7, &ps);
    EXPECT_EQ(ps.eventSequence, 0);
    for (int i = 1; i <= 5; ++i)
        BG_AddPredictableEventToPlayerstate(100 + i, 0x10000 + i, &ps);
    EXPECT_EQ(ps.eventSequence, 5);
    EXPECT_EQ(ps.events[0], 105); // the fifth overwrote the first
    // The parameter passed was 0x10005; the bit above the low 16 is not kept.
    EXPECT_EQ(ps.eventParms[0], 5u);
    EXPECT_EQ(ps.events[1], 102);
    // The sequence is 5, so this goes to slot 5 mod 4 = 1, and the event number is cut to its low
    // 8 bits.
    BG_AddPredictableEventToPlayerstate(0x1FF, 0, &ps);
    EXPECT_EQ(ps.events[1], 0xFF);
    // Slot 255 mod 4 is 3, and the sequence then wraps to 0. As 256 is a multiple of 4, the next
    // event goes to slot 0 and the ring order survives the wrap.
    ps.eventSequence = 255;
    PM_AddEvent(&ps, EV_JUMP);
    EXPECT_EQ(ps.eventSequence, 0);
    EXPECT_EQ(ps.events[3], EV_JUMP);
}

TEST(PmoveHandlers, EachSideHasItsOwnCallbackSet)
{
    EXPECT_EQ(pmoveHandlers[PMOVE_HANDLER_CLIENT].trace, CG_TraceCapsule);
    // Null entries on the client side mean that code going through this table must test these two
    // callbacks before calling them.
    EXPECT_EQ(pmoveHandlers[PMOVE_HANDLER_CLIENT].playerEvent, nullptr);
    EXPECT_EQ(pmoveHandlers[PMOVE_HANDLER_CLIENT].entityLinkFromPMove, nullptr);
    EXPECT_EQ(pmoveHandlers[PMOVE_HANDLER_SERVER].trace, G_TraceCapsule);
    EXPECT_EQ(pmoveHandlers[PMOVE_HANDLER_SERVER].playerEvent, G_PlayerEvent);
    EXPECT_EQ(pmoveHandlers[PMOVE_HANDLER_SERVER].isEntWalkable, G_IsEntWalkable);
}

TEST(PmoveRecord, ClearingTheRequestKeepsTheProximityCache)
{
    auto pm = std::make_unique<pmove_t>();
    pm->numtouch = 5;
    pm->handler = 1;
    pm->proximity_data.nprims = 3;
    PM_ClearMoveRequest(pm.get());
    EXPECT_EQ(pm->numtouch, 0);
    EXPECT_EQ(pm->handler, 0);
    EXPECT_EQ(pm->ps, nullptr);
    EXPECT_EQ(pm->proximity_data.nprims, 3);
}
} // namespace

namespace
{
using PmoveTwins = PmWorldTest;

// The server and the client's prediction run the same commands on the same world and must agree on
// every player state, move after move.
TEST_F(PmoveTwins, ServerAndPredictionAgreeOnRandomCommandStreams)
{
    CgArrays cgArrays; // the client game's records that prediction reads
    auto server = std::make_unique<pmove_t>();
    auto client = std::make_unique<pmove_t>();
    auto serverPs = std::make_unique<playerState_s>();
    auto clientPs = std::make_unique<playerState_s>();
    // A fixed seed makes every run identical, so the move number in a failure message can be
    // reproduced.
    unsigned seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>(seed >> 17); // 0..32767
    };
    // The position is drawn once, outside the loop, so both players get the same one. The command
    // time is saved before the players are set up again and then restored, so time keeps running
    // forward across respawns.
    auto respawn = [&]
    {
        float x = static_cast<float>(next() % 1800 - 900);
        float y = static_cast<float>(next() % 1800 - 900);
        int time = serverPs->commandTime;
        for (playerState_s* ps : {serverPs.get(), clientPs.get()})
        {
            PmWorld_InitPlayer(ps, x, y, 120.0f);
            ps->commandTime = time;
        }
    };
    PmWorld_InitRequest(server.get(), serverPs.get(), PMOVE_HANDLER_SERVER);
    PmWorld_InitRequest(client.get(), clientPs.get(), PMOVE_HANDLER_CLIENT);
    respawn();
    int ticks = 0;
    int moved = 0;
    for (int move = 0; move < 100000; ++move)
    {
        float before[3] = {serverPs->origin[0], serverPs->origin[1], serverPs->origin[2]};
        usercmd_s cmd{};
        // Steps of 1 to 80 ms: never an empty move, and those above 66 ms are split into two
        // slices.
        cmd.serverTime = serverPs->commandTime + 1 + next() % 80;
        cmd.buttons = next() | (next() << 15);
        // Negative pitches wrap into the 16-bit range, so -4000 becomes 61536.
        cmd.angles[0] = (next() % 8000 - 4000) & 0xFFFF; // pitch within +-22 degrees
        cmd.angles[1] = next() * 2;
        cmd.forwardmove = static_cast<int8_t>(next());
        cmd.rightmove = static_cast<int8_t>(next());
        int pmType = next() % 16;
        // Draws past the last listed type fall back to normal movement, which makes it more
        // frequent than the others.
        if (pmType > PM_DEAD_LINKED)
            pmType = PM_NORMAL;
        for (pmove_t* pm : {server.get(), client.get()})
        {
            pm->ps->pm_type = pmType;
            // Pmove changes the command, the touch count and the mask in place, so both sides get
            // fresh copies before each move.
            pm->cmd = cmd;
            pm->numtouch = 0;
            pm->tracemask = MASK_PLAYERSOLID_CLIENT;
            Pmove(pm);
        }
        // Byte equality is stricter than comparing values, and stopping at the first mismatch
        // names the move where the two sides parted.
        ASSERT_EQ(memcmp(serverPs.get(), clientPs.get(), sizeof(playerState_s)), 0) << "move " << move;
        ASSERT_EQ(server->numtouch, client->numtouch) << "move " << move;
        const float* o = serverPs->origin;
        moved += o[0] != before[0] || o[1] != before[1] || o[2] != before[2];
        // The tick test comes last, so it counts only moves that ended inside the bounds. A player
        // who stays inside is moved elsewhere once the count passes 400.
        if (fabsf(o[0]) > 1000.0f || fabsf(o[1]) > 1000.0f || o[2] < -50.0f || o[2] > 600.0f || ++ticks > 400)
        {
            respawn();
            ticks = 0;
        }
    }
    // Guards against empty agreement: two players who never moved would also match on every
    // comparison.
    EXPECT_GT(moved, 50000); // the streams really walk, fall and fly through the level
}
} // namespace
