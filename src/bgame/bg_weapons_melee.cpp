// Melee strikes and bayonet charges, offhand throws (with throwing back an enemy grenade), grenades held
// as the main weapon, a grenade going off in the hand, and remote detonators.
#include "bgame/bg_weapons_local.h"

#include "bgame/bg_vec.h"
#include "core/com_print.h"

namespace
{
// The lookups in this file go through here, so the code below reads fields of the result without
// testing it for null.
const WeaponDef* Def(unsigned int weapon)
{
    return BG_WeaponDefOrEmpty(weapon);
}

// Grenades and mines count alike here; the offhand, cook-off and detonator code below refuses
// every other weapon type.
bool IsThrown(const WeaponDef* def)
{
    return def->weapType == WEAPTYPE_GRENADE || def->weapType == WEAPTYPE_MINE;
}

// The owner field doubles as the flag: any value but ENTITYNUM_NONE means the grenade in hand was
// picked up, so it costs no ammunition and keeps the fuse it already has.
bool ThrowingBack(const playerState_s* ps)
{
    return ps->throwBackGrenadeOwner != ENTITYNUM_NONE;
}

// A weapon with unlimited ammunition, or with clip index 0 or less, is never reported empty. The
// result picks between the empty and the normal drop and raise animations.
bool ClipEmptyOf(const playerState_s* ps, unsigned int weapon)
{
    const WeaponDef* def = Def(weapon);
    return !def->unlimitedAmmo && def->iClipIndex > 0 && ps->ammoclip[def->iClipIndex] == 0;
}

// Held weapons are a bit set of 32 per word: weapon 37 is bit 5 of word 1. The range test must
// stay ahead of the array read, because the number comes from the player's command.
bool HoldsWeapon(const playerState_s* ps, unsigned int weapon)
{
    return weapon && weapon < MAX_PLAYER_WEAPONS && (ps->weapons[weapon >> 5] & (1u << (weapon & 31)));
}

// Starts a standing or a charging strike. Near targets go straight to WEAPON_MELEE_INIT with the
// swing animation and swipe event. A long bayonet charge stops in WEAPON_MELEE_CHARGE first, and
// PM_Weapon_MeleeCharge starts the swing later.
void PM_Weapon_MeleeInit(playerState_s* ps)
{
    const WeaponDef* def = Def(ps->weapon);
    bool charge = (ps->pm_flags & PMF_MELEE_CHARGE) != 0;
    if (charge)
    {
        int time = 0;
        float velocity[3] = {};
        PM_CalcMeleeChargeTime(ps, &time, velocity);
        // The swing is to begin 180 before the charge ends, so a time of 500 gives a run-up of
        // 320. Requiring more than 200 keeps both timers at 21 or above.
        if (time > 200 && def->bHasBayonet)
        {
            ps->weaponstate = WEAPON_MELEE_CHARGE;
            ps->weaponTime = time - 180;
            ps->weaponDelay = time - 180;
            return;
        }
        ps->weaponTime = def->meleeChargeTime;
        ps->weaponDelay = def->meleeChargeDelay;
        PM_StartWeaponAnim(ps, WEAPANIM_MELEE_CHARGE);
    }
    else
    {
        ps->weaponTime = def->iMeleeTime;
        ps->weaponDelay = def->iMeleeDelay;
        PM_StartWeaponAnim(ps, WEAPANIM_MELEE);
    }
    scriptAnimEventTypes_t event = ANIM_ET_MELEEATTACK;
    if (def->knifeModel)
        event = charge ? ANIM_ET_KNIFE_MELEE_CHARGE : ANIM_ET_KNIFE_MELEE;
    BG_AnimScriptEvent(ps, event, 0, 1);
    ps->weaponstate = WEAPON_MELEE_INIT;
    PM_AddEvent(ps, EV_MELEE_SWIPE);
    PM_SetProneMovementOverride(ps);
}

// The empty event is sent in any case; the hint is added only when the equipped lookup finds a
// weapon of this class. Every class but frag shares the special grenade hint.
void PM_SendEmtpyOffhandEvent(playerState_s* ps, int offhandClass)
{
    PM_AddEvent(ps, EV_EMPTY_OFFHAND);
    if (BG_GetFirstEquippedOffhand(ps, offhandClass))
        PM_AddEvent(ps, offhandClass == OFFHAND_CLASS_FRAG_GRENADE ? EV_NO_FRAG_GRENADE_HINT
                                                                   : EV_NO_SPECIAL_GRENADE_HINT);
}

// First step of a throw when the main weapon has to be lowered. It clears the offhand flag, since
// the main weapon is still in hand, and forgets any thrown-back grenade, so the coming throw uses
// the player's own.
void PM_Weapon_OffHandInit(playerState_s* ps)
{
    // At water level 3 nothing is changed, so the weapon stays in the state it was in.
    if (ps->waterlevel == 3)
        return;
    ps->weaponstate = WEAPON_OFFHAND_INIT;
    ps->weaponDelay = 0;
    ps->weapFlags &= ~PWF_USING_OFFHAND;
    ps->throwBackGrenadeOwner = ENTITYNUM_NONE;
    PM_ExitAimDownSight(ps);
    if (ps->weapon)
    {
        ps->weaponTime = Def(ps->weapon)->quickDropTime;
        PM_StartWeaponAnim(ps, ClipEmptyOf(ps, ps->weapon) ? WEAPANIM_EMPTY_DROP : WEAPANIM_QUICK_DROP);
    }
    else
        ps->weaponTime = 100;
}

// Brings the offhand grenade up. From here PWF_USING_OFFHAND is set, which makes
// PM_UpdateGrenadeThrow follow offHandIndex in place of the main weapon. Throwing back plays
// another animation and sends no prepare event.
void OffHandPrepare(playerState_s* ps)
{
    if (ps->waterlevel == 3)
        return;
    ps->weaponstate = WEAPON_OFFHAND_PREPARE;
    ps->weaponTime = Def((unsigned int)ps->offHandIndex)->iHoldFireTime;
    ps->weaponDelay = 0;
    ps->weapFlags |= PWF_USING_OFFHAND;
    if (ThrowingBack(ps))
        PM_StartWeaponAnim(ps, WEAPANIM_ALT_RAISE);
    else
    {
        BG_AddPredictableEventToPlayerstate(EV_PREP_OFFHAND, (unsigned int)ps->offHandIndex, ps);
        PM_StartWeaponAnim(ps, WEAPANIM_HOLD_FIRE);
    }
    PM_SetProneMovementOverride(ps);
}

// Shared by a finished throw and a cancelled one. Resetting the throw-back owner matters: left
// set, the next throw would skip its ammunition cost and its fresh fuse.
void OffHandEnd(playerState_s* ps)
{
    // Bare hands have nothing to raise, so there is no raise time, only the shortest nonzero
    // delay.
    if (!ps->weapon)
    {
        ps->weaponTime = 0;
        ps->weaponDelay = 1;
    }
    else
    {
        ps->weaponTime = Def(ps->weapon)->quickRaiseTime;
        ps->weaponDelay = 0;
        PM_StartWeaponAnim(ps, ClipEmptyOf(ps, ps->weapon) ? WEAPANIM_EMPTY_RAISE : WEAPANIM_QUICK_RAISE);
    }
    ps->throwBackGrenadeTimeLeft = 0;
    ps->throwBackGrenadeOwner = ENTITYNUM_NONE;
    ps->weaponstate = WEAPON_OFFHAND_END;
    ps->weapFlags &= ~PWF_USING_OFFHAND;
    ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
}

// Concerns only a grenade or mine held as the main weapon, and only the kind thrown on release of
// the fire button. Such a hold blocks an offhand throw and, through PM_Weapon_CheckGrenadeHold,
// puts off its own.
bool PM_Weapon_IsHoldingGrenade(const pmove_t* pm)
{
    const playerState_s* ps = pm->ps;
    if (!ps->weapon)
        return false;
    const WeaponDef* def = Def(ps->weapon);
    return IsThrown(def) && !def->holdButtonToThrow && (pm->cmd.buttons & PM_GetWeaponFireButton(ps->weapon));
}
} // namespace

