// The crosshair: its position for the gun, the pointer and the buddy; the pointer reticle's pips, dot and
// invalid reticle; and the driver's rules of what shows, with its colour over friends and enemies.
#include "hud_reticle_fixture.h"

#include "hud/cg_crosshair.h"
#include "hud/cg_crosshair_reticle.h"
#include "ui/ui_menus.h"

#include <cmath>

namespace
{
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// The screen centre in real pixels on the fixture's 640x480 screen.
constexpr float kCx = 320.0f;
constexpr float kCy = 240.0f;

// Each test draws through the HUD calls, takes the pictures and checks their material, place, size
// and colour. Positions given to the draw calls are offsets from the screen centre, so
// expectations add them to kCx and kCy. The weapon definitions, player state and dvars stay
// changed within a test, so a later step starts from whatever the step before it left.
class CrosshairTest : public ReticleTest
{
  protected:
    void SetUp() override
    {
        ReticleTest::SetUp();
        // With the view along the world axes, the gun's pitch and yaw are its angles off the view.
        // The 45 degree position cases count on this.
        cg().refdef.viewaxis[0][0] = 1.0f;
        cg().refdef.viewaxis[1][1] = 1.0f;
        cg().refdef.viewaxis[2][2] = 1.0f;
        // A cursor at zero puts the pointer's reticle on the screen centre. Tests that need
        // another place set it after this.
        UI_GetInfo(0)->uiDC.cursor = {0.0f, 0.0f};
    }
    void TearDown() override
    {
        UI_GetInfo(0)->uiDC.cursor = {0.0f, 0.0f};
        ReticleTest::TearDown();
    }
    // Drains the buddy's reload fade.
    void RestBuddyFade()
    {
        ps().weaponstate_buddy = WEAPON_READY;
        // The buddy's fade moves by one step per draw, not by the clock. Ten steps cover the whole
        // fade, so twelve reach full alpha from any starting level.
        for (int i = 0; i < 12; ++i)
            CG_DrawReticleSides(0, &defs_[W_RIFLE], kWhite, 0.0f, 0.0f, 1.0f, true);
        // Drops the pictures of these warm-up draws, so that a test's first take holds only its
        // own.
        R_ClearDrawLog();
    }
};

TEST_F(CrosshairTest, ACookedGrenadeMovesAndTintsItsPipsAndDotBySecondsLeft)
{
    Give(W_GRENADE);
    ps().weapon = W_GRENADE;
    // The expected values follow the milliseconds left over from whole seconds. 2350 leaves 350,
    // which gives a spread of 17 + 10 * 0.35 = 20.5 and a green and blue of 0.35. At 2000 the
    // remainder is 0, so the pips rest at 17 in full red. At 0 the remainder is 0 as well, but the
    // reticle is expected white, so zero is a case of its own.
    const struct
    {
        int timeLeft;
        float spread;
        float greenBlue;
    } cases[] = {{2350, 20.5f, 0.35f}, {2000, 17.0f, 0.0f}, {0, 17.0f, 1.0f}};
    for (const auto& c : cases)
    {
        ps().grenadeTimeLeft = c.timeLeft;
        CG_DrawReticleSides(0, &defs_[W_GRENADE], kWhite, 0.0f, 0.0f, 1.0f, false);
        CG_DrawReticleCenter(0, &defs_[W_GRENADE], kWhite, 0.0f, 0.0f, 1.0f, false);
        const std::vector<DrawnPic> pics = TakePics();
        // The order is part of the check: the four pips clockwise from the top, then the dot. It
        // is an ASSERT because the indexes 1, 2 and 4 below would read past the end of a shorter
        // list.
        ASSERT_EQ(Materials(pics),
                  (std::vector<std::string>{"wii_reticle_side_top", "wii_reticle_side_right",
                                            "wii_reticle_side_bottom", "wii_reticle_side_left",
                                            "wii_inner_reticle_dot"}))
            << c.timeLeft;
        // The right pip starts one pixel beyond the spread: 320 + 20.5 + 1 = 341.5 in the first
        // case.
        EXPECT_FLOAT_EQ(pics[1].x, kCx + c.spread + 1.0f) << c.timeLeft;
        EXPECT_FLOAT_EQ(pics[2].y, kCy + c.spread + 1.0f) << c.timeLeft;
        for (const DrawnPic& pic : pics)
        {
            EXPECT_COLOR_BYTE(pic.rgba[0], 1.0f) << c.timeLeft << " " << pic.material;
            EXPECT_COLOR_BYTE_NEAR(pic.rgba[1], c.greenBlue, 0.001f) << c.timeLeft << " " << pic.material;
            EXPECT_COLOR_BYTE_NEAR(pic.rgba[2], c.greenBlue, 0.001f) << c.timeLeft << " " << pic.material;
        }
        // The dot takes the tint but not the spread: it stays 20 wide and centred, so its left
        // edge is at 310 in every case.
        EXPECT_FLOAT_EQ(pics[4].x, kCx - 10.0f);
        EXPECT_FLOAT_EQ(pics[4].w, 20.0f);
    }
}

TEST_F(CrosshairTest, PipsSitAtTheSpreadAndGrowWithIt)
{
    // The weapon's minimum offset sets the spread only while the dynamic crosshair is on: with it
    // off, a minimum of 40 still gives 17. Classic pips grow from 12 long at 17 to 32 at 70, while
    // the modern one is 20 long at 100. In full sight with the IK the spread is 14 despite the
    // minimum of 70, and the length is 8 * (0.1 + 13 / 19), about 6.27.
    const struct
    {
        const char* what;
        int minOfs;
        bool dynamic;
        bool modern;
        bool adsIk;
        float spread;
        float length;
        const char* material;
    } cases[] = {
        {"resting spread", 17, true, false, false, 17.0f, 12.0f, "wii_reticle_side_right"},
        {"the dynamic crosshair off", 40, false, false, false, 17.0f, 12.0f, "wii_reticle_side_right"},
        {"the widest hip spread, classic", 70, true, false, false, 70.0f, 32.0f, "wii_reticle_side_right"},
        {"past the widest, modern", 100, true, true, false, 100.0f, 20.0f, "wii_reticle_side_right_modern"},
        {"full sight with the IK", 70, true, false, true, 14.0f, 8.0f * (0.1f + 13.0f / 19.0f),
         "wii_reticle_side_right"},
    };
    for (const auto& c : cases)
    {
        defs_[W_RIFLE].iReticleMinOfs = c.minOfs;
        Dvar_SetBoolByName("wii_dynamic_crosshair", c.dynamic);
        Dvar_SetBoolByName("cg_reticleStyle", c.modern);
        Dvar_SetBoolByName("wiiAdsIkEnabled", c.adsIk);
        // Only the IK case is in full sight; the others must be at the hip, where the spread comes
        // from the hip rules.
        ps().fWeaponPosFrac = c.adsIk ? 1.0f : 0.0f;
        CG_DrawReticleSides(0, &defs_[W_RIFLE], kWhite, 10.0f, -5.0f, 1.0f, false);
        // Filtering by the case's own material also checks the style: a pip drawn with the other
        // style's material leaves this empty and fails the size check before right[0] is read.
        const std::vector<DrawnPic> right = Of(TakePics(), c.material);
        ASSERT_EQ(right.size(), 1u) << c.what;
        // The offset passed in adds to the centre before the spread: 320 + 10 + 17 + 1 = 348 for
        // the resting case.
        EXPECT_FLOAT_EQ(right[0].x, kCx + 10.0f + c.spread + 1.0f) << c.what;
        // The side pip is 24 high and centred on the aim, so its top is 12 above it: 240 - 5 - 12
        // = 223.
        EXPECT_FLOAT_EQ(right[0].y, kCy - 5.0f - 12.0f) << c.what;
        EXPECT_NEAR(right[0].w, c.length, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(right[0].h, 24.0f) << c.what;
    }
}

TEST_F(CrosshairTest, WithoutASideMaterialOnlyAHostsCookedGrenadeHasPips)
{
    defs_[W_RIFLE].reticleSide = nullptr;
    CG_DrawReticleSides(0, &defs_[W_RIFLE], kWhite, 0.0f, 0.0f, 1.0f, false);
    CG_DrawReticleSides(0, &defs_[W_GRENADE], kWhite, 0.0f, 0.0f, 1.0f, true);
    // One take covers both draws above, so neither the host's rifle nor the buddy's grenade may
    // add a picture.
    EXPECT_TRUE(TakePics().empty());
    // The same grenade as before with only the buddy argument changed, so that argument alone
    // decides whether the pips appear.
    CG_DrawReticleSides(0, &defs_[W_GRENADE], kWhite, 0.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(TakePics().size(), 4u);
}

TEST_F(CrosshairTest, TheBuddysPipsFadeOverTenFramesOfAReloadAndBack)
{
    ps().weapon_buddy = W_RIFLE;
    // The fade level is kept between draws. Without this the first frame below could start partway
    // through a fade.
    RestBuddyFade();
    // Each call draws one frame and so moves the fade one step; call it once per frame checked. It
    // returns -1 when there is not exactly one right pip, a value no expected alpha can match.
    auto frameAlpha = [&]()
    {
        CG_DrawReticleSides(0, &defs_[W_RIFLE], kWhite, 0.0f, 0.0f, 1.0f, true);
        const std::vector<DrawnPic> pips = Of(TakePics(), "wii_reticle_side_right_buddy");
        return pips.size() == 1 ? pips[0].rgba[3] : -1.0f;
    };
    ps().weaponstate_buddy = WEAPON_RELOADING;
    // Frame 0 still shows full alpha, since the change is seen from the next draw on. Frame 4
    // expects 1 - 0.75 * 0.4 = 0.7, frame 10 reaches 0.25, and the last two check that it stops
    // there.
    for (int frame = 0; frame <= 12; ++frame)
        EXPECT_COLOR_BYTE_NEAR(frameAlpha(), 1.0f - 0.75f * std::fmin(frame * 0.1f, 1.0f), 1e-4f) << frame;
    ps().weaponstate_buddy = WEAPON_READY;
    // Starts from the 0.25 that the loop above ended on, so the two loops must keep their order.
    // Frame 4 expects 0.25 + 0.75 * 0.4 = 0.55.
    for (int frame = 0; frame <= 12; ++frame)
        EXPECT_COLOR_BYTE_NEAR(frameAlpha(), 0.25f + 0.75f * std::fmin(frame * 0.1f, 1.0f), 1e-4f) << frame;
}

TEST_F(CrosshairTest, TheCrosshairSitsWhereTheGunOrThePointerAims)
{
    // An angle of 45 degrees lands 320 from the centre on either axis; downwards that is past the
    // 240 of the half screen, so the result is not clamped. A gun pointing behind the camera gives
    // the centre. The first pointer case keeps the gun at 180 to show that the gun is ignored
    // there. On a wide screen only x is scaled, by (16/9) / (4/3) = 1.3333.
    const struct
    {
        const char* what;
        bool classic;
        float gunPitch;
        float gunYaw;
        float aspect;
        float x;
        float y;
    } cases[] = {
        {"the gun along the view", true, 0.0f, 0.0f, 4.0f / 3.0f, 0.0f, 0.0f},
        {"the gun 45 degrees left", true, 0.0f, 45.0f, 4.0f / 3.0f, -320.0f, 0.0f},
        {"the gun 45 degrees down", true, 45.0f, 0.0f, 4.0f / 3.0f, 0.0f, 320.0f},
        {"the gun behind the camera", true, 0.0f, 180.0f, 4.0f / 3.0f, 0.0f, 0.0f},
        {"the pointer on a 4:3 screen", false, 0.0f, 180.0f, 4.0f / 3.0f, 100.0f, -50.0f},
        {"the pointer on a wide screen", false, 0.0f, 0.0f, 16.0f / 9.0f, 100.0f * 1.3333333f, -50.0f},
    };
    // Set for the gun cases too: their results would be off by this much if a classic pad read the
    // pointer.
    UI_GetInfo(0)->uiDC.cursor = {100.0f, -50.0f};
    for (const auto& c : cases)
    {
        UseClassicPad(c.classic);
        cg().gunPitch = c.gunPitch;
        cg().gunYaw = c.gunYaw;
        cgsArray[0].viewAspect = c.aspect;
        // Starting away from zero makes the cases that expect 0 prove that the function wrote its
        // outputs.
        float x = 5.0f;
        float y = 5.0f;
        CG_CalcCrosshairPosition(&cg(), &x, &y);
        EXPECT_NEAR(x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(y, c.y, 1e-3f) << c.what;
    }
    float x = 5.0f;
    float y = 6.0f;
    // Without a client game state the outputs keep their values; 5 and 6 differ so that a swap
    // would show too.
    CG_CalcCrosshairPosition(nullptr, &x, &y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);

    // The buddy's aim comes from the client's own angles, not from the gun's yaw, which the last
    // case left at 0. Negative yaw is to the right, hence +320.
    client_->wiimoteAimYaw_buddy = -45.0f;
    client_->wiimoteAimPitch_buddy = 0.0f;
    // The last case left the aspect at 16:9.
    cgsArray[0].viewAspect = 4.0f / 3.0f;
    CG_CalcCrosshairPosition_Buddy(&cg(), &x, &y);
    EXPECT_NEAR(x, 320.0f, 1e-3f);
    EXPECT_NEAR(y, 0.0f, 1e-3f);
}

TEST_F(CrosshairTest, ThePointerOffScreenShowsOnlyTheBlinkingInvalidReticle)
{
    UI_GetInfo(0)->uiDC.cursor = {30.0f, -20.0f};
    cg().time = 10250;
    UseClassicPad(false);
    // A first draw with valid input gives the full reticle, so the change below is due to the
    // input flag alone.
    CG_DrawCrosshair(0);
    EXPECT_EQ(
        Materials(TakePics()),
        (std::vector<std::string>{"wii_reticle_side_top", "wii_reticle_side_right", "wii_reticle_side_bottom",
                                  "wii_reticle_side_left", "wii_inner_reticle_dot"}));
    gRevolutionHasValidInput[0] = 0;
    CG_DrawCrosshair(0);
    const std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(Materials(pics), std::vector<std::string>{"wii_invalid_reticle"});
    // The picture is 60 square and centred on the pointer, so its corner is 30 left of and above
    // it, at (320, 190).
    EXPECT_FLOAT_EQ(pics[0].x, kCx + 30.0f - 30.0f);
    EXPECT_FLOAT_EQ(pics[0].y, kCy - 20.0f - 30.0f);
    EXPECT_FLOAT_EQ(pics[0].w, 60.0f);
    EXPECT_COLOR_BYTE(pics[0].rgba[1], 0.65f);
    EXPECT_COLOR_BYTE(pics[0].rgba[3], 0.5f); // 250 ms into its half-second ramp
    // A classic pad never shows it: it aims with the gun, not the pointer.
    UseClassicPad(true);
    CG_DrawCrosshair(0);
    const std::vector<std::string> classic = Materials(TakePics());
    EXPECT_EQ(std::count(classic.begin(), classic.end(), "wii_invalid_reticle"), 0);
    // The input is still invalid here, yet the classic pad gets its whole reticle of four pips and
    // the dot.
    EXPECT_EQ(classic.size(), 5u);
}

TEST_F(CrosshairTest, TheDriverHidesTheReticleButKeepsTheScope)
{
    defs_[W_RIFLE].overlayMaterial = Material_RegisterHandle("scope_overlay", 7);
    defs_[W_RIFLE].overlayWidth = 640.0f;
    defs_[W_RIFLE].overlayHeight = 480.0f;
    defs_[W_RIFLE].fAdsZoomInFrac = 0.25f;
    cg().playerEntity.bPositionToADS = 1;
    // At 0.9 the weapon is short of full sight, so the scope and the reticle show together. The
    // "ready" case needs both, or the others would prove nothing by hiding one.
    ps().fWeaponPosFrac = 0.9f;
    // Third person and a head under water hide the scope as well as the reticle. The weapon states
    // and the failed mission hide the reticle alone.
    const struct
    {
        const char* what;
        void (*set)(cg_s&);
        size_t reticlePieces;
        bool scope;
    } cases[] = {
        {"ready", [](cg_s&) {}, 5, true},
        {"third person", [](cg_s& c) { c.renderingThirdPerson = 1; }, 0, false},
        {"reloading", [](cg_s& c) { c.predictedPlayerState.weaponstate = WEAPON_RELOADING; }, 0, true},
        {"switching", [](cg_s& c) { c.predictedPlayerState.weaponstate = WEAPON_RAISING; }, 0, true},
        {"meleeing", [](cg_s& c) { c.predictedPlayerState.weaponstate = WEAPON_MELEE_INIT; }, 0, true},
        {"head under water", [](cg_s& c) { c.predictedPlayerState.waterlevel = 3; }, 0, false},
        {"mission failed", [](cg_s&) { Dvar_SetBoolByName("hud_missionFailed", true); }, 0, true},
        // A scope fully in takes the reticle's whole alpha.
        {"fully in the sight, persistent",
         [](cg_s& c)
         {
             c.predictedPlayerState.fWeaponPosFrac = 1.0f;
             Dvar_SetBoolByName("wii_persistentCrosshair", true);
         },
         0, true},
    };
    for (const auto& c : cases)
    {
        // The cases change shared state and dvars, so everything a case may touch is put back
        // before its own change. A new case that sets something else needs its reset here too.
        cg().renderingThirdPerson = 0;
        ps().weaponstate = WEAPON_READY;
        ps().waterlevel = 0;
        ps().fWeaponPosFrac = 0.9f;
        Dvar_SetBoolByName("hud_missionFailed", false);
        Dvar_SetBoolByName("wii_persistentCrosshair", false);
        c.set(cg());
        CG_DrawCrosshair(0);
        const std::vector<DrawnPic> pics = TakePics();
        // Reticle pieces are told from the scope by their "wii_" prefix.
        size_t reticle = 0;
        for (const DrawnPic& pic : pics)
            reticle += pic.material.rfind("wii_", 0) == 0 ? 1 : 0;
        EXPECT_EQ(reticle, c.reticlePieces) << c.what;
        EXPECT_EQ(!Of(pics, "scope_overlay").empty(), c.scope) << c.what;
    }
    // Without a scope, full sight keeps the reticle only when asked to.
    defs_[W_RIFLE].overlayMaterial = nullptr;
    ps().fWeaponPosFrac = 1.0f;
    Dvar_SetBoolByName("wii_persistentCrosshair", false);
    CG_DrawCrosshair(0);
    EXPECT_TRUE(TakePics().empty());
    Dvar_SetBoolByName("wii_persistentCrosshair", true);
    CG_DrawCrosshair(0);
    EXPECT_EQ(TakePics().size(), 5u);
    Dvar_SetBoolByName("wii_persistentCrosshair", false);
    // With the persistent crosshair off again, the IK alone is enough to keep the reticle in full
    // sight.
    Dvar_SetBoolByName("wiiAdsIkEnabled", true);
    CG_DrawCrosshair(0);
    EXPECT_EQ(TakePics().size(), 5u);
}

TEST_F(CrosshairTest, ATurretsScopeIsTheOnlyThingDrawnCentredOnTheScreen)
{
    defs_[W_SMG].overlayMaterial = Material_RegisterHandle("turret_scope", 7);
    defs_[W_SMG].overlayWidth = 640.0f;
    defs_[W_SMG].overlayHeight = 480.0f;
    ps().eFlags = 0x300;
    ps().viewlocked = PLAYERVIEWLOCK_FULL; // on the turret, the view locked to it
    ps().viewlocked_entNum = 5;
    // The scope comes from the weapon of the entity the view is locked to, not from the weapon in
    // the player's hands.
    cg_entitiesArray[0][5].nextState.weapon = W_SMG;
    UseClassicPad(false);
    // The pointer is moved off centre so that a scope drawn at (0, 0), filling the 640x480 screen,
    // shows it was not followed.
    UI_GetInfo(0)->uiDC.cursor = {100.0f, 100.0f};
    CG_DrawCrosshair(0);
    const std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(Materials(pics), std::vector<std::string>{"turret_scope"});
    EXPECT_FLOAT_EQ(pics[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pics[0].y, 0.0f);
    // The entity array is global, so the turret's weapon is cleared by hand.
    cg_entitiesArray[0][5].nextState.weapon = 0;
    ps().viewlocked = PLAYERVIEWLOCK_NONE;
}

TEST_F(CrosshairTest, ThePointersReticleHidesWhileTheWeaponMovesIntoTheSight)
{
    UseClassicPad(false);
    // The order of the frames matters, because each position is compared with that of the call
    // before. A rise, 0 to 0.2 to 0.4, hides the reticle; the repeated 0.4 and the fall to 0.3
    // show it. The same 0.4 thus gives both results.
    const struct
    {
        float posFrac;
        float alpha;
    } frames[] = {{0.0f, 1.0f}, {0.2f, 0.0f}, {0.4f, 0.0f}, {0.4f, 1.0f}, {0.3f, 1.0f}};
    for (const auto& f : frames)
    {
        ps().fWeaponPosFrac = f.posFrac;
        float color[4];
        CG_CalcCrosshairColor(0, 1.0f, color);
        EXPECT_EQ(color[3], f.alpha) << f.posFrac;
    }
}

TEST_F(CrosshairTest, TheColourTurnsGreenOverFriendsAndRedOverEnemies)
{
    // The weapon's colour change setting must be on for a tint, except from a vehicle, where a
    // friend turns the reticle green without it. The enemy colour dvar switches off the red.
    const struct
    {
        const char* what;
        int colorChange;
        int weapFlags;
        int eFlags;
        bool enemyColor;
        float rgb[3];
    } cases[] = {
        {"a friend", 1, 0x8, 0, true, {0.25f, 1.0f, 0.25f}},
        {"an enemy", 1, 0x10, 0, true, {1.0f, 0.25f, 0.25f}},
        {"an enemy, the colour off", 1, 0x10, 0, false, {1.0f, 1.0f, 1.0f}},
        {"a friend, no colour change", 0, 0x8, 0, true, {1.0f, 1.0f, 1.0f}},
        {"a friend from a vehicle", 0, 0x8, 0x4000, true, {0.25f, 1.0f, 0.25f}},
    };
    Dvar_SetFloatByName("cg_crosshairAlpha", 0.5f);
    for (const auto& c : cases)
    {
        defs_[W_RIFLE].crosshairColorChange = c.colorChange;
        ps().weapFlags = c.weapFlags;
        ps().eFlags = c.eFlags;
        Dvar_SetBoolByName("cg_crosshairEnemyColor", c.enemyColor);
        float color[4];
        CG_CalcCrosshairColor(0, 0.5f, color);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(color[i], c.rgb[i]) << c.what;
        // The alpha is the dvar's 0.5 times the 0.5 passed in, whatever the tint.
        EXPECT_FLOAT_EQ(color[3], 0.25f) << c.what;
    }
    // The buddy's: its own flags, a darker red, and lilac without the colour change.
    ps().eFlags = 0;
    // The host's own flags still hold the friend value from the last case, so a red result shows
    // that the buddy's flags were read.
    ps().weapFlags_buddy = 0x10;
    Dvar_SetBoolByName("cg_crosshairEnemyColor", true);
    float color[4];
    defs_[W_RIFLE].crosshairColorChange = 1;
    CG_CalcCrosshairColor_Buddy(0, 1.0f, color);
    EXPECT_FLOAT_EQ(color[0], 0.85f);
    defs_[W_RIFLE].crosshairColorChange = 0;
    CG_CalcCrosshairColor_Buddy(0, 1.0f, color);
    EXPECT_FLOAT_EQ(color[0], 0.9f);
    EXPECT_FLOAT_EQ(color[1], 0.7f);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
}

TEST_F(CrosshairTest, TheBuddysInvalidReticleLastsFiveSecondsOffTheScreen)
{
    ps().weapon_buddy = W_RIFLE;
    Give(W_RIFLE);
    UseClassicPad(false);
    // Only the host's pointer is lost here; the buddy's reticle must still be drawn, as it depends
    // on index 1.
    gRevolutionHasValidInput[0] = 0;
    cg().time = 20000;
    CG_DrawCrosshair_Buddy(0); // on the screen: the clock of its last sighting starts
    EXPECT_FALSE(Of(TakePics(), "wii_inner_reticle_dot_buddy").empty());
    gRevolutionHasValidInput[1] = 0;
    // 4999 ms after the last sighting, the final millisecond in which the invalid reticle shows.
    cg().time = 24999;
    CG_DrawCrosshair_Buddy(0);
    const std::vector<DrawnPic> pics = TakePics();
    EXPECT_EQ(Of(pics, "wii_invalid_reticle").size(), 1u);
    EXPECT_TRUE(Of(pics, "wii_inner_reticle_dot_buddy").empty());
    // Exactly 5000 ms is already too late. The draw at 24999 must not have restarted the clock,
    // since only a sighting on the screen does.
    cg().time = 25000;
    CG_DrawCrosshair_Buddy(0);
    EXPECT_TRUE(TakePics().empty());
}

TEST_F(CrosshairTest, PermissionRulesOfTheHostAndTheBuddy)
{
    // The two differ in reloading: the host's crosshair goes, while the buddy's stays and only
    // fades its pips.
    const struct
    {
        const char* what;
        int weaponstate;
        int weaponstateBuddy;
        bool host;
        bool buddy;
    } cases[] = {
        {"ready", WEAPON_READY, WEAPON_READY, true, true},
        {"host reloading, buddy reloading", WEAPON_RELOADING, WEAPON_RELOADING, false, true},
        {"dropping", WEAPON_DROPPING_QUICK, WEAPON_DROPPING_QUICK, false, false},
        {"melee end", WEAPON_MELEE_END, WEAPON_MELEE_END, false, false},
    };
    for (const auto& c : cases)
    {
        ps().weaponstate = c.weaponstate;
        ps().weaponstate_buddy = c.weaponstateBuddy;
        EXPECT_EQ(AllowedToDrawCrosshair(0, &ps()), c.host) << c.what;
        EXPECT_EQ(AllowedToDrawCrosshair_Buddy(0, &ps()), c.buddy) << c.what;
    }
    // The last case left both in a state that hides the crosshair, which would mask the effect of
    // the pause.
    ps().weaponstate = WEAPON_READY;
    ps().weaponstate_buddy = WEAPON_READY;
    Dvar_SetIntByName("cl_paused", 1);
    EXPECT_FALSE(AllowedToDrawCrosshair(0, &ps()));
    EXPECT_FALSE(AllowedToDrawCrosshair_Buddy(0, &ps()));
    Dvar_SetBoolByName("cg_drawpaused", false);
    // The game is still paused; turning off cg_drawpaused is what lets the crosshair through.
    EXPECT_TRUE(AllowedToDrawCrosshair(0, &ps()));
    Dvar_SetIntByName("cl_paused", 0);
    Dvar_SetBoolByName("cg_drawCrosshair", false);
    EXPECT_TRUE(CG_IsReticleTurnedOff(0));
    EXPECT_FALSE(AllowedToDrawCrosshair_Buddy(0, &ps()));
}
TEST_F(CrosshairTest, TurretAndVehicleCrosshairsSitAtTheScreenCentre)
{
    defs_[W_SMG].reticleCenter = Material_RegisterHandle("turret_center", 7);
    // The size is also the basis of the position: half of 32 is taken from the centre, giving
    // (304, 224).
    defs_[W_SMG].iReticleCenterSize = 32;
    centity_s& turret = cg_entitiesArray[0][5];
    turret.nextState.number = 5;
    turret.nextState.eType = ET_MG42;
    turret.nextState.weapon = W_SMG;
    ps().viewlocked_entNum = 5;
    ps().eFlags = 0x300;
    UseClassicPad(false);
    // Away from the centre, so that a turret crosshair that followed the pointer would fail the
    // position checks.
    UI_GetInfo(0)->uiDC.cursor = {100.0f, 100.0f};
    CG_DrawCrosshair(0);
    std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(Materials(pics), std::vector<std::string>{"turret_center"});
    EXPECT_FLOAT_EQ(pics[0].x, kCx - 16.0f);
    EXPECT_FLOAT_EQ(pics[0].y, kCy - 16.0f);
    EXPECT_FLOAT_EQ(pics[0].w, 32.0f);
    // Not a turret entity: nothing; with no view lock: nothing.
    turret.nextState.eType = ET_GENERAL;
    CG_DrawCrosshair(0);
    EXPECT_TRUE(TakePics().empty());
    turret.nextState.eType = ET_MG42;
    ps().viewlocked_entNum = 1023;
    CG_DrawCrosshair(0);
    EXPECT_TRUE(TakePics().empty());
    // A vehicle shows its weapon's centre crosshair.
    ps().eFlags = 0x4000;
    ps().viewlocked_entNum = 5;
    ps().weapon = W_SMG;
    CG_DrawCrosshair(0);
    EXPECT_EQ(Materials(TakePics()), std::vector<std::string>{"turret_center"});
    // This is a reference into the global entity array, so clearing it keeps the turret out of
    // later tests.
    turret = centity_s{};
}

TEST_F(CrosshairTest, TheAdsAimIndicatorDrawsOnlyWithoutTheGunBelowFullScale)
{
    defs_[W_RIFLE].reticleCenter = Material_RegisterHandle("rifle_center", 7);
    defs_[W_RIFLE].iReticleCenterSize = 20;
    CG_DrawAdsAimIndicator(0, &defs_[W_RIFLE], kWhite, 10.0f, 0.0f, 0.5f);
    EXPECT_TRUE(TakePics().empty()); // the gun is drawn
    Dvar_SetBoolByName("cg_drawGun", false);
    CG_DrawAdsAimIndicator(0, &defs_[W_RIFLE], kWhite, 10.0f, 0.0f, 1.0f);
    EXPECT_TRUE(TakePics().empty());
    CG_DrawAdsAimIndicator(0, &defs_[W_RIFLE], kWhite, 10.0f, 0.0f, 0.5f);
    const std::vector<DrawnPic> pics = TakePics();
    ASSERT_EQ(pics.size(), 1u);
    // The scale only decides whether the indicator is drawn: at 0.5 the width is still the
    // weapon's full 20, and the left edge is 320 + 10 - 10 = 320.
    EXPECT_FLOAT_EQ(pics[0].w, 20.0f);
    EXPECT_FLOAT_EQ(pics[0].x, kCx + 10.0f - 10.0f);
    // The transition leaves the driver's scale and shift at 1 and 0.
    float scale = 0.5f;
    // Neither starting value is the final one, so the checks can tell a write from no write.
    float shift = 3.0f;
    defs_[W_RIFLE].fAdsCrosshairInFrac = 0.5f;
    cg().playerEntity.bPositionToADS = 1;
    // The weapon's fraction is 0.5, so 0.4 is short of it and the scale keeps its value; 0.6 in
    // the next call is past it.
    CG_TransitionToAds(&cg(), &defs_[W_RIFLE], 0.4f, &scale, &shift);
    EXPECT_EQ(scale, 0.5f);
    CG_TransitionToAds(&cg(), &defs_[W_RIFLE], 0.6f, &scale, &shift);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(shift, 0.0f);
}
} // namespace
