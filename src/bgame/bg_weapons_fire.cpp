// Firing: shot limits and bursts, the trigger, the shot itself, spread and recoil.
#include "bgame/bg_weapons_local.h"

namespace
{
bool IsBurstFireType(int fireType)
{
    return fireType >= WEAPON_FIRETYPE_BURSTFIRE2 && fireType <= WEAPON_FIRETYPE_BURSTFIRE4;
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
    if ((pm->cmd.buttons & BUTTON_ATTACK) && !(pm->oldcmd.buttons & BUTTON_ATTACK))
        ps->weapFlags |= PWF_TRIGGER_PULLED_DURING_BURST;
    if (BG_IsBuddyActive() && (pm->cmd.buttons & BUTTON_BUDDY_ATTACK) &&
        !(pm->oldcmd.buttons & BUTTON_BUDDY_ATTACK))
        ps->weapFlags_buddy |= PWF_TRIGGER_PULLED_DURING_BURST;
}
