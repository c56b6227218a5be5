// Water trails: which ripple plays where and when, the feet of a wading entity, the due time of moving
// waders, actors held near the surface, the water sounds, and the test effect's interval.
#include "cg_fixture.h"
#include "support/fx_defaults.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_pmove.h"
#include "cgame/cg_water_trail.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "tools/cm_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Water from -200 up to the surface at 0, over a wide area.
class CgWaterTrailTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        // The test effect's name is one no zone here holds.
        FxDefaults_Add();
        CMB_Description d = CMB_MovementDescription();
        const float mins[3] = {-1000, -1000, -200};
        const float maxs[3] = {1000, 1000, 0};
        CMB_AddWaterVolume(&d, mins, maxs);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        cgMedia.physicsWaterEffects[6] = Fake(6);
        cgMedia.physicsWaterEffects[7] = Fake(7);
        cg().time = 10000;
        cg().frametime = 100;
        s_testEffect[0] = {};
        const float probe[3] = {0, 0, -10};
        surface_ = CG_GetWaterHeight(probe);
        ASSERT_NEAR(surface_, 0.0f, 0.25f);
    }
    void TearDown() override
    {
        cgMedia = {};
        s_testEffect[0] = {};
        CM_Shutdown();
        CgTest::TearDown();
    }
    const FxEffectDef* Fake(int i) { return reinterpret_cast<const FxEffectDef*>(&fakes_[i]); }
    std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (!std::strcmp(com_callTrace[i], name))
                out.push_back(com_callTraceArgs[i]);
        return out;
    }
    std::string Ripple(int effect, float x, float y, float z)
    {
        char text[160];
        snprintf(text, sizeof(text), "%p %i %g %g %g", static_cast<const void*>(Fake(effect)), cg().time, x,
                 y, z);
        return text;
    }
    centity_s& Ent(int n) { return cg_entitiesArray[0][n]; }

    // The sound's arguments: handle, speed, view height, then the surface.
    std::string Sound(const char* head)
    {
        char text[160];
        snprintf(text, sizeof(text), "%s %g", head, surface_);
        return text;
    }

    std::unique_ptr<CMB_Map> map_;
    char fakes_[8] = {};
    float surface_ = 0.0f; // where the world's water surface is found
};

TEST_F(CgWaterTrailTest, DeepWaterFromThirtyGivesTheWaistRipple)
{
    struct Case
    {
        float z;
        int effect;
    };
    for (const Case c : {Case{-30.0f, 6}, Case{-29.5f, 7}, Case{-100.0f, 6}})
    {
        Com_ClearCallTrace();
        int due = 0;
        const float pos[3] = {5, 6, c.z};
        CG_DrawWaterTrail(0, pos, 0.0f, due);
        EXPECT_EQ(Calls("FX_PlayOrientedEffect"), (std::vector<std::string>{Ripple(c.effect, 5, 6, 0)}))
            << c.z;
        EXPECT_GE(due, cg().time + 600);
        EXPECT_LT(due, cg().time + 1100);
    }
    // Not yet due, or questionable effects switched off: nothing.
    Com_ClearCallTrace();
    int due = cg().time;
    const float pos[3] = {0, 0, -10};
    CG_DrawWaterTrail(0, pos, 0.0f, due);
    Dvar_SetBoolByName("wii_disableQuestionableFx", true);
    due = 0;
    CG_DrawWaterTrail(0, pos, 0.0f, due);
    EXPECT_TRUE(Calls("FX_PlayOrientedEffect").empty());
    EXPECT_EQ(due, 0);
}

