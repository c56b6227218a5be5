// A client game with its dvars, a snapshot pair, a small weapon table and the host's virtual clock, for
// the HUD's passes, effects and commands.
#pragma once

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_fixture.h"
#include "client/cl_scrplace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "hud/cg_draw2d.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_names.h"
#include "hud/cg_screen_effects.h"
#include "ik/ik_import.h"
#include "platform/sys_services.h"
#include "platform/wii_zapper.h"
#include "render/r_draw2d.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A colour channel the draw log holds as the record's byte, against the float it was made from: the byte is
// within half a step of 255 times the float, widened by the float's own tolerance.
#define EXPECT_COLOR_BYTE_NEAR(byte, value, tolerance)                                                       \
    EXPECT_NEAR(byte, 255.0f * (value), 0.5f + 255.0f * (tolerance))
#define EXPECT_COLOR_BYTE(byte, value) EXPECT_COLOR_BYTE_NEAR(byte, value, 1e-5f)

// What Com_Printf printed while it lived.
struct ComPrintCapture
{
    int start = com_consoleBufferCurLine;
    std::string Text() const
    {
        std::string text;
        for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
            text += com_consoleBuffer[line];
        return text;
    }
};

// The weapon table: two rifles with a grenade-launcher mode on the first, a pistol, a grenade and an item.
enum TestWeapon : unsigned int
{
    W_NONE = 0,
    W_RIFLE = 1,
    W_PISTOL = 2,
    W_GRENADE = 3,
    W_BINOCULARS = 4,
    W_RIFLE_GL = 5,
    W_SMG = 6,
    W_COUNT = 7,
};

class HudTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        // The screen placements laid on the 640 by 480 display, as the renderer's start lays them: they are
        // the program's globals, and a test that drew on a wide or resized view would leave its own.
        ScrPlace_SetupUnsafeViewport(&scrPlaceFullUnsafe, 0, 0, 640, 480, 640.0f / 480.0f);
        ScrPlace_SetupViewport(&scrPlaceFull, 0, 0, 640, 480, 640.0f / 480.0f);
        ScrPlace_SetupViewport(&scrPlaceView[0], 0, 0, 640, 480, 640.0f / 480.0f);
        OSHostSetVirtualClock(true);
        CG_RegisterDvars();
        cg().snap = &cg().activeSnapshots[0];
        cg().nextSnap = &cg().activeSnapshots[1];
        cg().nextSnap->ps.otherFlags = 0x4; // the player may change weapons
        cg().geomStreamDone = true;
        cg().time = 10000;
        s_screenFade[0] = {};
        s_screenBurn[0] = {};
        s_screenBlur[0] = {};
        s_centerPrint[0] = {};
        // The players' names start unseen, as the client game's start leaves them.
        CG_ClearPlayerDetails();
        CG_ClearOverheadFade();
        // The program's one buddy fail notice and command-hint fade, and the light-gun and IK variables of an
        // earlier test's registry.
        Buddy_ResetFailHintForTest();
        CG_ResetSuccessfulCmdHintFadeForTest();
        Wii_ZapperResetForTest();
        for (const dvar_s** ik :
             {&ik_enable, &wiiIkEnabled, &wiiAdsIkEnabled, &wiiIkTest, &ik_optimization, &ik_pelvis_test,
              &ik_hand_test, &ik_enable_player_terrain, &ik_enable_ai_terrain})
            *ik = nullptr;
        R_ClearDrawLog();
        Sys_Milliseconds(); // the module's clock starts before the first frame
        InstallWeapons();
    }
    void TearDown() override
    {
        for (unsigned int i = 0; i < W_COUNT; ++i)
            bg_weaponDefs[i] = savedDefs_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        Cbuf_Init();
        CgTest::TearDown();
    }

    static void Advance(int ms) { OSHostAdvanceClock(OSMillisecondsToTicks(ms)); }

    playerState_s& ps() { return cg().predictedPlayerState; }
    // Gives the predicted player a weapon with its ammunition.
    void Give(unsigned int weapon, int ammo = 10)
    {
        ps().weapons[weapon >> 5] |= 1u << (weapon & 31);
        ps().ammo[defs_[weapon].iAmmoIndex] = static_cast<int16_t>(ammo);
    }
    // The lines of the draw log since the last call.
    static std::vector<std::string> TakeDrawLog()
    {
        std::vector<std::string> lines;
        std::string log = R_DrawLog();
        R_ClearDrawLog();
        size_t start = 0;
        for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(log.substr(start, end - start));
        return lines;
    }
    // The command text queued for local client 0, taken out of the buffer.
    static std::string TakeQueuedText() { return TakeQueuedCommandText(); }
    // Runs one console line through the command system.
    static void Console(const char* line) { Cmd_ExecuteSingleCommand(0, 0, line); }

    WeaponDef defs_[W_COUNT] = {};

  private:
    void InstallWeapons()
    {
        static const char* const names[W_COUNT] = {"none",       "rifle",    "pistol", "grenade",
                                                   "binoculars", "rifle_gl", "smg"};
        savedLast_ = bg_lastParsedWeaponIndex;
        for (unsigned int i = 0; i < W_COUNT; ++i)
        {
            savedDefs_[i] = bg_weaponDefs[i];
            defs_[i].szInternalName = names[i];
            defs_[i].iAmmoIndex = static_cast<int>(i);
            defs_[i].sprintDurationScale = 1.0f;
            defs_[i].iSharedAmmoCapIndex = -1; // no shared ammunition cap, as a weapon file without one
            bg_weaponDefs[i] = &defs_[i];
        }
        bg_lastParsedWeaponIndex = W_COUNT - 1;
        defs_[W_RIFLE].altWeaponIndex = W_RIFLE_GL;
        defs_[W_RIFLE_GL].inventoryType = WEAPINVENTORY_ALTMODE;
        defs_[W_RIFLE_GL].altWeaponIndex = W_RIFLE;
        defs_[W_RIFLE_GL].szAltWeaponName = "rifle";
        defs_[W_GRENADE].inventoryType = WEAPINVENTORY_OFFHAND;
        defs_[W_GRENADE].offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
        defs_[W_BINOCULARS].inventoryType = WEAPINVENTORY_ITEM;
    }
    WeaponDef* savedDefs_[W_COUNT] = {};
    unsigned int savedLast_ = 0;
};
