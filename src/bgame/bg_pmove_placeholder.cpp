// The movement steps the move driver calls, with the least behaviour until each is built: the view
// follows the command's angles, the ladder and mantle hint bits clear, and nothing else moves, traces,
// crouches or sounds.
#include "bgame/bg_local.h"

#include "core/q_angles.h"

void PM_SetWaterLevel(pmove_t* pm) {}

void PM_GroundTrace(pmove_t* pm, pml_t* pml) {}

void PM_UpdateSprint(pmove_t* pm, const pml_t* pml) {}

void PM_ClearLadderFlag(playerState_s* ps)
{
    if (ps->pm_flags & PMF_LADDER)
    {
        ps->pm_flags &= ~PMF_LADDER;
        ps->pm_flags |= PMF_LADDER_FALL;
    }
}

void PM_CheckLadderMove(pmove_t* pm, pml_t* pml) {}

void PM_LadderMove(pmove_t* pm, pml_t* pml) {}

void PM_UpdateScriptedAnim(pmove_t* pm, const pml_t* pml) {}

void PM_DeadMove(playerState_s* ps, pml_t* pml) {}

void PM_WalkMove(pmove_t* pm, pml_t* pml) {}

void PM_AirMove(pmove_t* pm, pml_t* pml) {}

void PM_SwimMove(pmove_t* pm, pml_t* pml) {}

void PM_FlyMove(pmove_t* pm, pml_t* pml) {}

void PM_NoclipMove(pmove_t* pm, pml_t* pml) {}

void PM_UFOMove(pmove_t* pm, pml_t* pml) {}

void PM_Footsteps(pmove_t* pm, pml_t* pml) {}

void PM_FoliageSounds(pmove_t* pm) {}

void Mantle_ClearHint(playerState_s* ps)
{
    ps->mantleState.flags &= ~(0x10 | 0x40);
}

void Mantle_Check(pmove_t* pm, pml_t* pml) {}

void Mantle_Move(pmove_t* pm, playerState_s* ps, pml_t* pml) {}

void PM_MeleeChargeUpdate(pmove_t* pm, pml_t* pml) {}

void PM_UpdatePlayerWalkingFlag(pmove_t* pm) {}

void PM_DropTimers(playerState_s* ps, pml_t* pml) {}

void TurretNVGTrigger(pmove_t* pm) {}

void PM_VehicleDrive(pmove_t* pm, pml_t* pml) {}

void Jump_RegisterDvars() {}
