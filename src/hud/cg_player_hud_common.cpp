// Lookups the player's HUD drawers share.
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"

#include <cmath>

// Gives HUD drawers a weapon definition checked against the weapon count, and a fade alpha worked
// out from a dvar's seconds.
const WeaponDef* CG_HudWeaponDef(unsigned int weapon)
{
    if (weapon >= BG_GetNumWeapons())
        return nullptr;
    return BG_GetWeaponDef(weapon);
}

int CG_HudFadeMs(const char* fadeDvarName)
{
    const dvar_s* dvar = Dvar_FindVar(fadeDvarName);
    // Rounds to the nearest millisecond: 8 seconds give 8000, a missing dvar gives 0.
    return static_cast<int>(std::floor(0.5f + 1000.0f * (dvar ? dvar->current.value : 0.0f)));
}

float CG_HudPieceFade(const char* fadeDvarName, int displayStartTime)
{
    return CG_FadeHudMenu(0, Dvar_FindVar(fadeDvarName), displayStartTime, CG_HudFadeMs(fadeDvarName));
}
