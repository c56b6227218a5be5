// The d-pad's action slots: usable and active slots, the d-pad's fade, icon rectangles and count places,
// the cross graphic, backdrops, arrows and slot icons with their counts.
#include "hud/hud_player_fixture.h"

namespace
{
// Gives the four slots one fixed load-out around a rifle in hand, so that a test changes a field
// or two and checks what follows. Slots 0 to 3 are up, down, left and right, and all the drawing
// is done in one 32-unit square at 100, 100. The usable, active, fade and layout helpers are
// called directly, while the drawing tests compare draw-log lines and recorded texts. What is in
// hand comes from the client's weapon selection, ownership from the player state, and the icons
// from the weapon definitions.
class DpadTest : public PlayerHudTest
{
  protected:
    void SetUp() override
    {
        PlayerHudTest::SetUp();
        // DrawAll's calls set this flag as a side effect, and the tests read it back by name, so
        // it is registered before any drawing.
        Dvar_RegisterBool("wii_actionSlotActive", false, 0, "just used for hud icon display");
        cgMedia.hudDpadArrow = Material_RegisterHandle("hud_dpad_arrow", 7);
        cgMedia.wii_dpad_left = Material_RegisterHandle("wii_dpad_left", 7);
        defs_[W_RIFLE_GL].dpadIcon = Material_RegisterHandle("dpad_gl", 7);
        defs_[W_PISTOL].dpadIcon = Material_RegisterHandle("dpad_pistol", 7);
        rect_ = {100.0f, 100.0f, 32.0f, 32.0f, 1, 1};
        // No time has passed on the ammo counter, so the d-pad starts at full alpha.
        cg().ammoFadeTime = cg().time;
        // up: night vision; down: the pistol; left: the grenade-launcher toggle; right: nothing
        ps().actionSlotType[0] = ACTIONSLOTTYPE_NIGHTVISION;
        ps().actionSlotType[1] = ACTIONSLOTTYPE_SPECIFYWEAPON;
        ps().actionSlotParam[1].specifyWeapon.index = W_PISTOL;
        ps().actionSlotType[2] = ACTIONSLOTTYPE_ALTWEAPONTOGGLE;
        Give(W_RIFLE, 30);
        // An owned launcher with no ammunition keeps the left slot usable and gives it a count of
        // 0 to draw.
        Give(W_RIFLE_GL, 0);
        Give(W_PISTOL, 12);
        ps().weapon = W_RIFLE;
        cg().weaponSelect = W_RIFLE;
    }
    void TearDown() override
    {
        // cgMedia is global and outlives the test, so handles left in it would still be set for
        // the next one.
        cgMedia.hudDpadArrow = nullptr;
        cgMedia.wii_dpad_left = nullptr;
        PlayerHudTest::TearDown();
    }
    // Draws the cross first, then backdrop, arrow and icon slot by slot, which is the order the
    // expected logs rely on. Taking the log empties it for the next call.
    std::vector<std::string> DrawAll()
    {
        const float color[4] = {1, 1, 1, 1};
        CG_DrawPlayerActionSlotDpad(0, &rect_, color, nullptr);
        for (unsigned int slot = 0; slot < 4; ++slot)
        {
            CG_DrawPlayerActionSlotBack(0, &rect_, slot, color, white_);
            CG_DrawPlayerActionSlotArrow(0, &rect_, slot);
            // The icon call takes a writable colour, so each slot gets a fresh white one and
            // nothing carries over from the slot before.
            float itemColor[4] = {1, 1, 1, 1};
            CG_DrawPlayerActionSlot(0, &rect_, slot, itemColor, nullptr, 0.3f, 0);
        }
        return TakeDrawLog();
    }
};

TEST_F(DpadTest, SlotsAreUsableAndActiveByTheirType)
{
    EXPECT_TRUE(CG_ActionSlotIsUsable(0, 0));
    EXPECT_TRUE(CG_ActionSlotIsUsable(0, 1));
    EXPECT_TRUE(CG_ActionSlotIsUsable(0, 2));
    EXPECT_FALSE(CG_ActionSlotIsUsable(0, 3));
    // Slot 4 is one past the last slot and must be reported as unusable.
    EXPECT_FALSE(CG_ActionSlotIsUsable(0, 4));
    for (unsigned int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(ActionSlotIsActive(0, slot)) << slot;
    // The player state's weapon stays the rifle here: the selection alone makes a slot active.
    cg().weaponSelect = W_PISTOL;
    EXPECT_TRUE(ActionSlotIsActive(0, 1));
    cg().weaponSelect = W_RIFLE_GL;
    EXPECT_TRUE(ActionSlotIsActive(0, 2));

    // Ownership is one bit per weapon index, and clearing the pistol's bit is enough to make its
    // slot unusable although the slot still names it.
    ps().weapons[0] &= ~(1u << W_PISTOL); // a slot weapon not owned
    EXPECT_FALSE(CG_ActionSlotIsUsable(0, 1));
}

TEST_F(DpadTest, TheFadeFollowsTheAmmoCounterUnlessASlotIsInHand)
{
    EXPECT_FLOAT_EQ(CG_GetHudAlphaDPad(0), 1.0f);
    // With 350 ms left, an alpha of 0.5 fits a linear fade over the last 700 ms.
    cg().ammoFadeTime = cg().time - 7650; // 350 ms of 8 s left
    EXPECT_FLOAT_EQ(CG_GetHudAlphaDPad(0), 0.5f);
    cg().weaponSelect = W_PISTOL;
    EXPECT_FLOAT_EQ(CG_GetHudAlphaDPad(0), 1.0f);
    // This flag outranks the active slot: the pistol is still selected, yet the alpha drops from 1
    // to 0.
    ps().weapFlags = 0x80;
    EXPECT_FLOAT_EQ(CG_GetHudAlphaDPad(0), 0.0f);
    EXPECT_TRUE(DrawAll().empty()); // weapons disabled: nothing of the d-pad, even an active slot
}

TEST_F(DpadTest, WideIconsGrowOutwardsOnTheSideSlots)
{
    WeaponDef def{};
    struct Case
    {
        weaponIconRatioType_t ratio;
        unsigned int slot;
        float x, y, w, h, textX;
    };
    // A 2:1 icon is 64 wide, 32 more than the square. Up and down share the extra evenly, x = 100
    // - 16 = 84; left keeps its right edge at 132, x = 132 - 64 = 68; right keeps its left edge at
    // 100. A 4:1 icon is 64 by 16 and is centred in height, y = 100 + 8 = 108. A wide icon also
    // moves the count 16 units from 120.5, to the left on the left slot and to the right on the
    // others.
    const Case cases[] = {
        {WEAPON_ICON_RATIO_1TO1, 0, 100, 100, 32, 32, 120.5f},
        {WEAPON_ICON_RATIO_2TO1, 0, 84, 100, 64, 32, 136.5f},
        {WEAPON_ICON_RATIO_2TO1, 2, 68, 100, 64, 32, 104.5f},
        {WEAPON_ICON_RATIO_4TO1, 3, 100, 108, 64, 16, 136.5f},
        {WEAPON_ICON_RATIO_4TO1, 1, 84, 108, 64, 16, 136.5f},
    };
    for (const Case& c : cases)
    {
        def.dpadIconRatio = c.ratio;
        float x, y, w, h;
        DpadIconDims(&rect_, c.slot, &def, &x, &y, &w, &h);
        EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{c.x, c.y, c.w, c.h}))
            << c.ratio << " " << c.slot;
        DpadTextPos(&rect_, c.slot, &def, &x, &y);
        EXPECT_FLOAT_EQ(x, c.textX);
        // The count sits 5 units below the square's bottom edge at 132, whatever the icon's ratio.
        EXPECT_FLOAT_EQ(y, 137.0f);
    }
}

