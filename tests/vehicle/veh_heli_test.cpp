// The player-driven helicopter over the yard: the sticks' fractions and dead zones, the hover jitter,
// flights into the north wall with and without soft collisions, the free-look button, held input, the
// script's collision warnings and the tilt a cancelled scripted move hands over.
#include "veh_fixture.h"

#include "collision/sv_world.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_random.h"
#include "game/g_scr_entry.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "support/heap_count.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr float kWallY = 1008.0f;    // the yard's north wall, 256 high
constexpr float kHeliRadius = 51.0f; // the body box of the helicopter's model: its one tag 50 out, plus 1

// The yard, a helicopter in it and its pilot on the player's client, with a script that prints each
// collision notify the helicopter hears with its arguments.
class HeliTest : public VehicleTest
{
  protected:
    void SetUp() override
    {
        VehicleTest::SetUp();
        CMB_Description d = CMB_YardLevelDescription();
        const auto savedEnts = cm.mapEnts;
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        cm.mapEnts = savedEnts;
        CM_ClearWorld();

        AddFiles({{"maps/test.gsc", kWatcher}});
        const CaughtComError error = CatchComError(
            [&]
            {
                Load({"maps/test"});
                watcher_ = Scr_GetFunctionHandle(SV, "maps/test", "main");
                EndLoad();
            });
        ASSERT_FALSE(error.raised) << error.message;
        G_srand(1234);
    }

    void TearDown() override
    {
        gentity_s& p = g_entities[0];
        if (p.r.linked)
            SV_UnlinkEntity(&p);
        p.client = nullptr;
        client_.sess.cmd = {};
        client_.ps.pm_flags = 0;
        client_.ps.eFlags = 0;
        for (const dvar_s* d :
             {vehHelicopterSoftCollisions, vehHelicopterScaleMovement, vehHelicopterInvertUpDown})
            Dvar_SetBool(d, d->reset.enabled);
        Dvar_SetInt(vehHelicopterYawAltitudeControls, 0);
        VehicleTest::TearDown();
    }

    // A helicopter facing the yaw after its first think, flown by the player, the script listening.
    gentity_s* Heli(std::array<float, 3> origin, float yaw = 90.0f)
    {
        gentity_s* e = VehicleEntity("vehicle_heli", origin, yaw);
        const CaughtComError error = CatchComError([&] { G_SpawnVehicle(e, "heli", 0); });
        EXPECT_FALSE(error.raised) << error.message;
        Think(e);
        gentity_s* p = &g_entities[0];
        p->client = &client_;
        p->r.inuse = 1;
        p->s.eType = ET_PLAYER;
        e->r.ownerNum.setEnt(p);
        p->r.ownerNum.setEnt(e);
        Scr_FreeThread(Scr_ExecEntThread(e, watcher_, 0), SV);
        Scr_IncTime(SV);
        Scr_TestLog().clear();
        return e;
    }

    void Sticks(int forward, int right, int pitch, int yaw, int buttons = 0)
    {
        client_.sess.cmd.forwardmove = static_cast<int8_t>(forward);
        client_.sess.cmd.rightmove = static_cast<int8_t>(right);
        client_.sess.cmd.pitchmove = static_cast<int8_t>(pitch);
        client_.sess.cmd.yawmove = static_cast<int8_t>(yaw);
        client_.sess.cmd.buttons = buttons;
    }


    static bool Starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

    std::unique_ptr<CMB_Map> map_;
    int watcher_ = 0;

  private:
    static constexpr const char* kWatcher = R"(
main()
{
    self thread watch("veh_collision");
    self thread watch("veh_predictedcollision");
}
watch(name)
{
    for (;;)
    {
        self waittill(name, a, b);
        print(name, a, b);
    }
}
)";
};

