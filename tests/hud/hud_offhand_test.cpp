// The offhand HUD: which classes show, their fade, the empty colour, the frame's flash and the counts and
// names; and the offhand events: the pin's sounds and effects, the throw's sound, switching and equipping.
#include "hud_fixture.h"

#include "client/cl_scrplace.h"
#include "hud/cg_offhand.h"
#include "hud/hud_cgame.h"
#include "platform/gpad.h"
#include "sound/snd_play.h"
#include "sound/sound.h"
#include "ui/ui_menus.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr float kItemColor[4] = {0.5f, 0.6f, 0.7f, 0.8f};
const rectDef_s kRect = {10.0f, 20.0f, 30.0f, 40.0f, 1, 1};

class OffhandTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_AntiBurnInHUD_RegisterDvars();
        GPad_InitAll(); // the remote's twist test reads its variables
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        // A frag grenade and a second frag, and the smg turned into a smoke grenade.
        for (unsigned int w = 0; w < W_COUNT; ++w)
            defs_[w].iClipIndex = static_cast<int>(w);
        defs_[W_GRENADE].hudIcon = Material_RegisterHandle("hud_frag", 7);
        defs_[W_SMG].inventoryType = WEAPINVENTORY_OFFHAND;
        defs_[W_SMG].offhandClass = OFFHAND_CLASS_SMOKE_GRENADE;
        defs_[W_SMG].hudIcon = Material_RegisterHandle("hud_smoke", 7);
        GiveOffhand(W_GRENADE, 3);
        cg().offhandFadeTime = cg().time;
        frame_ = Material_RegisterHandle("offhand_frame", 7);
    }
    void GiveOffhand(unsigned int weapon, int count)
    {
        Give(weapon, 0);
        ps().ammoclip[defs_[weapon].iClipIndex] = static_cast<int16_t>(count);
    }
    // Every offhand piece of a class, the pictures and texts they drew.
    std::vector<std::string> DrawAll(OffhandClass offhandClass)
    {
        float color[4];
        std::copy(kItemColor, kItemColor + 4, color);
        Com_ClearCallTrace();
        R_ClearDrawLog();
        CG_DrawOffHandIcon(0, &kRect, 1.0f, color, nullptr, offhandClass);
        CG_DrawOffHandHighlight(0, &kRect, 1.0f, color, frame_, offhandClass);
        CG_DrawOffHandAmmo(0, &kRect, nullptr, 0.5f, color, 3, offhandClass);
        CG_DrawOffHandName(0, &kRect, nullptr, 0.5f, color, 3, offhandClass);
        return TakeDrawLog(); // the menus' text drawing puts its texts into the same log
    }
    // The frame's alpha, -1 when it is not drawn.
    // The frame's alpha byte, -1 when it is not the one picture drawn.
    float FrameAlpha()
    {
        float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        R_ClearDrawLog();
        CG_DrawOffHandHighlight(0, &kRect, 1.0f, color, frame_, OFFHAND_CLASS_FRAG_GRENADE);
        const std::vector<std::string> lines = TakeDrawLog();
        float rgba[4];
        if (lines.size() != 1 ||
            sscanf(lines[0].c_str(), "pic %*f %*f %*f %*f %*f %*f %*f %*f rgba(%f %f %f %f)", &rgba[0],
                   &rgba[1], &rgba[2], &rgba[3]) != 4)
            return -1.0f;
        return rgba[3];
    }
    Material* frame_ = nullptr;
};

