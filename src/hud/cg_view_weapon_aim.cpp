// The view weapon's axis: the angle offsets composed with the lean, the view kick, the damage flinch and
// the pointer's tilt toward the crosshair, turned into the view; and the world angles the player's and
// the buddy's guns fire along.
#include "hud/cg_view_weapon.h"

#include "bgame/bg_player.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "platform/wii_aim.h"
#include "platform/wii_zapper.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr float TRACK_LERP_MAX = 4.0f; // frames of held camera lock to full tracking
constexpr float FULL_TRACK_FACTOR = 0.95f;
// Both times are scaled by the aim: half at the hip, 50 and 200 ms, and full when aimed, 100 and
// 400 ms.
constexpr float FLINCH_DEFLECT_MS = 100.0f;
constexpr float FLINCH_RETURN_MS = 400.0f;

// The pointer pose of the last pass, and how long the camera lock has been held; shared by the local
// clients, of which only the first is ever active.
float prevPitch;
float prevYaw;
float trackLerp;

float FindFloat(const char* name, float fallback)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : fallback;
}

bool FindBool(const char* name, bool fallback)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.enabled : fallback;
}

bool Paused()
{
    // A dvar that is not registered yet counts as not paused.
    return cl_paused && cl_paused->current.integer != 0;
}

bool Scoped(const WeaponDef* def)
{
    return def && def->overlayReticle != 0;
}

// The weapon points straight ahead during a melee swing, an offhand throw and for the rocket barrage.
bool AimHeldStraight(const playerState_s* ps, const WeaponDef* def)
{
    if (ps->weaponstate == WEAPON_MELEE_FIRE)
        return true;
    // The range test relies on the offhand states standing together in the enum, from INIT to END.
    if (ps->weaponstate >= WEAPON_OFFHAND_INIT && ps->weaponstate <= WEAPON_OFFHAND_END)
        return true;
    return def && def->szInternalName && strstr(def->szInternalName, "rocket_barrage");
}
} // namespace

float CalculateWiimoteAim(float* angles, const cg_s* cgameGlob, clientActive_t* cl, playerState_s* ps,
                          const WeaponDef* weapDef)
{
    const float frac = ps->fWeaponPosFrac;
    // Counts calls, so the function should run once per frame. The fourth call with the lock held
    // reaches the maximum, and one call without it drops back to 0.
    trackLerp = Wii_IsCameraLocked(ps) ? std::fmin(trackLerp + 1.0f, TRACK_LERP_MAX) : 0.0f;
    const bool scopedAim = Scoped(weapDef) && frac > 0.0f;
    // At 0 the pointer adds nothing to the weapon's angles. The value is returned because the
    // caller scales the buddy's aim by it.
    const float blend = !FindBool("wii_dynamicAim", true) || scopedAim ? 0.0f : 1.0f;

    float fxAds = FindFloat("wii_viewmodelTrackFactorX_ADS", 0.35f);
    float fyAds = FindFloat("wii_viewmodelTrackFactorY_ADS", 0.25f);
    if (Wii_ZapperIsEnabled())
        fxAds = fyAds = 1.0f;
    const float fxHip = FindFloat("wii_viewmodelTrackFactorX", 0.9f);
    const float fyHip = FindFloat("wii_viewmodelTrackFactorY", 0.3f);
    // With the default factors, a half raised weapon has fx = 0.9 + 0.5 * (0.35 - 0.9) = 0.625.
    float fx = fxHip + frac * (fxAds - fxHip);
    float fy = fyHip + frac * (fyAds - fyHip);
    if (frac > 0.0f && trackLerp > 0.0f && FindBool("wii_ads_full_tracking", false))
    {
        // The counter of 1 to 4 becomes 0.25 to 1. From fx = 0.35 the first step gives 0.35 + 0.6
        // * 0.25 = 0.5 and the fourth gives 0.95.
        const float t = 0.25f * trackLerp;
        fx += (FULL_TRACK_FACTOR - fx) * t;
        fy += (FULL_TRACK_FACTOR - fy) * t;
    }
    // The fixed track offsets fade out as the weapon is raised and are gone at a fraction of 1.
    angles[0] +=
        fy * (cl->wiimoteAimPitch * blend) - FindFloat("wii_viewmodelTrackOffsetY", 0.0f) * (1.0f - frac);
    angles[1] +=
        fx * (cl->wiimoteAimYaw * blend) + FindFloat("wii_viewmodelTrackOffsetX", 0.0f) * (1.0f - frac);
    if (scopedAim)
        angles[0] = angles[1] = 0.0f;
    // Repeats the last pose, so the weapon freezes while the controls are suspended or the game is
    // paused. It comes after the scope's zeroing and overrides it.
    if (ShouldSuspendWiiControls(cgameGlob->localClientNum) || Paused())
    {
        angles[0] = prevPitch;
        angles[1] = prevYaw;
    }
    // While aiming, the shots follow the weapon: its angles, with recoil and sway included, become
    // the aim. Pitch is stored negated, and WiiAimCorrection turns it back under the same
    // condition.
    if (frac > 0.0f)
    {
        cl->wiimoteAimPitch = -angles[0];
        cl->wiimoteAimYaw = angles[1];
    }
    // Done after the aim was stored, so it straightens the drawn weapon without changing the aim
    // angles saved in cl.
    if (AimHeldStraight(ps, weapDef))
        angles[0] = angles[1] = 0.0f;
    prevPitch = angles[0];
    prevYaw = angles[1];
    return blend;
}