TEST_F(DpadTest, TheDpadDrawsItsCrossBackdropsArrowsAndIcons)
{
    Com_ClearCallTrace();
    const auto log = DrawAll();
    EXPECT_TRUE(Dvar_GetBool("wii_actionSlotActive"));
    // The arrows sit 3.84 units, 0.12 of the square's side, in from their edge: up at 100 + 3.84,
    // down at 132 - 3.84 - 8 = 120.16 with its texture turned over vertically. The right slot has
    // no action and adds no line at all.
    const std::vector<std::string> expected = {
        "pic 100 100 32 32 0 0 1 1 rgba(255 255 255 255) material=wii_dpad_left",
        // up: night vision, backdrop and arrow only
        "pic 100 100 32 32 0 0 1 1 rgba(255 255 255 255) material=white",
        "pic 108 103.84 16 8 0 0 1 1 rgba(255 255 255 255) material=hud_dpad_arrow",
        // down: the pistol with its count
        "pic 100 100 32 32 0 0 1 1 rgba(255 255 255 255) material=white",
        "pic 108 120.16 16 8 0 1 1 0 rgba(255 255 255 255) material=hud_dpad_arrow",
        "pic 100 100 32 32 0 0 1 1 rgba(255 255 255 255) material=dpad_pistol",
        // left: the toggle shows the grenade launcher, empty
        "pic 100 100 32 32 0 0 1 1 rgba(255 255 255 255) material=white",
        "picflip 103.84 108 8 16 0 0 1 1 rgba(255 255 255 255) material=hud_dpad_arrow",
        "pic 100 100 32 32 0 0 1 1 rgba(255 255 255 255) material=dpad_gl",
    };
    EXPECT_EQ(log, expected);
    // the counts' place 120.5 is drawn at the whole pixel 121
    EXPECT_EQ(TakeTexts(), (std::vector<std::string>{" 12 121 137", "  0 121 137"}));
}

