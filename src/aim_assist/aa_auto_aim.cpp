// Auto-aim turns the view toward a target (or, with the pointer, toward where the pointer points) as the
// weapon rises to the sight; lock-on carries the view along with a target's motion while aiming.
#include "aim_assist/aim_assist.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "ik/ik_import.h"
#include "platform/gpad.h"

#include <cmath>
#include <numbers>

namespace
{
// Shared by every local client: the ADS blend at the previous gun-aim update, and the dynamic sensor
// resolution seen at the previous auto-aim step.
float s_prevIntermediateAdsLerp;
bool s_dynResKnown;
bool s_dynResOn;

bool On(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

bool IsReloading(int weaponState)
{
    return weaponState == WEAPON_RELOADING || weaponState == WEAPON_RELOADING_INTERUPT ||
           weaponState == WEAPON_RELOAD_START || weaponState == WEAPON_RELOAD_START_INTERUPT ||
           weaponState == WEAPON_RELOAD_END;
}

float PointerPitch()
{
    return clients ? clients[0].wiimoteAimPitch : 0.0f;
}

float PointerYaw()
{
    return clients ? clients[0].wiimoteAimYaw : 0.0f;
}

float DvarValueOr(const char* name, float fallback)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

// How far the gun leads the view toward the pointer while aimed: the view model's track factors,
// scaled by the sight's zoom against the current view.
struct GunLead
{
    float fovRatio;
    float ux;
    float uy;
};

GunLead GetGunLead(const WeaponDef* def)
{
    GunLead lead;
    lead.fovRatio = def->fAdsZoomFov / CG_GetViewFov(0);
    if (On(wiiAdsIkEnabled))
    {
        lead.ux = lead.uy = 1.0f;
    }
    else
    {
        // The values the sensor-resolution switch sets, until the view model registers them.
        lead.ux = DvarValueOr("wii_viewmodelTrackFactorX_ADS", 0.35f);
        lead.uy = DvarValueOr("wii_viewmodelTrackFactorY_ADS", 0.25f);
    }
    return lead;
}

const WeaponDef* HeldWeaponDef(const AimInput* input, int* weapon)
{
    *weapon = AimAssist_GetWeaponIndex(input->localClientNum, input->ps);
    return BG_GetWeaponDef(*weapon);
}

void TrackDynamicSensorRes()
{
    bool on = On(wii_dynamicSensorRes);
    if (s_dynResKnown && on != s_dynResOn)
        SetDynResDvars(on);
    s_dynResKnown = true;
    s_dynResOn = on;
}
} // namespace

#ifdef BRANDVELL_TEST_HOOKS
void AimAssist_ResetAutoAimForTest()
{
    s_prevIntermediateAdsLerp = 0.0f;
    s_dynResKnown = false;
    s_dynResOn = false;
}
#endif

void AimAssist_ClearAutoAimTarget(AimAssistGlobals* g)
{
    g->autoAimTargetEnt = AIM_NO_ENTITY;
    g->autoAimActive = false;
    g->autoAimJustGotTarget = false;
    g->autoAimHasRealTarget = false;
    g->autoAimPitch = g->autoAimPitchTarget = 0.0f;
    g->autoAimYaw = g->autoAimYawTarget = 0.0f;
}

bool AimAssist_UpdateAutoAimTarget(AimAssistGlobals* g)
{
    const AimScreenTarget* t = AimAssist_GetTargetFromEntity(g, g->autoAimTargetEnt);
    if (!t)
        return false;
    if (!g->autoAimHasRealTarget || !On(wii_aimassist_enabled))
    {
        g->autoAimPitchTarget = PointerPitch();
        g->autoAimYawTarget = PointerYaw();
        return true;
    }
    const float dir[3] = {t->aimPos[0] - g->viewOrigin[0], t->aimPos[1] - g->viewOrigin[1],
                          t->aimPos[2] - g->viewOrigin[2]};
    float angles[3];
    vectoangles(dir, angles);
    g->autoAimPitchTarget = angles[0];
    g->autoAimYawTarget = angles[1];
    return true;
}

void AimAssist_SetAutoAimTarget(AimAssistGlobals* g, const AimScreenTarget* target, const WeaponDef* def)
{
    AimAssist_ClearAutoAimTarget(g);
    g->autoAimTargetEnt = target->entIndex;
    g->autoAimActive = true;
    g->autoAimHasRealTarget = true;
    GunLead lead = GetGunLead(def);
    // Start from where the gun points, which leads the view toward the pointer.
    g->autoAimPitch = g->viewAngles[0] + lead.uy * PointerPitch() * lead.fovRatio;
    g->autoAimYaw = g->viewAngles[1] + lead.ux * PointerYaw() * lead.fovRatio;
    AimAssist_UpdateAutoAimTarget(g);
}

void AimAssist_SetAutoAimPseudoTarget(AimAssistGlobals* g, const WeaponDef* def)
{
    AimAssist_ClearAutoAimTarget(g);
    g->autoAimActive = true;
    g->autoAimHasRealTarget = false;
    float p = PointerPitch(), y = PointerYaw();
    GunLead lead = GetGunLead(def);
    // Only the differences turn the view: the whole pointer offset with dynamic sensor resolution,
    // else what the gun's lead does not already cover.
    if (On(wii_dynamicSensorRes))
    {
        g->autoAimPitch = g->viewAngles[0] + p;
        g->autoAimYaw = lead.ux * y * lead.fovRatio;
        g->autoAimPitchTarget = g->autoAimPitch + p;
        g->autoAimYawTarget = g->autoAimYaw + y;
    }
    else
    {
        g->autoAimPitch = lead.uy * p * lead.fovRatio;
        g->autoAimYaw = lead.ux * y * lead.fovRatio;
        g->autoAimPitchTarget = p;
        g->autoAimYawTarget = y;
    }
}

void AimAssist_ApplyAutoAim(const AimInput* input, AimOutput* output)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    if (CL_ControllerIndexFromLocalClient(input->localClientNum) == -1)
        return;
    int weapon;
    const WeaponDef* def = HeldWeaponDef(input, &weapon);
    TrackDynamicSensorRes();