bool BG_ThrowingBackGrenade(const playerState_s* ps)
{
    return ThrowingBack(ps);
}

void PM_Weapon_CheckForMelee(pmove_t* pm, bool delayedAction)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps->weapon);
    int state = ps->weaponstate;
    int buttons = pm->cmd.buttons;
    // Attack wins over melee: while the attack button is down no strike can start.
    if (ps->waterlevel == 3 || (ps->pm_flags & PMF_NO_MELEE) ||
        BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END) || (buttons & BUTTON_ATTACK))
        return;
    if ((buttons & BUTTON_MELEE) && PM_Weapon_CheckFriendlyFire(pm))
        return;
    if (!def->iMeleeDamage || delayedAction || (ps->otherFlags & POF_MELEE_BLOCKED))
        return;
    // A pending delayed action blocks the strike, except in the reload states, so a melee can
    // break into a reload.
    if (ps->weaponDelay && !BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_END))
        return;
    // Only a fresh press counts; keeping the button down does not repeat the strike.
    if (!(buttons & BUTTON_MELEE) || (pm->oldcmd.buttons & BUTTON_MELEE))
        return;
    // A weapon with a reticle overlay must be fully out of its aim, at fraction 0, before it can
    // strike.
    if (ps->fWeaponPosFrac > 0.0f && def->overlayReticle)
        return;
    if (!def->szXAnims[WEAP_ANIM_MELEE] || !def->szXAnims[WEAP_ANIM_MELEE][0])
        return;
    if (BG_WeaponStateInRange(state, WEAPON_RAISING, WEAPON_DROPPING_QUICK))
        return;
    // The charge must be started first, because PM_Weapon_MeleeInit reads the charge flag and
    // charge time to choose the kind of strike.
    PM_MeleeChargeStart(pm);
    PM_Weapon_MeleeInit(ps);
}