TEST_F(HeliTest, StickBytesBecomeFractionsWithTheirDeadZones)
{
    struct Case
    {
        const char* what;
        signed char move[4];
        bool scaleMovement;
        float fracs[4];
    };
    const Case cases[] = {
        {"full diagonal", {127, 127, 0, 0}, true, {0.70711f, 0.70711f, 0, 0}},
        {"full diagonal unscaled", {127, 127, 0, 0}, false, {0.70711f, 0.70711f, 0, 0}},
        {"back and left", {-127, -127, 0, 0}, true, {-0.70711f, -0.70711f, 0, 0}},
        {"straight on", {127, 0, 0, 0}, true, {1, 0, 0, 0}},
        // 38 is just under 30 % of a full push, and the diagonal's shrink takes it further under.
        {"slight strafe while flying on", {127, 38, 0, 0}, true, {0.95803f, 0, 0, 0}},
        {"slight strafe alone", {0, 38, 0, 0}, true, {0, 0, 0, 0}},
        {"strafe alone", {0, 50, 0, 0}, true, {0, 0.3937f, 0, 0}},
        // The smaller axis loses the difference of the two: 0.8930 and 0.4500 become 0.8930 and 0.2507.
        {"forward, strafing half", {127, 64, 0, 0}, true, {0.89302f, 0.25066f, 0, 0}},
        {"forward, strafing half unscaled", {127, 64, 0, 0}, false, {0.89302f, 0.45002f, 0, 0}},
        {"right stick inside its dead zone", {0, 0, 38, -38}, true, {0, 0, 0, 0}},
        {"right stick", {0, 0, 127, -64}, true, {0, 0, 1, -0.50394f}},
    };
    for (const Case& c : cases)
    {
        Dvar_SetBool(vehHelicopterScaleMovement, c.scaleMovement);
        float fracs[4];
        HELI_CmdScale(c.move, fracs);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(fracs[i], c.fracs[i], 1e-4f) << c.what << " axis " << i;
    }
}

TEST_F(HeliTest, TheAttitudeJittersOnlyBelowTheHoverSpeed)
{
    struct Case
    {
        float speed; // forward, inches per second
        float share; // of the jitter offset that reaches the attitude
    };
    const Case cases[] = {{0, 1}, {100, 0.75f}, {200, 0.5f}, {399, 0.0025f}, {400, 0}, {800, 0}};
    gentity_s* e = Heli({0, 0, 600});
    scr_vehicle_s* veh = e->scr_vehicle;
    const vehicle_physic_t rest = veh->phys;
    for (const Case& c : cases)
    {
        // The same frame twice, without jitter and then with a jitter target that holds its offset.
        float attitude[2][3];
        for (int run = 0; run < 2; ++run)
        {
            veh->phys = rest;
            veh->phys.bodyVel[0] = c.speed;
            veh->jitter = VehicleJitter{};
            if (run == 1)
            {
                veh->jitter = {100, 200, level.time + 1000, {8, 0, 8}, {0, 0, 0}, {4, 0, -3}, {4, 0, -3}};
                veh->jitter.jitterDeltaAccel[1] = 0.5f; // shows whether the jitter ran
            }
            const signed char move[4] = {};
            float bodyAccel[3];
            HELI_CalcAccel(e, move, bodyAccel, attitude[run]);
        }
        EXPECT_NEAR(attitude[1][0] - attitude[0][0], 4.0f * c.share, 1e-4f) << c.speed;
        EXPECT_NEAR(attitude[1][2] - attitude[0][2], -3.0f * c.share, 1e-4f) << c.speed;
        EXPECT_EQ(veh->jitter.jitterAccel[1], c.speed < 400 ? 0.5f : 0.0f) << c.speed;
    }
}

TEST_F(HeliTest, AJitterPeriodOfNothingOrLessLastsAStep)
{
    struct Case
    {
        int periodMin;
        int periodMax;
        bool draws;
    };
    // A maximum under the 66 ms the minimum becomes draws down to 0 and below.
    const Case cases[] = {{0, 0, false}, {0, 200, true}, {-1, 0, true}, {-5, -1000, true}, {40, -500, true}};
    for (const Case& c : cases)
    {
        VehicleJitter jitter = {c.periodMin, c.periodMax, 0, {5, 0, 5}, {}, {}, {}};
        for (int draw = 0; draw < 40; ++draw)
        {
            level.time = jitter.jitterEndTime + 1;
            HELI_UpdateJitter(&jitter);
            if (!c.draws)
            {
                EXPECT_EQ(jitter.jitterEndTime, 0) << c.periodMin;
                continue;
            }
            EXPECT_GT(jitter.jitterEndTime, level.time) << c.periodMin << " " << c.periodMax;
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_TRUE(std::isfinite(jitter.jitterPos[i])) << c.periodMin << " " << c.periodMax;
                // Each target lies within the range; a draw never carries the moving target past it.
                EXPECT_LE(std::fabs(jitter.jitterAccel[i]), 5.0f + 1e-4f)
                    << c.periodMin << " " << c.periodMax;
            }
            // No range, no target: the axis stays level.
            EXPECT_EQ(jitter.jitterAccel[1], 0.0f);
            EXPECT_EQ(jitter.jitterPos[1], 0.0f);
        }
    }
}

