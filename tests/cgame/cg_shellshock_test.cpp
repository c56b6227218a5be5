// Shellshock and flashbang: the sound, look-control and camera stages of a shock with their fades, the
// wobble's noise, the screen blends and the flash question other parts ask.
#include "cg_fixture.h"

#include "bgame/bg_shock.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_view.h"
#include "core/dvar.h"
#include "render/r_draw2d.h"
#include "sound/snd_update.h"
#include "sound/sound.h"
#include "support/sound_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

class CgShellShockTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        CG_InitViewDefaults(); // the echo covers the local client's whole view
        CG_RegisterDvars();
        parms_ = {};
        parms_.screenBlend.blurredFadeTime = 400;
        parms_.screenBlend.blurredEffectTime = 500;
        parms_.screenBlend.flashWhiteFadeTime = 1000;
        parms_.screenBlend.flashShotFadeTime = 2000;
        parms_.view.fadeTime = 1000;
        parms_.view.kickRate = 0.01f;
        parms_.view.kickRadius = 2.0f;
        parms_.lookControl.affect = true;
        parms_.lookControl.fadeTime = 500;
        parms_.lookControl.mouseSensitivity = 0.2f;
        parms_.lookControl.maxPitchSpeed = 30.0f;
        parms_.lookControl.maxYawSpeed = 60.0f;
        cg().time = 20000;
        cg().shellshockSoundId = -1;
    }
    void Shock(ShockViewTypes type, int start, int duration)
    {
        parms_.screenBlend.type = type;
        CG_StartShellShock(&cg(), &parms_, start, duration);
    }
    std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
            if (!std::strcmp(com_callTrace[i], name))
                out.push_back(com_callTraceArgs[i]);
        return out;
    }
    // What follows the kind on each draw-log line of that kind, the screen commands' records in order.
    static std::vector<std::string> Queued(const char* kind)
    {
        std::vector<std::string> out;
        const std::string prefix = std::string(kind) + " ";
        std::istringstream log(R_DrawLog());
        for (std::string line; std::getline(log, line);)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }
    shellshock_parms_t parms_;
};

