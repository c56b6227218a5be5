// The local player's state each frame: prediction through the shared move over the movement level,
// the blend of the snapshot pair where it is not predicted, the prediction miss and its decay, a rider
// kept at his seat on the vehicle as drawn, and the transition's damage feedback and player-state events.
#include "cg_fixture.h"

#include "anim/dobj.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_predict.h"
#include "client/cl_main.h"
#include "client/cl_run_summary.h"
#include "collision/collision.h"
#include "core/hunk.h"
#include "script/scr_stringlist.h"
#include "support/dobj_systems.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "tests/bgame/pm_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
std::string PrintedSince(int start)
{
    std::string text;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        text += com_consoleBuffer[line];
    return text;
}

class CgPredictTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        LargeLocal_StaticInit();
        BG_RegisterDvars();
        CG_RegisterDvars();
        map_ = PmWorld_Load();
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        printStart_ = com_consoleBufferCurLine;
    }
    void TearDown() override
    {
        CM_Shutdown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
        CgTest::TearDown();
    }
    // A standing player above the movement level's floor, acknowledged up to commandTime.
    static void Player(playerState_s& ps, int commandTime)
    {
        PmWorld_InitPlayer(&ps, -100.0f, 0.0f, 40.0f);
        ps.commandTime = commandTime;
    }
    // The client's command history: commands at these server times, the last one the newest.
    void Commands(std::initializer_list<int> serverTimes, int yawDegrees = 0)
    {
        clientActive_t& cl = clients[0];
        for (int serverTime : serverTimes)
        {
            ++cl.cmdNumber;
            usercmd_s& cmd = cl.cmds[cl.cmdNumber & CL_CMD_MASK];
            cmd = usercmd_s{};
            cmd.serverTime = serverTime;
            cmd.angles[1] = static_cast<int>(static_cast<float>(yawDegrees) * 65536.0f / 360.0f) & 0xFFFF;
        }
    }
    void Set(const dvar_s* dvar, float value) { Dvar_SetFloatFromSource(dvar, value, DVAR_SOURCE_INTERNAL); }
    void SetInt(const dvar_s* dvar, int value) { Dvar_SetIntFromSource(dvar, value, DVAR_SOURCE_INTERNAL); }
    void SetBool(const dvar_s* dvar, bool value)
    {
        Dvar_SetBoolFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
    }
    std::string Printed() const { return PrintedSince(printStart_); }

    int printStart_ = 0;
    std::unique_ptr<CMB_Map> map_;
};

TEST_F(CgPredictTest, UnpredictedThePlayerIsBlendedBetweenTheSnapshots)
{
    Player(cg().snap->ps, 100);
    Player(cg().nextSnap->ps, 200);
    cg().snap->serverTime = 100;
    cg().nextSnap->serverTime = 200;
    cg().frameInterpolation = 0.5f;
    cg().snap->ps.origin[0] = 0.0f;
    cg().nextSnap->ps.origin[0] = 100.0f;
    cg().snap->ps.origin[2] = cg().nextSnap->ps.origin[2] = 40.0f;
    cg().snap->ps.viewangles[1] = 350.0f;
    cg().nextSnap->ps.viewangles[1] = 10.0f;
    cg().snap->ps.bobCycle = 250;
    cg().nextSnap->ps.bobCycle = 4;
    Commands({250}, 90);

    // A server flag: blended, view angles too.
    cg().nextSnap->ps.otherFlags = 0x2;
    CG_PredictPlayerState_Internal(0);
    EXPECT_FLOAT_EQ(cg().predictedPlayerState.origin[0], 50.0f);
    EXPECT_FLOAT_EQ(cg().predictedPlayerState.viewangles[1], 360.0f);
    EXPECT_EQ(cg().predictedPlayerState.bobCycle, 255); // the 8-bit cycle wrapped: 250 + 5
    EXPECT_EQ(cg().predictedPlayerState.commandTime, 200);

    // Prediction switched off: blended, the view angles from the newest command.
    cg().nextSnap->ps.otherFlags = 0;
    SetBool(cg_nopredict, true);
    CG_PredictPlayerState_Internal(0);
    EXPECT_FLOAT_EQ(cg().predictedPlayerState.origin[0], 50.0f);
    EXPECT_NEAR(cg().predictedPlayerState.viewangles[1], 90.0f, 0.01f);

    // Both snapshots at one time: exactly the next one.
    cg().snap->serverTime = 200;
    CG_PredictPlayerState_Internal(0);
    EXPECT_EQ(cg().predictedPlayerState.origin[0], 100.0f);
    EXPECT_EQ(cg().predictedPlayerState.bobCycle, 4);
}

