// The ammo counter, the ammo readouts, the heat bar, the weapon name and the low-ammo prompt, read from
// the draws they queue.
#include "hud_ownerdraw_fixture.h"

#include "bgame/bg_dvars.h"
#include "hud/cg_ammo_counter.h"
#include "hud/cg_ammo_value.h"

#include <cstdio>

namespace
{
// Fired rounds are recognised by this printed text. If their colour changes, Grey() counts none of
// them and the tests on fired rounds fail.
const char* kGrey = "rgba(77 77 77 255)";

class HudAmmoTest : public HudOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        // The distinct names let a test tell from a draw line's material which kind of round was
        // drawn.
        cgMedia.ammoCounterBullet = Material_RegisterHandle("bullet", 7);
        cgMedia.ammoCounterBeltBullet = Material_RegisterHandle("belt", 7);
        cgMedia.ammoCounterRocket = Material_RegisterHandle("rocket", 7);
        cgMedia.wii_buddy_graphic = Material_RegisterHandle("buddy", 7);
    }
    void TearDown() override
    {
        // Clears the global media table, so that no handle registered here stays behind for
        // another test.
        cgMedia = {};
        HudOwnerDrawTest::TearDown();
    }
    // The clip graphic's rounds: each line's x, y and whether it is grey.
    struct Round
    {
        float x;
        float y;
        bool grey;
    };
    // Keeps the draw order, which the tests use to tell the right-hand end from the left. A line
    // that does not start with a picture's x and y, such as a text, is skipped.
    static std::vector<Round> Rounds(const std::vector<std::string>& lines)
    {
        std::vector<Round> rounds;
        for (const std::string& line : lines)
        {
            Round r = {};
            if (sscanf(line.c_str(), "pic %f %f", &r.x, &r.y) != 2)
                continue;
            r.grey = line.find(kGrey) != std::string::npos;
            rounds.push_back(r);
        }
        return rounds;
    }
    static int Grey(const std::vector<Round>& rounds)
    {
        return static_cast<int>(
            std::count_if(rounds.begin(), rounds.end(), [](const Round& r) { return r.grey; }));
    }
    // With a threshold of 0 a clip that holds rounds is not low, which keeps the red tint out of
    // the colours under test.
    void NotLowClip() { defs_[W_RIFLE].lowAmmoWarningThreshold = 0.0f; }
};
} // namespace

TEST_F(HudAmmoTest, AMagazineDrawsEveryRoundWithTheFiredOnesGrey)
{
    NotLowClip();
    // The clip is 30 times the multiplier, and the grey rounds are that size less the loaded ones:
    // 12 of 30 leaves 18 grey, and 0 of 15 leaves 15.
    const struct
    {
        int loaded;
        float multiplier;
        int rounds;
        int grey;
    } cases[] = {
        {0, 1.0f, 30, 30}, {30, 1.0f, 30, 0}, {12, 1.0f, 30, 18}, {0, 0.5f, 15, 15}, {15, 0.5f, 15, 0}};
    for (const auto& c : cases)
    {
        HoldRifle(c.loaded);
        Dvar_SetFloatByName("player_clipSizeMultiplier", c.multiplier);
        const std::vector<Round> rounds = Rounds(Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1));
        ASSERT_EQ(static_cast<int>(rounds.size()), c.rounds) << c.loaded << " " << c.multiplier;
        EXPECT_EQ(Grey(rounds), c.grey) << c.loaded << " " << c.multiplier;
        // The loaded rounds are the right-hand end, 4 pixels apart.
        if (c.grey && c.grey < c.rounds)
        {
            // Rounds are drawn from right to left, so the first one is the rightmost. This check
            // needs a mixed clip, which here is the case with 12 loaded.
            EXPECT_TRUE(rounds.back().grey && !rounds.front().grey);
        }
        EXPECT_FLOAT_EQ(rounds[0].x - rounds[1].x, 4.0f);
    }
}

TEST_F(HudAmmoTest, ARocketIsNeverScaledAndTheBuddyHasNoRocketClip)
{
    defs_[W_PISTOL].ammoCounterClip = AMMO_COUNTER_CLIP_ROCKET;
    // A clip of 1 scaled by 0.25 would hold less than one round, so the single rocket picture
    // shows that the multiplier is left out.
    defs_[W_PISTOL].iClipSize = 1;
    Give(W_PISTOL, 3);
    ps().weapon = W_PISTOL;
    ps().ammoclip[W_PISTOL] = 1;
    // Restarts the ammo display's fade, so that an empty result cannot come from a faded display.
    cg().ammoFadeTime = cg().time;
    Dvar_SetFloatByName("player_clipSizeMultiplier", 0.25f);
    const std::vector<std::string> lines = Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines, "material=rocket"));
    Dvar_SetBoolByName("wii_buddyModeAllowed", true);
    BuddyHolds(W_PISTOL, 1, 3);
    EXPECT_TRUE(Draw(CG_BUDDY_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1).empty());
}

