// The cursor hint: its refresh and fade, the size pulse, the icon and text layouts by kind and weapon
// icon ratio, the weapon prompts, the buddy's form and the buddy's failed-join notice.
#include "client/cl_bindings.h"
#include "game/g_configstring_index.h"
#include "hud/hud_player_fixture.h"
#include "platform/wii_aim.h"
#include "support/cl_gamestate.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

namespace
{
class CursorHintTest : public PlayerHudTest
{
  protected:
    void SetUp() override
    {
        PlayerHudTest::SetUp();
        cgMedia.hintMaterials[3] = Material_RegisterHandle("hint_usable", 7);
        cgMedia.hintMaterials[4] = Material_RegisterHandle("hint_health", 7);
        cgMedia.hintMaterials[6 + W_RIFLE] = Material_RegisterHandle("hud_rifle", 7);
        cgMedia.hintMaterials[6 + W_GRENADE] = Material_RegisterHandle("hint_usable", 7);
        cg_weaponsArray[0][W_RIFLE].translatedDisplayName = "Rifle";
        rect_ = {0.0f, 100.0f, 50.0f, 10.0f, 2, 2};
        Hint(3, -1);
    }
    void TearDown() override
    {
        for (Material*& material : cgMedia.hintMaterials)
            material = nullptr;
        failedBuddyModeAttempt = false;
        PlayerHudTest::TearDown();
    }
    void Hint(int kind, int string)
    {
        cg().nextSnap->ps.cursorHint = kind;
        cg().nextSnap->ps.cursorHintString = string;
    }
    // The texts and pictures of one draw.
    std::pair<std::vector<std::string>, std::vector<std::string>> Draw()
    {
        Com_ClearCallTrace();
        CG_DrawCursorhint(0, &rect_, nullptr, 0.3f, 0);
        auto texts = TakeTexts();
        return {texts, TakeDrawLog()};
    }
    static std::string Pic(const std::vector<std::string>& log)
    {
        if (log.size() != 1)
            return "<" + std::to_string(log.size()) + " pictures>";
        return log[0].substr(0, log[0].find(" 0 0 1 1"));
    }
};

TEST_F(CursorHintTest, TheIconAloneSitsOverTheRectangleAndPulsesByStyle)
{
    // with no text the icon is placed from the rectangle's x, which centred alignment puts at 320
    auto [texts, log] = Draw();
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(Pic(log), "pic 295 340 50 10");

    Set("cg_cursorHints", "2");
    cg().time = 12345; // the refresh keeps the time: (12345 % 1000) / 100 = 3.45
    std::tie(texts, log) = Draw();
    EXPECT_EQ(Pic(log), "pic 294.138 338.275 53.45 13.45");
}

TEST_F(CursorHintTest, AHintFadesOutAfterTheServerStopsSendingIt)
{
    Draw();
    const int shown = cg().time;
    Hint(0, -1);
    cg().time = shown + 50;
    auto log = Draw().second;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("rgba(255 255 255 128)"), std::string::npos) << log[0];
    cg().time = shown + 100;
    EXPECT_TRUE(Draw().second.empty());
    EXPECT_EQ(cg().cursorHintIcon, 0);
}

TEST_F(CursorHintTest, TheHintIsHiddenBySwitchPauseAndTheInGameMenu)
{
    Set("cg_cursorHints", "0");
    EXPECT_TRUE(Draw().second.empty());
    Set("cg_cursorHints", "4");
    Set("cl_paused", "1");
    Set("cg_drawpaused", "0");
    EXPECT_TRUE(Draw().second.empty());
    Set("cl_paused", "0");
    clientUIActives[0].keyCatchers = 0x10;
    UI_GetInfo(0)->currentMenuType = UIMENU_INGAME;
    EXPECT_TRUE(Draw().second.empty());
    UI_GetInfo(0)->currentMenuType = UIMENU_NONE;
    EXPECT_EQ(Draw().second.size(), 1u);
    clientUIActives[0].keyCatchers = 0;
}

