// The 2-D pass: the order of its pieces, what the draw and HUD switches, the player's state and the menus
// leave out, the hand-off of the frame's aiming values, and the friend overlay.
#include "hud_reticle_fixture.h"
#include "hud_world_fixture.h"

#include "client/cl_local.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "hud/cg_player_names.h"
#include "hud/cg_warning_indicators.h"
#include "platform/wii_zapper.h"
#include "render/r_font.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"
#include "ui/ui_draw.h"
#include "ui/ui_menus.h"
#include "ui/ui_runtime.h"

#include "support/cl_gamestate.h"
#include "support/disc_front_end.h"
#include "support/gfx_defaults.h"
#include "support/menu_support.h"
#include <cmath>
#include <cstring>

namespace
{
// The pieces of the pass as the stand-ins record them, each "name args".
const std::vector<std::string> kPieces = {"Menus_HideByName objectiveinfo", // the HUD display timers ran
                                          "Menu_PaintAll", "Menus_ShowByName Health"}; // the pause display
// The pieces of the pass that draw into the sink, each known by a mark on its line, in drawing order.
const std::vector<std::pair<std::string, std::string>> kDrawnPieces = {
    {"flash", "pic -10 -10 650 490"},           {"banzai", "material=hud_banzai\n"},
    {"arrows", "material=hit_direction\n"},     {"crosshair", "material=wii_inner_reticle_dot\n"},
    {"grenades", "material=hud_grenadeicon\n"}, {"fps", "text \"viewpos"},
};

class HudDraw2DTest : public ReticleTest
{
  protected:
    void SetUp() override
    {
        ReticleTest::SetUp();
        UI_GetInfo(0)->currentMenuType = 0;
        clientUIActives[0].keyCatchers = 0;
        client_->gameState.dataCount = 1;
        // A script HUD element of each layer: the one below the menus shows 111, the one above 222.
        hudelem_s* hud = cg().nextSnap->ps.hud;
        for (int i = 0; i < 2; ++i)
        {
            hud[i].type = HE_TYPE_VALUE;
            hud[i].value = i ? 222.0f : 111.0f;
            hud[i].fontScale = 1.0f;
            hud[i].color = {255, 255, 255, 255};
        }
        hud[1].flags = 0x1; // foreground
    }
    void TearDown() override
    {
        world_.reset();
        CG_ClearHudGrenades();
        wiiDrawDebugState = 0;
        FrontEnd_ClearRecord();
        clientUIActives[0] = {};
        cgMedia = {};
        ReticleTest::TearDown();
    }
    // Gives each drawing piece of the pass something to show: a damage flash and arrow, a charging enemy
    // and a grenade ahead, the view position overlay; and a player ahead for the scan to find.
    void ArmDrawnPieces()
    {
        world_ = std::make_unique<HudClientWorld>(arrays_);
        // The world's start rolled physical memory back, and the graphics defaults' zone with it: the
        // materials registered before name its memory no more.
        GfxDefaults_Load();
        RegisterReticleMaterials();
        cgMedia.damageMaterial = Material_RegisterHandle("hit_direction", 7);
        cgMedia.banzaiIcon = Material_RegisterHandle("hud_banzai", 7);
        cgMedia.grenadeIconFrag = Material_RegisterHandle("hud_grenadeicon", 7);
        cgMedia.smallDevFont = R_RegisterFont("fonts/smallDevFont", 0);
        cg().refdef.viewaxis[0][0] = cg().refdef.viewaxis[1][1] = cg().refdef.viewaxis[2][2] = 1.0f;
        cg().v_dmg_pitch = 5.0f;
        cg().v_dmg_time = cg().time + 500;
        cg().viewDamage[0] = {cg().time - 100, 1000, 0.0f};
        cg().bgs.actorinfo[1].team = TEAM_AXIS;
        cg().bgs.actorinfo[1].hudwarningType = 1;
        world_->Stand(10, ET_ACTOR, 0.0f, 200.0f).nextState.lerp.u.actor.index = 1;
        cg().refdef.vieworg[2] = 30.0f;
        world_->Stand(0, ET_PLAYER, 300.0f, 0.0f, 30.0f).nextValid = 1;
        g_hudGrenades[0] = {{100.0f, 0.0f, 0.0f}, 1.0f, 0.0f, cgMedia.grenadeIconFrag};
        g_hudGrenadeCount = 1;
        wiiDrawDebugState = 2;
        CG_ClearPlayerDetails();
    }
    // The drawing pieces that drew in the last pass, in drawing order.
    static std::vector<std::string> DrawnPieces()
    {
        std::vector<std::pair<size_t, std::string>> found;
        const std::string& log = R_DrawLog();
        for (const auto& [piece, mark] : kDrawnPieces)
            if (const size_t at = log.find(mark); at != std::string::npos)
                found.push_back({at, piece});
        std::sort(found.begin(), found.end());
        std::vector<std::string> pieces;
        for (const auto& f : found)
            pieces.push_back(f.second);
        return pieces;
    }
    std::unique_ptr<HudClientWorld> world_;
    // The pass's pieces that ran, in order.
    static std::vector<std::string> Pieces()
    {
        std::vector<std::string> out;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            std::string call = com_callTrace[i];
            if (com_callTraceArgs[i][0])
                call += std::string(" ") + com_callTraceArgs[i];
            if (std::find(kPieces.begin(), kPieces.end(), call) != kPieces.end())
                out.push_back(call);
        }
        return out;
    }
    std::vector<std::string> Pass()
    {
        Com_ClearCallTrace();
        R_ClearDrawLog();
        CG_Draw2D(0);
        return Pieces();
    }
    void SetConfigString(int index, const char* text)
    {
        TestCl_SetConfigString(client_->gameState, index, text);
    }
    // The script HUD elements' values in the order the last pass drew them.
    static std::vector<std::string> HudElemsDrawn()
    {
        std::vector<std::string> out;
        const std::string& log = R_DrawLog();
        // Elements without a typewriter effect queue plain text records.
        for (size_t at = log.find("text \""); at != std::string::npos; at = log.find("text \"", at + 1))
        {
            const std::string text = log.substr(at + 6, log.find('"', at + 6) - at - 6);
            if (text == "111" || text == "222")
                out.push_back(text);
        }
        return out;
    }
    static bool FadeDrawn() { return R_DrawLog().find("pic 0 0 640 480") != std::string::npos; }
    // Where a material's first picture is in the draw log; npos when none was drawn.
    static size_t DrawnAt(const char* material)
    {
        return R_DrawLog().find(std::string("material=") + material + "\n");
    }
};