// Second half of a long bayonet charge, run after the WEAPON_MELEE_CHARGE wait. It sets the
// timers, animation and swipe event that PM_Weapon_MeleeInit held back, then joins the normal path
// at WEAPON_MELEE_INIT.
void PM_Weapon_MeleeCharge(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps->weapon);
    ps->weaponTime = def->meleeChargeTime;
    ps->weaponDelay = def->meleeChargeDelay;
    PM_StartWeaponAnim(ps, WEAPANIM_MELEE_CHARGE);
    ps->weaponstate = WEAPON_MELEE_INIT;
    PM_AddEvent(ps, EV_MELEE_SWIPE);
    PM_SetProneMovementOverride(ps);
}

// Leaves weaponTime alone, so the rest of the swing set up earlier goes on running after the hit
// event.
void PM_Weapon_MeleeFire(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    ps->weaponstate = WEAPON_MELEE_FIRE;
    PM_AddEvent(ps, EV_FIRE_MELEE);
    PM_SetProneMovementOverride(ps);
}

// The bayonet test comes first, so a weapon with both a bayonet and a knife model takes the fixed
// 300 recovery. With neither, the weapon idles at once. PM_Weapon_CheckForReload watches for
// WEAPON_MELEE_END and replaces it with an empty raise if the clip is empty.
void PM_Weapon_MeleeEnd(playerState_s* ps)
{
    const WeaponDef* def = Def(ps->weapon);
    if (def->bHasBayonet)
    {
        ps->weaponstate = WEAPON_MELEE_END;
        ps->weaponTime = 300;
        ps->weaponDelay = 0;
    }
    else if (def->knifeModel)
    {
        ps->weaponstate = WEAPON_MELEE_END;
        ps->weaponTime = def->quickRaiseTime;
        ps->weaponDelay = 0;
        if (ps->waterlevel != 3)
            PM_StartWeaponAnim(ps, WEAPANIM_QUICK_RAISE);
        PM_SetProneMovementOverride(ps);
    }
    else
        PM_Weapon_Idle(ps);
}

