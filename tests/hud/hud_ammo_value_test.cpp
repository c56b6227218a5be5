// The ammo readouts as numbers, the heat bar, the weapon name and the low-ammo prompt with its pulse.
#include "hud_ownerdraw_fixture.h"

#include "hud/cg_ammo_counter.h"
#include "hud/cg_ammo_value.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"
#include "ui/ui_draw.h"

#include <cmath>
#include <cstdio>

namespace
{
class HudAmmoValueTest : public HudOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        // Gives the buddy's graphic a name that its test can find in the draw lines.
        cgMedia.wii_buddy_graphic = Material_RegisterHandle("buddy", 7);
    }
    void TearDown() override
    {
        cgMedia = {};
        HudOwnerDrawTest::TearDown();
    }
    // The texts of the draws, in order. No localization assets are loaded: a prompt shows its key.
    static std::vector<std::string> Texts(const std::vector<std::string>& lines)
    {
        // A line counts if it begins with the word text; the result is what lies between its first
        // two quotes. Padding is kept, so a reserve of 90 is returned with its leading space. A
        // text that held a quote would be cut there.
        std::vector<std::string> out;
        for (const std::string& line : lines)
        {
            const size_t open = line.find('"');
            if (line.rfind("text", 0) == 0 && open != std::string::npos)
                out.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
        }
        return out;
    }
    // Returns the prompt's texts alone. A prompt drawn as a material therefore looks empty here,
    // and a test for it has to look at the draws themselves.
    std::vector<std::string> Warning(float w = 100.0f, Material* material = nullptr)
    {
        return Texts(Draw(CG_PLAYER_WEAPON_LOW_AMMO_WARNING, 100, 100, w, 40, material));
    }
};
} // namespace

TEST_F(HudAmmoValueTest, LowClipAndLowReserveIncludeTheirThresholds)
{
    // Both limits are 0.2 of the full amount: 0.2 * 30 = 6 rounds in the clip and 0.2 * 120 = 24
    // in reserve. The cases sit on each limit and one above it.
    const struct
    {
        int clip;
        int reserve;
        bool lowClip;
        bool lowAmmo;
    } cases[] = {{5, 90, true, false},  {6, 90, true, false},   {7, 90, false, false},
                 {30, 24, false, true}, {30, 25, false, false}, {30, 20, false, true}};
    for (const auto& c : cases)
    {
        HoldRifle(c.clip, c.reserve);
        EXPECT_EQ(CG_CheckPlayerForLowClip(&cg()), c.lowClip) << c.clip;
        EXPECT_EQ(CG_CheckPlayerForLowAmmo(&cg()), c.lowAmmo) << c.reserve;
    }
    // The buddy's clip is never scaled by the multiplier.
    Dvar_SetFloatByName("player_clipSizeMultiplier", 0.5f);
    // The player's clip shrinks to 15, so the limit falls to 3 and 5 rounds are no longer low.
    HoldRifle(5, 90);
    EXPECT_FALSE(CG_CheckPlayerForLowClip(&cg())); // 5 of 15 with 0.2
    // With 30 rounds the limit is 6, so 6 is low. If the multiplier applied, the limit would be 3
    // and this would fail.
    BuddyHolds(W_PISTOL, 6, 90);
    EXPECT_TRUE(CG_CheckPlayerForLowClip_Buddy(&cg())); // 6 of 30
}

TEST_F(HudAmmoValueTest, TheValueShowsClipAndReserveApartOrOneCentred)
{
    defs_[W_RIFLE].lowAmmoWarningThreshold = 0.0f;
    HoldRifle(25, 90);
    // The draw order is the clip, the reserve, then the separator. The reserve is padded to three
    // places and the clip is not.
    EXPECT_EQ(Texts(Draw(CG_PLAYER_AMMO_VALUE)), (std::vector<std::string>{"25", " 90", "|"}));
    defs_[W_RIFLE].bClipOnly = 1; // only the reserve, centred
    const std::vector<std::string> reserveOnly = Draw(CG_PLAYER_AMMO_VALUE);
    EXPECT_EQ(Texts(reserveOnly),
              std::vector<std::string>{" 25"}); // a clip-only weapon's reserve is its clip
    defs_[W_RIFLE].bClipOnly = 0;
    HoldRifle(1500, 2000);
    // Each number stops at 999, so it never needs more than three places.
    EXPECT_EQ(Texts(Draw(CG_PLAYER_AMMO_VALUE)), (std::vector<std::string>{"999", "999", "|"}));
    ps().eFlags = 0x100; // on a turret
    EXPECT_TRUE(Draw(CG_PLAYER_AMMO_VALUE).empty());
}