TEST_F(OffhandTest, TheFragClassShowsAndAMissingSecondaryShowsNothing)
{
    cg().equippedOffHand = W_GRENADE;
    const std::vector<std::string> frag = DrawAll(OFFHAND_CLASS_FRAG_GRENADE);
    // With the twist gesture in use and no twist, the frag icon is the one lit.
    EXPECT_EQ(frag, (std::vector<std::string>{
                        "pic 10 20 30 40 0 0 1 1 rgba(255 204 0 204) material=hud_frag",
                        "pic 10 20 30 40 0 0 1 1 rgba(128 153 179 204) material=offhand_frame",
                        "text \"3\" font=(none) 10 20 0.5 0.5 0 rgba(128 153 179 204) style=3",
                        "text \"WEAPON_FRAGGRENADE\" font=(none) 10 20 0.5 0.5 0 rgba(128 153 179 204) style=3"}));
    EXPECT_TRUE(DrawAll(OFFHAND_CLASS_SMOKE_GRENADE).empty());
    EXPECT_TRUE(DrawAll(OFFHAND_CLASS_FLASH_GRENADE).empty());
    // With a smoke grenade the secondary shows, but only the equipped class is framed.
    GiveOffhand(W_SMG, 2);
    const std::vector<std::string> smoke = DrawAll(OFFHAND_CLASS_SMOKE_GRENADE);
    EXPECT_EQ(smoke, (std::vector<std::string>{
                         "pic 10 20 30 40 0 0 1 1 rgba(128 153 179 204) material=hud_smoke",
                         "text \"2\" font=(none) 10 20 0.5 0.5 0 rgba(128 153 179 204) style=3",
                         "text \"WEAPON_SMOKEGRENADE\" font=(none) 10 20 0.5 0.5 0 rgba(128 153 179 204) style=3"}));
}

TEST_F(OffhandTest, AnEmptyEquippedClassShowsZeroAndARedFrame)
{
    GiveOffhand(W_GRENADE, 0);
    cg().equippedOffHand = W_GRENADE;
    const std::vector<std::string> drawn = DrawAll(OFFHAND_CLASS_FRAG_GRENADE);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[1], "pic 10 20 30 40 0 0 1 1 rgba(227 46 3 204) material=offhand_frame");
    // The count is red too.
    EXPECT_EQ(drawn[2], "text \"0\" font=(none) 10 20 0.5 0.5 0 rgba(227 46 3 204) style=3");
    EXPECT_EQ(CalcOffHandAmmo(&ps(), OFFHAND_CLASS_FRAG_GRENADE), 0);
}

TEST_F(OffhandTest, TheFramePulsesForTwoSecondsFromTheFlashThenHoldsSteady)
{
    cg().equippedOffHand = W_GRENADE;
    cg().offhandFlashTime = cg().time;
    const struct
    {
        int ms;
        float alpha;
    } frames[] = {{0, 1.0f},    {125, 0.5f},  {250, 0.0f},  {500, 1.0f},
                  {1750, 0.0f}, {1999, 1.0f}, {2000, 1.0f}, {2250, 1.0f}};
    const int start = cg().time;
    for (const auto& f : frames)
    {
        cg().time = start + f.ms;
        cg().offhandFadeTime = cg().time;
        EXPECT_COLOR_BYTE_NEAR(FrameAlpha(), f.alpha, 2e-3f) << f.ms;
    }
    // A zero period holds it steady.
    Dvar_SetFloatByName("hud_flash_period_offhand", 0.0f);
    cg().time = start + 250;
    cg().offhandFadeTime = cg().time;
    EXPECT_EQ(FrameAlpha(), 255.0f);
}

