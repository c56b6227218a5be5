// Firing: shot limits and bursts, the trigger, the shot itself, spread and recoil.
#include "bgame/bg_weapons_local.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "bgame/bg_vec.h"
#include "collision/collision.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/surface_types.h"

#include <algorithm>
#include <cmath>

namespace
{
// A range test, valid as long as the burst enumerators are consecutive.
bool IsBurstFireType(int fireType)
{
    return fireType >= WEAPON_FIRETYPE_BURSTFIRE2 && fireType <= WEAPON_FIRETYPE_BURSTFIRE4;
}

bool IsThrown(const WeaponDef* def)
{
    return def->weapType == WEAPTYPE_GRENADE || def->weapType == WEAPTYPE_MINE;
}

// One bit per weapon: weapon 37 is word 1 (37 >> 5), bit 5 (37 & 31). Indexes beyond the limit are
// ignored, which keeps the write inside the array.
void SetRechamberBit(playerState_s* ps, unsigned int weapon, bool on)
{
    if (weapon >= MAX_PLAYER_WEAPONS)
        return;
    if (on)
        ps->weaponrechamber[weapon >> 5] |= 1u << (weapon & 31);
    else
        ps->weaponrechamber[weapon >> 5] &= ~(1u << (weapon & 31));
}

// Mines are planted only in soft ground.
bool MineHasSoftGround(const playerState_s* ps)
{
    // Starts 10 units above the origin so that the trace does not begin at foot level, and reaches
    // 50 below it.
    float start[3] = {ps->origin[0], ps->origin[1], ps->origin[2] + 10.0f};
    float end[3] = {ps->origin[0], ps->origin[1], ps->origin[2] - 50.0f};
    float endpos[3];
    int flags = CM_TracePointDown(start, end, 0x831, 0x1F00000, endpos, nullptr);
    // The mask keeps five bits, so the type ranges from 0 to 31. Flags with none of them set give
    // 0, which falls to the default and refuses the mine.
    switch ((flags & 0x1F00000) >> SURF_TYPE_SHIFT)
    {
    case 6:  // dirt
    case 8:  // foliage
    case 10: // grass
    case 14: // mud
    case 18: // sand
    case 19: // snow
        return true;
    default:
        return false;
    }
}

// Has to run after the round is drawn: an empty clip here means this shot was the last one.
void PM_Weapon_SetFPSFireAnim(playerState_s* ps)
{
    bool empty = PM_WeaponClipEmpty(ps);
    if (ps->fWeaponPosFrac > 0.75f)
        PM_StartWeaponAnim(ps, empty ? WEAPANIM_ADS_LASTSHOT : WEAPANIM_ADS_FIRE);
    else
        PM_StartWeaponAnim(ps, empty ? WEAPANIM_LASTSHOT : WEAPANIM_FIRE);
}

void PM_Weapon_AddFiringAimSpreadScale(playerState_s* ps)
{
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    if (ps->fWeaponPosFrac != 1.0f)
        ps->aimSpreadScale += 255.0f * def->fHipSpreadFireAdd;
    if (ps->aimSpreadScale > 255.0f)
        ps->aimSpreadScale = 255.0f;
}

// PM_Weapon_FireWeapon draws a literal 1, so a different requirement here needs the same change
// there.
int PM_Weapon_GetAmmoRequired(unsigned int weapon)
{
    return 1;
}

// Returns true when a shot can be paid for; a negative count passes as needing no ammunition.
// Otherwise it acts before returning false: it starts a reload from the reserve, or returns to
// idle.
bool PM_Weapon_CheckFiringAmmo(playerState_s* ps)
{
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    int available = PM_WeaponAmmoAvailable(ps);
    if (available < 0 || available >= PM_Weapon_GetAmmoRequired(ps->weapon))
        return true;
    bool reserve = ps->ammo[def->iAmmoIndex] >= 1;
    if (def->bNoADSAutoReload && ps->fWeaponPosFrac == 1.0f)
        reserve = false;
    else if (!IsThrown(def) && !reserve)
        PM_AddEvent(ps, EV_NOAMMO);
    if (reserve)
        PM_BeginWeaponReload(ps);
    else
    {
        SetRechamberBit(ps, ps->weapon, false);
        PM_ContinueWeaponAnim(ps, WEAPANIM_IDLE);
        // Half a second between dry attempts, so a held trigger does not repeat them every frame.
        if (!IsThrown(def))
            ps->weaponTime += 500;
    }
    return false;
}

// Runs at the press and again, with delayedAction set, when the delay is over. The caller shoots
// only if weaponDelay is zero on return.
void PM_Weapon_StartFiring(playerState_s* ps, bool delayedAction)
{
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    if (IsThrown(def))
    {
        if (!delayedAction)
        {
            if (!PM_WeaponClipEmpty(ps))
            {
                // The fuse value is taken at the pull back, so time spent holding can count
                // against it.
                ps->grenadeTimeLeft = def->fuseTime;
                PM_StartWeaponAnim(ps, WEAPANIM_HOLD_FIRE);
                BG_AddPredictableEventToPlayerstate(EV_PULLBACK_WEAPON, ps->weapon, ps);
            }
            ps->weaponDelay = def->iHoldFireTime;
            ps->weaponTime = 0;
        }
    }
    else
    {
        // The delayed call takes the shot: its delay has run out and is not armed again.
        ps->weaponDelay = delayedAction ? 0 : def->iFireDelay;
        ps->weaponTime = def->iFireTime;
        // Overrides the delay set above, on the delayed call too. With a rate of 0.004 and the
        // sights at 0.75, the wait is 0.25 * 250, cut to 62 ms.
        if (def->adsFireOnly)
        {
            float rate = def->fOOPosAnimLength[0];
            ps->weaponDelay = rate > 0.0f ? (int)((1.0f - ps->fWeaponPosFrac) * (1.0f / rate)) : 0;
        }
        if (def->bBoltAction)
            SetRechamberBit(ps, ps->weapon, true);
        // Must stay ahead of the switch to WEAPON_FIRING: the old state is what marks the first
        // shot of a run, and later shots must not reopen the reduced-kick window.
        if (ps->weaponstate != WEAPON_FIRING)
        {
            int bullets = ps->fWeaponPosFrac >= 1.0f ? def->adsGunKickReducedKickBullets
                                                     : def->hipGunKickReducedKickBullets;
            ps->weaponRestrictKickTime = def->iFireDelay + def->iFireTime * bullets;
        }
    }
    ps->weaponstate = WEAPON_FIRING;
    PM_SetProneMovementOverride(ps);
    // A shot is counted once, on the call that takes it: a delayed shot is not counted at the press and
    // again when its delay runs out.
    if (def->fireType != WEAPON_FIRETYPE_FULLAUTO && !ps->weaponDelay)
    {
        // The first shot of a burst forgets earlier presses, so the flag reports those made during
        // this burst.
        if (!ps->weaponShotCount)
            ps->weapFlags &= ~PWF_TRIGGER_PULLED_DURING_BURST;
        // Stops at 4, the highest limit ShotLimitReached asks about.
        if (ps->weaponShotCount < 4)
            ++ps->weaponShotCount;
    }
}
} // namespace