TEST_F(DpadTest, TheAltModeInHandIsTintedAtFullAlpha)
{
    cg().weaponSelect = W_RIFLE_GL;
    ps().weapon = W_RIFLE_GL;
    cg().ammoFadeTime = 0; // the counter has faded; the slot in hand keeps the d-pad up
    // The alpha of 0.5 passed in must not reach the picture: the slot in hand is drawn with an
    // alpha of 255.
    float color[4] = {1, 1, 1, 0.5f};
    CG_DrawPlayerActionSlot(0, &rect_, 2, color, nullptr, 0.3f, 0);
    auto log = TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "pic 100 100 32 32 0 0 1 1 rgba(255 204 102 255) material=dpad_gl");
    // The arrow of the slot in hand is tinted too, in a paler yellow than the icon.
    CG_DrawPlayerActionSlotArrow(0, &rect_, 2);
    EXPECT_NE(TakeDrawLog()[0].find("rgba(255 247 140 255)"), std::string::npos);
}

TEST_F(DpadTest, AnUnownedSlotWeaponDrawsNothingYetTurnsTheSlotsOn)
{
    ps().actionSlotType[2] = ACTIONSLOTTYPE_DONOTHING;
    // The slot names a weapon the player lacks, which is enough to set the flag but not to draw
    // the slot or the cross.
    ps().actionSlotParam[3].specifyWeapon.index = W_SMG; // not owned
    ps().actionSlotType[3] = ACTIONSLOTTYPE_SPECIFYWEAPON;
    ps().actionSlotType[1] = ACTIONSLOTTYPE_DONOTHING;
    ps().actionSlotParam[1].specifyWeapon.index = 0;
    defs_[W_RIFLE].altWeaponIndex = 0;
    defs_[W_RIFLE_GL].inventoryType = WEAPINVENTORY_PRIMARY; // no alternate mode anywhere
    defs_[W_RIFLE_GL].altWeaponIndex = 0;
    Com_ClearCallTrace();
    const auto log = DrawAll();
    EXPECT_TRUE(Dvar_GetBool("wii_actionSlotActive"));
    for (const std::string& line : log)
        EXPECT_EQ(line.find("wii_dpad_left"), std::string::npos) << line; // no cross without an owned slot
    EXPECT_EQ(log.size(), 2u);                                            // night vision's backdrop and arrow
    EXPECT_TRUE(TakeTexts().empty());

    // The slot's type still asks for a weapon, but index 0 names none, so the flag goes off. Night
    // vision in the up slot does not keep it on.
    ps().actionSlotParam[3].specifyWeapon.index = 0;
    DrawAll();
    EXPECT_FALSE(Dvar_GetBool("wii_actionSlotActive"));
}

TEST_F(DpadTest, SomeSlotWeaponsShowNoCount)
{
    ps().actionSlotParam[1].specifyWeapon.index = W_PISTOL;
    float color[4] = {1, 1, 1, 1};
    // Both spellings must hide the count, so the name is compared without regard to case.
    for (const char* name : {"squadcommand_mp", "SquadCommand_MP"})
    {
        defs_[W_PISTOL].szInternalName = name;
        Com_ClearCallTrace();
        CG_DrawPlayerActionSlot(0, &rect_, 1, color, nullptr, 0.3f, 0);
        EXPECT_TRUE(TakeTexts().empty());
        // Just the count is left out; the icon is still drawn.
        EXPECT_EQ(TakeDrawLog().size(), 1u);
    }
    // Each cause is undone before the next is set, so that every check rests on a single reason
    // for the missing count.
    defs_[W_PISTOL].szInternalName = "pistol";
    defs_[W_PISTOL].suppressAmmoReserveDisplay = 1;
    CG_DrawPlayerActionSlot(0, &rect_, 1, color, nullptr, 0.3f, 0);
    EXPECT_TRUE(TakeTexts().empty());
    defs_[W_PISTOL].suppressAmmoReserveDisplay = 0;
    defs_[W_PISTOL].weapType = WEAPTYPE_GAS;
    CG_DrawPlayerActionSlot(0, &rect_, 1, color, nullptr, 0.3f, 0);
    EXPECT_TRUE(TakeTexts().empty());
}
} // namespace
