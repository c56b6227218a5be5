// Timed radius damage: areas that hurt every entity inside a sphere at a fixed rate for a while.
#pragma once

#include "game/g_local.h"

struct MemoryFile;

constexpr int MAX_TIMED_RADIUS_DAMAGE = 512;

// A slot is free once the level time reaches life (a zeroed slot is free).
struct TIMED_RADIUS_DAMAGE
{
    float pos[3];
    int life; // level time (ms) at which the area ends
    float radiusSqr;
    int damage; // per hit
    int rate;   // ms between two hits on the same entity
    int mod;    // meansOfDeath_t
    int weapon; // kept with the area; the hit takes the weapon of no inflictor
};

extern TIMED_RADIUS_DAMAGE g_timed_radius_damage[MAX_TIMED_RADIUS_DAMAGE];
// Slots scanned: one past the highest slot live at the last scan or filled since.
extern int g_timed_radius_damage_count;

// Applies the live areas to one entity.
void G_UpdateTimedDamage(gentity_s* ent);
void G_SaveTimedDamage(MemoryFile* memFile);
// Reads the areas of a save; a count beyond the slots is a corrupt save.
void G_LoadTimedDamage(MemoryFile* memFile);
void G_ArchiveTimedDamage(MemoryFile* memFile);
