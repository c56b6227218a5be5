// Reloading, by magazine or shell by shell, and working the bolt of a bolt-action weapon.
#include "bgame/bg_weapons_local.h"

namespace
{
// Share of the opening step that must have passed before a new attack press can interrupt a
// shell-by-shell reload.
constexpr float MY_RELOADSTART_INTERUPT_IGNORE_FRAC = 0.4f;

const WeaponDef* Def(const playerState_s* ps)
{
    return BG_WeaponDefOrEmpty(ps->weapon);
}

// An interrupted opening step is still an opening step, so it keeps its own add time and round
// count.
bool InStart(const playerState_s* ps)
{
    return ps->weaponstate == WEAPON_RELOAD_START || ps->weaponstate == WEAPON_RELOAD_START_INTERUPT;
}

// One bit per weapon, 32 to a word: weapon 40 is bit 8 of word 1. A set bit means the bolt still
// has to be worked, and it is cleared where the brass is ejected or a reload finishes.
bool RechamberBit(const playerState_s* ps)
{
    unsigned int w = ps->weapon;
    return w < MAX_PLAYER_WEAPONS && (ps->weaponrechamber[w >> 5] & (1u << (w & 31)));
}

void ClearRechamberBit(playerState_s* ps)
{
    unsigned int w = ps->weapon;
    if (w < MAX_PLAYER_WEAPONS)
        ps->weaponrechamber[w >> 5] &= ~(1u << (w & 31));
}

// Index 0 or less means no clip and is reported as 0 rounds.
int ClipRounds(const playerState_s* ps)
{
    int clip = Def(ps)->iClipIndex;
    return clip > 0 ? ps->ammoclip[clip] : 0;
}

int Reserve(const playerState_s* ps)
{
    return ps->ammo[Def(ps)->iAmmoIndex];
}

// Only bullet weapons have the separate empty reload; other types use the normal times even with
// nothing loaded.
bool IsEmptyReload(const playerState_s* ps)
{
    return Def(ps)->weapType == WEAPTYPE_BULLET && ClipRounds(ps) == 0;
}

// When within the current step the rounds go in, before the bolt is considered.
int ReloadAddTime(const playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    if (InStart(ps))
    {
        // The earlier of the two times. With no add time this gives 0, which for a weapon without
        // a pending bolt leaves the delay unset.
        int t = def->iReloadStartAddTime;
        return t < def->iReloadStartTime ? t : def->iReloadStartTime;
    }
    int reloadTime;
    int addTime;
    if (IsEmptyReload(ps))
    {
        reloadTime = def->iReloadEmptyTime;
        // An empty reload without its own add time borrows the normal one.
        addTime = def->iReloadEmptyAddTime ? def->iReloadEmptyAddTime : def->iReloadAddTime;
    }
    else
    {
        reloadTime = def->iReloadTime;
        addTime = def->iReloadAddTime;
    }
    // With a reload of 2000, an add time of 1200 gives 1200, while 0 or 2500 gives the full 2000.
    if (addTime && addTime < reloadTime)
        reloadTime = addTime;
    return reloadTime;
}

// Sets when the next delayed action comes due. Callers must set weaponstate and weaponTime first,
// since both are read here. With a bolt to work, the delay is the earlier of bolt and rounds: 400
// and 1200 give 400, and PM_Weapon_ReloadDelayedAction then waits out the other 800.
void PM_SetWeaponReloadAddAmmoDelay(playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    int reloadTime = ReloadAddTime(ps);
    if (def->bBoltAction && RechamberBit(ps))
    {
        if (!reloadTime)
            reloadTime = ps->weaponTime;
        if (def->iRechamberBoltTime < reloadTime)
            reloadTime = def->iRechamberBoltTime;
        // At least 1, so that the bolt action is still due when its time is 0.
        ps->weaponDelay = reloadTime < 1 ? 1 : reloadTime;
    }
    else if (reloadTime)
        ps->weaponDelay = reloadTime;
}

// Starts one loading step; shell-by-shell weapons come back here for each further step. Unlimited
// ammunition returns with the state unchanged.
void PM_SetReloadingState(playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    if (def->unlimitedAmmo)
        return;
    if (IsEmptyReload(ps))
    {
        PM_StartWeaponAnim(ps, WEAPANIM_RELOAD_EMPTY);
        ps->weaponTime = def->iReloadEmptyTime;
        PM_AddEvent(ps, EV_RELOAD_FROM_EMPTY);
    }
    else
    {
        PM_StartWeaponAnim(ps, WEAPANIM_RELOAD);
        ps->weaponTime = def->iReloadTime;
        PM_AddEvent(ps, EV_RELOAD);
    }
    // An interruption during the opening step is carried over, so PM_Weapon_FinishReload stops
    // after this one step.
    ps->weaponstate =
        ps->weaponstate == WEAPON_RELOAD_START_INTERUPT ? WEAPON_RELOADING_INTERUPT : WEAPON_RELOADING;
    PM_SetWeaponReloadAddAmmoDelay(ps);
}

// Moves rounds from reserve to clip, limited by the room, the reserve and the step size. For a
// clip of 8 holding 5 with 20 in reserve, a step of 1 adds 1, and a step of 0 outside the opening
// fills all 3.
void PM_ReloadClip(playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    bool start = InStart(ps);
    if (start && !def->iReloadStartAdd)
        return;
    int clip = def->iClipIndex;
    if (clip <= 0)
        return;
    int clipSize = BG_GetClipSize(ps->weapon);
    int ammoAdd = clipSize - ps->ammoclip[clip];
    int reserve = Reserve(ps);
    if (ammoAdd > reserve)
        ammoAdd = reserve;
    int step = start ? def->iReloadStartAdd : def->iReloadAmmoAdd;
    if ((start || step) && step < clipSize && ammoAdd > step)
        ammoAdd = step;
    // A full clip or an empty reserve sends no event.
    if (!ammoAdd)
        return;
    ps->ammo[def->iAmmoIndex] = (int16_t)(reserve - ammoAdd);
    ps->ammoclip[clip] = (int16_t)(ps->ammoclip[clip] + ammoAdd);
    PM_AddEvent(ps, EV_RELOAD_ADDAMMO);
}

// Can run twice in one step for a bolt-action weapon. The first time it ejects the brass and
// clears the bit, then sets a second delay; the second time the bit is clear and the rounds go in.
void PM_Weapon_ReloadDelayedAction(playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    if (!(def->bBoltAction && RechamberBit(ps)))
    {
        PM_ReloadClip(ps);
        return;
    }
    ClearRechamberBit(ps);
    PM_AddEvent(ps, EV_EJECT_BRASS);
    if (InStart(ps) && !def->iReloadStartAddTime)
        return;
    // The step is already over, so there is no time left for a second delay and the rounds go in
    // now.
    if (!ps->weaponTime)
    {
        PM_ReloadClip(ps);
        return;
    }
    int reloadTime = ReloadAddTime(ps);
    int remainder = reloadTime - (def->iRechamberBoltTime < reloadTime ? def->iRechamberBoltTime : 1);
    if (remainder < 1)
        PM_ReloadClip(ps);
    else
        ps->weaponDelay = remainder;
}

// The closing animation is optional: without an end time the weapon is ready at once. The bolt bit
// is cleared because the reload stands in for working the bolt.
void PM_Weapon_EndReload(playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    ClearRechamberBit(ps);
    if (def->iReloadEndTime)
    {
        ps->weaponstate = WEAPON_RELOAD_END;
        PM_StartWeaponAnim(ps, WEAPANIM_RELOAD_END);
        ps->weaponTime = def->iReloadEndTime;
        PM_AddEvent(ps, EV_RELOAD_END);
    }
    else
    {
        ps->weaponstate = WEAPON_READY;
        PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
    }
}
} // namespace