TEST_F(CgPredictTest, WithNothingToReplayTheLastViewAnglesStay)
{
    Player(cg().snap->ps, 300);
    Player(cg().nextSnap->ps, 300);
    cg().snap->serverTime = cg().nextSnap->serverTime = 300;
    Commands({250, 300});
    cg().predictedPlayerState.viewangles[1] = 33.0f;
    SetInt(cg_showmiss, 1);
    CG_PredictPlayerState_Internal(0);
    EXPECT_EQ(cg().predictedPlayerState.viewangles[1], 33.0f);
    EXPECT_EQ(cg().predictedPlayerState.commandTime, 300);
    EXPECT_NE(Printed().find("no prediction run\n"), std::string::npos);
}

TEST_F(CgPredictTest, ReplayedCommandsMoveThePlayerAsTheServerWould)
{
    Player(cg().snap->ps, 100);
    Player(cg().nextSnap->ps, 100);
    cg().snap->serverTime = cg().nextSnap->serverTime = 100;
    cg().nextSnap->ps.velocity[0] = 200.0f;
    Commands({100, 150, 200});
    cg().predictedPlayerState.commandTime = 90; // last frame's prediction: no miss to measure
    CG_PredictPlayerState_Internal(0);

    playerState_s server = cg().nextSnap->ps;
    pmove_t pm{};
    usercmd_s previous = clients[0].cmds[1 & CL_CMD_MASK];
    for (int n : {2, 3})
    {
        PmWorld_InitRequest(&pm, &server, PMOVE_HANDLER_SERVER);
        pm.cmd = clients[0].cmds[n & CL_CMD_MASK];
        pm.oldcmd = previous;
        Pmove(&pm);
        previous = pm.cmd;
    }
    const playerState_s& predicted = cg().predictedPlayerState;
    EXPECT_EQ(predicted.commandTime, 200);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(predicted.origin[i], server.origin[i]) << i;
        EXPECT_EQ(predicted.velocity[i], server.velocity[i]) << i;
    }
    EXPECT_GT(predicted.origin[0], -100.0f + 15.0f);
}

TEST_F(CgPredictTest, AMissIsKeptAndDecaysByTheErrorDecay)
{
    struct Case
    {
        const char* what;
        float missX;          // last frame's prediction minus the snapshot's origin
        float errorDecay;     // ms
        float storedError;    // before
        int sinceStoredError; // ms between the stored miss and this frame
        float expectedError;  // after
        bool expectedNewTime;
    } cases[] = {
        {"a miss of 0.1 is ignored", 0.1f, 100.0f, 0.0f, 0, 0.0f, false},
        {"a first miss is stored", 5.0f, 100.0f, 0.0f, 1000, 5.0f, true},
        {"50 ms after a miss half of it stays", 3.0f, 100.0f, 4.0f, 50, 5.0f, true},
        {"with no decay a miss replaces the last", 3.0f, 0.0f, 4.0f, 50, 3.0f, true},
    };
    for (const Case& c : cases)
    {
        Player(cg().snap->ps, 100);
        Player(cg().nextSnap->ps, 100);
        cg().snap->serverTime = cg().nextSnap->serverTime = 100;
        Commands({100, 150});
        Set(cg_errordecay, c.errorDecay);
        cg().time = 2000;
        cg().oldTime = 1950;
        cg().predictedErrorTime = cg().time - c.sinceStoredError;
        cg().predictedError[0] = c.storedError;
        cg().predictedError[1] = cg().predictedError[2] = 0.0f;
        Player(cg().predictedPlayerState, 100);
        cg().predictedPlayerState.origin[0] += c.missX;
        const int storedTime = cg().predictedErrorTime;
        CG_PredictPlayerState_Internal(0);
        EXPECT_NEAR(cg().predictedError[0], c.expectedError, 1e-5f) << c.what;
        EXPECT_EQ(cg().predictedErrorTime, c.expectedNewTime ? cg().oldTime : storedTime) << c.what;
    }
}

// ---- riders -------------------------------------------------------------------------------------------

