// Hit locations: their names for scripts and the data file, the actors' damage multiplier of each, and
// the priority maps that pick the location a located trace reports.
#pragma once

#include "game/g_local.h"

#include <cstdint>

extern const char* const g_HitLocNames[HITLOC_NUM];
extern float g_fHitLocDamageMult[HITLOC_NUM];
extern unsigned int g_HitLocConstNames[HITLOC_NUM];
// Ordinary bullets hit the nearest part; rifle bullets prefer the head and upper body; neither the gun.
extern const uint8_t bulletPriorityMap[HITLOC_NUM];
extern const uint8_t riflePriorityMap[HITLOC_NUM];

// Level start: the default multipliers, the names' script strings, then the table file over them.
void G_ParseHitLocDmgTable();
// Reads the table's info text (after its identifier) over the multipliers; a drop error when it fails.
void G_ParseHitLocDmgTableText(const char* text);
float G_GetWeaponHitLocationMultiplier(hitLocation_t hitLoc, int weapon);
unsigned int G_GetHitLocationString(hitLocation_t hitLoc);
// HITLOC_NONE for a name that is no location.
hitLocation_t G_GetHitLocationIndexFromString(unsigned short sname);
void G_HitLocStrcpy(unsigned char* dest, const char* src);