bool ShotLimitReached(const playerState_s* ps, const WeaponDef* def)
{
    switch (def->fireType)
    {
    case WEAPON_FIRETYPE_SINGLESHOT:
        return ps->weaponShotCount >= 1;
    case WEAPON_FIRETYPE_BURSTFIRE2:
        return ps->weaponShotCount >= 2;
    case WEAPON_FIRETYPE_BURSTFIRE3:
        return ps->weaponShotCount >= 3;
    case WEAPON_FIRETYPE_BURSTFIRE4:
        return ps->weaponShotCount >= 4;
    default:
        return false;
    }
}

// True between the first and last shot of a burst: for a three-round burst at counts 1 and 2, not
// at 0 or 3. Single shot reaches its limit at 1, so it is never pending.
bool BurstFirePending(const playerState_s* ps)
{
    if (!ps->weapon)
        return false;
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    return def->fireType != WEAPON_FIRETYPE_FULLAUTO && ps->weaponShotCount && !ShotLimitReached(ps, def);
}

bool WeaponUsesBurstCooldown(unsigned int weapon)
{
    return weapon && IsBurstFireType(BG_WeaponDefOrEmpty(weapon)->fireType);
}

void UpdatePendingTriggerPull(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!IsBurstFireType(BG_WeaponDefOrEmpty(ps->weapon)->fireType))
        return;
    // Compares with the previous command, so a button that is merely held does not count as a new
    // press.
    if ((pm->cmd.buttons & BUTTON_ATTACK) && !(pm->oldcmd.buttons & BUTTON_ATTACK))
        ps->weapFlags |= PWF_TRIGGER_PULLED_DURING_BURST;
    if (BG_IsBuddyActive() && (pm->cmd.buttons & BUTTON_BUDDY_ATTACK) &&
        !(pm->oldcmd.buttons & BUTTON_BUDDY_ATTACK))
        ps->weapFlags_buddy |= PWF_TRIGGER_PULLED_DURING_BURST;
}