void PM_Weapon_CheckForOffHand(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (ps->waterlevel == 3 || (ps->eFlags & EF_TURRET_ACTIVE) ||
        (ps->weapFlags & (PWF_DISABLE_WEAPONS | PWF_DISABLE_OFFHAND_WEAPONS)) ||
        (ps->eFlags & EF_VEHICLE_ACTIVE) || (ps->pm_flags & PMF_SPRINTING) ||
        PM_Weapon_IsHoldingGrenade(pm) ||
        BG_WeaponStateInRange(ps->weaponstate, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND))
        return;
    // The weapon asked for in the command is stored only if the player holds it. A successful
    // grenade press below overwrites it with the weapon found for that class.
    if (HoldsWeapon(ps, pm->cmd.offHandIndex))
        ps->offHandIndex = pm->cmd.offHandIndex;
    int offhandClass;
    // Frag wins when both grenade buttons are down.
    if (pm->cmd.buttons & BUTTON_FRAG)
        offhandClass = OFFHAND_CLASS_FRAG_GRENADE;
    else if (pm->cmd.buttons & BUTTON_SPECIAL_GRENADE)
        offhandClass = ps->offhandSecondary == PLAYER_OFFHAND_SECONDARY_SMOKE ? OFFHAND_CLASS_SMOKE_GRENADE
                                                                              : OFFHAND_CLASS_FLASH_GRENADE;
    else
        return;
    unsigned int w = BG_GetFirstAvailableOffhand(ps, offhandClass);
    if (!w)
    {
        PM_SendEmtpyOffhandEvent(ps, offhandClass);
        return;
    }
    BG_AddPredictableEventToPlayerstate(EV_SWITCH_OFFHAND, w, ps);
    ps->offHandIndex = (int)w;
    const WeaponDef* def = Def(w);
    if (!IsThrown(def))
        Com_Error(ERR_DROP, "[%s] Only grenades and mines are currently supported for off hand use\n",
                  def->szInternalName);
    if (def->offhandClass == OFFHAND_CLASS_NONE)
        Com_Error(ERR_DROP, "[%s] No offhand class set\n", def->szInternalName);
    // Lowering the main weapon is skipped when there is none, or when WEAPON_OFFHAND_END shows it
    // is still coming back up from the last throw. A cursor hint entity forces the full path
    // through PM_Weapon_OffHandInit.
    if (ps->cursorHintEntIndex == ENTITYNUM_NONE && (!ps->weapon || ps->weaponstate == WEAPON_OFFHAND_END))
        OffHandPrepare(ps);
    else
        PM_Weapon_OffHandInit(ps);
}

void PM_Weapon_OffHandPrepare(pmove_t* pm)
{
    OffHandPrepare(pm->ps);
}

// The state names run against the method names: this one enters WEAPON_OFFHAND_START, and
// PM_Weapon_OffHandStart then enters WEAPON_OFFHAND_HOLD.
void PM_Weapon_OffHandHold(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    ps->weaponstate = WEAPON_OFFHAND_START;
    ps->weaponTime = 0;
    ps->weaponDelay = 0;
    ps->weapFlags |= PWF_USING_OFFHAND;
    // The fuse starts full for the player's own grenade. One being thrown back keeps the time it
    // has left.
    if (!ThrowingBack(ps))
        ps->grenadeTimeLeft = Def((unsigned int)ps->offHandIndex)->fuseTime;
}

void PM_Weapon_OffHandStart(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def((unsigned int)ps->offHandIndex);
    constexpr int grenadeButtons = BUTTON_FRAG | BUTTON_SPECIAL_GRENADE;
    // While a grenade button is down in both this command and the last, the delay is set back to 1
    // and the state stays put, so release throws. Either button counts, so changing from one to
    // the other still holds. Weapons with holdButtonToThrow skip this wait.
    if (!def->holdButtonToThrow && (pm->cmd.buttons & grenadeButtons) &&
        (pm->oldcmd.buttons & grenadeButtons))
    {
        ps->weaponDelay = 1;
        return;
    }
    ps->weaponstate = WEAPON_OFFHAND_HOLD;
    ps->weaponTime = def->iFireTime;
    ps->weaponDelay = def->iFireDelay;
    ps->weapFlags |= PWF_USING_OFFHAND;
    PM_StartWeaponAnim(ps, WEAPANIM_FIRE);
    BG_AnimScriptEvent(ps, ANIM_ET_FIREWEAPON, 0, 1);
}

void PM_Weapon_OffHand(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    unsigned int offhand = (unsigned int)ps->offHandIndex;
    // Under water the grenade is dropped instead of thrown: no ammunition is taken here, and the
    // weapon goes into the swim state.
    if (ps->waterlevel == 3)
    {
        BG_AddPredictableEventToPlayerstate(EV_GRENADE_DROP, offhand, ps);
        ps->weaponstate = WEAPON_SWIM_IN;
        ps->weapFlags &= ~PWF_USING_OFFHAND;
        ps->weapFlags |= PWF_SWIM_ENTRY_PENDING;
        ps->pm_flags &= ~PMF_PRONEMOVE_OVERRIDDEN;
        return;
    }
    BG_AddPredictableEventToPlayerstate(EV_USE_OFFHAND, offhand, ps);
    // Ammunition is taken only for the player's own grenade. With none left the empty event is
    // sent, but the state still moves on to WEAPON_OFFHAND.
    if (!ThrowingBack(ps))
    {
        if (BG_WeaponAmmo(ps, offhand) <= 0)
            PM_AddEvent(ps, EV_EMPTY_OFFHAND);
        else
            PM_WeaponUseAmmo(ps, offhand, 1);
    }
    ps->weaponstate = WEAPON_OFFHAND;
    ps->weapFlags |= PWF_USING_OFFHAND;
}