TEST_F(HudAmmoValueTest, TheClipFlashFallsOverEightHundredMillisecondsUnderTheFade)
{
    HoldRifle(5, 90);
    // Starts a flash period now, which gives the 400 and 801 below a known origin.
    cg().lastClipFlashTime = cg().time;
    const int start = cg().time;
    cg().time = start + 400;
    std::vector<std::string> lines = Draw(CG_PLAYER_AMMO_VALUE);
    ASSERT_EQ(Texts(lines).size(), 4u); // the clip twice, the reserve, the separator
    // The flash is a second copy of the clip number over the first. After 400 of 800 milliseconds
    // its alpha is 1 - 400 / 800 = 0.5, printed as 128.
    EXPECT_TRUE(Has(lines, "rgba(227 46 3 128)"));
    // Once the period has run out, the draw itself restarts the clock, so the flash is back at
    // full alpha and the stored time moves to this frame.
    cg().time = start + 801; // a new period
    lines = Draw(CG_PLAYER_AMMO_VALUE);
    EXPECT_TRUE(Has(lines, "rgba(227 46 3 255)"));
    EXPECT_EQ(cg().lastClipFlashTime, start + 801);
    float half[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The time has not moved, so the flash alone would still be at 255; the lower of the flash and
    // the fade is used.
    cg().ammoFadeTime = cg().time - 7650; // the fade at 0.5 caps the flash
    lines = Draw(CG_PLAYER_AMMO_VALUE, 100, 100, 100, 20, nullptr, half);
    EXPECT_TRUE(Has(lines, "rgba(227 46 3 128)"));
    // The draw writes the fade into the caller's array, so a colour passed in cannot be reused as
    // if it were unchanged.
    EXPECT_FLOAT_EQ(half[3], 0.5f); // the item colour's alpha was overwritten
}

TEST_F(HudAmmoValueTest, TheHeatBarFillsTheLeftOfTheIconAndFlashesWhenOverheating)
{
    HoldRifle();
    defs_[W_RIFLE].overheatWeapon = 1;
    // Heat and overheating are stored by the weapon's heat index, not by the weapon's number.
    ps().heatpercent[defs_[W_RIFLE].iHeatIndex] = 50.0f;
    std::vector<std::string> lines = Draw(CG_PLAYER_HEAT_VALUE, 100, 100, 64, 16);
    ASSERT_EQ(lines.size(), 2u);
    float x0, w0, x1, w1, s1;
    // A starred field is read but not stored or counted, so the expected results are 2 and 3. A
    // picture line holds x, y, w, h, s0, t0, then s1.
    ASSERT_EQ(sscanf(lines[0].c_str(), "pic %f %*f %f", &x0, &w0), 2);
    ASSERT_EQ(sscanf(lines[1].c_str(), "pic %f %*f %f %*f %*f %*f %f", &x1, &w1, &s1), 3);
    EXPECT_FLOAT_EQ(x1, x0);
    EXPECT_FLOAT_EQ(w1, 0.5f * w0);
    // The texture is cut at the same half as the width, so the icon is cropped and not squeezed.
    EXPECT_FLOAT_EQ(s1, 0.5f);
    EXPECT_TRUE(Has(lines, "rgba(227 46 3 255) material=hud_icon"));
    ps().overheating[defs_[W_RIFLE].iHeatIndex] = true;
    lines = Draw(CG_PLAYER_HEAT_VALUE, 100, 100, 64, 16);
    // Overheating adds a third picture in yellow over the two that are already drawn.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Has(lines, "rgba(255 255 0 255)"));
    // The heat and the overheating state are still set, so the empty result comes from the
    // weapon's own setting.
    defs_[W_RIFLE].overheatWeapon = 0;
    EXPECT_TRUE(Draw(CG_PLAYER_HEAT_VALUE).empty());
}

TEST_F(HudAmmoValueTest, TheWeaponNameCarriesItsModeAndFadesWithTheAmmoDisplay)
{
    HoldRifle();
    defs_[W_RIFLE].szModeName = "";
    EXPECT_EQ(Texts(Draw(CG_PLAYER_WEAPON_NAME)), std::vector<std::string>{"Rifle"});
    defs_[W_RIFLE].szModeName = "auto";
    // The mode follows after a slash, and its first letter is drawn as a capital.
    EXPECT_EQ(Texts(Draw(CG_PLAYER_WEAPON_NAME)), std::vector<std::string>{"Rifle / Auto"});
    // Right-aligned with a 28-unit margin; the backing is 36 units wider than the text.
    const int width = UI_TextWidth("Rifle / Auto", 0, font_, 0.3f);
    float x, y, w, h;
    const std::vector<std::string> back = Draw(CG_PLAYER_WEAPON_NAME_BACK, 100, 100, 300, 20);
    ASSERT_EQ(sscanf(back[0].c_str(), "pic %f %f %f %f", &x, &y, &w, &h), 4);
    // The left edge is the item's right edge less the backing's width. A text 84 units wide would
    // give a backing of 120 that starts at 400 - 120 = 280.
    float px = 100 + 300 - (width + 36.0f), py = 100, pw = width + 36.0f, ph = 20;
    ScrPlace_ApplyRect(&scrPlaceView[0], &px, &py, &pw, &ph, 1, 1);
    EXPECT_FLOAT_EQ(x, px);
    EXPECT_FLOAT_EQ(w, pw);
    // The name fades by the time since the weapon was selected, and by 1800 milliseconds nothing
    // is drawn.
    cg().time = cg().weaponSelectTime + 1800;
    EXPECT_TRUE(Draw(CG_PLAYER_WEAPON_NAME).empty());
    // The time stays where it is, so the name comes back purely because a fade time of 0 turns the
    // fading off.
    Dvar_SetFloatByName("hud_fade_ammodisplay", 0.0f); // no fading at all
    EXPECT_FALSE(Draw(CG_PLAYER_WEAPON_NAME).empty());
    ps().weapFlags = 0x80; // hidden while weapons are disabled, the backing is not
    EXPECT_TRUE(Draw(CG_PLAYER_WEAPON_NAME).empty());
    EXPECT_FALSE(Draw(CG_PLAYER_WEAPON_NAME_BACK).empty());
}

TEST_F(HudAmmoValueTest, TheBuddysReloadingTextShowsOnlyWhileItReloads)
{
    HoldRifle(); // the buddy may play while the host holds a weapon
    BuddyHolds(W_PISTOL, 10, 20);
    EXPECT_TRUE(Draw(CG_BUDDY_WEAPON_RELOADING).empty());
    // The buddy has a weapon state of its own; the host's does not affect this text.
    ps().weaponstate_buddy = WEAPON_RELOADING;
    EXPECT_EQ(Texts(Draw(CG_BUDDY_WEAPON_RELOADING)), std::vector<std::string>{"Reloading..."});
    // Disabled weapons hide the text although the buddy is still reloading.
    ps().weapFlags = 0x80;
    EXPECT_TRUE(Draw(CG_BUDDY_WEAPON_RELOADING).empty());
    Dvar_SetBoolByName("wii_buddyModeAllowed", false); // the graphic needs only the buddy to play
    EXPECT_TRUE(Has(Draw(CG_BUDDY_GRAPHIC), "material=buddy"));
    Dvar_SetBoolByName("wii_buddyActive", false);
    EXPECT_TRUE(Draw(CG_BUDDY_GRAPHIC).empty());
}

TEST_F(HudAmmoValueTest, TheReloadPromptFollowsTheControlScheme)
{
    // 5 rounds are under the limit of 6 and there is a reserve to load from, so each step below
    // should ask for a reload.
    HoldRifle(5, 90);
    EXPECT_EQ(Warning(), std::vector<std::string>{"PLATFORM_RELOAD"});
    const dvar_s* bravo = Dvar_RegisterString("gpad_buttonsConfig_test", "buttons_bravo", 0, "");
    // The global pointer is swapped for a test dvar, so the layout changes without touching the
    // registered setting.
    gpad_buttonsConfig = bravo;
    // A null dvar has to count as gestures that are not reversed; reversing them moves the reload
    // from the Nunchuk to the Wii Remote.
    wii_reverseGestures = nullptr;
    EXPECT_EQ(Warning(), std::vector<std::string>{"PLATFORM_NUNCHUK_RELOAD"});
    wii_reverseGestures = Dvar_RegisterBool("wii_reverseGestures_test", true, 0, "");
    EXPECT_EQ(Warning(), std::vector<std::string>{"PLATFORM_WIIMOTE_RELOAD"});
    // The bravo layout and the reversed gestures are still on, so this shows that the Zapper's
    // prompt comes before both.
    Dvar_SetBoolByName("wii_zapper_enabled", true);
    EXPECT_EQ(Warning(60.0f), std::vector<std::string>{"PLATFORM_UI_ZAPPER_RELOAD"});
    EXPECT_EQ(Warning(320.0f), std::vector<std::string>{"PLATFORM_UI_ZAPPER_RELOAD"});
    // For the Zapper the item's width decides whether the text shows: 60 and 320 draw it, 200 does
    // not.
    EXPECT_TRUE(Warning(200.0f).empty());
    EXPECT_TRUE(
        Warning(320.0f, Material_RegisterHandle("reload", 7)).empty() &&
        !Draw(CG_PLAYER_WEAPON_LOW_AMMO_WARNING, 100, 100, 320, 40, Material_RegisterHandle("reload", 7))
             .empty()); // the material pulses instead
}

TEST_F(HudAmmoValueTest, NothingToReloadWithShowsTheNoAmmoPrompts)
{
    // An empty clip with no reserve says that there is no ammo; a few rounds left with no reserve
    // gives a low-ammo text that does not ask for a reload.
    HoldRifle(0, 0);
    EXPECT_EQ(Warning(), std::vector<std::string>{"WEAPON_NO_AMMO"});
    HoldRifle(3, 0);
    EXPECT_EQ(Warning(), std::vector<std::string>{"PLATFORM_LOW_AMMO_NO_RELOAD"});
    // A weapon that cannot reload a part-used clip drops the low-ammo prompt, but the no-ammo
    // prompt for an empty one stays.
    defs_[W_RIFLE].bNoPartialReload = 1;
    EXPECT_TRUE(Warning().empty());
    HoldRifle(0, 0);
    EXPECT_EQ(Warning(), std::vector<std::string>{"WEAPON_NO_AMMO"});
    // A one-round clip never asks for a reload.
    defs_[W_RIFLE].bNoPartialReload = 0;
    defs_[W_RIFLE].iClipSize = 1;
    // The clip is empty and there are 5 in reserve, which would ask for a reload with a larger
    // clip.
    HoldRifle(0, 5);
    EXPECT_TRUE(Warning().empty());
    HoldRifle(0, 0);
    EXPECT_EQ(Warning(), std::vector<std::string>{"WEAPON_NO_AMMO"});
    // The weapon is still empty, so each state in this range must suppress a prompt that would
    // otherwise show. The loop relies on the reload states being consecutive values.
    for (int state = WEAPON_RELOADING; state <= WEAPON_RELOAD_END; ++state)
    {
        ps().weaponstate = state;
        EXPECT_TRUE(Warning().empty()) << state;
    }
}

TEST_F(HudAmmoValueTest, ThePulseSwingsPastTheSecondColour)
{
    HoldRifle(5, 90);
    // The blend factor is 0.75 + 0.75 sin(2 pi t 1.7 / 1000): 1.5 a quarter period in.
    cg().time = 0;
    cg().ammoFadeTime = 0;
    // Without this the ammo fade could lower the alpha, which is expected to be 255.
    Dvar_SetFloatByName("hud_fade_ammodisplay", 0.0f);
    // 1000 / 1.7 is a period of about 588 milliseconds, so a quarter is 147. There the sine is 1
    // and the factor is 0.75 + 0.75 = 1.5.
    const int quarter = static_cast<int>(std::lround(1000.0 / 1.7 / 4.0));
    cg().time = quarter;
    const std::vector<std::string> lines = Draw(CG_PLAYER_WEAPON_LOW_AMMO_WARNING, 100, 100, 100, 40);
    ASSERT_FALSE(lines.empty());
    // A factor above 1 goes on past the second colour, and the printed channels stop at 255.
    EXPECT_TRUE(Has(lines, "rgba(255 255 255 255)")) << lines[0];
}

TEST_F(HudAmmoValueTest, TheBuddysPromptHasItsOwnKeyAndNoFade)
{
    // The host's clip is full, so a prompt here can come only from the buddy's weapon.
    HoldRifle(30, 90);
    BuddyHolds(W_PISTOL, 2, 20);
    cg().ammoFadeTime = 0; // the host's display has faded
    EXPECT_EQ(Texts(Draw(CG_BUDDY_WEAPON_LOW_AMMO_WARNING)),
              std::vector<std::string>{"PLATFORM_RELOAD_BUDDY"});
    BuddyHolds(W_PISTOL, 0, 0);
    EXPECT_EQ(Texts(Draw(CG_BUDDY_WEAPON_LOW_AMMO_WARNING)), std::vector<std::string>{"WEAPON_NO_AMMO"});
    // Unlike the host's prompt, the buddy's disappears for such a weapon even when it has no ammo
    // at all.
    defs_[W_PISTOL].bNoPartialReload = 1;
    EXPECT_TRUE(Draw(CG_BUDDY_WEAPON_LOW_AMMO_WARNING).empty());
}