unsigned int PM_GetWeaponFireButton(unsigned int weapon)
{
    const WeaponDef* def = BG_WeaponDefOrEmpty(weapon);
    return IsThrown(def) && def->hasDetonator ? BUTTON_DETONATE : BUTTON_ATTACK;
}

// More than a query: a false result also puts the weapon into WEAPON_READY, and into the idle
// animation if it was firing.
bool PM_Weapon_ShouldBeFiring(pmove_t* pm, bool delayedAction)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    bool held = (pm->cmd.buttons & PM_GetWeaponFireButton(ps->weapon)) != 0;
    if (def->freezeMovementWhenFiring && ps->groundEntityNum == ENTITYNUM_NONE)
        held = false;
    if (held || delayedAction || BurstFirePending(ps))
        return true;
    if (ps->weaponstate == WEAPON_FIRING)
        PM_ContinueWeaponAnim(ps, WEAPANIM_IDLE);
    ps->weaponstate = WEAPON_READY;
    return false;
}

bool PM_Weapon_CheckFriendlyFire(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (!(ps->weapFlags & PWF_FRIENDLY_FIRE))
        return false;
    ps->grenadeTimeLeft = 0;
    return true;
}

// Checks that can refuse come before PM_Weapon_StartFiring, so a refusal there leaves no firing
// state; the lock-on checks come after it, so a refused lock still costs the fire time.
void PM_Weapon_FireWeapon(playerState_s* ps, bool delayedAction)
{
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    if (ps->waterlevel == 3)
        return;
    if (def->weapType == WEAPTYPE_MINE && !MineHasSoftGround(ps))
        return;
    if (def->overheatWeapon && !PM_Weapon_CheckOverheating(ps))
        return;
    if (!def->unlimitedAmmo && !PM_Weapon_CheckFiringAmmo(ps))
        return;
    PM_Weapon_StartFiring(ps, delayedAction);
    if (ps->weaponDelay)
        return;
    if (def->requireLockonToFire)
    {
        if (!(ps->weapLockFlags & 0x2))
        {
            PM_AddEvent(ps, EV_LOCKON_REQUIRED_HINT);
            return;
        }
        if (ps->weapLockFlags & 0x10)
        {
            PM_AddEvent(ps, EV_TARGET_TOO_CLOSE_HINT);
            return;
        }
        if (ps->weapLockFlags & 0x20)
        {
            PM_AddEvent(ps, EV_TARGET_NOT_ENOUGH_CLEARANCE);
            return;
        }
    }
    if (PM_WeaponAmmoAvailable(ps) != -1)
        PM_WeaponUseAmmo(ps, ps->weapon, 1);
    // The press left weaponTime at zero, so the wait before the next throw is set now.
    if (IsThrown(def))
        ps->weaponTime = def->iFireTime;
    PM_Weapon_SetFPSFireAnim(ps);
    PM_AddEvent(ps, PM_WeaponClipEmpty(ps) ? EV_FIRE_WEAPON_LASTSHOT : EV_FIRE_WEAPON);
    PM_HoldBreathFire(ps);
    PM_Weapon_AddFiringAimSpreadScale(ps);
    // Kept last because it may change the weapon, while the steps above look up ps->weapon.
    BG_SwitchWeaponsIfEmpty(ps);
}

