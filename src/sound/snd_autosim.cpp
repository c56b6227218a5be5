// Weapon-fire sounds and the automatic-fire simulation: fire events of fully automatic weapons open a
// slot per (shooter, weapon) that plays a shot every fire time of the weapon until the events stop.
#include "sound/snd_autosim.h"

#include "bgame/bg_weapons_def.h"
#include "cgame/cg_sound.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "hud/cg_weapons.h"
#include "platform/sys_services.h"
#include "sound/snd_init.h"
#include "sound/snd_play.h"
#include "sound/snd_start.h"
#include "sound/snd_update.h"
#include "sound/sound.h"

#include <cstring>

// Plays weapon-fire sounds and paces those of simulated weapons by its own clock.
// Snd_WeaponFireSingle builds a shot record and either plays it through Snd_WeaponFire or hands it
// to Snd_PingAutoSim, which refreshes or opens a slot. Snd_UpdateAutoSim ages the slots by the
// time since its last run and plays the shots that are due. Snd_AutoSimReset empties the slots and
// sets the clock, so the first update after it measures from there.
snd_autosim g_snd_autosims[SND_MAX_AUTOSIMS];
int snd_autosim_time;

namespace
{
// Read as its default (on) until the first reset registers it.
SndSetting s_autoSim{{"snd_autoSim"}, 1.0f};

bool AutoSimEnabled()
{
    return s_autoSim.enabled();
}

snd_alias_list_t* FireSoundList(const WeaponDef* def, const snd_weapon_shot* shot)
{
    if (!def)
        return nullptr;
    // A weapon without a last-shot sound falls back to its ordinary fire sound, which may itself
    // be null.
    if (shot->shooterIsLocalPlayer)
        return shot->isLastShotInClip && def->fireLastSoundPlayer ? def->fireLastSoundPlayer
                                                                  : def->fireSoundPlayer;
    return shot->isLastShotInClip && def->fireLastSound ? def->fireLastSound : def->fireSound;
}
} // namespace

void Snd_WeaponFireSingle(int localClientNum, SndEntHandle shooter, unsigned int weapon, bool shooterIsPlayer,
                          bool shooterIsLocalPlayer, bool isLastShotInClip, float* origin, float* direction,
                          unsigned int tagName)
{
    COM_TRACE_CALL_ARGS("%d %u %u %d %d %d %u", localClientNum, shooter.field, weapon,
                        static_cast<int>(shooterIsPlayer), static_cast<int>(shooterIsLocalPlayer),
                        static_cast<int>(isLastShotInClip), tagName);
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    snd_weapon_shot shot{};
    shot.localClientNum = localClientNum;
    shot.shooter = shooter;
    shot.weapon = weapon;
    memcpy(shot.origin, origin, sizeof(shot.origin));
    memcpy(shot.direction, direction, sizeof(shot.direction));
    shot.tagName = tagName;
    shot.shooterIsPlayer = shooterIsPlayer;
    shot.shooterIsLocalPlayer = shooterIsLocalPlayer;
    shot.isLastShotInClip = isLastShotInClip;
    shot.isTurret = def && def->weapClass == WEAPCLASS_TURRET;

    if (def && AutoSimEnabled() && def->fireType == WEAPON_FIRETYPE_FULLAUTO &&
        (shot.isTurret || !shot.shooterIsLocalPlayer))
        Snd_PingAutoSim(&shot);
    else
        Snd_WeaponFire(&shot);
}

void Snd_WeaponFire(snd_weapon_shot* shot)
{
    const WeaponDef* def = BG_GetWeaponDef(shot->weapon);
    snd_alias_list_t* list = FireSoundList(def, shot);
    const int entityNum = SND_EntHandleEntityNum(shot->shooter);
    // The flash comes before the sound tests, so a shot still flashes when it has no list or is
    // not to be heard on this client.
    if (!shot->shooterIsLocalPlayer || shot->isTurret)
        WeaponFlash(shot->localClientNum, entityNum, static_cast<int>(shot->weapon),
                    shot->shooterIsLocalPlayer ? 1 : 0, shot->tagName);
    if (!list ||
        !CG_ShouldPlaySoundOnLocalClient(shot->localClientNum, entityNum, shot->origin, list->aliasName))
        return;
    // The entity number seeds lists that vary by entity, so one shooter keeps the same variant
    // from shot to shot while the allowed variants stay the same.
    const snd_alias_t* alias = Com_PickSoundAliasFromList(list, entityNum);
    if (!alias)
        return;
    snd_occlusion_start_cache ocache{};
    ocache.valid = false;
    SND_PlaySoundAlias_Internal(alias, alias, 0.0f, 1.0f, shot->shooter, shot->origin, nullptr, 0, 0, false,
                                true, SASYS_CGAME, shot->direction, &ocache);
}

