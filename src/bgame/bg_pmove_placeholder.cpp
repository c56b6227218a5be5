// The movement steps the move driver calls that are not built yet, with the least behaviour: the view
// follows the command's angles, the mantle hint bits clear, every player keeps the standing box, no footsteps
// or foliage sounds, and eye-height lerps run for their listed durations.
#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "core/dvar.h"

#include "core/q_angles.h"

void PM_UpdateViewAngles(playerState_s* ps, float msec, usercmd_s* cmd, unsigned char handler)
{
    for (int i = 0; i < 3; ++i)
        ps->viewangles[i] =
            static_cast<float>(cmd->angles[i] & 0xFFFF) * (360.0f / 65536.0f) + ps->delta_angles[i];
}

void PM_UpdatePrecisionADS(pmove_t* pm) {}

void PM_CheckDuck(pmove_t* pm, pml_t* pml)
{
    // Until stances are built every player has the standing box.
    pm->mins[0] = pm->mins[1] = -15.0f;
    pm->mins[2] = 0.0f;
    pm->maxs[0] = pm->maxs[1] = 15.0f;
    pm->maxs[2] = 70.0f;
}

void PM_UpdatePronePitch(pmove_t* pm, pml_t* pml) {}

bool PM_IsPlayerFrozenByWeapon(const playerState_s* ps)
{
    return false;
}

void PM_Footsteps(pmove_t* pm, pml_t* pml) {}

void PM_FoliageSounds(pmove_t* pm) {}

void Mantle_ClearHint(playerState_s* ps)
{
    ps->mantleState.flags &= ~(0x10 | 0x40);
}

void Mantle_Check(pmove_t* pm, pml_t* pml) {}

void Mantle_Move(pmove_t* pm, playerState_s* ps, pml_t* pml) {}

void Mantle_RegisterDvars() {}

int PM_GetViewHeightLerpTime(const playerState_s* ps, int iTarget, int bDown)
{
    if (iTarget == PM_VIEWHEIGHT_PRONE)
        return 400;
    if (iTarget == PM_VIEWHEIGHT_CROUCH)
        return bDown ? 200 : 400;
    return 200;
}

float PM_GetViewHeightLerp(const pmove_t* pm, int iFromHeight, int iToHeight)
{
    const playerState_s* ps = pm->ps;
    if (!ps->viewHeightLerpTime)
        return 0.0f;
    if (iFromHeight != -1 && iToHeight != -1)
    {
        if (iToHeight != ps->viewHeightLerpTarget)
            return 0.0f;
        if (iToHeight == PM_VIEWHEIGHT_CROUCH &&
            !((iFromHeight == PM_VIEWHEIGHT_PRONE && !ps->viewHeightLerpDown) ||
              (iFromHeight == PM_VIEWHEIGHT_STAND && ps->viewHeightLerpDown)))
            return 0.0f;
    }
    float duration =
        static_cast<float>(PM_GetViewHeightLerpTime(ps, ps->viewHeightLerpTarget, ps->viewHeightLerpDown));
    float f = static_cast<float>(ps->commandTime - ps->viewHeightLerpTime) / duration;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

bool PM_ShouldMakeFootsteps(pmove_t* pm)
{
    return true;
}

void PM_FootstepEvent(pmove_t* pm, pml_t* pml, int iOldBobCycle, int iNewBobCycle, int bFootStep) {}

bool BG_ShellshockAffectsMovement(const playerState_s* ps)
{
    return bg_shock_movement->current.enabled;
}

float BG_GetBobCycle(const playerState_s* ps)
{
    return 0.0f;
}

float BG_GetVerticalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                              float sprintScale)
{
    return 0.0f;
}

float BG_GetHorizontalBobFactor(const playerState_s* ps, float cycle, float speed, float maxAmp,
                                float sprintScale)
{
    return 0.0f;
}

void PM_SetProneMovementOverride(playerState_s* ps)
{
    if (ps->pm_flags & PMF_PRONE)
        ps->pm_flags |= PMF_PRONEMOVE_OVERRIDDEN;
}

bool Mantle_IsWeaponInactive(const playerState_s* ps)
{
    return false;
}