void PM_AdjustAimSpreadScale(pmove_t* pm, pml_t* pml)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = BG_WeaponDefOrEmpty(ps->weapon);
    float dt = pml->frametime;
    float decay = def->fHipSpreadDecayRate;
    float ratio = 1.0f;
    bool inAir = ps->groundEntityNum == ENTITYNUM_NONE && ps->pm_type != PM_NORMAL_LINKED;
    // Subtracting the whole range and clamping below leaves zero spread.
    if (decay == 0.0f)
    {
        ps->aimSpreadScale -= 255.0f;
        ps->aimSpreadScale_buddy -= 255.0f;
    }
    else
    {
        float lo = def->fHipSpreadStandMin;
        float hi = def->hipSpreadStandMax;
        if (inAir)
            decay *= 0.5f;
        else if (ps->eFlags & EF_PRONE)
        {
            decay *= def->fHipSpreadProneDecay;
            lo = def->fHipSpreadProneMin;
            hi = def->hipSpreadProneMax;
        }
        else if (ps->eFlags & EF_CROUCHING)
        {
            decay *= def->fHipSpreadDuckedDecay;
            lo = def->fHipSpreadDuckedMin;
            hi = def->hipSpreadDuckedMax;
        }
        // Relates the override maximum to the stance's own: minimum 2, maximum 10 and override 18
        // give 16 / 8 = 2.
        ratio = ((float)ps->spreadOverride - lo) / (hi - lo);
        float amount;
        float growth = 0.0f;
        // Dividing by the ratio makes the spread shrink at its usual absolute speed although the
        // overridden range is wider or narrower.
        if (ps->spreadOverrideState == 1)
            amount = decay * dt / ratio;
        else
        {
            amount = decay * dt;
            if (ps->fWeaponPosFrac != 1.0f)
            {
                float speed = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
                if (def->fHipSpreadMoveAdd != 0.0f && (pm->cmd.forwardmove || pm->cmd.rightmove) &&
                    speed > bg_aimSpreadMoveSpeedThreshold->current.value && ps->speed)
                    growth += def->fHipSpreadMoveAdd * speed / (float)ps->speed;
                if (inAir)
                    growth += 1.28f + 1.28f;
                growth *= dt;
            }
        }
        // Growth replaces decay for this update, and aimSpreadScale_buddy then stays as it is.
        if (growth > 0.0f)
            ps->aimSpreadScale += 255.0f * growth;
        else
        {
            ps->aimSpreadScale -= 255.0f * amount;
            ps->aimSpreadScale_buddy -= 255.0f * amount;
        }
    }
    // Ends the override once the spread fits the normal range, rescaling so it does not jump: with
    // ratio 2, scale 120 over a range of 16 becomes 240 over a range of 8.
    if (ps->spreadOverrideState == 1 && ps->aimSpreadScale * ratio < 255.0f)
    {
        ps->spreadOverrideState = 0;
        ps->aimSpreadScale *= ratio;
        ps->aimSpreadScale_buddy *= ratio;
    }
    ps->aimSpreadScale = std::clamp(ps->aimSpreadScale, 0.0f, 255.0f);
    ps->aimSpreadScale_buddy = std::clamp(ps->aimSpreadScale_buddy, 0.0f, 255.0f);
}