// A vehicle the player rides: "tag_player" (the driver's seat) 14 to the left of its origin and 24 up, and
// a passenger seat 30 to the right.
class CgRiderPredictTest : public CgPredictTest
{
  protected:
    static constexpr int VEHICLE = 7;
    void SetUp() override
    {
        CgPredictTest::SetUp();
        savedConst_ = StartDObjSystems();
        auto name = [](const char* s)
        { return static_cast<uint16_t>(SL_GetString(s, 0, SCRIPTINSTANCE_SERVER)); };
        scr_const.tag_body = name("tag_body");
        scr_const.tag_driver = name("tag_player");
        scr_const.tag_passenger1 = name("tag_passenger");
        list_ = {&store_.Build("vehicle",
                               {scr_const.tag_body, scr_const.tag_driver, scr_const.tag_passenger1}, {1, 2},
                               {0, 14, 24, 0, -30, 16}, {{0, 0, 0}, {0, 14, 24}, {0, -30, 16}}, 60.0f),
                 0, false};
        ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, VEHICLE, 0), nullptr);
        Vehicle().nextState.number = VEHICLE;
    }
    void TearDown() override
    {
        Com_SafeClientDObjFree(VEHICLE, 0);
        scr_const = savedConst_;
        DObjShutdown();
        CgPredictTest::TearDown();
    }
    static centity_s& Vehicle() { return cg_entitiesArray[0][VEHICLE]; }

    struct Frame
    {
        int time;
        float vehicle[3]; // where the client draws the vehicle this frame
        float yaw;        // and its heading
        int seat;         // the rider's, -1 on foot
        float server[3];  // the origin the snapshot carries
        int commandTime;  // acknowledged by the snapshot
        std::initializer_list<int> commands;
    };
    // One frame's prediction: the vehicle placed as the snapshot's entities are before it, the rider's
    // state from the server, the frame's new commands.
    void Predict(const Frame& f)
    {
        cg().oldTime = cg().time;
        cg().time = f.time;
        cg().snap->serverTime = cg().nextSnap->serverTime = f.commandTime;
        Vehicle().nextValid = 1;
        for (int i = 0; i < 3; ++i)
            Vehicle().pose.origin[i] = f.vehicle[i];
        Vehicle().pose.angles[0] = Vehicle().pose.angles[2] = 0.0f;
        Vehicle().pose.angles[1] = f.yaw;
        CL_ResetSkeletonCache(0);
        playerState_s& ps = cg().nextSnap->ps;
        Player(ps, f.commandTime);
        for (int i = 0; i < 3; ++i)
            ps.origin[i] = f.server[i];
        if (f.seat >= 0)
        {
            ps.pm_type = PM_NORMAL_LINKED;
            ps.eFlags |= EF_VEHICLE_ACTIVE;
            ps.viewlocked_entNum = VEHICLE;
            ps.vehiclePos = f.seat;
        }
        cg().snap->ps = ps;
        Commands(f.commands);
        CG_PredictPlayerState_Internal(0);
    }
    // Where the client has the seat's bone ({x, y, z} off the vehicle's origin) at the frame's placement.
    static void SeatAt(const Frame& f, float x, float y, float z, float* out)
    {
        const float yaw = f.yaw * static_cast<float>(M_PI) / 180.0f;
        out[0] = f.vehicle[0] + x * cosf(yaw) - y * sinf(yaw);
        out[1] = f.vehicle[1] + x * sinf(yaw) + y * cosf(yaw);
        out[2] = f.vehicle[2] + z;
    }

    scr_const_t savedConst_{};
    XModelStore store_;
    DObjModel_s list_{};
};

TEST_F(CgRiderPredictTest, ARiderIsAtHisSeatOnTheVehicleAsDrawnAndMissesOnlyWhenHeChangesPlace)
{
    struct Case
    {
        const char* what;
        Frame last;
        Frame now;
        bool miss;
    } cases[] = {
        // The server's seat is a snapshot ahead of the drawn vehicle; the commands do not move a rider.
        {"riding on while the vehicle drives and turns",
         {1000, {100, 0, 0}, 0, 0, {117, 14, 24}, 950, {950, 983, 1000}},
         {1033, {117, 0, 0}, 10, 0, {134, 17, 24}, 983, {1016, 1033}},
         false},
        {"getting in",
         {1000, {100, 0, 0}, 0, -1, {-100, 0, 40}, 950, {950, 983, 1000}},
         {1033, {100, 0, 0}, 0, 0, {100, 14, 24}, 983, {1016, 1033}},
         true},
        {"moving over to the driver's seat",
         {1000, {100, 0, 0}, 0, 5, {100, -30, 16}, 950, {950, 983, 1000}},
         {1033, {100, 0, 0}, 0, 0, {100, 14, 24}, 983, {1016, 1033}},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cg().predictedPlayerState = playerState_s{};
        cg().riderSeat = cgRiderSeat{};
        cg().predictedErrorTime = 0;
        cg().time = 900;
        Predict(c.last);
        const int misses = cl_runCounts.predictionMisses;
        Predict(c.now);
        EXPECT_EQ(cl_runCounts.predictionMisses - misses, c.miss ? 1 : 0);
        EXPECT_EQ(cg().predictedErrorTime, c.miss ? c.last.time : 0);
        float seat[3];
        SeatAt(c.now, 0, 14, 24, seat);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cg().predictedPlayerState.origin[i], seat[i], 1e-3f) << i;
        EXPECT_EQ(cg().predictedPlayerState.commandTime, 1033);
    }
}

