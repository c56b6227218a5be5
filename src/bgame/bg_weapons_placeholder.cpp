// The weapon steps the move driver calls, with the least behaviour until the weapon machine is built:
// no weapon has a clip (so ammunition is unlimited), none overheats, and the machine does nothing.
#include "bgame/bg_local.h"
#include "bgame/bg_player.h"

void PM_Weapon(pmove_t* pm, pml_t* pml) {}

void PM_Weapon_Turret(pmove_t* pm, pml_t* pml) {}

void PM_ResetWeaponState(playerState_s* ps) {}

bool PM_InteruptWeaponWithProneMove(playerState_s* ps)
{
    return true;
}

void PM_ExitAimDownSight(playerState_s* ps)
{
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
}

void PM_UpdateAimDownSightFlag(pmove_t* pm, pml_t* pml) {}

void PM_UpdateAimDownSightLerp(pmove_t* pm, pml_t* pml) {}

void PM_AdjustAimSpreadScale(pmove_t* pm, pml_t* pml) {}

int PM_WeaponAmmoAvailable(const playerState_s* ps)
{
    return -1;
}

bool PM_WeaponNotOverheating(const playerState_s* ps)
{
    return true;
}

bool PM_IsWeaponMinFireTimeElapsed(const playerState_s* ps)
{
    return ps->weaponTime > 0;
}

int BG_ClipForWeapon(unsigned int weapon)
{
    return 0;
}

bool BG_IsBayonetWeapon(unsigned int weapon)
{
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    return def && def->bHasBayonet;
}