TEST_F(OffhandTest, TheDisplayHidesInVehiclesOnTurretsAndWithTheHud)
{
    const struct
    {
        const char* what;
        int eFlags;
        int weaponstate;
        int weapFlags;
        int pmType;
        bool visible;
    } cases[] = {
        {"on foot", 0, WEAPON_READY, 0, 0, true},
        {"in a vehicle", 0x4000, WEAPON_READY, 0, 0, false},
        {"on a turret", 0x100, WEAPON_READY, 0, 0, false},
        {"deploying a turret", 0x200, WEAPON_DEPLOYING, 0, 0, true},
        {"deployed", 0x300, WEAPON_DEPLOYED, 0, 0, true},
        {"breaking down", 0x300, WEAPON_BREAKING_DOWN, 0, 0, true},
        {"weapons disabled", 0, WEAPON_READY, 0x80, 0, false},
        {"dead", 0, WEAPON_READY, 0, 8, false},
    };
    for (const auto& c : cases)
    {
        ps().eFlags = c.eFlags;
        ps().weaponstate = c.weaponstate;
        ps().weapFlags = c.weapFlags;
        ps().pm_type = c.pmType;
        EXPECT_EQ(IsOffHandDisplayVisible(&cg()), c.visible) << c.what;
        EXPECT_EQ(DrawAll(OFFHAND_CLASS_FRAG_GRENADE).empty(), !c.visible) << c.what;
    }
    ps() = {};
    GiveOffhand(W_GRENADE, 3);
    cg().offhandFadeTime = 0;
    EXPECT_FALSE(IsOffHandDisplayVisible(&cg()));
    cg().offhandFadeTime = cg().time;
    Dvar_SetIntByName("cl_paused", 1);
    Dvar_SetBoolByName("cg_drawpaused", false);
    EXPECT_FALSE(IsOffHandDisplayVisible(&cg()));
}

TEST_F(OffhandTest, TheDisplayFadesWithTheHud)
{
    const int start = cg().time;
    cg().time = start + 7650; // 350 ms of the 8 s left
    std::vector<std::string> drawn = DrawAll(OFFHAND_CLASS_FRAG_GRENADE);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], "pic 10 20 30 40 0 0 1 1 rgba(255 204 0 102) material=hud_frag");
    cg().time = start + 8000;
    EXPECT_TRUE(DrawAll(OFFHAND_CLASS_FRAG_GRENADE).empty());
}

TEST_F(OffhandTest, TheBestOffhandHasAmmunitionElseIsOneOwned)
{
    defs_[W_RIFLE_GL].offhandClass = OFFHAND_CLASS_FRAG_GRENADE; // a second frag class weapon
    GiveOffhand(W_RIFLE_GL, 4);
    GiveOffhand(W_GRENADE, 0);
    EXPECT_EQ(GetBestOffhand(&ps(), OFFHAND_CLASS_FRAG_GRENADE), static_cast<int>(W_RIFLE_GL));
    EXPECT_EQ(CalcOffHandAmmo(&ps(), OFFHAND_CLASS_FRAG_GRENADE), 4);
    GiveOffhand(W_RIFLE_GL, 0);
    EXPECT_EQ(GetBestOffhand(&ps(), OFFHAND_CLASS_FRAG_GRENADE), static_cast<int>(W_GRENADE));
    EXPECT_EQ(GetBestOffhand(&ps(), OFFHAND_CLASS_FLASH_GRENADE), 0);
}

TEST_F(OffhandTest, EquippingAndSwitchingShowTheOffhandDisplay)
{
    cg().offhandFadeTime = 0;
    Com_ClearCallTrace();
    CG_SetEquippedOffHand(0, W_GRENADE);
    EXPECT_EQ(cg().equippedOffHand, static_cast<int>(W_GRENADE));
    EXPECT_EQ(cg().offhandFadeTime, cg().time); // the offhand display was brought up

    // A switch moves to the first of the class with ammunition; with none equipped it does nothing.
    defs_[W_RIFLE_GL].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    GiveOffhand(W_GRENADE, 0);
    GiveOffhand(W_RIFLE_GL, 2);
    CG_SwitchOffHandCmd(0);
    EXPECT_EQ(cg().equippedOffHand, static_cast<int>(W_RIFLE_GL));
    cg().equippedOffHand = 0;
    CG_SwitchOffHandCmd(0);
    EXPECT_EQ(cg().equippedOffHand, 0);
}
} // namespace

