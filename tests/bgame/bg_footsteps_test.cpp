// Footsteps and foliage on a small analytic world (a concrete floor and an optional bush): four steps
// per bob cycle while walking, the sprint cycle scale without the sprint speed, the still-standing
// reset, ladder steps running the cycle backwards, the animation tables, and the foliage intervals.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar_fixture.h"
#include "tests/bgame/pm_world.h"
#include "tools/pm_analytic_world.h"

#include <memory>
#include <vector>

namespace
{
constexpr int CONCRETE = 5;

class FootstepsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        BG_RegisterDvars();
        pm_traceHook = PMW_Trace;
        pm_waterHeightHook = PMW_WaterHeight;
        pm_proximityCacheOff = true;
        World(false);
        ps_ = std::make_unique<playerState_s>();
        pm_ = std::make_unique<pmove_t>();
        PmWorld_InitPlayer(ps_.get(), 0.0f, 0.0f, 0.0f);
        PmWorld_InitRequest(pm_.get(), ps_.get(), PMOVE_HANDLER_SERVER);
    }

    void TearDown() override
    {
        pm_traceHook = nullptr;
        pm_waterHeightHook = nullptr;
        pm_proximityCacheOff = false;
        bg_weaponDefs[1] = nullptr;
        DvarTest::TearDown();
    }

    void World(bool bush)
    {
        std::vector<PMW_Brush> w;
        w.push_back(
            {{-5000, -500, -16}, {5000, 500, 0}, CONTENTS_SOLID, CONCRETE << 20, ENTITYNUM_WORLD, {}});
        if (bush)
            w.push_back({{-5000, -500, 0}, {5000, 500, 40}, CONTENTS_FOLIAGE, 0, ENTITYNUM_WORLD, {}});
        PMW_SetWorld(std::move(w));
    }

    // One footstep step on the ground (or in the air) with this input, velocity and slice.
    void Step(float vx, float vz, int forward, int msec = 50)
    {
        ps_->velocity[0] = vx;
        ps_->velocity[2] = vz;
        pm_->cmd.forwardmove = static_cast<int8_t>(forward);
        pm_->cmd.serverTime += msec;
        pml_t pml{};
        pml.msec = msec;
        pml.groundTrace.surfaceFlags = CONCRETE << 20;
        PM_Footsteps(pm_.get(), &pml);
    }

    std::vector<int> NewEvents()
    {
        std::vector<int> out;
        for (; seen_ < ps_->eventSequence; ++seen_)
            out.push_back(ps_->events[seen_ & (MAX_PS_EVENTS - 1)]);
        return out;
    }

    std::unique_ptr<playerState_s> ps_;
    std::unique_ptr<pmove_t> pm_;
    int seen_ = 0;
};

TEST_F(FootstepsTest, WalkingAtAnEvenSpeedStepsFourTimesPerBobCycle)
{
    usercmd_s last{};
    int quarters = 0, steps = 0, turns = 0;
    for (int move = 0; move < 200; ++move)
    {
        PmWorld_InitRequest(pm_.get(), ps_.get(), PMOVE_HANDLER_SERVER);
        usercmd_s cmd{};
        cmd.serverTime = ps_->commandTime + 50;
        cmd.forwardmove = 127;
        pm_->cmd = cmd;
        pm_->oldcmd = last;
        int before = ps_->bobCycle;
        Pmove(pm_.get());
        last = cmd;
        int advance = (ps_->bobCycle - before) & 0xFF;
        ASSERT_LT(advance, 64);
        if (move < 20)
        {
            NewEvents(); // accelerating and landing
            continue;
        }
        quarters += (before + advance) / 64 - before / 64;
        turns += advance;
        for (int e : NewEvents())
        {
            ASSERT_EQ(e, EV_FOOTSTEP_RUN);
            ++steps;
        }
        EXPECT_EQ(ps_->eventParms[(ps_->eventSequence - 1) & (MAX_PS_EVENTS - 1)], unsigned(CONCRETE));
    }
    EXPECT_NEAR(ps_->velocity[0], 190.0f, 1.0f);
    EXPECT_GT(turns, 5 * 256);
    EXPECT_EQ(steps, quarters);
    EXPECT_NEAR(steps, turns * 4 / 256, 1);
}

