// The damage callback a level's callback set-up gives its players: damage to a player reaches only the
// level script, which finishes it as it was handed over.
#pragma once

#include "bgame/bg_weapons_def.h"
#include "game/g_hitloc.h"
#include "game_script/game_script.h"
#include "game_script/scr_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The callback's text, for a test that loads a level of its own to add to that level.
inline const std::string kFinishingDamageCallback = R"(
playerDamage(inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitloc, modelindex, timeoffset)
{
    self finishplayerdamage(inflictor, attacker, damage, dflags, mod, weapon, point, dir, hitloc, modelindex, timeoffset);
}
)";
inline constexpr const char* kFinishingDamageCallbackName = "playerDamage";

// The default weapon every level has in entry 0.
inline WeaponDef& GTest_DefaultWeapon()
{
    static WeaponDef def = []
    {
        WeaponDef d{};
        d.szInternalName = "defaultweapon";
        return d;
    }();
    return def;
}

// What the callbacks' arguments are named by, made as a level start makes it: the canonical strings of
// the means of death and hit locations, and the default weapon unless the test has one of its own.
inline void GTest_MakePlayerCallbackNames()
{
    GScr_LoadConsts();
    for (int i = 0; i < HITLOC_NUM; ++i)
        g_HitLocConstNames[i] = Scr_AllocString(g_HitLocNames[i], 1, SCRIPTINSTANCE_SERVER);
    if (!bg_weaponDefs[0])
        bg_weaponDefs[0] = &GTest_DefaultWeapon();
}

// For the fixture's tear-down: the handles, the hit locations' strings and the default weapon go with the
// level.
inline void GTest_ForgetPlayerCallbacks()
{
    g_scr_data.coop_playerdamage = 0;
    g_scr_data.coop_playerkilled = 0;
    g_scr_data.playerlaststand = 0;
    std::memset(g_HitLocConstNames, 0, sizeof(g_HitLocConstNames));
    if (bg_weaponDefs[0] == &GTest_DefaultWeapon())
        bg_weaponDefs[0] = nullptr;
}

// Hands the compiled callback to the players.
inline void GTest_SetPlayerDamageCallback(int handle)
{
    EXPECT_NE(handle, 0);
    g_scr_data.coop_playerdamage = handle;
}

// Compiles the callback as the whole level through the fixture's loader, called with the text and the
// callback's name and giving its handle, and hands it to the players.
template <typename Load> void GTest_InstallPlayerDamageCallback(Load&& load)
{
    GTest_MakePlayerCallbackNames();
    GTest_SetPlayerDamageCallback(load(kFinishingDamageCallback, kFinishingDamageCallbackName));
}
