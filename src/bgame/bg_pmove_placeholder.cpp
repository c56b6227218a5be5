// The movement steps the move driver calls that are not built yet, with the least behaviour: the mantle
// hint bits clear, and there are no climbs, footsteps or foliage sounds.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "core/dvar.h"

void PM_Footsteps(pmove_t* pm, pml_t* pml) {}

void PM_FoliageSounds(pmove_t* pm) {}

void Mantle_ClearHint(playerState_s* ps)
{
    ps->mantleState.flags &= ~(0x10 | 0x40);
}

void Mantle_Check(pmove_t* pm, pml_t* pml) {}

void Mantle_Move(pmove_t* pm, playerState_s* ps, pml_t* pml) {}

bool PM_ShouldMakeFootsteps(pmove_t* pm)
{
    return true;
}

void PM_FootstepEvent(pmove_t* pm, pml_t* pml, int iOldBobCycle, int iNewBobCycle, int bFootStep) {}

bool Mantle_IsWeaponInactive(const playerState_s* ps)
{
    return false;
}