    bool engaged = false;
    if (weapon && def)
        engaged = ((On(aim_autoaim_enabled) || On(aim_pseudo_autoaim_enabled)) && (input->buttons & 0x800)) ||
                  ((input->buttons & 0x1) && def->adsFireOnly);
    if (!engaged)
    {
        AimAssist_ClearAutoAimTarget(g);
        g->autoAimPressed = false;
        return;
    }

    if (!g->autoAimPressed)
    {
        // A press during a reload is used up without a target.
        if (!IsReloading(input->ps->weaponstate))
        {
            const AimScreenTarget* best =
                AimAssist_GetBestTarget(g, 1.35f * def->autoAimRange, g->tweakables.autoAimRegionWidth,
                                        g->tweakables.autoAimRegionHeight);
            if (best && !best->isHeadshot && On(wii_aimassist_enabled))
            {
                AimAssist_SetAutoAimTarget(g, best, def);
                g->autoAimJustGotTarget = true;
            }
            else if (AimAssist_IsPointerDevice(input->localClientNum) && On(aim_pseudo_autoaim_enabled))
            {
                AimAssist_SetAutoAimPseudoTarget(g, def);
                g->autoAimJustGotTarget = true;
            }
        }
        g->autoAimPressed = true;
    }
    if (!g->autoAimActive)
        return;

    bool onTurret = (input->ps->eFlags & 0x300) != 0;
    if (!onTurret && g->adsLerp < 1.0f && !AimAssist_UpdateAutoAimTarget(g) && !g->autoAimJustGotTarget)
    {
        AimAssist_ClearAutoAimTarget(g);
        return;
    }
    // Nothing turns before the weapon starts rising.
    if (g->adsLerp == 0.0f)
        return;

