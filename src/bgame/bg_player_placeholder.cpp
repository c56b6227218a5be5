// The player-simulation queries the controller layer asks, ahead of player movement itself.
#include "bgame/bg_player.h"

#include "bgame/bg_vec.h"

// Read-only queries on the player state; each answers from its flags and fields without changing
// them.
bool Wii_UseCinematicControlSettings(const playerState_s* ps)
{
    // These eFlags bits win: they give false even when the pm_flags test or pm_type below would
    // give true.
    if (ps->eFlags & 0x4300)
        return false;
    if (ps->pm_flags & (0x800 | 0x100000))
        return true;
    return ps->pm_type != 0 && ps->pm_type != 6;
}

int BG_GetViewmodelWeaponIndex(const playerState_s* ps)
{
    return static_cast<int>((ps->weapFlags & 0x2) ? static_cast<unsigned int>(ps->offHandIndex) : ps->weapon);
}

bool BG_UsingSniperScope(const playerState_s* ps)
{
    const WeaponDef* def = BG_GetWeaponDef(ps->weapon);
    return def && def->overlayMaterial && ps->fWeaponPosFrac > 0.0f;
}