TEST_F(HudDraw2DTest, TheFullPassRunsItsPiecesInDrawingOrder)
{
    Dvar_SetBoolByName("wii_forceBuddyPointer", true);
    Dvar_SetIntByName("cl_paused", 1);
    s_screenFade[0].alphaCurrent = 0.5f;
    s_screenFade[0].alpha = 0.5f;
    clientUIActives[0].connectionState = CA_ACTIVE;
    ps().weapFlags = 0x40; // looking through night vision
    ps().weapon_buddy = W_RIFLE;
    ArmDrawnPieces();
    // After the world's start, whose roll-back gave back the memory of materials registered before it.
    cgMedia.nightVisionOverlay = Material_RegisterHandle("nightvision_overlay", 7);
    EXPECT_EQ(Pass(), kPieces);
    EXPECT_EQ(HudElemsDrawn(), (std::vector<std::string>{"111", "222"}));
    EXPECT_TRUE(FadeDrawn());
    // Paused, the host's crosshair is left out.
    EXPECT_EQ(DrawnPieces(), (std::vector<std::string>{"flash", "banzai", "arrows", "grenades", "fps"}));
    EXPECT_LT(R_DrawLog().find("text \"viewpos"), R_DrawLog().find("rgba(0 0 0 128)"));
    EXPECT_TRUE(playerDetails[0][0].inView); // the scan ran
    // The night vision first; paused, the host's crosshair is left out and the forced buddy's drawn.
    const std::string& log = R_DrawLog();
    EXPECT_EQ(log.find('\n'), DrawnAt("nightvision_overlay") + strlen("material=nightvision_overlay")) << log;
    EXPECT_EQ(DrawnAt("wii_inner_reticle_dot"), std::string::npos);
    EXPECT_NE(DrawnAt("wii_inner_reticle_dot_buddy"), std::string::npos);
    EXPECT_LT(DrawnAt("wii_inner_reticle_dot_buddy"), log.find("rgba(0 0 0 128)")); // the fade
    // The layer below the menus comes before the forced buddy pointer, the one above them after it.
    EXPECT_LT(log.find("text \"111\""), DrawnAt("wii_inner_reticle_dot_buddy"));
    EXPECT_GT(log.find("text \"222\""), DrawnAt("wii_inner_reticle_dot_buddy"));
    EXPECT_LT(log.find("text \"222\""), log.find("rgba(0 0 0 128)"));
    // Unpaused the host's crosshair draws the buddy's first, then its own; the forced pointer comes after.
    Dvar_SetIntByName("cl_paused", 0);
    Pass();
    EXPECT_EQ(DrawnPieces(),
              (std::vector<std::string>{"flash", "banzai", "arrows", "crosshair", "grenades", "fps"}));
    EXPECT_LT(DrawnAt("nightvision_overlay"), DrawnAt("wii_inner_reticle_dot_buddy"));
    EXPECT_LT(DrawnAt("wii_inner_reticle_dot_buddy"), DrawnAt("wii_inner_reticle_dot"));
    EXPECT_LT(DrawnAt("wii_inner_reticle_dot"), log.rfind("material=wii_inner_reticle_dot_buddy"));
    cgMedia.nightVisionOverlay = nullptr;
}

