// The client game's frame: its order, the frames it refuses to draw, its clock and streaming hand-off.
#include "cg_fixture.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_shock.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_wind.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_public.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_services.h"
#include "client/cl_console.h"
#include "client/cl_local.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "hud/cg_warning_indicators.h"
#include "render/r_cgame.h"
#include "render/r_dvars.h"
#include "render/r_geomstream.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// The world under the fire sounds' listener: nothing.
int NoGround(const float* start, const float*, int, float* hit)
{
    hit[0] = start[0];
    hit[1] = start[1];
    hit[2] = start[2];
    return 0;
}

class CgFrameTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        // The client scripts' frame is not part of these tests.
        Dvar_RegisterInt("cl_paused", 1, 0, 2, 0, "");
        BG_Wind_RegisterDvars();
        // The client game's settings and the renderer's that its effects read.
        CG_RegisterDvars();
        R_RegisterDvars();
        // A dry world under the water trails.
        map_ = CMB_Build(CMB_MovementDescription());
        CMB_Install(map_.get());
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().geomStreamDone = true;
        bg_fireGroundHook = NoGround;
    }
    void TearDown() override
    {
        bg_fireGroundHook = nullptr;
        CM_Shutdown();
        CgTest::TearDown();
    }

    std::unique_ptr<CMB_Map> map_;

    // The newest reliable command the frame queued for the server; empty when none since the last call.
    std::string TakeReliableCommand()
    {
        clientConnection_t& clc = *connection_;
        if (clc.reliableSequence == clc.reliableAcknowledge)
            return "";
        clc.reliableAcknowledge = clc.reliableSequence;
        return clc.reliableCommands[clc.reliableSequence & (CL_MAX_RELIABLE_COMMANDS - 1)];
    }

    int Frame(int serverTime, int renderScreen = 1)
    {
        return CG_DrawActiveFrame(0, serverTime, DEMO_TYPE_NONE, CUBEMAPSHOT_NONE, 0, renderScreen);
    }
};

TEST_F(CgFrameTest, AFullFrameRunsItsStepsInOrder)
{
    cg().nextSnap->ps.otherFlags = 0x2; // the view is the local player's own
    cg().latestSnapshotTime = 60;
    cg().extraButtons = 0x40000;
    const int frameSamples = lagometer.frameCount;
    cg().nextSnap->ps.origin[0] = 40.0f;
    cg().rumbleScale = 1.0f;
    cg().gunPitch = cg().gunYaw = 99.0f;
    cg().refdef.dof.viewModelStart = 5.0f;
    g_hudGrenadeCount = 3; // the last frame's grenades
    EXPECT_EQ(Frame(100), 1);
    // The entity pass started from an empty grenade list and found none.
    EXPECT_EQ(g_hudGrenadeCount, 0u);
    // The frame ended in the hand-off to the next user command.
    EXPECT_EQ(clients[0].cgameExtraButtons, 0x40000);
    EXPECT_EQ(cg().extraButtons, 0);
    // The lagometer took the frame's distance from the newest snapshot.
    EXPECT_EQ(lagometer.frameCount, frameSamples + 1);
    EXPECT_EQ(lagometer.frameSamples[frameSamples % LAGOMETER_SAMPLE_COUNT], cg().time - 60);
    // The effects camera takes the renderer's far distance, which is read without a record.
    const std::vector<std::string> expected = {"R_ClearScene",
                                               "FX_BeginUpdate",
                                               "R_SetLodOrigin",
                                               "FX_SetNextUpdateTime",
                                               "FX_FillUpdateCmd",
                                               "R_UpdateFoliageModels",
                                               "FX_UpdateNonDependent",
                                               "R_FoliageNotifyPlayerPosition",
                                               "SND_UpdateWaterPlayer",
                                               "FX_SetNextUpdateCamera",
                                               "FX_UpdateSpotLight",
                                               "CG_Flame_Update_Source",
                                               "CG_Flame_Age_All_Objects",
                                               "FX_UpdateRemaining",
                                               "FX_EndUpdate",
                                               "FX_AddNonSpriteDrawSurfs",
                                               "FX_FillGenerateVertsCmd",
                                               "FX_GenerateVerts",
                                               "Menu_PaintAll"}; // the 2-D pass
    // The view weapon's animation and its placement in the scene record nothing: without a weapon in the
    // hands there is nothing to animate (the view-model tests animate one), and the gun aims where the view
    // looks with no depth of field of its own.
    EXPECT_EQ(Only(Trace(), expected), expected);
    EXPECT_EQ(cg().gunPitch, cg().refdefViewAngles[0]);
    EXPECT_EQ(cg().gunYaw, cg().refdefViewAngles[1]);
    EXPECT_EQ(cg().refdef.dof.viewModelStart, 0.0f);
    EXPECT_EQ(cg().rumbleScale, 0.0f);           // the entity pass ran
    EXPECT_EQ(cg().flamethrowerYawCap, 1000.0f); // the weapon's turn-rate caps were applied
    // The player was placed (from the snapshot, which the view is not predicted from) before the view.
    EXPECT_EQ(cg().predictedPlayerState.origin[0], 40.0f);
    EXPECT_EQ(cg().predictedPlayerEntity.pose.origin[0], 40.0f);
    EXPECT_EQ(bgs, nullptr);
    // The shock record follows the snapshot (no shock: the console's test shock, none either).
    EXPECT_EQ(cg().shellshock.parms, BG_GetShellshockParms(0));
    EXPECT_EQ(cg().shellshock.startTime, 0);
    EXPECT_EQ(cg().shellshock.sensitivity, 1.0f);
    // The depth of field comes from the snapshot; out of the water no sheeting shows.
    EXPECT_EQ(cg().refdef.dof.farBlur, cg().snap->ps.dofFarBlur);
    EXPECT_FALSE(cg().refdef.waterSheetingFx.enabled);
    EXPECT_EQ(cg().refdef.waterSheetingFx.duration, 3000);
    // Rumble hears from where the frame placed the eye.
    EXPECT_EQ(rumbleGlobArray[0].receiverEntNum, cg().nextSnap->ps.clientNum);
    EXPECT_EQ(std::memcmp(rumbleGlobArray[0].receiverPos, cg().refdef.vieworg, sizeof(float[3])), 0);
    // The skeleton cache was invalidated for the frame.
    EXPECT_NE(clients[0].skelTimeStamp, 0);
}