bool PM_Weapon_AllowReload(const playerState_s* ps)
{
    const WeaponDef* def = Def(ps);
    int clipSize = BG_GetClipSize(ps->weapon);
    int clip = ClipRounds(ps);
    if (!Reserve(ps) || clip >= clipSize)
        return false;
    // Without partial reloads there must be room for a whole step: a clip of 10 with step 5 may
    // reload at 5 rounds but not at 6. If no step smaller than the clip is set, it must be empty.
    if (!def->bNoPartialReload)
        return true;
    if (def->iReloadAmmoAdd && def->iReloadAmmoAdd < clipSize)
        return clipSize - clip >= def->iReloadAmmoAdd;
    return clip == 0;
}

void PM_BeginWeaponReload(playerState_s* ps)
{
    int state = ps->weaponstate;
    if (!(state == WEAPON_READY || state == WEAPON_FIRING || state == WEAPON_RECHAMBERING ||
          BG_WeaponStateInRange(state, WEAPON_SPRINT_RAISE, WEAPON_SPRINT_DROP)))
        return;
    if (!ps->weapon || ps->weapon >= BG_GetNumWeapons())
        return;
    const WeaponDef* def = Def(ps);
    if (!def->bClipOnly)
        BG_AnimScriptEvent(ps, ANIM_ET_RELOAD, 0, 1);
    ps->weaponShotCount = 0;
    PM_AddEvent(ps, EV_RESET_ADS);
    PM_AddEvent(ps, EV_RELOAD_START_NOTIFY);
    // Shell-by-shell weapons with an opening time begin there; all others go straight to loading.
    if (def->bSegmentedReload && def->iReloadStartTime)
    {
        PM_StartWeaponAnim(ps, WEAPANIM_RELOAD_START);
        ps->weaponTime = def->iReloadStartTime;
        ps->weaponstate = WEAPON_RELOAD_START;
        PM_AddEvent(ps, EV_RELOAD_START);
        PM_SetWeaponReloadAddAmmoDelay(ps);
    }
    else
        PM_SetReloadingState(ps);
}