TEST_F(HudDraw2DTest, SwitchesAndStatesLeaveOutTheirPieces)
{
    s_screenFade[0].alphaCurrent = 0.5f;
    s_screenFade[0].alpha = 0.5f;
    ArmDrawnPieces();
    const struct
    {
        const char* what;
        void (*set)(cg_s&);
        std::vector<std::string> pieces;
        std::vector<std::string> drawn;
        bool scanned;
        std::vector<std::string> hudElems; // the script HUD elements' layers drawn: 111 below, 222 above
    } cases[] = {
        {"2-D drawing off", [](cg_s&) { Dvar_SetBoolByName("cg_draw2D", false); }, {}, {}, false, {"111"}},
        {"HUD off",
         [](cg_s&) { Dvar_SetBoolByName("hud_drawHUD", false); },
         {"Menu_PaintAll"},
         {"flash", "banzai", "fps"},
         false,
         {"222"}},
        {"intermission-or-later state",
         [](cg_s& cg) { cg.nextSnap->ps.pm_type = 8; },
         {"Menu_PaintAll"},
         {"flash", "banzai", "arrows", "fps"},
         true,
         {"111", "222"}},
        {"in-game menu",
         [](cg_s&)
         {
             clientUIActives[0].keyCatchers = 0x10;
             UI_GetInfo(0)->currentMenuType = 2;
         },
         {"Menus_HideByName objectiveinfo", "Menu_PaintAll"},
         {"flash", "banzai", "arrows", "crosshair", "fps"},
         true,
         {"111", "222"}},
        {"a cube-map shot",
         [](cg_s& cg) { cg.cubemapShot = static_cast<CubemapShot>(1); },
         {},
         {},
         false,
         {}},
    };
    for (const auto& c : cases)
    {
        Dvar_SetBoolByName("cg_draw2D", true);
        Dvar_SetBoolByName("hud_drawHUD", true);
        cg().nextSnap->ps.pm_type = 0;
        cg().cubemapShot = CUBEMAPSHOT_NONE;
        clientUIActives[0].keyCatchers = 0;
        UI_GetInfo(0)->currentMenuType = 0;
        playerDetails[0][0].inView = false;
        c.set(cg());
        EXPECT_EQ(Pass(), c.pieces) << c.what;
        EXPECT_EQ(DrawnPieces(), c.drawn) << c.what;
        EXPECT_EQ(playerDetails[0][0].inView, c.scanned) << c.what;
        EXPECT_EQ(HudElemsDrawn(), c.hudElems) << c.what;
        // The flash fade covers everything whatever the switches, unless the view hides its 2-D.
        EXPECT_EQ(FadeDrawn(), cg().cubemapShot == CUBEMAPSHOT_NONE) << c.what;
    }
}

