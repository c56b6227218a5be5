// Hold breath: the breath-in, heartbeat, breath-out and gasp sounds frame by frame, the delay that keeps a
// quick re-hold quiet, and the bus mix that eases in while the breath is held and drops on release.
#include "hud_fixture.h"

#include "bgame/bg_dvars.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_sound.h"
#include "hud/cg_weapons.h"
#include "sound/snd_play.h"
#include "sound/sound.h"
#include "support/sound_mix.h"

#include <algorithm>

namespace
{
class HudHoldBreathTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        cgMedia.playerBreathInSound = Alias(0);
        cgMedia.playerHeartBeatSound = Alias(1);
        cgMedia.playerBreathOutSound = Alias(2);
        cgMedia.playerBreathGaspSound = Alias(3);
        CG_HoldBreathInit(&cg());
        cg().frametime = 50;
        cg().nextSnap->ps.clientNum = 5; // the breath is heard on the local player's own entity
    }
    void TearDown() override
    {
        cgMedia = {};
        CG_ClearSoundPlaybackTracking();
        HudTest::TearDown();
    }
    snd_alias_list_t* Alias(int i) { return &lists_[i]; }
    // The sounds one frame played, by name.
    std::vector<std::string> Frame(bool holding)
    {
        if (holding)
            ps().weapFlags |= 0x4;
        else
            ps().weapFlags &= ~0x4;
        Com_ClearCallTrace();
        CG_ClearSoundPlaybackTracking(); // each frame is a new screen update: a sound may start again
        HoldBreathUpdate(0);
        // Each sound starts in the client game's system on the local player's entity (5) of local client 0.
        std::vector<std::string> played;
        for (const std::string& call : Calls())
            for (const char* name : kNames)
                if (call == "SND_PlaySoundAlias " + std::string(name) + " 20 0 1")
                    played.push_back(name);
        return played;
    }
    // Each call of the log as "name args".
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < com_callTraceCount; ++i)
            calls.push_back(std::string(com_callTrace[i]) + " " + com_callTraceArgs[i]);
        return calls;
    }
    static int CountCall(const char* call)
    {
        const std::vector<std::string> calls = Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    using Sounds = std::vector<std::string>;
    static constexpr const char* kNames[4] = {"in", "heartbeat", "out", "gasp"};
    snd_alias_t aliases_[4] = {{"in", nullptr}, {"heartbeat", nullptr}, {"out", nullptr}, {"gasp", nullptr}};
    snd_alias_list_t lists_[4] = {{"in", &aliases_[0], 1},
                                  {"heartbeat", &aliases_[1], 1},
                                  {"out", &aliases_[2], 1},
                                  {"gasp", &aliases_[3], 1}};
};

TEST_F(HudHoldBreathTest, AHoldBreathesInBeatsAndBreathesOutOnRelease)
{
    EXPECT_EQ(Frame(true), (Sounds{"in"}));
    EXPECT_EQ(cg().holdBreathTime, 50);
    EXPECT_EQ(cg().holdBreathDelay, 1000);
    // The breath-in's length is not known, so the heartbeat starts on the next frame and every frame.
    EXPECT_EQ(Frame(true), (Sounds{"heartbeat"}));
    EXPECT_EQ(Frame(true), (Sounds{"heartbeat"}));
    for (int i = 0; i < 30; ++i)
        Frame(true);
    // 1.65 s into the hold the delay has run out: the release breathes out and arms the delay again.
    EXPECT_EQ(Frame(false), (Sounds{"out"}));
    EXPECT_EQ(cg().holdBreathTime, -1);
    EXPECT_EQ(cg().holdBreathInTime, 0);
    EXPECT_EQ(cg().holdBreathFrac, 0.0f);
    EXPECT_EQ(cg().holdBreathDelay, 1000);
    // Not holding plays nothing more.
    EXPECT_EQ(Frame(false), (Sounds{}));
}

TEST_F(HudHoldBreathTest, HoldingPastTheHoldTimeGaspsOnRelease)
{
    Frame(true);
    for (int i = 0; i < 99; ++i)
        Frame(true); // 5 s
    EXPECT_EQ(Frame(false), (Sounds{"gasp"}));
    // Within the hold time a release breathes out instead.
    Dvar_SetFloat(Dvar_FindVar("player_breath_hold_time"), 6.0f);
    cg().holdBreathDelay = 0;
    for (int i = 0; i < 100; ++i)
        Frame(true);
    EXPECT_EQ(Frame(false), (Sounds{"out"}));
}

TEST_F(HudHoldBreathTest, AReHoldWithinTheDelayBreathesNotInAndBeatsFromItsSecondFrame)
{
    Frame(true);
    Frame(true);
    EXPECT_EQ(Frame(false), (Sounds{})); // the breath-in's delay still runs: no breath-out
    EXPECT_EQ(Frame(true), (Sounds{}));
    EXPECT_EQ(cg().holdBreathInTime, 0);
    EXPECT_EQ(Frame(true), (Sounds{"heartbeat"}));
}

TEST_F(HudHoldBreathTest, TheMixEasesInWhileHeldAndIsReleasedWhenTheFractionIsZero)
{
    const SoundMixScope mix({"sfx"});
    cgsArray[0].holdBreathParams.sound.busVolume[0] = 0.5f;
    Frame(true);
    // DiffTrack toward 1 at rate 2 over 50 ms: a tenth of the way to the breath mix, at once.
    EXPECT_NEAR(cg().holdBreathFrac, 0.1f, 1e-6f);
    EXPECT_EQ(mix.CurrentGroup(), 2);
    EXPECT_NEAR(g_snd.busVol->busVol[0].goalvolume, 0.95f, 1e-6f);
    EXPECT_FLOAT_EQ(g_snd.busVol->busVol[0].goalrate, g_snd.busVol->busVol[0].goalvolume - 1.0f);
    const float first = cg().holdBreathFrac;
    Frame(true);
    EXPECT_GT(cg().holdBreathFrac, first);
    EXPECT_LT(g_snd.busVol->busVol[0].goalvolume, 0.95f);
    Frame(false);
    EXPECT_EQ(mix.CurrentGroup(), 0);
    EXPECT_FALSE(g_snd.busVolGroups[2].active);
    // With no easing the fraction stays 0, so the mix never engages.
    Dvar_SetFloat(Dvar_FindVar("player_breath_snd_lerp"), 0.0f);
    Frame(true);
    EXPECT_EQ(cg().holdBreathFrac, 0.0f);
    EXPECT_EQ(mix.CurrentGroup(), 0);
    EXPECT_FALSE(g_snd.busVolGroups[2].active);
}
} // namespace