TEST_F(FootstepsTest, TheSprintBitPicksTheSprintCycleScaleEvenBelowTheSprintSpeed)
{
    auto def = std::make_unique<WeaponDef>();
    def->fSprintCycleScale = 2.0f;
    def->fDuckedSprintCycleScale = 3.0f;
    bg_weaponDefs[1] = def.get();
    ps_->weapon = 1;
    ps_->groundEntityNum = ENTITYNUM_WORLD;
    // 100 u/s: above the run threshold (60), below the sprint one (185): a run, bob factor 0.335.
    Step(100.0f, 0.0f, 127);
    EXPECT_EQ(ps_->bobCycle, static_cast<int>(0.335f * 100.0f / 190.0f * 50.0f));
    ps_->bobCycle = 0;
    ps_->pm_flags |= PMF_SPRINTING;
    Step(100.0f, 0.0f, 127);
    EXPECT_EQ(ps_->bobCycle, static_cast<int>(0.335f * 100.0f / 190.0f * 50.0f * 2.0f));
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_STAND, 0, 0), ANIM_MT_RUN);
    // At sprint speed the camera bob factor and the sprint speed take over.
    ps_->bobCycle = 0;
    Step(200.0f, 0.0f, 127);
    EXPECT_EQ(ps_->bobCycle, static_cast<int>(0.5f * 200.0f / (190.0f * 1.5f) * 50.0f * 2.0f));
}

TEST_F(FootstepsTest, StandingStillWithAResidualSpeedResetsTheCycle)
{
    ps_->groundEntityNum = ENTITYNUM_WORLD;
    ps_->bobCycle = 100;
    Step(0.5f, 0.0f, 0);
    EXPECT_EQ(ps_->bobCycle, 0);
    EXPECT_FLOAT_EQ(pm_->xyspeed, 0.5f);
    // Sliding without input above the move threshold keeps it.
    ps_->bobCycle = 100;
    Step(50.0f, 0.0f, 0);
    EXPECT_EQ(ps_->bobCycle, 100);
}

TEST_F(FootstepsTest, ClimbingDownALadderRunsTheCycleBackwardsWithAStepEachQuarter)
{
    ps_->groundEntityNum = ENTITYNUM_NONE;
    ps_->pm_flags |= PMF_LADDER;
    ps_->vLadderVec[0] = -1.0f; // the ladder is at +x; nothing is there, so the step sounds of wood
    pm_->cmd.serverTime = 5000;
    int steps = 0, crossings = 0, cycle = 0;
    for (int move = 0; move < 40; ++move)
    {
        Step(0.0f, -100.0f, 0);
        for (int e : NewEvents())
        {
            EXPECT_EQ(e, EV_FOOTSTEP_RUN);
            EXPECT_EQ(ps_->eventParms[(seen_ - 1) & (MAX_PS_EVENTS - 1)], 21u);
            ++steps;
        }
        // 0.45 x 100 / 95.25 x 50 = 23.6 back per move, truncated after the sum.
        int back = (cycle - ps_->bobCycle) & 0xFF;
        EXPECT_TRUE(back == 23 || back == 24) << back;
        crossings += cycle / 64 != ps_->bobCycle / 64;
        cycle = ps_->bobCycle;
    }
    EXPECT_EQ(steps, crossings);
    EXPECT_GE(steps, 14);
    // Just after a jump off it the ladder does not step.
    ps_->jumpTime = pm_->cmd.serverTime;
    int before = ps_->bobCycle;
    Step(0.0f, -100.0f, 0);
    EXPECT_EQ(ps_->bobCycle, before);
}