TEST_F(HudDraw2DTest, TheFriendlyFireCrosshairTakesThePlaceOfTheNormalOne)
{
    Dvar_SetBoolByName("cg_drawFriendlyFireCrosshair", true);
    ps().weapFlags = 0x8;
    Pass();
    EXPECT_EQ(DrawnAt("wii_inner_reticle_dot"), std::string::npos);
    EXPECT_NE(R_DrawLog().find(" 40 40 0 0 1 1"), std::string::npos) << R_DrawLog();
    ps().weapFlags = 0;
    Pass();
    EXPECT_NE(DrawnAt("wii_inner_reticle_dot"), std::string::npos);
}

TEST_F(HudDraw2DTest, DrawActiveHandsTheFrameToTheNextCommandOnce)
{
    cg().weaponSelect = W_SMG;
    cg().equippedOffHand = W_GRENADE;
    cg().weaponSelect_buddy = W_PISTOL;
    cg().gunPitch = 12.5f;
    cg().gunYaw = -3.0f;
    cg().zoomSensitivity = 0.5f;
    cg().shellshock.sensitivity = 0.5f;
    cg().extraButtons = 0x40000;
    cg().frametime = 16;
    Dvar_SetBoolByName("cg_blood", false);
    CG_DrawActive(0);
    EXPECT_EQ(clients[0].cgameUserCmdWeapon, W_SMG);
    EXPECT_EQ(clients[0].cgameUserCmdOffHandIndex, W_GRENADE);
    EXPECT_EQ(clients[0].cgameUserCmdWeapon_buddy, W_PISTOL);
    EXPECT_FLOAT_EQ(clients[0].cgameUserCmdGunPitch, 12.5f);
    EXPECT_FLOAT_EQ(clients[0].cgameUserCmdGunYaw, -3.0f);
    EXPECT_FLOAT_EQ(clients[0].cgameFOVSensitivityScale, 0.25f);
    EXPECT_EQ(clients[0].cgameExtraButtons, 0x40000);
    EXPECT_EQ(cg().extraButtons, 0);
    EXPECT_EQ(cg().refdef.hideMatureContent, 1);
    EXPECT_EQ(cg().refdef.splitscreenUsesFullFrameBuffer, 1);
    // The next frame passes no extra buttons again.
    clients[0].cgameExtraButtons = 0;
    CG_DrawActive(0);
    EXPECT_EQ(clients[0].cgameExtraButtons, 0);
}

