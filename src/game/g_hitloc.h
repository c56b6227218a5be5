// Hit locations: the damage scale of each location per weapon and the locations' script names.
#pragma once

#include "game/g_local.h"

float G_GetWeaponHitLocationMultiplier(hitLocation_t hitLoc, unsigned int weapon);
// The hit location named by the canonical script string; HITLOC_NONE for another name.
hitLocation_t G_GetHitLocationIndexFromString(unsigned short sString);
