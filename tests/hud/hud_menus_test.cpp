// The disc's HUD menu list on the client game's menu context: its menus loaded by name, shown, hidden,
// opened and closed, and painted for fixed player states against golden logs.
#include "hud_ownerdraw_fixture.h"

#include "cgame/cg_vehicle_client.h"
#include "client/cl_bindings.h"
#include "core/com_print.h"
#include "database/db_local.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_hud_services.h"
#include "hud/hud_cgame.h"
#include "support/gfx_defaults.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HudMenusTest : public HudOwnerDrawTest
{
  protected:
    void SetUp() override
    {
        HudOwnerDrawTest::SetUp();
        cgDC = &dc_;
        dc_ = {};
        clientUIActives[0].cgameInitialized = true;
        // Beside the graphics defaults the client game's fixture loaded.
        font_ = R_RegisterFont("fonts/smallFont", 0);
        const std::string zone = ReadFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/common.ff");
        ASSERT_FALSE(zone.empty());
        ASSERT_TRUE(DB_LoadZoneBytesForTest(zone.data(), zone.size(), "common", 1));
        cgMedia.ammoCounterBullet = Material_RegisterHandle("ammo_counter_bullet", 7);
        cgMedia.wii_buddy_graphic = Material_RegisterHandle("wii_buddy_graphic", 7);
        BindDiscButtons(true);
    }
    void TearDown() override
    {
        BindDiscButtons(false);
        DB_ResetDatabaseForTest();
        cgMedia = {};
        cgDC = nullptr;
        HudOwnerDrawTest::TearDown();
    }
    // The buttons as the disc's default button layout binds them, so that the prompts name the buttons a
    // player presses; unbound again after the test.
    static void BindDiscButtons(bool bind)
    {
        std::istringstream layout(ReadFile(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/button_config_sp_alpha.cfg"));
        std::string word, key, command;
        while (layout >> word)
        {
            if (word != "bind")
            {
                std::getline(layout, word);
                continue;
            }
            layout >> key >> std::quoted(command);
            Key_SetBinding(0, Key_StringToKeynum(key.c_str()), bind ? command.c_str() : "", 0, false);
        }
    }
    // The weapon's sight up to the eye, its scope overlay over the view.
    void ScopeUp()
    {
        Dvar_RegisterBool("wii_nunchuk_aiming_scope_enabled", true, 0, "");
        Dvar_SetBoolByName("wii_nunchuk_aiming_scope_enabled", true);
        defs_[W_RIFLE].overlayReticle = static_cast<weapOverlayReticle_t>(1);
        defs_[W_RIFLE].fAdsZoomInFrac = defs_[W_RIFLE].fAdsZoomOutFrac = 0.5f;
        ps().fWeaponPosFrac = 1.0f;
        clientUIActives[0].connectionState = CA_ACTIVE;
    }
    MenuList* Load()
    {
        MenuList* list = UI_LoadMenus("ui/hud.txt", 3);
        UI_AddMenuList(&dc_, list);
        return list;
    }
    std::string Paint()
    {
        R_ClearDrawLog();
        Menu_PaintAll(&dc_);
        std::string log = R_DrawLog();
        R_ClearDrawLog();
        return log;
    }
    // The painted log against tests/hud/golden/<name>.log; BRANDVELL_WRITE_GOLDEN=1 writes it instead.
    void ExpectGolden(const char* name)
    {
        const std::string path =
            std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/hud/golden/" + name + ".log";
        const std::string log = Paint();
        if (const char* write = getenv("BRANDVELL_WRITE_GOLDEN"); write && *write == '1')
        {
            std::ofstream(path, std::ios::binary) << log;
            return;
        }
        EXPECT_EQ(log, ReadFile(path)) << name;
    }
    UiContext dc_ = {};
};
} // namespace

TEST_F(HudMenusTest, TheDiscsHudListLoadsItsMenusByName)
{
    MenuList* list = Load();
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->menuCount, 10);
    menuDef_t* compass = Menus_FindByName(&dc_, "compass"); // names ignore case
    ASSERT_NE(compass, nullptr);
    EXPECT_STREQ(compass->window.name, "Compass");
    EXPECT_FLOAT_EQ(compass->window.rect.w, 120.0f);
}