TEST_F(HudDraw2DTest, TheFriendOverlayDrawsItsNameUnlessItIsNone)
{
    // The overlay's texts, as the log shows them up to their font.
    auto glowTexts = []
    {
        std::vector<std::string> texts;
        for (const std::string& line : TakeDrawLog())
            if (line.rfind("text \"", 0) == 0)
                texts.push_back(line.substr(0, line.find(" font=")));
        return texts;
    };
    for (const char* none : {"", "none", "NONE", "None"})
    {
        client_->gameState.dataCount = 1;
        SetConfigString(273, none);
        R_ClearDrawLog();
        CG_DrawFriendOverlay(0);
        EXPECT_TRUE(glowTexts().empty()) << none;
    }
    client_->gameState.dataCount = 1;
    SetConfigString(273, "Sgt. Roebuck");
    SetConfigString(274, "none");
    R_ClearDrawLog();
    CG_DrawFriendOverlay(0);
    EXPECT_EQ(glowTexts(), std::vector<std::string>{"text \"Sgt. Roebuck\""});
    // The second line and the pause and mission-failed switches.
    SetConfigString(274, "Squad leader");
    CG_DrawFriendOverlay(0);
    EXPECT_EQ(glowTexts(), (std::vector<std::string>{"text \"Sgt. Roebuck\"", "text \"Squad leader\""}));
    Dvar_SetBoolByName("hud_missionFailed", true);
    CG_DrawFriendOverlay(0);
    EXPECT_TRUE(glowTexts().empty());
}

TEST_F(HudDraw2DTest, TheCentrePrintIsCentredOnItsRectangleAndFadesOut)
{
    rectDef_s rect = {320.0f, 100.0f, 0.0f, 0.0f, 2, 1};
    Font_s* font = sharedUiInfo.assets.textFont;
    float color[4] = {1.0f, 0.5f, 1.0f, 0.8f};
    auto draw = [&]
    {
        R_ClearDrawLog();
        CG_DrawCenterString(0, &rect, font, 0.5f, color, 3);
        return TakeDrawLog();
    };
    // None begun: nothing, and the colour is left alone.
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(color[3], 0.8f);
    // Begun 4,950 ms ago of cg_centertime's 5 s: half-way through its 100 ms fade.
    s_centerPrint[0] = {cg().time - 4950, "Hold"};
    const std::vector<std::string> drawn = draw();
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[3], 0.4f);
    // The text's whole width, in units, is centred on the rectangle's x, rounded to the unit.
    const int width = UI_TextWidth("Hold", 0, font, 0.5f);
    ASSERT_GT(width, 0);
    UI_DrawText(&scrPlaceView[0], "Hold", 0x7FFFFFFF, font, 320.0f - std::floor(0.5f * width + 0.5f), 100.0f,
                2, 1, 0.5f, color, 3);
    EXPECT_EQ(drawn, TakeDrawLog());
    // Paused, it stays up but is not drawn.
    Dvar_SetIntByName("cl_paused", 1);
    EXPECT_TRUE(draw().empty());
    EXPECT_NE(s_centerPrint[0].time, 0);
    Dvar_SetIntByName("cl_paused", 0);
    // Its time up, it ends.
    cg().time += 50;
    color[3] = 0.8f;
    EXPECT_TRUE(draw().empty());
    EXPECT_EQ(s_centerPrint[0].time, 0);
    EXPECT_EQ(color[3], 0.8f);
    // The setting may be as large as a float goes: such a print stays up rather than ending at once.
    Dvar_SetFloatByName("cg_centertime", 1e30f);
    s_centerPrint[0] = {cg().time - 4950, "Hold"};
    EXPECT_EQ(draw().size(), 1u);
    EXPECT_NE(s_centerPrint[0].time, 0);
}

TEST_F(HudDraw2DTest, TheIntermissionKeepsTheObjectivesUnlessAScriptPopupIsUp)
{
    cg().nextSnap->ps.pm_type = 5;
    Pass();
    EXPECT_EQ(cg().scoreFadeTime, cg().time);
    cg().time += 100;
    // A level script's popup open over the front end's context.
    std::unique_ptr<MenuCompiled> popup = MenuSupport_Compile("menu { name popup }\n");
    UI_AddMenu(&UI_GetInfo(0)->uiDC, popup->menus[0]);
    Menus_OpenByName(&UI_GetInfo(0)->uiDC, "popup");
    UI_GetInfo(0)->currentMenuType = UIMENU_SCRIPT_POPUP;
    DrawIntermission(0);
    EXPECT_EQ(cg().scoreFadeTime, cg().time - 100);
}
} // namespace