TEST_F(HudAmmoTest, ABeltRunsInRowsOfTwentyEachTwoPixelsHigher)
{
    NotLowClip();
    defs_[W_RIFLE].ammoCounterClip = AMMO_COUNTER_CLIP_BELTFED;
    // 100 rounds fill five rows; 45 fill two and leave five rounds in a third, which tests a
    // partly filled last row.
    for (int size : {100, 45})
    {
        defs_[W_RIFLE].iClipSize = size;
        HoldRifle(size);
        float base[2];
        const rectDef_s rect = {200, 200, 1, 1, 1, 1};
        // Takes the base from the same function as the expected positions need, so they hold
        // whatever the screen placement is.
        GetBaseRectPos(0, &rect, base);
        const std::vector<Round> rounds = Rounds(Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1));
        ASSERT_EQ(static_cast<int>(rounds.size()), size);
        const int rows = size / 20;
        // The first row moves down by one pixel for each full row: 100 / 20 = 5 puts it at base +
        // 3, and 45 / 20 = 2 puts it at base + 0.
        EXPECT_FLOAT_EQ(rounds[0].y, base[1] + rows - 2.0f) << size;
        EXPECT_FLOAT_EQ(rounds[0].x, base[0] - 8.0f) << size;
        EXPECT_FLOAT_EQ(rounds[1].x, base[0] - 16.0f) << size;
        // The second row starts above the first row's last round and runs rightwards.
        EXPECT_FLOAT_EQ(rounds[20].y, rounds[0].y - 2.0f);
        // The belt folds back on itself: round 20 sits straight above round 19, and the row then
        // runs the other way in the same steps of 8.
        EXPECT_FLOAT_EQ(rounds[20].x, rounds[19].x);
        EXPECT_FLOAT_EQ(rounds[21].x, rounds[20].x + 8.0f);
        // The last round's row is (size - 1) / 20. For 100 that is 99 / 20 = 4, so 8 pixels
        // higher; size / 20 would point to a sixth row that does not exist.
        EXPECT_FLOAT_EQ(rounds.back().y, rounds[0].y - 2.0f * ((size - 1) / 20));
    }
}

TEST_F(HudAmmoTest, ALowClipTintsHalfWayOnItsFirstFrameAndKeepsTheAlpha)
{
    HoldRifle(5); // 5 of 30 with a threshold of 0.2 is low
    // Starts the flash clock at the current time, so this draw is the flash's first frame.
    cg().lastClipFlashTime = cg().time;
    float color[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    const std::vector<std::string> lines =
        Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1, nullptr, color);
    // Half way from white to the low colour, 255 77 77, is (255 + 77) / 2 = 166. The alpha of 0.5
    // comes out as 128, untouched by the tint.
    EXPECT_TRUE(Has(lines, "rgba(255 166 166 128)")) << lines[0];
    // The limit is 0.2 * 30 = 6 rounds, so 7 is just above it. As the clock keeps up with the
    // time, a clip that turns low later starts its flash from the beginning.
    HoldRifle(7); // not low: the flash clock follows the time
    cg().time += 100;
    Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1);
    EXPECT_EQ(cg().lastClipFlashTime, cg().time);
}

TEST_F(HudAmmoTest, VehiclesTurretsAndDisabledWeaponsHideTheirElements)
{
    HoldRifle(10);
    const std::vector<int> elements = {CG_PLAYER_WEAPON_BACKGROUND, CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC,
                                       CG_PLAYER_WEAPON_AMMO_STOCK, CG_PLAYER_WEAPON_ICON};
    // Lists the elements that queue at least one draw, in the order of the elements list, so the
    // results can be compared as whole vectors. The material is passed for the background, which
    // draws the one it is given.
    auto shown = [&]()
    {
        std::vector<int> out;
        for (int id : elements)
            if (!Draw(id, 200, 200, 32, 16, Material_RegisterHandle("back", 7)).empty())
                out.push_back(id);
        return out;
    };
    EXPECT_EQ(shown(), elements);
    ps().eFlags = 0x4000; // in a vehicle
    EXPECT_EQ(shown(), (std::vector<int>{CG_PLAYER_WEAPON_BACKGROUND, CG_PLAYER_WEAPON_ICON}));
    // The assignment also clears the vehicle bit, so the turret bits are tested alone.
    ps().eFlags = 0x300; // on a turret
    EXPECT_EQ(shown(), (std::vector<int>{CG_PLAYER_WEAPON_BACKGROUND, CG_PLAYER_WEAPON_ICON}));
    // The turret bits are still set: a deployed weapon brings the clip and the stock back.
    ps().weaponstate = WEAPON_DEPLOYED;
    EXPECT_EQ(shown(), elements);
    // Clears the turret bits first, so that the disabled weapons alone explain the empty list.
    ps().eFlags = 0;
    ps().weapFlags = 0x80; // weapons disabled: the host's elements go, the buddy's clip and stock stay
    EXPECT_TRUE(shown().empty());
    BuddyHolds(W_PISTOL, 10, 20);
    EXPECT_FALSE(Draw(CG_BUDDY_WEAPON_AMMO_CLIP_GRAPHIC, 200, 200, 1, 1).empty());
    EXPECT_FALSE(Draw(CG_BUDDY_WEAPON_AMMO_STOCK).empty());
    EXPECT_TRUE(Draw(CG_BUDDY_WEAPON_ICON).empty());
    EXPECT_TRUE(Draw(CG_BUDDY_WEAPON_BACKGROUND, 0, 0, 1, 1, Material_RegisterHandle("back", 7)).empty());
}