TEST_F(CgFrameTest, WithoutTheLocalPlayersOwnViewThePredictedEntityIsNotProcessed)
{
    cg().nextSnap->ps.commandTime = 90;
    EXPECT_EQ(Frame(100), 1);
    EXPECT_EQ(Count(Trace(), "CG_Player"), 0);
    // Prediction still ran: the predicted state starts from the newest snapshot.
    EXPECT_EQ(cg().predictedPlayerState.commandTime, 90);
}

TEST_F(CgFrameTest, FramesThatDrawNothing)
{
    struct Case
    {
        const char* what;
        bool loading;
        int renderScreen;
        bool noNextSnap;
        int snapFlags;
    } cases[] = {
        {"loading", true, 1, false, 0},
        {"renderScreen 0", false, 0, false, 0},
        {"no snapshot yet", false, 1, true, 0},
        {"0x2-flagged snapshot", false, 1, false, 0x2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cg().isLoading = c.loading;
        cg().snap = c.noNextSnap ? nullptr : &cg().activeSnapshots[0];
        cg().nextSnap = c.noNextSnap ? nullptr : &cg().activeSnapshots[1];
        cg().activeSnapshots[1].snapFlags = c.snapFlags;
        Com_ClearCallTrace();
        EXPECT_EQ(Frame(100, c.renderScreen), 0);
        const std::vector<std::string> trace = Trace();
        EXPECT_EQ(Count(trace, "CL_SetWaitingOnServerToLoadMap"), 0);
        EXPECT_EQ(Count(trace, "CG_DrawActive"), 0);
        EXPECT_EQ(Count(trace, "CL_SendCmd"), 0);
        EXPECT_EQ(bgs, nullptr);
        EXPECT_EQ(cg().time, 100); // the clock still runs
    }
}

TEST_F(CgFrameTest, TimeRunningBackRewindsEffectsWithAZeroFrameTime)
{
    Frame(500);
    Com_ClearCallTrace();
    Frame(650);
    EXPECT_EQ(cg().frametime, 150);
    EXPECT_EQ(cg().bgs.frametime, 150);
    EXPECT_EQ(Count(Trace(), "FX_RewindTo"), 0);
    Com_ClearCallTrace();
    EXPECT_EQ(Frame(400), 1);
    EXPECT_EQ(cg().frametime, 0);
    EXPECT_EQ(cg().oldTime, 400);
    EXPECT_EQ(cg().time, 400);
    EXPECT_EQ(cg().bgs.time, 400);
    EXPECT_EQ(Count(Trace(), "FX_RewindTo"), 1);
}

TEST_F(CgFrameTest, GeomStreamDoneIsSentOnceWhenStreamingGoesIdle)
{
    // The renderer's last update found nothing to stream: no level of this test streams geometry.
    const float eye[3] = {};
    R_GeomStreamUpdate(eye, 1);
    ASSERT_TRUE(R_GeomStreamIdle());
    cg().geomStreamDone = false;
    EXPECT_EQ(Frame(100), 1);
    EXPECT_TRUE(cg().geomStreamDone);
    EXPECT_EQ(TakeReliableCommand(), "geomstreamdone");
    EXPECT_NE(
        ConsoleText(14).find("Geometry streaming idle, game should be active or fading in from black\n"),
        std::string::npos);
    std::vector<std::string> trace = Trace();
    EXPECT_EQ(Count(trace, "SND_UnpauseAndFadeIn"), 1);
    EXPECT_EQ(Count(trace, "R_StreamUpdateResume"), 1);
    Com_ClearCallTrace();
    Frame(150);
    EXPECT_EQ(TakeReliableCommand(), "");
    EXPECT_EQ(Count(Trace(), "R_StreamUpdateResume"), 0);
    EXPECT_EQ(ConsoleText(14), "");
}

TEST_F(CgFrameTest, TheViewOffsetFollowsTheSnapshotPairAndTheEyeHeight)
{
    // A quarter of the way from the current snapshot to the next.
    cg().snap->serverTime = 75;
    cg().nextSnap->serverTime = 175;
    cg().snap->ps.origin[0] = 100.0f;
    cg().nextSnap->ps.origin[0] = 200.0f;
    cg().nextSnap->ps.viewHeightCurrent = 60.0f;
    EXPECT_EQ(Frame(100), 1);
    EXPECT_FLOAT_EQ(cg().refdef.viewOffset[0], 125.0f);
    EXPECT_FLOAT_EQ(cg().refdef.viewOffset[2], 60.0f);
    EXPECT_EQ(cg().refdef.time, 100);
}

TEST_F(CgFrameTest, AnOutOfRangeWeaponSelectionFallsToTheLowestOwnedWeapon)
{
    cg().weaponSelect = BG_GetNumWeapons();
    cg().predictedPlayerState.weapons[0] = 0;
    EXPECT_EQ(Frame(100), 1);
    EXPECT_EQ(cg().weaponSelect, 0u);
    EXPECT_NE(ConsoleText().find("WARNING: Invalid weaponSelect setting"), std::string::npos);
}
} // namespace