TEST_F(FootstepsTest, TheAnimationTablesFollowStanceDirectionAndWater)
{
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_STAND, 0, 1), ANIM_MT_SPRINT);
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_STAND, 1, 0), ANIM_MT_WALK);
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_BACKWARD_CROUCH, 0, 1), ANIM_MT_RUNCRBK);
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_BACKWARD_PRONE, 1, 0), ANIM_MT_WALKPRONEBK);
    ps_->waterlevel = 3;
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_BACKWARD_RUN, 0, 0), ANIM_MT_SWIMBK);
    EXPECT_EQ(PM_GetMoveAnim(ps_.get(), PM_STANCE_CROUCH, 0, 1), ANIM_MT_SWIM);
    EXPECT_EQ(PM_GetNotMovingAnim(PM_STANCE_CROUCH, ANIM_MT_TURNRIGHT), ANIM_MT_TURNRIGHTCR);
    EXPECT_EQ(PM_GetNotMovingAnim(PM_STANCE_STAND, ANIM_MT_TURNLEFT), ANIM_MT_TURNLEFT);
    EXPECT_EQ(PM_GetNotMovingAnim(PM_STANCE_PRONE, ANIM_MT_TURNRIGHT), ANIM_MT_IDLEPRONE);
    EXPECT_EQ(PM_GetStanceIdleAnim(PMF_PRONE | PMF_DUCKED), ANIM_MT_IDLEPRONE);
    EXPECT_EQ(PM_GetStanceIdleAnim(PMF_DUCKED), ANIM_MT_IDLECR);
    EXPECT_EQ(PM_GetFlinchAnim(2), ANIM_MT_FLINCH_LEFT);
    EXPECT_EQ(PM_GetFlinchAnim(7), ANIM_MT_FLINCH_FORWARD) << "a direction from outside the four";
    // Flinching lasts "player_dmgtimer_flinchTime" (500) of the damage's duration.
    ps_->damageDuration = 800;
    ps_->damageTimer = 301;
    EXPECT_TRUE(PM_ShouldFlinch(ps_.get()));
    ps_->damageTimer = 300;
    EXPECT_FALSE(PM_ShouldFlinch(ps_.get()));
}

TEST_F(FootstepsTest, TheMaxSpeedOfTheBobFollowsInputWalkAndWeapon)
{
    pm_->cmd.forwardmove = 127;
    pm_->cmd.rightmove = 127;
    Dvar_SetFloatByName("player_strafeSpeedScale", 0.6f); // strafe x 0.7
    EXPECT_FLOAT_EQ(PM_GetMaxSpeed(pm_.get(), 0, 0), 190.0f * 0.5f * 1.7f);
    ps_->pm_flags |= PMF_BACKWARDS_RUN;
    Dvar_SetFloatByName("player_backSpeedScale", 0.5f);
    EXPECT_FLOAT_EQ(PM_GetMaxSpeed(pm_.get(), 1, 0), 190.0f * 0.85f * 0.75f * 0.4f);
    pm_->cmd.rightmove = 0;
    auto def = std::make_unique<WeaponDef>();
    def->moveSpeedScale = 0.9f;
    def->adsMoveSpeedScale = 0.5f;
    bg_weaponDefs[1] = def.get();
    ps_->weapon = 1;
    EXPECT_FLOAT_EQ(PM_GetMaxSpeed(pm_.get(), 0, 1), 190.0f * 0.5f * 1.5f * 0.9f);
    ps_->pm_flags |= PMF_WALKING;
    EXPECT_FLOAT_EQ(PM_GetMaxSpeed(pm_.get(), 1, 0), 190.0f * 0.5f * 0.4f * 0.5f);
    // No base speed: the cycle stands still instead of dividing by zero.
    EXPECT_EQ(PM_GetBobMove(PM_STANCE_STAND, 100.0f, 0.0f, 0, 0), 0.0f);
}