TEST_F(CursorHintTest, UsePromptsComeFromTheServersHintStrings)
{
    TestCl_SetConfigString(clients[0].gameState, CS_HINTSTRINGS + 2, "\x15Open the door");
    Hint(1, 2); // text only
    auto [texts, log] = Draw();
    // the rectangle is centred on the screen: a text at (-0, 100) is drawn at (320, 340)
    EXPECT_EQ(texts, (std::vector<std::string>{"Open the door 320 340"}));
    EXPECT_TRUE(log.empty());

    Hint(3, 2); // text and the usable icon after it
    std::tie(texts, log) = Draw();
    EXPECT_EQ(texts, (std::vector<std::string>{"Open the door 295 340"}));
    EXPECT_EQ(Pic(log), "pic 295 335 50 10");

    Hint(4, -1); // health without a string asks to pick it up
    std::tie(texts, log) = Draw();
    EXPECT_EQ(texts, (std::vector<std::string>{"PLATFORM_PICKUPHEALTH 295 340"}));

    TestCl_SetConfigString(clients[0].gameState, CS_HINTSTRINGS + MAX_CS_HINTSTRINGS, "\x15Not a hint");
    Hint(1, MAX_CS_HINTSTRINGS); // outside the server's block of hint strings: nothing
    EXPECT_TRUE(Draw().first.empty());
    Hint(6, -1);
    EXPECT_EQ(Draw().first, (std::vector<std::string>{"CGAME_SPECTATOR 320 340"}));
}

TEST_F(CursorHintTest, WeaponHintsNameTheWeaponAndWidenItsIcon)
{
    defs_[W_RIFLE].hudIcon = cgMedia.hintMaterials[6 + W_RIFLE];
    struct Case
    {
        weaponIconRatioType_t ratio;
        const char* pic;
    };
    for (const Case& c : {Case{WEAPON_ICON_RATIO_1TO1, "pic 295 335 50 10"},
                          Case{WEAPON_ICON_RATIO_2TO1, "pic 270 335 100 10"},
                          Case{WEAPON_ICON_RATIO_4TO1, "pic 270 337.5 100 5"}})
    {
        defs_[W_RIFLE].hudIconRatio = c.ratio;
        Hint(6 + W_RIFLE, -1);
        auto [texts, log] = Draw();
        EXPECT_EQ(texts, (std::vector<std::string>{"PLATFORM_PICKUPNEWWEAPON 320 340", " Rifle 320 340"}));
        EXPECT_EQ(Pic(log), c.pic) << c.ratio;
    }
    Give(W_RIFLE);
    Give(W_SMG);
    EXPECT_EQ(Draw().first[0], "PLATFORM_SWAPWEAPONS 320 340");

    Hint(6 + W_GRENADE, -1); // thrown back with the frag key, no name
    auto [texts, log] = Draw();
    EXPECT_EQ(texts, (std::vector<std::string>{"PLATFORM_THROWBACKGRENADE 295 340"}));
    EXPECT_EQ(Pic(log), "pic 295 335 50 10");
}

TEST_F(CursorHintTest, TheBuddySeesOnlyWeaponsHeMayCarry)
{
    Dvar_RegisterBool("wii_buddyModeAllowed", true, 0, "");
    Dvar_RegisterBool("wii_buddyActive", true, 0, "");
    Set("wii_buddyModeAllowed", "1");
    Set("wii_buddyActive", "1");
    auto buddy = [this]
    {
        Com_ClearCallTrace();
        Buddy_DrawCursorhint(0, &rect_, nullptr, 0.3f, 0);
        auto texts = TakeTexts();
        return std::make_pair(texts, TakeDrawLog());
    };
    ps().weapon = W_PISTOL; // buddy mode needs the player armed
    ASSERT_TRUE(Wii_IsBuddyModeAllowed());
    Hint(6 + W_RIFLE, -1);
    Draw();                              // the player's draw refreshes the hint the buddy shows
    EXPECT_TRUE(buddy().second.empty()); // the rifle is not for the buddy
    defs_[W_RIFLE].buddyAllowed = 1;
    auto [texts, log] = buddy();
    EXPECT_EQ(texts, (std::vector<std::string>{"PLATFORM_PICKUPNEWWEAPON 320 340", " Rifle 320 340"}));
    EXPECT_EQ(log.size(), 1u);
    Hint(3, -1);
    Draw();
    EXPECT_TRUE(buddy().second.empty()); // not a weapon hint
}

TEST_F(CursorHintTest, TheBuddysFailedJoinShowsForFourAndAHalfSeconds)
{
    cg().frametime = 750;
    failedBuddyModeAttempt = true;
    int drawn = 0;
    for (int frame = 0; frame < 8; ++frame)
    {
        Com_ClearCallTrace();
        Buddy_DrawFailHint(0, &rect_, nullptr, 0.3f, 0);
        auto texts = TakeTexts();
        if (!texts.empty())
        {
            EXPECT_EQ(texts[0], "PLATFORM_BUDDY_DISABLED 320 340");
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, 5); // 3750 .. 750 ms left
    EXPECT_FALSE(failedBuddyModeAttempt);
}
} // namespace