void PM_Weapon_OffHandEnd(playerState_s* ps)
{
    OffHandEnd(ps);
}

// Covers weapons that must be held to be thrown. Letting go during the offhand prepare step ends
// the throw, and letting go of attack while such a main weapon is firing forces it to idle.
// Neither path uses ammunition.
void PM_Weapon_CheckForGrenadeThrowCancel(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    if (ps->weaponstate == WEAPON_OFFHAND_PREPARE && Def((unsigned int)ps->offHandIndex)->holdButtonToThrow &&
        !(pm->cmd.buttons & (BUTTON_FRAG | BUTTON_SPECIAL_GRENADE)))
    {
        OffHandEnd(ps);
        return;
    }
    const WeaponDef* def = Def(ps->weapon);
    if (ps->weapon && IsThrown(def) && def->holdButtonToThrow && ps->weaponstate == WEAPON_FIRING &&
        !(pm->cmd.buttons & BUTTON_ATTACK))
    {
        PM_Weapon_Idle(ps);
        PM_StartWeaponAnim(ps, WEAPANIM_FORCED_IDLE);
    }
}

// When the throw falls due with the button still down, the delay is renewed at 1, so the same
// question comes up again until release. True tells the caller the action was put off.
bool PM_Weapon_CheckGrenadeHold(pmove_t* pm, bool delayedAction)
{
    if (!delayedAction || !PM_Weapon_IsHoldingGrenade(pm))
        return false;
    pm->ps->weaponDelay = 1;
    return true;
}

// Runs the fuse of the grenade in hand and returns true only on the call in which it goes off
// there.
bool PM_UpdateGrenadeThrow(playerState_s* ps, pml_t* pml)
{
    unsigned int grenade =
        (ps->weapFlags & PWF_USING_OFFHAND) ? static_cast<unsigned int>(ps->offHandIndex) : ps->weapon;
    const WeaponDef* def = Def(grenade);
    if (!grenade || !IsThrown(def) || ps->grenadeTimeLeft <= 0)
        return false;
    // Only cook-off weapons burn down in the hand. With 100 left and 50 per step, the second step
    // reaches 0 and sets it off; other weapons keep their time and never get past the test below.
    if (def->bCookOffHold)
        ps->grenadeTimeLeft -= pml->msec;
    // This must precede the expiry test: a waiting offhand grenade under water moves on to be
    // released, even if its fuse has just run out.
    if (ps->waterlevel == 3 && (ps->weapFlags & PWF_USING_OFFHAND) && ps->weaponstate == WEAPON_OFFHAND_START)
    {
        ps->weaponstate = WEAPON_OFFHAND_HOLD;
        return false;
    }
    if (ps->grenadeTimeLeft > 0)
        return false;
    // A value not above 0 fails the test at the top, so the grenade cannot go off twice.
    ps->grenadeTimeLeft = -1;
    BG_AddPredictableEventToPlayerstate(EV_GRENADE_SUICIDE, (unsigned int)ps->offHandIndex, ps);
    if (!ThrowingBack(ps))
        PM_WeaponUseAmmo(ps, grenade, 1);
    return true;
}

// Works from the held button, not a fresh press. The change to WEAPON_DETONATING is what keeps the
// next command from starting over.
void PM_Weapon_CheckForDetonation(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps->weapon);
    int state = ps->weaponstate;
    if (!ps->weapon || !IsThrown(def) || !def->hasDetonator)
        return;
    if (!(state == WEAPON_READY || state == WEAPON_MELEE_CHARGE ||
          BG_WeaponStateInRange(state, WEAPON_SPRINT_RAISE, WEAPON_SWIM_OUT)))
        return;
    if (!(pm->cmd.buttons & BUTTON_ATTACK))
        return;
    ps->weaponstate = WEAPON_DETONATING;
    ps->weaponTime = def->iDetonateTime;
    ps->weaponDelay = def->iDetonateDelay;
    PM_StartWeaponAnim(ps, WEAPANIM_DETONATE);
}

// The event goes out when the delay ends, the return to idle when the whole time is up; both can
// fall in one call.
void PM_Detonate(playerState_s* ps, bool delayedAction)
{
    if (delayedAction && ps->weapon)
        PM_AddEvent(ps, EV_DETONATE);
    if (!ps->weaponTime)
        PM_Weapon_Idle(ps);
}
