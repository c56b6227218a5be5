// The weapon steps of the melee and offhand code and of the buddy, with the least behaviour until each
// is built: nothing melees, throws or detonates, and the buddy's weapon does nothing.
#include "bgame/bg_weapons_local.h"

bool PM_Weapon_CheckGrenadeHold(pmove_t* pm, bool delayedAction)
{
    return false;
}

bool PM_UpdateGrenadeThrow(playerState_s* ps, pml_t* pml)
{
    return false;
}

void PM_Weapon_CheckForOffHand(pmove_t* pm) {}

void PM_Weapon_CheckForMelee(pmove_t* pm, bool delayedAction) {}

void PM_Weapon_CheckForDetonation(pmove_t* pm) {}

void PM_Weapon_CheckForGrenadeThrowCancel(pmove_t* pm) {}

void PM_Weapon_MeleeCharge(pmove_t* pm)
{
    PM_Weapon_Idle(pm->ps);
}

void PM_Weapon_MeleeFire(pmove_t* pm)
{
    PM_Weapon_Idle(pm->ps);
}

void PM_Weapon_MeleeEnd(playerState_s* ps)
{
    PM_Weapon_Idle(ps);
}

void PM_Weapon_OffHandPrepare(pmove_t* pm)
{
    PM_Weapon_Idle(pm->ps);
}

void PM_Weapon_OffHandHold(pmove_t* pm)
{
    PM_Weapon_Idle(pm->ps);
}

void PM_Weapon_OffHand(pmove_t* pm)
{
    PM_Weapon_Idle(pm->ps);
}

void PM_Weapon_OffHandStart(pmove_t* pm)
{
    PM_Weapon_Idle(pm->ps);
}

void PM_Weapon_OffHandEnd(playerState_s* ps)
{
    PM_Weapon_Idle(ps);
}

void PM_Detonate(playerState_s* ps, bool delayedAction)
{
    PM_Weapon_Idle(ps);
}

void PM_Weapon_Buddy(pmove_t* pm, pml_t* pml) {}

void PM_Weapon_Idle_Buddy(playerState_s* ps) {}