void Snd_PingAutoSim(snd_weapon_shot* shot)
{
    snd_autosim* free = nullptr;
    for (snd_autosim& sim : g_snd_autosims)
    {
        // The walk goes on past the first free slot, because the matching simulation may sit
        // behind it; stopping early would open a second one for the same pair.
        if (!sim.used)
        {
            if (!free)
                free = &sim;
            continue;
        }
        if (sim.shot.shooter.field == shot->shooter.field && sim.shot.weapon == shot->weapon)
        {
            // The shots to come follow the shooter's latest place, aim and clip.
            sim.lastPing = 0;
            // Only the shot is replaced: lastShot, fireTime and isNew stay, so frequent events do
            // not disturb the cadence.
            sim.shot = *shot;
            return;
        }
    }
    // With all 64 slots taken the event still sounds once, at the time of its own call.
    if (!free)
    {
        Com_Printf(CON_CHANNEL_SOUND, "WARNING: ran out of automatic sims???\n");
        Snd_WeaponFire(shot);
        return;
    }
    const WeaponDef* def = BG_GetWeaponDef(shot->weapon);
    // Without a weapon definition the fire time is 0, which makes the slot due at every update.
    const unsigned int fireTime = def ? static_cast<unsigned int>(def->iFireTime) : 0u;
    free->shot = *shot;
    free->lastPing = 0;
    free->lastShot = fireTime;
    free->fireTime = fireTime;
    free->used = 1;
    // The first shot sounds at the next unpaused update that finds the slot still alive, however
    // little time has passed.
    free->isNew = 1;
}

void Snd_UpdateAutoSim()
{
    const int now = Sys_Milliseconds();
    const unsigned int dt = static_cast<unsigned int>(now - snd_autosim_time);
    // The clock moves on before the pause test; otherwise the whole pause would be added at once
    // on resuming and end the simulations.
    snd_autosim_time = now;
    // A paused client's simulations neither age nor fire, so they resume where they were.
    if (Dvar_IntValue(cl_paused) != 0)
        return;
    for (snd_autosim& sim : g_snd_autosims)
    {
        if (!sim.used)
            continue;
        sim.lastPing += dt;
        // Age is tested before firing, so 300 ms still plays and 301 ends the slot, even one that
        // has not yet fired.
        if (sim.lastPing > SND_AUTOSIM_TIMEOUT_MS)
        {
            sim.used = 0;
            continue;
        }
        if (!sim.isNew)
            sim.lastShot += dt;
        // At most one shot per update: time beyond the fire time is dropped.
        if (sim.lastShot >= sim.fireTime || sim.isNew)
        {
            // With a fire time of 100 and updates 16 ms apart, the shot falls on the seventh
            // update, at 112 ms, and the spare 12 are not carried over.
            sim.lastShot = 0;
            Snd_WeaponFire(&sim.shot);
            sim.isNew = 0;
        }
    }
}

void Snd_KillAutoSimEnt(SndEntHandle ent)
{
    // The weapon is not compared, so all of the shooter's simulations end together.
    for (snd_autosim& sim : g_snd_autosims)
        if (sim.shot.shooter.field == ent.field)
            sim.used = 0;
}

void Snd_AutoSimReset()
{
    COM_TRACE_CALL();
    if (!Dvar_FindVar("snd_autoSim"))
        Dvar_RegisterBool("snd_autoSim", true, DVAR_CHEAT,
                          "turn on client side simulation of automatic gun sounds");
    memset(static_cast<void*>(g_snd_autosims), 0, sizeof(g_snd_autosims));
    snd_autosim_time = Sys_Milliseconds();
}