void BG_GetSpreadForWeapon(const playerState_s* ps, const WeaponDef* def, float* minSpread, float* maxSpread)
{
    if (ps->spreadOverrideState == 2)
    {
        *minSpread = *maxSpread = (float)ps->spreadOverride;
        return;
    }
    // Both branches meet at height 40 with the ducked values. Height 50 gives f = 0.5, so ducked 4
    // and standing 6 yield 5.
    float h = ps->viewHeightCurrent;
    if (h > 40.0f)
    {
        float f = (h - 40.0f) / 20.0f;
        *minSpread = def->fHipSpreadDuckedMin + f * (def->fHipSpreadStandMin - def->fHipSpreadDuckedMin);
        *maxSpread = def->hipSpreadDuckedMax + f * (def->hipSpreadStandMax - def->hipSpreadDuckedMax);
    }
    else
    {
        float f = (h - 11.0f) / 29.0f;
        *minSpread = def->fHipSpreadProneMin + f * (def->fHipSpreadDuckedMin - def->fHipSpreadProneMin);
        *maxSpread = def->hipSpreadProneMax + f * (def->hipSpreadDuckedMax - def->hipSpreadProneMax);
    }
    // Replaces just the maximum, matching the ratio used in PM_AdjustAimSpreadScale.
    if (ps->spreadOverrideState == 1)
        *maxSpread = (float)ps->spreadOverride;
}

void BG_WeaponFireRecoil(const playerState_s* ps, float* vGunSpeed, float* kickAVel)
{
    const WeaponDef* def = BG_WeaponDefOrEmpty((unsigned int)BG_GetViewmodelWeaponIndex(ps));
    float frac = ps->fWeaponPosFrac;
    float scale = 1.0f;
    // Inside the window a percentage of 40 scales the four kicks by 0.4.
    if (ps->weaponRestrictKickTime > 0)
        scale =
            0.01f * (frac == 1.0f ? def->adsGunKickReducedKickPercent : def->hipGunKickReducedKickPercent);
    bool ads = frac == 1.0f;
    float pitchMin = ads ? def->fAdsViewKickPitchMin : def->fHipViewKickPitchMin;
    float pitchMax = ads ? def->fAdsViewKickPitchMax : def->fHipViewKickPitchMax;
    float yawMin = ads ? def->fAdsViewKickYawMin : def->fHipViewKickYawMin;
    float yawMax = ads ? def->fAdsViewKickYawMax : def->fHipViewKickYawMax;
    // The draw order (view pitch, view yaw, gun pitch, gun yaw) fixes the random sequence.
    float pitch = (pitchMin + Q_random() * (pitchMax - pitchMin)) * scale;
    float yaw = (yawMin + Q_random() * (yawMax - yawMin)) * scale;
    // Gas weapons starting from zero pitch kick get a tiny nonzero value instead of the drawn one;
    // the draw is still made, so the random sequence does not shift.
    if (def->weapType == WEAPTYPE_GAS && kickAVel[0] == 0.0f)
        kickAVel[0] = -0.001f;
    else
        kickAVel[0] = -pitch;
    kickAVel[1] = yaw;
    kickAVel[2] = -0.5f * yaw;
    // Halfway up, at 0.5, the gun already uses aimed limits while the view still uses hip limits.
    bool gunAds = frac > 0.0f;
    float gunPitchMin = gunAds ? def->fAdsGunKickPitchMin : def->fHipGunKickPitchMin;
    float gunPitchMax = gunAds ? def->fAdsGunKickPitchMax : def->fHipGunKickPitchMax;
    float gunYawMin = gunAds ? def->fAdsGunKickYawMin : def->fHipGunKickYawMin;
    float gunYawMax = gunAds ? def->fAdsGunKickYawMax : def->fHipGunKickYawMax;
    float gunPitch = (gunPitchMin + Q_random() * (gunPitchMax - gunPitchMin)) * scale;
    float gunYaw = (gunYawMin + Q_random() * (gunYawMax - gunYawMin)) * scale;
    // Added to the caller's gun speed, so shots build up, whereas kickAVel is overwritten.
    vGunSpeed[0] += gunPitch;
    vGunSpeed[1] += gunYaw;
}