TEST_F(CgWaterTrailTest, TheLocalPlayerRipplesAndSoundsUnlessLinked)
{
    playerState_s& ps = cg().predictedPlayerState;
    ps.origin[2] = -10.0f;
    ps.velocity[0] = 3.0f;
    ps.velocity[1] = 4.0f;
    ps.viewHeightCurrent = 60.0f;
    ps.clientNum = 2;
    CG_DrawWaterTrail(0);
    EXPECT_EQ(Calls("FX_PlayOrientedEffect"), (std::vector<std::string>{Ripple(7, 0, 0, surface_)}));
    EXPECT_EQ(Calls("SND_UpdateWaterPlayer"), (std::vector<std::string>{Sound("8 5 60")}));
    EXPECT_GT(cg().nextRippleTime, cg().time);
    // Questionable effects off: the sound still follows.
    Com_ClearCallTrace();
    Dvar_SetBoolByName("wii_disableQuestionableFx", true);
    cg().nextRippleTime = 0;
    CG_DrawWaterTrail(0);
    EXPECT_TRUE(Calls("FX_PlayOrientedEffect").empty());
    EXPECT_EQ(Calls("SND_UpdateWaterPlayer").size(), 1u);
    // Linked: neither.
    Com_ClearCallTrace();
    Dvar_SetBoolByName("wii_disableQuestionableFx", false);
    ps.pm_type = 1;
    CG_DrawWaterTrail(0);
    EXPECT_TRUE(Calls("FX_PlayOrientedEffect").empty());
    EXPECT_TRUE(Calls("SND_UpdateWaterPlayer").empty());
}

TEST_F(CgWaterTrailTest, BothFeetOfAShallowWaderRippleOnTheOldDueTime)
{
    centity_s& cent = Ent(7);
    cent.nextState.number = 7;
    cent.nextState.eType = ET_ACTOR;
    cent.pose.origin[2] = -10.0f;
    cent.nextRippleTime = 0;
    CG_DrawWaterTrail(0, &cent);
    // Without an animated object both feet stand at the pose origin.
    EXPECT_EQ(Calls("FX_PlayOrientedEffect"),
              (std::vector<std::string>{Ripple(7, 0, 0, surface_), Ripple(7, 0, 0, surface_)}));
    const int due = cent.nextRippleTime;
    EXPECT_GE(due, cg().time + 600);
    EXPECT_EQ(Calls("SND_UpdateWaterEnt"), (std::vector<std::string>{Sound("28 0 60")}));
    // Moving (speed above 5 a frame) brings the next ripple closer: (2 x 1100 / 3) x 100 / 1000 = 73.
    Com_ClearCallTrace();
    cent.nextState.lerp.pos.trBase[0] = 6.0f;
    CG_DrawWaterTrail(0, &cent);
    EXPECT_TRUE(Calls("FX_PlayOrientedEffect").empty());
    EXPECT_EQ(cent.nextRippleTime, due - 73);
}

TEST_F(CgWaterTrailTest, AnActorDeepUnderIsHeldSixtyBelowTheSurface)
{
    centity_s& cent = Ent(8);
    cent.nextState.eType = ET_ACTOR;
    cent.pose.origin[2] = -80.0f;
    CG_DrawWaterTrail(0, &cent);
    EXPECT_EQ(cent.pose.origin[2], surface_ - 60.0f);
    EXPECT_EQ(Calls("FX_PlayOrientedEffect"), (std::vector<std::string>{Ripple(6, 0, 0, surface_)}));
    // A player is left where it is; a ragdoll is skipped altogether.
    Com_ClearCallTrace();
    centity_s& player = Ent(9);
    player.nextState.eType = ET_PLAYER;
    player.pose.origin[2] = -80.0f;
    CG_DrawWaterTrail(0, &player);
    EXPECT_EQ(player.pose.origin[2], -80.0f);
    Com_ClearCallTrace();
    player.pose.ragdollHandle = 1;
    CG_DrawWaterTrail(0, &player);
    EXPECT_EQ(com_callTraceCount, 0);
}

TEST_F(CgWaterTrailTest, TheTestEffectReplaysAtItsInterval)
{
    CG_UpdateTestFX(0);
    EXPECT_TRUE(Calls("FX_PlayOrientedEffect").empty()); // idle until filled
    std::strcpy(s_testEffect[0].name, "fx/test");
    s_testEffect[0].pos[2] = 5.0f;
    s_testEffect[0].respawnTime = 100;
    s_testEffect[0].time = cg().time - 100;
    CG_UpdateTestFX(0);
    EXPECT_TRUE(Calls("FX_PlayOrientedEffect").empty());
    cg().time += 1;
    CG_UpdateTestFX(0);
    EXPECT_EQ(Calls("FX_PlayOrientedEffect").size(), 1u);
    EXPECT_EQ(s_testEffect[0].time, cg().time);
}

} // namespace