TEST_F(HudMenusTest, ShowHideOpenAndCloseActOnTheHudsMenusByName)
{
    Load();
    HoldRifle(30, 90);
    auto heat = [&] { return Paint().find("hud_icon") != std::string::npos; };
    defs_[W_RIFLE].overheatWeapon = 1;
    EXPECT_TRUE(heat());
    Menus_HideByName(&dc_, "HEATINFO");
    EXPECT_FALSE(heat());
    Menus_ShowByName(&dc_, "heatinfo");
    EXPECT_TRUE(heat());
    Menus_CloseByName(&dc_, "heatinfo"); // closing a shown menu hides it
    EXPECT_FALSE(heat());
    Menus_ShowByName(&dc_, "heatinfo"); // shown without being open
    EXPECT_TRUE(heat());
    EXPECT_TRUE(Menus_OpenByName(&dc_, "heatinfo"));
    EXPECT_TRUE(heat());
    EXPECT_EQ(dc_.openMenuCount, 1);
    ComPrintCapture capture;
    EXPECT_FALSE(Menus_OpenByName(&dc_, "no_such_menu"));
    EXPECT_NE(capture.Text().find("Could not find menu 'no_such_menu'"), std::string::npos);
    UiContext other = {};
    Menus_HideByName(&other, "heatinfo"); // another context's menus are not these
    EXPECT_TRUE(heat());
}

TEST_F(HudMenusTest, TheHostsStatesPaintAsTheirGoldenLogs)
{
    Load();
    HoldRifle(30, 90);
    ExpectGolden("host_full_ammo");
    HoldRifle(5, 90);
    cg().lastClipFlashTime = cg().time;
    ExpectGolden("host_low_clip");
    ps().weaponstate = WEAPON_RELOADING;
    ExpectGolden("host_reloading");
    ps().weaponstate = WEAPON_READY;
    HoldRifle(0, 0);
    ExpectGolden("host_out_of_ammo");
    cg().time += 9000; // the ammo display has faded
    ExpectGolden("host_faded");
}

TEST_F(HudMenusTest, TheBuddysStatesPaintAsTheirGoldenLogs)
{
    Load();
    HoldRifle(30, 90);
    BuddyHolds(W_PISTOL, 30, 60);
    ExpectGolden("buddy_full_ammo");
    BuddyHolds(W_PISTOL, 4, 60);
    cg().lastClipFlashTime_buddy = cg().time;
    ps().weaponstate_buddy = WEAPON_RELOADING;
    ExpectGolden("buddy_reloading_low_clip");
    BuddyHolds(W_PISTOL, 0, 0);
    ps().weaponstate_buddy = WEAPON_READY;
    ExpectGolden("buddy_out_of_ammo");
}

TEST_F(HudMenusTest, TheHostsFullAndLowHealthPaintAsTheirGoldenLogs)
{
    Load();
    HoldRifle(30, 90);
    Dvar_SetBoolByName("cg_drawHealth", true);
    cg().healthFadeTime = cg().time;
    cg().nextSnap->ps.stats[0] = 100;
    cg().nextSnap->ps.stats[2] = 100;
    ExpectGolden("host_full_health");
    cg().nextSnap->ps.stats[0] = 20; // a fifth left: the bar cut short and tinted, the overlay pulsing
    ExpectGolden("host_low_health");
}

TEST_F(HudMenusTest, TheHostAimingWithAScopePaintsAsItsGoldenLog)
{
    // Under the scope only the prompts, the objective and the centre print stay.
    Load();
    HoldRifle(30, 90);
    ScopeUp();
    ExpectGolden("host_scope");
}

