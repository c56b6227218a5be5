// The HUD fixture with what the owner draws read: the fade variables, the buddy and light-gun switches,
// screen placements of a 640 by 480 screen, and weapons with ammo-counter clips and icons.
#pragma once

#include "hud_fixture.h"

#include "client/cl_draw.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "core/dvar.h"
#include "hud/cg_hud_fade.h"
#include "hud/cg_ownerdraw.h"
#include "platform/gpad.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"
#include "render/r_font.h"
#include "render/render.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <string>
#include <vector>

class HudOwnerDrawTest : public HudTest
{
  protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The control layout's variables of earlier suites went with their registry.
        savedLayout_ = gpad_buttonsConfig;
        savedReverse_ = wii_reverseGestures;
        gpad_buttonsConfig = nullptr;
        wii_reverseGestures = nullptr;
        CG_AntiBurnInHUD_RegisterDvars();
        Wii_ZapperRegisterDvars();
        Dvar_RegisterBool("wii_buddyActive", false, 0, "");
        Dvar_RegisterBool("wii_buddyModeAllowed", true, 0, "");
        CL_SetupScreenPlacements();
        clientUIActives[0].keyCatchers = 0;
        UI_GetInfo(0)->currentMenuType = 0;
        cg_weaponsArray[0] = arrays_.weapons.get();
        for (unsigned int i = 0; i < W_COUNT; ++i)
        {
            defs_[i].iClipIndex = static_cast<int>(i);
            defs_[i].iClipSize = 30;
            defs_[i].iSharedAmmoCapIndex = -1;
            defs_[i].iMaxAmmo = 120;
            defs_[i].lowAmmoWarningThreshold = 0.2f;
            defs_[i].ammoCounterClip = AMMO_COUNTER_CLIP_MAGAZINE;
            defs_[i].ammoCounterIcon = Material_RegisterHandle("icon", 7);
            defs_[i].hudIcon = Material_RegisterHandle("hud_icon", 7);
            arrays_.weapons[i].translatedDisplayName = "Rifle";
            arrays_.weapons[i].translatedModename = "Auto";
        }
        font_ = R_RegisterFont("fonts/smallFont", 0);
    }
    void TearDown() override
    {
        clientUIActives[0] = {};
        UI_GetInfo(0)->currentMenuType = 0;
        gpad_buttonsConfig = savedLayout_;
        wii_reverseGestures = savedReverse_;
        HudTest::TearDown();
    }
    // The player holds the rifle with a clip and a reserve; the ammo display was just brought up.
    void HoldRifle(int clip = 30, int reserve = 90)
    {
        Give(W_RIFLE, reserve);
        ps().weapon = W_RIFLE;
        cg().weaponSelect = W_RIFLE;
        ps().ammoclip[W_RIFLE] = static_cast<int16_t>(clip);
        cg().ammoFadeTime = cg().time;
        cg().weaponSelectTime = cg().time;
    }
    void BuddyHolds(unsigned int weapon, int clip, int reserve)
    {
        Dvar_SetBoolByName("wii_buddyActive", true);
        ps().weapons_buddy[weapon >> 5] |= 1u << (weapon & 31);
        ps().weapon_buddy = weapon;
        cg().weaponSelect_buddy = weapon;
        ps().ammoclip_buddy[defs_[weapon].iClipIndex] = clip;
        ps().ammo_buddy[defs_[weapon].iAmmoIndex] = reserve;
    }
    // Paints one item at (x, y, w, h) aligned to the left and top in white, through the dispatch.
    std::vector<std::string> Draw(int id, float x = 100.0f, float y = 100.0f, float w = 100.0f,
                                  float h = 20.0f, Material* material = nullptr, float* color = nullptr)
    {
        float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        R_ClearDrawLog();
        Com_ClearCallTrace();
        CG_OwnerDraw(0, rectDef_s{0.0f, 0.0f, 640.0f, 480.0f, 1, 1}, x, y, w, h, 1, 1, 0.0f, 0.0f, id, 0, 0,
                     0.0f, font_, 0.3f, color ? color : white, material, 0, 0);
        return TakeDrawLog();
    }
    static int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& part)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    Font_s* font_ = nullptr;

  private:
    const dvar_s* savedLayout_ = nullptr;
    const dvar_s* savedReverse_ = nullptr;
};