void PM_Weapon_CheckForReload(pmove_t* pm)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps);
    int state = ps->weaponstate;
    if (state == WEAPON_MELEE_END && PM_WeaponClipEmpty(ps))
    {
        // The empty raise after a melee runs as the detonation state, which only idles without a delay.
        ps->weaponstate = WEAPON_DETONATING;
        ps->weaponTime = def->iEmptyRaiseTime;
        PM_StartWeaponAnim(ps, WEAPANIM_EMPTY_RAISE);
        return;
    }
    if (BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_OFFHAND_END) || ps->waterlevel == 3)
        return;
    bool reloadRequested = (pm->cmd.buttons & BUTTON_RELOAD) != 0;
    // The flag is a single request, used up here even if no reload follows. The returns above
    // leave it set, so a request made during a melee or a throw waits until that is over.
    if (ps->weapFlags & PWF_RELOAD)
    {
        ps->weapFlags &= ~PWF_RELOAD;
        reloadRequested = true;
    }
    bool newPress = (pm->cmd.buttons & BUTTON_ATTACK) && !(pm->oldcmd.buttons & BUTTON_ATTACK);
    if (def->bSegmentedReload && newPress)
    {
        // For an opening of 1000, a press with 700 left is at 0.3 and ignored; with 500 left it is
        // at 0.5 and interrupts. Testing the time for zero first protects the division.
        if (state == WEAPON_RELOAD_START && def->iReloadStartTime &&
            (float)(def->iReloadStartTime - ps->weaponTime) / (float)def->iReloadStartTime >
                MY_RELOADSTART_INTERUPT_IGNORE_FRAC)
            ps->weaponstate = WEAPON_RELOAD_START_INTERUPT;
        else if (state == WEAPON_RELOADING)
            ps->weaponstate = WEAPON_RELOADING_INTERUPT;
    }
    // Read again, because the press above may have changed it.
    state = ps->weaponstate;
    if (BG_WeaponStateInRange(state, WEAPON_RELOADING, WEAPON_RELOAD_END) ||
        BG_WeaponStateInRange(state, WEAPON_RAISING, WEAPON_DROPPING_QUICK) || state == WEAPON_SWIM_IN)
        return;
    bool doReload = reloadRequested && PM_Weapon_AllowReload(ps);
    int clip = def->iClipIndex;
    // An empty clip with reserve reloads without being asked, but not while firing, on a turret or
    // in the sprint-to-breakdown states. bNoADSAutoReload also holds it back at full aim, where a
    // requested reload still works.
    if (clip > 0 && !ps->ammoclip[clip] && Reserve(ps) &&
        !BG_WeaponStateInRange(state, WEAPON_SPRINT_RAISE, WEAPON_BREAKING_DOWN) && state != WEAPON_FIRING &&
        !(ps->eFlags & EF_TURRET_ACTIVE) && !(def->bNoADSAutoReload && ps->fWeaponPosFrac == 1.0f))
        doReload = true;
    if (doReload)
        PM_BeginWeaponReload(ps);
}