void WiiAimCorrection(const cg_s* cgameGlob, float wiimoteAimPitch, float wiimoteAimYaw,
                      float& correctedAimPitch, float& correctedAimYaw)
{
    const float pitch =
        cgameGlob->predictedPlayerState.fWeaponPosFrac > 0.0f ? -wiimoteAimPitch : wiimoteAimPitch;
    const float aimAngles[3] = {pitch, wiimoteAimYaw, 0.0f};
    float v[4];
    float a[4];
    // Adding the angles to the view's would go wrong once the view is pitched, so the two
    // rotations are combined as quaternions, with w in the last element.
    AxisToQuat(cgameGlob->refdef.viewaxis, v);
    AnglesToQuat(aimAngles, a);
    Vec4Normalize(v);
    Vec4Normalize(a);
    // The aim rotation applied in the view's own frame.
    float q[4] = {
        v[3] * a[0] + v[0] * a[3] + v[1] * a[2] - v[2] * a[1],
        v[3] * a[1] - v[0] * a[2] + v[1] * a[3] + v[2] * a[0],
        v[3] * a[2] + v[0] * a[1] - v[1] * a[0] + v[2] * a[3],
        v[3] * a[3] - v[0] * a[0] - v[1] * a[1] - v[2] * a[2],
    };
    Vec4Normalize(q);
    float axis[3][3];
    UnitQuatToAxis(q, axis);
    float angles[3];
    AxisToAngles(axis, angles);
    correctedAimPitch = AngleNormalize360(angles[0]);
    correctedAimYaw = AngleNormalize360(angles[1]);
}

void CalculateWeaponPosition_SaveOffsetAngles(cg_s* cgameGlob, float wiimoteAimPitch, float wiimoteAimYaw)
{
    WiiAimCorrection(cgameGlob, wiimoteAimPitch, wiimoteAimYaw, cgameGlob->gunPitch, cgameGlob->gunYaw);
}