    float rate = aim_autoaim_lerp->current.value;
    float newPitch = DiffTrackAngle(g->autoAimPitchTarget, g->autoAimPitch, rate, input->deltaTime);
    float newYaw = DiffTrackAngle(g->autoAimYawTarget, g->autoAimYaw, rate, input->deltaTime);
    float dp = AimAssist_AngleDelta(newPitch - g->autoAimPitch);
    float dy = AimAssist_AngleDelta(newYaw - g->autoAimYaw);
    g->autoAimPitch = newPitch;
    g->autoAimYaw = newYaw;
    output->pitch += dp;
    output->yaw += dy;
    if (fabsf(dp) < 0.001f && fabsf(dy) <= 0.001f && input->ps->fWeaponPosFrac == 0.0f)
        AimAssist_ClearAutoAimTarget(g);
}

void AimAssist_UpdateIntermediateAutoAim(int localClientNum, float& gunPitch, float& gunYaw)
{
    if (!cgArray)
        return;
    const WeaponDef* def = BG_GetWeaponDef(cgArray[0].predictedPlayerState.weapon);
    if (!def || def->adsFireOnly || def->iFireDelay > 0)
        return;
    const AimAssistGlobals* g = &aaGlobArray[localClientNum];
    float adsLerp = g->adsLerp;
    // While the weapon rises the gun already points where the auto-aim will settle.
    if (adsLerp > 0.25f && adsLerp < 1.0f && adsLerp > s_prevIntermediateAdsLerp && g->autoAimActive)
    {
        gunPitch = g->autoAimPitchTarget;
        gunYaw = g->autoAimYawTarget;
    }
    s_prevIntermediateAdsLerp = adsLerp;
}

void AimAssist_ApplyLockOn(const AimInput* input, AimOutput* output)
{
    AimAssistGlobals* g = &aaGlobArray[input->localClientNum];
    const playerState_s* ps = input->ps;
    int prev = g->lockOnTargetEnt;
    g->lockOnTargetEnt = AIM_NO_ENTITY;
    if (!On(wii_aimassist_enabled) || !On(aim_lockon_enabled) || ps->fWeaponPosFrac == 0.0f ||
        AimAssist_IsPlayerUsingOffhand(input))
        return;
    float deflection = aim_lockon_deflection->current.value;
    if (fabsf(input->pitchAxis) < deflection && fabsf(input->yawAxis) < deflection &&
        fabsf(input->rightAxis) < deflection)
        return;
    const dvar_s* freemove = Dvar_FindVar("cl_freemove");
    if (freemove && freemove->current.integer != 0)
        return;
    int weapon;
    const WeaponDef* def = HeldWeaponDef(input, &weapon);
    if (!weapon || !def)
        return;
    float range = def->aimAssistRange + g->adsLerp * (def->aimAssistRangeAds - def->aimAssistRange);
    const AimScreenTarget* target = AimAssist_GetPrevOrBestTarget(g, range, g->tweakables.lockOnRegionWidth,
                                                                  g->tweakables.lockOnRegionHeight, prev);
    // More than half a clip unit from the aiming point is too far off to hold on to.
    if (!target || !(target->distSqr > 0.0f) || target->crosshairDistSqr > 0.25f)
        return;
    g->lockOnTargetEnt = target->entIndex;

    const float* left = g->viewAxis[1];
    const float* up = g->viewAxis[2];
    const float* tv = target->velocity;
    const float* pv = ps->velocity;
    float horizontal = (tv[0] * left[0] + tv[1] * left[1] + tv[2] * left[2]) -
                       (pv[0] * left[0] + pv[1] * left[1] + pv[2] * left[2]);
    float vertical =
        (tv[0] * up[0] + tv[1] * up[1] + tv[2] * up[2]) - (pv[0] * up[0] + pv[1] * up[1] + pv[2] * up[2]);
    // The relative speed over the distance, as degrees per second.
    float arc = std::numbers::pi_v<float> * sqrtf(target->distSqr);
    float strength = aim_lockon_strength->current.value;
    float yawRate = 180.0f * horizontal / arc * strength;
    float pitchRate = 180.0f * vertical / arc * strength;
    output->yaw += yawRate * input->deltaTime;
    output->pitch -= pitchRate * input->deltaTime;
}
