// The weapon steps the move driver calls, with the least behaviour until the weapon machine is built:
// the machine does nothing.
#include "bgame/bg_local.h"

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
