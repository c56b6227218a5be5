// Turrets as the weapon code reads and makes them.
#pragma once

#include "game/g_local.h"

struct TurretInfo
{
    bool inuse;
    float heatVal;   // 0..100
    int overheating; // nonzero while jammed
};

// Spawns an entity of the class at origin and makes it a turret with the named weapon; null on failure.
gentity_s* SpawnTurretInternal(unsigned int classname, float* origin, const char* weaponinfo);
// Mounts the owner on the turret.
void turret_use(gentity_s* turret, gentity_s* owner, gentity_s* activator);
// Whether the turret is firing now.
int turret_IsFiring(gentity_s* turret);