TEST_F(FootstepsTest, FoliageRustlesFasterWithSpeedAndAStopResetsTheTimer)
{
    World(true);
    struct Case
    {
        float speed;
        int interval;
    } cases[] = {{180.0f, 500}, {40.0f, 1500}, {110.0f, 1000}, {400.0f, 500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        ps_->foliageSoundTime = 0;
        pm_->xyspeed = c.speed;
        std::vector<int> times;
        for (int t = 10000; t < 14000; t += 10)
        {
            pm_->cmd.serverTime = t;
            int before = ps_->eventSequence;
            PM_FoliageSounds(pm_.get());
            if (ps_->eventSequence != before)
            {
                EXPECT_EQ(ps_->events[before & (MAX_PS_EVENTS - 1)], EV_FOLIAGE_SOUND);
                times.push_back(t);
            }
        }
        ASSERT_GE(times.size(), 2u);
        EXPECT_EQ(times[0], 10000) << "the first contact rustles at once";
        // The first move past the interval rustles again.
        EXPECT_EQ(times[1] - times[0], c.interval + 10);
    }
    // Standing more than 500 ms resets the timer: the next contact rustles at once.
    ps_->foliageSoundTime = 4000;
    pm_->xyspeed = 0.0f;
    pm_->cmd.serverTime = 4400;
    PM_FoliageSounds(pm_.get());
    EXPECT_EQ(ps_->foliageSoundTime, 4000);
    pm_->cmd.serverTime = 4510;
    PM_FoliageSounds(pm_.get());
    EXPECT_EQ(ps_->foliageSoundTime, 0);
    pm_->xyspeed = 180.0f;
    pm_->cmd.serverTime = 4520;
    int before = ps_->eventSequence;
    PM_FoliageSounds(pm_.get());
    EXPECT_EQ(ps_->eventSequence, before + 1);
    // Outside foliage nothing rustles.
    World(false);
    ps_->foliageSoundTime = 0;
    before = ps_->eventSequence;
    PM_FoliageSounds(pm_.get());
    EXPECT_EQ(ps_->eventSequence, before);
}
} // namespace

// The legs turn towards the torso on the spot: the side follows which way the legs lag, the legs take the
// torso's yaw, and an end time that has passed is cleared.
TEST(FootstepsTurnAnimTest, TheLegsTurnTowardsTheTorsoAndAPassedEndTimeClears)
{
    auto context = std::make_unique<bgs_t>();
    bgs_t* saved = bgs;
    bgs = context.get();
    bgs->time = 1000;
    clientInfo_t& ci = bgs->clientinfo[0];
    struct Case
    {
        int yawing;
        float legsYaw;
        int endTime;
        int type;
        int endAfter;
    };
    const Case cases[] = {
        {1, 30.0f, 0, ANIM_MT_TURNRIGHT, 0},
        {1, -30.0f, 0, ANIM_MT_TURNLEFT, 0},
        {1, 30.0f, 900, ANIM_MT_TURNRIGHT, 0},
        {1, 30.0f, 1500, ANIM_MT_TURNRIGHT, 1500},
        {0, 30.0f, 1500, 0, 1500},
        {0, 30.0f, 900, 0, 0},
    };
    for (const Case& c : cases)
    {
        ci.legs.yawing = c.yawing;
        ci.legs.yawAngle = c.legsYaw;
        ci.torso.yawAngle = 10.0f;
        ci.turnAnimEndTime = c.endTime;
        ci.turnAnimType = 0;
        EXPECT_EQ(PM_Footsteps_TurnAnim(&ci), c.type) << c.legsYaw << " " << c.endTime;
        EXPECT_EQ(ci.legs.yawAngle, 10.0f);
        EXPECT_EQ(ci.turnAnimEndTime, c.endAfter);
        EXPECT_EQ(ci.turnAnimType, c.yawing ? c.type : 0);
    }
    bgs = saved;
}
