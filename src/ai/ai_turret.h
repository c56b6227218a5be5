// Turrets as the weapon code reads and makes them.
#pragma once

#include "game/g_local.h"

struct TurretInfo
{
    bool inuse;
    float heatVal;          // 0..100
    int overheating;        // nonzero while jammed
    int state;              // nonzero while firing
    int flags;              // TURRET_ bits; the two low bits are the mode
    EntHandle manualTarget; // what scripts tell it to aim at
    EntHandle target;       // what it aims at now
    int convergenceTime[2]; // ms to converge: [0] pitch, [1] yaw
    int suppressTime;       // ms of suppressing fire
    float aiSpread;
    float playerSpread;
    team_t eTeam;
    float arcmin[2]; // pitch, yaw limits in degrees
    float arcmax[2];
    SentientHandle detachSentient; // the sentient that last left the turret
};

constexpr int MAX_TURRETS = 32;

constexpr int TURRET_MODE_MASK = 0x3;
constexpr int TURRET_SCRIPT_FIRE = 0x4; // fire on script request
constexpr int TURRET_HAS_TARGET = 0x40; // the target handle is what it aims at
constexpr int TURRET_USABLE = 0x1000;   // the player may use it
constexpr int TURRET_IGNORE_GOALS = 0x2000;
constexpr int TURRET_FIRE_DISABLED = 0x4000;

// Spawns an entity of the class at origin and makes it a turret with the named weapon; null on failure.
gentity_s* SpawnTurretInternal(unsigned int classname, float* origin, const char* weaponinfo);
// Mounts the owner on the turret.
void turret_use(gentity_s* turret, gentity_s* owner, gentity_s* activator);
// Whether one of the turret records is free.
bool G_CanSpawnTurret();
// Makes ent a turret of the named turret weapon.
void G_SpawnTurret(gentity_s* ent, const char* weaponinfoname);
// Fires the turret once for its owner, or for the world when it has none.
void turret_shoot(gentity_s* turret);
// Whether the turret is firing now.
int turret_IsFiring(gentity_s* turret);

// The pitch a turret drops to when no one uses it, and back to its weapon's own.
void turret_SetDefaultDropPitch(gentity_s* turret, float pitch);
void turret_RestoreDefaultDropPitch(gentity_s* turret);
