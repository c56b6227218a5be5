// Weapon-fire sounds: one shot played at the muzzle, and the automatic-fire simulation that plays a
// fully automatic weapon's shots at its own cadence from the fire events that keep it alive.
#pragma once

#include "sound/snd_ent_handle.h"

// One shot as the weapon view reports it.
struct snd_weapon_shot
{
    int localClientNum;
    SndEntHandle shooter;
    unsigned int weapon;
    float origin[3];      // the muzzle
    float direction[3];   // the muzzle's forward axis
    unsigned int tagName; // the tag the muzzle flash is bolted to
    bool shooterIsPlayer; // kept, read by nothing
    bool shooterIsLocalPlayer;
    bool isLastShotInClip;
    bool isTurret;
};

// One simulated automatic fire of a (shooter, weapon) pair.
struct snd_autosim
{
    snd_weapon_shot shot;  // the latest event
    unsigned int lastPing; // ms since the latest event
    unsigned int lastShot; // ms since the latest simulated shot
    unsigned int fireTime; // ms between simulated shots
    int used;              // non-zero while the slot is in use
    int isNew;             // non-zero until the first simulated shot
};

constexpr int SND_MAX_AUTOSIMS = 64;
// A simulation whose shooter has sent no event for longer than this ends.
constexpr unsigned int SND_AUTOSIM_TIMEOUT_MS = 300;

extern snd_autosim g_snd_autosims[SND_MAX_AUTOSIMS];
extern int snd_autosim_time; // ms of the last simulation update

// One fire event of the weapon view; a fully automatic weapon of anyone but the local player (or any
// turret) is simulated, every other shot plays at once.
void Snd_WeaponFireSingle(int localClientNum, SndEntHandle shooter, unsigned int weapon, bool shooterIsPlayer,
                          bool shooterIsLocalPlayer, bool isLastShotInClip, float* origin, float* direction,
                          unsigned int tagName);
// Plays one shot now, with the muzzle flash for anyone but the local player and for turrets.
void Snd_WeaponFire(snd_weapon_shot* shot);
// Feeds an event to the simulation of its shooter and weapon, opening one when there is none.
void Snd_PingAutoSim(snd_weapon_shot* shot);

// Every simulation whose shooter is ent (the whole handle) ends.
void Snd_KillAutoSimEnt(SndEntHandle ent);