TEST_F(HeliTest, FlyingIntoAWallWarnsAndHitsItHardOnlyWithoutSoftCollisions)
{
    struct Case
    {
        bool soft;
        float impactMin; // the closing speed the collision reports
        float impactMax;
        float brakingGap; // the gap left when the speed first drops, at least
    };
    // Full stick to the north wall from 657 units off. Soft collisions brake a look-ahead second before
    // it and only creep the last unit, where the error is too small to brake for.
    const Case cases[] = {{false, 800, 1e9f, 0}, {true, 0, 100, 300}};
    for (const Case& c : cases)
    {
        Dvar_SetBool(vehHelicopterSoftCollisions, c.soft);
        gentity_s* e = Heli({0, 300, 128});
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        Sticks(127, 0, 0, 0);
        int firstWarning = -1;
        int firstCollision = -1;
        float impact = 0.0f;
        float brakingGap = -1.0f;
        for (int think = 0; think < 120 && firstCollision < 0; ++think)
        {
            const float speed = phys.vel[1];
            for (const std::string& heard : Step(e))
            {
                if (Starts(heard, "veh_predictedcollision") && firstWarning < 0)
                {
                    firstWarning = think;
                    EXPECT_TRUE(heard.ends_with(" (0, -1, 0)")) << heard;
                }
                float vel[3];
                if (Starts(heard, "veh_collision") &&
                    std::sscanf(heard.c_str(), "veh_collision (%f, %f, %f)", &vel[0], &vel[1], &vel[2]) == 3)
                {
                    firstCollision = think;
                    impact = vel[1];
                    EXPECT_TRUE(heard.ends_with(" (0, -1, 0)")) << heard;
                }
            }
            if (brakingGap < 0.0f && phys.vel[1] < speed)
                brakingGap = kWallY - kHeliRadius - phys.origin[1];
        }
        ASSERT_GE(firstCollision, 0) << c.soft;
        EXPECT_LT(firstWarning, firstCollision) << c.soft;
        EXPECT_GT(impact, c.impactMin) << c.soft;
        EXPECT_LT(impact, c.impactMax) << c.soft;
        EXPECT_GE(brakingGap, c.brakingGap) << c.soft;
        EXPECT_NEAR(phys.origin[1], kWallY - kHeliRadius, 0.5f) << c.soft;
        EXPECT_NEAR(phys.origin[2], 128.0f, 0.01f) << c.soft;
        G_FreeEntity(e);
    }
}

// The run's counts of a flight into the wall: every hit the scripts hear is a collision, a warning of one
// ahead is none, and each think that carried the helicopter on is a move of a helicopter.
TEST_F(HeliTest, TheRunCountsTheHitsAndTheThinksThatFlewNotTheWarnings)
{
    Dvar_SetBool(vehHelicopterSoftCollisions, false);
    gentity_s* e = Heli({0, 300, 128});
    const vehicle_physic_t& phys = e->scr_vehicle->phys;
    Sticks(127, 0, 0, 0);
    const VehRunCounts before = veh_runCounts;
    int hits = 0;
    int warnings = 0;
    int moved = 0;
    for (int think = 0; think < 60; ++think)
    {
        const std::array<float, 3> was = {phys.origin[0], phys.origin[1], phys.origin[2]};
        for (const std::string& heard : Step(e))
        {
            hits += Starts(heard, "veh_collision");
            warnings += Starts(heard, "veh_predictedcollision");
        }
        moved += was != std::array<float, 3>{phys.origin[0], phys.origin[1], phys.origin[2]};
    }
    ASSERT_GT(hits, 0);
    ASSERT_GT(warnings, 0);
    ASSERT_LT(moved, 60) << "pressed against the wall, the helicopter stands";
    EXPECT_EQ(veh_runCounts.collisions - before.collisions, hits);
    EXPECT_EQ(veh_runCounts.helicopterMoves - before.helicopterMoves, moved);
    EXPECT_EQ(veh_runCounts.planeMoves, before.planeMoves);
    G_FreeEntity(e);
}

