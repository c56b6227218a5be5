// The server's flame sources: the flamethrower stream each owner's muzzle emits.
#pragma once

// A flame type's tuning, as far as the weapon code reads it.
struct flameTable
{
    float flameVar_streamChunkMaxSize;
};

// The weapon state handed to a flame source each frame.
struct flameWeaponConfig_t
{
    bool bIsFiring;
    bool bFireWhileIdle;
    float origin[3];
    float angle[3];
    float strength;
    float thickness;
    float burnRate;
    float entityOrigin[3];
    flameTable* fTable;
    int damage;
    float damageDuration;
    float damageInterval;
};

// Updates (allocating when needed) the server flame source of the entity.
void SV_Flame_Update_Source(int entnum, flameWeaponConfig_t* config, int time);