TEST_F(HudMenusTest, TheHostBlockedFromProneAndOfferedAUsePaintAsTheirGoldenLogs)
{
    Load();
    HoldRifle(30, 90);
    cgMedia.stanceMaterials[0] = Material_RegisterHandle("stance_stand", 7);
    cg().stanceFadeTime = cg().time;
    ps().pm_flags = 0x1000;                      // prone was tried and blocked
    cg().proneBlockedEndTime = cg().time + 1250; // a sixth into its warning, at full strength
    ExpectGolden("host_prone_blocked");
    ps().pm_flags = 0;
    cg().proneBlockedEndTime = 0;
    cg().stanceFadeTime = 0;
    cgMedia.hintMaterials[3] = Material_RegisterHandle("hint_usable", 7);
    cg().nextSnap->ps.cursorHint = 3;
    cg().nextSnap->ps.cursorHintString = -1;
    ExpectGolden("host_use_hint");
}

// The buddy's pieces are the weapon and hint rows; health, stance and the sight are the host's alone.
class HudMenusBuddyTest : public HudMenusTest
{
  protected:
    void SetUp() override
    {
        HudMenusTest::SetUp();
        Load();
        HoldRifle(30, 90);
        BuddyHolds(W_PISTOL, 30, 60);
    }
};

TEST_F(HudMenusBuddyTest, FullAndLowHealthPaintAsTheirGoldenLogs)
{
    // The buddy's own health never reaches the client: the bar, its backing and the overlay show the
    // host's, and the buddy's pieces paint as at full ammo.
    Dvar_SetBoolByName("cg_drawHealth", true);
    cg().healthFadeTime = cg().time;
    cg().nextSnap->ps.stats[0] = 100;
    cg().nextSnap->ps.stats[2] = 100;
    ExpectGolden("buddy_full_health");
    cg().nextSnap->ps.stats[0] = 20;
    ExpectGolden("buddy_low_health");
}

TEST_F(HudMenusBuddyTest, TheHostAimingWithAScopePaintsAsItsGoldenLog)
{
    // The buddy has no sight: scoped weapons are not his to carry and the sight fraction is the host's.
    // The host's hold-breath hint shows; the scope overlay, and the buddy's crosshair that a sniper scope
    // hides, are drawn by the crosshair pass, not by the layout.
    ScopeUp();
    ExpectGolden("buddy_scope");
}

TEST_F(HudMenusBuddyTest, TheHostBlockedFromPronePaintsAsItsGoldenLog)
{
    // Stance is the host's alone (the buddy has no stance indicator): the warning shows beside the
    // buddy's unchanged pieces.
    cgMedia.stanceMaterials[0] = Material_RegisterHandle("stance_stand", 7);
    cg().stanceFadeTime = cg().time;
    ps().pm_flags = 0x1000;
    cg().proneBlockedEndTime = cg().time + 1250;
    ExpectGolden("buddy_prone_blocked");
}

TEST_F(HudMenusBuddyTest, UseAndWeaponHintsPaintAsTheirGoldenLogs)
{
    // The buddy's hint row shows weapon hints only: a use hint is the host's alone.
    cgMedia.hintMaterials[3] = Material_RegisterHandle("hint_usable", 7);
    cg().nextSnap->ps.cursorHint = 3;
    cg().nextSnap->ps.cursorHintString = -1;
    ExpectGolden("buddy_use_hint");
    // A gun on the floor the buddy may carry, each getting his prompt on his own row: the buddy carries
    // two guns and is offered a swap, the host, with one, a pick-up.
    ps().weapons_buddy[W_RIFLE >> 5] |= 1u << (W_RIFLE & 31);
    defs_[W_SMG].buddyAllowed = 1;
    arrays_.weapons[W_SMG].translatedDisplayName = "SMG";
    cgMedia.hintMaterials[6 + W_SMG] = Material_RegisterHandle("hint_smg", 7);
    cg().nextSnap->ps.cursorHint = 6 + W_SMG;
    ExpectGolden("buddy_weapon_hint");
}
