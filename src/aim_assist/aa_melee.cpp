// Auto-melee turns the view toward a target while a melee attack runs; the melee charge tells the
// server where a lunge should go.
#include "aim_assist/aim_assist.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "core/dvar.h"
#include "core/q_angles.h"

#include <cmath>

namespace
{
// Covers the whole attack from charge to end, so autoMeleePressed stays set for one attack and is
// released once the weapon leaves all four states.
bool IsMeleeing(int weaponState)
{
    return weaponState == WEAPON_MELEE_CHARGE || weaponState == WEAPON_MELEE_INIT ||
           weaponState == WEAPON_MELEE_FIRE || weaponState == WEAPON_MELEE_END;
}

// Auto-melee and the melee charge both take their search range from here, so they agree on how far
// a target may be.
float MeleeRange(bool bayonet)
{
    return bayonet ? aim_autobayonet_range->current.value : aim_automelee_range->current.value;
}
} // namespace

// Leaves autoMeleePressed alone. A target dropped in the middle of an attack is therefore not
// replaced until the attack is over.
void AimAssist_ClearAutoMeleeTarget(AimAssistGlobals* g)
{
    g->autoMeleeTargetEnt = AIM_NO_ENTITY;
    g->autoMeleeActive = false;
    g->autoMeleePitch = g->autoMeleePitchTarget = 0.0f;
    g->autoMeleeYaw = g->autoMeleeYawTarget = 0.0f;
}

// Recomputes the wanted angles from the target's current aim position. Returns false, with the old
// angles untouched, when the entity is not among the current screen targets.
bool AimAssist_UpdateAutoMeleeTarget(AimAssistGlobals* g)
{
    const AimScreenTarget* t = AimAssist_GetTargetFromEntity(g, g->autoMeleeTargetEnt);
    if (!t)
        return false;
    const float dir[3] = {t->aimPos[0] - g->viewOrigin[0], t->aimPos[1] - g->viewOrigin[1],
                          t->aimPos[2] - g->viewOrigin[2]};
    float angles[3];
    vectoangles(dir, angles);
    g->autoMeleePitchTarget = angles[0];
    g->autoMeleeYawTarget = angles[1];
    return true;
}

void AimAssist_SetAutoMeleeTarget(AimAssistGlobals* g, const AimScreenTarget* target)
{
    AimAssist_ClearAutoMeleeTarget(g);
    g->autoMeleeTargetEnt = target->entIndex;
    g->autoMeleeActive = true;
    // The turn starts at the present view, so the first step is measured from where the player is
    // looking.
    g->autoMeleePitch = g->viewAngles[0];
    g->autoMeleeYaw = g->viewAngles[1];
    AimAssist_UpdateAutoMeleeTarget(g);
}

void AimAssist_ApplyAutoMelee(const AimInput* input, AimOutput* output)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    int weapon = AimAssist_GetWeaponIndex(input->localClientNum, input->ps);
    // Leaving the melee states is what rearms the search below for the next attack.
    if (!aim_automelee_enabled->current.enabled || !IsMeleeing(input->ps->weaponstate) || !weapon)
    {
        AimAssist_ClearAutoMeleeTarget(g);
        g->autoMeleePressed = false;
        return;
    }
    bool bayonet = BG_IsBayonetWeapon(weapon);
    if (!g->autoMeleePressed)
    {
        const AimScreenTarget* best = AimAssist_GetBestTarget(
            g, MeleeRange(bayonet), g->tweakables.autoMeleeRegionWidth, g->tweakables.autoMeleeRegionHeight);
        if (best)
            AimAssist_SetAutoMeleeTarget(g, best);
        // Set even when no target was found, so one that comes into range halfway through the
        // attack is not picked up.
        g->autoMeleePressed = true;
    }
    if (!g->autoMeleeActive)
        return;
    if (!AimAssist_UpdateAutoMeleeTarget(g))
    {
        AimAssist_ClearAutoMeleeTarget(g);
        return;
    }
    // A bayonet follows the target from the current view every command.
    if (bayonet)
    {
        g->autoMeleePitch = g->viewAngles[0];
        g->autoMeleeYaw = g->viewAngles[1];
    }
    float rate = aim_automelee_lerp->current.value;
    float newPitch = DiffTrackAngle(g->autoMeleePitchTarget, g->autoMeleePitch, rate, input->deltaTime);
    float newYaw = DiffTrackAngle(g->autoMeleeYawTarget, g->autoMeleeYaw, rate, input->deltaTime);
    // The steps have to be taken before the stored angles are overwritten below, or they would
    // come out as zero.
    float dp = AimAssist_AngleDelta(newPitch - g->autoMeleePitch);
    float dy = AimAssist_AngleDelta(newYaw - g->autoMeleeYaw);
    if (!bayonet)
    {
        // Tests the pitch reached by earlier commands, not newPitch. Past the limit the target is
        // dropped and this command's step is not applied.
        if (g->autoMeleePitch > aim_automelee_maxpitch->current.value)
        {
            AimAssist_ClearAutoMeleeTarget(g);
            return;
        }
        g->autoMeleePitch = newPitch;
        g->autoMeleeYaw = newYaw;
    }
    output->pitch += dp;
    output->yaw += dy;
}

void AimAssist_ApplyMeleeCharge(const AimInput* input, AimOutput* output)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    // Cleared first, so each early return below reports no charge.
    output->meleeChargeYaw = 0.0f;
    output->meleeChargeDist = 0;
    if (input->ps->pm_flags & 0x1)
        return; // prone
    int weapon = AimAssist_GetWeaponIndex(input->localClientNum, input->ps);
    bool bayonet = BG_IsBayonetWeapon(weapon);
    // A fresh search on each call, so the result need not be the entity that auto-melee is turning
    // toward.
    const AimScreenTarget* best = AimAssist_GetBestTarget(
        g, MeleeRange(bayonet), g->tweakables.autoMeleeRegionWidth, g->tweakables.autoMeleeRegionHeight);
    if (!best)
        return;
    float meleeRange = player_meleeRange->current.value;
    // Within the melee range a normal melee reaches the target.
    if (!bayonet && best->distSqr < meleeRange * meleeRange)
        return;
    // A running auto-melee counts as the request; otherwise button bit 0x4 must be held.
    if (!g->autoMeleeActive && !(input->buttons & 0x4))
        return;
    // Height is left out because only the yaw is sent.
    const float dir[3] = {best->aimPos[0] - g->viewOrigin[0], best->aimPos[1] - g->viewOrigin[1], 0.0f};
    output->meleeChargeYaw = vectoyaw(dir);
    // Both range variables stop at 255.
    output->meleeChargeDist = (unsigned char)std::fmin(sqrtf(best->distSqr), 255.0f);
}