TEST_F(CgShellShockTest, TheNoiseTableStartsWithItsPairsAndWrapsWithoutWrapping)
{
    EXPECT_EQ(cg_perturbations[0][0], -0.563551f);
    EXPECT_EQ(cg_perturbations[1][1], -0.757933f);
    EXPECT_EQ(cg_perturbations[2][0], 0.413047f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cg_perturbations[128 + i][0], cg_perturbations[i][0]);
        EXPECT_EQ(cg_perturbations[128 + i][1], cg_perturbations[i][1]);
    }
    for (const auto& pair : cg_perturbations)
    {
        EXPECT_GE(pair[0], -1.0f);
        EXPECT_LE(pair[0], 1.0f);
        EXPECT_GE(pair[1], -1.0f);
        EXPECT_LE(pair[1], 1.0f);
    }
    EXPECT_NE(cg_perturbations[3][0], cg_perturbations[4][0]);
    // The cubic passes through its middle knots.
    EXPECT_FLOAT_EQ(CubicInterpolate(0.0f, 1, 2, 3, 5), 2.0f);
    EXPECT_FLOAT_EQ(CubicInterpolate(1.0f, 1, 2, 3, 5), 3.0f);
    EXPECT_FLOAT_EQ(BlendSmooth(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(BlendSmooth(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(BlendSmooth(1.0f), 1.0f);
}

TEST_F(CgShellShockTest, TheWobbleOfAThreeSecondShockStartsAtPairEightyEight)
{
    Shock(SHELLSHOCK_VIEWTYPE_BLURRED, cg().time, 3000);
    CG_UpdateShellShock(0, &parms_, cg().time, 3000);
    // At the start u = 0: the cubic from pair 88 gives pair 89.
    EXPECT_FLOAT_EQ(cg().shellshock.viewDelta[0], 2.0f * cg_perturbations[89][0]);
    EXPECT_FLOAT_EQ(cg().shellshock.viewDelta[1], 2.0f * cg_perturbations[89][1]);
    // 2,500 ms in, half the fade is left: smoothstep of 0.5 is 0.5; t = 25 gives pair 88 + 25.
    cg().time += 2500;
    CG_UpdateShellShock(0, &parms_, cg().time - 2500, 3000);
    EXPECT_FLOAT_EQ(cg().shellshock.viewDelta[0], 1.0f * cg_perturbations[114][0]);
    // The view turns toward the wobble and stays a rotation.
    float(*axis)[3] = cg().refdef.viewaxis;
    std::memset(axis, 0, sizeof(cg().refdef.viewaxis));
    axis[0][0] = axis[1][1] = axis[2][2] = 1.0f;
    CG_PerturbCamera(&cg());
    EXPECT_GT(axis[0][0], 0.0f);
    EXPECT_GT(axis[0][1] * cg().shellshock.viewDelta[0], 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(axis[i][0] * axis[i][0] + axis[i][1] * axis[i][1] + axis[i][2] * axis[i][2], 1.0f, 1e-5f);
    EXPECT_NEAR(axis[0][0] * axis[1][0] + axis[0][1] * axis[1][1] + axis[0][2] * axis[1][2], 0.0f, 1e-5f);
    // Over: the camera rests and the view is left alone.
    cg().time += 500;
    CG_UpdateShellShock(0, &parms_, cg().time - 3000, 3000);
    EXPECT_EQ(cg().shellshock.viewDelta[0], 0.0f);
    EXPECT_EQ(cg().shellshock.viewDelta[1], 0.0f);
}

TEST_F(CgShellShockTest, LookControlCapsTurningAndLoosensAsItFades)
{
    CG_UpdateShellShock(0, &parms_, cg().time - 100, 1000);
    EXPECT_FLOAT_EQ(cg().shellshock.sensitivity, 0.2f);
    EXPECT_FLOAT_EQ(clients[0].cgameMaxPitchSpeed, 30.0f);
    EXPECT_FLOAT_EQ(clients[0].cgameMaxYawSpeed, 60.0f);
    CG_UpdateShellShock(0, &parms_, cg().time - 750, 1000); // a quarter of the fade is left... 250 of 500
    EXPECT_FLOAT_EQ(cg().shellshock.sensitivity, 1.0f + 0.5f * (0.2f - 1.0f));
    EXPECT_FLOAT_EQ(clients[0].cgameMaxPitchSpeed, 60.0f);
    EXPECT_FLOAT_EQ(clients[0].cgameMaxYawSpeed, 120.0f);
    // No shock: everything back to normal.
    CG_UpdateShellShock(0, &parms_, 0, 1000);
    EXPECT_EQ(cg().shellshock.sensitivity, 1.0f);
    EXPECT_EQ(clients[0].cgameMaxPitchSpeed, 0.0f);
}

TEST_F(CgShellShockTest, TheSoundIsModifiedThenFadesOut)
{
    parms_.sound.affect = true;
    parms_.sound.fadeInTime = 200;
    parms_.sound.fadeOutTime = 300;
    parms_.sound.modEndDelay = 100;
    parms_.sound.drylevel = 0.5f;
    parms_.sound.wetlevel = 0.25f;
    parms_.sound.busVolume[0] = 0.5f;
    std::strcpy(parms_.sound.roomtype, "stoneroom");
    std::strcpy(parms_.sound.loop, "shock_loop");
    parms_.sound.loopFadeTime = 250;
    // The shock's room and bus volumes heard, as its modified stage leaves them.
    const auto shocked = [this]
    {
        SND_SetEnvironmentEffects(2, parms_.sound.roomtype, 0.5f, 0.25f, 0);
        SND_SetBusVolumes(4, parms_.sound.busVolume, 0);
        SND_UpdateRoomEffects(1);
        SND_UpdateMasterVolumes(1);
    };
    struct Case
    {
        int elapsed;
        int setFade; // the shock set over that many ms, or -1
        int offFade; // the shock dropped over that many ms, or -1
    };
    // Duration 1000: modified until 1100, faded out over 300 until 1400; a fade of 0 takes 1 ms.
    const std::vector<Case> cases = {
        {50, 150, -1},   {1099, 1, -1}, {1100, -1, -1}, // exactly the fade-out time left: nothing that frame
        {1250, -1, 150}, {1400, -1, 1}, {1401, -1, -1}};
    for (const Case& c : cases)
    {
        const SoundMixScope mix({"sfx"}, {"stoneroom"});
        if (c.setFade < 0)
            shocked();
        const std::vector<uint8_t> before = mix.RecordBytes();
        CG_UpdateShellShock(0, &parms_, cg().time - c.elapsed, 1000);
        if (c.setFade > 0)
        {
            EXPECT_EQ(mix.CurrentRoom(), 2) << c.elapsed;
            EXPECT_STREQ(g_snd.effect->reverb->name, "stoneroom") << c.elapsed;
            EXPECT_FLOAT_EQ(g_snd.effect->dryrate, -0.5f / float(c.setFade)) << c.elapsed;
            EXPECT_FLOAT_EQ(g_snd.effect->wetrate, 0.25f / float(c.setFade)) << c.elapsed;
            EXPECT_EQ(mix.CurrentGroup(), 4) << c.elapsed;
            EXPECT_FLOAT_EQ(g_snd.busVol->busVol[0].goalrate, -0.5f / float(c.setFade)) << c.elapsed;
        }
        else if (c.offFade > 0)
        {
            // Back to the base room and mix, fading from the shock's levels.
            EXPECT_EQ(mix.CurrentRoom(), 0) << c.elapsed;
            EXPECT_FALSE(g_snd.envEffects[2].active) << c.elapsed;
            EXPECT_FLOAT_EQ(g_snd.effect->drylevel, 0.5f) << c.elapsed;
            EXPECT_FLOAT_EQ(g_snd.effect->dryrate, 0.5f / float(c.offFade)) << c.elapsed;
            EXPECT_EQ(mix.CurrentGroup(), 0) << c.elapsed;
            EXPECT_FALSE(g_snd.busVolGroups[4].active) << c.elapsed;
            EXPECT_FLOAT_EQ(g_snd.busVol->busVol[0].goalrate, 0.5f / float(c.offFade)) << c.elapsed;
        }
        else
        {
            EXPECT_EQ(mix.RecordBytes(), before) << c.elapsed << ": the mix changed";
        }
    }
    // While modified the loop is started on the shock's own sound entity, fading in.
    Com_ClearCallTrace();
    cg().predictedPlayerState.otherFlags = 0x2;
    CG_UpdateShellShock(0, &parms_, cg().time - 50, 1000);
    EXPECT_EQ(Calls("SND_SimplePlayNameVolume"), (std::vector<std::string>{"shock_loop 4093 0"}));
    // Without sound affect the room effect and volumes are dropped at once.
    const SoundMixScope mix({"sfx"}, {"stoneroom"});
    shocked();
    parms_.sound.affect = false;
    CG_UpdateShellShock(0, &parms_, cg().time - 50, 1000);
    EXPECT_EQ(mix.CurrentRoom(), 0);
    EXPECT_EQ(mix.CurrentGroup(), 0);
    EXPECT_FLOAT_EQ(g_snd.busVol->busVol[0].goalrate, 0.5f);
}

TEST_F(CgShellShockTest, TheBlurredEchoFadesItsBlendTime)
{
    Shock(SHELLSHOCK_VIEWTYPE_BLURRED, cg().time - 900, 1000); // 100 ms left
    R_ClearDrawLog();
    DrawShellshockBlend(0);
    EXPECT_TRUE(Queued("blendblurred").empty()); // nothing saved yet
    EXPECT_EQ(Queued("savescreen"), (std::vector<std::string>{"timer=0"}));
    R_ClearDrawLog();
    DrawShellshockBlend(0);
    EXPECT_EQ(Queued("blendblurred"), (std::vector<std::string>{"fade=125 0 0 1 1 timer=0"}));
    EXPECT_EQ(cg().shellshock.hasSavedScreen, 1);
    // Off: no blend, but the shock still caps turning.
    Com_ClearCallTrace();
    Dvar_SetBoolByName("cg_drawShellshock", false);
    DrawShellshockBlend(0);
    EXPECT_EQ(com_callTraceCount, 0);
    CG_UpdateShellShock(0, &parms_, cg().shellshock.startTime, 1000);
    EXPECT_FLOAT_EQ(clients[0].cgameMaxPitchSpeed, 30.0f * 5.0f);
}

TEST_F(CgShellShockTest, AFlashFreezesThePictureThenFadesWhiteAndPicture)
{
    Shock(SHELLSHOCK_VIEWTYPE_FLASHED, cg().time, 3000);
    R_ClearDrawLog();
    DrawShellshockBlend(0);
    EXPECT_EQ(Queued("savescreen"), (std::vector<std::string>{"timer=0"}));
    EXPECT_TRUE(Queued("blendflashed").empty());
    cg().time += 2500; // 500 left: white at half its fade, picture at a quarter of its fade
    R_ClearDrawLog();
    DrawShellshockBlend(0);
    EXPECT_TRUE(Queued("savescreen").empty());
    char expected[64];
    snprintf(expected, sizeof(expected), "%g %g 0 0 1 1", BlendSmooth(0.5f), BlendSmooth(0.25f));
    EXPECT_EQ(Queued("blendflashed"), (std::vector<std::string>{expected}));
}

TEST_F(CgShellShockTest, ADurationOfZeroEndsEveryStageAtOnce)
{
    cg().shellshock.hasSavedScreen = 1;
    cg().shellshock.viewDelta[0] = 1.0f;
    EXPECT_FALSE(CG_DrawShellShockSavedScreenBlendBlurred(0, &parms_, cg().time, 0));
    EXPECT_EQ(cg().shellshock.hasSavedScreen, 0);
    cg().shellshock.hasSavedScreen = 1;
    EXPECT_FALSE(CG_DrawShellShockSavedScreenBlendFlashed(0, &parms_, cg().time, 0));
    EXPECT_EQ(cg().shellshock.hasSavedScreen, 0);
    CG_UpdateShellShock(0, &parms_, cg().time, 0);
    EXPECT_EQ(cg().shellshock.viewDelta[0], 0.0f);
    // Times at the ends of the int range end the shock rather than overflow.
    parms_.sound.affect = true;
    CG_UpdateShellShock(0, &parms_, -2147483600, 2147483600);
    EXPECT_EQ(cg().shellshock.viewDelta[0], 0.0f);
    Shock(SHELLSHOCK_VIEWTYPE_FLASHED, -2147483600, 100);
    EXPECT_FALSE(CG_Flashbanged(0));
    EXPECT_FALSE(CG_DrawShellShockSavedScreenBlendFlashed(0, &parms_, -2147483600, 100));
}

TEST_F(CgShellShockTest, FlashbangedDuringAFlashOrAShockWithoutScreenEffect)
{
    struct Case
    {
        ShockViewTypes type;
        bool flashed;
    };
    for (const Case& c : {Case{SHELLSHOCK_VIEWTYPE_BLURRED, false}, Case{SHELLSHOCK_VIEWTYPE_FLASHED, true},
                          Case{SHELLSHOCK_VIEWTYPE_NONE, true}})
    {
        Shock(c.type, cg().time - 100, 1000);
        EXPECT_EQ(CG_Flashbanged(0), c.flashed) << c.type;
        Shock(c.type, cg().time - 1000, 1000);
        EXPECT_FALSE(CG_Flashbanged(0)) << c.type;
    }
}

} // namespace
