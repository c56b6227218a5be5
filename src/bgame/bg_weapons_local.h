// The steps of the host weapon machine, grouped by the files that hold them, and the view-model
// animation numbers it starts (weapAnim's low bits; bit 0x200 toggles on every start).
#pragma once

#include "bgame/bg_local.h"
#include "bgame/bg_weapons.h"

// Whether a weapon state lies in [lo, hi].
inline bool BG_WeaponStateInRange(int state, int lo, int hi)
{
    return state >= lo && state <= hi;
}

enum weapAnimNumber_t
{
    WEAPANIM_IDLE = 0,
    WEAPANIM_FORCED_IDLE = 1,
    WEAPANIM_FIRE = 2,
    WEAPANIM_LASTSHOT = 3,
    WEAPANIM_RECHAMBER = 4,
    WEAPANIM_ADS_FIRE = 5,
    WEAPANIM_ADS_LASTSHOT = 6,
    WEAPANIM_ADS_RECHAMBER = 7,
    WEAPANIM_MELEE = 8,
    WEAPANIM_MELEE_CHARGE = 9,
    WEAPANIM_DROP = 10,
    WEAPANIM_RAISE = 11,
    WEAPANIM_FIRST_RAISE = 12,
    WEAPANIM_RELOAD = 13,
    WEAPANIM_RELOAD_EMPTY = 14,
    WEAPANIM_RELOAD_START = 15,
    WEAPANIM_RELOAD_END = 16,
    WEAPANIM_ALT_DROP = 17,
    WEAPANIM_ALT_RAISE = 18,
    WEAPANIM_QUICK_DROP = 19,
    WEAPANIM_QUICK_RAISE = 20,
    WEAPANIM_EMPTY_DROP = 21,
    WEAPANIM_EMPTY_RAISE = 22,
    WEAPANIM_SPRINT_IN = 23,
    WEAPANIM_SPRINT_LOOP = 24,
    WEAPANIM_SPRINT_OUT = 25,
    WEAPANIM_HOLD_FIRE = 26,
    WEAPANIM_DETONATE = 27,
    WEAPANIM_NIGHTVISION_WEAR = 28,
    WEAPANIM_NIGHTVISION_REMOVE = 29,
    WEAPANIM_DEPLOY = 30,
    WEAPANIM_BREAKDOWN = 31,
};

// ---- the machine (bg_weapons_machine.cpp) ---------------------------------------------------------------

void PM_Weapon_Idle(playerState_s* ps);
void PM_StartWeaponAnim(playerState_s* ps, int anim);
void PM_ContinueWeaponAnim(playerState_s* ps, int anim);
bool PM_Weapon_WeaponTimeAdjust(pmove_t* pm, pml_t* pml);
void PM_BeginWeaponChange(playerState_s* ps, unsigned int newweapon, bool quick);
void PM_Weapon_CheckForChangeWeapon(pmove_t* pm);
bool BG_IsBuddyActive();

// ---- firing (bg_weapons_fire.cpp) ----------------------------------------------------------------------

// Burst rules (bg_weapons_fire.cpp).
bool ShotLimitReached(const playerState_s* ps, const WeaponDef* def);
bool BurstFirePending(const playerState_s* ps);
bool WeaponUsesBurstCooldown(unsigned int weapon);
void UpdatePendingTriggerPull(pmove_t* pm);
bool PM_Weapon_ShouldBeFiring(pmove_t* pm, bool delayedAction);
bool PM_Weapon_CheckFriendlyFire(pmove_t* pm);
void PM_Weapon_FireWeapon(playerState_s* ps, bool delayedAction);
unsigned int PM_GetWeaponFireButton(unsigned int weapon);

// ---- aiming (bg_weapons_ads.cpp) -----------------------------------------------------------------------

void PM_UpdateHoldBreath(pmove_t* pm, pml_t* pml);
void PM_HoldBreathFire(playerState_s* ps);

// ---- melee, offhand and detonation (bg_weapons_melee.cpp) ----------------------------------------------

bool PM_UpdateGrenadeThrow(playerState_s* ps, pml_t* pml);
bool PM_Weapon_CheckGrenadeHold(pmove_t* pm, bool delayedAction);
void PM_Weapon_CheckForOffHand(pmove_t* pm);
void PM_Weapon_CheckForMelee(pmove_t* pm, bool delayedAction);
void PM_Weapon_CheckForDetonation(pmove_t* pm);
void PM_Weapon_CheckForGrenadeThrowCancel(pmove_t* pm);
void PM_Weapon_MeleeCharge(pmove_t* pm);
void PM_Weapon_MeleeFire(pmove_t* pm);
void PM_Weapon_MeleeEnd(playerState_s* ps);
void PM_Weapon_OffHandPrepare(pmove_t* pm);
void PM_Weapon_OffHandHold(pmove_t* pm);
void PM_Weapon_OffHand(pmove_t* pm);
void PM_Weapon_OffHandStart(pmove_t* pm);
void PM_Weapon_OffHandEnd(playerState_s* ps);
void PM_Detonate(playerState_s* ps, bool delayedAction);
bool BG_ThrowingBackGrenade(const playerState_s* ps);

// ---- reload and rechamber (bg_weapons_reload.cpp) ------------------------------------------------------

void PM_Weapon_CheckForReload(pmove_t* pm);
void PM_BeginWeaponReload(playerState_s* ps);
bool PM_Weapon_CheckForRechamber(playerState_s* ps, bool delayedAction);
void PM_Weapon_FinishReload(pmove_t* pm, bool delayedAction);
void PM_Weapon_FinishReloadStart(pmove_t* pm, bool delayedAction);
void PM_Weapon_FinishRechamber(playerState_s* ps);
bool PM_Weapon_AllowReload(const playerState_s* ps);

// ---- the buddy (bg_weapons_buddy.cpp) ------------------------------------------------------------------

void PM_Weapon_Buddy(pmove_t* pm, pml_t* pml);
void PM_Weapon_Idle_Buddy(playerState_s* ps);
// Forgets the buddy weapon each side's last reload step saw; called when the weapon definitions are freed,
// after which that weapon number names nothing (the next level's first reload must not look changed).
void PM_Weapon_ForgetReloadWeapon_Buddy();