void PM_Weapon_FinishReloadStart(pmove_t* pm, bool delayedAction)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps);
    // The delayed action comes before the time test, since rounds may be due while the step is
    // still running or just as it ends.
    if (delayedAction)
        PM_Weapon_ReloadDelayedAction(ps);
    if (ps->weaponTime)
        return;
    if (def->bSegmentedReload && (pm->cmd.buttons & BUTTON_ATTACK))
        ps->weaponstate = WEAPON_RELOAD_START_INTERUPT;
    // An interrupted opening still goes on to one loading step if the clip is empty, so the player
    // does not come out of it with nothing to fire.
    if (ps->weaponstate != WEAPON_RELOAD_START_INTERUPT || PM_WeaponClipEmpty(ps))
    {
        if (PM_Weapon_AllowReload(ps))
        {
            PM_SetReloadingState(ps);
            return;
        }
    }
    PM_Weapon_EndReload(ps);
}

// Closes one loading step. Shell-by-shell weapons loop through PM_SetReloadingState until
// PM_Weapon_AllowReload refuses or an attack press interrupts; others are ready after one pass.
void PM_Weapon_FinishReload(pmove_t* pm, bool delayedAction)
{
    playerState_s* ps = pm->ps;
    const WeaponDef* def = Def(ps);
    if (delayedAction)
        PM_Weapon_ReloadDelayedAction(ps);
    if (ps->weaponTime)
        return;
    // Holding attack is enough here, unlike the fresh press PM_Weapon_CheckForReload wants.
    if (def->bSegmentedReload && (pm->cmd.buttons & BUTTON_ATTACK))
        ps->weaponstate = WEAPON_RELOADING_INTERUPT;
    ClearRechamberBit(ps);
    if (!def->bSegmentedReload)
    {
        ps->weaponstate = WEAPON_READY;
        PM_StartWeaponAnim(ps, WEAPANIM_IDLE);
        return;
    }
    if (ps->weaponstate != WEAPON_RELOADING_INTERUPT && PM_Weapon_AllowReload(ps))
    {
        PM_SetReloadingState(ps);
        return;
    }
    PM_Weapon_EndReload(ps);
}

// Starts, carries on and ends the working of the bolt. True is returned only when the brass has
// just been ejected and time remains. A throw leaves the bit alone, so the bolt is worked
// afterwards.
bool PM_Weapon_CheckForRechamber(playerState_s* ps, bool delayedAction)
{
    const WeaponDef* def = Def(ps);
    int state = ps->weaponstate;
    if (BG_WeaponStateInRange(state, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_END) || !def->bBoltAction ||
        !RechamberBit(ps))
        return false;
    if (state == WEAPON_RECHAMBERING && delayedAction)
    {
        ClearRechamberBit(ps);
        PM_AddEvent(ps, EV_EJECT_BRASS);
        if (ps->weaponTime)
            return true;
    }
    if (ps->weaponTime)
    {
        if (BG_WeaponStateInRange(state, WEAPON_MELEE_INIT, WEAPON_MELEE_END) || state == WEAPON_FIRING ||
            state == WEAPON_RECHAMBERING || ps->weaponDelay)
            return false;
    }
    if (state == WEAPON_RECHAMBERING)
        PM_Weapon_FinishRechamber(ps);
    else if (state == WEAPON_READY)
    {
        PM_StartWeaponAnim(ps, ps->fWeaponPosFrac > 0.75f ? WEAPANIM_ADS_RECHAMBER : WEAPANIM_RECHAMBER);
        ps->weaponstate = WEAPON_RECHAMBERING;
        ps->weaponTime = def->iRechamberTime;
        // The bolt time counts only if it falls inside the whole time: for 1000, a bolt time of
        // 400 gives 400, while 0 or 1200 gives 1.
        ps->weaponDelay = def->iRechamberBoltTime && def->iRechamberBoltTime < def->iRechamberTime
                              ? def->iRechamberBoltTime
                              : 1;
        PM_AddEvent(ps, EV_RECHAMBER_WEAPON);
    }
    return false;
}

void PM_Weapon_FinishRechamber(playerState_s* ps)
{
    PM_ContinueWeaponAnim(ps, WEAPANIM_IDLE);
    ps->weaponstate = WEAPON_READY;
}