TEST_F(HeliTest, ThePredictedCollisionCarriesTheVelocityAndTheWallsNormal)
{
    struct Case
    {
        float vel[3];
        const char* heard; // null for nothing
    };
    // Look-ahead 1 s from 700 with the body 51 out: the wall at 1008 is within 300 a second, not 200.
    const Case cases[] = {
        {{0, 300, 0}, "veh_predictedcollision (0, 300, 0) (0, -1, 0)"},
        {{0, 200, 0}, nullptr},
        {{0, 0, 0}, nullptr},
        {{-400, 0, 0}, nullptr},
        {{0, 0, -200}, "veh_predictedcollision (0, 0, -200) (0, 0, 1)"},
    };
    gentity_s* e = Heli({0, 700, 128});
    for (const Case& c : cases)
    {
        std::memcpy(e->scr_vehicle->phys.vel, c.vel, sizeof(c.vel));
        VEH_CheckForPredictedCrash(e);
        Scr_IncTime(SV);
        const std::vector<std::string> expected =
            c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{};
        EXPECT_EQ(Scr_TestLog(), expected);
        Scr_TestLog().clear();
    }
}

TEST_F(HeliTest, FreeLookHoldsHeightAndHeadingAndClampsTheView)
{
    struct Case
    {
        const char* what;
        int buttons;
        int controls;
        bool climbs;
        bool piloting;
    };
    const Case cases[] = {
        {"sticks", 0, 0, true, true},
        {"free look", 0x800, 0, false, false},
        {"free look, altitude on the bumpers", 0x800 | 0x4000, 2, false, false},
        {"altitude on the bumpers", 0x4000, 2, true, true},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Heli({0, 0, 400}, 0.0f);
        vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
        info->turretVertSpanUp = 20;
        info->turretVertSpanDown = 30;
        info->turretHorizSpanLeft = 40;
        info->turretHorizSpanRight = 50;
        client_.linkAnglesMinClamp[0] = client_.linkAnglesMinClamp[1] = -180;
        client_.linkAnglesMaxClamp[0] = client_.linkAnglesMaxClamp[1] = 180;
        Dvar_SetInt(vehHelicopterYawAltitudeControls, c.controls);
        Sticks(127, 127, 127, 127, c.buttons);
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        for (int think = 0; think < 10; ++think)
            Step(e);
        EXPECT_EQ(phys.origin[2] > 400.5f, c.climbs) << c.what;
        EXPECT_GT(e->scr_vehicle->speed, 200.0f) << c.what;
        EXPECT_EQ((client_.ps.eFlags & 0x80000) != 0, c.piloting) << c.what;
        if (c.piloting)
        {
            EXPECT_GT(phys.rotVel[1], 30.0f) << c.what;
            EXPECT_EQ(client_.linkAnglesMinClamp[0], -180.0f) << c.what;
        }
        else
        {
            // The diagonal's fractions of 0.707 times the left stick's 5 degrees a second.
            EXPECT_LT(phys.rotVel[1], 0.0f) << c.what;
            EXPECT_GT(phys.rotVel[1], -2.51f) << c.what;
            EXPECT_EQ(client_.linkAnglesMinClamp[0], -20.0f) << c.what;
            EXPECT_EQ(client_.linkAnglesMinClamp[1], -50.0f) << c.what;
            EXPECT_EQ(client_.linkAnglesMaxClamp[0], 30.0f) << c.what;
            EXPECT_EQ(client_.linkAnglesMaxClamp[1], 40.0f) << c.what;
        }
        G_FreeEntity(e);
    }
}