TEST_F(HudAmmoTest, AWideIconGrowsLeftFromTheItemsRightEdge)
{
    HoldRifle();
    const rectDef_s rect = {200, 200, 32, 16, 1, 1};
    float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    // Converts the item's rectangle to screen pixels in place, the units in which the draws are
    // recorded.
    ScrPlace_ApplyRect(&scrPlaceView[0], &x, &y, &w, &h, 1, 1);
    defs_[W_RIFLE].ammoCounterIconRatio = WEAPON_ICON_RATIO_4TO1;
    const std::vector<Round> icon = Rounds(Draw(CG_PLAYER_WEAPON_ICON, 200, 200, 32, 16));
    ASSERT_EQ(icon.size(), 1u);
    // A 4 to 1 icon is four times as wide as the item and keeps its right edge: x + w - 4w = x -
    // 3w. Before scaling, 200 + 32 - 128 = 104.
    EXPECT_FLOAT_EQ(icon[0].x, x - 3.0f * w);
}

TEST_F(HudAmmoTest, TheStockShowsTheReserveInRedWhenLow)
{
    HoldRifle(30, 90);
    // The number is padded to three places, so 90 starts with a space.
    EXPECT_TRUE(Has(Draw(CG_PLAYER_WEAPON_AMMO_STOCK), "text \" 90\""));
    // The threshold is part of the low range: 0.2 * 120 = 24 is already red.
    HoldRifle(30, 24); // 24 of 120: low
    const std::vector<std::string> lines = Draw(CG_PLAYER_WEAPON_AMMO_STOCK);
    EXPECT_TRUE(Has(lines, "\" 24\"") && Has(lines, "rgba(255 77 77 255)")) << lines[0];
    defs_[W_RIFLE].suppressAmmoReserveDisplay = 1;
    EXPECT_TRUE(Draw(CG_PLAYER_WEAPON_AMMO_STOCK).empty());
}

TEST_F(HudAmmoTest, AnAltWeaponClipWithoutAUsableAlternateWarnsAndDrawsNothing)
{
    // This clip type asks for the alternate weapon's clip graphic, so the weapon needs an
    // alternate that has a real type of its own. The steps below go from no alternate, through one
    // with the same type, to a usable one.
    defs_[W_SMG].ammoCounterClip = AMMO_COUNTER_CLIP_ALTWEAPON;
    Give(W_SMG);
    ps().weapon = W_SMG;
    cg().ammoFadeTime = cg().time;
    ComPrintCapture capture;
    EXPECT_TRUE(Draw(CG_PLAYER_WEAPON_AMMO_STOCK).empty());
    EXPECT_NE(
        capture.Text().find("Weapon \"smg\" ammoCounterClip property is set to \"AltWeapon\", but it has no "
                            "alternate weapon."),
        std::string::npos);
    defs_[W_SMG].altWeaponIndex = W_RIFLE_GL;
    // The alternate's own AltWeapon setting is not followed any further, so two weapons that point
    // at each other's clip cannot send the lookup round in circles.
    defs_[W_RIFLE_GL].ammoCounterClip = AMMO_COUNTER_CLIP_ALTWEAPON;
    EXPECT_TRUE(Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC).empty());
    EXPECT_NE(
        capture.Text().find("Weapon \"smg\" and it's altweapon \"rifle_gl\" both have their ammoCounterClip"),
        std::string::npos);
    defs_[W_RIFLE_GL].ammoCounterClip = AMMO_COUNTER_CLIP_MAGAZINE; // the alternate's clip stands in
    ps().ammoclip[W_RIFLE_GL] = 30;
    // Rounds() returns grey rounds too, so this checks the size of the clip drawn and not how many
    // are loaded.
    EXPECT_EQ(Rounds(Draw(CG_PLAYER_WEAPON_AMMO_CLIP_GRAPHIC)).size(), 30u);
}