// ---- transitions ----------------------------------------------------------------------------------

class CgTransitionTest : public CgPredictTest
{
  protected:
    // Each played event's number, in order.
    static std::vector<int> Played()
    {
        std::vector<int> events;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            const std::string name = com_callTrace[i];
            if (name == "CG_StartCameraTween")
                events.push_back(std::stoi(std::string(com_callTraceArgs[i]).substr(2)));
        }
        return events;
    }
    // Camera tweens carry their parameter to the log: a ring of them shows which slots played.
    static void Ring(playerState_s& ps, int sequence, std::initializer_list<int> parms)
    {
        ps.eventSequence = sequence;
        int slot = 0;
        for (int parm : parms)
        {
            ps.events[slot] = EV_START_CAMERA_TWEEN;
            ps.eventParms[slot] = static_cast<unsigned int>(parm * 1000);
            ++slot;
        }
    }
};

TEST_F(CgTransitionTest, NewEventsPlayOnceAndAReplacedSlotPlaysAgain)
{
    playerState_s ps{};
    playerState_s ops{};
    // A wrapped counter: 254 becomes -2 and the sequences -2, -1 and 0 play (slots 2, 3 and 0).
    Ring(ps, 1, {10, 11, 12, 13});
    Ring(ops, 254, {10, 11, 12, 13});
    CG_TransitionPlayerState(0, &ps, &ops);
    EXPECT_EQ(ops.eventSequence, -2);
    EXPECT_EQ(Played(), (std::vector<int>{12, 13, 10}));

    // Equal sequences: nothing, unless the server put another event in a played slot.
    Com_ClearCallTrace();
    Ring(ps, 9, {10, 11, 12, 13});
    Ring(ops, 9, {10, 11, 12, 13});
    CG_TransitionPlayerState(0, &ps, &ops);
    EXPECT_TRUE(Played().empty());
    ops.events[2] = EV_NONE;
    CG_TransitionPlayerState(0, &ps, &ops);
    EXPECT_EQ(Played(), (std::vector<int>{12}));

    // Six new events: the ring holds four.
    Com_ClearCallTrace();
    Ring(ps, 10, {20, 21, 22, 23});
    Ring(ops, 4, {20, 21, 22, 23});
    CG_TransitionPlayerState(0, &ps, &ops);
    EXPECT_EQ(Played(), (std::vector<int>{22, 23, 20, 21}));
}

TEST_F(CgTransitionTest, DamageKicksTheViewAndShowsWhereItCameFrom)
{
    cg().time = 5000;
    cg().snap->serverTime = 4900;
    playerState_s ps{};
    playerState_s ops{};

    // No direction: the view dips by half the clamped kick, no roll, no indicator.
    ps.damageEvent = 1;
    ps.damageCount = 1;
    ps.damageYaw = ps.damagePitch = 255;
    cg().v_dmg_roll = 3.0f;
    CG_TransitionPlayerState(0, &ps, &ops);
    EXPECT_FLOAT_EQ(cg().v_dmg_pitch, -2.5f); // 1 x 0.2 raised to 5, halved
    EXPECT_EQ(cg().v_dmg_roll, 0.0f);
    EXPECT_EQ(cg().v_dmg_time, 5500);
    EXPECT_EQ(cg().damageTime, 4900);
    for (const viewDamage_t& slot : cg().viewDamage)
        EXPECT_EQ(slot.time, 0);

    // The same damage event again: no feedback.
    cg().v_dmg_time = 0;
    ops.damageEvent = 1;
    CG_TransitionPlayerState(0, &ps, &ops);
    EXPECT_EQ(cg().v_dmg_time, 0);

    // Nine hits from a direction: the ninth replaces the oldest indicator.
    for (int hit = 0; hit < 9; ++hit)
    {
        cg().snap->serverTime = 6000 + hit;
        CG_DamageFeedback(0, 64, 0, 40);
    }
    int oldest = 1 << 30;
    for (const viewDamage_t& slot : cg().viewDamage)
    {
        oldest = std::min(oldest, slot.time);
        EXPECT_EQ(slot.duration, 2000);
        EXPECT_NEAR(std::fabs(slot.yaw - 64.0f / 255.0f * 360.0f), 0.0f, 10.0f);
    }
    EXPECT_EQ(oldest, 6001);
}