TEST_F(HeliTest, HeldInputSlowsToAHoverAtTheDecelerations)
{
    struct Case
    {
        int pmFlags;
        bool held;
    };
    for (const Case& c : {Case{0x400, true}, Case{0x800, true}, Case{0, false}})
    {
        gentity_s* e = Heli({0, 0, 600}, 0.0f);
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        phys.vel[0] = phys.bodyVel[0] = 300.0f;
        phys.vel[1] = phys.bodyVel[1] = 100.0f;
        client_.ps.pm_flags = c.pmFlags;
        Sticks(127, 127, 127, 127);
        float prev[2] = {300.0f, 100.0f};
        for (int think = 0; think < 20; ++think)
        {
            Step(e);
            if (!c.held)
                continue;
            // Top speed 2640 and acceleration 792: forward sheds 0.5 of that rate, sideways all of it.
            EXPECT_NEAR(phys.bodyVel[0], prev[0] * (1.0f - 0.066f * 0.15f), 1e-3f) << c.pmFlags;
            EXPECT_NEAR(phys.bodyVel[1], prev[1] * (1.0f - 0.066f * 0.3f), 1e-3f) << c.pmFlags;
            EXPECT_EQ(phys.angles[1], 0.0f) << c.pmFlags;
            EXPECT_EQ(phys.origin[2], 600.0f) << c.pmFlags;
            prev[0] = phys.bodyVel[0];
            prev[1] = phys.bodyVel[1];
        }
        if (!c.held)
        {
            EXPECT_GT(e->scr_vehicle->speed, 400.0f);
            EXPECT_GT(phys.origin[2], 600.0f);
        }
        client_.ps.pm_flags = 0;
        G_FreeEntity(e);
    }
}

TEST_F(HeliTest, TheLeftStickFliesWhereItPointsAndTheBodyLeansThatWay)
{
    struct Case
    {
        const char* what;
        int forward;
        int right;
        float dir[2]; // world direction of travel, facing +x
    };
    const Case cases[] = {
        {"forward", 127, 0, {1, 0}},
        {"back", -127, 0, {-1, 0}},
        {"right", 0, 127, {0, -1}},
        {"left", 0, -127, {0, 1}},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Heli({0, 0, 600}, 0.0f);
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        Sticks(c.forward, c.right, 0, 0);
        for (int think = 0; think < 10; ++think)
            Step(e);
        const float speed = std::sqrt(phys.vel[0] * phys.vel[0] + phys.vel[1] * phys.vel[1]);
        ASSERT_GT(speed, 100.0f) << c.what;
        EXPECT_NEAR(phys.vel[0] / speed, c.dir[0], 1e-3f) << c.what;
        EXPECT_NEAR(phys.vel[1] / speed, c.dir[1], 1e-3f) << c.what;
        // Pitch follows the forward axis and roll the left one, each with the motion along it.
        EXPECT_EQ(phys.angles[0] > 0.5f, c.dir[0] > 0) << c.what;
        EXPECT_EQ(phys.angles[0] < -0.5f, c.dir[0] < 0) << c.what;
        EXPECT_EQ(phys.angles[2] > 0.5f, c.dir[1] > 0) << c.what;
        EXPECT_EQ(phys.angles[2] < -0.5f, c.dir[1] < 0) << c.what;
        G_FreeEntity(e);
    }
}

TEST_F(HeliTest, ACancelledScriptedMoveHandsItsTiltToThePilot)
{
    gentity_s* e = Heli({0, 0, 600});
    vehicle_physic_t& phys = e->scr_vehicle->phys;
    const float pose[3] = {5, 90, -7};
    std::memcpy(phys.angles, pose, sizeof(pose));
    std::memcpy(phys.prevAngles, pose, sizeof(pose));
    phys.worldTiltVel[0] = 3.0f;
    e->scr_vehicle->flags |= VEH_FLAG_GOAL_MOVE;
    VEH_CancelAIMove(e);
    // Facing +y the forward axis is y and the left axis -x: pitch 5 of 10, roll -7 of 35.
    EXPECT_NEAR(phys.worldTilt[0], 0.2f, 1e-6f);
    EXPECT_NEAR(phys.worldTilt[1], 0.5f, 1e-6f);
    EXPECT_EQ(phys.worldTiltVel[0], 0.0f);

    // The pilot's first frame starts from that attitude rather than from level.
    Sticks(0, 0, 0, 0);
    Step(e);
    EXPECT_GT(phys.angles[0], 4.0f);
    EXPECT_LT(phys.angles[2], -5.0f);
}

TEST_F(HeliTest, AThinkAllocatesNothing)
{
    Dvar_SetBool(vehHelicopterSoftCollisions, true);
    gentity_s* e = Heli({0, 700, 128});
    e->scr_vehicle->jitter = {100, 200, 0, {2, 2, 2}, {}, {}, {}};
    Sticks(127, 40, 60, 60);
    Step(e);
    HeapCount_Start();
    for (int think = 0; think < 30; ++think)
    {
        level.time += VEH_THINK_MSEC;
        Think(e);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}

} // namespace