namespace
{
// The calls of one stand-in with their arguments, in order.
std::vector<std::string> CallsOf(const char* name)
{
    std::vector<std::string> out;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == name)
            out.push_back(com_callTraceArgs[i]);
    return out;
}

std::string Ptr(const void* p)
{
    char text[32];
    snprintf(text, sizeof(text), "%p", p);
    return text;
}

// Sound alias lists of one alias each, named as they play.
struct NamedSound
{
    explicit NamedSound(const char* name) : alias{name, nullptr}, list{name, &alias, 1} {}
    snd_alias_t alias;
    snd_alias_list_t list;
};

// The names of the aliases started on the sound system, in order.
std::vector<std::string> SoundsStarted()
{
    std::vector<std::string> out;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "SND_PlaySoundAlias")
            out.push_back(
                std::string(com_callTraceArgs[i]).substr(0, std::string(com_callTraceArgs[i]).find(' ')));
    return out;
}

TEST_F(OffhandTest, PullingThePinSoundsAndLightsThePreparationEffectsInTheOwnView)
{
    NamedSound pullbackSound("pullback");
    NamedSound pullbackPlayerSound("pullback_plr");
    snd_alias_list_t* pullback = &pullbackSound.list;
    snd_alias_list_t* pullbackPlayer = &pullbackPlayerSound.list;
    const FxEffectDef* flashFx = reinterpret_cast<const FxEffectDef*>(0x3000);
    defs_[W_GRENADE].pullbackSound = pullback;
    defs_[W_GRENADE].pullbackSoundPlayer = pullbackPlayer;
    defs_[W_GRENADE].tagFlash_preparationEffect = flashFx;
    entityState_s es{};
    es.number = 7;

    Com_ClearCallTrace();
    CG_PrepOffHand(0, &es, W_GRENADE, false);
    EXPECT_EQ(SoundsStarted(), std::vector<std::string>{"pullback"});
    EXPECT_TRUE(CallsOf("FX_PlayBoltedEffect").empty());

    Com_ClearCallTrace();
    CG_PrepOffHand(0, &es, W_GRENADE, true);
    EXPECT_EQ(SoundsStarted(), std::vector<std::string>{"pullback_plr"});
    // Only the effect that is given plays, bolted to the weapon's view model.
    const std::vector<std::string> fx = CallsOf("FX_PlayBoltedEffect");
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0].rfind("0 " + Ptr(flashFx) + " " + std::to_string(cg().time) + " " +
                              std::to_string(2048 + W_GRENADE),
                          0),
              0u)
        << fx[0];

    // A weapon number past the table plays nothing.
    Com_ClearCallTrace();
    CG_PrepOffHand(0, &es, 5000, true);
    EXPECT_EQ(com_callTraceCount, 0);
}

TEST_F(OffhandTest, TheThrowSoundsFromTheEntityWhenNoTagIsFound)
{
    NamedSound fireSound("throw");
    NamedSound firePlayerSound("throw_plr");
    snd_alias_list_t* fire = &fireSound.list;
    snd_alias_list_t* firePlayer = &firePlayerSound.list;
    defs_[W_GRENADE].fireSound = fire;
    defs_[W_GRENADE].fireSoundPlayer = firePlayer;
    centity_s& cent = cg_entitiesArray[0][9];
    cent.nextState.number = 9;
    cent.currentState.pos.trBase[0] = 100.0f;
    cg().nextSnap->ps.clientNum = 9;
    Com_ClearCallTrace();
    CG_UseOffHand(0, &cent, W_GRENADE, true);
    EXPECT_EQ(SoundsStarted(), std::vector<std::string>{"throw_plr"});
    cg().nextSnap->ps.clientNum = 0;
    Com_ClearCallTrace();
    CG_UseOffHand(0, &cent, W_GRENADE, false);
    EXPECT_EQ(SoundsStarted(), std::vector<std::string>{"throw"});
    cent = centity_s{};
}
} // namespace