void CalculateWeaponPosition_SaveOffsetAngles_Buddy(cg_s* cgameGlob, float wiimoteAimPitch,
                                                    float wiimoteAimYaw)
{
    // With the correction's own negation, the buddy's pitch always enters the rotation as -pitch.
    const float q =
        cgameGlob->predictedPlayerState.fWeaponPosFrac > 0.0f ? -wiimoteAimPitch : wiimoteAimPitch;
    // With a pitch of 5 while aiming, q is -5, 5 is passed on and the correction makes it -5. At
    // the hip q is 5, and -5 is passed on and kept.
    WiiAimCorrection(cgameGlob, -q, wiimoteAimYaw, cgameGlob->gunPitch_buddy, cgameGlob->gunYaw_buddy);
}

void CalculateWeaponAxis(cg_s* cgameGlob, clientActive_t* cl, float (*axis)[3])
{
    playerState_s* ps = &cgameGlob->predictedPlayerState;
    const unsigned int weapon = static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(ps));
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    const float frac = ps->fWeaponPosFrac;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    if (ps->leanf != 0.0f)
        angles[2] -= 2.0f * GetLeanFraction(ps->leanf);
    CalculateWeaponPosition_BaseAngles(cgameGlob, angles);
    CalculateWeaponPosition_IdleAngles(cgameGlob, angles);
    CalculateWeaponPosition_BobAngles(cgameGlob, angles);
    // The view kick is taken off here just for weapons that cannot aim down sights, or when there
    // is no definition.
    if (!def || !BG_IsAimDownSightWeapon(weapon))
    {
        for (int i = 0; i < 3; ++i)
            angles[i] -= cgameGlob->kickAngles[i];
    }
    if (cgameGlob->damageTime)
    {
        float factor = 0.5f + 0.5f * frac;
        const float deflectTime = FLINCH_DEFLECT_MS * factor;
        const float returnTime = FLINCH_RETURN_MS * factor;
        // A fully aimed scope keeps a quarter of the flinch. The two times were taken from factor
        // beforehand, so its duration is unchanged.
        if (frac != 0.0f && Scoped(def))
            factor *= 1.0f - 0.75f * frac;
        // Subtracted in 64 bits so that the difference cannot overflow an int.
        const float d = static_cast<float>(static_cast<int64_t>(cgameGlob->time) - cgameGlob->damageTime);
        bool flinch = true;
        float r = 0.0f;
        if (d < deflectTime)
            r = GetLeanFraction(d / deflectTime) * factor;
        else
        {
            // At the hip, 150 ms after the hit, q = (150 - 50) / 200 = 0.5, halfway through the
            // return; from 250 ms on the flinch is over.
            const float q = (d - deflectTime) / returnTime;
            if (q < 1.0f)
                r = (1.0f - GetLeanFraction(q)) * factor;
            else
                flinch = false;
        }
        if (flinch)
        {
            angles[0] += 0.5f * r * cgameGlob->v_dmg_pitch;
            angles[1] -= r * cgameGlob->v_dmg_roll;
            angles[2] += 0.5f * r * cgameGlob->v_dmg_roll;
        }
    }
    CalculateWeaponPosition_GunRecoil(cgameGlob, angles);
    CalculateWeaponPosition_SwayAngles(cgameGlob, angles);
    // Comes last among the angle steps because it can replace pitch and yaw altogether; anything
    // added later would escape the scope, pause and melee handling.
    const float blend = CalculateWiimoteAim(angles, cgameGlob, cl, ps, def);
    float local[3][3];
    AnglesToAxis(angles, local);
    MatrixMultiply(local, cgameGlob->viewModelAxis, axis);
    // Must follow CalculateWiimoteAim, which may have rewritten the aim in cl during this pass.
    CalculateWeaponPosition_SaveOffsetAngles(cgameGlob, cl->wiimoteAimPitch, cl->wiimoteAimYaw);
    // With a blend of 0 the buddy's gun fires straight along the view; the player's own aim above
    // is not scaled.
    CalculateWeaponPosition_SaveOffsetAngles_Buddy(cgameGlob, cl->wiimoteAimPitch_buddy * blend,
                                                   cl->wiimoteAimYaw_buddy * blend);
}