TEST_F(CgTransitionTest, ARespawnStartsTheLifeFromTheCurrentSnapshot)
{
    cg().snap->ps.origin[0] = 77.0f;
    cg().snap->ps.offHandIndex = 3;
    cg().time = 1234;
    cg().predictedError[0] = 5.0f;
    cg().adsViewErrorDone = 1;
    cg().v_dmg_pitch = 4.0f;
    cg().viewDamage[3].time = 99;
    cg().kickAngles[1] = 2.0f;
    cg().holdBreathTime = 700;
    cg().holdBreathInTime = 300;
    cg().holdBreathDelay = 400;
    cg().holdBreathFrac = 0.5f;
    CG_Respawn(0);
    EXPECT_EQ(cg().predictedPlayerState.origin[0], 77.0f);
    EXPECT_EQ(cg().weaponSelectTime, 1234);
    EXPECT_EQ(cg().equippedOffHand, 3);
    EXPECT_EQ(cg().predictedError[0], 0.0f);
    EXPECT_EQ(cg().adsViewErrorDone, 0);
    EXPECT_EQ(cg().v_dmg_pitch, 0.0f);
    EXPECT_EQ(cg().viewDamage[3].time, 0);
    EXPECT_EQ(cg().kickAngles[1], 0.0f);
    EXPECT_EQ(cg().heightToCeiling, FLT_MAX);
    EXPECT_EQ(Count(Trace(), "CG_ClearCameraShakes"), 1);
    // The breath is no longer held.
    EXPECT_EQ(cg().holdBreathTime, -1);
    EXPECT_EQ(cg().holdBreathInTime, 0);
    EXPECT_EQ(cg().holdBreathDelay, 0);
    EXPECT_EQ(cg().holdBreathFrac, 0.0f);
}
} // namespace

namespace
{
TEST_F(CgPredictTest, ViewHeightStepsCarryWhatIsLeftOfTheLastOne)
{
    struct Case
    {
        const char* what;
        int stepStart;    // of the step before
        float stepChange; // its height
        int time;         // now
        float viewChange; // the new step (0: none)
        int viewChangeTime;
        bool teleported;
        float expectedChange;
        int expectedStart;
    } cases[] = {
        {"8 carried and 10 new, capped at 16", 1000, 16.0f, 1050, 10.0f, 1050, false, 16.0f, 1050},
        {"a step down carries too", 1000, -8.0f, 1075, -4.0f, 1075, false, -6.0f, 1075},
        {"a step after the smoothing time carries nothing", 1000, 16.0f, 1150, 6.0f, 1150, false, 6.0f, 1150},
        {"below the minimum no step is taken", 1000, 16.0f, 1050, 0.5f, 1050, false, 16.0f, 1000},
        {"teleported: no step", 1000, 16.0f, 1050, 10.0f, 1050, true, 16.0f, 1000},
        {"teleported: an old step still expires", 1000, 16.0f, 1101, 10.0f, 1101, true, 0.0f, 1000},
        {"no step and expired", 1000, 16.0f, 1101, 0.0f, 1000, false, 0.0f, 1000},
    };
    for (const Case& c : cases)
    {
        cg().nextSnap->ps.pm_type = PM_NORMAL;
        cg().stepViewStart = c.stepStart;
        cg().stepViewChange = c.stepChange;
        cg().time = c.time;
        cg().playerTeleported = c.teleported;
        CG_UpdateStepViewSmoothing(&cg(), c.viewChange, c.viewChangeTime);
        EXPECT_FLOAT_EQ(cg().stepViewChange, c.expectedChange) << c.what;
        EXPECT_EQ(cg().stepViewStart, c.expectedStart) << c.what;
    }
}
} // namespace
